/*
 * Stores a rectangle as two corner vertices and paints a gradient between their colours. The
 * bounds must be set before a fill, because the fill methods set only the colours and take the
 * corners from the vertices. Both public fills end in Fill, which differs for them only in the
 * direction flag.
 */
#include "gui/widgets/GradientFill.h"

namespace app {

namespace {

// Widens each 8-bit channel to 16 bits by 256, so 0xFF becomes 0xFF00; ColorOf shifts back by 8
// and gets the same byte.
void SetColor(TRIVERTEX& v, TColor color) {
  v.Red = static_cast<uint16_t>((color & 0xFF) * 256);
  v.Green = static_cast<uint16_t>(((color >> 8) & 0xFF) * 256);
  v.Blue = static_cast<uint16_t>(((color >> 16) & 0xFF) * 256);
  v.Alpha = 0;
}

TColor ColorOf(const TRIVERTEX& v) { return (v.Red >> 8) | ((v.Green >> 8) << 8) | ((v.Blue >> 8) << 16); }

}  // namespace

bool TsgRectangleGradientFill::Fill(TCanvas* dc, TColor color1, TColor color2, bool vertical) {
  // The colours are stored before the canvas is checked, so Vertex() reports them even when a null
  // canvas makes the call return false.
  SetColor(vertices_[0], color1);
  SetColor(vertices_[1], color2);
  if (!dc) return false;
  const TRIVERTEX& a = vertices_[rect_.UpperLeft];
  const TRIVERTEX& b = vertices_[rect_.LowerRight];
  if (b.x <= a.x || b.y <= a.y) return true;  // an empty rectangle draws nothing
  GradientFill(*dc, Rect(a.x, a.y, b.x, b.y), ColorOf(a), ColorOf(b), vertical);
  return true;
}

bool TsgRectangleGradientFill::FillVertical(TCanvas* dc, TColor color1, TColor color2) {
  return Fill(dc, color1, color2, true);
}

bool TsgRectangleGradientFill::FillHorizontal(TCanvas* dc, TColor color1, TColor color2) {
  return Fill(dc, color1, color2, false);
}

void TsgRectangleGradientFill::SetFromRect(const TRect& rect) {
  vertices_[0].x = rect.Left;
  vertices_[0].y = rect.Top;
  vertices_[1].x = rect.Right;
  vertices_[1].y = rect.Bottom;
  rect_ = GRADIENT_RECT{};
}

void TsgRectangleGradientFill::SetBounds(int x, int y, int width, int height) {
  SetFromRect(Rect(x, y, x + width, y + height));
}

}  // namespace app
