// Reads "JobDocument.xml" back into the job records: the session, the target folder, the
// picture settings and per stack its size, image files with their frames and presentation
// states.
#pragma once

#include <string>

#include "derived/export/ExportJob.h"

namespace snapsheaf {

// False with a one-line reason when the file cannot be read, is no well-formed XML, is not a
// job of this system, or a value is not what the document must hold.
bool ReadJobDocument(const std::string& path, ORN_xml::TanJobInfo& job, std::string& error);

}  // namespace snapsheaf
