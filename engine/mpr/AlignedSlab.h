// A slab picture whose columns, rows and slab each follow one voxel axis (the planes of the
// stack's own axes: axial, coronal, sagittal, seen from either side). Every sample is the
// trilinear value Volume::Sample gives, taken apart along the axes: the slab's samples across
// one row of voxels (the slab axis interpolated), then across the picture's row (down its
// column axis), then at each pixel along the row. What a pixel shares with its neighbours is
// interpolated once; what is left per pixel and sample is one interpolation and the
// projection, on the slab's samples side by side.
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
  // its slab's samples `along[0..n)` from there with their weights. False when the steps and
  // the slab do not each move along one voxel axis, three different ones.
  bool SetUp(const Volume& volume, Vec3 origin, Vec3 stepX, Vec3 stepY, const Vec3* along, const double* weights,
             int n, int width, Projection kind);

  // The projected values of rows [first, end) into `out`, row `first` first, `width` values a
  // row; NaN where the slab misses the volume. Safe on several threads at once.
  void ProjectRows(int first, int end, float* out) const;

 private:
  struct Sample {
    size_t Offset = 0;  // of the first of its two voxel planes along the slab axis
    float Fraction = 0;
    double Weight = 1;
  };
  struct Scratch;
  void PlaneRow(int b, size_t firstSample, int count, int padded, float* row) const;
  template <Projection kKind, int kLanes>
  void Project(const float* across, int padded, size_t firstSample, float* best, double* sum) const;

  const float* voxels_ = nullptr;
  Projection kind_ = Projection::Maximum;
  float lowest_ = 0;
  int width_ = 0;
  // The picture's column axis (across a row), its row axis (down the picture), the slab's axis.
  int axisA_ = 0, axisB_ = 1, axisC_ = 2;
  int sizeB_ = 0;
  size_t strideA_ = 0, strideB_ = 0, nextA_ = 0, nextC_ = 0;  // next: 0 where an axis has one voxel
  double originB_ = 0, stepB_ = 0;
  const Volume* volume_ = nullptr;
  // Columns inside the volume: [firstX_, endX_), each with its voxel (counted from firstA_)
  // and fraction across.
  int firstX_ = 0, endX_ = 0;
  std::vector<int> columnVoxel_;
  std::vector<float> columnFraction_;
  // The voxels along the column axis the inside columns take: [firstA_, endA_), and which.
  int firstA_ = 0, endA_ = 0;
  std::vector<uint8_t> taken_;
  std::vector<Sample> samples_;  // the slab's samples inside the volume (the same for every pixel)
  double weightSum_ = 0;
};

}  // namespace ORN_engine::mpr
