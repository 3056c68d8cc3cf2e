#include "engine/mpr/Slab.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/Renderer.h"
#include "engine/mpr/AlignedSlab.h"
#include "engine/mpr/GreyLevels.h"
#include "engine/mpr/ObliqueSlab.h"
#include "engine/mpr/ShearWarpSlab.h"
#include "engine/mpr/WorkerThreads.h"
#include "platform/process/Thread.h"

namespace ORN_engine::mpr {

namespace {
constexpr size_t kWorthThreads = 64 * 1024;  // samples below which one thread draws
constexpr unsigned kMostThreads = 8;
constexpr int kRowsPerRun = 4;
// Rows of a run of a picture along the voxel axes: long enough for its rows to share the
// voxel rows they lie between, and for a slab longer still (each run reads the planes at its
// ends again: a third more of a thick slab's voxels at 16 rows); short enough to leave a
// thousand rows in runs for eight threads.
constexpr int kAlignedRowsPerRun = 16, kAlignedSlabRowsPerRun = 32;
constexpr int kLargestImage = 4096;  // pixels a side of a plane as an image
// Rows of a drag's projection on the voxel slices taken together: neighbouring rows read the same
// voxel rows of a slice.
constexpr int kShearedRowsPerRun = 8;

double PixelMm(const VolumeGeometry& g) { return std::min(g.ColumnSpacing, g.RowSpacing); }

// A direction in patient space as a step in voxel indexes.
Vec3 IndexStep(const VolumeGeometry& g, Vec3 d) {
  return {Dot(d, g.Row) / g.ColumnSpacing, Dot(d, g.Column) / g.RowSpacing, Dot(d, g.Normal) / g.SliceSpacing};
}
}  // namespace

Vec3 CentreOf(const Volume& volume) {
  const VolumeGeometry& g = volume.Geometry();
  return g.Origin + (0.5 * (g.Columns - 1) * g.ColumnSpacing) * g.Row + (0.5 * (g.Rows - 1) * g.RowSpacing) * g.Column +
         (0.5 * (g.Slices - 1) * g.SliceSpacing) * g.Normal;
}

double ReachOf(const Volume& volume, Vec3 direction) {
  const VolumeGeometry& g = volume.Geometry();
  const Vec3 d = Normalised(direction);
  return 0.5 * ((g.Columns - 1) * g.ColumnSpacing * std::abs(Dot(d, g.Row)) +
                (g.Rows - 1) * g.RowSpacing * std::abs(Dot(d, g.Column)) +
                (g.Slices - 1) * g.SliceSpacing * std::abs(Dot(d, g.Normal)));
}

double ScaleOf(const Volume& volume, const SlabView& view, int width, int height) {
  if (!view.ZoomFits) return view.Zoom / PixelMm(volume.Geometry());
  const double across = 2 * ReachOf(volume, view.Right), down = 2 * ReachOf(volume, view.Down);
  if (width <= 0 || height <= 0) return 1;
  if (!(across > 0) || !(down > 0)) return 1 / PixelMm(volume.Geometry());
  return std::min(width / across, height / down);
}

Vec3 PatientPointOf(const Volume& volume, const SlabView& view, int width, int height, double sx, double sy) {
  const double scale = ScaleOf(volume, view, width, height);
  const Vec3 centre = CentreOf(volume) + view.Position * Normalised(view.Normal());
  return centre + ((sx - width / 2.0 - view.PanX) / scale) * view.Right +
         ((sy - height / 2.0 - view.PanY) / scale) * view.Down;
}

void ScreenPointOf(const Volume& volume, const SlabView& view, int width, int height, Vec3 p, double& sx, double& sy) {
  const double scale = ScaleOf(volume, view, width, height);
  const Vec3 d = p - (CentreOf(volume) + view.Position * Normalised(view.Normal()));
  sx = Dot(d, view.Right) * scale + width / 2.0 + view.PanX;
  sy = Dot(d, view.Down) * scale + height / 2.0 + view.PanY;
}

PlaneImage PlaneImageOf(const Volume& volume, const SlabView& view, double position) {
  return PlaneImageOf(volume, view, position, PixelMm(volume.Geometry()));
}

PlaneImage PlaneImageOf(const Volume& volume, const SlabView& view, double position, double pixelMm) {
  PlaneImage image;
  image.PixelMm = pixelMm;
  image.Columns = std::clamp(int(std::lround(2 * ReachOf(volume, view.Right) / image.PixelMm)) + 1, 1, kLargestImage);
  image.Rows = std::clamp(int(std::lround(2 * ReachOf(volume, view.Down) / image.PixelMm)) + 1, 1, kLargestImage);
  image.Centre = CentreOf(volume) + position * Normalised(view.Normal());
  image.Position = image.Centre - (0.5 * (image.Columns - 1) * image.PixelMm) * view.Right -
                   (0.5 * (image.Rows - 1) * image.PixelMm) * view.Down;
  return image;
}

int SlabSamples(const Volume& volume, double thickness, double* offsets, double* weights, int most) {
  const VolumeGeometry& g = volume.Geometry();
  if (!(thickness > 0)) {
    offsets[0] = 0;
    weights[0] = 1;
    return 1;
  }
  const double step = std::min({g.ColumnSpacing, g.RowSpacing, g.SliceSpacing});
  const int n = std::clamp(int(std::ceil(thickness / step - 1e-9)), 1, most);
  for (int k = 0; k < n; ++k) {
    offsets[k] = -thickness / 2 + (k + 0.5) * thickness / n;
    weights[k] = 1 - std::abs(offsets[k]) / (thickness / 2);
  }
  return n;
}

namespace {
// What every row of one picture shares: the grid and the slab's samples in voxel indexes.
struct SlabRows {
  Vec3 origin, stepX, stepY;
  int width = 0, n = 0;
  double weights[kMostSlabSamples];
  Vec3 along[kMostSlabSamples];
  // The picture's columns, rows and slab along three voxel axes: rows in runs, taken apart.
  bool aligned = false;
  AlignedSlab alongAxes;
  // Otherwise (the plane or the slab along no voxel axis): the samples taken layer by layer
  // along each row.
  ObliqueSlab layers;
};

void SetUp(const Volume& volume, const SlabGrid& grid, Vec3 normal, double thickness, Projection kind,
           SlabRows& s) {
  const VolumeGeometry& g = volume.Geometry();
  double offsets[kMostSlabSamples];
  s.n = SlabSamples(volume, thickness, offsets, s.weights, kMostSlabSamples);
  for (int k = 0; k < s.n; ++k) s.along[k] = IndexStep(g, offsets[k] * normal);
  s.stepX = IndexStep(g, grid.StepX);
  s.stepY = IndexStep(g, grid.StepY);
  volume.IndexOf(grid.Origin, s.origin.X, s.origin.Y, s.origin.Z);
  s.width = grid.Width;
  s.aligned = s.alongAxes.SetUp(volume, s.origin, s.stepX, s.stepY, s.along, s.weights, s.n, s.width, kind);
  if (!s.aligned) s.layers.SetUp(volume, s.origin, s.stepX, s.stepY, s.along, s.weights, s.n, s.width, kind);
}

// Runs `rows(first, end)` over [0, height) in runs of a few rows; once the work (samples)
// is worth it several threads take the next run as they finish theirs, so a thread slowed by
// the machine's other work, or rows that miss the volume, leave none of them waiting.
template <class Rows>
void InRuns(int height, int rowsPerRun, size_t work, const Rows& rows) {
  // The process's processors, asked once: not a system call for every picture of a drag.
  static const unsigned processors = platform::ProcessorsForThisProcess();
  const int threads = work < kWorthThreads ? 1 : int(std::clamp(processors, 1u, kMostThreads));
  if (threads == 1 || height < 2 * rowsPerRun) {
    for (int first = 0; first < height; first += rowsPerRun) rows(first, std::min(height, first + rowsPerRun));
    return;
  }
  std::atomic<int> next{0};
  auto take = [&] {
    for (int first = next.fetch_add(rowsPerRun); first < height; first = next.fetch_add(rowsPerRun))
      rows(first, std::min(height, first + rowsPerRun));
  };
  RunOnThreads(threads, take);
}

int RowsPerRun(const SlabRows& s) {
  // Rows that share nothing: short runs (a tilted slab's rows read nearly the voxels of the row before: long).
  if (!s.aligned || (s.alongAxes.Tilted() && s.n == 1)) return kRowsPerRun;
  return s.n > 1 ? kAlignedSlabRowsPerRun : kAlignedRowsPerRun;
}

// Rows [first, end) of the slab's projection into `values` (row `first` first).
void ProjectRows(const SlabRows& s, int first, int end, float* values) {
  if (s.aligned) s.alongAxes.ProjectRows(first, end, values);
  else s.layers.ProjectRows(first, end, values);
}
}  // namespace

void ProjectSlab(const Volume& volume, const SlabGrid& grid, Vec3 normal, double thickness, Projection kind,
                 float* values) {
  auto s = std::make_unique<SlabRows>();
  SetUp(volume, grid, normal, thickness, kind, *s);
  InRuns(grid.Height, RowsPerRun(*s),
         size_t(grid.Width) * size_t(grid.Height) * size_t(s->n), [&](int first, int end) {
           ProjectRows(*s, first, end, values + size_t(first) * size_t(grid.Width));
         });
}

bool RenderSlab(const Volume& volume, const SlabView& view, uint32_t* out, int stride, int left, int top, int width,
                int height, bool moving) {
  if (width <= 0 || height <= 0) return false;
  const double scale = ScaleOf(volume, view, width, height);
  const Vec3 normal = Normalised(view.Normal());
  // Screen pixel (x, y) shows the point under its centre, (x + 0.5, y + 0.5) from the corner.
  SlabGrid grid;
  grid.Width = width;
  grid.Height = height;
  grid.StepX = (1 / scale) * view.Right;
  grid.StepY = (1 / scale) * view.Down;
  grid.Origin = PatientPointOf(volume, view, width, height, 0.5, 0.5);
  auto s = std::make_unique<SlabRows>();
  SetUp(volume, grid, normal, view.Thickness, view.Kind, *s);
  const GreyLevels levels(view.Centre, view.Width);
  if (moving && !s->aligned) {
    // The calling thread's: its projection's memory kept from one picture of a drag to the next
    // (the runs' threads reach it through the pointer, not their own).
    thread_local ShearWarpSlab kept;
    ShearWarpSlab* const sheared = &kept;
    if (sheared->SetUp(volume, view, width, height)) {
      InRuns(sheared->Rows(), kShearedRowsPerRun, sheared->Work(),
             [sheared](int first, int end) { sheared->ProjectRows(first, end); });
      InRuns(height, kRowsPerRun, size_t(width) * size_t(height), [&, sheared](int first, int end) {
        thread_local std::vector<float> values;
        values.resize(size_t(end - first) * size_t(width));
        sheared->WarpRows(first, end, values.data());
        for (int y = first; y < end; ++y)
          levels.Pixels(values.data() + size_t(y - first) * size_t(width), width, view.Inverse,
                        out + size_t(top + y) * size_t(stride) + size_t(left));
      });
      return true;
    }
  }
  // Each run's rows are projected and windowed straight into the picture.
  InRuns(height, RowsPerRun(*s), size_t(width) * size_t(height) * size_t(s->n),
         [&](int first, int end) {
    thread_local std::vector<float> values;  // the threads are kept: so is this
    values.resize(size_t(end - first) * size_t(width));
    ProjectRows(*s, first, end, values.data());
    for (int y = first; y < end; ++y)
      levels.Pixels(values.data() + size_t(y - first) * size_t(width), width, view.Inverse,
                    out + size_t(top + y) * size_t(stride) + size_t(left));
  });
  return false;
}

}  // namespace ORN_engine::mpr
