#include "engine/mpr/ShearWarpSlab.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace ORN_engine::mpr {

namespace {
constexpr double kEdge = 1e-6;  // the slack Volume::Sample gives the box's faces
constexpr int kWide = 8;
using Wide = float __attribute__((vector_size(kWide * sizeof(float))));

float Lerp(float a, float b, float t) { return a + t * (b - a); }

void Load(Wide& v, const float* p) { std::memcpy(&v, p, sizeof v); }
void Store(float* p, const Wide& v) { std::memcpy(p, &v, sizeof v); }

// Narrows [first, end) to the integers A where low <= c0 + A c1 <= high (an interval, the
// value being linear in A): from where the line meets the limits, then checked at the ends.
void Narrow(int& first, int& end, double c0, double c1, double low, double high) {
  if (first >= end) return;
  auto in = [&](int a) {
    const double v = c0 + double(a) * c1;
    return v >= low && v <= high;
  };
  if (c1 == 0) {
    if (!in(first)) end = first;
    return;
  }
  double from = (low - c0) / c1, to = (high - c0) / c1;
  if (c1 < 0) std::swap(from, to);
  from = std::clamp(from, double(first), double(end - 1));
  to = std::clamp(to, double(first), double(end - 1));
  int s = int(std::ceil(from)), e = int(std::floor(to));
  while (s > first && in(s - 1)) --s;
  while (s < end && s <= e && !in(s)) ++s;
  while (e < end - 1 && in(e + 1)) ++e;
  while (e >= s && !in(e)) --e;
  first = s;
  end = std::max(s, e + 1);
}

// One row of rays' running projection.
struct Running {
  float* Best;
  float* Sum;
  float* Weight;
};

// A sample taken into ray x's projection; weighted, by its offset from the plane (1 on it, 0 at
// the slab's faces).
template <Projection kKind>
inline void Take(const Running& r, int x, float v, float offset, float perMm) {
  if constexpr (kKind == Projection::Average) {
    r.Sum[x] += v;
    r.Weight[x] += 1;
  } else if constexpr (kKind == Projection::WeightedAverage) {
    const float w = 1 - std::abs(offset) * perMm;
    r.Sum[x] += w * v;
    r.Weight[x] += w;
  } else {
    r.Best[x] = std::max(r.Best[x], v);
  }
}

// Eight rays side by side (x on): their samples' offsets `offset` + lane steps of `perRay`.
template <Projection kKind>
inline void TakeWide(const Running& r, int x, const Wide& v, float offset, float perRay, float perMm) {
  if constexpr (kKind == Projection::Maximum) {
    Wide b;
    Load(b, r.Best + x);
    Store(r.Best + x, b < v ? v : b);
  } else {
    Wide s, sw;
    Load(s, r.Sum + x), Load(sw, r.Weight + x);
    if constexpr (kKind == Projection::Average) {
      s += v, sw += 1;
    } else {
      const Wide lanes = {0, 1, 2, 3, 4, 5, 6, 7};
      Wide o = offset + lanes * perRay;
      o = o < 0 ? -o : o;
      const Wide w = 1 - o * perMm;
      s += w * v, sw += w;
    }
    Store(r.Sum + x, s), Store(r.Weight + x, sw);
  }
}

// A slice's samples along a run of rays [first, end) of a grid row (x counted from the row's
// first ray): the voxel row under ray `first` from `at`, the next row `nextB` on, the rays' voxels
// `strideA` apart; each sample at fa across and fb down from its voxel.
template <Projection kKind>
void TakeRun(const Running& r, int x, int count, const float* at, size_t strideA, size_t nextA, size_t nextB,
             float fa, float fb, float offset, float perRay, float perMm) {
  int t = 0;
  if (strideA == 1 && nextA == 1) {
    for (; t + kWide <= count; t += kWide) {
      Wide n0, n1, f0, f1;
      Load(n0, at + t), Load(n1, at + t + 1), Load(f0, at + t + nextB), Load(f1, at + t + nextB + 1);
      const Wide near = n0 + fa * (n1 - n0), far = f0 + fa * (f1 - f0);
      TakeWide<kKind>(r, x + t, near + fb * (far - near), offset + float(t) * perRay, perRay, perMm);
    }
  }
  for (; t < count; ++t) {
    const float* p = at + size_t(t) * strideA;
    const float v = Lerp(Lerp(p[0], p[nextA], fa), Lerp(p[nextB], p[nextB + nextA], fa), fb);
    Take<kKind>(r, x + t, v, offset + float(t) * perRay, perMm);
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

bool Averages(Projection kind) { return kind == Projection::Average || kind == Projection::WeightedAverage; }
}  // namespace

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
  planes_ = std::min(sizeP_, int(std::ceil(view.Thickness * std::abs(along[p]))) + 1);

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
  return true;
}

void ShearWarpSlab::ProjectRows(int first, int end) {
  for (int row = first; row < end; ++row) ProjectRow(row);
}

void ShearWarpSlab::ProjectRow(int row) {
  const int B = firstB_ + row;
  const size_t columns = size_t(columns_);
  thread_local std::vector<float> best, sum, weight;
  const bool average = Averages(kind_);
  if (average) {
    sum.assign(columns, 0.0f);
    weight.assign(columns, 0.0f);
  } else {
    best.assign(columns, -INFINITY);
  }
  const Running into{best.data(), sum.data(), weight.data()};
  const RunTaker take = TakerOf(kind_);
  const float perMm = float(1 / half_);
  // The slices this row's rays may sample: from where the slab's faces meet its first and last ray.
  const double rowOffset = offset0_ + double(B) * offsetB_;
  const int lastA = firstA_ + columns_ - 1;
  double lowQ = INFINITY, highQ = -INFINITY;
  for (const int A : {firstA_, lastA})
    for (const double face : {-half_, half_}) {
      const double q = (face - rowOffset - double(A) * offsetA_) / offsetQ_;
      lowQ = std::min(lowQ, q);
      highQ = std::max(highQ, q);
    }
  const bool finite = std::isfinite(lowQ) && std::isfinite(highQ);  // (the offsets are)
  const int fromQ = finite ? int(std::clamp(std::floor(lowQ), 0.0, double(sizeP_))) : 0;
  const int toQ = finite ? int(std::clamp(std::ceil(highQ), -1.0, double(sizeP_ - 1))) : -1;
  for (int q = fromQ; q <= toQ; ++q) {
    const double b = double(B) + double(q) * shearB_;
    if (!volume_->Within(axisB_, b)) continue;
    const int b0 = std::clamp(int(b), 0, std::max(0, sizeB_ - 2));
    const float fb = float(b - b0);
    // The rays whose sample on this slice lies inside the volume and within the slab.
    const double shift = double(q) * shearA_, planeOffset = rowOffset + double(q) * offsetQ_;
    int first = firstA_, end = lastA + 1;
    double lowA, highA;
    volume_->WithinRange(axisA_, lowA, highA);
    Narrow(first, end, shift, 1, lowA, highA);
    Narrow(first, end, planeOffset, offsetA_, -half_, half_);
    if (first >= end) continue;
    const float* plane = voxels_ + size_t(q) * strideP_ + size_t(b0) * strideB_;
    // Between two voxels of the row side by side where the rays' voxels are [0, size - 2]; at the
    // row's ends each sample clamped as Volume::Sample clamps it.
    const int whole = int(std::floor(shift));
    const float fa = float(shift - whole);
    const int inFirst = std::clamp(-whole, first, end), inEnd = std::clamp(sizeA_ - 1 - whole, inFirst, end);
    auto one = [&](int A) {
      const double at = double(A) + shift;
      const int a0 = std::clamp(int(std::floor(at)), 0, std::max(0, sizeA_ - 2));
      take(into, A - firstA_, 1, plane + size_t(a0) * strideA_, strideA_, nextA_, nextB_, float(at - a0), fb,
           float(planeOffset + double(A) * offsetA_), 0, perMm);
    };
    for (int A = first; A < inFirst; ++A) one(A);
    if (inFirst < inEnd)
      take(into, inFirst - firstA_, inEnd - inFirst, plane + size_t(inFirst + whole) * strideA_, strideA_, nextA_,
           nextB_, fa, fb, float(planeOffset + double(inFirst) * offsetA_), float(offsetA_), perMm);
    for (int A = inEnd; A < end; ++A) one(A);
  }
  float* out = projection_.data() + size_t(row) * columns;
  const float none = std::nanf("");
  if (average) {
    for (size_t x = 0; x < columns; ++x) out[x] = weight[x] > 0 ? sum[x] / weight[x] : none;
  } else {
    for (size_t x = 0; x < columns; ++x) out[x] = best[x] > -INFINITY ? best[x] : none;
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
    const double lastU = columns_ - 1, lastV = rows_ - 1;
    for (int x = 0; x < width_; ++x) {
      const double u = startA + double(x) * stepXA_, v = startB + double(x) * stepXB_;
      if (!(u >= 0 && u <= lastU && v >= 0 && v <= lastV)) {
        row[x] = none;
        continue;
      }
      const int u0 = std::min(int(u), columns_ - 2), v0 = std::min(int(v), rows_ - 2);
      const float fu = float(u - u0), fv = float(v - v0);
      const float* p = projection_.data() + size_t(v0) * columns + size_t(u0);
      const float value = Lerp(Lerp(p[0], p[1], fu), Lerp(p[columns], p[columns + 1], fu), fv);
      // At the slab's edge, where a neighbour has no sample: the nearest ray's value.
      row[x] = !std::isnan(value) ? value : p[(fv < 0.5f ? 0 : columns) + (fu < 0.5f ? 0 : 1)];
    }
  }
}

}  // namespace ORN_engine::mpr
