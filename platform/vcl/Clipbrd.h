// The clipboard as Win32 offers it: open (one opener at a time), empty, put a format's data,
// close; only CF_UNICODETEXT is carried here, as the system's text in UTF-16 units ending
// with a NUL. On X11 the program serves the text to other programs while it runs.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t CF_UNICODETEXT = 13;

// False when the clipboard is open already (by this program).
bool OpenClipboard();
// False unless the clipboard is open.
bool EmptyClipboard();
// The block holds UTF-16 units up to and including a NUL; false unless the clipboard is open,
// the format is CF_UNICODETEXT and the block ends with its NUL within `units`.
bool SetClipboardData(uint32_t format, const char16_t* block, size_t units);
bool CloseClipboard();
