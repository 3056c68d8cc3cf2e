#include "engine/mpr/Avx2.h"

#include <atomic>

namespace ORN_engine::mpr {

namespace {
bool HasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();  // asked during the program's static start, before the library has
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}
std::atomic<bool>& InUse() {
  static std::atomic<bool> inUse{HasAvx2()};
  return inUse;
}
}  // namespace

bool Avx2InUse() { return InUse().load(std::memory_order_relaxed); }

bool UseAvx2(bool use) {
  InUse() = use && HasAvx2();
  return InUse();
}

}  // namespace ORN_engine::mpr
