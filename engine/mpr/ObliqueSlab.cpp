#include "engine/mpr/ObliqueSlab.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/mpr/Avx2.h"
#include "engine/mpr/Lerp.h"
#include "engine/mpr/SlabRuns.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace ORN_engine::mpr {

namespace {
// How far (in voxels) a sample must lie within the interior to be taken without the box check
// and the clamping at the faces: far above the rounding of its index.
constexpr double kInteriorMargin = 1e-6;
constexpr int kLanes = 8;  // pixels sampled side by side

double Component(Vec3 v, int axis) { return axis == 0 ? v.X : axis == 1 ? v.Y : v.Z; }

// A layer's index along one axis at a row's pixel x: the pixel's own index plus the layer's offset.
auto IndexAlong(const double* pixels, double layer) {
  return [pixels, layer](int x) { return pixels[x] + layer; };
}

// Eight pixels side by side: on processors with AVX2 one register (the functions below are
// built twice, for AVX2 and for every x86-64, with the same arithmetic and no fused
// multiply-add, so both give the pictures Volume::SampleInterior gives, bit for bit).
using Wide = float __attribute__((vector_size(kLanes * sizeof(float))));
using WideIndex = int __attribute__((vector_size(kLanes * sizeof(int))));
using Half = double __attribute__((vector_size(4 * sizeof(double))));
using HalfIndex = int __attribute__((vector_size(4 * sizeof(int))));
using HalfFloat = float __attribute__((vector_size(4 * sizeof(float))));
#define OBLIQUE_SLAB_INLINE inline __attribute__((always_inline))
#define OBLIQUE_SLAB_AVX2 __attribute__((target("avx2")))

// A layer's run of pixels inside the interior, sampled eight at a time.
struct LayerRun {
  const float* Voxels;
  const double *X, *Y, *Z;  // the row's pixels' indexes
  double AX, AY, AZ;        // the layer's offset from them
  int RowStep, SliceStep;   // voxels between rows, between slices
  int First, End;           // pixels; a multiple of eight
  double Weight;
  float Lowest;
  RunningProjection<double> Into;
};

// (Values filled through references: functions taking or giving wide values would change the
// calling convention between the two builds.)
OBLIQUE_SLAB_INLINE void LoadHalves(Half& low, Half& high, const double* p) {
  std::memcpy(&low, p, sizeof low);
  std::memcpy(&high, p + 4, sizeof high);
}

// Indexes cut to whole voxels (toward zero, as SampleInterior's int() does; the interior's
// are positive and far below 2^31): in the registers where the processor has AVX2, else through
// 32-bit integers. The same values either way.
struct PlainTruncation {
  static OBLIQUE_SLAB_INLINE void Of(const Half& index, Half& whole) {
    whole = __builtin_convertvector(__builtin_convertvector(index, HalfIndex), Half);
  }
};
#if defined(__x86_64__)
struct Avx2Truncation {
  static OBLIQUE_SLAB_AVX2 inline void Of(const Half& index, Half& whole) {
    whole = _mm256_round_pd(index, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  }
};
#endif

// Four pixels' indexes: the voxel's offset and the fractions toward the next along each axis.
template <class Truncation>
OBLIQUE_SLAB_INLINE void VoxelsAndFractions(const Half& i, const Half& j, const Half& k, double dy, double dz,
                                            HalfIndex& at, HalfFloat& fi, HalfFloat& fj, HalfFloat& fk) {
  Half wi, wj, wk;
  Truncation::Of(i, wi), Truncation::Of(j, wj), Truncation::Of(k, wk);
  fi = __builtin_convertvector(i - wi, HalfFloat);
  fj = __builtin_convertvector(j - wj, HalfFloat);
  fk = __builtin_convertvector(k - wk, HalfFloat);
  at = __builtin_convertvector(wi + wj * dy + wk * dz, HalfIndex);  // whole numbers: exact
}

// Eight pixels' two neighbouring voxels along a row, from `base` + at[l]: read as one 64-bit
// pair each, then parted into the first voxels and the second (the pairs placed so that the
// parting stays within each half of an AVX2 register).
OBLIQUE_SLAB_INLINE void PairsAt(Wide& first, Wide& second, const float* base, const WideIndex& at) {
  double pair[kLanes];
  for (int l = 0; l < kLanes; ++l) std::memcpy(&pair[l], base + at[l], sizeof(double));
  const Half low = {pair[0], pair[1], pair[4], pair[5]}, high = {pair[2], pair[3], pair[6], pair[7]};
  const Wide a = Wide(low), b = Wide(high);
  first = __builtin_shufflevector(a, b, 0, 2, 8, 10, 4, 6, 12, 14);
  second = __builtin_shufflevector(a, b, 1, 3, 9, 11, 5, 7, 13, 15);
}

// (Inlined whole into each build below, the truncation with it.)
template <Projection kKind, class Truncation>
inline void SampleLayerRun(const LayerRun& r) {
  // (Kept apart from `r`: the stores below could otherwise reach it, and it would be read again.)
  const float* const voxels = r.Voxels;
  const double *const xs = r.X, *const ys = r.Y, *const zs = r.Z;
  const double ax = r.AX, ay = r.AY, az = r.AZ, weight = r.Weight;
  const float lowest = r.Lowest;
  float* const best = r.Into.Best;
  double *const sum = r.Into.Sum, *const weightSum = r.Into.Weight;
  const int dy = r.RowStep, dz = r.SliceStep, end = r.End;
  for (int x = r.First; x < end; x += kLanes) {
    Half i0, i1, j0, j1, k0, k1;
    LoadHalves(i0, i1, xs + x);
    LoadHalves(j0, j1, ys + x);
    LoadHalves(k0, k1, zs + x);
    HalfIndex at0, at1;
    HalfFloat fi0, fj0, fk0, fi1, fj1, fk1;
    VoxelsAndFractions<Truncation>(i0 + ax, j0 + ay, k0 + az, dy, dz, at0, fi0, fj0, fk0);
    VoxelsAndFractions<Truncation>(i1 + ax, j1 + ay, k1 + az, dy, dz, at1, fi1, fj1, fk1);
    const WideIndex at = __builtin_shufflevector(at0, at1, 0, 1, 2, 3, 4, 5, 6, 7);
    const Wide fi = __builtin_shufflevector(fi0, fi1, 0, 1, 2, 3, 4, 5, 6, 7);
    const Wide fj = __builtin_shufflevector(fj0, fj1, 0, 1, 2, 3, 4, 5, 6, 7);
    const Wide fk = __builtin_shufflevector(fk0, fk1, 0, 1, 2, 3, 4, 5, 6, 7);
    Wide c000, c100, c010, c110, c001, c101, c011, c111;
    PairsAt(c000, c100, voxels, at);
    PairsAt(c010, c110, voxels + dy, at);
    PairsAt(c001, c101, voxels + dz, at);
    PairsAt(c011, c111, voxels + dz + dy, at);
    // As Volume's Interpolate: along the rows, down the columns, across the slices.
    Wide r00, r10, r01, r11, near, far, v;
    LerpInto(r00, c000, c100, fi), LerpInto(r10, c010, c110, fi);
    LerpInto(r01, c001, c101, fi), LerpInto(r11, c011, c111, fi);
    LerpInto(near, r00, r10, fj), LerpInto(far, r01, r11, fj);
    LerpInto(v, near, far, fk);
    if constexpr (kKind == Projection::Maximum || kKind == Projection::WeightedMaximum) {
      Wide taken = v;
      if constexpr (kKind == Projection::WeightedMaximum) {
        // As Take: the difference in float, the rest in double.
        const Wide off = v - lowest;
        const Half w0 = double(lowest) + weight * Half{off[0], off[1], off[2], off[3]};
        const Half w1 = double(lowest) + weight * Half{off[4], off[5], off[6], off[7]};
        const HalfFloat t0 = __builtin_convertvector(w0, HalfFloat), t1 = __builtin_convertvector(w1, HalfFloat);
        taken = __builtin_shufflevector(t0, t1, 0, 1, 2, 3, 4, 5, 6, 7);
      }
      Wide top;
      std::memcpy(&top, best + x, sizeof top);
      top = top < taken ? taken : top;  // as std::max
      std::memcpy(best + x, &top, sizeof top);
    } else {
      // As Take, in double, lane by lane.
      Half s0, s1;
      LoadHalves(s0, s1, sum + x);
      const Half v0 = {v[0], v[1], v[2], v[3]}, v1 = {v[4], v[5], v[6], v[7]};
      if constexpr (kKind == Projection::Average) {
        s0 += v0, s1 += v1;
      } else {
        s0 += weight * v0, s1 += weight * v1;
      }
      std::memcpy(sum + x, &s0, sizeof s0);
      std::memcpy(sum + x + 4, &s1, sizeof s1);
      Half w0, w1;
      LoadHalves(w0, w1, weightSum + x);
      const double added = kKind == Projection::Average ? 1.0 : weight;
      w0 += added, w1 += added;
      std::memcpy(weightSum + x, &w0, sizeof w0);
      std::memcpy(weightSum + x + 4, &w1, sizeof w1);
    }
  }
}

template <Projection kKind>
__attribute__((flatten)) void SampleLayerRunPlain(const LayerRun& r) {
  SampleLayerRun<kKind, PlainTruncation>(r);
}
#if defined(__x86_64__)
template <Projection kKind>
OBLIQUE_SLAB_AVX2 __attribute__((flatten)) void SampleLayerRunAvx2(const LayerRun& r) {
  SampleLayerRun<kKind, Avx2Truncation>(r);
}
#endif
#undef OBLIQUE_SLAB_INLINE
#undef OBLIQUE_SLAB_AVX2

using LayerSampler = void (*)(const LayerRun&);
template <Projection kKind>
LayerSampler SamplerOf(bool avx2) {
#if defined(__x86_64__)
  if (avx2) return SampleLayerRunAvx2<kKind>;
#endif
  (void)avx2;
  return SampleLayerRunPlain<kKind>;
}
LayerSampler SamplerOf(Projection kind, bool avx2) {
  switch (kind) {
    case Projection::Average: return SamplerOf<Projection::Average>(avx2);
    case Projection::WeightedAverage: return SamplerOf<Projection::WeightedAverage>(avx2);
    case Projection::Maximum: return SamplerOf<Projection::Maximum>(avx2);
    case Projection::WeightedMaximum: break;
  }
  return SamplerOf<Projection::WeightedMaximum>(avx2);
}

template <Projection kKind>
void TakeRange(const RunningProjection<double>& r, int first, int end, double weight, float lowest,
               const float* values) {
  for (int x = first; x < end; ++x) Take<kKind>(r, size_t(x), values[x - first], weight, lowest);
}
void TakeRange(Projection kind, const RunningProjection<double>& r, int first, int end, double weight, float lowest,
               const float* values) {
  switch (kind) {
    case Projection::Average: TakeRange<Projection::Average>(r, first, end, weight, lowest, values); break;
    case Projection::WeightedAverage:
      TakeRange<Projection::WeightedAverage>(r, first, end, weight, lowest, values);
      break;
    case Projection::Maximum: TakeRange<Projection::Maximum>(r, first, end, weight, lowest, values); break;
    case Projection::WeightedMaximum:
      TakeRange<Projection::WeightedMaximum>(r, first, end, weight, lowest, values);
      break;
  }
}

}  // namespace

// A thread's row: its pixels' indexes, the projection so far, and whether any sample was taken.
struct ObliqueSlab::Scratch {
  std::vector<double> Index[3];
  std::vector<float> Best, Values;
  std::vector<double> Sum, WeightSum;
  std::vector<uint8_t> Taken;
};

void ObliqueSlab::SetUp(const Volume& volume, Vec3 origin, Vec3 stepX, Vec3 stepY, const Vec3* along,
                        const double* weights, int n, int width, Projection kind) {
  volume_ = &volume;
  kind_ = kind;
  lowest_ = float(volume.Minimum());
  width_ = width;
  origin_ = origin;
  stepX_ = stepX;
  stepY_ = stepY;
  along_.assign(along, along + n);
  weights_.assign(weights, weights + n);
  const VolumeGeometry& g = volume.Geometry();
  narrowOffsets_ = size_t(g.Columns) * size_t(g.Rows) * size_t(g.Slices) < size_t(INT_MAX);
}

void ObliqueSlab::ProjectRows(int first, int end, float* out) const {
  thread_local Scratch s;
  for (int y = first; y < end; ++y) ProjectRow(y, s, out + size_t(y - first) * size_t(width_));
}

void ObliqueSlab::ProjectRow(int y, Scratch& s, float* row) const {
  const Volume& volume = *volume_;
  const size_t width = size_t(width_);
  const bool average = Averages(kind_);
  // Each pixel's index, as the per-pixel sampling computes it (rowStart + double(x) * stepX_).
  const Vec3 rowStart = origin_ + double(y) * stepY_;
  for (int axis = 0; axis < 3; ++axis) {
    s.Index[axis].resize(width);
    double* index = s.Index[axis].data();
    const double start = Component(rowStart, axis), step = Component(stepX_, axis);
    for (int x = 0; x < width_; ++x) index[x] = start + double(x) * step;
  }
  s.Taken.assign(width, 0);
  if (average) {
    s.Sum.assign(width, 0.0);
    s.WeightSum.assign(width, 0.0);
  } else {
    s.Best.assign(width, -INFINITY);
  }
  s.Values.resize(width);
  const RunningProjection<double> into{s.Best.data(), s.Sum.data(), s.WeightSum.data()};
  const VolumeGeometry& g = volume.Geometry();
  const LayerSampler sampler = SamplerOf(kind_, Avx2InUse());
  for (size_t k = 0; k < along_.size(); ++k) {
    const Vec3 a = along_[k];
    const double weight = kind_ == Projection::Average ? 1.0 : weights_[k];
    // The pixels whose sample lies inside the volume, then those where it lies in the interior.
    int first = 0, end = width_;
    for (int axis = 0; axis < 3; ++axis) {
      double low, high;
      volume.WithinRange(axis, low, high);
      Narrow(first, end, low, high, IndexAlong(s.Index[axis].data(), Component(a, axis)));
    }
    if (first >= end) continue;
    std::fill(s.Taken.begin() + first, s.Taken.begin() + end, uint8_t(1));
    int inFirst = first, inEnd = end;
    for (int axis = 0; axis < 3; ++axis) {
      double low, high;
      volume.InteriorRange(axis, kInteriorMargin, low, high);
      Narrow(inFirst, inEnd, low, high, IndexAlong(s.Index[axis].data(), Component(a, axis)));
    }
    if (inFirst >= inEnd) inFirst = inEnd = end;
    // At the faces: each sample checked and clamped.
    auto checked = [&](int from, int to) {
      for (int x = from; x < to; ++x) {
        float v = 0;
        if (!volume.Sample(s.Index[0][size_t(x)] + a.X, s.Index[1][size_t(x)] + a.Y, s.Index[2][size_t(x)] + a.Z, v))
          v = std::nanf("");  // (not met: the run lies inside the box)
        s.Values[size_t(x - from)] = v;
      }
      TakeRange(kind_, into, from, to, weight, lowest_, s.Values.data());
    };
    checked(first, inFirst);
    checked(inEnd, end);
    // Inside: eight pixels side by side, the rest one by one.
    int sideBySide = inFirst;
    if (narrowOffsets_) {
      sideBySide = inFirst + (inEnd - inFirst) / kLanes * kLanes;
      sampler({volume.Voxels(), s.Index[0].data(), s.Index[1].data(), s.Index[2].data(), a.X, a.Y, a.Z,
               g.Columns, g.Columns * g.Rows, inFirst, sideBySide, weight, lowest_, into});
    }
    for (int x = sideBySide; x < inEnd; ++x)
      s.Values[size_t(x - sideBySide)] =
          volume.SampleInterior(s.Index[0][size_t(x)] + a.X, s.Index[1][size_t(x)] + a.Y, s.Index[2][size_t(x)] + a.Z);
    TakeRange(kind_, into, sideBySide, inEnd, weight, lowest_, s.Values.data());
  }
  const float none = std::nanf("");
  const uint8_t* taken = s.Taken.data();
  if (average) {
    const double *sum = s.Sum.data(), *weightSum = s.WeightSum.data();
    for (int x = 0; x < width_; ++x) row[x] = taken[x] && weightSum[x] > 0 ? float(sum[x] / weightSum[x]) : none;
  } else {
    const float* best = s.Best.data();
    for (int x = 0; x < width_; ++x) row[x] = taken[x] ? best[x] : none;
  }
}

}  // namespace ORN_engine::mpr
