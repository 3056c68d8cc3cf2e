// For tests that watch another process: waits until a condition holds. The bound only keeps a
// broken build from hanging the run; a correct program never meets it, even on a loaded
// two-core machine, so a test never decides a result on timing.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace vistrel_tests {

// The outer limit of every wait in the tests (a few minutes, under ctest's own timeout).
constexpr int kWaitBoundMs = 240000;

// Looks every 20 ms until done() holds; false when `ms` milliseconds passed first.
inline bool Eventually(const std::function<bool()>& done, int ms = kWaitBoundMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace vistrel_tests
