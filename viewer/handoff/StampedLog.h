// The logs of print, composer and reconstruction work: one time-stamped line a call.
#pragma once

#include <string>

namespace vistrel::handoff {

// Appends "[yyyy.mm.dd HH:nn:ss.zzz] - " (local time), the text and a line end to the file, as
// one entry (platform::AppendToLog). An empty text deletes the file (a plain file only: a link
// in its place, with what it points at, and a folder stay), so that a job's log starts afresh;
// nothing happens when the path is empty or the log cannot be opened or is no plain file. Lines
// of several threads and processes never interleave.
void AppendStampedLine(const std::string& path, const std::string& text);

}  // namespace vistrel::handoff
