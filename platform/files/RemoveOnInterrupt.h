// Files a process removes when it is ended by SIGINT, SIGTERM or SIGHUP: the temporaries its
// writers are filling, which would otherwise be left behind half written. A temporary that
// takes an old file in a swap is let go first: the old file is left for the next start's
// clean-up, which settles the swaps from the writers' journal (WriterJournal.h). The handler is set
// with the first file, and only where the program has set none of its own; it removes the
// files and ends the process by the same signal. SIGKILL cannot be met: its leftovers are
// cleaned by the next writer in their folder.
#pragma once

#include <string>

namespace platform {

// The slot the path is kept in, or -1 when the path is too long or every slot is taken (the
// file is then only not removed on an interrupt).
int RemoveOnInterrupt(const std::string& path);
// Forgets the slot's path: the file was renamed or removed by its writer, or another file is
// about to take that name (a swap keeps the old file there), which no interrupt may remove.
// False when an interrupt is removing the path already: the process is ending, and nothing
// may be moved to that name. -1 does nothing (true).
bool KeepOnInterrupt(int slot);

}  // namespace platform
