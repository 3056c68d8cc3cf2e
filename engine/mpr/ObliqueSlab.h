// A slab picture whose plane follows no voxel axis (tilted about both, as the triangulation
// drag leaves it): every sample of every pixel is a trilinear sample of its own, the value
// Volume::Sample gives. They are taken layer by layer: for each of the slab's samples, along a
// whole picture row, so that neighbouring pixels read neighbouring voxels. Along a row each
// layer's index moves one way on every axis, so the pixels whose sample lies inside the volume
// form one run, found once per layer and row: there eight pixels are sampled side by side
// without checks; only the pixels at the volume's faces are checked one by one.
#pragma once

#include <vector>

#include "engine/mpr/Slab.h"
#include "engine/mpr/Volume.h"

namespace ORN_engine::mpr {

class ObliqueSlab {
 public:
  // The picture's grid in continuous voxel indexes: pixel (x, y) at origin + x stepX + y stepY,
  // its slab's samples `along[0..n)` from there with their weights.
  void SetUp(const Volume& volume, Vec3 origin, Vec3 stepX, Vec3 stepY, const Vec3* along, const double* weights,
             int n, int width, Projection kind);

  // The projected values of rows [first, end) into `out`, row `first` first, `width` values a
  // row; NaN where the slab misses the volume. Safe on several threads at once.
  void ProjectRows(int first, int end, float* out) const;

 private:
  struct Scratch;
  void ProjectRow(int y, Scratch& s, float* row) const;

  const Volume* volume_ = nullptr;
  Projection kind_ = Projection::Maximum;
  float lowest_ = 0;
  int width_ = 0;
  Vec3 origin_, stepX_, stepY_;
  std::vector<Vec3> along_;
  std::vector<double> weights_;
  // Whether every voxel's offset fits a 32-bit index (the side-by-side sampling's).
  bool narrowOffsets_ = false;
};

}  // namespace ORN_engine::mpr
