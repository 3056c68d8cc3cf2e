// The last whole frame a surface panel took, copied out as a test reads it: width, height and
// 0xAARRGGBB pixels; false before the first frame.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/vcl/SurfacePanel.h"
#include "platform/windows/SharedSurface.h"
#include "platform/windows/tests/SurfaceFrame.h"

inline bool PanelFrame(const TSurfacePanel* panel, int& width, int& height, std::vector<uint32_t>& pixels) {
  const platform::SharedSurface* surface = panel ? panel->TakenSurface() : nullptr;
  if (surface == nullptr) return false;
  width = surface->Width();
  height = surface->Height();
  pixels.resize(size_t(width) * height);
  return CopySurfaceFrame(*surface, pixels.data());
}
