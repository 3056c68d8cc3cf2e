// launch_to_map RESULT NAME PROGRAM [ARGS...]: starts PROGRAM (its output where this tool's
// goes) and waits until a window titled NAME is mapped on the X screen, then writes to the file
// RESULT "pid <program's pid>" and "mapped <ms from the launch to the map>" and exits, leaving
// the program running. The map is the X server's MapNotify on the root window (the screen
// runs no window manager, so top-level windows are the root's children); the launch is taken
// just before the fork. "mapped none" when the program ended first or after 120 s.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool Named(Display* display, Window window, const char* name) {
  char* title = nullptr;
  bool same = false;
  if (XFetchName(display, window, &title) && title) {
    same = std::strcmp(title, name) == 0;
    XFree(title);
  }
  return same;
}

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }  // a window gone before its name was read

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: launch_to_map RESULT NAME PROGRAM [ARGS...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "launch_to_map: no display\n");
    return 1;
  }
  XSetErrorHandler(IgnoreErrors);
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  const auto launch = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    close(ConnectionNumber(display));
    execv(argv[3], argv + 3);
    _exit(127);
  }
  const char* name = argv[2];
  long long mapped = -1;
  const auto limit = launch + std::chrono::seconds(120);
  while (mapped < 0 && std::chrono::steady_clock::now() < limit) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && Named(display, event.xmap.window, name)) {
        mapped = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - launch).count();
        break;
      }
    }
    if (mapped >= 0) break;
    if (waitpid(pid, nullptr, WNOHANG) == pid) break;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, 50);
  }
  FILE* result = std::fopen(argv[1], "w");
  if (!result) return 1;
  std::fprintf(result, "pid %d\n", static_cast<int>(pid));
  if (mapped >= 0)
    std::fprintf(result, "mapped %.1f\n", mapped / 1000.0);
  else
    std::fprintf(result, "mapped none\n");
  std::fclose(result);
  return 0;
}
