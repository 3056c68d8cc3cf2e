// What the slabs off the voxel axes share (ObliqueSlab's layers, ShearWarpSlab's slices and its
// warp): the run of a row's pixels (or rays) whose index lies within limits, and a row's running
// projection with the step that takes one sample into it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/mpr/Slab.h"

namespace ORN_engine::mpr {

namespace slab_runs_detail {
// The first x of [first, end) where `reached` holds (it holds from there on), searched from
// `guess`, an x near it.
template <class Reached>
int FirstReached(int first, int end, double guess, const Reached& reached) {
  if (!(guess >= first)) guess = first;
  if (!(guess <= end)) guess = end;
  int x = int(std::ceil(guess));
  while (x > first && reached(x - 1)) --x;
  while (x < end && !reached(x)) ++x;
  return x;
}
}  // namespace slab_runs_detail

// Narrows [first, end) to the x where low <= at(x) <= high. Along a row at(x) moves one way (the
// row's start plus x steps, computed alike for every x), so those x form one run: found from
// where the line through the run's ends meets each limit, then checked x by x around there.
template <class At>
void Narrow(int& first, int& end, double low, double high, const At& at) {
  using slab_runs_detail::FirstReached;
  if (first >= end) return;
  const double from = at(first), to = at(end - 1);
  if (from == to) {
    if (!(from >= low && from <= high)) end = first;
    return;
  }
  // Where the line through the run's ends meets an index: a guess within an x of the place.
  const double stepsPerIndex = double(end - 1 - first) / (to - from);
  auto guess = [&](double index) { return first + (index - from) * stepsPerIndex; };
  if (from < to) {
    const int start = FirstReached(first, end, guess(low), [&](int x) { return at(x) >= low; });
    end = FirstReached(first, end, guess(high), [&](int x) { return at(x) > high; });
    first = start;
  } else {
    const int start = FirstReached(first, end, guess(high), [&](int x) { return at(x) <= high; });
    end = FirstReached(first, end, guess(low), [&](int x) { return at(x) < low; });
    first = start;
  }
  if (end < first) end = first;
}

inline bool Averages(Projection kind) { return kind == Projection::Average || kind == Projection::WeightedAverage; }

// A row's running projection: the highest value so far (the maxima), or the sum of the values
// and of their weights (the averages), summed in `Number` (float or double).
template <class Number>
struct RunningProjection {
  float* Best;
  Number* Sum;
  Number* Weight;
};

// One sample's value taken into x's projection with its weight (1 on the plane, 0 at the slab's
// faces). Weighted, a maximum's values away from the plane are drawn toward the volume's lowest.
template <Projection kKind, class Number>
inline void Take(const RunningProjection<Number>& r, size_t x, float v, Number weight, float lowest) {
  if constexpr (kKind == Projection::Average) {
    r.Sum[x] += v;
    r.Weight[x] += 1;
  } else if constexpr (kKind == Projection::WeightedAverage) {
    r.Sum[x] += weight * v;
    r.Weight[x] += weight;
  } else if constexpr (kKind == Projection::Maximum) {
    r.Best[x] = std::max(r.Best[x], v);
  } else {
    r.Best[x] = std::max(r.Best[x], float(lowest + weight * (v - lowest)));
  }
}

}  // namespace ORN_engine::mpr
