// A slab picture whose columns follow one voxel axis: the planes of the stack's own axes (axial,
// coronal, sagittal, seen from either side), and the planes tilted about that axis (the
// oblique plane). Every sample is the trilinear value Volume::Sample gives, taken apart along
// the axes: the slab's samples across one row of voxels (the slab axis interpolated), then
// across the picture's row (down its column axis), then at each pixel along the row. What a
// pixel shares with its neighbours is interpolated once; what is left per pixel and sample is
// one interpolation and the projection: an average's on the slab's samples side by side, a
// maximum's sample by sample on eight columns side by side. Where the rows and
// the slab each follow one of the other two axes, the rows share the voxel rows they lie
// between; tilted, each row's samples lie between four voxel rows of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/mpr/Slab.h"
#include "engine/mpr/Volume.h"

namespace ORN_engine::mpr {

class AlignedSlab {
 public:
  // The picture's grid in continuous voxel indexes: pixel (x, y) at origin + x stepX + y stepY,
  // its slab's samples `along[0..n)` from there with their weights. False when the columns do
  // not move along one voxel axis, or the rows or the slab move along it too.
  bool SetUp(const Volume& volume, Vec3 origin, Vec3 stepX, Vec3 stepY, const Vec3* along, const double* weights,
             int n, int width, Projection kind);

  // Whether the rows and the slab lie tilted between the other two axes (the rows share no voxels).
  bool Tilted() const { return tilted_; }

  // Eight columns inside the volume side by side: column l's voxel Base + Lane[l] (counted from
  // the first taken) and its fraction across; Near where they lie within eight voxels.
  struct ColumnBlock {
    int Base = 0;
    bool Near = true;
    alignas(32) int Lane[8] = {};
    alignas(32) float Fraction[8] = {};
  };

  // The projected values of rows [first, end) into `out`, row `first` first, `width` values a
  // row; NaN where the slab misses the volume. Safe on several threads at once.
  void ProjectRows(int first, int end, float* out) const;

 private:
  struct Sample {
    size_t Offset = 0;  // of the first of its two voxel planes along the slab axis
    float Fraction = 0;
    double Weight = 1;
  };
  struct Along {
    double B = 0, C = 0;  // a slab's sample from the pixel along the rows' and the slab's axes
    double Weight = 1;
  };
  struct Scratch;
  void PlaneRow(int b, size_t firstSample, int count, int padded, float* row) const;
  // Plane b's row of samples [firstSample, + count) sample by sample: sample t's values across
  // the voxels taken from row[t stride].
  void PlaneRowBySample(int b, size_t firstSample, int count, size_t stride, float* row) const;
  // The samples' values across the voxels taken, `padded` a voxel: each between its voxel row
  // from `plane` and the next along the slab's axis. `toFollowing`: voxels to read ahead (0: none).
  void SampleRow(const float* plane, const Sample* samples, int count, int padded, ptrdiff_t toFollowing,
                 float* row) const;
  template <Projection kKind, int kLanes>
  void Project(const float* across, int padded, const Sample* samples, int count, float* best, double* sum) const;
  void ProjectAcross(const float* across, int padded, const Sample* samples, int count, float* best,
                     double* sum) const;
  // A tilted row's samples across the voxels taken, `padded` a voxel: each between its four
  // voxel rows from `samples[t].Offset`, at its fraction along the slab's axis, then `between[t]`
  // along the rows' axis.
  void TiltedRow(const Sample* samples, const float* between, int count, int padded, float* row) const;
  void ProjectTiltedRows(int first, int end, float* out) const;

  const float* voxels_ = nullptr;
  Projection kind_ = Projection::Maximum;
  float lowest_ = 0;
  int width_ = 0;
  // The picture's column axis (across a row), its row axis (down the picture), the slab's axis.
  int axisA_ = 0, axisB_ = 1, axisC_ = 2;
  // Tilted: the picture's rows and the slab each move along both of the other two axes.
  bool tilted_ = false;
  int sizeB_ = 0, sizeC_ = 0;
  size_t strideA_ = 0, strideB_ = 0, strideC_ = 0;
  size_t nextA_ = 0, nextB_ = 0, nextC_ = 0;  // 0 where an axis has one voxel
  double originB_ = 0, stepB_ = 0, originC_ = 0, stepC_ = 0;
  const Volume* volume_ = nullptr;
  // Columns inside the volume: [firstX_, endX_), each with its voxel (counted from firstA_)
  // and fraction across.
  int firstX_ = 0, endX_ = 0;
  std::vector<int> columnVoxel_;
  std::vector<float> columnFraction_;
  // The voxels along the column axis the inside columns take: [firstA_, endA_), and which.
  int firstA_ = 0, endA_ = 0;
  std::vector<uint8_t> taken_;
  std::vector<ColumnBlock> blocks_;
  std::vector<Sample> samples_;  // the slab's samples inside the volume (the same for every pixel)
  std::vector<Along> along_;     // tilted: every sample of the slab, placed row by row
  double weightSum_ = 0;
};

}  // namespace ORN_engine::mpr
