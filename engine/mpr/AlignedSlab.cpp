#include "engine/mpr/AlignedSlab.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#include "engine/mpr/Avx2.h"
#include "engine/mpr/Lerp.h"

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
      Wide v;
      LerpInto(v, n, f, fb);
      std::memcpy(out + t, &v, sizeof v);
    }
  }
}

// best[x..x+8) raised to `top` (eight columns' maxima side by side).
ALIGNED_SLAB_INLINE void Raise8(float* best, const Wide& top) {
  Wide b;
  Load(b, best);
  b = b < top ? top : b;
  std::memcpy(best, &b, sizeof b);
}

// A maximum's rows sample by sample: a plane's row holds sample t's values across the voxels
// taken at row[t stride + a], its row across the picture's columns sample t's at
// [t columnStride + x]: eight columns side by side, so that a pixel's maximum runs down the
// samples in its own lane (no samples padded to eight, no lanes joined across).

// Sample t's values of `voxels` voxels: out[a] = near[a] + f (far[a] - near[a]), the voxels of
// the plane read next (`toFollowing` on, 0: none) asked for meanwhile.
ALIGNED_SLAB_INLINE void LerpRow(const float* near, const float* far, float f, int voxels, ptrdiff_t toFollowing,
                                 float* out) {
  int a = 0;
  for (; a + kWide <= voxels; a += kWide) {
    if (toFollowing != 0 && a % 16 == 0) __builtin_prefetch(near + a + toFollowing, 0, 2);
    Wide n, g;
    Load(n, near + a), Load(g, far + a);
    Wide v;
    LerpInto(v, n, g, f);
    std::memcpy(out + a, &v, sizeof v);
  }
  for (; a < voxels; ++a) out[a] = Lerp(near[a], far[a], f);
}

// A block's columns' two voxels of a row of samples (r: from the block's first voxel): picked
// from eight neighbouring voxels in the registers (kShuffle: where they lie within eight, with
// AVX2's lane permute), or one by one (without AVX2 a permute by lanes known only at run time
// is no faster).
template <bool kShuffle>
ALIGNED_SLAB_INLINE void PickColumns(const float* r, size_t next, const AlignedSlab::ColumnBlock& block,
                                     const Index& lane, Wide& a, Wide& b) {
  if constexpr (kShuffle) {
    Load(a, r), Load(b, r + next);
    a = __builtin_shuffle(a, lane);
    b = __builtin_shuffle(b, lane);
  } else {
    for (int l = 0; l < kWide; ++l) a[l] = r[block.Lane[l]], b[l] = r[size_t(block.Lane[l]) + next];
  }
}

// A plane's row across the picture's columns, eight columns (a block) at a time: each sample's
// two voxels of every column picked (PickColumns; kShuffle: the AVX2 build's). `row` holds
// `count` samples `stride` apart, with room for eight voxels past the last taken.
template <bool kShuffle, bool kNear>
ALIGNED_SLAB_INLINE void BlockBySample(const float* row, size_t stride, size_t next,
                                       const AlignedSlab::ColumnBlock& block, int count, size_t columnStride,
                                       float* out) {
  Index lane;
  Wide f;
  std::memcpy(&lane, block.Lane, sizeof lane);
  Load(f, block.Fraction);
  const float* from = row + block.Base;  // (kept: the stores below could reach the block)
  for (int t = 0; t < count; ++t) {
    Wide a, b;
    PickColumns<kShuffle && kNear>(from + size_t(t) * stride, next, block, lane, a, b);
    Wide v;
    LerpInto(v, a, b, f);
    std::memcpy(out + size_t(t) * columnStride, &v, sizeof v);
  }
}
template <bool kShuffle>
ALIGNED_SLAB_INLINE void ColumnsBySample(const float* row, size_t stride, size_t next,
                                         const AlignedSlab::ColumnBlock* blocks, int blockCount, int count,
                                         size_t columnStride, float* out) {
  for (int k = 0; k < blockCount; ++k) {
    float* to = out + size_t(k) * kWide;
    if (blocks[k].Near) BlockBySample<kShuffle, true>(row, stride, next, blocks[k], count, columnStride, to);
    else BlockBySample<kShuffle, false>(row, stride, next, blocks[k], count, columnStride, to);
  }
}

// A tilted row's sample t across `voxels` voxels from p (as TiltedRow): between its four voxel
// rows at fc along the slab's axis, then at fb along the rows' axis.
ALIGNED_SLAB_INLINE void TiltedLerpRow(const float* p, size_t nextB, size_t nextC, float fc, float fb, int voxels,
                                       float* out) {
  int a = 0;
  for (; a + kWide <= voxels; a += kWide) {
    Wide n0, n1, f0, f1;
    Load(n0, p + a), Load(n1, p + a + nextC), Load(f0, p + a + nextB), Load(f1, p + a + nextB + nextC);
    Wide n, f, v;
    LerpInto(n, n0, n1, fc), LerpInto(f, f0, f1, fc), LerpInto(v, n, f, fb);
    std::memcpy(out + a, &v, sizeof v);
  }
  for (; a < voxels; ++a)
    out[a] = Lerp(Lerp(p[a], p[a + nextC], fc), Lerp(p[a + nextB], p[a + nextB + nextC], fc), fb);
}

// One tilted row's maxima, sixteen (or the last eight) columns at a time: each sample across the
// columns (between their two voxels) and the maximum down the samples in each column's lane,
// raising best[x]. Weighted, values away from the centre plane are drawn toward the volume's
// lowest one by weight[t].
template <bool kWeighted, bool kShuffle, int kBlocks>
ALIGNED_SLAB_INLINE void ColumnMaximaBySampleOf(const float* row, size_t stride, size_t next,
                                                const AlignedSlab::ColumnBlock* blocks, int count,
                                                const float* weight, float lowest, float* best) {
  Index lane[kBlocks];
  Wide f[kBlocks], top[kBlocks];
  for (int b = 0; b < kBlocks; ++b) {
    std::memcpy(&lane[b], blocks[b].Lane, sizeof lane[b]);
    Load(f[b], blocks[b].Fraction);
    top[b] = Wide{} - FLT_MAX;
  }
  for (int t = 0; t < count; ++t) {
    const float* r = row + size_t(t) * stride;
    for (int b = 0; b < kBlocks; ++b) {
      Wide r0, r1;
      PickColumns<kShuffle>(r + blocks[b].Base, next, blocks[b], lane[b], r0, r1);
      Wide v;
      LerpInto(v, r0, r1, f[b]);
      if constexpr (kWeighted) v = lowest + weight[t] * (v - lowest);
      top[b] = top[b] < v ? v : top[b];
    }
  }
  for (int b = 0; b < kBlocks; ++b) Raise8(best + b * kWide, top[b]);
}
template <bool kWeighted, bool kShuffle>
ALIGNED_SLAB_INLINE void ColumnMaximaBySampleBlocks(const float* row, size_t stride, size_t next,
                                                    const AlignedSlab::ColumnBlock* blocks, int blockCount, int count,
                                                    const float* weight, float lowest, float* best) {
  int k = 0;
  for (; k + 2 <= blockCount; k += 2) {
    float* to = best + size_t(k) * kWide;
    if (kShuffle && blocks[k].Near && blocks[k + 1].Near)
      ColumnMaximaBySampleOf<kWeighted, kShuffle, 2>(row, stride, next, blocks + k, count, weight, lowest, to);
    else
      ColumnMaximaBySampleOf<kWeighted, false, 2>(row, stride, next, blocks + k, count, weight, lowest, to);
  }
  if (k < blockCount) {
    float* to = best + size_t(k) * kWide;
    if (kShuffle && blocks[k].Near)
      ColumnMaximaBySampleOf<kWeighted, kShuffle, 1>(row, stride, next, blocks + k, count, weight, lowest, to);
    else
      ColumnMaximaBySampleOf<kWeighted, false, 1>(row, stride, next, blocks + k, count, weight, lowest, to);
  }
}

// The maximum over the samples of kRows picture rows lying between the same two planes, sixteen
// (or the last eight) columns at a time, raising rows[r][x]: row r's samples between the planes'
// columns at fb[r] (the planes' difference taken once for all), or the near plane's alone
// (kBetween false, one row). Weighted, values away from the centre plane are drawn toward the
// volume's lowest one by weight[t].
template <bool kWeighted, bool kBetween, int kRows>
ALIGNED_SLAB_INLINE void MaximaBySampleOf(const float* near, const float* far, size_t columnStride, int count,
                                          const float* fb, int columns, const float* weight, float lowest,
                                          float* const* rows) {
  auto block = [&](int x, auto blocks) {
    constexpr int kBlocks = decltype(blocks)::value;
    Wide top[kRows][kBlocks];
    for (int r = 0; r < kRows; ++r)
      for (int b = 0; b < kBlocks; ++b) top[r][b] = Wide{} - FLT_MAX;
    for (int t = 0; t < count; ++t) {
      const size_t at = size_t(t) * columnStride + size_t(x);
      Wide n[kBlocks], d[kBlocks];
      for (int b = 0; b < kBlocks; ++b) {
        Load(n[b], near + at + size_t(b * kWide));
        if constexpr (kBetween) {
          Load(d[b], far + at + size_t(b * kWide));
          d[b] = d[b] - n[b];
        }
      }
      for (int r = 0; r < kRows; ++r)
        for (int b = 0; b < kBlocks; ++b) {
          Wide v = n[b];
          if constexpr (kBetween) v = n[b] + fb[r] * d[b];  // Lerp, its difference taken once for the rows
          if constexpr (kWeighted) v = lowest + weight[t] * (v - lowest);
          top[r][b] = top[r][b] < v ? v : top[r][b];
        }
    }
    for (int r = 0; r < kRows; ++r)
      for (int b = 0; b < kBlocks; ++b) Raise8(rows[r] + x + b * kWide, top[r][b]);
  };
  int x = 0;
  for (; x + 2 * kWide <= columns; x += 2 * kWide) block(x, std::integral_constant<int, 2>{});
  if (x < columns) block(x, std::integral_constant<int, 1>{});
}
// Rows of a picture lying between the same two planes taken at once, at most this many.
constexpr int kMostRowsBetween = 4;
template <bool kWeighted>
ALIGNED_SLAB_INLINE void MaximaBySampleRows(const float* near, const float* far, size_t columnStride, int count,
                                            const float* fb, int rows, int columns, const float* weight, float lowest,
                                            float* const* best) {
  if (!far) {
    for (int r = 0; r < rows; ++r)
      MaximaBySampleOf<kWeighted, false, 1>(near, far, columnStride, count, fb, columns, weight, lowest, best + r);
    return;
  }
  auto between = [&](auto taken) {
    MaximaBySampleOf<kWeighted, true, decltype(taken)::value>(near, far, columnStride, count, fb, columns, weight,
                                                              lowest, best);
  };
  static_assert(kMostRowsBetween == 4, "a build for each count of rows");
  switch (rows) {
    case 4: between(std::integral_constant<int, 4>{}); break;
    case 3: between(std::integral_constant<int, 3>{}); break;
    case 2: between(std::integral_constant<int, 2>{}); break;
    default: between(std::integral_constant<int, 1>{}); break;
  }
}

// The two builds of each.
void TiltedLerpRowPlain(const float* p, size_t nextB, size_t nextC, float fc, float fb, int voxels, float* out) {
  TiltedLerpRow(p, nextB, nextC, fc, fb, voxels, out);
}
ALIGNED_SLAB_AVX2 void TiltedLerpRowAvx2(const float* p, size_t nextB, size_t nextC, float fc, float fb, int voxels,
                                         float* out) {
  TiltedLerpRow(p, nextB, nextC, fc, fb, voxels, out);
}
void ColumnMaximaBySamplePlain(const float* row, size_t stride, size_t next, const AlignedSlab::ColumnBlock* blocks,
                               int blockCount, int count, const float* weight, bool weighted, float lowest,
                               float* best) {
  if (weighted)
    ColumnMaximaBySampleBlocks<true, false>(row, stride, next, blocks, blockCount, count, weight, lowest, best);
  else
    ColumnMaximaBySampleBlocks<false, false>(row, stride, next, blocks, blockCount, count, weight, lowest, best);
}
ALIGNED_SLAB_AVX2 void ColumnMaximaBySampleAvx2(const float* row, size_t stride, size_t next,
                                                const AlignedSlab::ColumnBlock* blocks, int blockCount, int count,
                                                const float* weight, bool weighted, float lowest, float* best) {
  if (weighted)
    ColumnMaximaBySampleBlocks<true, true>(row, stride, next, blocks, blockCount, count, weight, lowest, best);
  else
    ColumnMaximaBySampleBlocks<false, true>(row, stride, next, blocks, blockCount, count, weight, lowest, best);
}
void LerpRowPlain(const float* near, const float* far, float f, int voxels, ptrdiff_t toFollowing, float* out) {
  LerpRow(near, far, f, voxels, toFollowing, out);
}
ALIGNED_SLAB_AVX2 void LerpRowAvx2(const float* near, const float* far, float f, int voxels, ptrdiff_t toFollowing,
                                   float* out) {
  LerpRow(near, far, f, voxels, toFollowing, out);
}
void ColumnsBySamplePlain(const float* row, size_t stride, size_t next, const AlignedSlab::ColumnBlock* blocks,
                          int blockCount, int count, size_t columnStride, float* out) {
  ColumnsBySample<false>(row, stride, next, blocks, blockCount, count, columnStride, out);
}
ALIGNED_SLAB_AVX2 void ColumnsBySampleAvx2(const float* row, size_t stride, size_t next,
                                           const AlignedSlab::ColumnBlock* blocks, int blockCount, int count,
                                           size_t columnStride, float* out) {
  ColumnsBySample<true>(row, stride, next, blocks, blockCount, count, columnStride, out);
}
void MaximaBySamplePlain(const float* near, const float* far, size_t columnStride, int count, const float* fb,
                         int rows, int columns, const float* weight, bool weighted, float lowest, float* const* best) {
  if (weighted) MaximaBySampleRows<true>(near, far, columnStride, count, fb, rows, columns, weight, lowest, best);
  else MaximaBySampleRows<false>(near, far, columnStride, count, fb, rows, columns, weight, lowest, best);
}
ALIGNED_SLAB_AVX2 void MaximaBySampleAvx2(const float* near, const float* far, size_t columnStride, int count,
                                          const float* fb, int rows, int columns, const float* weight, bool weighted,
                                          float lowest, float* const* best) {
  if (weighted) MaximaBySampleRows<true>(near, far, columnStride, count, fb, rows, columns, weight, lowest, best);
  else MaximaBySampleRows<false>(near, far, columnStride, count, fb, rows, columns, weight, lowest, best);
}
void BetweenPlanesPlain(const float* near, const float* far, float fb, const uint8_t* taken, size_t voxels,
                        size_t padded, float* out) {
  BetweenPlanes(near, far, fb, taken, voxels, padded, out);
}
ALIGNED_SLAB_AVX2 void BetweenPlanesAvx2(const float* near, const float* far, float fb, const uint8_t* taken,
                                         size_t voxels, size_t padded, float* out) {
  BetweenPlanes(near, far, fb, taken, voxels, padded, out);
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
        LerpInto(v[k], n, f, fraction[k]);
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
        __m256 n, f;
        LerpInto(n, _mm256_loadu_ps(p), _mm256_loadu_ps(p + r.NextC), fc[k]);
        LerpInto(f, _mm256_loadu_ps(p + r.NextB), _mm256_loadu_ps(p + r.NextB + r.NextC), fc[k]);
        LerpInto(v[k], n, f, fb[k]);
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
  // The columns in blocks of eight, the last filled up with its last column.
  blocks_.clear();
  const int columns = int(columnVoxel_.size());
  for (int x = 0; x < columns; x += kWide) {
    ColumnBlock block;
    block.Base = columnVoxel_[size_t(x)];
    for (int l = 0; l < kWide; ++l)
      block.Base = std::min(block.Base, columnVoxel_[size_t(std::min(x + l, columns - 1))]);
    int span = 0;
    for (int l = 0; l < kWide; ++l) {
      const size_t c = size_t(std::min(x + l, columns - 1));
      block.Lane[l] = columnVoxel_[c] - block.Base;
      block.Fraction[l] = columnFraction_[c];
      span = std::max(span, block.Lane[l]);
    }
    block.Near = span < kWide;
    blocks_.push_back(block);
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

void AlignedSlab::PlaneRowBySample(int b, size_t firstSample, int count, size_t stride, float* row) const {
  // The next plane's voxels asked for meanwhile, as PlaneRow does.
  const int following = b + (stepB_ > 0 ? 1 : -1);
  const ptrdiff_t toFollowing =
      following >= 0 && following < sizeB_ ? (stepB_ > 0 ? 1 : -1) * ptrdiff_t(strideB_) : 0;
  const float* plane = voxels_ + size_t(b) * strideB_ + size_t(firstA_) * strideA_;
  const int voxels = endA_ - firstA_;
  const bool avx2 = Avx2InUse();
  for (int t = 0; t < count; ++t) {
    const Sample& sample = samples_[firstSample + size_t(t)];
    const float* near = plane + sample.Offset;
    float* out = row + size_t(t) * stride;
    if (strideA_ == 1) {
      (avx2 ? LerpRowAvx2 : LerpRowPlain)(near, near + nextC_, sample.Fraction, voxels, toFollowing, out);
      continue;
    }
    for (int a = 0; a < voxels; ++a)
      out[a] = Lerp(near[size_t(a) * strideA_], near[size_t(a) * strideA_ + nextC_], sample.Fraction);
  }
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
        return Lerp(n, f, fraction[k]);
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
  // A row sample by sample: room for the eight voxels read past the last.
  const size_t stride = (voxels + 2 * kWide - 1) / kWide * kWide;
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
    // A maximum of several samples: sample by sample across the columns, eight columns side by
    // side (the row of maxima padded to eight).
    const bool bySamples = !average && samples.size() > 1;
    if (average) s.Sum.assign(columns, 0.0);
    else s.Best.assign(bySamples ? blocks_.size() * kWide : columns, -FLT_MAX);
    for (size_t chunk = 0; chunk < samples.size(); chunk += kChunk) {
      const int count = int(std::min(kChunk, samples.size() - chunk));
      if (bySamples) {
        s.Near.resize(size_t(count) * stride);
        float weight[kChunk];
        for (int t = 0; t < count; ++t) {
          const Sample& sample = samples[chunk + size_t(t)];
          weight[t] = float(sample.Weight);
          const float* p = voxels_ + sample.Offset + size_t(firstA_) * strideA_;
          float* to = s.Near.data() + size_t(t) * stride;
          const float fc = sample.Fraction, fb = between[chunk + size_t(t)];
          if (strideA_ == 1) {
            (avx2 ? TiltedLerpRowAvx2 : TiltedLerpRowPlain)(p, nextB_, nextC_, fc, fb, int(voxels), to);
            continue;
          }
          for (size_t a = 0; a < voxels; ++a) {
            const float* q = p + a * strideA_;
            to[a] = Lerp(Lerp(q[0], q[nextC_], fc), Lerp(q[nextB_], q[nextB_ + nextC_], fc), fb);
          }
        }
        (avx2 ? ColumnMaximaBySampleAvx2 : ColumnMaximaBySamplePlain)(
            s.Near.data(), stride, nextA_ != 0 ? 1 : 0, blocks_.data(), int(blocks_.size()), count, weight,
            kind_ == Projection::WeightedMaximum, lowest_, s.Best.data());
        continue;
      }
      const int padded = count == 1 ? 1 : (count + kLanes - 1) / kLanes * kLanes;
      s.Near.resize(voxels * size_t(padded));
      TiltedRow(samples.data() + chunk, between.data() + chunk, count, padded, s.Near.data());
      ProjectAcross(s.Near.data(), padded, samples.data() + chunk, count, average ? nullptr : s.Best.data(),
                    average ? s.Sum.data() : nullptr);
    }
    if (!average) {
      std::copy_n(s.Best.data(), columns, row + firstX_);
      continue;
    }
    for (size_t x = 0; x < columns; ++x) row[size_t(firstX_) + x] = float(s.Sum[x] / weightSum);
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

  // A maximum of several samples: each plane's row taken across the columns at once, sample by
  // sample, so that a picture's row (a plane is met by a few) is one interpolation and the
  // maximum, eight columns side by side (their rows of maxima padded to eight).
  const bool bySamples = !average && samples_.size() > 1;
  const size_t bestStride = bySamples ? (columns + kWide - 1) / kWide * kWide : columns;
  thread_local Scratch s;
  if (average) s.Sum.assign(size_t(rows) * columns, 0.0);
  else s.Best.assign(size_t(rows) * bestStride, -FLT_MAX);
  const size_t voxels = size_t(endA_ - firstA_);
  // A plane's row sample by sample: room for the eight voxels read past the last.
  const size_t stride = (voxels + 2 * kWide - 1) / kWide * kWide;
  const bool avx2 = Avx2InUse();
  for (size_t chunk = 0; chunk < samples_.size(); chunk += kChunk) {
    const int count = int(std::min(kChunk, samples_.size() - chunk));
    const int padded = count == 1 ? 1 : (count + kLanes - 1) / kLanes * kLanes;
    float weight[kChunk];
    if (bySamples) {
      s.Near.resize(size_t(count) * stride);
      s.NearColumns.resize(size_t(count) * bestStride);
      s.FarColumns.resize(size_t(count) * bestStride);
      for (int t = 0; t < count; ++t) weight[t] = float(samples_[chunk + size_t(t)].Weight);
    } else {
      s.Near.resize(voxels * size_t(padded));
      s.Far.resize(voxels * size_t(padded));
      s.Across.resize(voxels * size_t(padded));
    }
    auto planeColumns = [&](int b, std::vector<float>& out) {
      PlaneRowBySample(b, chunk, count, stride, s.Near.data());
      (avx2 ? ColumnsBySampleAvx2 : ColumnsBySamplePlain)(s.Near.data(), stride, nextA_ != 0 ? 1 : 0,
                                                          blocks_.data(), int(blocks_.size()), count, bestStride,
                                                          out.data());
    };
    int nearB = -1, farB = -1;  // the planes' rows in Near and Far (or NearColumns and FarColumns)
    // Rows one after the other mostly lie between the same planes, or move on by one: down the
    // planes the near one becomes the far one, up them the far one the near one. Whether the
    // two kept change places for the rows between b0 and b1.
    auto swapPlanes = [&](int b0, int b1) { return nearB != b0 && (farB == b0 || nearB == b1); };
    if (bySamples) {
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
          best[taken] = s.Best.data() + size_t(y) * bestStride;
        }
        if (swapPlanes(b0, b1)) std::swap(s.NearColumns, s.FarColumns), std::swap(nearB, farB);
        if (nearB != b0) planeColumns(b0, s.NearColumns), nearB = b0;
        if (far && farB != b1) planeColumns(b1, s.FarColumns), farB = b1;
        (avx2 ? MaximaBySampleAvx2 : MaximaBySamplePlain)(
            s.NearColumns.data(), far ? s.FarColumns.data() : nullptr, bestStride, count, fb, taken, int(bestStride),
            weight, kind_ == Projection::WeightedMaximum, lowest_, best);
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
    if (!average) {
      std::copy_n(s.Best.data() + size_t(y) * bestStride, columns, row);
      continue;
    }
    for (size_t x = 0; x < columns; ++x) row[x] = float(s.Sum[size_t(y) * columns + x] / weightSum_);
  }
}

}  // namespace ORN_engine::mpr
