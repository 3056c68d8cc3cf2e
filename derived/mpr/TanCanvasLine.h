// One guide line of a reconstruction preview: the plane's centre line or a slab boundary, moved
// along its normal within a near and a far limit, hit-tested by the mouse and drawn across the
// whole preview. Coordinates are preview pixels, y growing downward.
#pragma once

namespace vistrel {

struct TanCanvasLine {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double offset = 0;     // signed distance moved along the normal since made
  double nearLimit = 0;  // not crossed toward the centre
  double farLimit = 0;   // not crossed away from it: < 0 first side, > 0 second side, 0 no limit

  // Moves to offset |v| (negated on the first side) within the limits; returns the earlier |offset|.
  double SetOffset(double v);
  double GetLength() const;
  // Whether the point lies within d pixels of the line (distances truncated toward zero).
  bool HitTest(double px, double py, double d) const;
  void MoveBy(double d);
  void MoveThrough(double px, double py);
};

// The two ends of the segment that draws `line` across a preview `width` pixels wide: a
// vertical line runs from y 0 down to y `width` (the width, whatever the height), any other
// from the left to the right edge. False when the line's two rounded points coincide (nothing
// is drawn).
bool CanvasLineEnds(const TanCanvasLine& line, int width, int& ax, int& ay, int& bx, int& by);

}  // namespace vistrel
