#include "engine/mpr/PlaneLens.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/mpr/GreyLevels.h"

namespace ORN_engine::mpr {

void DrawPlaneLens(const Volume& volume, const SlabView& view, uint32_t* out, int stride, int width, int height,
                   const Lens& lens) {
  if (width <= 0 || height <= 0 || lens.Size <= 0) return;
  const double factor = std::max(0.1, lens.Factor);
  const double half = lens.Size / 2.0, cx = lens.X + 0.5, cy = lens.Y + 0.5;
  const int x0 = std::max(0, int(std::floor(cx - half))), x1 = std::min(width, int(std::ceil(cx + half)));
  const int y0 = std::max(0, int(std::floor(cy - half))), y1 = std::min(height, int(std::ceil(cy + half)));
  if (x1 <= x0 || y1 <= y0) return;
  auto inside = [&](double x, double y) {
    if (!lens.Circle) return std::abs(x - cx) <= half && std::abs(y - cy) <= half;
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= half * half;
  };
  // A lens pixel shows the plane's point that lies 1 / factor as far from the lens's centre
  // as the pixel: a grid of the lens's pixels, factor times finer than the picture's.
  const double scale = ScaleOf(volume, view, width, height) * factor;
  SlabGrid grid;
  grid.Width = x1 - x0;
  grid.Height = y1 - y0;
  grid.StepX = (1 / scale) * view.Right;
  grid.StepY = (1 / scale) * view.Down;
  grid.Origin = PatientPointOf(volume, view, width, height, cx + (x0 + 0.5 - cx) / factor, cy + (y0 + 0.5 - cy) / factor);
  std::vector<float> values(size_t(grid.Width) * size_t(grid.Height));
  ProjectSlab(volume, grid, Normalised(view.Normal()), view.Thickness, view.Kind, values.data());

  double centre = view.Centre, windowWidth = view.Width;
  if (lens.Optimized) {
    // The window spans the values under the lens (the slab's misses left out).
    bool any = false;
    float lo = 0, hi = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const float v = values[size_t(y - y0) * size_t(grid.Width) + size_t(x - x0)];
        if (std::isnan(v) || !inside(x + 0.5, y + 0.5)) continue;
        lo = any ? std::min(lo, v) : v;
        hi = any ? std::max(hi, v) : v;
        any = true;
      }
    // Over an even region (no spread) the lens keeps the view's window, not one a single value
    // wide that draws it black.
    if (any && hi > lo) FullRangeWindow(lo, hi, centre, windowWidth);
  }
  const GreyLevels levels(centre, windowWidth);
  std::vector<uint32_t> greys(size_t(grid.Width));
  for (int y = y0; y < y1; ++y) {
    levels.Pixels(values.data() + size_t(y - y0) * size_t(grid.Width), grid.Width, view.Inverse, greys.data());
    uint32_t* row = out + size_t(y) * size_t(stride);
    for (int x = x0; x < x1; ++x) {
      if (!inside(x + 0.5, y + 0.5)) continue;
      // A one-pixel white rim, as on a stack image.
      const bool rim = lens.Circle ? !inside(x + 0.5 + 1.5, y + 0.5) || !inside(x + 0.5 - 1.5, y + 0.5) ||
                                         !inside(x + 0.5, y + 0.5 + 1.5) || !inside(x + 0.5, y + 0.5 - 1.5)
                                   : std::abs(x + 0.5 - cx) > half - 1.5 || std::abs(y + 0.5 - cy) > half - 1.5;
      row[x] = rim ? 0xFFFFFFFFu : greys[size_t(x - x0)];
    }
  }
}

}  // namespace ORN_engine::mpr
