#include "engine/mpr/AlignedSlab.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/mpr/Avx2.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace ORN_engine::mpr {

namespace {
// The slab's samples are taken this many at a time: what a row of the picture keeps per voxel
// across it stays small (a few hundred kilobytes a thread) however thick the slab.
constexpr size_t kChunk = 64;
// Samples side by side per step of a pixel's projection: one wide value (below).
constexpr int kLanes = 8;

float Lerp(float a, float b, float t) { return a + t * (b - a); }

double Component(Vec3 v, int axis) { return axis == 0 ? v.X : axis == 1 ? v.Y : v.Z; }

// The one voxel axis a step moves along; -1 when it moves along none or several.
int AxisOf(Vec3 step) {
  int axis = -1, moving = 0;
  for (int a = 0; a < 3; ++a)
    if (Component(step, a) != 0) axis = a, ++moving;
  return moving == 1 ? axis : -1;
}

// Eight floats as one value: on processors with AVX2 one register (the functions below are
// built twice, for AVX2 and for every x86-64, with the same arithmetic), elsewhere two.
constexpr int kWide = 8;
static_assert(kLanes == kWide, "a block of the projection's samples is one wide value");
using Wide = float __attribute__((vector_size(kWide * sizeof(float))));
using Index = int __attribute__((vector_size(kWide * sizeof(int))));
#define ALIGNED_SLAB_INLINE inline __attribute__((always_inline))
#define ALIGNED_SLAB_AVX2 __attribute__((target("avx2")))
// (Filled through a reference: a function returning the value would change the calling
// convention between the two builds.)
ALIGNED_SLAB_INLINE void Load(Wide& v, const float* p) { std::memcpy(&v, p, sizeof v); }

// The row between two planes across the voxels taken: out = near + fb (far - near), `padded`
// samples a voxel (a multiple of kWide).
ALIGNED_SLAB_INLINE void BetweenPlanes(const float* near, const float* far, float fb, const uint8_t* taken,
                                       size_t voxels, size_t padded, float* out) {
  for (size_t a = 0; a < voxels; ++a) {
    if (!taken[a]) continue;
    const size_t at = a * padded;
    for (size_t t = at; t < at + padded; t += kWide) {
      Wide n, f;
      Load(n, near + t), Load(f, far + t);
      const Wide v = n + fb * (f - n);  // as Lerp, step by step
      std::memcpy(out + t, &v, sizeof v);
    }
  }
}

// Each inside column's samples across: between its two voxels' r0[t] and r1[t] of a plane's row
// at its fraction, `padded` samples a column.
ALIGNED_SLAB_INLINE void Columns(const float* row, size_t padded, size_t next, const int* voxel, const float* fraction,
                                 int columns, float* out) {
  for (int x = 0; x < columns; ++x) {
    const float* r0 = row + size_t(voxel[x]) * padded;
    const float* r1 = r0 + next;
    const float f = fraction[x];
    float* o = out + size_t(x) * padded;
    for (size_t t = 0; t < padded; t += kWide) {
      Wide a, b;
      Load(a, r0 + t), Load(b, r1 + t);
      const Wide v = a + f * (b - a);  // as Lerp, step by step
      std::memcpy(o + t, &v, sizeof v);
    }
  }
}

// Eight columns' running maxima (tops[c], eight lanes each) joined: lane c of `out` is the
// highest lane of tops[c]. Pairs of columns, then fours, then the halves: each step halves the
// lanes a column keeps (in the order AVX2's unpack, shuffle and half permutes take them).
ALIGNED_SLAB_INLINE void Most(Wide& out, const Wide& a, const Wide& b) { out = a < b ? b : a; }
ALIGNED_SLAB_INLINE void JoinColumns8(const Wide (&tops)[kWide], Wide& out) {
  Wide pairs[4];
  for (int p = 0; p < 4; ++p) {
    const Wide& a = tops[2 * p];
    const Wide& b = tops[2 * p + 1];
    const Wide low = __builtin_shuffle(a, b, Index{0, 8, 1, 9, 4, 12, 5, 13});
    const Wide high = __builtin_shuffle(a, b, Index{2, 10, 3, 11, 6, 14, 7, 15});
    Most(pairs[p], low, high);
  }
  Wide fours[2];
  for (int q = 0; q < 2; ++q) {
    const Wide& a = pairs[2 * q];
    const Wide& b = pairs[2 * q + 1];
    const Wide low = __builtin_shuffle(a, b, Index{0, 1, 8, 9, 4, 5, 12, 13});
    const Wide high = __builtin_shuffle(a, b, Index{2, 3, 10, 11, 6, 7, 14, 15});
    Most(fours[q], low, high);
  }
  const Wide low = __builtin_shuffle(fours[0], fours[1], Index{0, 1, 2, 3, 8, 9, 10, 11});
  const Wide high = __builtin_shuffle(fours[0], fours[1], Index{4, 5, 6, 7, 12, 13, 14, 15});
  Most(out, low, high);
}

// One column's running maximum joined to one value: halves, then pairs, then neighbours.
ALIGNED_SLAB_INLINE float JoinColumn(const Wide& column) {
  Wide top = column;
  for (const Index& other : {Index{4, 5, 6, 7, 0, 1, 2, 3}, Index{2, 3, 0, 1, 6, 7, 4, 5}, Index{1, 0, 3, 2, 5, 4, 7, 6}}) {
    const Wide o = __builtin_shuffle(top, other);
    top = top < o ? o : top;
  }
  return top[0];
}

// best[x..x+8) raised to `top` (eight columns joined).
ALIGNED_SLAB_INLINE void Raise8(float* best, const Wide& top) {
  Wide b;
  Load(b, best);
  b = b < top ? top : b;
  std::memcpy(best, &b, sizeof b);
}

// The maximum over each column's samples for kRows picture rows lying between the same two
// planes, raising rows[r][x]: row r's samples between the planes' columns at fb[r] (the planes'
// difference taken once for all), or the near plane's alone (kBetween false, one row).
// Weighted, values away from the centre plane are drawn toward the volume's lowest one by `weight`.
template <bool kWeighted, bool kBetween, int kRows>
ALIGNED_SLAB_INLINE void MaximaOf(const float* near, const float* far, const float* fb, size_t padded, int columns,
                                  const float* weight, float lowest, float* const* rows) {
  auto column = [&](int x, Wide (&top)[kRows]) {
    const size_t at = size_t(x) * padded;
    for (int r = 0; r < kRows; ++r) top[r] = Wide{} - FLT_MAX;
    for (size_t t = 0; t < padded; t += kWide) {
      Wide n, d{};
      Load(n, near + at + t);
      if constexpr (kBetween) {
        Load(d, far + at + t);
        d = d - n;
      }
      Wide w{};
      if constexpr (kWeighted) Load(w, weight + t);
      for (int r = 0; r < kRows; ++r) {
        Wide v = n;
        if constexpr (kBetween) v = n + fb[r] * d;  // as Lerp, step by step
        if constexpr (kWeighted) v = lowest + w * (v - lowest);
        top[r] = top[r] < v ? v : top[r];
      }
    }
  };
  int x = 0;
  for (; x + kWide <= columns; x += kWide) {
    Wide tops[kRows][kWide];
    for (int c = 0; c < kWide; ++c) {
      Wide top[kRows];
      column(x + c, top);
      for (int r = 0; r < kRows; ++r) tops[r][c] = top[r];
    }
    for (int r = 0; r < kRows; ++r) {
      Wide joined;
      JoinColumns8(tops[r], joined);
      Raise8(rows[r] + x, joined);
    }
  }
  for (; x < columns; ++x) {
    Wide top[kRows];
    column(x, top);
    for (int r = 0; r < kRows; ++r) {
      const float v = JoinColumn(top[r]);
      rows[r][x] = rows[r][x] < v ? v : rows[r][x];
    }
  }
}
// Rows of a picture lying between the same two planes taken at once, at most this many.
constexpr int kMostRowsBetween = 4;
template <bool kWeighted>
ALIGNED_SLAB_INLINE void MaximaRows(const float* near, const float* far, const float* fb, int rows, size_t padded,
                                    int columns, const float* weight, float lowest, float* const* best) {
  if (!far) {
    for (int r = 0; r < rows; ++r) MaximaOf<kWeighted, false, 1>(near, far, fb, padded, columns, weight, lowest, best + r);
    return;
  }
  static_assert(kMostRowsBetween == 4, "a build for each count of rows");
  switch (rows) {
    case 4: MaximaOf<kWeighted, true, 4>(near, far, fb, padded, columns, weight, lowest, best); break;
    case 3: MaximaOf<kWeighted, true, 3>(near, far, fb, padded, columns, weight, lowest, best); break;
    case 2: MaximaOf<kWeighted, true, 2>(near, far, fb, padded, columns, weight, lowest, best); break;
    default: MaximaOf<kWeighted, true, 1>(near, far, fb, padded, columns, weight, lowest, best); break;
  }
}
ALIGNED_SLAB_INLINE void Maxima(const float* near, const float* far, const float* fb, int rows, size_t padded,
                                int columns, const float* weight, bool weighted, float lowest, float* const* best) {
  if (weighted) MaximaRows<true>(near, far, fb, rows, padded, columns, weight, lowest, best);
  else MaximaRows<false>(near, far, fb, rows, padded, columns, weight, lowest, best);
}

// The maximum over each column's samples across (as Columns then MaximaOf of the near plane
// alone, without storing the samples across), raising best[x].
template <bool kWeighted>
ALIGNED_SLAB_INLINE void ColumnMaximaOf(const float* row, size_t padded, size_t next, const int* voxel,
                                        const float* fraction, int columns, const float* weight, float lowest,
                                        float* best) {
  auto column = [&](int x, Wide& top) {
    const float* r0 = row + size_t(voxel[x]) * padded;
    const float* r1 = r0 + next;
    const float f = fraction[x];
    top = Wide{} - FLT_MAX;
    for (size_t t = 0; t < padded; t += kWide) {
      Wide a, b;
      Load(a, r0 + t), Load(b, r1 + t);
      Wide v = a + f * (b - a);  // as Lerp, step by step
      if constexpr (kWeighted) {
        Wide w;
        Load(w, weight + t);
        v = lowest + w * (v - lowest);
      }
      top = top < v ? v : top;
    }
  };
  int x = 0;
  for (; x + kWide <= columns; x += kWide) {
    Wide tops[kWide];
    for (int c = 0; c < kWide; ++c) column(x + c, tops[c]);
    Wide joined;
    JoinColumns8(tops, joined);
    Raise8(best + x, joined);
  }
  for (; x < columns; ++x) {
    Wide top;
    column(x, top);
    const float v = JoinColumn(top);
    best[x] = best[x] < v ? v : best[x];
  }
}
ALIGNED_SLAB_INLINE void ColumnMaxima(const float* row, size_t padded, size_t next, const int* voxel,
                                      const float* fraction, int columns, const float* weight, bool weighted,
                                      float lowest, float* best) {
  if (weighted) ColumnMaximaOf<true>(row, padded, next, voxel, fraction, columns, weight, lowest, best);
  else ColumnMaximaOf<false>(row, padded, next, voxel, fraction, columns, weight, lowest, best);
}

// The two builds of each.
void ColumnMaximaPlain(const float* row, size_t padded, size_t next, const int* voxel, const float* fraction,
                       int columns, const float* weight, bool weighted, float lowest, float* best) {
  ColumnMaxima(row, padded, next, voxel, fraction, columns, weight, weighted, lowest, best);
}
ALIGNED_SLAB_AVX2 void ColumnMaximaAvx2(const float* row, size_t padded, size_t next, const int* voxel,
                                        const float* fraction, int columns, const float* weight, bool weighted,
                                        float lowest, float* best) {
  ColumnMaxima(row, padded, next, voxel, fraction, columns, weight, weighted, lowest, best);
}
void BetweenPlanesPlain(const float* near, const float* far, float fb, const uint8_t* taken, size_t voxels,
                        size_t padded, float* out) {
  BetweenPlanes(near, far, fb, taken, voxels, padded, out);
}
ALIGNED_SLAB_AVX2 void BetweenPlanesAvx2(const float* near, const float* far, float fb, const uint8_t* taken,
                                         size_t voxels, size_t padded, float* out) {
  BetweenPlanes(near, far, fb, taken, voxels, padded, out);
}
void ColumnsPlain(const float* row, size_t padded, size_t next, const int* voxel, const float* fraction, int columns,
                  float* out) {
  Columns(row, padded, next, voxel, fraction, columns, out);
}
ALIGNED_SLAB_AVX2 void ColumnsAvx2(const float* row, size_t padded, size_t next, const int* voxel,
                                   const float* fraction, int columns, float* out) {
  Columns(row, padded, next, voxel, fraction, columns, out);
}
void MaximaPlain(const float* near, const float* far, const float* fb, int rows, size_t padded, int columns,
                 const float* weight, bool weighted, float lowest, float* const* best) {
  Maxima(near, far, fb, rows, padded, columns, weight, weighted, lowest, best);
}
ALIGNED_SLAB_AVX2 void MaximaAvx2(const float* near, const float* far, const float* fb, int rows, size_t padded,
                                  int columns, const float* weight, bool weighted, float lowest, float* const* best) {
  Maxima(near, far, fb, rows, padded, columns, weight, weighted, lowest, best);
}
#undef ALIGNED_SLAB_INLINE
#undef ALIGNED_SLAB_AVX2

#if defined(__x86_64__)
// Eight rows of eight samples (v[k]: sample k of eight voxels) turned into eight voxels' rows
// of eight samples, stored `padded` floats apart from `out`.
__attribute__((target("avx2"), always_inline)) inline void StoreColumns8x8(const __m256 v[8], float* out,
                                                                           size_t padded) {
  const __m256 a0 = _mm256_unpacklo_ps(v[0], v[1]), a1 = _mm256_unpackhi_ps(v[0], v[1]);
  const __m256 a2 = _mm256_unpacklo_ps(v[2], v[3]), a3 = _mm256_unpackhi_ps(v[2], v[3]);
  const __m256 a4 = _mm256_unpacklo_ps(v[4], v[5]), a5 = _mm256_unpackhi_ps(v[4], v[5]);
  const __m256 a6 = _mm256_unpacklo_ps(v[6], v[7]), a7 = _mm256_unpackhi_ps(v[6], v[7]);
  const __m256 b0 = _mm256_shuffle_ps(a0, a2, 0x44), b1 = _mm256_shuffle_ps(a0, a2, 0xEE);
  const __m256 b2 = _mm256_shuffle_ps(a1, a3, 0x44), b3 = _mm256_shuffle_ps(a1, a3, 0xEE);
  const __m256 b4 = _mm256_shuffle_ps(a4, a6, 0x44), b5 = _mm256_shuffle_ps(a4, a6, 0xEE);
  const __m256 b6 = _mm256_shuffle_ps(a5, a7, 0x44), b7 = _mm256_shuffle_ps(a5, a7, 0xEE);
  _mm256_storeu_ps(out, _mm256_permute2f128_ps(b0, b4, 0x20));
  _mm256_storeu_ps(out + padded, _mm256_permute2f128_ps(b1, b5, 0x20));
  _mm256_storeu_ps(out + 2 * padded, _mm256_permute2f128_ps(b2, b6, 0x20));
  _mm256_storeu_ps(out + 3 * padded, _mm256_permute2f128_ps(b3, b7, 0x20));
  _mm256_storeu_ps(out + 4 * padded, _mm256_permute2f128_ps(b0, b4, 0x31));
  _mm256_storeu_ps(out + 5 * padded, _mm256_permute2f128_ps(b1, b5, 0x31));
  _mm256_storeu_ps(out + 6 * padded, _mm256_permute2f128_ps(b2, b6, 0x31));
  _mm256_storeu_ps(out + 7 * padded, _mm256_permute2f128_ps(b3, b7, 0x31));
}

// A plane's row of the slab's samples where the column axis is the volume's rows (PlaneRow),
// eight samples of eight voxels at a time, turned in the registers: voxel a's samples from
// row[(a - firstA) padded + t]. The last eight may reach past the samples into the padding.
// Gives the samples done; the rest is PlaneRow's.
struct PlaneRead {
  const float* Plane;
  const size_t* Offsets;   // each sample's first voxel row, from the plane
  const float* Fractions;  // and its fraction toward the next
  int Count, Padded, FirstA, EndA;
  size_t NextC;
  ptrdiff_t ToFollowing;  // to the plane read next (0: none)
};
__attribute__((target("avx2"))) int PlaneRowAvx2(const PlaneRead& r, float* row) {
  const size_t padded = size_t(r.Padded);
  int t = 0;
  for (; t < r.Count && t + 8 <= r.Padded; t += 8) {
    const float* near[8];
    __m256 fraction[8];
    for (int k = 0; k < 8; ++k) {
      const int sample = std::min(t + k, r.Count - 1);
      near[k] = r.Plane + r.Offsets[sample];
      fraction[k] = _mm256_set1_ps(r.Fractions[sample]);
    }
    int a = r.FirstA;
    for (; a + 8 <= r.EndA; a += 8) {
      // The plane read next, a cache line at a time (a slab's plane is read from memory).
      if (r.ToFollowing != 0 && a % 16 < 8)
        for (int k = 0; k < 9; ++k)
          _mm_prefetch(reinterpret_cast<const char*>((k < 8 ? near[k] : near[7] + r.NextC) + a + r.ToFollowing),
                       _MM_HINT_T1);
      __m256 v[8];
      for (int k = 0; k < 8; ++k) {
        const __m256 n = _mm256_loadu_ps(near[k] + a), f = _mm256_loadu_ps(near[k] + r.NextC + a);
        v[k] = _mm256_add_ps(n, _mm256_mul_ps(fraction[k], _mm256_sub_ps(f, n)));  // as Lerp, step by step
      }
      StoreColumns8x8(v, row + size_t(a - r.FirstA) * padded + size_t(t), padded);
    }
    for (; a < r.EndA; ++a)
      for (int k = 0; k < 8; ++k) {
        const int sample = std::min(t + k, r.Count - 1);
        row[size_t(a - r.FirstA) * padded + size_t(t + k)] = Lerp(near[k][a], near[k][size_t(a) + r.NextC], r.Fractions[sample]);
      }
  }
  return t;
}

// A tilted row (AlignedSlab::TiltedRow) where the column axis is the volume's rows, eight
// samples of eight voxels at a time, turned in the registers. Gives the samples done.
__attribute__((target("avx2"), always_inline)) inline __m256 LerpAvx2(__m256 n, __m256 f, __m256 fraction) {
  return _mm256_add_ps(n, _mm256_mul_ps(fraction, _mm256_sub_ps(f, n)));  // as Lerp, step by step
}
struct TiltedRead {
  const float* Voxels;
  const size_t* Offsets;  // each sample's first voxel row
  const float* FractionsC;
  const float* FractionsB;
  int Count, Padded, FirstA, EndA;
  size_t NextB, NextC;
};
__attribute__((target("avx2"))) int TiltedRowAvx2(const TiltedRead& r, float* row) {
  const size_t padded = size_t(r.Padded);
  int t = 0;
  for (; t < r.Count && t + 8 <= r.Padded; t += 8) {
    const float* near[8];
    __m256 fc[8], fb[8];
    for (int k = 0; k < 8; ++k) {
      const int sample = std::min(t + k, r.Count - 1);
      near[k] = r.Voxels + r.Offsets[sample];
      fc[k] = _mm256_set1_ps(r.FractionsC[sample]);
      fb[k] = _mm256_set1_ps(r.FractionsB[sample]);
    }
    int a = r.FirstA;
    for (; a + 8 <= r.EndA; a += 8) {
      __m256 v[8];
      for (int k = 0; k < 8; ++k) {
        const float* p = near[k] + a;
        const __m256 n = LerpAvx2(_mm256_loadu_ps(p), _mm256_loadu_ps(p + r.NextC), fc[k]);
        const __m256 f = LerpAvx2(_mm256_loadu_ps(p + r.NextB), _mm256_loadu_ps(p + r.NextB + r.NextC), fc[k]);
        v[k] = LerpAvx2(n, f, fb[k]);
      }
      StoreColumns8x8(v, row + size_t(a - r.FirstA) * padded + size_t(t), padded);
    }
    for (; a < r.EndA; ++a)
      for (int k = 0; k < 8; ++k) {
        const int sample = std::min(t + k, r.Count - 1);
        const float* p = near[k] + a;
        row[size_t(a - r.FirstA) * padded + size_t(t + k)] =
            Lerp(Lerp(p[0], p[r.NextC], r.FractionsC[sample]), Lerp(p[r.NextB], p[r.NextB + r.NextC], r.FractionsC[sample]),
                 r.FractionsB[sample]);
      }
  }
  return t;
}
#endif

bool Averages(Projection kind) { return kind == Projection::Average || kind == Projection::WeightedAverage; }
}  // namespace

// What a thread keeps between the rows of a run: two rows of voxels with the slab's samples
// interpolated (those of the two planes the picture's row lies between), the row across, and
// the projections of the run's pixels so far.
struct AlignedSlab::Scratch {
  std::vector<float> Near, Far, Across;
  std::vector<float> NearColumns, FarColumns;  // a maximum's: the planes' rows across the columns
  std::vector<float> Best;
  std::vector<double> Sum;
};

bool AlignedSlab::SetUp(const Volume& volume, Vec3 origin, Vec3 stepX, Vec3 stepY, const Vec3* along,
                        const double* weights, int n, int width, Projection kind) {
  axisA_ = AxisOf(stepX);
  if (axisA_ < 0 || n < 1 || width < 1 || Component(stepY, axisA_) != 0) return false;
  for (int k = 0; k < n; ++k)
    if (Component(along[k], axisA_) != 0) return false;
  // The rows and the slab each along one of the other axes, or tilted between them.
  axisB_ = AxisOf(stepY);
  tilted_ = axisB_ < 0;
  if (tilted_) axisB_ = axisA_ == 0 ? 1 : 0;
  axisC_ = 3 - axisA_ - axisB_;
  for (int k = 0; k < n && !tilted_; ++k) tilted_ = Component(along[k], axisB_) != 0;

  const VolumeGeometry& g = volume.Geometry();
  const int size[3] = {g.Columns, g.Rows, g.Slices};
  const size_t stride[3] = {1, size_t(g.Columns), size_t(g.Columns) * size_t(g.Rows)};
  auto base = [&](int axis, double index) { return std::clamp(int(index), 0, std::max(0, size[axis] - 2)); };
  volume_ = &volume;
  voxels_ = volume.Voxels();
  kind_ = kind;
  lowest_ = float(volume.Minimum());
  width_ = width;
  sizeB_ = size[axisB_];
  sizeC_ = size[axisC_];
  strideA_ = stride[axisA_];
  strideB_ = stride[axisB_];
  strideC_ = stride[axisC_];
  nextA_ = size[axisA_] > 1 ? stride[axisA_] : 0;
  nextB_ = size[axisB_] > 1 ? stride[axisB_] : 0;
  nextC_ = size[axisC_] > 1 ? stride[axisC_] : 0;
  originB_ = Component(origin, axisB_);
  stepB_ = Component(stepY, axisB_);
  originC_ = Component(origin, axisC_);
  stepC_ = Component(stepY, axisC_);

  // Pixel x lies at origin + x stepX: its index along the column axis, as the plain sampling
  // computes it. The box is convex, so the columns inside it follow one another.
  firstX_ = endX_ = 0;
  columnVoxel_.clear();
  columnFraction_.clear();
  for (int x = 0; x < width; ++x) {
    const double a = Component(origin, axisA_) + double(x) * Component(stepX, axisA_);
    if (!volume.Within(axisA_, a)) {
      if (!columnVoxel_.empty() && endX_ == 0) endX_ = x;
      continue;
    }
    if (endX_ != 0) return false;  // not one run of columns: leave it to the plain sampling
    if (columnVoxel_.empty()) firstX_ = x;
    const int a0 = base(axisA_, a);
    columnVoxel_.push_back(a0);
    columnFraction_.push_back(float(a - a0));
  }
  if (endX_ == 0) endX_ = firstX_ + int(columnVoxel_.size());
  firstA_ = endA_ = 0;
  taken_.clear();
  if (!columnVoxel_.empty()) {
    const auto [lowest, highest] = std::minmax_element(columnVoxel_.begin(), columnVoxel_.end());
    firstA_ = *lowest;
    endA_ = *highest + (nextA_ != 0 ? 2 : 1);
    taken_.assign(size_t(endA_ - firstA_), 0);
    // From here on counted from the first voxel taken.
    for (int& a0 : columnVoxel_) {
      a0 -= firstA_;
      taken_[size_t(a0)] = 1;
      if (nextA_ != 0) taken_[size_t(a0 + 1)] = 1;
    }
  }

  samples_.clear();
  weightSum_ = 0;
  if (tilted_) {
    // Each row's samples lie elsewhere between the other two axes: placed row by row.
    along_.clear();
    for (int k = 0; k < n; ++k)
      along_.push_back({Component(along[k], axisB_), Component(along[k], axisC_),
                        kind == Projection::Average ? 1.0 : weights[k]});
    return true;
  }
  // The slab's samples lie at the same index along its axis for every pixel: those outside
  // the volume are left out of every pixel's projection, as the plain sampling leaves them.
  for (int k = 0; k < n; ++k) {
    const double c = Component(origin, axisC_) + Component(along[k], axisC_);
    if (!volume.Within(axisC_, c)) continue;
    const int c0 = base(axisC_, c);
    const double weight = kind == Projection::Average ? 1.0 : weights[k];
    samples_.push_back({size_t(c0) * stride[axisC_], float(c - c0), weight});
    weightSum_ += weight;
  }
  return true;
}

void AlignedSlab::PlaneRow(int b, size_t firstSample, int count, int padded, float* row) const {
  // The rows of a run go on to the next plane along the picture's row axis: its voxels are
  // asked for now, a cache line at a time, so that they are near when it is read (a slab's
  // plane is read from memory, and reading waited for it).
  const int following = b + (stepB_ > 0 ? 1 : -1);
  const bool ahead = following >= 0 && following < sizeB_;
  const ptrdiff_t toFollowing = ahead ? (stepB_ > 0 ? 1 : -1) * ptrdiff_t(strideB_) : 0;
  SampleRow(voxels_ + size_t(b) * strideB_, samples_.data() + firstSample, count, padded, toFollowing, row);
}

void AlignedSlab::SampleRow(const float* plane, const Sample* samples, int count, int padded, ptrdiff_t toFollowing,
                            float* row) const {
  // Padding that no projection notices: nothing for a sum (weight 0), nothing above for a maximum.
  const float pad = Averages(kind_) ? 0.0f : -FLT_MAX;
  // The voxels are read a sample's row at a time, along the column axis: in memory order
  // where that is the volume's rows, and for the slab across the rows one run of memory.
  int t = 0;
  const bool ahead = toFollowing != 0;
#if defined(__x86_64__)
  if (strideA_ == 1 && Avx2InUse()) {
    size_t offsets[kChunk];
    float fractions[kChunk];
    for (int k = 0; k < count; ++k) offsets[k] = samples[k].Offset, fractions[k] = samples[k].Fraction;
    t = PlaneRowAvx2({plane, offsets, fractions, count, padded, firstA_, endA_, nextC_, toFollowing}, row);
  }
  // Where the column axis is the volume's rows: four samples of four voxels at a time, turned
  // in the processor's registers so that each voxel's four samples are stored side by side.
  // The last four may reach past the slab's samples into the padding (the last sample again,
  // overwritten below by the padding).
  if (strideA_ == 1) {
    for (; t < count && t + 4 <= padded; t += 4) {
      const float* near[4];
      float fractions[4];
      __m128 fraction[4];
      for (int k = 0; k < 4; ++k) {
        const Sample& sample = samples[std::min(t + k, count - 1)];
        near[k] = plane + sample.Offset;
        fractions[k] = sample.Fraction;
        fraction[k] = _mm_set1_ps(sample.Fraction);
      }
      auto lerp = [&](int k, int a) {
        const __m128 n = _mm_loadu_ps(near[k] + a), f = _mm_loadu_ps(near[k] + nextC_ + a);
        return _mm_add_ps(n, _mm_mul_ps(fraction[k], _mm_sub_ps(f, n)));  // as Lerp, step by step
      };
      constexpr int kLine = 64 / sizeof(float);
      int a = firstA_;
      for (; a + 4 <= endA_; a += 4) {
        if (ahead && a % kLine < 4) {
          for (int k = 0; k < 4; ++k)
            _mm_prefetch(reinterpret_cast<const char*>(near[k] + a + toFollowing), _MM_HINT_T1);
          _mm_prefetch(reinterpret_cast<const char*>(near[3] + nextC_ + a + toFollowing), _MM_HINT_T1);
        }
        __m128 r0 = lerp(0, a), r1 = lerp(1, a), r2 = lerp(2, a), r3 = lerp(3, a);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        float* out = row + size_t(a - firstA_) * size_t(padded) + size_t(t);
        _mm_storeu_ps(out, r0);
        _mm_storeu_ps(out + padded, r1);
        _mm_storeu_ps(out + 2 * padded, r2);
        _mm_storeu_ps(out + 3 * padded, r3);
      }
      for (; a < endA_; ++a)
        for (int k = 0; k < 4; ++k)
          row[size_t(a - firstA_) * size_t(padded) + size_t(t + k)] =
              Lerp(near[k][a], near[k][size_t(a) + nextC_], fractions[k]);
    }
  }
#endif
  for (; t < count; ++t) {
    const float* near = plane + samples[t].Offset;
    const float* far = near + nextC_;
    const float fraction = samples[t].Fraction;
    for (int a = firstA_; a < endA_; ++a) {
      const size_t at = size_t(a) * strideA_;
      row[size_t(a - firstA_) * size_t(padded) + size_t(t)] = Lerp(near[at], far[at], fraction);
    }
  }
  for (int a = firstA_; a < endA_; ++a)
    std::fill(row + size_t(a - firstA_) * size_t(padded) + size_t(count), row + size_t(a - firstA_ + 1) * size_t(padded),
              pad);
}

template <Projection kKind, int kWidth>
void AlignedSlab::Project(const float* across, int padded, const Sample* samples, int count, float* best,
                          double* sum) const {
  // Each sample's weight, padded with those that leave the padding unnoticed.
  alignas(32) float maxWeight[kChunk];
  double sumWeight[kChunk];
  for (int t = 0; t < padded; ++t) {
    maxWeight[t] = t < count ? float(samples[t].Weight) : 1.0f;
    sumWeight[t] = t < count ? samples[t].Weight : 0.0;
  }
  const float lowest = lowest_;
  const size_t next = nextA_ != 0 ? size_t(padded) : 0;
  const int columns = endX_ - firstX_;
  for (int x = 0; x < columns; ++x) {
    const float* r0 = across + size_t(columnVoxel_[size_t(x)]) * size_t(padded);
    const float* r1 = r0 + next;
    const float f = columnFraction_[size_t(x)];
    if constexpr (kKind == Projection::Average || kKind == Projection::WeightedAverage) {
      double lane[kWidth] = {};
      for (int t = 0; t < padded; t += kWidth)
        for (int l = 0; l < kWidth; ++l) lane[l] += sumWeight[t + l] * double(Lerp(r0[t + l], r1[t + l], f));
      double total = 0;
      for (int l = 0; l < kWidth; ++l) total += lane[l];
      sum[x] += total;
    } else {
      static_assert(kWidth == 1, "a maximum of several samples is taken column by column (ProjectRows)");
      float v = Lerp(r0[0], r1[0], f);
      if constexpr (kKind == Projection::WeightedMaximum) v = lowest + maxWeight[0] * (v - lowest);
      best[x] = best[x] < v ? v : best[x];
    }
  }
}

void AlignedSlab::ProjectAcross(const float* across, int padded, const Sample* samples, int count, float* best,
                                double* sum) const {
  const bool one = padded == 1;
  switch (kind_) {
    case Projection::Average:
      one ? Project<Projection::Average, 1>(across, padded, samples, count, best, sum)
          : Project<Projection::Average, kLanes>(across, padded, samples, count, best, sum);
      break;
    case Projection::WeightedAverage:
      one ? Project<Projection::WeightedAverage, 1>(across, padded, samples, count, best, sum)
          : Project<Projection::WeightedAverage, kLanes>(across, padded, samples, count, best, sum);
      break;
    case Projection::Maximum: Project<Projection::Maximum, 1>(across, padded, samples, count, best, sum); break;
    case Projection::WeightedMaximum:
      Project<Projection::WeightedMaximum, 1>(across, padded, samples, count, best, sum);
      break;
  }
}

void AlignedSlab::TiltedRow(const Sample* samples, const float* between, int count, int padded, float* row) const {
  // Padding that no projection notices: nothing for a sum (weight 0), nothing above for a maximum.
  const float pad = Averages(kind_) ? 0.0f : -FLT_MAX;
  int t = 0;
#if defined(__x86_64__)
  if (strideA_ == 1 && Avx2InUse()) {
    size_t offsets[kChunk];
    float fractions[kChunk];
    for (int k = 0; k < count; ++k) offsets[k] = samples[k].Offset, fractions[k] = samples[k].Fraction;
    t = TiltedRowAvx2({voxels_, offsets, fractions, between, count, padded, firstA_, endA_, nextB_, nextC_}, row);
  }
#endif
  for (; t < count; ++t) {
    const float* p = voxels_ + samples[t].Offset;
    const float fc = samples[t].Fraction, fb = between[t];
    for (int a = firstA_; a < endA_; ++a) {
      const size_t at = size_t(a) * strideA_;
      row[size_t(a - firstA_) * size_t(padded) + size_t(t)] =
          Lerp(Lerp(p[at], p[at + nextC_], fc), Lerp(p[at + nextB_], p[at + nextB_ + nextC_], fc), fb);
    }
  }
  for (int a = firstA_; a < endA_; ++a)
    std::fill(row + size_t(a - firstA_) * size_t(padded) + size_t(count), row + size_t(a - firstA_ + 1) * size_t(padded),
              pad);
}

void AlignedSlab::ProjectTiltedRows(int first, int end, float* out) const {
  const size_t columns = size_t(endX_ - firstX_);
  const bool average = Averages(kind_);
  const size_t voxels = size_t(endA_ - firstA_);
  const bool avx2 = Avx2InUse();
  auto base = [](double index, int size) { return std::clamp(int(index), 0, std::max(0, size - 2)); };
  thread_local Scratch s;
  thread_local std::vector<Sample> samples;
  thread_local std::vector<float> between;  // each sample's fraction along the rows' axis
  for (int y = first; y < end; ++y) {
    float* row = out + size_t(y - first) * size_t(width_);
    // The row's samples inside the volume: each its voxel row between the other two axes (the
    // first of four), its fraction along the slab's axis and along the rows' axis.
    const double rowB = originB_ + double(y) * stepB_, rowC = originC_ + double(y) * stepC_;
    samples.clear();
    between.clear();
    double weightSum = 0;
    for (const Along& a : along_) {
      const double b = rowB + a.B, c = rowC + a.C;
      if (!volume_->Within(axisB_, b) || !volume_->Within(axisC_, c)) continue;
      const int b0 = base(b, sizeB_), c0 = base(c, sizeC_);
      samples.push_back({size_t(b0) * strideB_ + size_t(c0) * strideC_, float(c - c0), a.Weight});
      between.push_back(nextB_ != 0 ? float(b - b0) : 0.0f);
      weightSum += a.Weight;
    }
    if (samples.empty() || (average && !(weightSum > 0))) continue;
    if (average) s.Sum.assign(columns, 0.0);
    else s.Best.assign(columns, -FLT_MAX);
    for (size_t chunk = 0; chunk < samples.size(); chunk += kChunk) {
      const int count = int(std::min(kChunk, samples.size() - chunk));
      const int padded = count == 1 ? 1 : (count + kLanes - 1) / kLanes * kLanes;
      s.Near.resize(voxels * size_t(padded));
      TiltedRow(samples.data() + chunk, between.data() + chunk, count, padded, s.Near.data());
      const float* across = s.Near.data();
      if (!average && padded % kWide == 0) {
        // A maximum of several samples: across the columns and the maximum, eight at a time.
        alignas(32) float weight[kChunk];
        for (int t = 0; t < padded; ++t) weight[t] = t < count ? float(samples[chunk + size_t(t)].Weight) : 1.0f;
        (avx2 ? ColumnMaximaAvx2 : ColumnMaximaPlain)(across, size_t(padded), nextA_ != 0 ? size_t(padded) : 0,
                                                      columnVoxel_.data(), columnFraction_.data(), int(columns), weight,
                                                      kind_ == Projection::WeightedMaximum, lowest_, s.Best.data());
      } else {
        ProjectAcross(across, padded, samples.data() + chunk, count, average ? nullptr : s.Best.data(),
                      average ? s.Sum.data() : nullptr);
      }
    }
    for (size_t x = 0; x < columns; ++x)
      row[size_t(firstX_) + x] = average ? float(s.Sum[x] / weightSum) : s.Best[x];
  }
}

void AlignedSlab::ProjectRows(int first, int end, float* out) const {
  const int rows = end - first;
  const size_t columns = size_t(endX_ - firstX_);
  const bool average = Averages(kind_);
  std::fill(out, out + size_t(rows) * size_t(width_), std::nanf(""));
  if (tilted_) {
    if (columns != 0) ProjectTiltedRows(first, end, out);
    return;
  }
  if (samples_.empty() || columns == 0 || (average && !(weightSum_ > 0))) return;

  // Each row's index down the picture's row axis, as the plain sampling computes it; -1 outside.
  std::vector<int> rowVoxel(static_cast<size_t>(rows), -1);
  std::vector<float> rowFraction(static_cast<size_t>(rows), 0);
  for (int y = first; y < end; ++y) {
    const double b = originB_ + double(y) * stepB_;
    if (!volume_->Within(axisB_, b)) continue;
    const int b0 = std::clamp(int(b), 0, std::max(0, sizeB_ - 2));
    rowVoxel[size_t(y - first)] = b0;
    rowFraction[size_t(y - first)] = float(b - b0);
  }

  thread_local Scratch s;
  if (average) s.Sum.assign(size_t(rows) * columns, 0.0);
  else s.Best.assign(size_t(rows) * columns, -FLT_MAX);
  const size_t voxels = size_t(endA_ - firstA_);
  const bool avx2 = Avx2InUse();
  for (size_t chunk = 0; chunk < samples_.size(); chunk += kChunk) {
    const int count = int(std::min(kChunk, samples_.size() - chunk));
    const int padded = count == 1 ? 1 : (count + kLanes - 1) / kLanes * kLanes;
    s.Near.resize(voxels * size_t(padded));
    // A maximum of several samples: each plane's row taken across the columns at once, so that
    // a picture's row (a plane is met by a few) is one interpolation and the maximum.
    const bool byColumns = !average && padded % kWide == 0;
    alignas(32) float weight[kChunk];
    if (byColumns) {
      s.NearColumns.resize(columns * size_t(padded));
      s.FarColumns.resize(columns * size_t(padded));
      for (int t = 0; t < padded; ++t) weight[t] = t < count ? float(samples_[chunk + size_t(t)].Weight) : 1.0f;
    } else {
      s.Far.resize(voxels * size_t(padded));
      s.Across.resize(voxels * size_t(padded));
    }
    const size_t next = nextA_ != 0 ? size_t(padded) : 0;
    auto planeColumns = [&](int b, std::vector<float>& out) {
      PlaneRow(b, chunk, count, padded, s.Near.data());
      (avx2 ? ColumnsAvx2 : ColumnsPlain)(s.Near.data(), size_t(padded), next, columnVoxel_.data(),
                                          columnFraction_.data(), int(columns), out.data());
    };
    int nearB = -1, farB = -1;  // the planes' rows in Near and Far (or NearColumns and FarColumns)
    // Rows one after the other mostly lie between the same planes, or move on by one: down the
    // planes the near one becomes the far one, up them the far one the near one. Whether the
    // two kept change places for the rows between b0 and b1.
    auto swapPlanes = [&](int b0, int b1) { return nearB != b0 && (farB == b0 || nearB == b1); };
    if (byColumns) {
      // The rows between the same two planes (a few, where the picture is finer than the
      // planes) taken together: the planes' columns read once for all of them.
      auto between = [&](int y) {
        const int b0 = rowVoxel[size_t(y)];
        return b0 >= 0 && sizeB_ > 1 && rowFraction[size_t(y)] != 0;
      };
      for (int y = 0; y < rows;) {
        const int b0 = rowVoxel[size_t(y)];
        if (b0 < 0) {
          ++y;
          continue;
        }
        const int b1 = sizeB_ > 1 ? b0 + 1 : b0;
        const bool far = between(y);
        float fb[kMostRowsBetween];
        float* best[kMostRowsBetween];
        int taken = 0;
        for (; y < rows && taken < kMostRowsBetween && rowVoxel[size_t(y)] == b0 && between(y) == far; ++y, ++taken) {
          fb[taken] = far ? rowFraction[size_t(y)] : 0.0f;
          best[taken] = s.Best.data() + size_t(y) * columns;
        }
        if (swapPlanes(b0, b1)) std::swap(s.NearColumns, s.FarColumns), std::swap(nearB, farB);
        if (nearB != b0) planeColumns(b0, s.NearColumns), nearB = b0;
        if (far && farB != b1) planeColumns(b1, s.FarColumns), farB = b1;
        (avx2 ? MaximaAvx2 : MaximaPlain)(s.NearColumns.data(), far ? s.FarColumns.data() : nullptr, fb, taken,
                                          size_t(padded), int(columns), weight, kind_ == Projection::WeightedMaximum,
                                          lowest_, best);
      }
      continue;
    }
    for (int y = 0; y < rows; ++y) {
      const int b0 = rowVoxel[size_t(y)];
      if (b0 < 0) continue;
      const int b1 = sizeB_ > 1 ? b0 + 1 : b0;
      if (swapPlanes(b0, b1)) std::swap(s.Near, s.Far), std::swap(nearB, farB);
      if (nearB != b0) PlaneRow(b0, chunk, count, padded, s.Near.data()), nearB = b0;
      const float fb = rowFraction[size_t(y)];
      const float* across = s.Near.data();
      if (b1 != b0 && fb != 0) {
        if (farB != b1) PlaneRow(b1, chunk, count, padded, s.Far.data()), farB = b1;
        if (padded % kWide == 0) {
          (avx2 ? BetweenPlanesAvx2 : BetweenPlanesPlain)(
              s.Near.data(), s.Far.data(), fb, taken_.data(), voxels, size_t(padded), s.Across.data());
        } else {
          for (size_t a = 0; a < voxels; ++a) {
            if (!taken_[a]) continue;
            const float* n = s.Near.data() + a * size_t(padded);
            const float* f = s.Far.data() + a * size_t(padded);
            float* o = s.Across.data() + a * size_t(padded);
            for (int t = 0; t < padded; ++t) o[t] = Lerp(n[t], f[t], fb);
          }
        }
        across = s.Across.data();
      }
      float* best = average ? nullptr : s.Best.data() + size_t(y) * columns;
      double* sum = average ? s.Sum.data() + size_t(y) * columns : nullptr;
      ProjectAcross(across, padded, samples_.data() + chunk, count, best, sum);
    }
  }

  for (int y = 0; y < rows; ++y) {
    if (rowVoxel[size_t(y)] < 0) continue;
    float* row = out + size_t(y) * size_t(width_) + size_t(firstX_);
    for (size_t x = 0; x < columns; ++x)
      row[x] = average ? float(s.Sum[size_t(y) * columns + x] / weightSum_) : s.Best[size_t(y) * columns + x];
  }
}

}  // namespace ORN_engine::mpr
