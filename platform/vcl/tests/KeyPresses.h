// A user's key presses in the controls of a form, for the tests of forms on the offscreen
// platform.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

#include "platform/vcl/Controls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "tests/tools/Eventually.h"

// A key pressed while `control` holds the keyboard focus of its window: the window becomes the
// active one, the control takes the focus, and the press and its release go to the focused
// widget, from which Qt carries a key the widget leaves on to its parents, as it does a
// user's key.
inline void PressKeyIn(TWinControl* control, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* window = control->Widget()->window();
  QApplication::setActiveWindow(window);
  control->SetFocus();
  QApplication::processEvents();
  QWidget* target = window->focusWidget() != nullptr ? window->focusWidget() : window;
  const QString text = key == Qt::Key_Return || key == Qt::Key_Enter ? QString("\r")
                       : key == Qt::Key_Escape                       ? QString("\x1b")
                                                                     : QString();
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(target, &release);
}

// One key of PressKeysWhileModal: the control that has the focus (asked when the key comes)
// and the key.
struct TKeyStep {
  std::function<TWinControl*()> control;
  Qt::Key key;
};

// The modal result of a form that the keys of PressKeysWhileModal left open.
constexpr int kLeftOpenByTheKeys = -1;

// Keys pressed in a form's modal loop, the first once the loop runs, each next one `gapMs`
// later. A form still modal the test's wait bound after the last key is ended with
// kLeftOpenByTheKeys, so that keys that do nothing fail the test instead of holding it.
inline void PressKeysWhileModal(TCustomForm& form, std::vector<TKeyStep> steps, int gapMs = 50) {
  auto* timer = new TTimer(&form);
  timer->SetInterval(gapMs);
  auto next = std::make_shared<size_t>(0);
  timer->OnTimer = [&form, timer, next, steps](TObject*) {
    if (*next < steps.size()) {
      const TKeyStep& step = steps[(*next)++];
      PressKeyIn(step.control(), step.key);
      if (*next == steps.size()) timer->SetInterval(vistrel_tests::kWaitBoundMs);
      return;
    }
    timer->SetEnabled(false);
    if (form.Modal()) form.SetModalResult(kLeftOpenByTheKeys);
  };
  timer->SetEnabled(true);
}
