// Turns the AVX2 builds of the reconstruction off (for the tests of the other builds) or on
// again where the processor has AVX2; gives whether they are now used.
#pragma once

#include "engine/mpr/Avx2.h"

namespace ORN_engine::mpr {

inline bool UseAvx2(bool use) {
  avx2_detail::Allowed() = use;
  return Avx2InUse();
}

}  // namespace ORN_engine::mpr
