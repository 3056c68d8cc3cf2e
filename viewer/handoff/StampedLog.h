// The logs of print, composer and reconstruction work: one time-stamped line a call.
#pragma once

#include <string>

namespace vistrel::handoff {

// Appends "[yyyy.mm.dd HH:nn:ss.zzz] - " (local time), the text and a line end to the file. An
// empty text deletes the file (a plain file only, never a link's target or a folder), so that a
// job's log starts afresh; nothing happens when the path
// is empty or the file cannot be opened. Lines of several threads never interleave.
void AppendStampedLine(const std::string& path, const std::string& text);

}  // namespace vistrel::handoff
