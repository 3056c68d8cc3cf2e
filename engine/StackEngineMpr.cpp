// Reconstruction mode's exchanges of the stack engine: the plane record of the plane shown
// (0x801B) and the secondary series: the projection record of the plane at the context menu's
// point (0x80D3), the series request (0x80D4), one slice per posted message so that a cancel
// (0x80D5) is served between them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/ReferenceLines.h"
#include "engine/ScreenCapture.h"
#include "engine/StackEngine.h"
#include "engine/mpr/ReconstructionOverlay.h"
#include "engine/mpr/SecondaryMprSeries.h"
#include "platform/text/CForm.h"
#include "platform/windows/Messages.h"
#include "platform/windows/Window.h"

namespace ORN_engine {

namespace msg = ORN_image::engine_msg;
using platform::LParam;
using platform::LResult;
using platform::WParam;

mpr::Volume::Decoder StackEngine::Decoder() {
  return [this](int index, std::string& error) { return DecodeImage(headers_[size_t(index)], error); };
}

bool StackEngine::ReconstructionPlane(msg::ImagePlaneRecord& plane) const {
  const mpr::Volume* volume = mpr_.VolumeShown();
  if (!mpr_.Active() || volume == nullptr) return false;
  const mpr::SlabView& view = mpr_.View();
  const mpr::PlaneImage image = mpr::PlaneImageOf(*volume, view, view.Position);
  // The volume's frame of reference and modality; no image of the stack is this plane, so
  // no image is left without its line as "the image itself".
  plane = PlaneRecordOf(headers_[size_t(volume->Geometry().Order.front())], -1);
  plane.FrameNumber = -1;
  std::memset(plane.SopInstanceUid, 0, sizeof plane.SopInstanceUid);
  const mpr::Vec3 at = image.Position, right = view.Right, down = view.Down;
  const double position[3] = {at.X, at.Y, at.Z}, orientation[6] = {right.X, right.Y, right.Z, down.X, down.Y, down.Z};
  std::copy(position, position + 3, plane.Position);
  std::copy(orientation, orientation + 6, plane.Orientation);
  plane.Spacing[0] = plane.Spacing[1] = image.PixelMm;
  plane.Rows = image.Rows;
  plane.Columns = image.Columns;
  return true;
}

StackEngine::Capture StackEngine::ReconstructionCapture(int width, int height, bool fit, bool overlay) {
  const mpr::Volume& volume = *mpr_.VolumeShown();
  const mpr::VolumeGeometry& g = volume.Geometry();
  mpr::SlabView view = mpr_.View();
  if (fit) {
    view.ZoomFits = true;
    view.PanX = view.PanY = 0;
  }
  std::vector<uint32_t> picture(size_t(width) * height, 0xFF000000u);
  mpr::RenderSlab(volume, view, picture.data(), width, 0, 0, width, height);
  if (overlay) {
    const ImageHeader& first = headers_[size_t(g.Order.front())];
    // Drawn where the screen draws it: over the plane, under the tools.
    const double zoom = mpr::ScaleOf(volume, view, width, height) * std::min(g.ColumnSpacing, g.RowSpacing);
    DrawInformationOverlay(picture.data(), width, 0, 0, width, height,
                           mpr::MakeReconstructionOverlay(first, mpr_.Kind(), view, mpr::CentreOf(volume), zoom));
  }
  DrawReconstructionTools(picture.data(), width, width, height, view, false);

  // The plane as an image: its pixels of the smallest in-plane spacing, the picture's mapping
  // onto them (no turns or flips: the plane's own right and down are the picture's).
  const mpr::PlaneImage image = mpr::PlaneImageOf(volume, view, view.Position);
  const double scale = mpr::ScaleOf(volume, view, width, height);  // picture pixels per mm
  Capture capture;
  capture.Columns = image.Columns;
  capture.Rows = image.Rows;
  capture.Mapping.Zoom = scale * image.PixelMm;
  capture.Mapping.CentreU = image.Columns / 2.0;
  capture.Mapping.CentreV = image.Rows / 2.0;
  capture.Mapping.CellWidth = width;
  capture.Mapping.CellHeight = height;
  capture.Mapping.View.PanX = view.PanX;
  capture.Mapping.View.PanY = view.PanY;
  capture.View.WindowSet = true;
  capture.View.Centre = view.Centre;
  capture.View.Width = view.Width;
  const double across[3] = {view.Right.X, view.Right.Y, view.Right.Z}, down[3] = {view.Down.X, view.Down.Y, view.Down.Z};
  std::copy(across, across + 3, capture.Across);
  std::copy(down, down + 3, capture.Down);
  capture.Title = platform::FormatC("MPR Loc: %.2f mm", mpr::PlanePositionMm(view, mpr::CentreOf(volume)));

  // The slices the slab crosses: the range of slice indexes its corners reach.
  const mpr::Vec3 n = mpr::Normalised(view.Normal());
  const double halfWidth = 0.5 * (image.Columns - 1) * image.PixelMm, halfHeight = 0.5 * (image.Rows - 1) * image.PixelMm;
  double lowest = g.Slices, highest = -1;
  for (const double a : {-halfWidth, halfWidth})
    for (const double b : {-halfHeight, halfHeight})
      for (const double c : {-0.5 * view.Thickness, 0.5 * view.Thickness}) {
        const mpr::Vec3 corner = image.Centre + a * view.Right + b * view.Down + c * n;
        const double k = mpr::Dot(corner - g.Origin, g.Normal) / g.SliceSpacing;
        lowest = std::min(lowest, k);
        highest = std::max(highest, k);
      }
  const int last = g.Slices - 1;
  const int firstCrossed = std::clamp(int(std::floor(lowest)), 0, last);
  const int lastCrossed = std::clamp(int(std::ceil(highest)), 0, last);
  const double centre = mpr::Dot(image.Centre - g.Origin, g.Normal) / g.SliceSpacing;
  const int nearest = std::clamp(int(std::lround(centre)), firstCrossed, lastCrossed);
  std::vector<CaptureSource> sources;
  const auto add = [&](int k) {
    const ImageHeader& h = headers_[size_t(g.Order[size_t(k)])];
    sources.push_back({h.SopClassUid, h.SopInstanceUid, h.Frame});
  };
  add(nearest);
  for (int k = firstCrossed; k <= lastCrossed; ++k)
    if (k != nearest) add(k);

  const std::string a = DirectionLetters(across), d = DirectionLetters(down);
  const double mm = 1 / scale;
  capture.Block = ScreenCaptureBlock(picture.data(), width, height, mm, mm, sources,
                                     !a.empty() && !d.empty() ? a + "\\" + d : std::string(), true);
  return capture;
}

void StackEngine::SendProjectionRecord(WParam wParam, LParam lParam) {
  const std::shared_ptr<const mpr::Volume> volume = mpr_.SeriesVolume(headers_, Decoder());
  if (!volume) return;  // no volume: no record, and the stack window opens no dialog
  // With the mode off the plane runs across the stack through the point under the menu.
  const int x = int16_t(uint16_t(wParam & 0xFFFF)), y = int16_t(uint16_t((wParam >> 16) & 0xFFFF));
  mpr::Vec3 point;
  bool havePoint = false;
  int position = 0;
  double sx = 0, sy = 0;
  if (!mpr_.Active() && CellAt(x, y, position, sx, sy)) {
    const ImageHeader& h = headers_[size_t(Stack(position))];
    double u = 0, v = 0;
    MappingFor(Stack(position)).ToImage(sx, sy, u, v);
    if (h.HasPlane) {
      for (int k = 0; k < 3; ++k)
        (&point.X)[k] = h.Position[k] + (u - 0.5) * h.Spacing[1] * h.Orientation[k] +
                        (v - 0.5) * h.Spacing[0] * h.Orientation[3 + k];
      havePoint = true;
    }
  }
  const mpr::SlabView plane = mpr_.SeriesPlane(havePoint ? &point : nullptr);
  seriesPlane_ = plane;
  const auto record = mpr::MakeProjectionRecord(*volume, plane, mpr_.KindCode(plane), int(lParam & 0xFFFF),
                                                int((lParam >> 16) & 0xFFFF));
  const std::vector<uint8_t> bytes = msg::WriteMprProjectionRecord(record);
  platform::CopyDataStruct cds{msg::kMprProjection, uint32_t(bytes.size()), bytes.data()};
  platform::SendMessage(panel_, platform::kWmCopyData, WParam(window_->Handle()), LParam(&cds));
}

LResult StackEngine::StartSeries(const platform::CopyDataStruct& record) {
  std::string reason;
  if (!ready_) reason = "the stack is still being read";
  else if (record.lpData == nullptr || record.cbData != sizeof(msg::MprSeriesRequest))
    reason = "the request is " + std::to_string(record.cbData) + " bytes, not " +
             std::to_string(sizeof(msg::MprSeriesRequest));
  if (reason.empty()) {
    msg::MprSeriesRequest request;
    std::memcpy(&request, record.lpData, sizeof request);
    // The plane previewed last; with none (no 0x80D3 before), the one the mode would show.
    const mpr::SlabView plane = seriesPlane_ ? *seriesPlane_ : mpr_.SeriesPlane(nullptr);
    if (series_.Start(request, mpr_.SeriesVolume(headers_, Decoder()), plane, reason)) {
      platform::PostMessage(window_->Handle(), kSeriesNextSlice, 0, 0);
      return 1;
    }
  }
  std::fprintf(stderr, "Pixtrane: secondary series refused: %s\n", reason.c_str());
  return 0;
}

void StackEngine::SeriesStep() {
  series_.Step();
  if (series_.Running())
    platform::PostMessage(window_->Handle(), kSeriesNextSlice, 0, 0);
  else
    mpr_.ReleaseIdleVolume();
}

void StackEngine::CancelSeries() {
  series_.Cancel();
  mpr_.ReleaseIdleVolume();
}

}  // namespace ORN_engine
