// Empties the three engine-start slots between tests: each test starts with no tile holding one.
#pragma once

#include "browser/engines/TanEngineInitSlots.h"

namespace ORN_browser {

inline void ResetEngineInitSlots() {
  for (int slot = 1; slot <= TanEngineInitSlots::kCount; ++slot) TanEngineInitSlots::Exchange(slot, 0);
}

}  // namespace ORN_browser
