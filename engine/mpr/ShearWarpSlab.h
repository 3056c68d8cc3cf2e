// The picture a drag shows while it moves a slab whose plane follows no voxel axis (tilted
// about both, as the triangulation drag leaves it). The slab is projected along its normal
// onto the grid of the voxel slices most across that normal (the shear: each slice's samples
// lie one shift from its voxels, the same for the whole slice, so a sample is a bilinear step
// between two voxel rows read side by side), one sample per voxel of each slice read (of the
// slices a ray crosses at most about 16: a thicker slab one in two, three, ...); the screen's
// pixels then take that projection bilinearly (the warp). The exact picture, the one at rest,
// samples every screen pixel trilinearly along the normal: a 30 mm slab tilted about both axes
// at 1600 x 1000 over 512 x 512 x 300 voxels takes 32 million samples that way, some 5 million
// this way. The picture waits on the memory the slices are read from (their rows lie far apart,
// a short stretch of each read), hence one slice in two, and a band of grid rows taken slice by
// slice: its voxel rows there read once each, side by side. A weighted maximum, whose brightness
// rests on its samples nearest the plane (several times closer together than the slices), takes
// its values there at the exact picture's samples, interpolated between each ray's two samples
// nearest the plane, and weighs each of its other samples as the exact sample nearest it.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/mpr/Slab.h"
#include "engine/mpr/SlabRuns.h"
#include "engine/mpr/Volume.h"

namespace ORN_engine::mpr {

// A row of rays' samples nearest the plane below and above it (a weighted maximum's): value and
// offset (mm) each; the offsets infinite where none was taken.
struct RaysNearThePlane {
  float *BelowValue, *BelowOffset, *AboveValue, *AboveOffset;
};

class ShearWarpSlab {
 public:
  // The view's slab on a cell of width x height; false where it does not serve: no slab, or a
  // slab that crosses fewer than two voxel slices along every ray.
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
  using Running = RunningProjection<float>;
  // Grid rows projected together at most (a longer band is taken in bands of this many).
  static constexpr int kMostBandRows = 16;
  // Slice q's shift across (its samples' from their rays' voxels along the grid's rows) and the
  // rays [First, End) whose sample there lies inside the volume across those rows: the same for
  // every grid row.
  struct SliceAcross {
    double Shift;
    int Whole;  // the shift's whole voxels
    int First, End;
  };
  SliceAcross AcrossOf(int q) const;
  // The slices grid row `row`'s rays may sample (fromQ > toQ: none), and the run of the row's rays
  // that sample slice q (false: none).
  void SliceRange(int row, int& fromQ, int& toQ) const;
  bool RunOf(int row, int q, const SliceAcross& across, SliceRun& r) const;
  // What a grid row's rays take their samples into: its running projection and, for a weighted
  // maximum, their samples nearest the plane (else null).
  struct Taking {
    Running Into;
    RaysNearThePlane Near;
  };
  // Rays [from, to) of a run take their samples one by one (each its own voxels, clamped at the
  // row's ends as Volume::Sample clamps).
  void TakeAlone(const SliceRun& r, int from, int to, const Taking& into) const;
  // One slice's runs of a band's rows (`into` each row's, by its place in the band).
  void TakeSlice(const std::vector<SliceRun>& runs, const Taking* into) const;
  // A weighted maximum's values at the exact picture's samples between each of `count` rays'
  // samples nearest the plane (the values interpolated between those two), into their `best`.
  void TakeBetween(const RaysNearThePlane& near, size_t count, float* best) const;

  const Volume* volume_ = nullptr;
  const float* voxels_ = nullptr;
  Projection kind_ = Projection::Maximum;
  double half_ = 0;  // mm either side of the plane
  float lowest_ = 0;  // the volume's lowest value (a weighted maximum draws toward it)
  // The exact picture's samples along the normal: how many, and how many a mm.
  int exactSamples_ = 1;
  double perExactStep_ = 1;
  // How far apart a ray's samples lie along the normal (the slices read), and a little more: a
  // weighted maximum takes the exact picture's samples between two no further apart.
  double nearMm_ = 0;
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
