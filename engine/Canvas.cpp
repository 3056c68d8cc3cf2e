#include "engine/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/TextDrawing.h"

namespace ORN_engine {

void Canvas::Put(int x, int y, uint32_t colour) {
  if (x >= 0 && y >= 0 && x < width_ && y < height_) pixels_[size_t(top_ + y) * stride_ + left_ + x] = colour;
}

namespace {
// Points from hostile data (a presentation state's graphics) may be anything: such points are
// not drawn, and far ones are brought near before any conversion to integers.
bool Drawable(ScreenPoint p) { return std::isfinite(p.X) && std::isfinite(p.Y); }
ScreenPoint Near(ScreenPoint p) { return {std::clamp(p.X, -1e6, 1e6), std::clamp(p.Y, -1e6, 1e6)}; }
}  // namespace

void Canvas::Line(ScreenPoint a, ScreenPoint b, uint32_t colour) {
  if (!Drawable(a) || !Drawable(b)) return;
  a = Near(a);
  b = Near(b);
  // Cut the segment to the cell (Liang-Barsky) so that far points cost nothing.
  double t0 = 0, t1 = 1;
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.X - 0, width_ - a.X, a.Y - 0, height_ - a.Y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
  }
  if (t0 > t1 || !std::isfinite(t0) || !std::isfinite(t1)) return;
  const double x0 = a.X + t0 * dx, y0 = a.Y + t0 * dy, x1 = a.X + t1 * dx, y1 = a.Y + t1 * dy;
  const int steps = int(std::ceil(std::max(std::abs(x1 - x0), std::abs(y1 - y0))));
  for (int s = 0; s <= steps; ++s) {
    const double t = steps == 0 ? 0 : double(s) / steps;
    Put(int(std::floor(x0 + t * (x1 - x0))), int(std::floor(y0 + t * (y1 - y0))), colour);
  }
}

void Canvas::Polyline(const std::vector<ScreenPoint>& points, bool closed, uint32_t colour) {
  for (size_t i = 0; i + 1 < points.size(); ++i) Line(points[i], points[i + 1], colour);
  if (closed && points.size() > 2) Line(points.back(), points.front(), colour);
}

void Canvas::Arrow(ScreenPoint tail, ScreenPoint head, uint32_t colour) {
  Line(tail, head, colour);
  const double length = std::hypot(tail.X - head.X, tail.Y - head.Y);
  if (length < 1) return;
  const double ux = (tail.X - head.X) / length, uy = (tail.Y - head.Y) / length;
  const double size = std::min(10.0, length / 2);
  for (double side : {-1.0, 1.0}) {
    const double c = std::cos(0.45), s = std::sin(0.45) * side;
    Line(head, {head.X + size * (ux * c - uy * s), head.Y + size * (ux * s + uy * c)}, colour);
  }
}

void Canvas::Handle(ScreenPoint p, uint32_t colour) {
  if (!Drawable(p)) return;
  p = Near(p);
  const int x = int(std::floor(p.X)), y = int(std::floor(p.Y));
  for (int k = -2; k <= 2; ++k) {
    Put(x + k, y - 2, colour);
    Put(x + k, y + 2, colour);
    Put(x - 2, y + k, colour);
    Put(x + 2, y + k, colour);
  }
}

void Canvas::Text(ScreenPoint p, const std::vector<std::string>& lines, uint32_t colour) {
  if (lines.empty() || width_ <= 0 || height_ <= 0 || !Drawable(p)) return;
  // Kept inside the cell where it fits: moved left and up from the right and bottom edges.
  int longest = 0;
  for (const std::string& l : lines) longest = std::max(longest, TextLineWidth(l));
  const int lineHeight = TextLineHeight();
  const double textWidth = longest + 1.0, textHeight = double(lineHeight) * double(lines.size());
  p.X = std::max(0.0, std::min(p.X, width_ - textWidth - 1));
  p.Y = std::max(0.0, std::min(p.Y, height_ - textHeight - 1));
  for (size_t i = 0; i < lines.size(); ++i)
    DrawTextLine(pixels_, stride_, left_, top_, width_, height_, int(std::floor(p.X)),
                 int(std::floor(p.Y)) + int(i) * lineHeight, lines[i], colour);
}

void Canvas::WrappedText(const std::string& text, uint32_t colour) {
  const int room = width_ - 16;
  std::vector<std::string> lines;
  std::string line;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    start = end + 1;
    if (word.empty()) continue;
    if (!line.empty() && TextLineWidth(line + " " + word) > room) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines.push_back(line);
  Text({8, (height_ - double(TextLineHeight()) * double(lines.size())) / 2}, lines, colour);
}

void Canvas::CornerMark(uint32_t colour) {
  for (int y = 0; y < 10; ++y)
    for (int x = width_ - 10 + y; x < width_; ++x) Put(x, y, colour);
}

double SegmentDistance(ScreenPoint p, ScreenPoint a, ScreenPoint b) {
  const double dx = b.X - a.X, dy = b.Y - a.Y, l2 = dx * dx + dy * dy;
  double t = l2 > 0 ? ((p.X - a.X) * dx + (p.Y - a.Y) * dy) / l2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.X - (a.X + t * dx), p.Y - (a.Y + t * dy));
}

}  // namespace ORN_engine
