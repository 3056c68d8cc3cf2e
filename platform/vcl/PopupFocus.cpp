#include "platform/vcl/PopupFocus.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QByteArray>
#include <QPointer>

#include <cstdint>

namespace {

// The X11 protocol's focus events as the xcb platform hands them to native filters: the event
// code (its top bit marks an event another client sent) first, the mode at byte 8.
constexpr uint8_t kFocusOut = 10;
constexpr size_t kModeByte = 8;
constexpr uint8_t kNotifyWhileGrabbed = 3;

class PopupFocusFilter : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t" || !message) return false;
    const auto* event = static_cast<const uint8_t*>(message);
    return (event[0] & 0x7F) == kFocusOut && event[kModeByte] == kNotifyWhileGrabbed &&
           QApplication::activePopupWidget() != nullptr;
  }
};

}  // namespace

void KeepPopupsThroughFocusMoves() {
  QCoreApplication* app = QCoreApplication::instance();
  // A test may make a second application object after the first has gone.
  static QPointer<QCoreApplication> installedOn;
  if (!app || installedOn == app) return;
  // Lives as long as the process: an application object may still hand events to it while
  // it goes.
  static auto* filter = new PopupFocusFilter;
  app->installNativeEventFilter(filter);
  installedOn = app;
}
