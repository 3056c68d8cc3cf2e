// Reads "JobDocument.xml" back into the job records: the session, the target folder, the
// picture settings and per stack its size, image files with their frames and presentation
// states.
#pragma once

#include <cstddef>
#include <string>

#include "derived/export/ExportJob.h"

namespace snapsheaf {

// The largest document read: a job of some hundred thousand images.
inline constexpr std::size_t kMaxJobDocumentBytes = std::size_t(64) << 20;

// False with a one-line reason when the file cannot be read or is larger than
// kMaxJobDocumentBytes, is no well-formed XML, is not a job of this system, or a value is not
// what the document must hold.
bool ReadJobDocument(const std::string& path, ORN_xml::TanJobInfo& job, std::string& error);
// The same for the document's bytes; `path` names it in the reason.
bool ReadJobDocumentText(const std::string& bytes, const std::string& path, ORN_xml::TanJobInfo& job,
                         std::string& error);

}  // namespace snapsheaf
