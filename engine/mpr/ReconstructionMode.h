// The engine's reconstruction mode: the volume of the stack, the plane shown (axial,
// coronal, sagittal or oblique), its slab and projection, window, zoom and pan, and the mouse
// tools that move, thicken, tilt, pan, zoom and window it. The stack engine hands it the
// reconstruction codes and, while it is on, the mouse; it draws the cells instead of the stack.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/mpr/Slab.h"
#include "engine/mpr/Volume.h"
#include "platform/windows/WindowTypes.h"

namespace ORN_engine::mpr {

enum class PlaneKind { Axial, Coronal, Sagittal, Oblique };

class ReconstructionMode {
 public:
  using Poster = std::function<void(uint32_t message, platform::WParam, platform::LParam)>;

  // `post` sends reports to the panel.
  explicit ReconstructionMode(Poster post);

  // Looks at the stack's headers once they are read: true when they form a volume.
  bool Check(const std::vector<ImageHeader>& headers);
  bool Available() const { return available_; }
  const std::string& Reason() const { return reason_; }
  bool Active() const { return active_; }
  // The codes that enter the mode (a plane or a projection).
  static bool EntersMode(uint32_t message);

  // Serves a message while the stack is ready: the reconstruction codes always, the mouse
  // only while the mode is on. True when the message was taken; `redraw` then tells whether
  // the picture changed. `width` and `height` are the cell's size.
  bool Handle(uint32_t message, platform::WParam wParam, platform::LParam lParam, int width, int height,
              const std::vector<ImageHeader>& headers, const Volume::Decoder& decode, bool& redraw);
  // Leaves the mode and lets the volume go.
  void Leave();

  // Draws the plane; while a drag moves it, the drag's quicker picture where one serves (true:
  // the picture at rest is owed, Settle then asks for it).
  bool Render(uint32_t* pixels, int stride, int width, int height);
  // The moves have stopped: the next picture is the one at rest; true when the last picture
  // drawn was not that one (it is to be drawn again).
  bool Settle();
  const SlabView& View() const { return view_; }
  PlaneKind Kind() const { return kind_; }
  const Volume* VolumeShown() const { return volume_.get(); }

  // For a secondary series: the volume (built when the mode is off) and the plane, the one
  // shown, or with the mode off the plane across the stack through `point` (patient mm).
  std::shared_ptr<const Volume> SeriesVolume(const std::vector<ImageHeader>& headers, const Volume::Decoder& decode);
  SlabView SeriesPlane(const Vec3* point) const;
  int KindCode(const SlabView& view) const;
  // Lets the volume go when the mode is off (after a series).
  void ReleaseIdleVolume();
  // Shows the plane of `kind` through the volume's centre (slab, projection, window and zoom
  // kept) while the mode is on; false with the mode off.
  bool ShowPlane(PlaneKind kind, int width, int height);
  // Screen pixels per in-plane source pixel of the picture in a cell of width x height.
  double Zoom(int width, int height) const;

  // What the stack's own view says, handed in before each message: the window in force (the
  // plane takes it when the mode is entered) and the measurement tool (on, and whether its
  // kind is the distance, the one kind a plane measures).
  void SetStackWindow(double centre, double width);
  enum class Measuring { Off, Distance, OtherKind };
  void SetMeasuring(Measuring measuring) { measuring_ = measuring; }

  // The distance drawn on the plane: its ends in patient mm, shown while the plane passes
  // through them. `refused_` is the word shown when another kind of measurement was tried.
  struct PlaneDistance {
    Vec3 A, B;
    double Mm = 0;
  };
  // The distance's ends on a width x height picture of `view` when the plane shown holds them.
  bool DistanceOnScreen(const SlabView& view, int width, int height, double& ax, double& ay, double& bx, double& by,
                        double& mm) const;
  const std::string& Notice() const { return notice_; }

  // The magnifier's lens held down on the plane: its cell-relative centre; false when none.
  bool LensAt(int& x, int& y) const {
    x = lensX_;
    y = lensY_;
    return active_ && lensShown_;
  }

  // Millimetres a wheel notch moves the plane: one slice spacing of the source, or the slab's
  // thickness when it is thicker (slabs then follow each other without a gap).
  double NotchStep() const;
  // +1 or -1: the way along the plane's normal a notch towards the user (wheel down, "next")
  // moves the plane: the stack's next image for a plane across the stack's images' normal;
  // otherwise towards the feet, the back or the patient's left, as stacks of that orientation
  // usually run.
  double NotchDirection() const;

 private:
  bool Enter(const std::vector<ImageHeader>& headers, const Volume::Decoder& decode);
  // Handle's steps.
  bool HandleModeCode(uint32_t message, int width, int height, const std::vector<ImageHeader>& headers,
                      const Volume::Decoder& decode, bool& redraw);
  void StartPlane(PlaneKind kind, int width, int height, const std::vector<ImageHeader>& headers,
                  const Volume::Decoder& decode, bool& redraw);
  void StartProjection(Projection kind, int width, int height, const std::vector<ImageHeader>& headers,
                       const Volume::Decoder& decode, bool& redraw);
  bool HandleMouse(uint32_t message, platform::WParam wParam, platform::LParam lParam, int width, int height,
                   bool& redraw);
  bool HandleLens(uint32_t message, platform::WParam wParam, platform::LParam lParam, bool& redraw);
  static bool IsHeldStackCode(uint32_t message);
  bool ChangeView(uint32_t message, platform::LParam lParam, int width, int height);
  void SetKind(PlaneKind kind);
  PlaneKind AcrossKind() const;
  void SetPlane(PlaneKind kind, SlabView& view) const;
  void SetDefaultWindow(const std::vector<ImageHeader>& headers);
  double PositionStep() const;
  void ClampPosition();
  void MouseDown(int x, int y, int width, int height);
  bool MouseMove(int x, int y);
  // The zoom a drag may not go below: a quarter of the fitting zoom, so the picture stays.
  double ZoomFloor(int width, int height) const;
  bool DistanceDown(int x, int y, int width, int height);
  bool DistanceMove(int x, int y, int width, int height);
  void ReportWindow() const;
  void ReportZoom(int width, int height) const;
  void ReportPan() const;

  Poster post_;
  bool available_ = false, active_ = false;
  std::string reason_;
  VolumeGeometry geometry_;
  std::shared_ptr<const Volume> volume_;
  PlaneKind kind_ = PlaneKind::Coronal;
  SlabView view_;
  bool windowChosen_ = false;
  bool stackWindowKnown_ = false;
  double stackCentre_ = 0, stackWidth_ = 1;
  Vec3 stackNext_{0, 0, 1};  // the way the stack's next image lies (unit)

  Measuring measuring_ = Measuring::Off;
  bool measureDragging_ = false;
  std::optional<PlaneDistance> distance_;
  std::string notice_;
  double zoomFloor_ = 0.05;  // of the drag under way

  uint32_t tool_ = 0;  // the reconstruction tool's code, 0 none
  bool magnifying_ = false;  // the stack's magnifier chosen in the mode: the button shows the lens
  bool lensShown_ = false;
  int lensX_ = 0, lensY_ = 0;
  bool dragging_ = false;
  bool moving_ = false;     // a drag's move came since the last picture at rest was asked for
  bool restOwed_ = false;   // the last picture drawn was a drag's, not the one at rest
  int dragX_ = 0, dragY_ = 0;
  SlabView dragView_;
};

}  // namespace ORN_engine::mpr
