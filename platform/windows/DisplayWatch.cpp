#include "platform/windows/DisplayWatch.h"

#include <glib.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <cstdio>

#include "platform/process/Process.h"

namespace platform {

// A GLib source with the connection's descriptor as its one poll.
struct DisplaySource {
  GSource base;
  GPollFD display;
};

namespace {

// The server's end of the connection: a hang-up, never data (the X events are Qt's to read).
constexpr gushort kHungUp = POLLRDHUP | POLLHUP | POLLERR;

std::function<void()>& Handler() {
  static auto* handler = new std::function<void()>();  // never destroyed
  return *handler;
}

bool gEnding = false;

// Runs the program's handler once and ends the process. A loop the handler runs meets the
// source again (it may recurse) and ends the process at once, before Qt would.
[[noreturn]] void EndWithoutDisplay() {
  if (gEnding) ExitProcessNow(1);
  gEnding = true;
  std::fputs("The connection to the display was lost; the program ends.\n", stderr);
  if (Handler()) {
    try {
      Handler()();
    } catch (...) {
    }
  }
  std::fflush(nullptr);
  ExitProcessNow(1);
}

gboolean Prepare(GSource*, gint* timeout) {
  *timeout = -1;
  return FALSE;
}

gboolean Check(GSource* source) {
  return (reinterpret_cast<DisplaySource*>(source)->display.revents & kHungUp) != 0;
}

gboolean Dispatch(GSource*, GSourceFunc, gpointer) { EndWithoutDisplay(); }

GSourceFuncs gFuncs = {Prepare, Check, Dispatch, nullptr, nullptr, nullptr};

// The descriptor of the application's X connection; -1 on other platforms.
int DisplayDescriptor() {
  auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (gui == nullptr || QGuiApplication::platformName() != "xcb") return -1;
  auto* x11 = gui->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
  return connection != nullptr && xcb_connection_has_error(connection) == 0 ? xcb_get_file_descriptor(connection) : -1;
}

}  // namespace

void DisplayWatch::SetHandler(std::function<void()> handler) { Handler() = std::move(handler); }

DisplayWatch::DisplayWatch() {
  const int display = DisplayDescriptor();
  if (display < 0) return;
  source_ = reinterpret_cast<DisplaySource*>(g_source_new(&gFuncs, sizeof(DisplaySource)));
  source_->display.fd = display;
  source_->display.events = kHungUp;
  source_->display.revents = 0;
  g_source_add_poll(&source_->base, &source_->display);
  g_source_set_priority(&source_->base, G_PRIORITY_HIGH);
  g_source_set_can_recurse(&source_->base, TRUE);
  // The GUI thread's loop iterates the default context.
  g_source_attach(&source_->base, g_main_context_default());
}

DisplayWatch::~DisplayWatch() {
  if (source_ == nullptr) return;
  g_source_destroy(&source_->base);
  g_source_unref(&source_->base);
}

}  // namespace platform
