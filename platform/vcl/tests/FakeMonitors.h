// Monitors of a test's own in place of the screens Qt reports (the first is primary); an empty
// list returns to Qt's screens.
#pragma once

#include <vector>

#include "platform/vcl/Forms.h"

inline void SetFakeMonitors(const std::vector<TRect>& bounds) { screen_detail::StandInMonitors() = bounds; }
