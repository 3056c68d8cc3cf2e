// The program's end when its display goes (the X server ended, or the connection to it broke).
// Qt's X11 platform then ends the process with exit(), whose thread-local and static
// destructors run in the middle of the program, while its other threads still use those
// objects: the process died of a corrupted heap. The watch is a source of the GUI thread's
// event loop (GLib's, which Qt's runs) above every other source: it is ready when the server
// has hung up the connection or the connection has its error. Qt's own source may still meet the
// error first (it looks at it on every wake-up of the loop); Qt warns before its exit(), and a
// message on the GUI thread while the connection is broken ends the program here instead. Either
// way the program's handler runs, which saves what a close saves, and the process ends with exit
// code 1 without running any destructor.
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
