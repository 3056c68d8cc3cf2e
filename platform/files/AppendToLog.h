// Appending an entry to a log file, the one way our programs add to a log. Appending adds to a
// file that stays where it is, so it is no whole-file replacement and does not go through
// SafeFileWrite; it is made safe here instead:
// - a symbolic link at the log's name is never followed (our text would land wherever it
//   points), and anything but a regular file there (a folder, a pipe, a device) is refused
//   without a byte written; a pipe without a reader never blocks the writer;
// - a missing log is made (mode 0666 less the umask);
// - the entry goes in one write, appended at the end in one step, so that it never interleaves
//   with another process's entries (a write cut short is continued; only a full disk or such
//   can split an entry).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// A text as a log entry embeds it, on one line: every control character (line ends, tabs, the
// rest of 0x00-0x1F, and 0x7F) is written as "\xNN" (upper-case hex), visibly, so that a text
// taken from a file or another process (a parser's message quoting the file, a path with a line
// break) can neither end the entry early nor pass itself off as another. Everything else, UTF-8
// text among it, passes unchanged.
std::string LogLineText(std::string_view text);

// Appends the bytes at the end of the log; false, with the last error, when the log cannot be
// opened or is no regular file (nothing written) or the write failed.
bool AppendToLog(const std::string& path, std::string_view bytes);

// Removes the log so that it starts afresh: a regular file at the name; a symbolic link (not
// the program's: someone put it there), a folder or anything else stays. False, with the
// last error, when nothing was removed (also when nothing was there).
bool RemoveLog(const std::string& path);

}  // namespace platform
