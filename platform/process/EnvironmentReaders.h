// The environment changed while another thread reads it: getenv walks the array setenv and
// unsetenv free and replace, and crashes. SetEnvironmentVariable and DeleteEnvironmentVariable
// (Process.h) therefore first wait for the end of the program's own thread that reads the
// environment while it runs, where one is named here (the font configuration's loading while
// the application starts, platform/windows/Application.cpp). Other threads must not be reading
// the environment while it changes: the program makes its own changes at its start.
#pragma once

namespace platform {

// Names the wait for the end of that thread; null for none. Safe to call from any thread.
void SetEnvironmentReaderWait(void (*wait)());

}  // namespace platform
