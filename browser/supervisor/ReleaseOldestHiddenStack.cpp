/*
 * Frees an engine under load by scanning all tiles for the hidden, running one with the oldest
 * stamp, and supplies time stamps in the form that scan compares.
 */
#include "browser/supervisor/ReleaseOldestHiddenStack.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/core/Clock.h"

namespace ORN_browser {

bool ReleaseOldestHiddenStack(const std::vector<std::vector<iSUPERVISED_STACK*>>& boxes, const std::string& now) {
  // Starting from now rules out stamps equal to or later than it.
  std::string oldest = now;
  iSUPERVISED_STACK* candidate = nullptr;
  for (const auto& tiles : boxes) {
    for (iSUPERVISED_STACK* tile : tiles) {
      if (tile == nullptr || !tile->IsEngineRunning() || tile->IsShown()) continue;
      const std::string stamp = tile->LastActivity();
      // Plain character-code order, as the stamps are fixed-width digits.
      if (!stamp.empty() && stamp < oldest) {
        oldest = stamp;
        candidate = tile;
      }
    }
  }
  if (candidate == nullptr) return false;
  candidate->CloseStack();
  return true;
}

std::string LocalTimeStamp() {
  int ms = 0;
  const std::tm local = platform::LocalTimeNow(&ms);
  char text[96];  // room for any values of the fields
  // tm_year counts from 1900 and tm_mon from 0; zero padding keeps text order equal to time order.
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%03d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, ms);
  return text;
}

}  // namespace ORN_browser
