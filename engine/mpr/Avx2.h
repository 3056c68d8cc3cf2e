// Whether the functions of the reconstruction built twice, for AVX2 and for every x86-64 (with
// the same results), take their AVX2 build.
#pragma once

namespace ORN_engine::mpr {

// True where the processor has AVX2, unless UseAvx2(false) turned it off.
bool Avx2InUse();
// Uses the AVX2 builds where the processor has AVX2 (the default), or the others (for the tests
// of that build); gives what is now used.
bool UseAvx2(bool use);

}  // namespace ORN_engine::mpr
