// The engine's tools: measurements and annotations with their statistics, labels, editing
// and calibration; the magnifier; marks and locks; presentation states; reference lines;
// key images. The requests reach them from StackEngine::Procedure.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/LabelPlacement.h"
#include "engine/ReferenceLines.h"
#include "engine/ScreenCapture.h"
#include "engine/StackEngine.h"
#include "engine/TextDrawing.h"
#include "platform/text/CForm.h"
#include "platform/windows/Messages.h"
#include "platform/windows/Window.h"

namespace ORN_engine {

namespace msg = ORN_image::engine_msg;
using platform::LParam;
using platform::WParam;

namespace {
// Colours are 0xAARRGGBB. In DrawCellTools the locked colour outranks the selected one, so a
// locked measurement looks the same whether or not it is selected.
constexpr uint32_t kMeasureColour = 0xFF00FF00u, kSelectedColour = 0xFFFF4040u, kLockedColour = 0xFF40C0FFu,
                   kReferenceColour = 0xFFFFFF00u, kMarkColour = 0xFFFF8000u;
// An image's own overlay planes show in white, as a state's layer without a recommended grey.
constexpr uint32_t kImageOverlayColour = 0xFFFFFFFFu;
// Distances in screen pixels, not image pixels, so grabbing and dragging feel the same at every
// zoom. HitTest uses the first two, MeasureUp the last.
constexpr double kHandleReach = 5, kLineReach = 4, kShortestDrag = 3;
constexpr double kPi = 3.14159265358979323846;

// Lines are separated by CR LF with none after the last. ReceiveAnnotationText strips the CRs
// again before it compares the text with the computed label.
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\r\n" : "") + lines[i];
  return out;
}

// Points around an ellipse given by its centre and two half-axis vectors.
std::vector<ImagePoint> EllipsePoints(ImagePoint c, ImagePoint a, ImagePoint b) {
  // One point every 5 degrees; the first is not repeated at the end, so the caller has to close
  // the line. With c (10,10), a (4,0) and b (0,2), k = 0 gives (14,10) and k = 18 gives (10,12).
  std::vector<ImagePoint> out;
  for (int k = 0; k < 72; ++k) {
    const double t = 2 * kPi * k / 72;
    out.push_back({c.U + std::cos(t) * a.U + std::sin(t) * b.U, c.V + std::cos(t) * a.V + std::sin(t) * b.V});
  }
  return out;
}

// The outline of a measurement, in image points, and whether it closes.
std::vector<ImagePoint> Outline(const Measurement& m, bool& closed) {
  // Ellipse and rectangle are stored as two opposite corners. From (2,3) and (8,7) the rectangle
  // runs (2,3), (8,3), (8,7), (2,7) and the ellipse has centre (5,5) and half axes 3 and 2. Other
  // kinds give back their own points as open, polygons too: the callers decide whether a polygon
  // closes.
  closed = false;
  const auto& p = m.Points;
  if (p.size() < 2) return p;
  if (m.Kind == kEllipse) {
    closed = true;
    return EllipsePoints({(p[0].U + p[1].U) / 2, (p[0].V + p[1].V) / 2}, {(p[1].U - p[0].U) / 2, 0},
                         {0, (p[1].V - p[0].V) / 2});
  }
  if (m.Kind == kRectangle) {
    closed = true;
    return {p[0], {p[1].U, p[0].V}, p[1], {p[0].U, p[1].V}};
  }
  return p;
}
}  // namespace

// ---- Cells

CellMapping StackEngine::MappingFor(int stackIndex) const {
  // The cell size is the same integer division CellAt makes, so positions from CellAt fit this
  // mapping. ViewFor brings in the turns, zoom and pan an active presentation state gives this
  // image.
  const ImageHeader& h = headers_[size_t(stackIndex)];
  return MappingOf(width_ / view_.MatrixColumns, height_ / view_.MatrixRows, h, ViewFor(stackIndex));
}

// Turns a window pixel into a position in the list of shown images and a point relative to its
// cell. Position may already be written when the result is false, so callers may use the outputs
// only after true.
bool StackEngine::CellAt(int x, int y, int& position, double& sx, double& sy) const {
  if (width_ <= 0 || height_ <= 0 || x < 0 || y < 0) return false;
  // The division leaves spare pixels at the right and bottom: 1000 pixels in 3 columns give cells
  // of 333, and x = 999 falls into column 3, which the check below turns away.
  const int cw = width_ / view_.MatrixColumns, ch = height_ / view_.MatrixRows;
  if (cw <= 0 || ch <= 0) return false;
  const int c = x / cw, r = y / ch;
  if (c >= view_.MatrixColumns || r >= view_.MatrixRows) return false;
  position = FirstShown() + r * view_.MatrixColumns + c;
  if (position >= Count()) return false;
  // The half addresses the pixel's centre. With cells 333 wide, x = 340 lies in column 1 and gives
  // sx = 7.5.
  sx = x - c * cw + 0.5;
  sy = y - r * ch + 0.5;
  return true;
}

void StackEngine::DrawCellTools(uint32_t* pixels, int stride, int left, int top, int width, int height,
                                int stackIndex, const CellMapping& m) {
  // Drawn from the bottom up: shutter and overlay planes, the state's annotations, reference
  // lines, measurements, their labels, the mark. The labels read view_ through LabelOf and
  // ViewFor, so a caller drawing with another view puts it into view_ for the length of this call.
  DrawStateLayers(pixels, stride, left, top, width, height, stackIndex, m);
  Canvas canvas(pixels, stride, left, top, width, height);
  const ImageHeader& h = headers_[size_t(stackIndex)];
  if (activeState_ > 0 && activeState_ <= states_.size()) DrawPresentationAnnotations(canvas, h, m);
  for (const msg::ImagePlaneRecord& plane : referencePlanes_) {
    // The UID may fill its field without a terminating zero, so strnlen bounds the read. The frame
    // number is compared as well because the frames of one object share its UID.
    if (h.SopInstanceUid == std::string(plane.SopInstanceUid, strnlen(plane.SopInstanceUid, sizeof plane.SopInstanceUid)) &&
        plane.FrameNumber == h.Frame)
      continue;  // the image itself
    ImagePoint a, b;
    if (!ReferenceLine(plane, h, a, b)) continue;
    ScreenPoint sa, sb;
    m.ToScreen(a.U, a.V, sa.X, sa.Y);
    m.ToScreen(b.U, b.V, sb.X, sb.Y);
    canvas.Line(sa, sb, kReferenceColour);
  }
  if (measurementsVisible_) {
    std::vector<MeasurementLabel> labels;
    for (size_t i = 0; i < measurements_.size(); ++i) {
      const Measurement& measurement = measurements_[i];
      if (measurement.Image != stackIndex) continue;
      const bool selected = int(i) == selected_;
      const uint32_t colour = measurement.Locked ? kLockedColour : selected ? kSelectedColour : kMeasureColour;
      DrawMeasurement(canvas, measurement, m, colour, selected && !measurement.Locked, labels);
    }
    // The labels last, over every outline, each where it covers no other.
    std::vector<LabelBox> boxes;
    const double lineHeight = TextLineHeight();
    for (const MeasurementLabel& label : labels) {
      // A box is as wide as its longest line plus one pixel and as high as all its lines together.
      // There must be one box per label, in the same order, because the loop below pairs corner i
      // with label i.
      int longest = 0;
      for (const std::string& line : label.Lines) longest = std::max(longest, TextLineWidth(line));
      boxes.push_back({label.At.X, label.At.Y, longest + 1.0, lineHeight * double(label.Lines.size())});
    }
    const std::vector<ScreenPoint> corners = PlaceLabels(boxes, width, height);
    for (size_t i = 0; i < labels.size(); ++i) canvas.Text(corners[i], labels[i].Lines, labels[i].Colour);
  }
  // The binary search needs marks_ in ascending order, which ToggleMarkAt keeps when it inserts.
  if (std::binary_search(marks_.begin(), marks_.end(), stackIndex)) canvas.CornerMark(kMarkColour);
}

void StackEngine::DrawReconstructionTools(uint32_t* pixels, int stride, int width, int height,
                                          const mpr::SlabView& view, bool notice) {
  // Here the measurement is the distance held by the reconstruction mode, not an entry of
  // measurements_. Captures pass notice as false, so a message meant for the screen does not end
  // up in a stored or printed picture.
  Canvas canvas(pixels, stride, 0, 0, width, height);
  double ax = 0, ay = 0, bx = 0, by = 0, mm = 0;
  if (measurementsVisible_ && mpr_.DistanceOnScreen(view, width, height, ax, ay, bx, by, mm)) {
    canvas.Line({ax, ay}, {bx, by}, kMeasureColour);
    canvas.Text({bx + 8, by + 4}, {platform::FormatC("%.2f mm", mm)}, kMeasureColour);
  }
  if (notice && !mpr_.Notice().empty()) canvas.Text({8, height / 2.0}, {mpr_.Notice()}, kSelectedColour);
}

void StackEngine::DrawMeasurement(Canvas& canvas, const Measurement& m, const CellMapping& mapping, uint32_t colour,
                                  bool handles, std::vector<MeasurementLabel>& labels) {
  // Draws the outline at once but only appends the label to labels, so that DrawCellTools can
  // place all labels of the cell together.
  auto screen = [&](ImagePoint p) {
    ScreenPoint s;
    mapping.ToScreen(p.U, p.V, s.X, s.Y);
    return s;
  };
  std::vector<ScreenPoint> points;
  for (const ImagePoint& p : m.Points) points.push_back(screen(p));
  if (points.empty()) return;
  // The comparison is by address, so m must be the element of measurements_ itself; a copy would
  // never count as the one being drawn.
  const bool pending = &m == (drawing_ >= 0 ? &measurements_[size_t(drawing_)] : nullptr);
  switch (m.Kind) {
    case kDistance:
    case kAngle:
      canvas.Polyline(points, false, colour);
      break;
    case kAngleBetweenLines:
      // The index is limited so that a single point gives a line of no length instead of a read
      // past the end. The second line exists only once its press has added points 2 and 3.
      canvas.Line(points[0], points[std::min<size_t>(1, points.size() - 1)], colour);
      if (points.size() >= 4) canvas.Line(points[2], points[3], colour);
      break;
    case kEllipse:
    case kRectangle:
    case kPolygon: {
      bool closed = false;
      std::vector<ScreenPoint> outline;
      for (const ImagePoint& p : Outline(m, closed)) outline.push_back(screen(p));
      // While a polygon is being drawn its last point follows the mouse, so it stays open; once
      // finished, the side back to the first point is drawn too.
      canvas.Polyline(outline, m.Kind == kPolygon ? !pending : closed, colour);
      break;
    }
    case kDensity:
      canvas.Line({points[0].X - 4, points[0].Y}, {points[0].X + 4, points[0].Y}, colour);
      canvas.Line({points[0].X, points[0].Y - 4}, {points[0].X, points[0].Y + 4}, colour);
      break;
    case kArrow:
    case kCallout:
      if (points.size() >= 2) canvas.Arrow(points[1], points[0], colour);
      break;
    default:
      break;
  }
  if (handles)
    for (const ScreenPoint& p : points) canvas.Handle(p, colour);
  if (pending && m.Kind != kText) return;  // the label comes when it is done
  std::vector<std::string> lines = LabelOf(m);
  // An annotation still without text shows dots, so there is something to see and select.
  if (m.Kind == kText && lines.empty()) lines = {"..."};
  // A text sits on its last point itself; a computed label stands 8 pixels right of and 4 below
  // the last point, clear of the handle there.
  const ScreenPoint anchor = IsTextKind(m.Kind) ? points.back() : ScreenPoint{points.back().X + 8, points.back().Y + 4};
  if (lines.empty() || !std::isfinite(anchor.X) || !std::isfinite(anchor.Y)) return;  // nothing to draw
  labels.push_back({anchor, std::move(lines), colour});
}

// ---- Measurements

Scale StackEngine::ScaleFor(const Measurement& m) const {
  // The only scale that takes the user's calibration into account. Calibrate and
  // ReportMeasurementState ask ScaleOf with calibration off to get the uncalibrated length.
  return ScaleOf(headers_[size_t(m.Image)], m.Points, calibrated_, calibrationUnit_, calibrationFactor_);
}

std::vector<std::string> StackEngine::LabelOf(const Measurement& m) {
  // The shared pointer held here keeps the pixels alive while LabelLines works with the raw
  // pointer.
  std::shared_ptr<DecodedImage> image = Image(m.Image);
  return LabelLines(m, ScaleFor(m), headers_[size_t(m.Image)], image.get(), ViewFor(m.Image), statistics_);
}

int StackEngine::HitTest(int x, int y, int& handle) const {
  // Returns the index of the measurement under the point, or -1. Handle is the index of the
  // defining point hit, or -1 for a hit on a line or text, which moves the whole measurement.
  // Locked measurements are found too, since they can be selected.
  handle = -1;
  int position = 0;
  double sx = 0, sy = 0;
  if (!measurementsVisible_ || !CellAt(x, y, position, sx, sy)) return -1;
  const int stackIndex = Stack(position);
  const CellMapping mapping = MappingFor(stackIndex);
  const ScreenPoint at{sx, sy};
  // Last to first, so that of overlapping measurements the one drawn on top is found. The one
  // still being drawn is passed over.
  for (int i = int(measurements_.size()) - 1; i >= 0; --i) {
    const Measurement& m = measurements_[size_t(i)];
    if (m.Image != stackIndex || i == drawing_) continue;
    std::vector<ScreenPoint> points;
    for (const ImagePoint& p : m.Points) {
      ScreenPoint s;
      mapping.ToScreen(p.U, p.V, s.X, s.Y);
      points.push_back(s);
    }
    // Within one measurement the points are tried before the lines; otherwise a press on a corner
    // would count as a hit on the side and move the whole shape.
    for (size_t k = 0; k < points.size(); ++k)
      if (std::hypot(points[k].X - at.X, points[k].Y - at.Y) <= kHandleReach) {
        handle = int(k);
        return i;
      }
    bool closed = false;
    std::vector<ScreenPoint> outline;
    for (const ImagePoint& p : Outline(m, closed)) {
      ScreenPoint s;
      mapping.ToScreen(p.U, p.V, s.X, s.Y);
      outline.push_back(s);
    }
    // Outline reports polygons as open, but the one being drawn was skipped above, so the last
    // side can be hit here.
    if (m.Kind == kPolygon) closed = true;
    // Two separate lines: tested one by one, so the gap between points 1 and 2 does not count as a
    // side.
    if (m.Kind == kAngleBetweenLines && outline.size() >= 4) {
      if (SegmentDistance(at, outline[0], outline[1]) <= kLineReach || SegmentDistance(at, outline[2], outline[3]) <= kLineReach)
        return i;
      continue;
    }
    // The modulo leads the last side back to point 0: a closed outline of 4 points tests 4 sides,
    // an open one of 3 points tests 2. A single point has no sides and can be hit only as a
    // handle, or by its text below.
    for (size_t k = 0; k + 1 < outline.size() + (closed ? 1 : 0); ++k)
      if (SegmentDistance(at, outline[k], outline[(k + 1) % outline.size()]) <= kLineReach) return i;
    if (IsTextKind(m.Kind)) {
      // The text's box.
      const std::vector<std::string> lines = TextLines(m.Text);
      // The box is reckoned at 6 pixels a character and 9 a line from the last point, and is at
      // least 3 characters wide. One line of 6 characters gives 36 by 9 pixels.
      size_t longest = 3;
      for (const auto& l : lines) longest = std::max(longest, l.size());
      const ScreenPoint t = points.back();
      if (at.X >= t.X && at.X <= t.X + 6.0 * double(longest) && at.Y >= t.Y && at.Y <= t.Y + 9.0 * double(lines.size()))
        return i;
    }
  }
  return -1;
}

bool StackEngine::MeasureDown(int x, int y) {
  // A press continues the drawing in progress, else selects and grabs what lies under it, else
  // starts a new measurement. Drawing runs through stage_: 0 none, 1 first drag, 2 first part done
  // and waiting for the next press, 3 dragging the second line. The result is false only when the
  // point lies on no image.
  int position = 0;
  double sx = 0, sy = 0;
  if (!CellAt(x, y, position, sx, sy)) return false;
  const int stackIndex = Stack(position);
  const CellMapping mapping = MappingFor(stackIndex);
  ImagePoint p;
  mapping.ToImage(sx, sy, p.U, p.V);
  // MeasureUp ends a drawing step only if its press came through here. The grab position is kept
  // in window pixels, not relative to the cell.
  pressed_ = true;
  grabX_ = x;
  grabY_ = y;
  // A measurement belongs to one image. A press on another image drops the unfinished one, and the
  // code below then treats this press as a fresh start.
  if (drawing_ >= 0 && measurements_[size_t(drawing_)].Image != stackIndex) CancelDrawing();
  if (drawing_ >= 0) {
    Measurement& m = measurements_[size_t(drawing_)];
    if (m.Kind == kPolygon) {
      ScreenPoint first;
      mapping.ToScreen(m.Points[0].U, m.Points[0].V, first.X, first.Y);
      // The last point is the one following the mouse, so 4 points mean three corners are set.
      // FinishDrawing removes that last point again.
      if (m.Points.size() >= 4 && std::hypot(first.X - sx, first.Y - sy) <= kHandleReach) {
        m.Points.back() = m.Points[0];  // a click on the first point closes the polygon
        FinishDrawing();
        return true;
      }
      // The point that followed the mouse becomes a corner, and a new one is added to follow it.
      m.Points.back() = p;
      m.Points.push_back(p);
    } else if (m.Kind == kAngle && stage_ == 2) {
      m.Points.back() = p;
      FinishDrawing();
      return true;
    } else if (m.Kind == kAngleBetweenLines && stage_ == 2) {
      // Both ends of the second line start at the press; MeasureMove then drags the last one.
      m.Points.push_back(p);
      m.Points.push_back(p);
      stage_ = 3;
    }
    Draw();
    return true;
  }
  // This has to come before HitTest, which finds nothing while the measurements are hidden.
  measurementsVisible_ = true;  // drawing shows the measurements again
  int handle = -1;
  const int hit = HitTest(x, y, handle);
  if (hit >= 0) {
    selected_ = hit;
    // A locked measurement is selected but not grabbed, so it cannot be moved. The copy of the
    // points is the base from which MeasureMove shifts, and what CancelDrawing restores.
    if (!measurements_[size_t(hit)].Locked) {
      grabbed_ = hit;
      grabbedHandle_ = handle;
      grabPoints_ = measurements_[size_t(hit)].Points;
    }
    ReportMeasurementState(false);
    Draw();
    return true;
  }
  Measurement m;
  m.Kind = kind_;
  m.Image = stackIndex;
  m.Points = {p};
  // Density and text need one point and are finished by the press. Other kinds get a second point
  // at the same place, which then follows the mouse.
  const bool single = m.Kind == kDensity || m.Kind == kText;
  if (!single) m.Points.push_back(p);
  measurements_.push_back(m);
  // While selected_ equals drawing_ the measurement does not count as selected:
  // ReportMeasurementState, EraseSelected and the text exchange all test for this.
  drawing_ = selected_ = int(measurements_.size()) - 1;
  stage_ = 1;
  if (single) FinishDrawing();
  else Draw();
  return true;
}

void StackEngine::MeasureMove(int x, int y, bool button) {
  // A grabbed measurement comes first, then the one being drawn; only with neither, and no button
  // held, does the move decide whether the mouse hovers over a measurement.
  if (grabbed_ >= 0) {
    if (!button) return;
    Measurement& m = measurements_[size_t(grabbed_)];
    const CellMapping mapping = MappingFor(m.Image);
    double u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    // Window pixels go into a mapping made for cell pixels. Only the difference of the two results
    // is used, in which the cell's offset cancels. At zoom 2 without turns, 10 pixels to the right
    // move the points by 5 image pixels.
    mapping.ToImage(grabX_, grabY_, u0, v0);
    mapping.ToImage(x, y, u1, v1);
    // The shift is added to the points as they were at the press, not to the current ones, so
    // rounding does not build up over many moves. With no handle grabbed all points move.
    for (size_t k = 0; k < m.Points.size() && k < grabPoints_.size(); ++k)
      if (grabbedHandle_ < 0 || int(k) == grabbedHandle_) m.Points[k] = {grabPoints_[k].U + u1 - u0, grabPoints_[k].V + v1 - v0};
    Draw();
    return;
  }
  if (drawing_ >= 0) {
    Measurement& m = measurements_[size_t(drawing_)];
    int position = 0;
    double sx = 0, sy = 0;
    // Outside its own image the point stays where it last was; a position in another cell would
    // belong to another image.
    if (!CellAt(x, y, position, sx, sy) || Stack(position) != m.Image) return;
    ImagePoint p;
    MappingFor(m.Image).ToImage(sx, sy, p.U, p.V);
    // These follow the mouse with the button up, since their next point is set by a press and not
    // by a release.
    const bool rubber = m.Kind == kPolygon || (m.Kind == kAngle && stage_ == 2);
    if (rubber || (button && (stage_ == 1 || stage_ == 3))) {
      m.Points.back() = p;
      Draw();
    }
    return;
  }
  if (button) return;
  int handle = -1;
  const bool over = HitTest(x, y, handle) >= 0;
  // Posted only when the state changes, not at each mouse move.
  if (over != hovering_) {
    hovering_ = over;
    Post(msg::kMeasurementHover, 0, over ? 1 : 0);
  }
}

void StackEngine::MeasureUp(int x, int y) {
  // Both flags are cleared before anything else, so a release without a press of its own, or the
  // one ending a move, does not advance a drawing.
  const bool wasPressed = pressed_;
  pressed_ = false;
  if (grabbed_ >= 0) {
    grabbed_ = -1;
    ReportMeasurementState(false);
    Draw();
    return;
  }
  if (drawing_ < 0 || !wasPressed) return;
  Measurement& m = measurements_[size_t(drawing_)];
  // The distance is measured from the press in window pixels: a move by 2 across and 2 down is
  // 2.83 and still counts as a click.
  const bool dragged = std::hypot(x - grabX_, y - grabY_) >= kShortestDrag;
  switch (m.Kind) {
    case kDistance:
    case kEllipse:
    case kRectangle:
    case kArrow:
    case kCallout:
      if (dragged) FinishDrawing();
      else CancelDrawing();  // a click draws nothing
      break;
    case kAngle:
      if (stage_ != 1) break;
      if (!dragged) {
        CancelDrawing();
        break;
      }
      // After dragging from A to B the points are A, B, B. The third moves with the mouse until
      // MeasureDown sets it to C, so B is the vertex.
      m.Points.push_back(m.Points.back());  // the second arm follows the mouse
      stage_ = 2;
      Draw();
      break;
    case kAngleBetweenLines:
      // The first drag leaves two points and stage 2. The next press adds points 2 and 3 and sets
      // stage 3, and a second drag completes the four.
      if (stage_ == 1) {
        if (!dragged) CancelDrawing();
        else stage_ = 2;
      } else if (stage_ == 3) {
        if (dragged) {
          FinishDrawing();
        } else {
          m.Points.resize(2);  // the second line was a click: wait for a drag
          stage_ = 2;
          Draw();
        }
      }
      break;
    // A polygon gets its corners from presses alone, so a release changes nothing.
    default:
      break;
  }
}

void StackEngine::FinishDrawing() {
  if (drawing_ < 0) return;
  Measurement& m = measurements_[size_t(drawing_)];
  const int index = drawing_;
  // Cleared before the report and the drawing below: with drawing_ still set the measurement would
  // count as unselected and get no label.
  drawing_ = -1;
  stage_ = 0;
  if (m.Kind == kPolygon) {
    // Drop the point that followed the mouse and repeated points.
    if (m.Points.size() > 1) m.Points.pop_back();
    // Corners A, B, B, C become A, B, C. If the mouse never left a corner between two presses,
    // such repeats would otherwise form sides of no length.
    std::vector<ImagePoint> kept;
    for (const ImagePoint& p : m.Points)
      if (kept.empty() || std::hypot(p.U - kept.back().U, p.V - kept.back().V) > 1e-6) kept.push_back(p);
    // The polygon closes by itself, so a last corner lying on the first is dropped as well.
    if (kept.size() > 1 && std::hypot(kept.front().U - kept.back().U, kept.front().V - kept.back().V) <= 1e-6) kept.pop_back();
    m.Points = kept;
    if (m.Points.size() < 3) {
      // Fewer than three different corners enclose no area, so the polygon is discarded. The
      // reference m must not be used after this line, as the element is gone.
      RemoveMeasurement(index);
      ReportMeasurementState(false);
      Draw();
      return;
    }
  }
  selected_ = index;
  ReportMeasurementState(IsTextKind(m.Kind));
  Draw();
}

void StackEngine::CancelDrawing() {
  // Also takes back a move in progress, by restoring the points saved at the press. Both parts may
  // run before the engine is ready, hence the checks before drawing.
  if (grabbed_ >= 0) {
    measurements_[size_t(grabbed_)].Points = grabPoints_;
    grabbed_ = -1;
    if (ready_) Draw();
  }
  if (drawing_ < 0) return;
  RemoveMeasurement(drawing_);
  drawing_ = -1;
  stage_ = 0;
  if (ready_) {
    ReportMeasurementState(false);
    Draw();
  }
}

void StackEngine::RemoveMeasurement(int index) {
  // Measurements have to be erased through here, since four fields hold indexes into the vector.
  // Erasing 2 turns an index of 4 into 3 and one of 2 into -1, and leaves 1 alone. Reporting and
  // drawing are left to the caller.
  if (index < 0 || index >= int(measurements_.size())) return;
  measurements_.erase(measurements_.begin() + index);
  auto fix = [index](int& i) {
    if (i == index) i = -1;
    else if (i > index) --i;
  };
  fix(selected_);
  fix(drawing_);
  fix(editing_);
  fix(grabbed_);
}

void StackEngine::ReportMeasurementState(bool openEditor) {
  // Tells the window whether there are measurements, whether one is selected, whether it can serve
  // for calibration and whether its text can be edited. Call it after each change of these.
  if (!ready_) return;
  const bool present = !measurements_.empty();
  const bool selected = selected_ >= 0 && selected_ != drawing_;
  bool calibratable = false;
  if (selected) {
    const Measurement& m = measurements_[size_t(selected_)];
    // The same conditions under which Calibrate accepts the selected measurement: a distance whose
    // uncalibrated length is above zero.
    calibratable = m.Kind == kDistance && m.Points.size() >= 2 &&
                   Length(ScaleOf(headers_[size_t(m.Image)], m.Points, false, "", 1), m.Points[0], m.Points[1]) > 0;
  }
  Post(msg::kMeasurementSelection, 0, present ? 1 : 0);
  Post(msg::kMeasurementDone, 0, selected ? 1 : 0);
  Post(msg::kMenuItemState, 0, calibratable ? 1 : 0);
  Post(msg::kTextAnnotation, openEditor && selected ? 1 : 0, selected ? 1 : 0);
}

void StackEngine::EraseSelected() {
  if (selected_ >= 0 && selected_ != drawing_ && !measurements_[size_t(selected_)].Locked) RemoveMeasurement(selected_);
  ReportMeasurementState(false);
  Draw();
}

void StackEngine::EraseAll() {
  // The unfinished drawing goes first, so that the loop deals only with finished measurements.
  CancelDrawing();
  // Counted downwards, because each removal shifts the indexes above it.
  for (int i = int(measurements_.size()) - 1; i >= 0; --i)
    if (!measurements_[size_t(i)].Locked) RemoveMeasurement(i);  // locked ones stay
  ReportMeasurementState(false);
  Draw();
}

void StackEngine::Calibrate(const msg::CalibrationRecord& record) {
  // The selected distance is `value` units long: lengths are given in that unit from now on.
  // A value of 0 or less returns to mm (or pixels).
  const double value = record.Value;
  // NaN compares false with everything and would pass the test below as a length.
  if (!std::isfinite(value)) return;
  if (value <= 0) {
    calibrated_ = false;
  } else {
    if (selected_ < 0 || selected_ == drawing_) return;
    const Measurement& m = measurements_[size_t(selected_)];
    if (m.Kind != kDistance || m.Points.size() < 2) return;
    // The length is taken without the present calibration, so calibrating a second time replaces
    // the first factor instead of multiplying it. A distance of 50 mm entered as 100 gives factor
    // 2.
    const double base = Length(ScaleOf(headers_[size_t(m.Image)], m.Points, false, "", 1), m.Points[0], m.Points[1]);
    // Written as a negation so that NaN is turned away together with zero, before the division.
    if (!(base > 0)) return;
    calibrated_ = true;
    calibrationFactor_ = value / base;
    calibrationUnit_ = Utf8Of(msg::WideTextWithin(record.Unit, sizeof record.Unit));
  }
  Draw();
}

void StackEngine::SendAnnotationText(platform::WindowHandle to) {
  std::u16string text;
  // Remembers which measurement the text was asked for, so that ReceiveAnnotationText changes that
  // one even if the selection has moved on meanwhile.
  editing_ = selected_ != drawing_ ? selected_ : -1;
  if (editing_ >= 0) {
    const Measurement& m = measurements_[size_t(editing_)];
    // A text typed by the user goes out as it is, otherwise the computed label. With nothing
    // selected an empty text is still sent.
    text = IsTextKind(m.Kind) || m.UserText ? m.Text : Utf16Of(Joined(LabelOf(m)));
  }
  if (!platform::IsWindow(to)) return;
  // UTF-16LE without a terminator.
  std::vector<uint8_t> bytes(text.size() * 2);
  // Written byte by byte, so the low byte comes first whatever the machine's order: U+00B5 becomes
  // B5 00.
  for (size_t i = 0; i < text.size(); ++i) {
    bytes[2 * i] = uint8_t(text[i] & 0xFF);
    bytes[2 * i + 1] = uint8_t(text[i] >> 8);
  }
  platform::CopyDataStruct record{msg::kAnnotationText, uint32_t(bytes.size()), bytes.empty() ? nullptr : bytes.data()};
  platform::SendMessage(to, platform::kWmCopyData, WParam(window_->Handle()), LParam(&record));
}

void StackEngine::ReceiveAnnotationText(const platform::CopyDataStruct& record) {
  // Without a preceding SendAnnotationText the text goes to the selected measurement.
  // RemoveMeasurement keeps editing_ valid in the meantime, setting it to -1 if its measurement is
  // erased.
  const int target = editing_ >= 0 ? editing_ : selected_;
  editing_ = -1;
  if (target < 0 || target == drawing_ || measurements_[size_t(target)].Locked) return;
  const std::u16string text = msg::WideTextWithin(record.lpData, record.cbData);
  Measurement& m = measurements_[size_t(target)];
  if (IsTextKind(m.Kind)) {
    m.Text = text;  // an empty text: the stack window erases the annotation next
  } else {
    // The computed label given back unchanged (or emptied) keeps the label computed.
    std::u16string plain;
    // The label was sent with CR LF but is compared with LF alone, so the CRs go from the copy
    // used for the comparison.
    for (char16_t c : text)
      if (c != u'\r') plain.push_back(c);
    // Reset before LabelOf is called, so that the comparison is with the computed label and not
    // with an earlier text of the user.
    m.UserText = false;
    m.Text.clear();
    std::string computed;
    for (const std::string& line : LabelOf(m)) computed += (computed.empty() ? "" : "\n") + line;
    if (!plain.empty() && plain != Utf16Of(computed)) {
      m.UserText = true;
      m.Text = text;
    }
  }
  Draw();
}

void StackEngine::LockAt(int x, int y) {
  int handle = -1;
  const int hit = HitTest(x, y, handle);
  if (hit >= 0) {
    measurements_[size_t(hit)].Locked = true;
    // Ends a move in progress, as MeasureMove would otherwise go on shifting the locked
    // measurement.
    if (grabbed_ == hit) grabbed_ = -1;
  }
  Draw();
}

// ---- Magnifier

void StackEngine::ShowLens(int x, int y) {
  int position = 0;
  double sx = 0, sy = 0;
  if (!CellAt(x, y, position, sx, sy)) return;
  lensShown_ = true;
  lensPosition_ = position;
  // Stored relative to the cell, with the half pixel CellAt adds cut off again: 7.5 becomes 7. The
  // position counts among the shown images, not in the whole stack.
  lensX_ = int(sx);
  lensY_ = int(sy);
  Draw();
}

void StackEngine::HideLens() {
  if (!lensShown_) return;
  lensShown_ = false;
  if (ready_) Draw();
}

// ---- Marks

void StackEngine::ToggleMarkAt(int x, int y) {
  int position = 0;
  double sx = 0, sy = 0;
  if (!CellAt(x, y, position, sx, sy)) return;
  const int index = Stack(position);
  // Keeps marks_ ascending and free of duplicates. DrawCellTools searches it by halves, and it
  // also serves as the list of shown images, which ShowMarkedOnly searches the same way.
  auto at = std::lower_bound(marks_.begin(), marks_.end(), index);
  if (at != marks_.end() && *at == index) marks_.erase(at);
  else marks_.insert(at, index);
  if (marksOnly_) {
    // An image unmarked while only marked ones are shown leaves the view.
    if (marks_.empty()) {
      // The last mark is gone, and an empty list would show nothing. This call goes back to the
      // whole stack and does the reporting and drawing itself.
      ShowMarkedOnly(false);
      return;
    }
    shown_ = marks_;
    // The list may have become shorter than the position: at position 2 of three images, unmarking
    // one leaves two and moves to position 1.
    current_ = std::min(current_, Count() - 1);
    Post(msg::kImageCount, 0, Count());
    ReportImage();
    SendImagePlane();
  }
  Draw();
}

void StackEngine::ShowMarkedOnly(bool only) {
  if (only && marks_.empty()) return;  // nothing marked: every image stays shown
  if (only == marksOnly_ && (!only || shown_ == marks_)) return;
  // Must be read before shown_ is replaced, since current_ is a position in the old list.
  const int image = Stack(current_);
  marksOnly_ = only;
  if (only) {
    shown_ = marks_;
  } else {
    shown_.resize(headers_.size());
    for (size_t i = 0; i < shown_.size(); ++i) shown_[i] = int(i);
  }
  // Stays at the same image if the new list has it, else takes the next one after it, else the
  // last. With marks 2, 7 and 9, image 5 leads to 7 at position 1 and image 12 to 9 at position 2.
  const auto found = std::lower_bound(shown_.begin(), shown_.end(), image);
  current_ = found != shown_.end() ? int(found - shown_.begin()) : Count() - 1;
  Post(msg::kImageCount, 0, Count());
  ReportImage();
  SendImagePlane();
  Draw();
}

void StackEngine::ReleaseMarks() {
  if (marksOnly_) {
    // Clearing the marks leaves shown_ as it is, so ShowMarkedOnly can still find out which image
    // is current.
    marks_.clear();
    marksOnly_ = true;  // makes the switch below report the whole stack again
    ShowMarkedOnly(false);
    return;
  }
  marks_.clear();
  Draw();
}

void StackEngine::KeyImageNotification(int kind, int x, int y) {
  int position = 0;
  double sx = 0, sy = 0;
  // Kind 2 also goes to the image at the point, kind 1 leaves the stack where it is. The message
  // carries the image's index in the stack, not its position among the shown ones.
  if ((kind != 1 && kind != 2) || !CellAt(x, y, position, sx, sy)) return;
  if (kind == 2) GoTo(position, true);
  Post(msg::kKeyImageNotification, WParam(kind), Stack(position));
}

// ---- Presentation states

void StackEngine::ReadPresentationStates() {
  states_.clear();
  for (const std::string& path : lists_.PresentationStates) {
    PresentationState ps;
    std::string error;
    if (!ReadPresentationState(path, ps, error)) continue;  // unreadable or no state: not listed
    // A state is kept if it refers to at least one image of this stack. ViewFor and
    // DrawStateLayers check again for each image.
    const bool ours = std::any_of(headers_.begin(), headers_.end(),
                                  [&](const ImageHeader& h) { return ps.References(h.SopInstanceUid, h.Frame); });
    if (ours) states_.push_back(std::move(ps));
  }
}

void StackEngine::SendPresentationStateList() {
  // Names ended by LF; the first, "DEFAULT", stands for the original display (index 0).
  std::string list;
  if (!states_.empty()) {
    list = "DEFAULT\n";
    for (const PresentationState& ps : states_) {
      std::string name;
      // A line end inside a label would shift the numbers of all states after it. A label that
      // ends up empty still gets its line, for the same reason.
      for (char c : ps.Label)
        if (c != '\n' && c != '\r' && c != '\0') name.push_back(c);
      list += name + "\n";
    }
  }
  platform::CopyDataStruct record{msg::kPresentationStateList, uint32_t(list.size()), list.empty() ? nullptr : list.data()};
  platform::SendMessage(panel_, platform::kWmCopyData, WParam(window_->Handle()), LParam(&record));
}

void StackEngine::ApplyPresentationState(uint32_t index) {
  // All ones asks for the state applied last, or the first one if none was applied yet, or the
  // original display if there are no states.
  if (index == 0xFFFFFFFFu) index = lastState_ != 0 ? lastState_ : (states_.empty() ? 0 : 1);
  if (index > states_.size()) {
    Post(msg::kPresentationStateApplied, 0, LParam(activeState_));  // not applied: what is shown stays
    return;
  }
  // Saved only on leaving the original display. Going from state 1 to state 2 must not overwrite
  // it with a view state 1 has already changed.
  if (activeState_ == 0) originalView_ = view_;
  ViewState v = originalView_;
  // Cell layout and palette are not part of a state, so they are carried over from the present
  // view.
  v.MatrixColumns = view_.MatrixColumns;
  v.MatrixRows = view_.MatrixRows;
  v.PaletteOn = view_.PaletteOn;
  std::memcpy(v.Palette, view_.Palette, sizeof v.Palette);
  view_ = v;
  activeState_ = index;
  // With these flags set ViewFor keeps the user's window, area or turn; cleared, the new state's
  // values take effect.
  userWindow_ = userArea_ = userTurn_ = false;
  if (index > 0) {
    lastState_ = index;
    if (Count() > 0) view_ = ViewFor(Stack(current_));
  }
  Draw();
  ReportZoom();
  ReportWindow();
  ReportPan();
  Post(msg::kPresentationStateApplied, 0, LParam(index));
}

ViewState StackEngine::ViewFor(int stackIndex) const {
  // Works out the view of one image. Without an active state it is view_ with the frame's window.
  // With one, each part the user has not changed since comes from the state if it refers to this
  // image, else from originalView_, so that images the state does not cover look as they did
  // before.
  ViewState v = view_;
  if (stackIndex < 0 || size_t(stackIndex) >= headers_.size()) return v;
  const ImageHeader& h = headers_[size_t(stackIndex)];
  FrameWindowOf(h, v);
  v.StateFunctionSet = false;
  if (activeState_ == 0 || activeState_ > states_.size()) return v;
  const PresentationState& ps = states_[activeState_ - 1];
  const bool ours = ps.References(h.SopInstanceUid, h.Frame);
  const ViewState& o = originalView_;
  if (!userTurn_) {
    // The state flips before it turns; the view turns before it flips.
    v.FlipHorizontal = ours ? ps.Flip : o.FlipHorizontal;
    v.FlipVertical = ours ? false : o.FlipVertical;
    // Flipping and then turning by r quarters equals turning by 4 - r and then flipping: a state
    // with a flip and Rotation 1 becomes Rotation 3 here. The mask turns 4 back into 0.
    v.Rotation = !ours ? o.Rotation : ps.Flip ? (4 - ps.Rotation) & 3 : ps.Rotation;
  }
  if (!userArea_) {
    v.Zoom = o.Zoom, v.ZoomFits = o.ZoomFits, v.PanX = o.PanX, v.PanY = o.PanY;
    v.AreaSet = o.AreaSet, v.AreaLeft = o.AreaLeft, v.AreaTop = o.AreaTop, v.AreaRight = o.AreaRight,
    v.AreaBottom = o.AreaBottom;
    // The original zoom and pan do not apply to an image of the state: it is fitted to the cell,
    // to its displayed area if the state gives one. Only the MAGNIFY mode sets a fixed zoom
    // instead.
    if (ours) {
      v.PanX = v.PanY = 0;
      v.AreaSet = false;
      v.ZoomFits = true;
      if (const PsArea* area = ps.AreaFor(h.SopInstanceUid, h.Frame)) {
        v.AreaSet = true;
        v.AreaLeft = area->Left, v.AreaTop = area->Top, v.AreaRight = area->Right, v.AreaBottom = area->Bottom;
        if (area->Mode == "MAGNIFY") {
          v.ZoomFits = false;
          v.Zoom = area->Magnification;
        }
      }
    }
  }
  if (!userWindow_) {
    // The image's own window unless an item of the state gives this image one.
    v.WindowSet = o.WindowSet, v.Centre = o.Centre, v.Width = o.Width, v.FrameWindows = o.FrameWindows;
    // Repeated because the line above has put back the original window over the one set at the
    // start.
    FrameWindowOf(h, v);
    v.VoiLut = nullptr;
    if (const PsVoi* voi = ours ? ps.VoiFor(h.SopInstanceUid, h.Frame) : nullptr) {
      // An item has either a window or a table; with a table the window is switched off. VoiLut
      // and PresentationLut point into states_, so a view must not be used once states_ has
      // changed.
      v.WindowSet = voi->HasWindow;
      if (voi->HasWindow) v.Centre = voi->Centre, v.Width = voi->Width;
      else v.VoiLut = &voi->Lut;
      // The state's window has the state's function, not the image's.
      v.StateFunctionSet = voi->HasWindow;
      v.StateFunction = voi->Function;
    }
  }
  // These do not depend on the user's flags: a changed window still works on the values as the
  // state rescales them. For other images they are set back to neutral, with -1 for no shape.
  v.RescaleSet = ours && ps.HasRescale;
  v.Slope = ours ? ps.Slope : 1;
  v.Intercept = ours ? ps.Intercept : 0;
  v.PresentationShape = ours ? ps.Shape : -1;
  v.PresentationLut = ours && !ps.PresentationLut.Empty() ? &ps.PresentationLut : nullptr;
  return v;
}

void StackEngine::TakeShownView() {
  // While a state is active the picture shown comes from ViewFor and can differ from view_.
  // Copying it makes a following change to view_ start from what is on the screen.
  if (activeState_ > 0 && Count() > 0) view_ = ViewFor(Stack(current_));
}

void StackEngine::DrawStateLayers(uint32_t* pixels, int stride, int left, int top, int width, int height,
                                  int stackIndex, const CellMapping& m) {
  const ImageHeader& h = headers_[size_t(stackIndex)];
  const PresentationState* ps = activeState_ > 0 && activeState_ <= states_.size() ? &states_[activeState_ - 1] : nullptr;
  // A state that does not refer to this image counts as none, so the image then shows its own
  // overlays.
  if (ps != nullptr && !ps->References(h.SopInstanceUid, h.Frame)) ps = nullptr;
  std::vector<std::pair<const OverlayPlane*, uint32_t>> planes;
  // The planes kept in the samples' unused bits come with the decoded frame.
  const std::shared_ptr<DecodedImage> image = h.PixelDataOverlays.empty() ? nullptr : Image(stackIndex);
  std::vector<const OverlayPlane*> own;
  for (const OverlayPlane& p : h.Overlays) own.push_back(&p);
  if (image != nullptr)
    for (const OverlayPlane& p : image->Overlays) own.push_back(&p);
  if (ps == nullptr) {
    // Without a state the image shows its own overlays.
    for (const OverlayPlane* p : own) planes.push_back({p, kImageOverlayColour});
  } else {
    // Under a state only the activated groups show: the state's own plane of a group, else the image's.
    for (const PsOverlayActivation& active : ps->ActiveOverlays) {
      const OverlayPlane* plane = nullptr;
      // The search does not stop at the first match, so the last plane of a group is taken.
      for (const OverlayPlane& p : ps->Overlays)
        if (p.Group == active.Group) plane = &p;
      if (plane == nullptr)
        for (const OverlayPlane* p : own)
          if (p->Group == active.Group) plane = p;
      if (plane != nullptr) planes.push_back({plane, ps->LayerColour(active.Layer)});
    }
  }
  const bool shutter = ps != nullptr && ps->Shutter.Any();
  if (!shutter && planes.empty()) return;
  // Scales 16 bits to 8: 65535 gives 255 and 32768 gives 128.
  const uint32_t grey = shutter ? uint32_t(std::lround(ps->Shutter.PresentationValue * 255.0 / 65535.0)) : 0;
  const uint32_t shutterColour = 0xFF000000u | grey << 16 | grey << 8 | grey;
  for (int dy = 0; dy < height; ++dy) {
    uint32_t* row = pixels + size_t(top + dy) * stride + left;
    for (int dx = 0; dx < width; ++dx) {
      double u = 0, v = 0;
      // Goes from the picture pixel's centre back to the image, so turns, flips and zoom need no
      // handling of their own. Pixels outside the image are left alone.
      m.ToImage(dx + 0.5, dy + 0.5, u, v);
      if (u < 0 || v < 0 || u >= h.Columns || v >= h.Rows) continue;
      const int32_t column = int32_t(u), line = int32_t(v);
      // The shutter comes before the planes, so overlays stay visible on top of it. Where planes
      // overlap the later one wins.
      if (shutter && ps->Shutter.Hides(column, line)) row[dx] = shutterColour;
      for (const auto& [plane, colour] : planes)
        if (plane->Covers(column, line)) row[dx] = colour;
    }
  }
}

void StackEngine::DrawPresentationAnnotations(Canvas& canvas, const ImageHeader& h, const CellMapping& m) {
  // Requires activeState_ to lie between 1 and the number of states, which DrawCellTools checks
  // before the call.
  const PresentationState& ps = states_[activeState_ - 1];
  if (!ps.References(h.SopInstanceUid, h.Frame)) return;
  // Display units: fractions of the displayed area as it lies on the screen.
  double left = 0, top = 0, right = h.Columns, bottom = h.Rows;
  if (const PsArea* area = ps.AreaFor(h.SopInstanceUid, h.Frame)) left = area->Left, top = area->Top, right = area->Right, bottom = area->Bottom;
  // The box around all four corners on the screen is needed because after a turn or flip the
  // image's top left corner need not be the screen's.
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  for (const ImagePoint& c : {ImagePoint{left, top}, ImagePoint{right, top}, ImagePoint{left, bottom}, ImagePoint{right, bottom}}) {
    double sx = 0, sy = 0;
    m.ToScreen(c.U, c.V, sx, sy);
    x0 = std::min(x0, sx), x1 = std::max(x1, sx), y0 = std::min(y0, sy), y1 = std::max(y1, sy);
  }
  auto screen = [&](ImagePoint p, bool display) {
    ScreenPoint s;
    // A display point of (0.5, 0.5) in a box from x 100 to 300 lies at x 200, whatever the image's
    // zoom.
    if (display) s = {x0 + p.U * (x1 - x0), y0 + p.V * (y1 - y0)};
    else m.ToScreen(p.U, p.V, s.X, s.Y);
    return s;
  };
  for (const PsAnnotation& a : ps.Annotations) {
    if (!Applies(a.Images, h.SopInstanceUid, h.Frame)) continue;
    const uint32_t colour = ps.LayerColour(a.Layer);
    for (const PsGraphic& g : a.Graphics) {
      std::vector<ImagePoint> points = g.Points;
      bool closed = false;
      // A circle needs two points, the centre and one on its edge. An ellipse needs four: the two
      // ends of one axis, then the two ends of the other, which may lie at a slant.
      if (g.Shape == PsGraphic::kCircle) {
        const ImagePoint c = points[0];
        const double r = std::hypot(points[1].U - c.U, points[1].V - c.V);
        points = EllipsePoints(c, {r, 0}, {0, r});
        closed = true;
      } else if (g.Shape == PsGraphic::kEllipse) {
        const ImagePoint c{(points[0].U + points[1].U) / 2, (points[0].V + points[1].V) / 2};
        points = EllipsePoints(c, {(points[1].U - points[0].U) / 2, (points[1].V - points[0].V) / 2},
                               {(points[3].U - points[2].U) / 2, (points[3].V - points[2].V) / 2});
        closed = true;
      }
      std::vector<ScreenPoint> s;
      for (const ImagePoint& p : points) s.push_back(screen(p, g.Display));
      if (g.Shape == PsGraphic::kPoint) {
        for (const ScreenPoint& p : s) {
          canvas.Line({p.X - 3, p.Y}, {p.X + 3, p.Y}, colour);
          canvas.Line({p.X, p.Y - 3}, {p.X, p.Y + 3}, colour);
        }
      } else {
        canvas.Polyline(s, closed, colour);
      }
    }
    for (const PsText& t : a.Texts) {
      const std::vector<std::string> lines = TextLines(Utf16Of(t.Text));
      if (t.HasBox) {
        const ScreenPoint tl = screen(t.BoxTopLeft, t.BoxDisplay), br = screen(t.BoxBottomRight, t.BoxDisplay);
        // After a turn or flip the box's stored top left corner may be elsewhere on the screen, so
        // the smaller coordinates are taken.
        const ScreenPoint corner{std::min(tl.X, br.X), std::min(tl.Y, br.Y)};
        canvas.Text(corner, lines, colour);
        if (t.HasAnchor && t.AnchorVisible) canvas.Line(corner, screen(t.Anchor, t.AnchorDisplay), colour);
      } else {
        const ScreenPoint anchor = screen(t.Anchor, t.AnchorDisplay);
        canvas.Text({anchor.X + 4, anchor.Y + 4}, lines, colour);
        if (t.AnchorVisible) canvas.Handle(anchor, colour);
      }
    }
  }
}

// ---- Key images

void StackEngine::SendKeyImage(platform::WindowHandle panel, uint32_t request) {
  if (Count() == 0 || !platform::IsWindow(panel)) return;
  // The request's halves give the picture's width (low) and height (high).
  int width = int(request & 0xFFFF), height = int(request >> 16);
  // If either side is missing both become 512. A request of 0x02000300 gives 768 wide and 512
  // high.
  if (width <= 0 || height <= 0) width = height = 512;
  width = std::clamp(width, 16, 2048);
  height = std::clamp(height, 16, 2048);
  // What the reader sees: the reconstruction while the mode is on.
  const std::vector<uint8_t> block =
      mpr_.Active() ? ReconstructionCapture(width, height, true).Block : CaptureBlock(Stack(current_), width, height, true).Block;
  platform::CopyDataStruct record{msg::kKeyImageData, uint32_t(block.size()), block.data()};
  platform::SendMessage(panel, platform::kWmCopyData, WParam(window_->Handle()), LParam(&record));
}

StackEngine::Capture StackEngine::CaptureBlock(int index, int width, int height, bool fit, bool overlay) {
  // Renders the image off the screen at the given size, with the same tools the window draws.
  // Index is the image's index in the stack. With fit, zoom and pan are dropped while turns, flips
  // and window stay.
  const ImageHeader& h = headers_[size_t(index)];
  std::shared_ptr<DecodedImage> image = Image(index);
  std::vector<uint32_t> picture(size_t(width) * height, 0xFF000000u);
  Cell cell;
  cell.Header = &h;
  cell.Image = image.get();
  ViewState v = ViewFor(index);
  if (fit) {
    v.ZoomFits = true;
    v.PanX = v.PanY = 0;
  }
  DrawCell(picture.data(), width, 0, 0, width, height, cell, v);
  const CellMapping mapping = MappingOf(width, height, h, v);
  // DrawCellTools reads view_ when it makes the labels, so the capture's view stands in for it
  // during the call. It has to be put back before anything else uses view_.
  const ViewState kept = view_;
  view_ = v;
  DrawCellTools(picture.data(), width, 0, 0, width, height, index, mapping);
  view_ = kept;
  const auto position = std::find(shown_.begin(), shown_.end(), index);
  // An image outside the shown list, as when only marked ones are shown, is numbered by its place
  // in the stack.
  const int shownAt = position == shown_.end() ? index : int(position - shown_.begin());
  if (overlay)
    DrawInformationOverlay(picture.data(), width, 0, 0, width, height,
                           OverlayOf(index, shownAt, mapping, mapping.Zoom));
  double u0 = 0, v0 = 0, ux = 0, vx = 0, uy = 0, vy = 0;
  // The differences between these three points are the steps in the image for one picture pixel
  // across and one down. They carry zoom, turns and flips into the spacing and the directions
  // below.
  mapping.ToImage(0, 0, u0, v0);
  mapping.ToImage(1, 0, ux, vx);
  mapping.ToImage(0, 1, uy, vy);
  // The millimetres of one picture pixel across and down, after the turns and the pixel aspect.
  double columnSpacing = 0, rowSpacing = 0;
  if (h.HasSpacing) {
    // At zoom 2 and a column spacing of 0.5 mm, one picture pixel spans half an image pixel, so
    // 0.25 mm. After a quarter turn the step lies in v and the row spacing counts. Without a known
    // spacing both stay 0.
    columnSpacing = std::hypot((ux - u0) * h.Spacing[1], (vx - v0) * h.Spacing[0]);
    rowSpacing = std::hypot((uy - u0) * h.Spacing[1], (vy - v0) * h.Spacing[0]);
  }
  Capture capture;
  capture.Mapping = mapping;
  capture.View = v;
  capture.Columns = h.Columns;
  capture.Rows = h.Rows;
  capture.Title = "IM " + std::to_string(shownAt + 1) + "/" + std::to_string(Count());
  // The patient directions of the picture's rows (left to right) and columns (top to bottom),
  // after the view's turns and flips.
  std::string orientation;
  if (h.HasPlane) {
    for (int k = 0; k < 3; ++k) {
      // The first three values of Orientation are the direction along an image row, the last three
      // the direction down a column. The result is not of unit length, as it keeps the size of the
      // step.
      capture.Across[k] = (ux - u0) * h.Orientation[k] + (vx - v0) * h.Orientation[3 + k];
      capture.Down[k] = (uy - u0) * h.Orientation[k] + (vy - v0) * h.Orientation[3 + k];
    }
    const std::string a = DirectionLetters(capture.Across), d = DirectionLetters(capture.Down);
    // The two parts are given together or not at all; one direction alone would be ambiguous.
    if (!a.empty() && !d.empty()) orientation = a + "\\" + d;
  }
  capture.Block = ScreenCaptureBlock(picture.data(), width, height, columnSpacing, rowSpacing,
                                     {{h.SopClassUid, h.SopInstanceUid, h.Frame}}, orientation);
  return capture;
}

}  // namespace ORN_engine
