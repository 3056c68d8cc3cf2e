// A repaint for a control that changes many times a second while the GUI thread is busy (the
// file being read): the control is painted and on its way to the screen when the call returns,
// as with TControl::Repaint, without Repaint's wait for the display server.
#pragma once

#include "platform/vcl/Controls.h"

// Under X, Repaint paints into the window's backing store, which the server reads from shared
// memory: before painting an area it sent before, the backing store waits until the server has
// read it (a round trip), so every repaint of the same line waits for the server. Here the
// control's area is painted (its parents beneath it where it is not opaque) into an image of
// its own whose pixels go to the window inside the request itself: nothing is shared, so
// nothing waits. A repaint of the control that last went this way sends only the columns that
// changed since, unless something else painted it meanwhile. The backing store paints the area
// again at its next paint. Elsewhere (another platform, a window not shown, a scaled screen,
// an unusual pixel layout) it is Repaint.
void RepaintAtOnce(TControl* control);
