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

// A slice's samples along a run of rays [first, end) of a grid row (x counted from the row's
// first ray): the voxel row under ray `first` from `at`, the next row `nextB` on, the rays' voxels
// `strideA` apart; each sample at fa across and fb down from its voxel. Where the rays' voxels lie
// side by side, four samples at a time (the processor's own vector of every x86-64).
template <Projection kKind>
void TakeRun(const Running& r, int x, int count, const float* at, size_t strideA, size_t nextA, size_t nextB,
             float fa, float fb, float offset, float perRay, float perMm) {
  int t = 0;
#if defined(__x86_64__)
  if (strideA == 1 && nextA == 1) {
    // (The running values kept apart from `r` and the voxels: the stores reach neither.)
    float* __restrict const best = r.Best + x;
    float* __restrict const sum = r.Sum + x;
    float* __restrict const weight = r.Weight + x;
    const float* __restrict const near = at;
    const float* __restrict const far = at + nextB;
    const __m128 across = _mm_set1_ps(fa), down = _mm_set1_ps(fb);
    const __m128 lanes = _mm_set_ps(3, 2, 1, 0), one = _mm_set1_ps(1), sign = _mm_set1_ps(-0.0f);
    for (; t + 4 <= count; t += 4) {
      const __m128 n0 = _mm_loadu_ps(near + t), n1 = _mm_loadu_ps(near + t + 1);
      const __m128 f0 = _mm_loadu_ps(far + t), f1 = _mm_loadu_ps(far + t + 1);
      const __m128 v = Lerp(Lerp(n0, n1, across), Lerp(f0, f1, across), down);
      if constexpr (kKind == Projection::Maximum) {
        _mm_storeu_ps(best + t, _mm_max_ps(_mm_loadu_ps(best + t), v));
      } else if constexpr (kKind == Projection::Average) {
        _mm_storeu_ps(sum + t, _mm_add_ps(_mm_loadu_ps(sum + t), v));
        _mm_storeu_ps(weight + t, _mm_add_ps(_mm_loadu_ps(weight + t), one));
      } else {
        const __m128 o = _mm_add_ps(_mm_set1_ps(offset + float(t) * perRay), _mm_mul_ps(lanes, _mm_set1_ps(perRay)));
        const __m128 w = _mm_sub_ps(one, _mm_mul_ps(_mm_andnot_ps(sign, o), _mm_set1_ps(perMm)));
        _mm_storeu_ps(sum + t, _mm_add_ps(_mm_loadu_ps(sum + t), _mm_mul_ps(w, v)));
        _mm_storeu_ps(weight + t, _mm_add_ps(_mm_loadu_ps(weight + t), w));
      }
    }
  }
#endif
  for (; t < count; ++t) {
    const float* p = at + size_t(t) * strideA;
    const float v = Lerp(Lerp(p[0], p[nextA], fa), Lerp(p[nextB], p[nextB + nextA], fa), fb);
    // Weighted by the sample's offset from the plane: 1 on it, 0 at the slab's faces.
    const float weight = 1 - std::abs(offset + float(t) * perRay) * perMm;
    Take<kKind>(r, size_t(x + t), v, weight, 0.0f);
  }
}

using RunTaker = void (*)(const Running&, int, int, const float*, size_t, size_t, size_t, float, float, float, float,
                          float);
RunTaker TakerOf(Projection kind) {
  switch (kind) {
    case Projection::Average: return TakeRun<Projection::Average>;
    case Projection::WeightedAverage: return TakeRun<Projection::WeightedAverage>;
    default: break;
  }
  return TakeRun<Projection::Maximum>;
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
    const __m256i at0 =
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_cvttps_epi32(wv), columns), _mm256_cvttps_epi32(wu));
    const __m256 a = _mm256_i32gather_ps(w.Grid, at0, 4), b = _mm256_i32gather_ps(w.Grid + 1, at0, 4);
    const __m256 c = _mm256_i32gather_ps(nextRow, at0, 4), d = _mm256_i32gather_ps(nextRow + 1, at0, 4);
    __m256 n, f, value;
    LerpInto(n, a, b, fu), LerpInto(f, c, d, fu), LerpInto(value, n, f, fv);
    const __m256 left = _mm256_cmp_ps(fu, half, _CMP_LT_OQ), up = _mm256_cmp_ps(fv, half, _CMP_LT_OQ);
    const __m256 nearest = _mm256_blendv_ps(_mm256_blendv_ps(d, c, left), _mm256_blendv_ps(b, a, left), up);
    _mm256_storeu_ps(row + x, _mm256_blendv_ps(value, nearest, _mm256_cmp_ps(value, value, _CMP_UNORD_Q)));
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
  // A weighted maximum's brightness rests on its samples nearest the plane, which lie several
  // times closer together than the slices: drawn exactly.
  if (!(view.Thickness > 0) || view.Kind == Projection::WeightedMaximum || width <= 0 || height <= 0) return false;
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
  projection_.resize(size_t(columns_) * size_t(rows_));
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

bool ShearWarpSlab::RunOf(int row, int q, SliceRun& r) const {
  const double b = double(firstB_ + row) + double(q) * shearB_;
  if (!volume_->Within(axisB_, b)) return false;
  const int b0 = std::clamp(int(b), 0, std::max(0, sizeB_ - 2));
  // The rays whose sample on this slice lies inside the volume and within the slab.
  r.Shift = double(q) * shearA_;
  r.Offset = offset0_ + double(firstB_ + row) * offsetB_ + double(q) * offsetQ_;
  r.First = firstA_, r.End = firstA_ + columns_;
  Narrow(r.First, r.End, withinLow_, withinHigh_, [&r](int A) { return r.Shift + double(A); });
  Narrow(r.First, r.End, -half_, half_, [&r, this](int A) { return r.Offset + double(A) * offsetA_; });
  if (r.First >= r.End) return false;
  r.Row = voxels_ + size_t(q) * strideP_ + size_t(b0) * strideB_;
  r.Fb = float(b - b0);
  // Between two voxels of the row side by side where the rays' voxels are [0, size - 2]; at the
  // row's ends each sample clamped as Volume::Sample clamps it.
  r.Whole = int(std::floor(r.Shift));
  r.InFirst = std::clamp(-r.Whole, r.First, r.End);
  r.InEnd = std::clamp(sizeA_ - 1 - r.Whole, r.InFirst, r.End);
  return true;
}

void ShearWarpSlab::ProjectRows(int first, int end) {
  const size_t columns = size_t(columns_), band = size_t(end - first);
  thread_local std::vector<float> best, sum, weight;
  const bool average = Averages(kind_);
  if (average) {
    sum.assign(band * columns, 0.0f);
    weight.assign(band * columns, 0.0f);
  } else {
    best.assign(band * columns, -INFINITY);
  }
  const RunTaker take = TakerOf(kind_);
  const float perMm = float(1 / half_);
  // The rows' runs slice by slice: neighbouring rows read the same voxel rows of a slice (a
  // sample lies between two), taken one after the other while they are at hand. The voxels of
  // the run a few on are asked for meanwhile: the rows of a slice the rays cross lie far apart
  // in memory, and a run reads a short stretch of each.
  thread_local std::vector<SliceRun> runs;
  thread_local std::vector<std::pair<int, int>> slices;  // each row's
  runs.clear();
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
  for (int q = lowest > highest ? 0 : (lowest + step_ - 1) / step_ * step_; q <= highest; q += step_)
    for (size_t b = 0; b < band; ++b) {
      SliceRun r;
      if (q < slices[b].first || q > slices[b].second || !RunOf(first + int(b), q, r)) continue;
      r.Band = int(b);
      runs.push_back(r);
    }
  // In the order of their voxel rows in memory: the runs then read the volume forward.
  std::sort(runs.begin(), runs.end(), [](const SliceRun& x, const SliceRun& y) { return x.Row < y.Row; });
  constexpr size_t kAhead = 8;  // runs
  auto ask = [&](const SliceRun& r) {
    if (r.InFirst >= r.InEnd || strideA_ != 1) return;
    const float* to = r.Row + (r.InEnd + r.Whole);
    for (const float* p = r.Row + (r.InFirst + r.Whole); p <= to; p += 16) {
      __builtin_prefetch(p, 0, 3);
      __builtin_prefetch(p + nextB_, 0, 3);
    }
  };
  for (size_t k = 0; k < std::min(kAhead, runs.size()); ++k) ask(runs[k]);
  for (size_t k = 0; k < runs.size(); ++k) {
    if (k + kAhead < runs.size()) ask(runs[k + kAhead]);
    const SliceRun& r = runs[k];
    const size_t at = size_t(r.Band) * columns;
    const Running into{best.data() + (average ? 0 : at), sum.data() + (average ? at : 0),
                       weight.data() + (average ? at : 0)};
    auto one = [&](int A) {
      const double a = double(A) + r.Shift;
      const int a0 = std::clamp(int(std::floor(a)), 0, std::max(0, sizeA_ - 2));
      take(into, A - firstA_, 1, r.Row + size_t(a0) * strideA_, strideA_, nextA_, nextB_, float(a - a0), r.Fb,
           float(r.Offset + double(A) * offsetA_), 0, perMm);
    };
    for (int A = r.First; A < r.InFirst; ++A) one(A);
    if (r.InFirst < r.InEnd)
      take(into, r.InFirst - firstA_, r.InEnd - r.InFirst, r.Row + size_t(r.InFirst + r.Whole) * strideA_, strideA_,
           nextA_, nextB_, float(r.Shift - r.Whole), r.Fb, float(r.Offset + double(r.InFirst) * offsetA_),
           float(offsetA_), perMm);
    for (int A = r.InEnd; A < r.End; ++A) one(A);
  }
  const float none = std::nanf("");
  for (size_t b = 0; b < band; ++b) {
    float* out = projection_.data() + (size_t(first) + b) * columns;
    const size_t at = b * columns;
    if (average) {
      for (size_t x = 0; x < columns; ++x) out[x] = weight[at + x] > 0 ? sum[at + x] / weight[at + x] : none;
    } else {
      for (size_t x = 0; x < columns; ++x) out[x] = best[at + x] > -INFINITY ? best[at + x] : none;
    }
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
