// Places the labels of the measurements of one cell so that none covers another: each label
// keeps the place its measurement gives it unless it would cover a label placed before it; it
// then moves down past the labels it covers or, when the cell ends first, up. The result
// depends only on the labels and their order, so a picture is drawn the same way every time.
#pragma once

#include <vector>

#include "engine/Canvas.h"

namespace ORN_engine {

struct LabelBox {
  double X = 0, Y = 0;  // wanted top-left corner, cell-relative
  double Width = 0, Height = 0;
};

// The top-left corners, in the order given, kept inside a cell of cellWidth x cellHeight as
// Canvas::Text keeps a text. A label that fits nowhere free keeps its wanted place.
std::vector<ScreenPoint> PlaceLabels(const std::vector<LabelBox>& labels, double cellWidth, double cellHeight);

}  // namespace ORN_engine
