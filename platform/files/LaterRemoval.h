// Files a finished write lets go of, removed on a thread of this process's own after the write
// has returned: an all-or-none save's old files, once every new file and name is on the disk.
// On a disk that waits for its discard on every free, removing thousands of files takes
// seconds, and nothing the user waits for needs them gone. Each file is removed by destroying
// its SafeFileWrite, which tells the writers' journal; until then the journal names it, so a
// file left by a process that ended first goes at the next start's clean-up (WriterJournal.h).
// The files handed over are removed one hand-over after another, each with several threads.
// A forked child lets go of the files waiting without removing any: they are its parent's.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "platform/files/SafeFileWrite.h"

namespace platform {

// Hands the files over for removal on up to `threads` threads; `before`, when given, is called
// on the removal's thread before it removes them (a test's hold).
void RemoveLater(std::vector<std::unique_ptr<SafeFileWrite>> files, std::size_t threads,
                 std::function<void()> before = {});
// Waits until every file handed over so far is removed, at most `limit`; true when none is
// left to remove.
bool WaitForLaterRemovals(std::chrono::milliseconds limit);

}  // namespace platform
