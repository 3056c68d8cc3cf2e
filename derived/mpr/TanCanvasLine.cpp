/*
 * Moves, hit-tests and clips the guide lines of a preview, treating each as endless in both
 * directions. SetOffset and MoveThrough turn a wanted offset or a point into a distance for
 * MoveBy, the one place that applies the limits and changes offset and ends together. A positive
 * distance moves a vertical line right and any other line down.
 */
#include "derived/mpr/TanCanvasLine.h"

#include <cmath>
#include <cstdlib>

namespace vistrel {

namespace {

bool Vertical(const TanCanvasLine& l) { return l.x2 == l.x1; }
bool Horizontal(const TanCanvasLine& l) { return l.y2 == l.y1; }
// Divides by x2 - x1, so callers rule out vertical lines first.
double Angle(const TanCanvasLine& l) { return std::atan((l.y2 - l.y1) / (l.x2 - l.x1)); }

// Pixel rounding of the previews: away from zero from 0.4445 on.
int RoundPixel(double v) { return int(v > 0 ? std::trunc(v + 0.5555) : std::trunc(v - 0.5555)); }

}  // namespace

double TanCanvasLine::SetOffset(double v) {
  const double before = std::fabs(offset);
  const double target = farLimit < 0 ? -std::fabs(v) : std::fabs(v);
  MoveBy(target - offset);
  return before;
}

double TanCanvasLine::GetLength() const { return std::hypot(x2 - x1, y2 - y1); }

bool TanCanvasLine::HitTest(double px, double py, double d) const {
  // Truncation widens the reach: with d at 4, a point 4.9 pixels away still hits and one at 5 does
  // not.
  const long reach = std::labs(long(std::trunc(d)));
  if (GetLength() == 0) return px == x1 && py == y1;
  if (Vertical(*this)) return std::labs(long(std::trunc(px - x1))) <= reach;
  if (Horizontal(*this)) return std::labs(long(std::trunc(py - y1))) <= reach;
  const double t = Angle(*this);
  return std::labs(long(std::trunc(std::sin(t) * (px - x1) - std::cos(t) * (py - y1)))) <= reach;
}

void TanCanvasLine::MoveBy(double d) {
  offset += d;
  double limit = offset;
  if (offset < farLimit && farLimit < 0) {
    limit = farLimit;
  } else if (offset > farLimit && farLimit > 0) {
    limit = farLimit;
  } else if (offset > nearLimit && farLimit < 0) {
    limit = nearLimit;
  } else if (offset < nearLimit && farLimit > 0) {
    limit = nearLimit;
  }
  // Takes the overshoot back out of the step: offset -50, far limit -60 and d -20 leave a step of
  // -10.
  d -= offset - limit;
  offset = limit;
  // Measured before the first end moves, as the second is rebuilt from it.
  const double length = GetLength();
  if (length == 0) return;
  if (Vertical(*this)) {
    x1 += d;
    x2 += d;
  } else if (Horizontal(*this)) {
    y1 += d;
    y2 += d;
  } else {
    const double t = Angle(*this);
    x1 -= d * std::sin(t);
    y1 += d * std::cos(t);
    x2 = x1 + length * std::cos(t);
    y2 = y1 + length * std::sin(t);
  }
}

void TanCanvasLine::MoveThrough(double px, double py) {
  if (GetLength() == 0) return;
  if (Vertical(*this)) {
    MoveBy(px - x1);
  } else if (Horizontal(*this)) {
    MoveBy(py - y1);
  } else {
    const double t = Angle(*this);
    MoveBy(-(std::sin(t) * (px - x1) - std::cos(t) * (py - y1)));
  }
}

bool CanvasLineEnds(const TanCanvasLine& l, int width, int& ax, int& ay, int& bx, int& by) {
  // The case is chosen on rounded ends, so a line from x 9.8 to 10.2 counts as vertical and the
  // division below cannot meet a zero.
  const int rx1 = RoundPixel(l.x1), ry1 = RoundPixel(l.y1), rx2 = RoundPixel(l.x2), ry2 = RoundPixel(l.y2);
  if (rx1 == rx2 && ry1 == ry2) return false;
  if (rx1 == rx2) {
    // A vertical line's far end is the panel's width, not its height.
    ax = bx = rx1;
    ay = 0;
    by = width;
  } else if (ry1 == ry2) {
    ax = 0;
    bx = width;
    ay = by = ry1;
  } else {
    const auto y = [&](double e) {
      const double v = l.y1 + (e - l.x1) * (l.y2 - l.y1) / (l.x2 - l.x1);
      return v == 0 ? 0 : RoundPixel(v);
    };
    ax = 0;
    ay = y(0);
    bx = width;
    by = y(width);
  }
  return true;
}

}  // namespace vistrel
