// Whether the screen holds a program cursor (a picture of its own) under a number, as a test
// asks after loading them; a number without one shows the arrow.
#pragma once

#include <QCursor>

#include "platform/vcl/Forms.h"

inline bool HasProgramCursor(TCursor index) { return Screen->CursorFor(index).shape() == Qt::BitmapCursor; }
