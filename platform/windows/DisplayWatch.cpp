#include "platform/windows/DisplayWatch.h"

#include <glib.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <cstdio>
#include <thread>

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

// The watched connection and the thread whose loop watches it (the GUI thread).
xcb_connection_t* gConnection = nullptr;
std::thread::id gWatchingThread;
QtMessageHandler gFormerMessageHandler = nullptr;

bool Broken() { return gConnection != nullptr && xcb_connection_has_error(gConnection) != 0; }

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

// Hung up in the poll, or broken since (Qt's reader thread has met the end).
gboolean Check(GSource* source) {
  return (reinterpret_cast<DisplaySource*>(source)->display.revents & kHungUp) != 0 || Broken();
}

gboolean Dispatch(GSource*, GSourceFunc, gpointer) { EndWithoutDisplay(); }

// Qt's own source may still meet the broken connection first: it runs at every wake-up of the
// loop (a posted event) and looks at the connection's error, not at the poll, so an error that
// came after the poll reaches it in the same pass; and an Xlib call that fails ends the process
// from Qt's handler. Both write a warning before they call exit(), whose static destructors
// then ran while the program's threads still used their objects. A message on the GUI thread
// while the connection is broken ends the program here instead, as the source would have.
void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (gFormerMessageHandler != nullptr) gFormerMessageHandler(type, context, message);
  if (std::this_thread::get_id() == gWatchingThread && Broken()) EndWithoutDisplay();
}

GSourceFuncs gFuncs = {Prepare, Check, Dispatch, nullptr, nullptr, nullptr};

// The descriptor of the application's X connection; -1 on other platforms.
xcb_connection_t* DisplayConnection() {
  auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (gui == nullptr || QGuiApplication::platformName() != "xcb") return nullptr;
  auto* x11 = gui->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
  return connection != nullptr && xcb_connection_has_error(connection) == 0 ? connection : nullptr;
}

}  // namespace

void DisplayWatch::SetHandler(std::function<void()> handler) { Handler() = std::move(handler); }

DisplayWatch::DisplayWatch() {
  xcb_connection_t* connection = DisplayConnection();
  if (connection == nullptr) return;
  gConnection = connection;
  gWatchingThread = std::this_thread::get_id();
  gFormerMessageHandler = qInstallMessageHandler(OnMessage);
  source_ = reinterpret_cast<DisplaySource*>(g_source_new(&gFuncs, sizeof(DisplaySource)));
  source_->display.fd = xcb_get_file_descriptor(connection);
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
  qInstallMessageHandler(gFormerMessageHandler);
  gConnection = nullptr;
  g_source_destroy(&source_->base);
  g_source_unref(&source_->base);
}

}  // namespace platform
