// The logs of print and reconstruction work: one time-stamped line a call, appended to the file
// the settings name. An empty text empties the file, so each job's log holds that job only.
#pragma once

#include <string>

namespace vistrel::print {

void WriteLogLine(const std::string& path, const std::string& text);
// To the composer's log (composer set) or the print log, when those settings are valid.
void WritePrintLog(const std::string& text, bool composer);
// To the secondary MPR series log, when those settings are valid and name a file.
void WriteMprLog(const std::string& text);

}  // namespace vistrel::print
