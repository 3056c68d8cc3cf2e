// The program's end when its display goes (the X server ended, or the connection to it broke).
// Qt's X11 platform then ends the process with exit(), whose thread-local and static
// destructors run in the middle of the program, while its other threads still use those
// objects: the process died of a corrupted heap. The watch is a source of the GUI thread's
// event loop (GLib's, which Qt's runs) above every other source: it is ready when the server
// has hung up the connection, which it is by the time Qt's reader wakes the loop to report it,
// so it is dispatched first. It runs the program's handler, which saves what a close saves, and
// ends the process with exit code 1 without running any destructor.
#pragma once

#include <functional>

namespace platform {

struct DisplaySource;

class DisplayWatch {
 public:
  // Watches the X connection of the running GUI application, from the GUI thread; nothing on
  // other platforms.
  DisplayWatch();
  // Stops the watch (before the application closes its connection).
  ~DisplayWatch();
  DisplayWatch(const DisplayWatch&) = delete;
  DisplayWatch& operator=(const DisplayWatch&) = delete;

  // What the program does on the GUI thread when its display has gone, before the process ends.
  static void SetHandler(std::function<void()> handler);

 private:
  DisplaySource* source_ = nullptr;
};

}  // namespace platform
