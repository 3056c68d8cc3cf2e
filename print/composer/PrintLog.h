// The logs of print and composer work: one time-stamped line a call, appended to the file the
// settings name. An empty text deletes the file, so each job's log holds that job only.
#pragma once

#include <string>

namespace vistrel::print {

// The text trimmed, as one time-stamped line (viewer/handoff/StampedLog.h), its control
// characters escaped (platform::LogLineText).
void WriteLogLine(const std::string& path, const std::string& text);
// To the composer's log (composer set) or the print log, when those settings are valid.
void WritePrintLog(const std::string& text, bool composer);

}  // namespace vistrel::print
