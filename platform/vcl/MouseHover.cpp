#include "platform/vcl/MouseHover.h"

#include <utility>

#include <QEvent>
#include <QWidget>

namespace {

// Watches one control's widget; it is the widget's child, so it goes with it.
class HoverFilter : public QObject {
 public:
  HoverFilter(TControl* control, TNotifyEvent onEnter, TNotifyEvent onLeave)
      : QObject(control->Widget()), control_(control), onEnter_(std::move(onEnter)), onLeave_(std::move(onLeave)) {
    control->Widget()->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != parent()) return false;
    if (event->type() == QEvent::Enter && onEnter_) onEnter_(control_);
    if (event->type() == QEvent::Leave && onLeave_) onLeave_(control_);
    return false;
  }

 private:
  TControl* control_;
  TNotifyEvent onEnter_, onLeave_;
};

}  // namespace

void SetMouseHoverEvents(TControl* control, TNotifyEvent onEnter, TNotifyEvent onLeave) {
  if (control == nullptr || control->Widget() == nullptr) return;
  new HoverFilter(control, std::move(onEnter), std::move(onLeave));
}
