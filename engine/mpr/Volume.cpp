/*
 * Checks that a stack's image headers describe evenly spaced parallel slices, then decodes the
 * images into one block of float modality values. CheckVolume runs first: it fills the geometry,
 * including the order of the slices along the normal. Build relies on that geometry to place each
 * decoded image, and several threads share the decoding through two atomic counters. IndexOf turns
 * patient points into voxel indexes with the same axes, origin and spacings.
 */
#include "engine/mpr/Volume.h"

#include <atomic>
#include <cmath>
#include <exception>
#include <new>

#include "engine/mpr/WorkerThreads.h"
#include "platform/process/Thread.h"
#include "platform/text/CForm.h"

namespace ORN_engine::mpr {

namespace {
// Tolerances of the volume check: cosines, spacings and positions in mm.
constexpr double kCosineTolerance = 1e-3, kSpacingTolerance = 1e-3, kShiftTolerance = 0.05;
constexpr int kMostDecoders = 8;  // threads that decode slices into the volume

std::string Mm(double v) { return platform::FormatC("%.3g mm", v); }

Vec3 PositionOf(const ImageHeader& h) { return {h.Position[0], h.Position[1], h.Position[2]}; }
}  // namespace

// A zero vector comes back unchanged rather than divided by zero; CheckVolume counts on this to
// notice an orientation without a direction.
Vec3 Normalised(Vec3 a) {
  const double n = std::sqrt(Dot(a, a));
  return n > 0 ? (1.0 / n) * a : a;
}

// `reason` must be empty on entry, because the loop over the headers takes any text in it as a
// refusal. The geometry is complete only when the result is true.
bool CheckVolume(const std::vector<ImageHeader>& headers, VolumeGeometry& g, std::string& reason) {
  g = VolumeGeometry{};
  if (headers.size() < 2) {
    reason = "fewer than two images";
    return false;
  }
  const ImageHeader& first = headers[0];
  // The first image is compared with itself too, so its own error, colour and plane are checked.
  // Comparing with the first image rather than the previous one keeps small differences from
  // adding up along the stack.
  for (size_t n = 0; n < headers.size(); ++n) {
    const ImageHeader& h = headers[n];
    const std::string which = "image " + std::to_string(n + 1);
    if (!h.Error.empty()) reason = which + " cannot be read: " + h.Error;
    else if (!h.Grey()) reason = which + " is not a grey image";
    else if (!h.HasPlane) reason = which + " has no position or orientation";
    else if (h.Columns != first.Columns || h.Rows != first.Rows) reason = which + " differs in size";
    else if (h.FrameOfReferenceUid != first.FrameOfReferenceUid) reason = which + " lies in another frame of reference";
    else if (std::abs(h.Spacing[0] - first.Spacing[0]) > kSpacingTolerance ||
             std::abs(h.Spacing[1] - first.Spacing[1]) > kSpacingTolerance)
      reason = which + " differs in pixel spacing";
    else {
      for (int c = 0; c < 6; ++c)
        if (std::abs(h.Orientation[c] - first.Orientation[c]) > kCosineTolerance) reason = which + " differs in orientation";
    }
    if (!reason.empty()) return false;
  }
  g.Columns = first.Columns;
  g.Rows = first.Rows;
  g.Slices = int(headers.size());
  g.Row = Normalised({first.Orientation[0], first.Orientation[1], first.Orientation[2]});
  g.Column = Normalised({first.Orientation[3], first.Orientation[4], first.Orientation[5]});
  g.Normal = Normalised(Cross(g.Row, g.Column));
  // The normal's squared length is about 1 or exactly 0. A zero row or column passes the cosine
  // test with a product of 0, and only the second test refuses it.
  if (std::abs(Dot(g.Row, g.Column)) > kCosineTolerance || Dot(g.Normal, g.Normal) < 0.5) {
    reason = "the orientation's row and column are not perpendicular";
    return false;
  }
  g.RowSpacing = first.Spacing[0];
  g.ColumnSpacing = first.Spacing[1];
  // Written as a negation so that NaN is refused as well.
  if (!(g.RowSpacing > 0 && g.ColumnSpacing > 0)) {
    reason = "the pixel spacing is not positive";
    return false;
  }

  // Slices in order along the normal; they must follow one another straight and evenly.
  g.Order.resize(headers.size());
  // Positions 10, 0 and 5 mm along the normal give the order 1, 2, 0. From here on k counts slices
  // in this order, while headers are still found by stack index.
  for (size_t n = 0; n < headers.size(); ++n) g.Order[n] = int(n);
  std::stable_sort(g.Order.begin(), g.Order.end(), [&](int a, int b) {
    return Dot(PositionOf(headers[size_t(a)]), g.Normal) < Dot(PositionOf(headers[size_t(b)]), g.Normal);
  });
  const Vec3 p0 = PositionOf(headers[size_t(g.Order.front())]);
  const double extent = Dot(PositionOf(headers[size_t(g.Order.back())]) - p0, g.Normal);
  // The mean gap: five slices over 10 mm lie 2.5 mm apart. At least two images are certain here,
  // so the divisor is not zero.
  g.SliceSpacing = extent / double(g.Slices - 1);
  if (!(g.SliceSpacing > kShiftTolerance)) {
    reason = "the images share one position";
    return false;
  }
  std::vector<double> along(size_t(g.Slices));
  for (int k = 0; k < g.Slices; ++k) {
    const Vec3 d = PositionOf(headers[size_t(g.Order[size_t(k)])]) - p0;
    along[size_t(k)] = Dot(d, g.Normal);
    // What remains of the offset once its part along the normal is taken away: with normal (0, 0,
    // 1), an offset of (0.3, 0, 5) leaves 0.3 mm, which is refused.
    const Vec3 aside = d - along[size_t(k)] * g.Normal;
    const double shift = std::sqrt(Dot(aside, aside));
    if (shift > kShiftTolerance) {
      reason = "slice " + std::to_string(k + 1) + " is shifted " + Mm(shift) +
               " across the normal (a tilted gantry or a moved table)";
      return false;
    }
  }
  // Must come before the gap test, where a shared position would make the smallest gap almost zero
  // and put the blame on the other slices.
  for (int k = 1; k < g.Slices; ++k) {
    if (along[size_t(k)] - along[size_t(k - 1)] < kShiftTolerance) {
      reason = "two images share the position " + Mm(along[size_t(k)]) + " along the normal";
      return false;
    }
  }
  // Gaps are measured against the smallest one, which is what a missing slice leaves out.
  double smallest = along[1] - along[0];
  for (int k = 1; k < g.Slices; ++k) smallest = std::min(smallest, along[size_t(k)] - along[size_t(k - 1)]);
  for (int k = 1; k < g.Slices; ++k) {
    const double gap = along[size_t(k)] - along[size_t(k - 1)];
    // With a smallest gap of 5 mm the allowance is 0.05 + 0.05 = 0.1 mm: a gap of 5.08 passes, and
    // one of 10 is refused.
    if (gap - smallest > 0.01 * smallest + kShiftTolerance) {
      reason = "uneven slice spacing: a gap of " + Mm(gap) + " before slice " + std::to_string(k + 1) + " where " +
               Mm(smallest) + " is expected";
      return false;
    }
  }
  g.Origin = p0;
  return true;
}

// The geometry must come from CheckVolume for these same headers, since its order indexes them
// unchecked. `decode` is called from several threads at once.
std::unique_ptr<Volume> Volume::Build(const VolumeGeometry& geometry, const std::vector<ImageHeader>& headers,
                                      const Decoder& decode, std::string& reason) {
  auto volume = std::unique_ptr<Volume>(new Volume);
  volume->geometry_ = geometry;
  const size_t plane = size_t(geometry.Columns) * size_t(geometry.Rows);
  const int slices = geometry.Slices;
  // Mapped, not yet made: each slice is written whole below, so its pages are first touched by
  // the thread that decodes it.
  volume->values_ = platform::AllocateLargeBuffer<float>(plane * size_t(slices));
  if (!volume->values_) {
    reason = "the volume does not fit in memory";
    return nullptr;
  }
  volume->count_ = plane * size_t(slices);

  // Slices are decoded on several threads, each taking the next slice not yet taken. After a
  // failure only slices before it are still decoded: the lowest one that fails is told.
  struct Slice {
    double Minimum = 0, Maximum = 0;
    bool Failed = false;
    std::string Error;
  };
  // One entry per slice, so the threads write their results without a lock.
  std::vector<Slice> done(static_cast<size_t>(slices));
  // With no failure `firstFailed` stays at the slice count and simply ends the loop.
  std::atomic<int> next{0}, firstFailed{slices};
  auto work = [&] {
    for (int k = next++; k < firstFailed; k = next++) {
      const int index = geometry.Order[size_t(k)];
      const ImageHeader& h = headers[size_t(index)];
      Slice& slice = done[size_t(k)];
      std::shared_ptr<DecodedImage> image;
      try {
        image = decode(index, slice.Error);
      } catch (const std::exception& e) {
        slice.Error = e.what();  // on a thread of its own it would end the engine
      }
      // The size must match exactly, as the loops below read `plane` values without further
      // checks.
      if (!image || image->Colour || image->Values.size() != plane) {
        slice.Failed = true;
        int f = firstFailed;
        // Lowers `firstFailed` to k unless a lower slice is already there; a failed exchange
        // reloads f. If slice 4 is stored when slice 7 fails, 7 < 4 is false and 4 stays.
        while (k < f && !firstFailed.compare_exchange_weak(f, k)) {
        }
        continue;
      }
      float* out = volume->values_.get() + size_t(k) * plane;
      const int32_t* in = image->Values.data();
      if (h.ModalityLut.Empty()) {
        // Slope and intercept are the image's own, so slices scaled differently still end up in
        // comparable values.
        const double slope = h.Slope, intercept = h.Intercept;
        for (size_t n = 0; n < plane; ++n) out[n] = float(in[n] * slope + intercept);
      } else {
        for (size_t n = 0; n < plane; ++n) out[n] = float(ModalityValue(h, in[n]));
      }
      slice.Minimum = image->Minimum;
      slice.Maximum = image->Maximum;
    }
  };
  // 16 processors and 5 slices give 5 threads; 16 and 200 give 8.
  const int threads = std::clamp(int(platform::ProcessorsForThisProcess()), 1, std::min(kMostDecoders, slices));
  RunOnThreads(threads, work);

  // Going upwards meets the lowest failure first and returns before any slice that was skipped
  // because of it. The message gives the image's number in the stack, not its place along the
  // normal.
  for (int k = 0; k < slices; ++k) {
    const Slice& slice = done[size_t(k)];
    if (slice.Failed) {
      const int index = geometry.Order[size_t(k)];
      reason = "image " + std::to_string(index + 1) + " cannot be decoded" +
               (slice.Error.empty() ? "" : ": " + slice.Error);
      return nullptr;
    }
    // Slice 0 sets the range, otherwise the initial 0 would count as a value.
    volume->minimum_ = k == 0 ? slice.Minimum : std::min(volume->minimum_, slice.Minimum);
    volume->maximum_ = k == 0 ? slice.Maximum : std::max(volume->maximum_, slice.Maximum);
  }
  volume->maxI_ = geometry.Columns - 1 + kEdge;
  volume->maxJ_ = geometry.Rows - 1 + kEdge;
  volume->maxK_ = geometry.Slices - 1 + kEdge;
  // For 512 columns this is 511, and a positive margin keeps the truncated index at 510 or less,
  // so its neighbour exists.
  volume->interiorI_ = geometry.Columns > 1 ? geometry.Columns - 1 : -1;
  volume->interiorJ_ = geometry.Rows > 1 ? geometry.Rows - 1 : -1;
  volume->interiorK_ = geometry.Slices > 1 ? geometry.Slices - 1 : -1;
  return volume;
}

// Projects the offset on each axis: 10 mm along Row at a column spacing of 0.5 gives i = 20.
// Nothing is clamped, so points outside give indexes outside, which Sample refuses.
void Volume::IndexOf(Vec3 p, double& i, double& j, double& k) const {
  const Vec3 d = p - geometry_.Origin;
  i = Dot(d, geometry_.Row) / geometry_.ColumnSpacing;
  j = Dot(d, geometry_.Column) / geometry_.RowSpacing;
  k = Dot(d, geometry_.Normal) / geometry_.SliceSpacing;
}

}  // namespace ORN_engine::mpr
