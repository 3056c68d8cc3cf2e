// The picture a drag shows while it moves a slab whose plane follows no voxel axis (tilted
// about both, as the triangulation drag leaves it). The slab is projected along its normal
// onto the grid of the voxel slices most across that normal (the shear: each slice's samples
// lie one shift from its voxels, the same for the whole slice, so a sample is a bilinear step
// between two voxel rows read side by side), one sample per voxel of each slice read (of the
// slices a ray crosses at most about 16: a thicker slab one in two, three, ...); the screen's
// pixels then take that projection bilinearly (the warp). The exact picture, the one at rest,
// samples every screen pixel trilinearly along the normal: a 30 mm slab tilted about both axes
// at 1600 x 1000 over 512 x 512 x 300 voxels takes 32 million samples that way, some 5 million
// this way (each a bilinear step on voxels read side by side; the picture waits on the memory
// they are read from, hence one slice in two).
#pragma once

#include <cstddef>
#include <vector>

#include "engine/mpr/Slab.h"
#include "engine/mpr/Volume.h"

namespace ORN_engine::mpr {

class ShearWarpSlab {
 public:
  // The view's slab on a cell of width x height; false where it does not serve: no slab, a
  // weighted maximum, or a slab that crosses fewer than two voxel slices along every ray.
  bool SetUp(const Volume& volume, const SlabView& view, int width, int height);

  // The projection's rows (on the slices' grid) and the samples they take at most.
  int Rows() const { return rows_; }
  size_t Work() const { return size_t(rows_) * size_t(columns_) * size_t(planes_); }
  // Projects rows [first, end) of the slices' grid. Safe on several threads at once (each its rows).
  void ProjectRows(int first, int end);
  // The screen's rows [first, end) into `out` (row `first` first, `width` values a row), from the
  // projected rows; NaN where the slab misses the volume. Safe on several threads at once.
  void WarpRows(int first, int end, float* out) const;

 private:
  struct SliceRun;
  // The slices grid row `row`'s rays may sample (fromQ > toQ: none), and the run of the row's rays
  // that sample slice q (false: none).
  void SliceRange(int row, int& fromQ, int& toQ) const;
  bool RunOf(int row, int q, SliceRun& r) const;

  const Volume* volume_ = nullptr;
  const float* voxels_ = nullptr;
  Projection kind_ = Projection::Maximum;
  double half_ = 0;  // mm either side of the plane
  // The grid's axes (a across its rows, b down them) and the axis of the slices (p).
  int axisA_ = 0, axisB_ = 1, axisP_ = 2;
  int sizeA_ = 0, sizeB_ = 0, sizeP_ = 0;
  size_t strideA_ = 0, strideB_ = 0, strideP_ = 0;
  size_t nextA_ = 0, nextB_ = 0;  // 0 where an axis has one voxel
  // Ray (A, B) meets slice q at (A + q shearA_, B + q shearB_); its sample there lies
  // offset0_ + A offsetA_ + B offsetB_ + q offsetQ_ mm from the plane along its normal.
  double shearA_ = 0, shearB_ = 0;
  double withinLow_ = 0, withinHigh_ = 0;  // the indexes along a that lie inside the volume
  double offset0_ = 0, offsetA_ = 0, offsetB_ = 0, offsetQ_ = 0;
  // The rays projected: A in [firstA_, firstA_ + columns_), B in [firstB_, firstB_ + rows_).
  int firstA_ = 0, firstB_ = 0, columns_ = 0, rows_ = 0, planes_ = 0;
  int step_ = 1;  // slices read: the multiples of step_
  // The ray under screen pixel (x, y)'s centre: origin + x step X + y step Y.
  double originA_ = 0, originB_ = 0, stepXA_ = 0, stepXB_ = 0, stepYA_ = 0, stepYB_ = 0;
  int width_ = 0;
  bool gathers_ = false;  // the warp's AVX2 build (its grid offsets fit 32 bits)
  std::vector<float> projection_;  // columns_ values a row; NaN where no sample was taken
};

}  // namespace ORN_engine::mpr
