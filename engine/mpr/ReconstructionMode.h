// The engine's reconstruction mode: the volume of the stack, the plane shown (axial,
// coronal, sagittal or oblique), its slab and projection, window, zoom and pan, and the mouse
// tools that move, thicken, tilt, pan, zoom and window it. The stack engine hands it the
// reconstruction codes and, while it is on, the mouse; it draws the cells instead of the stack.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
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

  // Serves a message while the stack is ready: the reconstruction codes always, the mouse
  // only while the mode is on. True when the message was taken; `redraw` then tells whether
  // the picture changed. `width` and `height` are the cell's size.
  bool Handle(uint32_t message, platform::WParam wParam, platform::LParam lParam, int width, int height,
              const std::vector<ImageHeader>& headers, const Volume::Decoder& decode, bool& redraw);
  // Leaves the mode and lets the volume go.
  void Leave();

  void Render(uint32_t* pixels, int stride, int width, int height) const;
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

  uint32_t tool_ = 0;  // the reconstruction tool's code, 0 none
  bool dragging_ = false;
  int dragX_ = 0, dragY_ = 0;
  SlabView dragView_;
};

}  // namespace ORN_engine::mpr
