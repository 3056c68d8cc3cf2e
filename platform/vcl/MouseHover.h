// The pointer coming onto a control and leaving it, as the VCL's OnMouseEnter and
// OnMouseLeave: for the few controls that change their look under the pointer.
#pragma once

#include "platform/vcl/Controls.h"

// Either event may be empty. Set once per control; the events live as long as its widget.
void SetMouseHoverEvents(TControl* control, TNotifyEvent onEnter, TNotifyEvent onLeave);
