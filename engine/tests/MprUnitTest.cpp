// Without an engine process: the volume check's verdicts and reasons over stacks of headers,
// the volume built on several threads, the slab's projections against plain sampling, and
// the projection record read back, whole and cut at every field.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>

#include "derived/mpr/MprImageObject.h"
#include "derived/mpr/SecondaryMprData.h"
#include "engine/TextDrawing.h"
#include "engine/Renderer.h"
#include "engine/mpr/Avx2.h"
#include "engine/tests/Avx2Switch.h"
#include "engine/mpr/GreyLevels.h"
#include "engine/mpr/ReconstructionOverlay.h"
#include "engine/mpr/SecondaryMprSeries.h"
#include "engine/mpr/ShearWarpSlab.h"
#include "engine/mpr/Slab.h"
#include "engine/mpr/Volume.h"
#include "engine/mpr/WorkerThreads.h"
#include "platform/text/CForm.h"
#include "protocol/MprRecords.h"

namespace ORN_engine::mpr {
namespace {

namespace msg = ORN_image::engine_msg;

std::vector<ImageHeader> Stack(int n, double spacing) {
  std::vector<ImageHeader> headers(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) {
    ImageHeader& h = headers[size_t(k)];
    h.Columns = 8, h.Rows = 6, h.Samples = 1, h.Photometric = "MONOCHROME2";
    h.HasPlane = true;
    h.Spacing[0] = 0.5, h.Spacing[1] = 0.6;
    h.Position[0] = -4, h.Position[1] = -3, h.Position[2] = spacing * (n - 1 - k);  // last file first
    h.FrameOfReferenceUid = "1.2";
  }
  return headers;
}

TEST(MprVolumeCheck, StacksThatFormAVolumeAndThoseThatDoNot) {
  const struct {
    const char* Name;
    std::function<void(std::vector<ImageHeader>&)> Change;
    const char* Reason;  // empty: a volume
  } cases[] = {
      {"sorted by position", [](auto&) {}, ""},
      {"one image", [](auto& h) { h.resize(1); }, "fewer than two images"},
      {"unreadable", [](auto& h) { h[2].Error = "no pixel data"; }, "image 3 cannot be read: no pixel data"},
      {"colour", [](auto& h) { h[1].Samples = 3; }, "image 2 is not a grey image"},
      {"no plane", [](auto& h) { h[0].HasPlane = false; }, "image 1 has no position or orientation"},
      {"size", [](auto& h) { h[3].Rows = 7; }, "image 4 differs in size"},
      {"frame of reference", [](auto& h) { h[1].FrameOfReferenceUid = "1.3"; }, "image 2 lies in another frame of reference"},
      {"spacing", [](auto& h) { h[1].Spacing[1] = 0.7; }, "image 2 differs in pixel spacing"},
      {"orientation", [](auto& h) { h[2].Orientation[4] = 0.9; }, "image 3 differs in orientation"},
      {"tilt", [](auto& h) { for (size_t k = 0; k < h.size(); ++k) h[k].Position[1] += 0.3 * double(k); },
       "slice 2 is shifted 0.3 mm across the normal (a tilted gantry or a moved table)"},
      {"gap", [](auto& h) { h.erase(h.begin() + 2); },
       "uneven slice spacing: a gap of 2.5 mm before slice 4 where 1.25 mm is expected"},
      {"shared position", [](auto& h) { h[1].Position[2] = h[2].Position[2]; }, "two images share the position"},
      {"all at one place", [](auto& h) { for (auto& i : h) i.Position[2] = 0; }, "the images share one position"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<ImageHeader> headers = Stack(6, 1.25);
    c.Change(headers);
    VolumeGeometry g;
    std::string reason;
    const bool volume = CheckVolume(headers, g, reason);
    EXPECT_EQ(volume, std::string(c.Reason).empty()) << reason;
    EXPECT_EQ(reason.substr(0, std::string(c.Reason).size()), c.Reason);
    if (volume) {
      EXPECT_EQ(g.Order, (std::vector<int>{5, 4, 3, 2, 1, 0}));
      EXPECT_DOUBLE_EQ(g.SliceSpacing, 1.25);
      EXPECT_DOUBLE_EQ(g.ColumnSpacing, 0.6);
      EXPECT_DOUBLE_EQ(g.RowSpacing, 0.5);
    }
  }
}

// Stored values that vary along every axis and from voxel to voxel.
std::shared_ptr<DecodedImage> Decoded(int index, int columns, int rows) {
  auto image = std::make_shared<DecodedImage>();
  image->Columns = columns, image->Rows = rows;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < columns; ++x) image->Values.push_back((x * 37 + y * 91 + index * 53) % 211 - 60 + 5 * x * y);
  image->Minimum = *std::min_element(image->Values.begin(), image->Values.end());
  image->Maximum = *std::max_element(image->Values.begin(), image->Values.end());
  return image;
}

std::unique_ptr<Volume> VolumeOf(std::vector<ImageHeader>& headers, int slices) {
  headers = Stack(slices, 1.25);
  for (ImageHeader& h : headers) h.Columns = 9, h.Rows = 7, h.Slope = 2, h.Intercept = -100;
  VolumeGeometry g;
  std::string reason;
  if (!CheckVolume(headers, g, reason)) return nullptr;
  return Volume::Build(g, headers, [&](int index, std::string&) { return Decoded(index, 9, 7); }, reason);
}

TEST(MprVolume, SlicesDecodedOnThreadsLandInPositionOrderWithModalityValues) {
  std::vector<ImageHeader> headers;
  const auto volume = VolumeOf(headers, 11);
  ASSERT_NE(volume, nullptr);
  // Slice k is stack image 10 - k (the last file lies first); voxel (i, j) of it is that
  // image's stored value at column i, row j through the rescale.
  for (int k = 0; k < 11; ++k) {
    const auto image = Decoded(10 - k, 9, 7);
    for (int j = 0; j < 7; ++j)
      for (int i = 0; i < 9; ++i) {
        float v = 0;
        ASSERT_TRUE(volume->Sample(i, j, k, v));
        EXPECT_EQ(v, float(2 * image->Values[size_t(j * 9 + i)] - 100)) << i << " " << j << " " << k;
      }
  }
  double lowest = 1e9, highest = -1e9;
  for (int index = 0; index < 11; ++index) {
    lowest = std::min(lowest, Decoded(index, 9, 7)->Minimum);
    highest = std::max(highest, Decoded(index, 9, 7)->Maximum);
  }
  // The decoder's extremes are stored values here: the volume keeps what the decoder gives.
  EXPECT_EQ(volume->Minimum(), lowest);
  EXPECT_EQ(volume->Maximum(), highest);
}

TEST(MprVolume, TheLowestSliceThatCannotBeDecodedIsTold) {
  // The stack lies last file first: slice k is image 12 - k, so image 9 comes before image 4.
  const struct {
    const char* Name;
    std::vector<int> Failing;  // stack indexes
    bool Throws;
    const char* Reason;
  } cases[] = {
      {"one", {5}, false, "image 6 cannot be decoded: broken 5"},
      {"two, the later file lies first", {3, 8}, false, "image 9 cannot be decoded: broken 8"},
      {"first and last", {0, 11}, false, "image 12 cannot be decoded: broken 11"},
      {"a decoder that throws", {6}, true, "image 7 cannot be decoded: thrown 6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Several runs: which thread meets which slice first differs between them.
    for (int run = 0; run < 10; ++run) {
      std::vector<ImageHeader> headers = Stack(12, 1.25);
      VolumeGeometry g;
      std::string reason;
      ASSERT_TRUE(CheckVolume(headers, g, reason));
      const auto volume = Volume::Build(
          g, headers,
          [&](int index, std::string& error) -> std::shared_ptr<DecodedImage> {
            if (std::find(c.Failing.begin(), c.Failing.end(), index) == c.Failing.end()) return Decoded(index, 8, 6);
            if (c.Throws) throw std::runtime_error("thrown " + std::to_string(index));
            error = "broken " + std::to_string(index);
            return nullptr;
          },
          reason);
      EXPECT_EQ(volume, nullptr);
      EXPECT_EQ(reason, c.Reason);
    }
  }
}

// The slab's values by plain sampling: each sample's patient point turned into voxel indexes
// and sampled with the box check and clamping.
float PlainSlab(const Volume& volume, Vec3 point, Vec3 normal, double thickness, Projection kind) {
  double offsets[1024], weights[1024];
  const int n = SlabSamples(volume, thickness, offsets, weights, 1024);
  double sum = 0, weightSum = 0;
  float best = 0;
  int inside = 0;
  for (int k = 0; k < n; ++k) {
    double i, j, kk;
    volume.IndexOf(point + offsets[k] * normal, i, j, kk);
    float v;
    if (!volume.Sample(i, j, kk, v)) continue;
    if (kind == Projection::Average) sum += v, weightSum += 1;
    if (kind == Projection::WeightedAverage) sum += weights[k] * v, weightSum += weights[k];
    if (kind == Projection::WeightedMaximum) v = float(volume.Minimum() + weights[k] * (v - volume.Minimum()));
    best = inside++ == 0 ? v : std::max(best, v);
  }
  if (inside == 0) return std::nanf("");
  return kind == Projection::Average || kind == Projection::WeightedAverage ? float(sum / weightSum) : best;
}

// A projection over a grid against plain sampling at each point.
struct PlainComparison {
  int Inside = 0, Outside = 0, Wrong = 0;  // points of the grid
  std::string First;                       // the first wrong point
};
PlainComparison CompareWithPlainSlab(const Volume& volume, const SlabGrid& grid, Vec3 normal, double thickness,
                                     Projection kind, const std::vector<float>& values) {
  PlainComparison seen;
  for (int y = 0; y < grid.Height; ++y)
    for (int x = 0; x < grid.Width; ++x) {
      const float expected = PlainSlab(volume, grid.Origin + x * grid.StepX + y * grid.StepY, normal, thickness, kind);
      const float got = values[size_t(y) * size_t(grid.Width) + size_t(x)];
      (std::isnan(expected) ? seen.Outside : seen.Inside)++;
      if (std::isnan(expected) ? std::isnan(got) : std::abs(got - expected) <= 1e-3) continue;
      if (seen.Wrong++ == 0)
        seen.First = "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(got) + " for " +
                     std::to_string(expected);
    }
  return seen;
}

TEST(MprSlab, ProjectionsEqualPlainSamplingAlongEveryAxisAndAtTheFaces) {
  std::vector<ImageHeader> headers;
  const auto volume = VolumeOf(headers, 11);
  ASSERT_NE(volume, nullptr);
  // 60 slices: a slab along them has more samples inside than a picture along the voxel axes
  // takes at a time.
  std::vector<ImageHeader> deepHeaders;
  const auto deep = VolumeOf(deepHeaders, 60);
  ASSERT_NE(deep, nullptr);
  const struct {
    const char* Name;
    Vec3 Right, Down;
  } planes[] = {
      {"axial: the slab runs along the slices", {1, 0, 0}, {0, 1, 0}},
      {"axial seen from below: back along the slices", {1, 0, 0}, {0, -1, 0}},
      {"coronal: down the columns", {1, 0, 0}, {0, 0, -1}},
      {"coronal from behind: back up the columns", {-1, 0, 0}, {0, 0, -1}},
      {"sagittal: along the rows", {0, 1, 0}, {0, 0, -1}},
      {"turned a quarter: rows down the picture", {0, 1, 0}, {1, 0, 0}},
      {"oblique", {1, 0, 0}, Normalised({0, 1, -1})},
      {"tilted about the columns: rows down the volume's columns", {0, 1, 0}, Normalised({0.3, 0, -1})},
      {"twice oblique", Normalised({2, 1, 0}), Normalised(Cross({0, 0, 1}, Normalised({2, 1, 0})) + Vec3{0, 0, -0.4})},
      {"columns along the slices", {0, 0, 1}, {1, 0, 0}},
      {"columns along the slices, tilted about them", {0, 0, 1}, Normalised({1, 0.4, 0})},
  };
  // A grid through a point off every voxel centre, and a denser one through the volume's
  // centre (a voxel's) in quarter millimetres, whose rows now and then lie on voxel rows; a
  // coarser one whose columns lie more than a slice apart (eight of them reach past eight voxels).
  const struct {
    const char* Name;
    double StepX, StepY, Off, FromX, FromY;
  } grids[] = {{"off the voxels", 0.37, 0.41, 0.3, 15.2, 14.1},
               {"quarter millimetres", 0.25, 0.25, 0, 15, 14},
               {"coarser than the slices", 1.9, 1.3, 0.3, 15.2, 14.1}};
  const struct {
    const Volume* Of;
    std::vector<double> Thicknesses;
  } volumes[] = {{volume.get(), {0.0, 2.2, 4.0, 30.0}}, {deep.get(), {80.0}}};
  const Projection kinds[] = {Projection::Average, Projection::WeightedAverage, Projection::Maximum,
                              Projection::WeightedMaximum};
  // The projection along the voxel axes with AVX2 where this processor has it, and the build
  // every x86-64 runs: the same values, bit for bit.
  std::map<std::string, std::vector<float>> withAvx2;
  for (const bool avx2 : {true, false}) {
    const bool used = UseAvx2(avx2);
    if (avx2 && !used) continue;  // no AVX2 here
    SCOPED_TRACE(used ? "AVX2" : "without AVX2");
    for (const auto& v : volumes)
      for (const auto& plane : planes)
        for (const auto& g : grids) {
          const Vec3 normal = Normalised(Cross(plane.Right, plane.Down));
          // Wider than the volume, so that it reaches past it on every side.
          SlabGrid grid;
          grid.Width = 31, grid.Height = 29;
          grid.StepX = g.StepX * plane.Right, grid.StepY = g.StepY * plane.Down;
          grid.Origin = CentreOf(*v.Of) + g.Off * normal - g.FromX * grid.StepX - g.FromY * grid.StepY;
          for (double thickness : v.Thicknesses) {
            for (Projection kind : kinds) {
              const std::string name = std::string(plane.Name) + ", " + g.Name + ", " + std::to_string(thickness) +
                                       " mm, kind " + std::to_string(int(kind));
              SCOPED_TRACE(name);
              std::vector<float> values(size_t(grid.Width * grid.Height));
              ProjectSlab(*v.Of, grid, normal, thickness, kind, values.data());
              if (used) {
                withAvx2[name] = values;
              } else if (withAvx2.count(name)) {
                EXPECT_EQ(std::memcmp(values.data(), withAvx2[name].data(), values.size() * sizeof(float)), 0)
                    << "differs from the AVX2 build";
              }
              const PlainComparison seen = CompareWithPlainSlab(*v.Of, grid, normal, thickness, kind, values);
              EXPECT_EQ(seen.Wrong, 0) << "first at " << seen.First;
              EXPECT_GT(seen.Inside, 0);
              EXPECT_GT(seen.Outside, 0);
            }
          }
        }
  }
  UseAvx2(true);
}

// A picture along the voxel axes, or tilted about one, tall and wide enough that its runs of
// rows are shared among the kept threads, as on the screen: each run lands on its own rows.
TEST(MprSlab, ATallPictureAlongOrAboutTheVoxelAxesOnSeveralThreadsEqualsPlainSampling) {
  std::vector<ImageHeader> headers;
  const auto volume = VolumeOf(headers, 60);
  ASSERT_NE(volume, nullptr);
  // The axial plane alone, then a slab along each voxel axis: the slices, the columns, the rows;
  // then the plane and a slab tilted about the rows (which cut the volume's box in a band of
  // the picture).
  const Vec3 across{1, 0, 0}, down{0, 1, 0}, feet{0, 0, -1}, tilted = Normalised({0, 1, -0.3});
  const struct {
    Vec3 Right, Down;
    double Thickness;
    int InsideOneIn;  // the share of the picture at least inside the volume
  } planes[] = {{across, down, 0.0, 2}, {across, down, 20.0, 2}, {across, feet, 3.0, 2}, {down, feet, 2.0, 2},
                {across, tilted, 0.0, 16}, {across, tilted, 12.0, 16}};
  for (const auto& plane : planes) {
    SCOPED_TRACE(std::to_string(&plane - planes));
    const Vec3 normal = Normalised(Cross(plane.Right, plane.Down));
    // 700 rows: tens of runs of 16 or 32 rows, and more than 64 K samples: several threads draw.
    SlabGrid grid;
    grid.Width = 128, grid.Height = 700;
    // A little wider and taller than the volume, so that rows and columns also miss it.
    grid.StepX = (2.6 * ReachOf(*volume, plane.Right) / grid.Width) * plane.Right;
    grid.StepY = (2.6 * ReachOf(*volume, plane.Down) / grid.Height) * plane.Down;
    grid.Origin = CentreOf(*volume) + 0.2 * normal - 64 * grid.StepX - 350 * grid.StepY;
    std::vector<float> values(size_t(grid.Width) * size_t(grid.Height), -12345.0f);
    ProjectSlab(*volume, grid, normal, plane.Thickness, Projection::Maximum, values.data());
    const PlainComparison seen =
        CompareWithPlainSlab(*volume, grid, normal, plane.Thickness, Projection::Maximum, values);
    EXPECT_EQ(seen.Wrong, 0) << "first at " << seen.First;
    EXPECT_GT(seen.Inside, grid.Width * grid.Height / plane.InsideOneIn);
    EXPECT_GT(seen.Outside, 0);
  }
}

// A plane tilted about both axes, sampled layer by layer along each row: wide rows (runs of eight
// pixels inside the volume and what is left of them), rows that run back along every axis or
// along one axis but for a hair, slabs thicker than the volume (every pixel's samples leave it at
// both ends) and a grid starting on the volume's corner voxel (samples on its faces); every
// projection, with AVX2 and without (the same values bit for bit), against plain sampling.
TEST(MprSlab, APlaneTiltedAboutBothAxesEqualsPlainSamplingLayerByLayer) {
  std::vector<ImageHeader> headers;
  const auto volume = VolumeOf(headers, 11);
  ASSERT_NE(volume, nullptr);
  const VolumeGeometry& g = volume->Geometry();
  const Vec3 turned = Normalised({2, 1, 0});
  const Vec3 diagonal = Normalised((g.Columns - 1) * g.ColumnSpacing * g.Row + (g.Rows - 1) * g.RowSpacing * g.Column +
                                   (g.Slices - 1) * g.SliceSpacing * g.Normal);
  const struct {
    const char* Name;
    Vec3 Right, Down;
  } planes[] = {
      {"twice oblique", turned, Normalised(Cross({0, 0, 1}, turned) + Vec3{0, 0, -0.4})},
      {"back along every axis", Normalised({-1, -0.4, -0.3}), Normalised(Cross(Normalised({-1, -0.4, -0.3}), {0.2, -1, 0.1}))},
      {"along the rows but for a hair", Normalised({1, 1e-7, 2e-7}), Normalised({0, 0.6, -0.8})},
      {"rows down the slices", Normalised({0.2, 0.3, -1}), Normalised(Cross(Normalised({0.2, 0.3, -1}), {1, 0.1, 0}))},
      {"along the volume's diagonal", diagonal, Normalised(Cross(diagonal, {0, 0, 1}))},
  };
  const Projection kinds[] = {Projection::Average, Projection::WeightedAverage, Projection::Maximum,
                              Projection::WeightedMaximum};
  std::map<std::string, std::vector<float>> withAvx2;
  for (const bool avx2 : {true, false}) {
    const bool used = UseAvx2(avx2);
    if (avx2 && !used) continue;  // no AVX2 here
    SCOPED_TRACE(used ? "AVX2" : "without AVX2");
    for (const auto& plane : planes)
      for (const bool fromCorner : {false, true})
        for (const double thickness : {0.0, 1.9, 20.0}) {
          const Vec3 normal = Normalised(Cross(plane.Right, plane.Down));
          SlabGrid grid;
          grid.Width = 157, grid.Height = 23;
          grid.StepX = (2.4 * ReachOf(*volume, plane.Right) / grid.Width) * plane.Right;
          grid.StepY = (2.4 * ReachOf(*volume, plane.Down) / grid.Height) * plane.Down;
          // Past the volume on every side; or pixel (0, 0) on the centre of the corner voxel the
          // rows run into the volume from, the row's last pixel level with the opposite corner
          // (on it, along the diagonal).
          grid.Origin = CentreOf(*volume) + 0.3 * normal - 78.5 * grid.StepX - 11.5 * grid.StepY;
          if (fromCorner) {
            auto corner = [&](bool far) {
              auto along = [&](Vec3 axis, int voxels, double spacing) {
                return ((Dot(plane.Right, axis) < 0) != far ? (voxels - 1) * spacing : 0.0) * axis;
              };
              return g.Origin + along(g.Row, g.Columns, g.ColumnSpacing) + along(g.Column, g.Rows, g.RowSpacing) +
                     along(g.Normal, g.Slices, g.SliceSpacing);
            };
            grid.Origin = corner(false);
            grid.StepX = (Dot(corner(true) - grid.Origin, plane.Right) / (grid.Width - 1)) * plane.Right;
          }
          for (const Projection kind : kinds) {
            const std::string name = std::string(plane.Name) + (fromCorner ? ", from the corner, " : ", ") +
                                     std::to_string(thickness) + " mm, kind " + std::to_string(int(kind));
            SCOPED_TRACE(name);
            std::vector<float> values(size_t(grid.Width * grid.Height), -12345.0f);
            ProjectSlab(*volume, grid, normal, thickness, kind, values.data());
            if (used) {
              withAvx2[name] = values;
            } else if (withAvx2.count(name)) {
              EXPECT_EQ(std::memcmp(values.data(), withAvx2[name].data(), values.size() * sizeof(float)), 0)
                  << "differs from the AVX2 build";
            }
            const PlainComparison seen = CompareWithPlainSlab(*volume, grid, normal, thickness, kind, values);
            EXPECT_EQ(seen.Wrong, 0) << "first at " << seen.First;
            EXPECT_GT(seen.Inside, fromCorner ? 0 : grid.Width * grid.Height / 8);
            EXPECT_GT(seen.Outside, 0);
          }
        }
  }
  UseAvx2(true);
}

// A volume of 40 x 36 x 30 voxels whose values vary smoothly (a few grey levels a voxel),
// so that pictures sampled on different grids show the same greys.
std::unique_ptr<Volume> SmoothVolume() {
  std::vector<ImageHeader> headers = Stack(30, 1.25);
  for (ImageHeader& h : headers) h.Columns = 40, h.Rows = 36;
  VolumeGeometry g;
  std::string reason;
  if (!CheckVolume(headers, g, reason)) return nullptr;
  return Volume::Build(
      g, headers,
      [&](int index, std::string&) {
        auto image = std::make_shared<DecodedImage>();
        image->Columns = 40, image->Rows = 36;
        for (int y = 0; y < 36; ++y)
          for (int x = 0; x < 40; ++x)
            image->Values.push_back(int32_t(std::lround(100 * std::sin(0.07 * x) + 100 * std::cos(0.06 * y) +
                                                        80 * std::sin(0.1 * index))));
        image->Minimum = *std::min_element(image->Values.begin(), image->Values.end());
        image->Maximum = *std::max_element(image->Values.begin(), image->Values.end());
        return image;
      },
      reason);
}

// While a drag moves a slab whose plane follows no voxel axis, its picture comes from the
// slab projected on the voxel grid; it shows what the exact picture at rest shows: the same
// pixels of the volume, in the same greys but for a few levels (the field changes a few greys a
// voxel), for every projection (the weighted maximum's brightness resting on its samples
// nearest the plane, which lie closer together than the slices), whichever voxel axis lies
// nearest the normal, and for a slab so thick that the drag reads only some of its slices. The
// plane alone is drawn exactly.
TEST(MprSlab, TheDragsPictureOfAPlaneTiltedAboutBothAxesShowsThePictureAtRest) {
  const auto volume = SmoothVolume();
  ASSERT_NE(volume, nullptr);
  const struct {
    const char* Name;
    Vec3 Right, Down;
    double Thickness, PanX;
  } planes[] = {
      {"near axial", Normalised({2, 1, 0}), Normalised(Cross({0, 0, 1}, Normalised({2, 1, 0})) + Vec3{0, 0, -0.4}), 6,
       0},
      {"near coronal, panned off the volume", Normalised({1, 0, 0.3}), Normalised({0.2, 0.6, -1}), 9, 40},
      {"near sagittal", Normalised({0, 1, 0.25}), Normalised({0.3, -0.2, -1}), 5, 0},
      // Thick enough (some 20 slices along a ray) for the drag to read one slice in two.
      {"near sagittal, a thick slab", Normalised({0, 1, 0.25}), Normalised({0.3, -0.2, -1}), 12, 0},
  };
  const Projection kinds[] = {Projection::Average, Projection::WeightedAverage, Projection::Maximum,
                              Projection::WeightedMaximum};
  // Large enough for the kept threads to share the picture's rows.
  constexpr int kWidth = 320, kHeight = 240;
  constexpr uint32_t kBlack = 0xFF000000u;
  for (const auto& plane : planes)
    for (const Projection kind : kinds) {
      SCOPED_TRACE(std::string(plane.Name) + ", kind " + std::to_string(int(kind)));
      SlabView view;
      view.Right = plane.Right;
      view.Down = Normalised(plane.Down - Dot(plane.Down, plane.Right) * plane.Right);
      view.Thickness = plane.Thickness;
      view.Kind = kind;
      view.PanX = plane.PanX;
      view.Centre = 0, view.Width = 1000;  // the volume's values in greys 50 to 205: black lies outside it
      std::vector<uint32_t> atRest(size_t(kWidth) * kHeight), moving(atRest.size());
      EXPECT_FALSE(RenderSlab(*volume, view, atRest.data(), kWidth, 0, 0, kWidth, kHeight));
      ASSERT_TRUE(RenderSlab(*volume, view, moving.data(), kWidth, 0, 0, kWidth, kHeight, true));
      // The same picture from the build for every x86-64 as from the AVX2 one.
      std::vector<uint32_t> movingPlain(atRest.size());
      UseAvx2(false);
      EXPECT_TRUE(RenderSlab(*volume, view, movingPlain.data(), kWidth, 0, 0, kWidth, kHeight, true));
      UseAvx2(true);
      EXPECT_EQ(moving, movingPlain);
      int both = 0, blackInOne = 0, blackInBoth = 0, near = 0;
      double difference = 0;
      for (size_t k = 0; k < atRest.size(); ++k) {
        const bool restBlack = atRest[k] == kBlack, movingBlack = moving[k] == kBlack;
        if (restBlack || movingBlack) {
          (restBlack && movingBlack ? blackInBoth : blackInOne)++;
          continue;
        }
        const int d = std::abs(int(atRest[k] & 0xFF) - int(moving[k] & 0xFF));
        difference += d;
        near += d <= 3;
        ++both;
      }
      EXPECT_GT(both, kWidth * kHeight / 4);
      // The picture at rest, after the drag's, is the exact projection's, pixel for pixel.
      std::vector<uint32_t> again(atRest.size()), exact(atRest.size());
      EXPECT_FALSE(RenderSlab(*volume, view, again.data(), kWidth, 0, 0, kWidth, kHeight));
      EXPECT_EQ(again, atRest);
      SlabGrid grid;
      grid.Width = kWidth, grid.Height = kHeight;
      const double scale = ScaleOf(*volume, view, kWidth, kHeight);
      grid.StepX = (1 / scale) * view.Right;
      grid.StepY = (1 / scale) * view.Down;
      grid.Origin = PatientPointOf(*volume, view, kWidth, kHeight, 0.5, 0.5);
      std::vector<float> values(exact.size());
      ProjectSlab(*volume, grid, Normalised(view.Normal()), view.Thickness, kind, values.data());
      const GreyLevels levels(view.Centre, view.Width);
      for (int y = 0; y < kHeight; ++y)
        levels.Pixels(values.data() + size_t(y) * kWidth, kWidth, view.Inverse, exact.data() + size_t(y) * kWidth);
      EXPECT_EQ(atRest, exact);
      // The plane alone, exactly.
      SlabView alone = view;
      alone.Thickness = 0;
      std::vector<uint32_t> picture(atRest.size()), drawnMoving(atRest.size());
      EXPECT_FALSE(RenderSlab(*volume, alone, picture.data(), kWidth, 0, 0, kWidth, kHeight));
      EXPECT_FALSE(RenderSlab(*volume, alone, drawnMoving.data(), kWidth, 0, 0, kWidth, kHeight, true));
      EXPECT_EQ(picture, drawnMoving);
      if (plane.PanX != 0) {
        EXPECT_GT(blackInBoth, kHeight * 20);
      }
      // Where the slab's edge crosses a pixel only one of them may show it: a thin line.
      EXPECT_LT(blackInOne, (kWidth + kHeight) * 2);
      if (kind == Projection::WeightedMaximum) {
        // Its weights fall steeply from the plane (on this field some 40 greys a mm): its samples
        // lying elsewhere along the ray than the exact picture's move more pixels by a few greys.
        EXPECT_LT(difference / both, 1.2);
        EXPECT_GT(near, both * 90 / 100);
      } else {
        EXPECT_LT(difference / both, 1.5);
        EXPECT_GT(near, both * 95 / 100);
      }
    }
}

// The drag's projection takes the grid's rows in bands, whose rows share the voxel rows they
// read on each slice: whatever the bands (one row each, a few, the whole grid at once), every
// ray's value is the same, in every projection, with the grid's rows along the voxel rows (the
// rows shared) and across them.
TEST(MprSlab, TheDragsProjectionIsTheSameWhateverBandsItsRowsAreTakenIn) {
  const auto volume = SmoothVolume();
  ASSERT_NE(volume, nullptr);
  const struct {
    const char* Name;
    Vec3 Right, Down;
  } planes[] = {
      {"near axial", Normalised({2, 1, 0}), Normalised(Cross({0, 0, 1}, Normalised({2, 1, 0})) + Vec3{0, 0, -0.4})},
      {"near sagittal", Normalised({0, 1, 0.25}), Normalised({0.3, -0.2, -1})},
  };
  constexpr int kWidth = 160, kHeight = 120;
  for (const auto& plane : planes)
    for (const Projection kind :
         {Projection::Average, Projection::WeightedAverage, Projection::Maximum, Projection::WeightedMaximum}) {
      SCOPED_TRACE(std::string(plane.Name) + ", kind " + std::to_string(int(kind)));
      SlabView view;
      view.Right = plane.Right;
      view.Down = Normalised(plane.Down - Dot(plane.Down, plane.Right) * plane.Right);
      view.Thickness = 12;
      view.Kind = kind;
      std::vector<float> whole;
      for (const int bandRows : {1 << 20, 1, 3, 8}) {
        SCOPED_TRACE("bands of " + std::to_string(bandRows) + " rows");
        ShearWarpSlab slab;
        ASSERT_TRUE(slab.SetUp(*volume, view, kWidth, kHeight));
        ASSERT_GT(slab.Rows(), 16);  // more than a band at most: the whole grid taken in several
        for (int first = 0; first < slab.Rows(); first += bandRows)
          slab.ProjectRows(first, std::min(slab.Rows(), first + bandRows));
        std::vector<float> values(size_t(kWidth) * kHeight);
        slab.WarpRows(0, kHeight, values.data());
        if (whole.empty()) {
          whole = values;
          EXPECT_GT(std::count_if(values.begin(), values.end(), [](float v) { return !std::isnan(v); }),
                    kWidth * kHeight / 4);
        } else {
          EXPECT_EQ(std::memcmp(values.data(), whole.data(), values.size() * sizeof(float)), 0);
        }
      }
    }
}

// A drag takes the slab through the volume and out of it: every picture of the way is drawn in
// every projection (rows of the projection that meet none of the slab's slices among them), and
// once the slab lies wholly outside the volume the picture is black.
TEST(MprSlab, TheDragsPicturesOfASlabMovedThroughAndOutOfTheVolumeAreDrawn) {
  const auto volume = SmoothVolume();
  ASSERT_NE(volume, nullptr);
  SlabView view;
  view.Right = Normalised({0, 1, 0.25});
  const Vec3 down = Normalised({0.3, -0.2, -1});
  view.Down = Normalised(down - Dot(down, view.Right) * view.Right);
  view.Thickness = 12;  // some 19 slices along a ray: read one slice in two
  view.Centre = 0, view.Width = 1000;
  constexpr int kWidth = 160, kHeight = 120;
  constexpr uint32_t kBlack = 0xFF000000u;
  const double reach = ReachOf(*volume, view.Normal()) + view.Thickness / 2;
  std::vector<uint32_t> picture(size_t(kWidth) * kHeight);
  for (const Projection kind :
       {Projection::Average, Projection::WeightedAverage, Projection::Maximum, Projection::WeightedMaximum}) {
    view.Kind = kind;
    for (double position = -reach - 3; position <= reach + 3; position += 0.5) {
      SCOPED_TRACE("kind " + std::to_string(int(kind)) + " at " + std::to_string(position) + " mm");
      view.Position = position;
      EXPECT_TRUE(RenderSlab(*volume, view, picture.data(), kWidth, 0, 0, kWidth, kHeight, true));
      const bool black = std::all_of(picture.begin(), picture.end(), [](uint32_t p) { return p == kBlack; });
      if (std::abs(position) > reach + 0.01) {
        EXPECT_TRUE(black);
      } else if (std::abs(position) < reach - view.Thickness / 2) {
        EXPECT_FALSE(black);
      }
    }
  }
}

TEST(MprGreyLevels, EqualTheWindowFormulaAtEveryStep) {
  const struct {
    double Centre, Width;
  } windows[] = {{40, 400}, {100, 1400}, {-600.5, 2}, {0.25, 1}, {3, 0.5}, {1e6, 3}, {40, 1e9}, {-1024, 4096}};
  for (const auto& w : windows) {
    SCOPED_TRACE(std::to_string(w.Centre) + " / " + std::to_string(w.Width));
    const GreyLevels levels(w.Centre, w.Width);
    std::vector<float> values = {-FLT_MAX, FLT_MAX, -1e30f, 1e30f, 0.0f, -0.0f, FLT_MIN, -FLT_MIN, 1e-42f};
    // Where the formula's grey changes, and a few floats either side of each place.
    for (int g = -1; g <= 257; ++g) {
      const float at = float(w.Centre - 0.5 + ((g - 0.5) / 255.0 - 0.5) * (w.Width - 1));
      float below = at, above = at;
      for (int step = 0; step < 4; ++step) {
        values.push_back(below = std::nextafter(below, -FLT_MAX));
        values.push_back(above = std::nextafter(above, FLT_MAX));
      }
      values.push_back(at);
    }
    for (int k = 0; k <= 4000; ++k) values.push_back(float(w.Centre + (k - 2000) / 1000.0 * w.Width));
    int wrong = 0;
    for (float v : values) {
      const int expected = std::clamp(int(std::floor(LinearWindow(v, w.Centre, w.Width) + 0.5)), 0, 255);
      if (levels.Of(v) != expected && wrong++ < 3) ADD_FAILURE() << v << ": " << levels.Of(v) << " for " << expected;
    }
    EXPECT_EQ(wrong, 0);
    // The same as a picture's rows, with NaN (black) among them, plain and inverse, eight at a
    // time with AVX2 where the processor has it and one at a time: every row length's tail.
    values.insert(values.begin() + 5, std::nanf(""));
    values.insert(values.begin() + 16, 17, std::nanf(""));  // whole blocks outside the volume
    values.push_back(std::nanf(""));
    for (int k = 0; k < 9; ++k) values.push_back(values[size_t(k * 97 % values.size())]);
    // Then blocks of eight of one value each: no neighbour's missed guess sends a block one at a time.
    const std::vector<float> mixed = values;
    while (values.size() % 8 != 0) values.push_back(0.0f);
    for (float v : mixed) values.insert(values.end(), 8, v);
    for (const bool avx2 : {true, false}) {
      if (UseAvx2(avx2) != avx2) continue;
      for (const bool inverse : {false, true})
        for (const size_t count : {values.size(), values.size() - 3, size_t(7)}) {
          SCOPED_TRACE(std::string(avx2 ? "AVX2" : "plain") + (inverse ? ", inverse, " : ", ") + std::to_string(count));
          std::vector<uint32_t> pixels(count + 1, 0x12345678u);
          levels.Pixels(values.data(), int(count), inverse, pixels.data());
          int wrongPixels = 0;
          for (size_t x = 0; x < count; ++x) {
            const float v = values[x];
            const int grey = std::isnan(v) ? -1 : inverse ? 255 - levels.Of(v) : levels.Of(v);
            const uint32_t expected = grey < 0 ? 0xFF000000u : 0xFF000000u | uint32_t(grey) * 0x010101u;
            if (pixels[x] != expected && wrongPixels++ < 3)
              ADD_FAILURE() << v << ": " << std::hex << pixels[x] << " for " << expected;
          }
          EXPECT_EQ(wrongPixels, 0);
          EXPECT_EQ(pixels[count], 0x12345678u) << "written past the row";
        }
    }
    UseAvx2(true);
  }
}

// Threads that ever ran a piece, each counted when it first does.
std::atomic<int> g_threadsSeen{0};
struct ThreadSeen {
  ThreadSeen() { ++g_threadsSeen; }
};
thread_local ThreadSeen t_threadSeen;

// A piece of `shares` shares on `threads` threads; true when each share was taken once.
bool EveryShareOnce(int threads, int shares, const std::function<void(int)>& share = {}) {
  std::atomic<int> next{0};
  std::vector<std::atomic<int>> taken(static_cast<size_t>(shares));
  RunOnThreads(threads, [&] {
    (void)&t_threadSeen;
    for (int s = next++; s < shares; s = next++) {
      ++taken[size_t(s)];
      if (share) share(s);
    }
  });
  return std::all_of(taken.begin(), taken.end(), [](const std::atomic<int>& t) { return t == 1; });
}

TEST(MprWorkerThreads, PiecesTakeEveryShareOnThreadsKeptBetweenThem) {
  const int before = g_threadsSeen;
  for (int piece = 0; piece < 40; ++piece) ASSERT_TRUE(EveryShareOnce(4, 1000)) << "piece " << piece;
  // Forty pieces of four threads: the same few threads ran them, none started per piece.
  EXPECT_LE(g_threadsSeen - before, 8);
}

TEST(MprWorkerThreads, PiecesWithinPiecesAndFromOtherThreadsFinish) {
  // A piece started from within a piece (its threads busy) runs on the thread that starts it.
  std::atomic<int> inner{0};
  EXPECT_TRUE(EveryShareOnce(4, 8, [&](int) {
    EXPECT_TRUE(EveryShareOnce(4, 100, [&](int) { ++inner; }));
  }));
  EXPECT_EQ(inner, 800);
  // Pieces from two threads at once: one gets the kept threads, the other runs alone.
  std::atomic<int> whole{0};
  auto pieces = [&] {
    for (int piece = 0; piece < 20; ++piece) whole += EveryShareOnce(4, 500) ? 1 : 0;
  };
  std::thread other(pieces);
  pieces();
  other.join();
  EXPECT_EQ(whole, 40);
}

// Waits until `ready` holds; the bound only keeps a broken build from hanging the run.
bool WaitFor(std::mutex& mutex, std::condition_variable& changed, const std::function<bool()>& ready) {
  std::unique_lock<std::mutex> lock(mutex);
  return changed.wait_for(lock, std::chrono::seconds(60), ready);
}

TEST(MprWorkerThreads, AThrowingPieceEndsOnEveryThreadAndTheNextUsesThemAll) {
  WorkerThreads kept(3);
  const std::thread::id caller = std::this_thread::get_id();
  std::mutex mutex;
  std::condition_variable changed;
  std::set<std::thread::id> joined;   // threads that entered the piece
  bool callerThrew = false, helperDone = false;
  const auto enter = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    joined.insert(std::this_thread::get_id());
    changed.notify_all();
  };
  // Each piece holds the caller until a helper has joined, so a helper always runs it.
  const struct {
    const char* Name;
    bool OnCaller;  // the caller throws, a helper runs on after it; else a helper throws
  } cases[] = {{"thrown on the caller", true}, {"thrown on a helper", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    joined.clear();
    callerThrew = helperDone = false;
    const std::function<void()> piece = [&] {
      enter();
      if (std::this_thread::get_id() == caller) {
        ASSERT_TRUE(WaitFor(mutex, changed, [&] { return joined.size() > 1; }));
        if (!c.OnCaller) return;
        {
          std::lock_guard<std::mutex> lock(mutex);
          callerThrew = true;
        }
        changed.notify_all();
        throw std::runtime_error("caller");
      }
      if (!c.OnCaller) throw std::runtime_error("helper");
      // Still inside the piece once the caller threw: the run must wait for this thread.
      EXPECT_TRUE(WaitFor(mutex, changed, [&] { return callerThrew; }));
      std::lock_guard<std::mutex> lock(mutex);
      helperDone = true;
    };
    try {
      kept.Run(4, piece);
      ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.OnCaller ? "caller" : "helper");
    }
    if (c.OnCaller) {
      EXPECT_TRUE(helperDone) << "the run returned while a helper was inside the piece";
    }
    // The next piece runs on several threads again: it holds the caller until a helper joined.
    joined.clear();
    std::atomic<int> shares{0};
    kept.Run(4, [&] {
      enter();
      if (std::this_thread::get_id() == caller) {
        EXPECT_TRUE(WaitFor(mutex, changed, [&] { return joined.size() > 1; })) << "the piece ran alone";
      }
      ++shares;
    });
    EXPECT_GE(shares, 2);
  }
}

msg::MprProjectionRecord Sample() {
  msg::MprProjectionRecord r;
  r.SliceThickness = 2.5, r.PixelSize2 = 0.5, r.PixelSize3 = 0.75;
  for (int p = 0; p < 3; ++p) {
    msg::MprPreview& v = r.Previews[p];
    v.Kind = p, v.Width = 3 + p, v.Height = 2;
    for (int i = 0; i < v.Width * v.Height * 3; ++i) v.Rgb.push_back(uint8_t(i * 7 + p));
    if (p > 0) v.Line[0] = 1, v.Line[1] = 2, v.Line[2] = 3, v.Line[3] = 4, v.FirstExtent = 5, v.SecondExtent = -6;
  }
  return r;
}

TEST(MprProjectionRecord, ReadsWhatWasWrittenAndRefusesEveryCut) {
  const std::vector<uint8_t> bytes = msg::WriteMprProjectionRecord(Sample());
  // 24 + (12 + 18) + (12 + 24 + 48) + (12 + 30 + 48)
  ASSERT_EQ(bytes.size(), 228u);
  msg::MprProjectionRecord back;
  std::string error;
  ASSERT_TRUE(msg::ReadMprProjectionRecord(bytes.data(), bytes.size(), back, error)) << error;
  EXPECT_EQ(back.PixelSize3, 0.75);
  EXPECT_EQ(back.Previews[2].Rgb, Sample().Previews[2].Rgb);
  EXPECT_EQ(back.Previews[1].SecondExtent, -6);
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    EXPECT_FALSE(msg::ReadMprProjectionRecord(bytes.data(), cut, back, error)) << cut;
    EXPECT_FALSE(error.empty());
  }
  EXPECT_FALSE(msg::ReadMprProjectionRecord(nullptr, 0, back, error));
}

TEST(MprProjectionRecord, SizesThatCannotBeRealAreRefusedBeforeAnyRead) {
  for (const auto& size : {std::pair<int32_t, int32_t>{-1, 2}, {2, -1}, {0x7FFFFFFF, 0x7FFFFFFF}, {100000, 100000}}) {
    msg::MprProjectionRecord r = Sample();
    r.Previews[0].Width = size.first, r.Previews[0].Height = size.second;
    const std::vector<uint8_t> bytes = msg::WriteMprProjectionRecord(r);
    msg::MprProjectionRecord back;
    std::string error;
    EXPECT_FALSE(msg::ReadMprProjectionRecord(bytes.data(), bytes.size(), back, error));
    EXPECT_NE(error.find("projection 1"), std::string::npos) << error;
  }
}

// The overlay of a plane: its edges' directions from the plane's row and column vectors, its
// position along the normal taken towards left, back or head whichever way the picture's normal
// points, the slab, window and zoom; the patient's and study's texts as on the slices.
TEST(MprOverlay, DirectionsPositionAndSlabOfPlanes) {
  ImageHeader h = Stack(1, 1)[0];
  h.PatientName = "Doe^Jane";
  h.PatientId = "P7";
  h.StudyDescription = "CT CHEST";
  h.SeriesNumber = "3";
  h.SliceLocation = "-12.5";
  const double s = std::sqrt(0.5);
  const struct {
    const char* Name;
    PlaneKind Kind;
    Vec3 Right, Down;
    double Position;    // mm along Right x Down from the centre
    const char* Markers;  // left, top, right, bottom
    const char* Loc;
  } cases[] = {
      {"axial", PlaneKind::Axial, {1, 0, 0}, {0, 1, 0}, 2, "R A L P", "Loc: 32.00 mm"},
      {"coronal", PlaneKind::Coronal, {1, 0, 0}, {0, 0, -1}, 0, "R H L F", "Loc: -20.00 mm"},
      // Right x Down points to the patient's right (-x): the position is still read along +x.
      {"sagittal", PlaneKind::Sagittal, {0, 1, 0}, {0, 0, -1}, 1.5, "A H P F", "Loc: 8.50 mm"},
      // Seen from the feet with the patient's left on the left: the markers follow the vectors.
      {"axial from below", PlaneKind::Axial, {-1, 0, 0}, {0, 1, 0}, 0, "L A R P", "Loc: 30.00 mm"},
      {"oblique", PlaneKind::Oblique, {1, 0, 0}, {0, s, -s}, 0, "R AH L PF", "Loc: 7.07 mm"},
  };
  const Vec3 centre{10, -20, 30};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    SlabView view;
    view.Right = c.Right, view.Down = c.Down, view.Position = c.Position;
    view.Thickness = 12.25, view.Kind = Projection::WeightedMaximum, view.Centre = -600, view.Width = 1500;
    const InformationOverlay o = MakeReconstructionOverlay(h, c.Kind, view, centre, 1.5);
    EXPECT_EQ(o.Left + " " + o.Top + " " + o.Right + " " + o.Bottom, c.Markers);
    EXPECT_EQ(o.BottomLeft, (std::vector<std::string>{"Se: 3", c.Loc, "Slab: 12.2 mm W.MIP"}));
    EXPECT_EQ(o.BottomRight, (std::vector<std::string>{"W: 1500 C: -600", "Zoom: 1.50"}));
    ASSERT_GE(o.TopRight.size(), 3u);
    EXPECT_EQ(o.TopRight[0], PlaneTitles(c.Kind));
    EXPECT_EQ(o.TopRight.back(), "CT CHEST");
    EXPECT_EQ(o.TopLeft, (std::vector<std::string>{"Doe, Jane", "ID: P7"}));
  }
}

// Where a click lands on the drawn row of titles: each title's stretch names its plane; the
// gaps, the other lines and a row shortened in a narrow picture (its hidden titles) name none.
TEST(MprOverlay, ClickOnATitleNamesItsPlane) {
  ImageHeader h = Stack(1, 1)[0];
  h.PatientName = "Doe^Jane";
  SlabView view;
  const InformationOverlay o = MakeReconstructionOverlay(h, PlaneKind::Coronal, view, {0, 0, 0}, 1);
  for (const int width : {600, 200}) {
    SCOPED_TRACE(width);
    const std::vector<PlacedOverlayText> drawn = LayOutInformationOverlay(o, width, 300);
    const PlacedOverlayText* row = nullptr;
    for (const auto& p : drawn)
      if (p.Place == "TR" && p.Line == 0) row = &p;
    ASSERT_NE(row, nullptr);
    const int y = row->Y + row->Height / 2;
    const std::string titles[] = {"AXIAL", "[CORONAL]", "SAGITTAL", "OBLIQUE"};
    for (int k = 0; k < 4; ++k) {
      const size_t at = row->Text.find(titles[k]);
      if (at == std::string::npos) continue;  // shortened away
      const int from = row->X + TextLineWidth(row->Text.substr(0, at));
      const int to = row->X + TextLineWidth(row->Text.substr(0, at + titles[k].size()));
      EXPECT_EQ(PlaneTitleAt(drawn, from, y), PlaneKind(k)) << titles[k];
      EXPECT_EQ(PlaneTitleAt(drawn, to - 1, row->Y), PlaneKind(k)) << titles[k];
      EXPECT_EQ(PlaneTitleAt(drawn, from, row->Y + row->Height), std::nullopt) << "the line below";
      if (k < 3) {
        EXPECT_EQ(PlaneTitleAt(drawn, to + 2, y), std::nullopt) << "the gap after " << titles[k];
      }
    }
    EXPECT_EQ(PlaneTitleAt(drawn, row->X - 2, y), std::nullopt);
    EXPECT_EQ(PlaneTitleAt(drawn, row->X + row->Width + 2, y), std::nullopt);
    if (width == 200) {
      EXPECT_EQ(row->Text.find("OBLIQUE"), std::string::npos) << row->Text;
    }
  }
}

// A wide axial slice of a volume whose spacing has more than three decimals (1024 columns of
// 0.3515625 mm): the slice's data file states the spacing its image's header holds (three
// decimals), and each of two one-voxel features lies, by the slice's position and that spacing,
// within half a pixel of where it lies in the volume. At the exact spacing the far feature stood
// 0.44 mm (1.2 pixels) from where the header put it.
TEST(MprSeries, SlicesAreSampledAtTheSpacingTheirHeaderStates) {
  constexpr int kColumns = 1024, kRows = 4, kSlices = 3;
  constexpr double kSpacing = 0.3515625;
  constexpr int kFeatures[] = {24, 1000};  // voxel columns of the two features
  std::vector<ImageHeader> headers(kSlices);
  for (int k = 0; k < kSlices; ++k) {
    ImageHeader& h = headers[size_t(k)];
    h.Columns = kColumns, h.Rows = kRows, h.Samples = 1, h.Photometric = "MONOCHROME2";
    h.HasPlane = true;
    h.Spacing[0] = h.Spacing[1] = kSpacing;
    h.Position[2] = k;
    h.FrameOfReferenceUid = "1.2";
  }
  VolumeGeometry g;
  std::string reason;
  ASSERT_TRUE(CheckVolume(headers, g, reason)) << reason;
  std::shared_ptr<const Volume> volume = Volume::Build(
      g, headers,
      [&](int, std::string&) {
        auto image = std::make_shared<DecodedImage>();
        image->Columns = kColumns, image->Rows = kRows;
        image->Values.assign(size_t(kColumns) * kRows, 0);
        for (int y = 0; y < kRows; ++y)
          for (int x : kFeatures) image->Values[size_t(y * kColumns + x)] = 1000;
        image->Minimum = 0, image->Maximum = 1000;
        return image;
      },
      reason);
  ASSERT_NE(volume, nullptr) << reason;

  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("vistrel_mpr_spacing_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(folder);
  msg::MprSeriesRequest request;
  request.Slices = 1;
  std::snprintf(request.Folder, sizeof request.Folder, "%s", folder.c_str());
  SlabView axial;
  axial.Thickness = 0;
  SeriesRun run;
  ASSERT_TRUE(run.Start(request, volume, axial, reason)) << reason;
  run.Step();
  ORN_vistrel::TanSecondaryMprData data;
  const bool read = ORN_vistrel::ReadMprDataFile(data, run.SlicePath(0));
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(read);

  double header = 0;
  ASSERT_TRUE(platform::ReadWholeC(ORN_vistrel::DecimalFixed3(kSpacing), header));
  EXPECT_EQ(header, 0.352);
  EXPECT_EQ(data.FImagePlane->FPixelSpacing->GetRowSpacing(), header);
  EXPECT_EQ(data.FImagePlane->FPixelSpacing->GetColumnSpacing(), header);
  const int columns = data.FPixelMacro->GetColumns(), rows = data.FPixelMacro->GetRows();
  ASSERT_GT(columns, kColumns / 2);
  ASSERT_EQ(data.FPixelData->GetSize(), uint32_t(columns * rows * 2));
  const uint8_t* words = data.FPixelData->GetData() + size_t(rows / 2) * size_t(columns) * 2;
  auto value = [&](int c) { return int16_t(uint16_t(words[2 * c] | words[2 * c + 1] << 8)); };
  const double x0 = data.FImagePlane->FPosition->GetX();
  // The brightest pixel of a middle row in each half is the pixel nearest its feature.
  for (int half = 0; half < 2; ++half) {
    int brightest = half * columns / 2;
    for (int c = brightest; c < (half + 1) * columns / 2; ++c)
      if (value(c) > value(brightest)) brightest = c;
    EXPECT_NEAR(x0 + brightest * header, kFeatures[half] * kSpacing, header / 2) << "feature " << half;
  }
}

}  // namespace
}  // namespace ORN_engine::mpr
