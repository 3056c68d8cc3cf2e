// The application's message boxes as a test sees them: whether one is open, and closing it
// from outside (a timer's handler running inside the box's loop).
#pragma once

#include <QApplication>
#include <QMessageBox>

namespace platform::testing {

inline QMessageBox* OpenMessageBox() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
  return nullptr;
}

inline bool MessageBoxOpen() { return OpenMessageBox() != nullptr; }

// Closes the open box as if cancelled; false when none is open.
inline bool CloseOpenMessageBox() {
  QMessageBox* box = OpenMessageBox();
  if (box == nullptr) return false;
  box->done(QMessageBox::NoButton);
  return true;
}

}  // namespace platform::testing
