#include "engine/mpr/SecondaryMprSeries.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "derived/mpr/MprImageObject.h"
#include "derived/mpr/SecondaryMprData.h"
#include "engine/Renderer.h"
#include "platform/files/SafeFileWrite.h"
#include "platform/text/CForm.h"

namespace ORN_engine::mpr {

namespace msg = ORN_image::engine_msg;
namespace fs = std::filesystem;

namespace {
constexpr int kDefaultPreview = 256, kLargestPreview = 2048;

// A windowed RGB picture of the slab seen with `right` and `down`, fitted to width x height
// around `centre`; the record's rows run bottom-up.
msg::MprPreview Preview(const Volume& volume, Vec3 centre, Vec3 right, Vec3 down, Vec3 normal, double thickness,
                        Projection kind, const SlabView& window, int width, int height, double& scale) {
  SlabView fit = window;
  fit.Right = right;
  fit.Down = down;
  fit.ZoomFits = true;
  scale = ScaleOf(volume, fit, width, height);
  SlabGrid grid;
  grid.Width = width;
  grid.Height = height;
  grid.StepX = (1 / scale) * right;
  grid.StepY = (1 / scale) * down;
  grid.Origin = centre + ((0.5 - width / 2.0) / scale) * right + ((0.5 - height / 2.0) / scale) * down;
  std::vector<float> values(size_t(width) * size_t(height));
  ProjectSlab(volume, grid, normal, thickness, kind, values.data());
  msg::MprPreview p;
  p.Width = width;
  p.Height = height;
  p.Rgb.resize(values.size() * 3);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = p.Rgb.data() + size_t(height - 1 - y) * size_t(width) * 3;
    for (int x = 0; x < width; ++x) {
      const float v = values[size_t(y) * size_t(width) + size_t(x)];
      int grey = 0;
      if (!std::isnan(v)) {
        grey = std::clamp(int(std::floor(LinearWindow(v, window.Centre, window.Width) + 0.5)), 0, 255);
        if (window.Inverse) grey = 255 - grey;
      }
      row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = uint8_t(grey);
    }
  }
  return p;
}

// The pixel spacing a slice's image states: its header holds three decimals, so the slice is
// sampled at that spacing and every pixel lies where a reader of the header places it (at the
// exact spacing the far pixels of a wide slice stood up to a pixel away). A spacing that three
// decimals turn into 0 stays exact: a grid of 0 mm pixels would divide by zero.
double WrittenPixelSpacing(double exact) {
  double written = 0;
  if (!platform::ReadWholeC(ORN_vistrel::DecimalFixed3(exact), written) || !(written > 0)) return exact;
  return written;
}

int KindOfNormal(Vec3 n) {
  constexpr double kStraight = 0.9998;
  if (std::abs(n.Z) > kStraight) return msg::kProjectionAxial;
  if (std::abs(n.Y) > kStraight) return msg::kProjectionCoronal;
  if (std::abs(n.X) > kStraight) return msg::kProjectionSagittal;
  return msg::kProjectionOblique;
}
}  // namespace

msg::MprProjectionRecord MakeProjectionRecord(const Volume& volume, const SlabView& plane, int kindCode, int width,
                                              int height) {
  width = std::clamp(width <= 0 ? kDefaultPreview : width, 1, kLargestPreview);
  height = std::clamp(height <= 0 ? kDefaultPreview : height, 1, kLargestPreview);
  const VolumeGeometry& g = volume.Geometry();
  const Vec3 normal = Normalised(plane.Normal());
  const Vec3 centre = CentreOf(volume) + plane.Position * normal;
  msg::MprProjectionRecord r;
  r.SliceThickness = plane.Thickness > 0 ? plane.Thickness : std::min({g.ColumnSpacing, g.RowSpacing, g.SliceSpacing});
  double scale = 1;
  r.Previews[0] = Preview(volume, centre, plane.Right, plane.Down, normal, plane.Thickness, plane.Kind, plane, width,
                          height, scale);
  r.Previews[0].Kind = kindCode;
  // Edge-on views: along the plane's rows with the normal downwards, and along the normal
  // with the plane's columns downwards. The plane runs through the middle of each.
  const double reach = ReachOf(volume, normal);
  const double before = reach + plane.Position, after = reach - plane.Position;
  r.Previews[1] = Preview(volume, centre, plane.Right, normal, Cross(plane.Right, normal), 0, plane.Kind, plane, width,
                          height, scale);
  r.PixelSize2 = 1 / scale;
  r.Previews[1].Kind = KindOfNormal(Cross(plane.Right, normal));
  r.Previews[1].Line[0] = 0, r.Previews[1].Line[1] = height / 2.0;
  r.Previews[1].Line[2] = width, r.Previews[1].Line[3] = height / 2.0;
  r.Previews[1].FirstExtent = before * scale;
  r.Previews[1].SecondExtent = after * scale;
  r.Previews[2] = Preview(volume, centre, normal, plane.Down, Cross(normal, plane.Down), 0, plane.Kind, plane, width,
                          height, scale);
  r.PixelSize3 = 1 / scale;
  r.Previews[2].Kind = KindOfNormal(Cross(normal, plane.Down));
  r.Previews[2].Line[0] = width / 2.0, r.Previews[2].Line[1] = 0;
  r.Previews[2].Line[2] = width / 2.0, r.Previews[2].Line[3] = height;
  r.Previews[2].FirstExtent = before * scale;
  r.Previews[2].SecondExtent = after * scale;
  (void)g;
  return r;
}

bool SeriesRun::Start(const msg::MprSeriesRequest& request, std::shared_ptr<const Volume> volume,
                      const SlabView& plane, std::string& reason) {
  if (running_) {
    reason = "a series is being computed";
    return false;
  }
  const std::string folder(request.Folder, strnlen(request.Folder, sizeof request.Folder));
  std::error_code ec;
  if (!volume) reason = "the stack is no volume";
  else if (request.Slices <= 0) reason = "no slices asked for";
  else if (request.Slices > 1 && !(request.SliceSpacing > 0)) reason = "the slice spacing is not positive";
  else if (!std::isfinite(request.FirstBoundary) || !std::isfinite(request.SliceSpacing)) reason = "the slab is not a number";
  else if (folder.empty() || !fs::is_directory(folder, ec)) reason = "the folder \"" + folder + "\" does not exist";
  if (!reason.empty()) return false;
  volume_ = std::move(volume);
  plane_ = plane;
  folder_ = folder;
  first_ = -std::abs(request.FirstBoundary);
  spacing_ = request.SliceSpacing;
  slices_ = request.Slices;
  next_ = 0;
  running_ = true;
  return true;
}

std::string SeriesRun::SlicePath(int index) const {
  char name[16];
  std::snprintf(name, sizeof name, "%08X", uint32_t(index));
  return (fs::path(folder_) / name).string();
}

SeriesSlice SeriesRun::SliceAt(int index) const {
  const VolumeGeometry& g = volume_->Geometry();
  const Vec3 normal = Normalised(plane_.Normal());
  const PlaneImage image = PlaneImageOf(*volume_, plane_, plane_.Position + first_ + index * spacing_,
                                       WrittenPixelSpacing(std::min(g.ColumnSpacing, g.RowSpacing)));
  SeriesSlice s;
  s.PixelMm = image.PixelMm;
  s.Columns = image.Columns;
  s.Rows = image.Rows;
  s.Position = image.Position;
  s.Location = Dot(image.Centre, normal);
  // The stack positions the slab reaches: the slices between the lowest and highest voxel
  // index of the slab's corners.
  double lowest = 1e300, highest = -1e300;
  for (int cx = 0; cx < 2; ++cx)
    for (int cy = 0; cy < 2; ++cy)
      for (int cz = -1; cz <= 1; cz += 2) {
        const Vec3 p = s.Position + (cx * (s.Columns - 1) * s.PixelMm) * plane_.Right +
                       (cy * (s.Rows - 1) * s.PixelMm) * plane_.Down + (cz * plane_.Thickness / 2) * normal;
        double i, j, k;
        volume_->IndexOf(p, i, j, k);
        lowest = std::min(lowest, k);
        highest = std::max(highest, k);
      }
  const int k0 = std::clamp(int(std::floor(lowest)), 0, g.Slices - 1);
  const int k1 = std::clamp(int(std::ceil(highest)), 0, g.Slices - 1);
  int first = g.Order[size_t(k0)], last = first;
  for (int k = k0; k <= k1; ++k) {
    first = std::min(first, g.Order[size_t(k)]);
    last = std::max(last, g.Order[size_t(k)]);
  }
  s.FirstSource = first;
  s.SourceCount = last - first + 1;
  return s;
}

void SeriesRun::Step() {
  if (!running_) return;
  const SeriesSlice s = SliceAt(next_);
  SlabGrid grid;
  grid.Width = s.Columns;
  grid.Height = s.Rows;
  grid.Origin = s.Position;
  grid.StepX = s.PixelMm * plane_.Right;
  grid.StepY = s.PixelMm * plane_.Down;
  std::vector<float> values(size_t(s.Columns) * size_t(s.Rows));
  ProjectSlab(*volume_, grid, Normalised(plane_.Normal()), plane_.Thickness, plane_.Kind, values.data());
  // Outside the volume the slice shows the volume's lowest value.
  const float outside = float(volume_->Minimum());
  std::vector<uint8_t> pixels(values.size() * 2);
  for (size_t n = 0; n < values.size(); ++n) {
    const float v = std::isnan(values[n]) ? outside : values[n];
    const auto word = uint16_t(int16_t(std::clamp<long>(std::lround(v), -32768, 32767)));
    pixels[2 * n] = uint8_t(word & 0xFF);
    pixels[2 * n + 1] = uint8_t(word >> 8);
  }

  ORN_vistrel::TanSecondaryMprData data;
  ORN_vistrel::IPixelMacro& m = *data.FPixelMacro;
  m.SetRows(int16_t(s.Rows));
  m.SetColumns(int16_t(s.Columns));
  m.SetSamplesPerPixel(1);
  m.SetBitsAllocated(16);
  m.SetBitsStored(16);
  m.SetHighBit(15);
  m.SetPixelRepresentation(1);
  m.SetPhotometricInterpretation("MONOCHROME2");
  ORN_vistrel::IImagePlane& p = *data.FImagePlane;
  p.FPosition->SetX(s.Position.X), p.FPosition->SetY(s.Position.Y), p.FPosition->SetZ(s.Position.Z);
  p.FOrientation->FRowVector->SetX(plane_.Right.X), p.FOrientation->FRowVector->SetY(plane_.Right.Y),
      p.FOrientation->FRowVector->SetZ(plane_.Right.Z);
  p.FOrientation->FColumnVector->SetX(plane_.Down.X), p.FOrientation->FColumnVector->SetY(plane_.Down.Y),
      p.FOrientation->FColumnVector->SetZ(plane_.Down.Z);
  p.FPixelSpacing->SetRowSpacing(s.PixelMm);
  p.FPixelSpacing->SetColumnSpacing(s.PixelMm);
  p.SetSliceThickness(plane_.Thickness);
  p.SetSliceLocation(s.Location);
  data.FSourceImageIndxes->SetFirst(s.FirstSource);
  data.FSourceImageIndxes->SetCount(s.SourceCount);
  data.FWindowLevel->SetWidth(plane_.Width);
  data.FWindowLevel->SetCenter(plane_.Centre);
  data.FPixelData->Assign(pixels.data(), uint32_t(pixels.size()));

  // Written to an unnamed temporary that takes the slice's name when complete and on the disk:
  // the reader never sees half a file.
  const std::string path = SlicePath(next_);
  platform::SafeFileWrite slice(path);
  bool written = slice.CreateClosed();
  std::error_code ec;
  if (written) {
    std::ofstream out(slice.Name(), std::ios::binary | std::ios::trunc);
    written = out && data.Write(out);
    out.close();
    written = written && !out.fail();
    if (!written) ec = std::error_code(errno, std::generic_category());  // the failing write's reason
  }
  if (written) written = slice.Commit();
  if (!written) {
    // The reason of the step that failed: the write's, else the temporary's own.
    const std::string sliceReason = slice.Failure().Text();
    const std::string reason = ec ? platform::ErrorTextC(ec.value()) : !sliceReason.empty() ? sliceReason : "the system gave no reason";
    std::fprintf(stderr, "Pixtrane: the slice \"%s\" cannot be written: %s\n", path.c_str(), reason.c_str());
    End("error");
    return;
  }
  if (++next_ == slices_) End("success");
}

void SeriesRun::Cancel() {
  if (running_) End("cancel");
}

void SeriesRun::End(const char* marker) {
  running_ = false;
  volume_.reset();
  // Made as every file is (SafeFileWrite), as the print run makes its markers: a link planted at
  // the name is replaced, never written through. A run ends once, so it makes one marker.
  const std::string path = (fs::path(folder_) / marker).string();
  platform::FileFailure failure;
  if (!platform::WriteFileSafely(path, {}, &failure))
    std::fprintf(stderr, "Pixtrane: the marker \"%s\" cannot be written: %s\n", path.c_str(), failure.Text().c_str());
}

}  // namespace ORN_engine::mpr
