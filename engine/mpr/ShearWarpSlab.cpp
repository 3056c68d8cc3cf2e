#include "engine/mpr/ShearWarpSlab.h"

#include <algorithm>
#include <cmath>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <climits>

#include "engine/mpr/Avx2.h"
#include "engine/mpr/Lerp.h"
#include "engine/mpr/SlabRuns.h"

namespace ORN_engine::mpr {

namespace {
constexpr double kEdge = 1e-6;  // the slack Volume::Sample gives the box's faces
// The slices a ray of a drag's picture reads at most (about): a thicker slab is read one slice
// in two (three, ...), which leaves a ray at least half as many samples as this.
constexpr double kMostSlicesARay = 16;

// A row of rays' running projection, summed in float.
using Running = RunningProjection<float>;

// What the rays of a run take their samples with: ray x + t's sample lies Offset + t PerRay mm
// from the plane, weighted by that (1 on it, 0 at the slab's faces, PerMm a mm); a weighted
// maximum draws its values toward Lowest, the volume's lowest value.
struct Sampling {
  float Offset, PerRay, PerMm, Lowest;
  float NearMm;  // a weighted maximum's: how far from the plane a sample it keeps may lie (TakeBetween)
  // The exact picture's samples along the normal (offsets -Half + (k + 1/2) Step, k up to Last;
  // PerStep of them a mm): a weighted maximum weighs a sample as the exact sample nearest it.
  float Half, PerStep, Step, Last;
};

inline float WeightAt(float offset, float perMm) { return 1 - std::abs(offset) * perMm; }

Sampling SamplingOf(double offset, double perRay, double half, float lowest, double nearMm, double perExactStep,
                    int exactSamples) {
  return {float(offset),       float(perRay),      float(1 / half),         lowest,
          float(nearMm),       float(half),        float(perExactStep),     float(1 / perExactStep),
          float(exactSamples - 1)};
}

// A weighted maximum's weight of a sample: that of the exact picture's sample nearest it. Its
// samples lie elsewhere along the ray than the exact picture's, whose weights fall steeply from
// the plane: weighed where they lie, those between two exact samples would outshine both and the
// drag's picture would be brighter than the one at rest.
inline float MaximumWeightAt(float offset, const Sampling& s) {
  const float k = std::min(float(int(std::max((offset + s.Half) * s.PerStep, 0.0f))), s.Last);
  return WeightAt((k + 0.5f) * s.Step - s.Half, s.PerMm);
}

// One sample taken into ray x's projection; a weighted maximum's kept too where it lies nearer
// the plane on its side than the ray's samples before.
template <Projection kKind>
inline void TakeOne(const Running& r, const RaysNearThePlane& near, size_t x, float v, float offset,
                    const Sampling& s) {
  if constexpr (kKind == Projection::WeightedMaximum) {
    Take<kKind>(r, x, v, MaximumWeightAt(offset, s), s.Lowest);
  } else {
    Take<kKind>(r, x, v, WeightAt(offset, s.PerMm), s.Lowest);
  }
  if constexpr (kKind == Projection::WeightedMaximum) {
    if (offset <= 0) {
      if (offset > near.BelowOffset[x]) near.BelowValue[x] = v, near.BelowOffset[x] = offset;
    } else if (offset < near.AboveOffset[x]) {
      near.AboveValue[x] = v, near.AboveOffset[x] = offset;
    }
  }
}

// Rays [x, x + count) of a grid row (x counted from the row's first ray) each take a slice's
// sample: ray x + t's voxel at `at` + t strideA, the next across nextA on, the next row nextB on,
// the sample fa across and fb down from it.
template <Projection kKind>
void TakeRun(const Running& r, const RaysNearThePlane& near, int x, int count, const float* at, size_t strideA,
             size_t nextA, size_t nextB, float fa, float fb, const Sampling& s) {
  for (int t = 0; t < count; ++t) {
    const float* p = at + size_t(t) * strideA;
    const float v = Lerp(Lerp(p[0], p[nextA], fa), Lerp(p[nextB], p[nextB + nextA], fa), fb);
    TakeOne<kKind>(r, near, size_t(x + t), v, s.Offset + float(t) * s.PerRay, s);
  }
}

using RunTaker = void (*)(const Running&, const RaysNearThePlane&, int, int, const float*, size_t, size_t, size_t,
                          float, float, const Sampling&);
RunTaker TakerOf(Projection kind) {
  switch (kind) {
    case Projection::Average: return TakeRun<Projection::Average>;
    case Projection::WeightedAverage: return TakeRun<Projection::WeightedAverage>;
    case Projection::Maximum: return TakeRun<Projection::Maximum>;
    case Projection::WeightedMaximum: break;
  }
  return TakeRun<Projection::WeightedMaximum>;
}

// A slice's voxel rows `rows[0..count)` interpolated across: lerped[i width + j] between voxels
// j and j + 1 of rows[i] by fa, for j in [0, width). All rows in one pass along them, so that
// their voxels are asked for from memory side by side (the rows lie far apart); four (the
// processor's own vector of every x86-64) or, where the processor has AVX2, eight at a time,
// the same arithmetic lane by lane.
void LerpRows(const float* const* rows, int count, int width, float fa, float* lerped) {
  int j = 0;
#if defined(__x86_64__)
  const __m128 across = _mm_set1_ps(fa);
  for (; j + 4 <= width; j += 4)
    for (int i = 0; i < count; ++i) {
      const float* p = rows[i] + j;
      _mm_storeu_ps(lerped + size_t(i) * size_t(width) + size_t(j),
                    Lerp(_mm_loadu_ps(p), _mm_loadu_ps(p + 1), across));
    }
#endif
  for (; j < width; ++j)
    for (int i = 0; i < count; ++i)
      lerped[size_t(i) * size_t(width) + size_t(j)] = Lerp(rows[i][j], rows[i][j + 1], fa);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void LerpRowsAvx2(const float* const* rows, int count, int width, float fa,
                                                  float* lerped) {
  int j = 0;
  const __m256 across = _mm256_set1_ps(fa);
  for (; j + 8 <= width; j += 8)
    for (int i = 0; i < count; ++i) {
      const float* p = rows[i] + j;
      __m256 v;
      LerpInto(v, _mm256_loadu_ps(p), _mm256_loadu_ps(p + 1), across);
      _mm256_storeu_ps(lerped + size_t(i) * size_t(width) + size_t(j), v);
    }
  for (; j < width; ++j)
    for (int i = 0; i < count; ++i)
      lerped[size_t(i) * size_t(width) + size_t(j)] = Lerp(rows[i][j], rows[i][j + 1], fa);
}
#endif

// Rays [x, x + count) of a grid row take their slice's samples between two voxel rows
// interpolated across (`near` and `far`, a value a ray), fb down from the near one; from ray
// x + `from` on. Four at a time (a weight from the first ray of its four, whichever build),
// eight with AVX2 (two such fours).
template <Projection kKind>
void TakeLerped(const Running& r, const RaysNearThePlane& kept, int x, int count, const float* near, const float* far,
                float fb, const Sampling& s, int from) {
  int t = from;
#if defined(__x86_64__)
  // (The running values kept apart from `r` and the rows: the stores reach neither.)
  float* __restrict const best = r.Best + x;
  float* __restrict const sum = r.Sum + x;
  float* __restrict const weight = r.Weight + x;
  const float* __restrict const n = near;
  const float* __restrict const f = far;
  const __m128 down = _mm_set1_ps(fb), lanes = _mm_set_ps(3, 2, 1, 0), one = _mm_set1_ps(1);
  const __m128 sign = _mm_set1_ps(-0.0f), perRay = _mm_set1_ps(s.PerRay), perMm = _mm_set1_ps(s.PerMm);
  const __m128 lowest = _mm_set1_ps(s.Lowest), nearMm = _mm_set1_ps(s.NearMm);
  const __m128 half = _mm_set1_ps(s.Half), perStep = _mm_set1_ps(s.PerStep), step = _mm_set1_ps(s.Step);
  const __m128 last = _mm_set1_ps(s.Last), point5 = _mm_set1_ps(0.5f);
  for (; t + 4 <= count; t += 4) {
    const __m128 v = Lerp(_mm_loadu_ps(n + t), _mm_loadu_ps(f + t), down);
    if constexpr (kKind == Projection::Maximum) {
      _mm_storeu_ps(best + t, _mm_max_ps(_mm_loadu_ps(best + t), v));
    } else if constexpr (kKind == Projection::Average) {
      _mm_storeu_ps(sum + t, _mm_add_ps(_mm_loadu_ps(sum + t), v));
      _mm_storeu_ps(weight + t, _mm_add_ps(_mm_loadu_ps(weight + t), one));
    } else {
      const __m128 o = _mm_add_ps(_mm_set1_ps(s.Offset + float(t) * s.PerRay), _mm_mul_ps(lanes, perRay));
      const __m128 w = _mm_sub_ps(one, _mm_mul_ps(_mm_andnot_ps(sign, o), perMm));
      if constexpr (kKind == Projection::WeightedAverage) {
        _mm_storeu_ps(sum + t, _mm_add_ps(_mm_loadu_ps(sum + t), _mm_mul_ps(w, v)));
        _mm_storeu_ps(weight + t, _mm_add_ps(_mm_loadu_ps(weight + t), w));
      } else {
        // (The weight of the exact sample nearest, as MaximumWeightAt.)
        const __m128 k = _mm_min_ps(
            _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_max_ps(_mm_mul_ps(_mm_add_ps(o, half), perStep), _mm_setzero_ps()))),
            last);
        const __m128 exact = _mm_sub_ps(_mm_mul_ps(_mm_add_ps(k, point5), step), half);
        const __m128 we = _mm_sub_ps(one, _mm_mul_ps(_mm_andnot_ps(sign, exact), perMm));
        const __m128 taken = _mm_add_ps(lowest, _mm_mul_ps(we, _mm_sub_ps(v, lowest)));
        _mm_storeu_ps(best + t, _mm_max_ps(_mm_loadu_ps(best + t), taken));
        // Kept where nearer the plane on its side (as TakeOne); none of them where all lie further
        // than a step from it (such a one would not be taken between).
        if (_mm_movemask_ps(_mm_cmple_ps(_mm_andnot_ps(sign, o), nearMm)) == 0) continue;
        const size_t at = size_t(x + t);
        const __m128 zero = _mm_setzero_ps(), low = _mm_loadu_ps(kept.BelowOffset + at);
        const __m128 high = _mm_loadu_ps(kept.AboveOffset + at);
        const __m128 below = _mm_and_ps(_mm_cmple_ps(o, zero), _mm_cmpgt_ps(o, low));
        const __m128 above = _mm_andnot_ps(_mm_cmple_ps(o, zero), _mm_cmplt_ps(o, high));
        auto blend = [](__m128 mask, __m128 a, __m128 b) {
          return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
        };
        _mm_storeu_ps(kept.BelowValue + at, blend(below, v, _mm_loadu_ps(kept.BelowValue + at)));
        _mm_storeu_ps(kept.BelowOffset + at, blend(below, o, low));
        _mm_storeu_ps(kept.AboveValue + at, blend(above, v, _mm_loadu_ps(kept.AboveValue + at)));
        _mm_storeu_ps(kept.AboveOffset + at, blend(above, o, high));
      }
    }
  }
#endif
  for (; t < count; ++t)
    TakeOne<kKind>(r, kept, size_t(x + t), Lerp(near[t], far[t], fb), s.Offset + float(t) * s.PerRay, s);
}

#if defined(__x86_64__)
template <Projection kKind>
__attribute__((target("avx2"))) void TakeLerpedAvx2(const Running& r, const RaysNearThePlane& kept, int x, int count,
                                                    const float* near, const float* far, float fb, const Sampling& s,
                                                    int from) {
  float* __restrict const best = r.Best + x;
  float* __restrict const sum = r.Sum + x;
  float* __restrict const weight = r.Weight + x;
  const float* __restrict const n = near;
  const float* __restrict const f = far;
  const __m256 down = _mm256_set1_ps(fb), lanes = _mm256_set_ps(3, 2, 1, 0, 3, 2, 1, 0), one = _mm256_set1_ps(1);
  const __m256 sign = _mm256_set1_ps(-0.0f), perRay = _mm256_set1_ps(s.PerRay), perMm = _mm256_set1_ps(s.PerMm);
  const __m256 lowest = _mm256_set1_ps(s.Lowest), nearMm = _mm256_set1_ps(s.NearMm);
  const __m256 half = _mm256_set1_ps(s.Half), perStep = _mm256_set1_ps(s.PerStep), step = _mm256_set1_ps(s.Step);
  const __m256 last = _mm256_set1_ps(s.Last), point5 = _mm256_set1_ps(0.5f);
  int t = from;
  for (; t + 8 <= count; t += 8) {
    __m256 v;
    LerpInto(v, _mm256_loadu_ps(n + t), _mm256_loadu_ps(f + t), down);
    if constexpr (kKind == Projection::Maximum) {
      _mm256_storeu_ps(best + t, _mm256_max_ps(_mm256_loadu_ps(best + t), v));
    } else if constexpr (kKind == Projection::Average) {
      _mm256_storeu_ps(sum + t, _mm256_add_ps(_mm256_loadu_ps(sum + t), v));
      _mm256_storeu_ps(weight + t, _mm256_add_ps(_mm256_loadu_ps(weight + t), one));
    } else {
      const __m256 start = _mm256_set_m128(_mm_set1_ps(s.Offset + float(t + 4) * s.PerRay),
                                           _mm_set1_ps(s.Offset + float(t) * s.PerRay));
      const __m256 o = _mm256_add_ps(start, _mm256_mul_ps(lanes, perRay));
      const __m256 w = _mm256_sub_ps(one, _mm256_mul_ps(_mm256_andnot_ps(sign, o), perMm));
      if constexpr (kKind == Projection::WeightedAverage) {
        _mm256_storeu_ps(sum + t, _mm256_add_ps(_mm256_loadu_ps(sum + t), _mm256_mul_ps(w, v)));
        _mm256_storeu_ps(weight + t, _mm256_add_ps(_mm256_loadu_ps(weight + t), w));
      } else {
        const __m256 k = _mm256_min_ps(
            _mm256_cvtepi32_ps(_mm256_cvttps_epi32(
                _mm256_max_ps(_mm256_mul_ps(_mm256_add_ps(o, half), perStep), _mm256_setzero_ps()))),
            last);
        const __m256 exact = _mm256_sub_ps(_mm256_mul_ps(_mm256_add_ps(k, point5), step), half);
        const __m256 we = _mm256_sub_ps(one, _mm256_mul_ps(_mm256_andnot_ps(sign, exact), perMm));
        const __m256 taken = _mm256_add_ps(lowest, _mm256_mul_ps(we, _mm256_sub_ps(v, lowest)));
        _mm256_storeu_ps(best + t, _mm256_max_ps(_mm256_loadu_ps(best + t), taken));
        if (_mm256_movemask_ps(_mm256_cmp_ps(_mm256_andnot_ps(sign, o), nearMm, _CMP_LE_OQ)) == 0) continue;
        const size_t at = size_t(x + t);
        const __m256 zero = _mm256_setzero_ps(), low = _mm256_loadu_ps(kept.BelowOffset + at);
        const __m256 high = _mm256_loadu_ps(kept.AboveOffset + at);
        const __m256 onOrBelow = _mm256_cmp_ps(o, zero, _CMP_LE_OQ);
        const __m256 below = _mm256_and_ps(onOrBelow, _mm256_cmp_ps(o, low, _CMP_GT_OQ));
        const __m256 above = _mm256_andnot_ps(onOrBelow, _mm256_cmp_ps(o, high, _CMP_LT_OQ));
        _mm256_storeu_ps(kept.BelowValue + at, _mm256_blendv_ps(_mm256_loadu_ps(kept.BelowValue + at), v, below));
        _mm256_storeu_ps(kept.BelowOffset + at, _mm256_blendv_ps(low, o, below));
        _mm256_storeu_ps(kept.AboveValue + at, _mm256_blendv_ps(_mm256_loadu_ps(kept.AboveValue + at), v, above));
        _mm256_storeu_ps(kept.AboveOffset + at, _mm256_blendv_ps(high, o, above));
      }
    }
  }
  // The rest as the build for every x86-64 takes it.
  TakeLerped<kKind>(r, kept, x, count, near, far, fb, s, t);
}
#endif

using LerpedTaker = void (*)(const Running&, const RaysNearThePlane&, int, int, const float*, const float*, float,
                             const Sampling&, int);
template <Projection kKind>
LerpedTaker LerpedTakerOf(bool avx2) {
#if defined(__x86_64__)
  if (avx2) return TakeLerpedAvx2<kKind>;
#endif
  (void)avx2;
  return TakeLerped<kKind>;
}
LerpedTaker LerpedTakerOf(Projection kind, bool avx2) {
  switch (kind) {
    case Projection::Average: return LerpedTakerOf<Projection::Average>(avx2);
    case Projection::WeightedAverage: return LerpedTakerOf<Projection::WeightedAverage>(avx2);
    case Projection::Maximum: return LerpedTakerOf<Projection::Maximum>(avx2);
    case Projection::WeightedMaximum: break;
  }
  return LerpedTakerOf<Projection::WeightedMaximum>(avx2);
}

#if defined(__x86_64__)
// A screen row's pixels on the projection: pixel x's ray at (U0 + x DU, V0 + x DV) on the grid
// (Columns values a row), between grid rays LastU and LastV at most.
struct WarpRun {
  const float* Grid;
  size_t Columns;
  float U0, DU, V0, DV, LastU, LastV;
};

// Pixels [x, to) of a row, four at a time (the processor's own vector of every x86-64), their
// rays' values read one by one, as WarpRows' pixel by pixel; gives the first pixel not done.
int WarpBlocks(const WarpRun& w, int x, int to, float* row) {
  const size_t columns = w.Columns;
  const __m128 lanes = _mm_set_ps(3, 2, 1, 0), startU = _mm_set1_ps(w.U0), startV = _mm_set1_ps(w.V0);
  const __m128 stepU = _mm_set1_ps(w.DU), stepV = _mm_set1_ps(w.DV);
  const __m128 highU = _mm_set1_ps(w.LastU), highV = _mm_set1_ps(w.LastV), half = _mm_set1_ps(0.5f);
  for (; x + 4 <= to; x += 4) {
    const __m128 at = _mm_add_ps(_mm_set1_ps(float(x)), lanes);
    const __m128 u = _mm_add_ps(startU, _mm_mul_ps(at, stepU)), v = _mm_add_ps(startV, _mm_mul_ps(at, stepV));
    const __m128 wu = _mm_min_ps(_mm_cvtepi32_ps(_mm_cvttps_epi32(u)), highU);
    const __m128 wv = _mm_min_ps(_mm_cvtepi32_ps(_mm_cvttps_epi32(v)), highV);
    const __m128 fu = _mm_sub_ps(u, wu), fv = _mm_sub_ps(v, wv);
    alignas(16) int32_t cu[4], cv[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(cu), _mm_cvttps_epi32(wu));
    _mm_store_si128(reinterpret_cast<__m128i*>(cv), _mm_cvttps_epi32(wv));
    alignas(16) float c00[4], c10[4], c01[4], c11[4];
    for (int l = 0; l < 4; ++l) {
      const float* p = w.Grid + size_t(cv[l]) * columns + size_t(cu[l]);
      c00[l] = p[0], c10[l] = p[1], c01[l] = p[columns], c11[l] = p[columns + 1];
    }
    const __m128 a = _mm_load_ps(c00), b = _mm_load_ps(c10), c = _mm_load_ps(c01), d = _mm_load_ps(c11);
    const __m128 value = Lerp(Lerp(a, b, fu), Lerp(c, d, fu), fv);
    // Where the value is none, the nearest ray's.
    const __m128 left = _mm_cmplt_ps(fu, half), up = _mm_cmplt_ps(fv, half);
    const __m128 nearRow = _mm_or_ps(_mm_and_ps(left, a), _mm_andnot_ps(left, b));
    const __m128 farRow = _mm_or_ps(_mm_and_ps(left, c), _mm_andnot_ps(left, d));
    const __m128 nearest = _mm_or_ps(_mm_and_ps(up, nearRow), _mm_andnot_ps(up, farRow));
    const __m128 none = _mm_cmpunord_ps(value, value);
    _mm_storeu_ps(row + x, _mm_or_ps(_mm_and_ps(none, nearest), _mm_andnot_ps(none, value)));
  }
  return x;
}

// The same eight at a time where the processor has AVX2, the rays' values gathered (the same
// arithmetic lane by lane: the same pictures). The grid's offsets in 32 bits (SetUp checks).
__attribute__((target("avx2"))) int WarpBlocksAvx2(const WarpRun& w, int x, int to, float* row) {
  const __m256 lanes = _mm256_set_ps(7, 6, 5, 4, 3, 2, 1, 0), startU = _mm256_set1_ps(w.U0);
  const __m256 startV = _mm256_set1_ps(w.V0), stepU = _mm256_set1_ps(w.DU), stepV = _mm256_set1_ps(w.DV);
  const __m256 highU = _mm256_set1_ps(w.LastU), highV = _mm256_set1_ps(w.LastV), half = _mm256_set1_ps(0.5f);
  const __m256i columns = _mm256_set1_epi32(int(w.Columns));
  const float* const nextRow = w.Grid + w.Columns;
  for (; x + 8 <= to; x += 8) {
    const __m256 at = _mm256_add_ps(_mm256_set1_ps(float(x)), lanes);
    const __m256 u = _mm256_add_ps(startU, _mm256_mul_ps(at, stepU));
    const __m256 v = _mm256_add_ps(startV, _mm256_mul_ps(at, stepV));
    const __m256 wu = _mm256_min_ps(_mm256_cvtepi32_ps(_mm256_cvttps_epi32(u)), highU);
    const __m256 wv = _mm256_min_ps(_mm256_cvtepi32_ps(_mm256_cvttps_epi32(v)), highV);
    const __m256 fu = _mm256_sub_ps(u, wu), fv = _mm256_sub_ps(v, wv);
    const __m256i cu = _mm256_cvttps_epi32(wu), cv = _mm256_cvttps_epi32(wv);
    // Along a row the rays' cells move one way: the first and the last pixel hold the extremes.
    alignas(32) int32_t us[8], vs[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(us), cu);
    _mm256_store_si256(reinterpret_cast<__m256i*>(vs), cv);
    const int32_t lowU = std::min(us[0], us[7]), lowV = std::min(vs[0], vs[7]);
    __m256 a, b, c, d;
    if (std::max(us[0], us[7]) - lowU <= 6 && std::max(vs[0], vs[7]) - lowV <= 1) {
      // The eight pixels' cells within eight rays of one or two grid rows: those rays read side
      // by side and each pixel's four picked in the registers (the values the gathers give).
      const float* const near = w.Grid + size_t(lowV) * w.Columns + size_t(lowU);
      const __m256 row0 = _mm256_loadu_ps(near), row1 = _mm256_loadu_ps(near + w.Columns);
      const __m256i left = _mm256_sub_epi32(cu, _mm256_set1_epi32(lowU));
      const __m256i right = _mm256_add_epi32(left, _mm256_set1_epi32(1));
      a = _mm256_permutevar8x32_ps(row0, left), b = _mm256_permutevar8x32_ps(row0, right);
      c = _mm256_permutevar8x32_ps(row1, left), d = _mm256_permutevar8x32_ps(row1, right);
      if (std::max(vs[0], vs[7]) != lowV) {
        const __m256 row2 = _mm256_loadu_ps(near + 2 * w.Columns);
        const __m256 lower = _mm256_castsi256_ps(_mm256_cmpgt_epi32(cv, _mm256_set1_epi32(lowV)));
        a = _mm256_blendv_ps(a, c, lower), b = _mm256_blendv_ps(b, d, lower);
        c = _mm256_blendv_ps(c, _mm256_permutevar8x32_ps(row2, left), lower);
        d = _mm256_blendv_ps(d, _mm256_permutevar8x32_ps(row2, right), lower);
      }
    } else {
      const __m256i at0 = _mm256_add_epi32(_mm256_mullo_epi32(cv, columns), cu);
      a = _mm256_i32gather_ps(w.Grid, at0, 4), b = _mm256_i32gather_ps(w.Grid + 1, at0, 4);
      c = _mm256_i32gather_ps(nextRow, at0, 4), d = _mm256_i32gather_ps(nextRow + 1, at0, 4);
    }
    __m256 n, f, value;
    LerpInto(n, a, b, fu), LerpInto(f, c, d, fu), LerpInto(value, n, f, fv);
    const __m256 left = _mm256_cmp_ps(fu, half, _CMP_LT_OQ), up = _mm256_cmp_ps(fv, half, _CMP_LT_OQ);
    const __m256 nearest = _mm256_blendv_ps(_mm256_blendv_ps(d, c, left), _mm256_blendv_ps(b, a, left), up);
    _mm256_storeu_ps(row + x, _mm256_blendv_ps(value, nearest, _mm256_cmp_ps(value, value, _CMP_UNORD_Q)));
  }
  return x;
}
#endif

// A weighted maximum's values between a ray's samples nearest the plane (ShearWarpSlab::
// TakeBetween): the exact picture's samples (offsets -Half + (k + 1/2) Step, the last k Last)
// and their weights (1 - |offset| PerMm), a value drawn toward Lowest by them; the two samples
// no further apart than Longest (a step along the ray: none missing between them, nor kept).
struct Between {
  float Half, PerStep, Step, PerMm, Lowest, Last, Longest;
};

// Ray x's candidate j: the j-th exact sample from the first at or above its lower sample; taken
// where it lies between its two samples.
inline void TakeBetweenOne(const Between& c, int j, const RaysNearThePlane& near, size_t x, float* best) {
  const float low = near.BelowOffset[x], high = near.AboveOffset[x], span = high - low;
  // (The first: the index's ceiling, from its truncation; none kept: 0.)
  const float at = std::max((low + c.Half) * c.PerStep - 0.5f, -0.5f), whole = float(int(at));
  const float k = whole + float(at > whole) + float(j);
  const float offset = (k + 0.5f) * c.Step - c.Half;
  const bool between =
      span > 0 && span <= c.Longest && k >= 0 && k <= c.Last && offset >= low && offset <= high;
  const float v = Lerp(near.BelowValue[x], near.AboveValue[x], (offset - low) / span);
  const float taken = c.Lowest + (1 - std::abs(offset) * c.PerMm) * (v - c.Lowest);
  if (between && taken > best[x]) best[x] = taken;
}

#if defined(__x86_64__)
// The same four rays at a time (every x86-64's vector), the same arithmetic lane by lane; gives
// the first ray not done.
size_t TakeBetweenBlocks(const Between& c, int j, const RaysNearThePlane& near, size_t count, float* best) {
  const __m128 half = _mm_set1_ps(c.Half), perStep = _mm_set1_ps(c.PerStep), step = _mm_set1_ps(c.Step);
  const __m128 perMm = _mm_set1_ps(c.PerMm), lowest = _mm_set1_ps(c.Lowest), last = _mm_set1_ps(c.Last);
  const __m128 longest = _mm_set1_ps(c.Longest), zero = _mm_setzero_ps(), point5 = _mm_set1_ps(0.5f);
  const __m128 one = _mm_set1_ps(1), sign = _mm_set1_ps(-0.0f);
  const __m128 shift = _mm_set1_ps(float(j)), minus5 = _mm_set1_ps(-0.5f);
  size_t x = 0;
  for (; x + 4 <= count; x += 4) {
    const __m128 low = _mm_loadu_ps(near.BelowOffset + x), high = _mm_loadu_ps(near.AboveOffset + x);
    const __m128 span = _mm_sub_ps(high, low);
    const __m128 at = _mm_max_ps(_mm_sub_ps(_mm_mul_ps(_mm_add_ps(low, half), perStep), point5), minus5);
    const __m128 whole = _mm_cvtepi32_ps(_mm_cvttps_epi32(at));
    const __m128 k = _mm_add_ps(_mm_add_ps(whole, _mm_and_ps(_mm_cmpgt_ps(at, whole), one)), shift);
    const __m128 offset = _mm_sub_ps(_mm_mul_ps(_mm_add_ps(k, point5), step), half);
    __m128 between = _mm_and_ps(_mm_cmpgt_ps(span, zero), _mm_cmple_ps(span, longest));
    between = _mm_and_ps(between, _mm_and_ps(_mm_cmpge_ps(k, zero), _mm_cmple_ps(k, last)));
    between = _mm_and_ps(between, _mm_and_ps(_mm_cmpge_ps(offset, low), _mm_cmple_ps(offset, high)));
    const __m128 v = Lerp(_mm_loadu_ps(near.BelowValue + x), _mm_loadu_ps(near.AboveValue + x),
                          _mm_div_ps(_mm_sub_ps(offset, low), span));
    const __m128 weight = _mm_sub_ps(one, _mm_mul_ps(_mm_andnot_ps(sign, offset), perMm));
    const __m128 taken = _mm_add_ps(lowest, _mm_mul_ps(weight, _mm_sub_ps(v, lowest)));
    const __m128 old = _mm_loadu_ps(best + x);
    const __m128 higher = _mm_and_ps(between, _mm_cmpgt_ps(taken, old));
    _mm_storeu_ps(best + x, _mm_or_ps(_mm_and_ps(higher, taken), _mm_andnot_ps(higher, old)));
  }
  return x;
}

__attribute__((target("avx2"))) size_t TakeBetweenAvx2(const Between& c, int j, const RaysNearThePlane& near,
                                                       size_t count, float* best) {
  const __m256 half = _mm256_set1_ps(c.Half), perStep = _mm256_set1_ps(c.PerStep), step = _mm256_set1_ps(c.Step);
  const __m256 perMm = _mm256_set1_ps(c.PerMm), lowest = _mm256_set1_ps(c.Lowest), last = _mm256_set1_ps(c.Last);
  const __m256 longest = _mm256_set1_ps(c.Longest), zero = _mm256_setzero_ps(), point5 = _mm256_set1_ps(0.5f);
  const __m256 one = _mm256_set1_ps(1), sign = _mm256_set1_ps(-0.0f);
  const __m256 shift = _mm256_set1_ps(float(j)), minus5 = _mm256_set1_ps(-0.5f);
  size_t x = 0;
  for (; x + 8 <= count; x += 8) {
    const __m256 low = _mm256_loadu_ps(near.BelowOffset + x), high = _mm256_loadu_ps(near.AboveOffset + x);
    const __m256 span = _mm256_sub_ps(high, low);
    const __m256 at =
        _mm256_max_ps(_mm256_sub_ps(_mm256_mul_ps(_mm256_add_ps(low, half), perStep), point5), minus5);
    const __m256 whole = _mm256_cvtepi32_ps(_mm256_cvttps_epi32(at));
    const __m256 k =
        _mm256_add_ps(_mm256_add_ps(whole, _mm256_and_ps(_mm256_cmp_ps(at, whole, _CMP_GT_OQ), one)), shift);
    const __m256 offset = _mm256_sub_ps(_mm256_mul_ps(_mm256_add_ps(k, point5), step), half);
    __m256 between = _mm256_and_ps(_mm256_cmp_ps(span, zero, _CMP_GT_OQ), _mm256_cmp_ps(span, longest, _CMP_LE_OQ));
    between = _mm256_and_ps(between,
                            _mm256_and_ps(_mm256_cmp_ps(k, zero, _CMP_GE_OQ), _mm256_cmp_ps(k, last, _CMP_LE_OQ)));
    between = _mm256_and_ps(
        between, _mm256_and_ps(_mm256_cmp_ps(offset, low, _CMP_GE_OQ), _mm256_cmp_ps(offset, high, _CMP_LE_OQ)));
    __m256 v;
    LerpInto(v, _mm256_loadu_ps(near.BelowValue + x), _mm256_loadu_ps(near.AboveValue + x),
             _mm256_div_ps(_mm256_sub_ps(offset, low), span));
    const __m256 weight = _mm256_sub_ps(one, _mm256_mul_ps(_mm256_andnot_ps(sign, offset), perMm));
    const __m256 taken = _mm256_add_ps(lowest, _mm256_mul_ps(weight, _mm256_sub_ps(v, lowest)));
    const __m256 old = _mm256_loadu_ps(best + x);
    const __m256 higher = _mm256_and_ps(between, _mm256_cmp_ps(taken, old, _CMP_GT_OQ));
    _mm256_storeu_ps(best + x, _mm256_blendv_ps(old, taken, higher));
  }
  return x;
}
#endif

}  // namespace

// A slice's run of a grid row's rays [First, End): the voxel row under them from Row (the next
// row across, nextB on), their samples Shift voxels along it from each ray's voxel (Whole of them
// and a fraction), Fb across; a sample Offset + A offsetA mm from the plane. Rays [InFirst,
// InEnd) lie between two voxels of the row, the others at its ends.
struct ShearWarpSlab::SliceRun {
  int Band;  // the row among those taken together
  const float* Row;
  double Shift, Offset;
  int First, End, InFirst, InEnd, Whole;
  float Fb;
};

bool ShearWarpSlab::SetUp(const Volume& volume, const SlabView& view, int width, int height) {
  if (!(view.Thickness > 0) || width <= 0 || height <= 0) return false;
  const VolumeGeometry& g = volume.Geometry();
  const Vec3 axis[3] = {g.Row, g.Column, g.Normal};
  const double spacing[3] = {g.ColumnSpacing, g.RowSpacing, g.SliceSpacing};
  const int size[3] = {g.Columns, g.Rows, g.Slices};
  const size_t stride[3] = {1, size_t(g.Columns), size_t(g.Columns) * size_t(g.Rows)};
  const Vec3 n = Normalised(view.Normal());
  // Voxels a millimetre along the normal moves on each axis: the slices are those of the most.
  double along[3];
  for (int c = 0; c < 3; ++c) along[c] = Dot(n, axis[c]) / spacing[c];
  int p = 0;
  for (int c = 1; c < 3; ++c)
    if (std::abs(along[c]) > std::abs(along[p])) p = c;
  // A slab crossing fewer than two slices would leave rays between them without a sample.
  if (!(view.Thickness * std::abs(along[p]) >= 2)) return false;
  // The grid's rows along the voxel rows where the slices hold them (side by side in memory).
  const int a = p == 0 ? 1 : 0, b = 3 - p - a;
  volume_ = &volume;
  voxels_ = volume.Voxels();
  kind_ = view.Kind;
  half_ = view.Thickness / 2;
  lowest_ = float(volume.Minimum());
  // A weighted maximum's brightness rests on its samples nearest the plane, which lie several
  // times closer together than the slices: its values there are taken at the exact picture's
  // samples (TakeBetween).
  double offsets[kMostSlabSamples], weights[kMostSlabSamples];
  exactSamples_ = SlabSamples(volume, view.Thickness, offsets, weights, kMostSlabSamples);
  perExactStep_ = exactSamples_ / view.Thickness;
  axisA_ = a, axisB_ = b, axisP_ = p;
  sizeA_ = size[a], sizeB_ = size[b], sizeP_ = size[p];
  strideA_ = stride[a], strideB_ = stride[b], strideP_ = stride[p];
  nextA_ = sizeA_ > 1 ? strideA_ : 0;
  nextB_ = sizeB_ > 1 ? strideB_ : 0;
  shearA_ = along[a] / along[p];
  shearB_ = along[b] / along[p];
  const Vec3 centre = CentreOf(volume) + view.Position * n;
  offset0_ = Dot(g.Origin - centre, n);
  offsetA_ = spacing[a] * Dot(axis[a], n);
  offsetB_ = spacing[b] * Dot(axis[b], n);
  offsetQ_ = shearA_ * offsetA_ + shearB_ * offsetB_ + spacing[p] * Dot(axis[p], n);
  if (!(std::abs(offsetQ_) > 0)) return false;
  volume.WithinRange(a, withinLow_, withinHigh_);
  // Along each ray a slab crosses `crossed` slices; one in `step_` of them is read, so that a ray
  // takes at most about kMostSlicesARay (the drag waits on the memory its slices are read from).
  const double crossed = view.Thickness * std::abs(along[p]);
  step_ = std::max(1, int(std::ceil(crossed / kMostSlicesARay)));
  planes_ = std::min(sizeP_, int(std::ceil(crossed)) / step_ + 1);
  nearMm_ = step_ * std::abs(offsetQ_) + 1e-3;  // (a thousandth of a mm for the offsets' rounding)

  // Each screen pixel's ray: the point under its centre moved along the normal to slice 0.
  const double scale = ScaleOf(volume, view, width, height);
  const Vec3 corner = PatientPointOf(volume, view, width, height, 0.5, 0.5);
  double index[3];
  volume.IndexOf(corner, index[0], index[1], index[2]);
  originA_ = index[a] - index[p] * shearA_;
  originB_ = index[b] - index[p] * shearB_;
  auto step = [&](Vec3 direction, double& stepA, double& stepB) {
    double s[3];
    for (int c = 0; c < 3; ++c) s[c] = Dot((1 / scale) * direction, axis[c]) / spacing[c];
    stepA = s[a] - s[p] * shearA_;
    stepB = s[b] - s[p] * shearB_;
  };
  step(view.Right, stepXA_, stepXB_);
  step(view.Down, stepYA_, stepYB_);
  width_ = width;

  // The rays under the screen that meet the volume, with a ray to spare on every side.
  double lowA = originA_, highA = lowA, lowB = originB_, highB = lowB;
  for (const double x : {0.0, double(width - 1)})
    for (const double y : {0.0, double(height - 1)}) {
      lowA = std::min(lowA, originA_ + x * stepXA_ + y * stepYA_);
      highA = std::max(highA, originA_ + x * stepXA_ + y * stepYA_);
      lowB = std::min(lowB, originB_ + x * stepXB_ + y * stepYB_);
      highB = std::max(highB, originB_ + x * stepXB_ + y * stepYB_);
    }
  const double lastP = sizeP_ - 1;
  lowA = std::max(lowA, std::min(0.0, -lastP * shearA_));
  highA = std::min(highA, sizeA_ - 1 + std::max(0.0, -lastP * shearA_));
  lowB = std::max(lowB, std::min(0.0, -lastP * shearB_));
  highB = std::min(highB, sizeB_ - 1 + std::max(0.0, -lastP * shearB_));
  if (!(lowA <= highA && lowB <= highB)) {
    columns_ = rows_ = 0;  // the screen misses the volume: a black picture
    return true;
  }
  firstA_ = int(std::floor(lowA)) - 1;
  firstB_ = int(std::floor(lowB)) - 1;
  columns_ = int(std::ceil(highA)) + 2 - firstA_;
  rows_ = int(std::ceil(highB)) + 2 - firstB_;
  // (Eight values past the last ray: the warp reads rays eight at a time.)
  projection_.resize(size_t(columns_) * size_t(rows_) + 8);
  gathers_ = Avx2InUse() && projection_.size() + size_t(columns_) < size_t(INT_MAX);
  return true;
}

void ShearWarpSlab::SliceRange(int row, int& fromQ, int& toQ) const {
  // From where the slab's faces meet the row's first and last ray.
  const double rowOffset = offset0_ + double(firstB_ + row) * offsetB_;
  double lowQ = INFINITY, highQ = -INFINITY;
  for (const int A : {firstA_, firstA_ + columns_ - 1})
    for (const double face : {-half_, half_}) {
      const double q = (face - rowOffset - double(A) * offsetA_) / offsetQ_;
      lowQ = std::min(lowQ, q);
      highQ = std::max(highQ, q);
    }
  const bool finite = std::isfinite(lowQ) && std::isfinite(highQ);  // (the offsets are)
  fromQ = finite ? int(std::clamp(std::floor(lowQ), 0.0, double(sizeP_))) : 0;
  toQ = finite ? int(std::clamp(std::ceil(highQ), -1.0, double(sizeP_ - 1))) : -1;
}

ShearWarpSlab::SliceAcross ShearWarpSlab::AcrossOf(int q) const {
  SliceAcross s;
  s.Shift = double(q) * shearA_;
  s.Whole = int(std::floor(s.Shift));
  // The rays whose sample on this slice lies inside the volume across its rows.
  s.First = firstA_, s.End = firstA_ + columns_;
  Narrow(s.First, s.End, withinLow_, withinHigh_, [&s](int A) { return s.Shift + double(A); });
  return s;
}

bool ShearWarpSlab::RunOf(int row, int q, const SliceAcross& across, SliceRun& r) const {
  const double b = double(firstB_ + row) + double(q) * shearB_;
  if (across.First >= across.End || !volume_->Within(axisB_, b)) return false;
  const int b0 = std::clamp(int(b), 0, std::max(0, sizeB_ - 2));
  // Of the rays inside the volume, those whose sample lies within the slab.
  r.Shift = across.Shift;
  r.Offset = offset0_ + double(firstB_ + row) * offsetB_ + double(q) * offsetQ_;
  r.First = across.First, r.End = across.End;
  Narrow(r.First, r.End, -half_, half_, [&r, this](int A) { return r.Offset + double(A) * offsetA_; });
  if (r.First >= r.End) return false;
  r.Row = voxels_ + size_t(q) * strideP_ + size_t(b0) * strideB_;
  r.Fb = float(b - b0);
  // Between two voxels of the row side by side where the rays' voxels are [0, size - 2]; at the
  // row's ends each sample clamped as Volume::Sample clamps it.
  r.Whole = across.Whole;
  r.InFirst = std::clamp(-r.Whole, r.First, r.End);
  r.InEnd = std::clamp(sizeA_ - 1 - r.Whole, r.InFirst, r.End);
  return true;
}

void ShearWarpSlab::ProjectRows(int first, int end) {
  if (end - first > kMostBandRows) {
    for (int from = first; from < end; from += kMostBandRows) ProjectRows(from, std::min(end, from + kMostBandRows));
    return;
  }
  const size_t columns = size_t(columns_), band = size_t(end - first);
  thread_local std::vector<float> best, sum, weight;
  const bool average = Averages(kind_);
  if (average) {
    sum.assign(band * columns, 0.0f);
    weight.assign(band * columns, 0.0f);
  } else {
    best.assign(band * columns, -INFINITY);
  }
  // A weighted maximum's samples nearest the plane: none yet.
  thread_local std::vector<float> nearPlane;
  const bool weightedMaximum = kind_ == Projection::WeightedMaximum;
  const size_t rays = band * columns;
  if (weightedMaximum) {
    nearPlane.resize(4 * rays);  // (the values, then the offsets: none kept)
    std::fill_n(nearPlane.begin() + 2 * rays, rays, -INFINITY);
    std::fill_n(nearPlane.begin() + 3 * rays, rays, INFINITY);
  }
  Taking into[kMostBandRows];
  for (size_t b = 0; b < band; ++b) {
    const size_t at = b * columns;
    into[b].Into = {best.data() + (average ? 0 : at), sum.data() + (average ? at : 0),
                    weight.data() + (average ? at : 0)};
    float* const near = nearPlane.data() + at;
    into[b].Near =
        weightedMaximum ? RaysNearThePlane{near, near + 2 * rays, near + rays, near + 3 * rays} : RaysNearThePlane{};
  }
  thread_local std::vector<std::pair<int, int>> slices;  // each row's
  slices.clear();
  int lowest = INT_MAX, highest = -1;
  for (int row = first; row < end; ++row) {
    int from = 0, to = -1;
    SliceRange(row, from, to);
    slices.emplace_back(from, to);
    if (from <= to) lowest = std::min(lowest, from), highest = std::max(highest, to);
  }
  // Slices that are multiples of the step: the same ones for every row and picture of the drag.
  // (None where the slab meets no slice of the rows: their first multiple is not asked for.)
  const int firstQ = lowest > highest ? 0 : (lowest + step_ - 1) / step_ * step_;
  thread_local std::vector<SliceRun> runs;
  runs.clear();
  auto runsOf = [&](int q) {
    const SliceAcross across = AcrossOf(q);
    for (size_t b = 0; b < band; ++b) {
      SliceRun r;
      if (q < slices[b].first || q > slices[b].second || !RunOf(first + int(b), q, across, r)) continue;
      r.Band = int(b);
      runs.push_back(r);
    }
  };
  if (strideA_ == 1 && nextA_ == 1) {
    // The rays' voxels side by side along the voxel rows: slice by slice, the runs of all the
    // band's rows together.
    for (int q = firstQ; q <= highest; q += step_) {
      runs.clear();
      runsOf(q);
      TakeSlice(runs, into);
    }
  } else {
    for (int q = firstQ; q <= highest; q += step_) runsOf(q);
    // In the order of their voxel rows in memory: the runs then read the volume forward.
    std::sort(runs.begin(), runs.end(), [](const SliceRun& x, const SliceRun& y) { return x.Row < y.Row; });
    for (const SliceRun& r : runs) TakeAlone(r, r.First, r.End, into[r.Band]);
  }
  const float none = std::nanf("");
  for (size_t b = 0; b < band; ++b) {
    float* out = projection_.data() + (size_t(first) + b) * columns;
    const size_t at = b * columns;
    if (average) {
      for (size_t x = 0; x < columns; ++x) out[x] = weight[at + x] > 0 ? sum[at + x] / weight[at + x] : none;
    } else {
      if (weightedMaximum) TakeBetween(into[b].Near, columns, best.data() + at);
      for (size_t x = 0; x < columns; ++x) out[x] = best[at + x] > -INFINITY ? best[at + x] : none;
    }
  }
}

void ShearWarpSlab::TakeAlone(const SliceRun& r, int from, int to, const Taking& into) const {
  const RunTaker take = TakerOf(kind_);
  for (int A = from; A < to; ++A) {
    const double a = double(A) + r.Shift;
    const int a0 = std::clamp(int(std::floor(a)), 0, std::max(0, sizeA_ - 2));
    const Sampling s = SamplingOf(r.Offset + double(A) * offsetA_, 0, half_, lowest_, nearMm_, perExactStep_, exactSamples_);
    take(into.Into, into.Near, A - firstA_, 1, r.Row + size_t(a0) * strideA_, strideA_, nextA_, nextB_,
         float(a - a0), r.Fb, s);
  }
}

void ShearWarpSlab::TakeBetween(const RaysNearThePlane& near, size_t count, float* best) const {
  const Between c{float(half_), float(perExactStep_), float(1 / perExactStep_), float(1 / half_), lowest_,
                  float(exactSamples_ - 1), float(nearMm_)};
  // The exact picture's samples that can lie between (a step apart at most): from the first at or
  // above the lower on, each pass over the rays the next of them.
  const int candidates = int(nearMm_ * perExactStep_) + 1;
  const bool avx2 = Avx2InUse();
  for (int j = 0; j < candidates; ++j) {
    size_t x = 0;
#if defined(__x86_64__)
    x = avx2 ? TakeBetweenAvx2(c, j, near, count, best) : TakeBetweenBlocks(c, j, near, count, best);
#else
    (void)avx2;
#endif
    for (; x < count; ++x) TakeBetweenOne(c, j, near, x, best);
  }
}

void ShearWarpSlab::TakeSlice(const std::vector<SliceRun>& runs, const Taking* into) const {
  // The runs' voxel rows, each once: a row's far voxel row is the next row's near one. The rays
  // between two voxels of a row (the same for every run of the slice: its shift across) are
  // interpolated across once per voxel row, over the rays any run takes.
  constexpr int kMostRows = 2 * kMostBandRows;
  const float* rows[kMostRows];
  int nearOf[kMostBandRows], farOf[kMostBandRows];
  int count = 0, from = 0, to = 0;  // the rays any run takes between two voxels
  auto rowOf = [&](const float* p) {
    for (int i = 0; i < count; ++i)
      if (rows[i] == p) return i;
    rows[count] = p;
    return count++;
  };
  for (size_t k = 0; k < runs.size(); ++k) {
    const SliceRun& r = runs[k];
    if (r.InFirst >= r.InEnd) continue;
    from = count == 0 ? r.InFirst : std::min(from, r.InFirst);
    to = count == 0 ? r.InEnd : std::max(to, r.InEnd);
    nearOf[k] = rowOf(r.Row);
    farOf[k] = rowOf(r.Row + nextB_);
  }
  thread_local std::vector<float> lerped;
  const int width = to - from;
  if (count > 0) {
    const int whole = runs[0].Whole;  // (the slice's: every run's)
    const float fa = float(runs[0].Shift - whole);
    const float* starts[kMostRows];
    for (int i = 0; i < count; ++i) starts[i] = rows[i] + (from + whole);
    lerped.resize(size_t(count) * size_t(width));
#if defined(__x86_64__)
    if (Avx2InUse()) LerpRowsAvx2(starts, count, width, fa, lerped.data());
    else LerpRows(starts, count, width, fa, lerped.data());
#else
    LerpRows(starts, count, width, fa, lerped.data());
#endif
  }
  const LerpedTaker take = LerpedTakerOf(kind_, Avx2InUse());
  for (size_t k = 0; k < runs.size(); ++k) {
    const SliceRun& r = runs[k];
    const Taking& taking = into[r.Band];
    TakeAlone(r, r.First, r.InFirst, taking);
    if (r.InFirst < r.InEnd) {
      const float* near = lerped.data() + size_t(nearOf[k]) * size_t(width) + size_t(r.InFirst - from);
      const float* far = lerped.data() + size_t(farOf[k]) * size_t(width) + size_t(r.InFirst - from);
      const Sampling s = SamplingOf(r.Offset + double(r.InFirst) * offsetA_, offsetA_, half_, lowest_, nearMm_,
                                        perExactStep_, exactSamples_);
      take(taking.Into, taking.Near, r.InFirst - firstA_, r.InEnd - r.InFirst, near, far, r.Fb, s, 0);
    }
    TakeAlone(r, r.InEnd, r.End, taking);
  }
}

void ShearWarpSlab::WarpRows(int first, int end, float* out) const {
  const float none = std::nanf("");
  const size_t columns = size_t(columns_);
  for (int y = first; y < end; ++y) {
    float* row = out + size_t(y - first) * size_t(width_);
    if (rows_ == 0) {
      std::fill_n(row, width_, none);
      continue;
    }
    const double startA = originA_ + double(y) * stepYA_ - firstA_, startB = originB_ + double(y) * stepYB_ - firstB_;
    // The pixels whose ray lies on the projected grid: one run along the row.
    int from = 0, to = width_;
    Narrow(from, to, 0, columns_ - 1, [&](int x) { return startA + double(x) * stepXA_; });
    Narrow(from, to, 0, rows_ - 1, [&](int x) { return startB + double(x) * stepXB_; });
    std::fill(row, row + from, none);
    std::fill(row + to, row + width_, none);
    // Each pixel between four neighbouring rays; where one of them has no sample (the slab's
    // edge) the nearest ray's value. The same arithmetic in float for the blocks and the rest.
    const float* const grid = projection_.data();
    const float u0 = float(startA), du = float(stepXA_), v0 = float(startB), dv = float(stepXB_);
    const float lastU = float(columns_ - 2), lastV = float(rows_ - 2);
    auto pixel = [&](int x) {
      const float u = u0 + float(x) * du, v = v0 + float(x) * dv;
      const float wu = std::min(float(int(u)), lastU), wv = std::min(float(int(v)), lastV);
      const float fu = u - wu, fv = v - wv;
      const float* p = grid + size_t(wv) * columns + size_t(wu);
      const float value = Lerp(Lerp(p[0], p[1], fu), Lerp(p[columns], p[columns + 1], fu), fv);
      row[x] = !std::isnan(value) ? value : p[(fv < 0.5f ? 0 : columns) + (fu < 0.5f ? 0 : 1)];
    };
    int x = from;
#if defined(__x86_64__)
    const WarpRun run{grid, columns, u0, du, v0, dv, lastU, lastV};
    x = gathers_ ? WarpBlocksAvx2(run, x, to, row) : WarpBlocks(run, x, to, row);
#endif
    for (; x < to; ++x) pixel(x);
  }
}

}  // namespace ORN_engine::mpr
