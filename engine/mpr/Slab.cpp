#include "engine/mpr/Slab.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "engine/Renderer.h"

namespace ORN_engine::mpr {

namespace {
constexpr int kMostSamples = 1024;
constexpr size_t kWorthThreads = 64 * 1024;  // samples below which one thread draws
constexpr unsigned kMostThreads = 8;
constexpr uint32_t kBlack = 0xFF000000u;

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

void ProjectSlab(const Volume& volume, const SlabGrid& grid, Vec3 normal, double thickness, Projection kind,
                 float* values) {
  const VolumeGeometry& g = volume.Geometry();
  double offsets[kMostSamples], weights[kMostSamples];
  const int n = SlabSamples(volume, thickness, offsets, weights, kMostSamples);
  std::vector<Vec3> along(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) along[size_t(k)] = IndexStep(g, offsets[k] * normal);

  const Vec3 stepX = IndexStep(g, grid.StepX), stepY = IndexStep(g, grid.StepY);
  double i0, j0, k0;
  volume.IndexOf(grid.Origin, i0, j0, k0);
  const Vec3 origin{i0, j0, k0};
  const float lowest = float(volume.Minimum());
  const bool average = kind == Projection::Average || kind == Projection::WeightedAverage;
  auto rows = [&](int firstRow, int endRow) {
  for (int y = firstRow; y < endRow; ++y) {
    float* row = values + size_t(y) * size_t(grid.Width);
    const Vec3 rowStart = origin + double(y) * stepY;
    for (int x = 0; x < grid.Width; ++x) {
      const Vec3 p = rowStart + double(x) * stepX;
      double sum = 0, weightSum = 0;
      float best = 0;
      int inside = 0;
      for (int k = 0; k < n; ++k) {
        const Vec3& a = along[size_t(k)];
        float v;
        if (!volume.Sample(p.X + a.X, p.Y + a.Y, p.Z + a.Z, v)) continue;
        switch (kind) {
          case Projection::Average:
            sum += v;
            weightSum += 1;
            break;
          case Projection::WeightedAverage:
            sum += weights[k] * v;
            weightSum += weights[k];
            break;
          case Projection::Maximum:
            best = inside == 0 ? v : std::max(best, v);
            break;
          case Projection::WeightedMaximum: {
            // Away from the centre plane values are drawn toward the volume's lowest one.
            const float w = float(lowest + weights[k] * (v - lowest));
            best = inside == 0 ? w : std::max(best, w);
            break;
          }
        }
        ++inside;
      }
      if (inside == 0 || (average && !(weightSum > 0)))
        row[x] = std::nanf("");
      else
        row[x] = average ? float(sum / weightSum) : best;
    }
  }
  };
  // Bands of rows on several threads once the picture is worth it; each writes its own rows.
  const size_t work = size_t(grid.Width) * size_t(grid.Height) * size_t(n);
  const int threads = work < kWorthThreads ? 1 : int(std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads));
  if (threads == 1) {
    rows(0, grid.Height);
    return;
  }
  std::vector<std::thread> band;
  for (int t = 1; t < threads; ++t)
    band.emplace_back(rows, grid.Height * t / threads, grid.Height * (t + 1) / threads);
  rows(0, grid.Height / threads);
  for (std::thread& b : band) b.join();
}

void RenderSlab(const Volume& volume, const SlabView& view, uint32_t* out, int stride, int left, int top, int width,
                int height) {
  if (width <= 0 || height <= 0) return;
  const double scale = ScaleOf(volume, view, width, height);
  const Vec3 normal = Normalised(view.Normal());
  const Vec3 centre = CentreOf(volume) + view.Position * normal;
  // Screen pixel (x, y) shows the point under its centre, (x + 0.5, y + 0.5) from the corner.
  SlabGrid grid;
  grid.Width = width;
  grid.Height = height;
  grid.StepX = (1 / scale) * view.Right;
  grid.StepY = (1 / scale) * view.Down;
  grid.Origin = centre + ((0.5 - width / 2.0 - view.PanX) / scale) * view.Right +
                ((0.5 - height / 2.0 - view.PanY) / scale) * view.Down;
  std::vector<float> values(size_t(width) * size_t(height));
  ProjectSlab(volume, grid, normal, view.Thickness, view.Kind, values.data());
  for (int y = 0; y < height; ++y) {
    uint32_t* row = out + size_t(top + y) * size_t(stride) + size_t(left);
    const float* v = values.data() + size_t(y) * size_t(width);
    for (int x = 0; x < width; ++x) {
      if (std::isnan(v[x])) {
        row[x] = kBlack;
        continue;
      }
      int grey = std::clamp(int(std::floor(LinearWindow(v[x], view.Centre, view.Width) + 0.5)), 0, 255);
      if (view.Inverse) grey = 255 - grey;
      row[x] = kBlack | uint32_t(grey) << 16 | uint32_t(grey) << 8 | uint32_t(grey);
    }
  }
}

}  // namespace ORN_engine::mpr
