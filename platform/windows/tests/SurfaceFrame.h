// The last whole frame of a shared surface copied out, as the tests' readers take it: false only
// when the drawer finished frames faster than the copy a hundred times in a row.
#pragma once

#include <cstdint>
#include <cstring>
#include <thread>

#include "platform/windows/SharedSurface.h"

inline bool CopySurfaceFrame(const platform::SharedSurface& surface, uint32_t* out) {
  const size_t count = size_t(surface.Width()) * size_t(surface.Height());
  for (int attempt = 0; attempt < 100; ++attempt) {
    uint32_t frame = 0;
    std::memcpy(out, surface.PublishedPixels(frame), count * 4);
    if (surface.StillWhole(frame)) return true;
    std::this_thread::yield();
  }
  return false;
}
