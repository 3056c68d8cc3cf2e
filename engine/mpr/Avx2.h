// Whether the functions of the reconstruction built twice, for AVX2 and for every x86-64 (with
// the same results), take their AVX2 build.
#pragma once

#include <atomic>

namespace ORN_engine::mpr {

// True where the processor has AVX2, unless the AVX2 builds are not allowed.
bool Avx2InUse();

namespace avx2_detail {
// Whether the AVX2 builds may be used where the processor has AVX2: always, but while the
// tests of the other builds turn it off (engine/tests/Avx2Switch.h).
std::atomic<bool>& Allowed();
}  // namespace avx2_detail

}  // namespace ORN_engine::mpr
