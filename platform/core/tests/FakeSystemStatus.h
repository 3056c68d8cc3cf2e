// Test hooks of the system figures: replace the memory status or the GDI object count (an
// empty function restores the real one).
#pragma once

#include <functional>
#include <mutex>
#include <utility>

#include "platform/core/SystemStatus.h"

namespace platform {

inline void SetMemoryStatusSource(std::function<MemoryStatus()> source) {
  status_detail::Sources& fakes = status_detail::Fakes();
  std::lock_guard<std::mutex> lock(fakes.lock);
  fakes.memory = std::move(source);
}

inline void SetGdiCountSource(std::function<uint32_t()> source) {
  status_detail::Sources& fakes = status_detail::Fakes();
  std::lock_guard<std::mutex> lock(fakes.lock);
  fakes.gdi = std::move(source);
}

}  // namespace platform
