// Whether a memo reads right to left as a test sees it: its direction is right to left and its
// lines align right.
#pragma once

#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextOption>

#include "platform/vcl/StdCtrls.h"

inline bool MemoRightToLeft(const TMemo* memo) {
  auto* edit = memo ? qobject_cast<QPlainTextEdit*>(memo->Widget()) : nullptr;
  return edit && edit->layoutDirection() == Qt::RightToLeft &&
         (edit->document()->defaultTextOption().alignment() & Qt::AlignRight);
}
