// Pictures of windows for a person to look at: read back from the screen when a display
// server shows the windows (what a user sees, windows above included), otherwise rendered
// from the control's widgets (the offscreen platform has no screen to read).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Menus.h"

// Waits (serving events, at most `timeoutMs`) until the window is on the screen.
bool WaitUntilExposed(TControl* window, int timeoutMs);
// Saves a PNG of a shown control with `margin` pixels around it from the screen; the folder
// is made when missing. False when nothing could be written.
bool SaveScreenshot(TControl* control, const std::string& path, int margin = 0);
// True when the screen shows the control (where its window does not cut it off) as its widgets
// paint it now: the window's pixels read back from the display server, which answers once it
// has carried out every request sent before; on the offscreen platform, the window's backing
// store as last painted.
bool ScreenShowsAsPainted(TControl* control);
// The two sides of that comparison apart, as 0xRRGGBB words row by row (empty when there is
// nothing to read): what the screen shows now, read without painting any widget, and what the
// widgets paint now.
std::vector<uint32_t> ScreenPixels(TControl* control);
std::vector<uint32_t> PaintedPixels(TControl* control);
// "xcb" or "offscreen": the platform the pictures come from.
std::string ScreenPlatformName();
// Saves a PNG of a shown popup menu with its open submenus over the window behind it.
bool SaveMenuScreenshot(TPopupMenu* menu, TControl* background, const std::string& path);
// Saves a PNG picture of a screen area (screen coordinates): the screen's own pixels under a
// display server, else the shown top-level windows drawn in place over a grey ground.
bool SaveScreenImage(const std::string& path, const TRect& area);
