// For tests that watch another process: waits until a condition holds, bounded.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace vistrel_tests {

// Looks every 20 ms until done() holds; false when `ms` milliseconds passed first.
inline bool Eventually(const std::function<bool()>& done, int ms = 60000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace vistrel_tests
