#include "engine/mpr/ReconstructionMode.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "engine/Renderer.h"
#include "platform/text/CForm.h"
#include "platform/windows/Messages.h"
#include "protocol/EngineMessages.h"

namespace ORN_engine::mpr {

namespace msg = ORN_image::engine_msg;
using platform::LParam;
using platform::WParam;

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kThicknessPerPixel = 0.5;  // mm a screen pixel of the thickness drag adds
constexpr double kDegreesPerPixel = 0.25;   // the triangulation drag's tilt

LParam Fixed(double v) { return LParam(std::llround(v * msg::kFixedPoint)); }

// Turns `v` about the unit axis `axis` by `angle` radians.
Vec3 Turned(Vec3 v, Vec3 axis, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return c * v + s * Cross(axis, v) + ((1 - c) * Dot(axis, v)) * axis;
}
}  // namespace

ReconstructionMode::ReconstructionMode(Poster post) : post_(std::move(post)) {}

bool ReconstructionMode::Check(const std::vector<ImageHeader>& headers) {
  Leave();
  reason_.clear();
  available_ = CheckVolume(headers, geometry_, reason_);
  windowChosen_ = false;
  // The slices lie by position along the normal: the stack runs that way when its last image
  // lies further along than its first.
  const std::vector<int>& order = geometry_.Order;
  const auto slice = [&](int stackIndex) { return std::find(order.begin(), order.end(), stackIndex) - order.begin(); };
  const int last = int(headers.size()) - 1;
  stackNext_ = available_ && slice(last) < slice(0) ? -1.0 * geometry_.Normal : geometry_.Normal;
  return available_;
}

void ReconstructionMode::Leave() {
  active_ = false;
  dragging_ = false;
  lensShown_ = false;
  moving_ = restOwed_ = false;
  measureDragging_ = false;
  distance_.reset();
  notice_.clear();
  volume_.reset();
}

void ReconstructionMode::SetStackWindow(double centre, double width) {
  stackWindowKnown_ = width >= 1;
  stackCentre_ = centre;
  stackWidth_ = width;
}

std::shared_ptr<const Volume> ReconstructionMode::SeriesVolume(const std::vector<ImageHeader>& headers,
                                                               const Volume::Decoder& decode) {
  if (volume_ || !available_) return volume_;
  const auto start = std::chrono::steady_clock::now();
  volume_ = Volume::Build(geometry_, headers, decode, reason_);
  if (!volume_) {
    // A slice that cannot be decoded after all: no reconstruction for this stack (the poster
    // tells the reason).
    available_ = false;
    post_(msg::kReconstructionAvailable, 0, 0);
    return nullptr;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fputs(platform::FormatC("Pixtrane: volume of %d x %d x %d built in %.3f s\n", geometry_.Columns, geometry_.Rows,
                               geometry_.Slices, seconds)
                 .c_str(),
             stderr);
  if (!windowChosen_) SetDefaultWindow(headers);
  return volume_;
}

void ReconstructionMode::ReleaseIdleVolume() {
  if (!active_) volume_.reset();
}

bool ReconstructionMode::Enter(const std::vector<ImageHeader>& headers, const Volume::Decoder& decode) {
  if (active_) return true;
  if (!SeriesVolume(headers, decode)) return false;
  active_ = true;
  // The reader's window of the stack holds on the plane.
  if (stackWindowKnown_) {
    view_.Centre = stackCentre_;
    view_.Width = stackWidth_;
  }
  // Entered by a projection alone: the plane across the stack's own.
  SetKind(AcrossKind());
  return true;
}

PlaneKind ReconstructionMode::AcrossKind() const {
  const Vec3 n = geometry_.Normal;
  return std::abs(n.Y) > std::abs(n.Z) && std::abs(n.Y) > std::abs(n.X) ? PlaneKind::Axial : PlaneKind::Coronal;
}

SlabView ReconstructionMode::SeriesPlane(const Vec3* point) const {
  if (active_ || !volume_) return view_;
  SlabView view = view_;
  SetPlane(AcrossKind(), view);
  view.Thickness = 0;
  if (point != nullptr) view.Position = Dot(*point - CentreOf(*volume_), Normalised(view.Normal()));
  return view;
}

int ReconstructionMode::KindCode(const SlabView& view) const {
  // An axis within about a degree of the plane's normal names it.
  const Vec3 n = Normalised(view.Normal());
  constexpr double kStraight = 0.9998;
  if (std::abs(n.Z) > kStraight) return 1;  // axial
  if (std::abs(n.Y) > kStraight) return 2;  // coronal
  if (std::abs(n.X) > kStraight) return 3;  // sagittal
  return 0;                                 // oblique
}

void ReconstructionMode::SetDefaultWindow(const std::vector<ImageHeader>& headers) {
  const ImageHeader& first = headers[size_t(geometry_.Order.front())];
  if (!first.WindowCentres.empty() && first.WindowWidths[0] >= 1) {
    view_.Centre = first.WindowCentres[0];
    view_.Width = first.WindowWidths[0];
  } else {
    FullRangeWindow(volume_->Minimum(), volume_->Maximum(), view_.Centre, view_.Width);
  }
}

void ReconstructionMode::SetKind(PlaneKind kind) {
  kind_ = kind;
  SetPlane(kind, view_);
}

void ReconstructionMode::SetPlane(PlaneKind kind, SlabView& view) const {
  // Radiological views: the patient's left on the right, the head up.
  switch (kind) {
    case PlaneKind::Axial:
      view.Right = {1, 0, 0}, view.Down = {0, 1, 0};
      break;
    case PlaneKind::Coronal:
      view.Right = {1, 0, 0}, view.Down = {0, 0, -1};
      break;
    case PlaneKind::Sagittal:
      view.Right = {0, 1, 0}, view.Down = {0, 0, -1};
      break;
    case PlaneKind::Oblique:
      // Halfway between the axial and the coronal plane, turned about the left-right axis.
      view.Right = {1, 0, 0}, view.Down = Normalised({0, 1, -1});
      break;
  }
  view.Position = 0;
}

double ReconstructionMode::Zoom(int width, int height) const {
  if (!volume_) return 1;
  return ScaleOf(*volume_, view_, width, height) * std::min(geometry_.ColumnSpacing, geometry_.RowSpacing);
}

double ReconstructionMode::NotchStep() const { return std::max(geometry_.SliceSpacing, view_.Thickness); }

double ReconstructionMode::NotchDirection() const {
  const Vec3 n = Normalised(view_.Normal());
  const double along = Dot(n, stackNext_);
  if (std::abs(along) > 0.5) return along > 0 ? 1 : -1;
  // Feet (-z), back (+y), left (+x): by the axis the normal is closest to.
  const double x = std::abs(n.X), y = std::abs(n.Y), z = std::abs(n.Z);
  const double towards = z >= x && z >= y ? -n.Z : y >= x ? n.Y : n.X;
  return towards >= 0 ? 1 : -1;
}

double ReconstructionMode::ZoomFloor(int width, int height) const {
  if (!volume_) return 0.05;
  SlabView fit = view_;
  fit.ZoomFits = true;
  const double fitting = ScaleOf(*volume_, fit, width, height) * std::min(geometry_.ColumnSpacing, geometry_.RowSpacing);
  return std::max(0.05, 0.25 * fitting);
}

bool ReconstructionMode::DistanceOnScreen(const SlabView& view, int width, int height, double& ax, double& ay,
                                          double& bx, double& by, double& mm) const {
  if (!distance_ || !volume_) return false;
  // Shown while the plane passes through both ends (within a tenth of a voxel).
  const Vec3 n = Normalised(view_.Normal());
  const Vec3 centre = CentreOf(*volume_) + view_.Position * n;
  const double slack = 0.1 * std::min(geometry_.ColumnSpacing, geometry_.RowSpacing);
  if (std::abs(Dot(distance_->A - centre, n)) > slack || std::abs(Dot(distance_->B - centre, n)) > slack) return false;
  ScreenPointOf(*volume_, view, width, height, distance_->A, ax, ay);
  ScreenPointOf(*volume_, view, width, height, distance_->B, bx, by);
  mm = distance_->Mm;
  return true;
}

bool ReconstructionMode::DistanceDown(int x, int y, int width, int height) {
  if (measuring_ == Measuring::OtherKind) {
    notice_ = "Only distances are measured on a reconstruction";
    return true;
  }
  notice_.clear();
  const Vec3 at = PatientPointOf(*volume_, view_, width, height, x + 0.5, y + 0.5);
  distance_ = PlaneDistance{at, at, 0};
  measureDragging_ = true;
  return true;
}

bool ReconstructionMode::DistanceMove(int x, int y, int width, int height) {
  if (!measureDragging_ || !distance_) return false;
  distance_->B = PatientPointOf(*volume_, view_, width, height, x + 0.5, y + 0.5);
  const Vec3 d = distance_->B - distance_->A;
  distance_->Mm = std::sqrt(Dot(d, d));
  return true;
}

double ReconstructionMode::PositionStep() const {
  return std::min({geometry_.ColumnSpacing, geometry_.RowSpacing, geometry_.SliceSpacing});
}

void ReconstructionMode::ClampPosition() {
  if (!volume_) return;
  const double reach = ReachOf(*volume_, view_.Normal());
  view_.Position = std::clamp(view_.Position, -reach, reach);
  view_.Thickness = std::clamp(view_.Thickness, 0.0, 2 * reach);
}

void ReconstructionMode::ReportWindow() const { post_(msg::kWindowLevel, WParam(Fixed(view_.Width)), Fixed(view_.Centre)); }
void ReconstructionMode::ReportZoom(int width, int height) const { post_(msg::kZoom, 0, Fixed(Zoom(width, height))); }
void ReconstructionMode::ReportPan() const {
  post_(msg::kPan, WParam(LParam(std::lround(view_.PanY))), LParam(std::lround(view_.PanX)));
}

bool ReconstructionMode::Handle(uint32_t message, WParam wParam, LParam lParam, int width, int height,
                                const std::vector<ImageHeader>& headers, const Volume::Decoder& decode, bool& redraw) {
  redraw = false;
  if (HandleModeCode(message, width, height, headers, decode, redraw)) return true;
  const bool windowCode = message == msg::kMprWindowLevel || message == msg::kMprFullRangeWindow ||
                          message == msg::kMprInverse || message == msg::kMprZoomToFit;
  if (!active_) return windowCode;  // reconstruction codes outside the mode change nothing
  if (message == msg::kMouseTool && lParam == msg::kToolMagnifier) {
    // The stack's magnifier is the one stack tool a plane takes: its lens shows the plane.
    magnifying_ = true;
    tool_ = 0;
    dragging_ = false;
    return true;
  }
  if (HandleMouse(message, wParam, lParam, width, height, redraw)) return true;
  if (IsHeldStackCode(message)) return true;
  if (!ChangeView(message, lParam, width, height)) return false;
  redraw = true;
  return true;
}

bool ReconstructionMode::EntersMode(uint32_t message) {
  switch (message) {
    case msg::kStartReconstruction1:
    case msg::kStartReconstruction2:
    case msg::kStartReconstruction3:
    case msg::kStartReconstructionOther:
    case msg::kProjectionAverage:
    case msg::kProjectionWeightedAverage:
    case msg::kProjectionMaximum:
    case msg::kProjectionWeightedMaximum:
      return true;
    default:
      return false;
  }
}

// The codes served whether or not the mode is on: starting a plane or a projection, leaving,
// and choosing the mouse tool.
bool ReconstructionMode::HandleModeCode(uint32_t message, int width, int height,
                                        const std::vector<ImageHeader>& headers, const Volume::Decoder& decode,
                                        bool& redraw) {
  switch (message) {
    case msg::kStartReconstruction1:
      StartPlane(PlaneKind::Axial, width, height, headers, decode, redraw);
      return true;
    case msg::kStartReconstruction2:
      StartPlane(PlaneKind::Coronal, width, height, headers, decode, redraw);
      return true;
    case msg::kStartReconstruction3:
      StartPlane(PlaneKind::Sagittal, width, height, headers, decode, redraw);
      return true;
    case msg::kStartReconstructionOther:
      StartPlane(PlaneKind::Oblique, width, height, headers, decode, redraw);
      return true;
    case msg::kProjectionAverage:
      StartProjection(Projection::Average, width, height, headers, decode, redraw);
      return true;
    case msg::kProjectionWeightedAverage:
      StartProjection(Projection::WeightedAverage, width, height, headers, decode, redraw);
      return true;
    case msg::kProjectionMaximum:
      StartProjection(Projection::Maximum, width, height, headers, decode, redraw);
      return true;
    case msg::kProjectionWeightedMaximum:
      StartProjection(Projection::WeightedMaximum, width, height, headers, decode, redraw);
      return true;
    case msg::kReconstructionAvailable:
      redraw = active_;
      Leave();
      return true;
    case msg::kMprPan:
    case msg::kMprPosition:
    case msg::kMprThickness:
    case msg::kMprZoom:
    case msg::kMprVoi:
    case msg::kMprTriangulation:
      tool_ = message;
      dragging_ = false;
      magnifying_ = false;
      redraw = lensShown_ && active_;
      lensShown_ = false;
      return true;
    default:
      return false;
  }
}

void ReconstructionMode::StartPlane(PlaneKind kind, int width, int height, const std::vector<ImageHeader>& headers,
                                    const Volume::Decoder& decode, bool& redraw) {
  if (!Enter(headers, decode)) return;
  SetKind(kind);
  redraw = true;
  ReportWindow();
  ReportZoom(width, height);
}

void ReconstructionMode::StartProjection(Projection kind, int width, int height,
                                         const std::vector<ImageHeader>& headers, const Volume::Decoder& decode,
                                         bool& redraw) {
  const bool entering = !active_;
  if (!Enter(headers, decode)) return;
  view_.Kind = kind;
  redraw = true;
  if (entering) {
    ReportWindow();
    ReportZoom(width, height);
  }
}

// The mouse while the mode is on: the chosen tool's drag, and the wheel that steps the plane.
bool ReconstructionMode::HandleMouse(uint32_t message, WParam wParam, LParam lParam, int width, int height,
                                     bool& redraw) {
  if (measuring_ != Measuring::Off) {
    // The measurement tool: a drag draws the plane's distance; nothing else moves.
    switch (message) {
      case msg::kWmLButtonDown:
        redraw = DistanceDown(msg::PointX(lParam), msg::PointY(lParam), width, height);
        return true;
      case msg::kWmMouseMove:
        redraw = (wParam & msg::kMkLButton) != 0 &&
                 DistanceMove(msg::PointX(lParam), msg::PointY(lParam), width, height);
        return true;
      case msg::kWmLButtonUp:
      case msg::kEndTool:
        measureDragging_ = false;
        return true;
      default:
        break;
    }
  }
  if (magnifying_ && HandleLens(message, wParam, lParam, redraw)) return true;
  switch (message) {
    case msg::kWmLButtonDown:
      MouseDown(msg::PointX(lParam), msg::PointY(lParam), width, height);
      return true;
    case msg::kWmMouseMove:
      if (!dragging_ || (wParam & msg::kMkLButton) == 0) return true;
      redraw = MouseMove(msg::PointX(lParam), msg::PointY(lParam));
      if (redraw) {
        moving_ = true;
        if (tool_ == msg::kMprZoom) ReportZoom(width, height);
        if (tool_ == msg::kMprVoi) ReportWindow();
        if (tool_ == msg::kMprPan) ReportPan();
      }
      return true;
    case msg::kWmLButtonUp:
    case msg::kEndTool:
      dragging_ = false;
      redraw = Settle();  // the drag's end: its picture at rest at once
      return true;
    case msg::kWmMouseWheel: {
      // A notch (120) down moves the plane the way the stack's next image lies; a larger
      // delta (a fast wheel, the Page keys) moves as many notches.
      const auto delta = int16_t(uint16_t((wParam >> 16) & 0xFFFF));
      if (delta == 0) return true;
      const int notches = std::max(1, std::abs(int(delta)) / 120);
      view_.Position += (delta > 0 ? -1 : 1) * notches * NotchStep() * NotchDirection();
      ClampPosition();
      redraw = true;
      return true;
    }
    default:
      return false;
  }
}

// The magnifier on the plane: the lens while the button is held, gone when it comes up or the
// tool ends; the wheel still steps the plane.
bool ReconstructionMode::HandleLens(uint32_t message, WParam wParam, LParam lParam, bool& redraw) {
  switch (message) {
    case msg::kWmLButtonDown:
      lensShown_ = true;
      lensX_ = msg::PointX(lParam);
      lensY_ = msg::PointY(lParam);
      redraw = true;
      return true;
    case msg::kWmMouseMove:
      if (!lensShown_ || (wParam & msg::kMkLButton) == 0) return true;
      lensX_ = msg::PointX(lParam);
      lensY_ = msg::PointY(lParam);
      redraw = true;
      return true;
    case msg::kWmLButtonUp:
    case msg::kEndTool:
      redraw = lensShown_;
      lensShown_ = false;
      return true;
    default:
      return false;
  }
}

// The stack's own tools and views wait until the mode is left: taken, and nothing changes.
bool ReconstructionMode::IsHeldStackCode(uint32_t message) {
  switch (message) {
    case msg::kMouseTool:
    case msg::kGoToImage:
    case msg::kMatrix:
    case msg::kFlipHorizontal:
    case msg::kFlipVertical:
    case msg::kRotateRight:
    case msg::kRotateLeft:
    case msg::kCineStarted:
      return true;
    default:
      return false;
  }
}

// Window, inversion and zoom of the plane shown, from the reconstruction's own codes or the
// stack's; true when the message was one of them (the picture then changed).
bool ReconstructionMode::ChangeView(uint32_t message, LParam lParam, int width, int height) {
  switch (message) {
    case msg::kMprWindowLevel:
    case msg::kWindowLevel:
      view_.Centre = msg::WindowCentreOf(lParam);
      view_.Width = std::max(1, msg::WindowWidthOf(lParam));
      windowChosen_ = true;
      ReportWindow();
      return true;
    case msg::kMprFullRangeWindow:
    case msg::kFullRangeWindow:
      FullRangeWindow(volume_->Minimum(), volume_->Maximum(), view_.Centre, view_.Width);
      windowChosen_ = true;
      ReportWindow();
      return true;
    case msg::kMprInverse:
    case msg::kInverse:
      view_.Inverse = lParam != 0;
      post_(msg::kInverse, 0, view_.Inverse ? 1 : 0);
      return true;
    case msg::kMprZoomToFit:
    case msg::kZoomToFit:
      view_.ZoomFits = true;
      view_.PanX = view_.PanY = 0;
      ReportZoom(width, height);
      ReportPan();
      return true;
    case msg::kZoom:
      if (lParam > 0) {
        view_.ZoomFits = false;
        view_.Zoom = std::clamp(double(lParam) / msg::kFixedPoint, 0.01, 100.0);
      }
      ReportZoom(width, height);
      return true;
    default:
      return false;
  }
}

void ReconstructionMode::MouseDown(int x, int y, int width, int height) {
  dragging_ = tool_ != 0;
  dragX_ = x;
  dragY_ = y;
  if (view_.ZoomFits) view_.Zoom = Zoom(width, height);  // a zoom drag starts from what is shown
  zoomFloor_ = ZoomFloor(width, height);
  dragView_ = view_;
}

bool ReconstructionMode::MouseMove(int x, int y) {
  const int dx = x - dragX_, dy = y - dragY_;
  switch (tool_) {
    case msg::kMprPosition:
      view_.Position = dragView_.Position + dy * PositionStep();
      ClampPosition();
      return true;
    case msg::kMprThickness:
      // Up thickens the slab.
      view_.Thickness = dragView_.Thickness - dy * kThicknessPerPixel;
      ClampPosition();
      return true;
    case msg::kMprZoom:
      view_.ZoomFits = false;
      view_.Zoom = std::clamp(dragView_.Zoom * std::exp(-dy / 200.0), std::min(zoomFloor_, dragView_.Zoom), 40.0);
      return true;
    case msg::kMprVoi: {
      const double step = std::max(1.0, (volume_->Maximum() - volume_->Minimum()) / 256.0);
      view_.Width = std::max(1.0, dragView_.Width + dx * step);
      view_.Centre = dragView_.Centre + dy * step;
      windowChosen_ = true;
      return true;
    }
    case msg::kMprPan:
      view_.PanX = dragView_.PanX + dx;
      view_.PanY = dragView_.PanY + dy;
      return true;
    case msg::kMprTriangulation: {
      // Tilts the plane about its centre: across about the picture's columns, down about its rows.
      const double a = dx * kDegreesPerPixel * kPi / 180, b = dy * kDegreesPerPixel * kPi / 180;
      Vec3 right = Turned(dragView_.Right, dragView_.Down, a);
      Vec3 down = Turned(dragView_.Down, right, b);
      view_.Right = Normalised(right);
      view_.Down = Normalised(down - Dot(down, view_.Right) * view_.Right);
      kind_ = PlaneKind::Oblique;
      ClampPosition();
      return true;
    }
    default:
      return false;
  }
}

bool ReconstructionMode::Render(uint32_t* pixels, int stride, int width, int height) {
  restOwed_ = volume_ && RenderSlab(*volume_, view_, pixels, stride, 0, 0, width, height, moving_);
  return restOwed_;
}

bool ReconstructionMode::Settle() {
  moving_ = false;
  return active_ && restOwed_;
}

bool ReconstructionMode::ShowPlane(PlaneKind kind, int width, int height) {
  if (!active_) return false;
  SetKind(kind);
  dragging_ = false;
  ReportZoom(width, height);  // fitting, the zoom follows the plane's extent
  return true;
}

}  // namespace ORN_engine::mpr
