// The machine-wide list of windows, for FindWindow and IsWindow across processes.
//
// Each window has one small file in the per-user folder of named objects,
// "win-<PID namespace>-<handle in hex>": "<pid> <start time>\n<title>\0<boot id> <start ticks>",
// its owner's process id and creation time, its title, and after the title's terminating zero
// byte the owner's start since boot (ProcessStartSinceBoot's). Programs of an earlier version,
// which may run beside this one, read the first three alone. The owner is told by its start
// since boot, which no step of the wall clock moves; by its creation time only in an entry
// without it.
// An entry whose owner no longer runs (the pid is gone, or reused by a process started at
// another time) is stale: it counts as no window and FindWindow removes it. An entry that
// cannot be looked at now (no descriptor or memory left) is neither: a window watched by
// another process is not taken for gone because of a failed look.
#pragma once

#include <cstdint>
#include <string>

#include "platform/windows/WindowTypes.h"

namespace platform::window_registry {

// The file of a window's entry.
std::string EntryPath(WindowHandle window);

// Writes the window's entry; a title is kept up to a zero byte in it.
void Publish(WindowHandle window, const std::string& title);
void Withdraw(WindowHandle window);
// False only when the window is known to be gone.
bool IsLive(WindowHandle window);
// Cheaper: the entry exists (its owner may have ended).
bool IsPublished(WindowHandle window);
WindowHandle FindByTitle(const std::string& title);

}  // namespace platform::window_registry
