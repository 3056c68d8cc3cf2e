// The program of the display-watch test, on the xcb platform: it says "ready", then waits, its
// loop not served, until a round trip to its X server fails (the test stops the server). Qt then
// warns, as its X11 platform does before it calls exit(); the watch must end the program there,
// its handler run ("handler ran"), with exit code 1. Exit code 4: the program went on.
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/windows/Application.h"

int main(int argc, char** argv) {
  platform::Application application(argc, argv, true);
  platform::Application::OnDisplayLost([] {
    std::fputs("handler ran\n", stdout);
    std::fflush(stdout);
  });
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
  if (connection == nullptr) return 2;
  std::fputs("ready\n", stdout);
  std::fflush(stdout);
  // Under a generous limit: the test stops the server at once.
  for (int step = 0; xcb_connection_has_error(connection) == 0; ++step) {
    if (step == 4800) return 3;
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  qWarning("The X11 connection broke while the loop was not served.");
  return 4;
}
