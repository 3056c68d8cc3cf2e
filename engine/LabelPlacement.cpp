#include "engine/LabelPlacement.h"

#include <algorithm>

namespace ORN_engine {

namespace {

bool Overlap(const LabelBox& a, const LabelBox& b) {
  return a.X < b.X + b.Width && b.X < a.X + a.Width && a.Y < b.Y + b.Height && b.Y < a.Y + a.Height;
}

// The first placed label the box covers, or null.
const LabelBox* Covered(const LabelBox& box, const std::vector<LabelBox>& placed) {
  for (const LabelBox& other : placed)
    if (Overlap(box, other)) return &other;
  return nullptr;
}

}  // namespace

std::vector<ScreenPoint> PlaceLabels(const std::vector<LabelBox>& labels, double cellWidth, double cellHeight) {
  constexpr double kGap = 1;
  std::vector<LabelBox> placed;
  std::vector<ScreenPoint> corners;
  for (const LabelBox& label : labels) {
    // The same bounds Canvas::Text keeps a text in.
    LabelBox box = label;
    box.X = std::max(0.0, std::min(box.X, cellWidth - box.Width - 1));
    box.Y = std::max(0.0, std::min(box.Y, cellHeight - box.Height - 1));
    const double lowest = cellHeight - box.Height - 1;
    LabelBox at = box;
    bool free = false;
    // Down past each label it covers: every step passes one, so the search ends.
    for (const LabelBox* other = Covered(at, placed);; other = Covered(at, placed)) {
      if (!other) {
        free = true;
        break;
      }
      at.Y = other->Y + other->Height + kGap;
      if (at.Y > lowest) break;
    }
    if (!free) {
      at = box;
      for (const LabelBox* other = Covered(at, placed);; other = Covered(at, placed)) {
        if (!other) {
          free = true;
          break;
        }
        at.Y = other->Y - box.Height - kGap;
        if (at.Y < 0) break;
      }
    }
    if (!free) at = box;
    placed.push_back(at);
    corners.push_back({at.X, at.Y});
  }
  return corners;
}

}  // namespace ORN_engine
