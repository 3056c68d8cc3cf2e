// Files a process removes when it is ended by SIGINT, SIGTERM or SIGHUP: the temporaries its
// writers are filling, which would otherwise be left behind half written. The handler is set
// with the first file, and only where the program has set none of its own; it removes the
// files and ends the process by the same signal. SIGKILL cannot be met: its leftovers are
// cleaned by the next writer in their folder.
#pragma once

#include <string>

namespace platform {

// The slot the path is kept in, or -1 when the path is too long or every slot is taken (the
// file is then only not removed on an interrupt).
int RemoveOnInterrupt(const std::string& path);
// Forgets the slot's path (the file was renamed or removed by its writer); -1 does nothing.
void KeepOnInterrupt(int slot);

}  // namespace platform
