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
}  // namespace

std::atomic<bool>& avx2_detail::Allowed() {
  static std::atomic<bool> allowed{true};
  return allowed;
}

bool Avx2InUse() { return avx2_detail::Allowed().load(std::memory_order_relaxed) && HasAvx2(); }

}  // namespace ORN_engine::mpr
