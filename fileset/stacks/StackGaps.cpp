/*
 * Finds the places where slices are missing between neighbouring stacks of a series. StackGapsOf
 * walks the stacks in pairs, and GapBetween compares the last slice of one with the first of the
 * next, measuring the jump between them in steps taken from inside one of the two stacks. SliceOf
 * and StepOf supply the planes and steps from the image records. A value that is absent,
 * unreadable or off the line gives nullopt at any level, and that pair then simply yields no gap.
 */
#include "fileset/stacks/StackGaps.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "components/tagbook/TagNames.h"
#include "dicom/entities/records/InstanceRecords.h"
#include "dicom/entities/records/TanPrivateIE.h"
#include "platform/text/CForm.h"

namespace ORN_dicom {

namespace {

using Vector = std::array<double, 3>;

// As the stacks' step test: a step shorter than this is no step, and positions within this
// of the step's line continue it.
constexpr double kShortestStep = 0.1, kStepTolerance = 0.3;
constexpr double kSameCosine = 0.0001;

// Reads `count` finite numbers separated by backslashes. Fewer give nullopt, while text after the
// last wanted number is left unread: with a count of 3, "0\0\5\7" gives 0, 0, 5.
std::optional<std::vector<double>> NumbersOf(const std::string& text, size_t count) {
  std::vector<double> values;
  const char* p = text.c_str();
  while (*p != 0 && values.size() < count) {
    char* end = nullptr;
    const double v = platform::ReadC(p, &end);
    if (end == p || !std::isfinite(v)) return std::nullopt;
    values.push_back(v);
    p = end;
    while (*p == ' ') ++p;
    if (*p == '\\') ++p;
  }
  if (values.size() != count) return std::nullopt;
  return values;
}

Vector Minus(const Vector& a, const Vector& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double Dot(const Vector& a, const Vector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Length(const Vector& a) { return std::sqrt(Dot(a, a)); }

// The plane of one image of a stack: its position, orientation and instance number.
struct Slice {
  Vector Position{};
  std::vector<double> Orientation;
  int32_t Number = 0;
};

std::optional<Slice> SliceOf(const TanSeriesIE& series, const TanPrivateIE& stack, int32_t entry) {
  if (stack.GetStackFrameNumber(entry) != 0) return std::nullopt;  // a frame of a multi-frame image
  const int32_t index = stack.GetStackImageIndex(entry);
  if (index < 0 || index >= series.FImages.Count()) return std::nullopt;
  const TanImageIE& image = *series.FImages.At(index);
  const auto position = NumbersOf(image.GetText(tag::ImagePositionPatient), 3);
  const auto orientation = NumbersOf(image.GetText(tag::ImageOrientationPatient), 6);
  if (!position || !orientation) return std::nullopt;
  return Slice{{(*position)[0], (*position)[1], (*position)[2]}, *orientation, image.GetInstanceNumber()};
}

bool SameOrientation(const Slice& a, const Slice& b) {
  for (size_t i = 0; i < 6; ++i)
    if (std::abs(a.Orientation[i] - b.Orientation[i]) >= kSameCosine) return false;
  return true;
}

// The step from one slice to the next inside a stack, from its two slices at `first`.
std::optional<Vector> StepOf(const TanSeriesIE& series, const TanPrivateIE& stack, int32_t first) {
  // Lets GapBetween pass last - 1 for a stack of one slice: the -1 is refused here instead of
  // being looked up.
  if (first < 0 || first + 1 >= stack.GetStackImageCount()) return std::nullopt;
  const auto a = SliceOf(series, stack, first), b = SliceOf(series, stack, first + 1);
  if (!a || !b || !SameOrientation(*a, *b)) return std::nullopt;
  const Vector step = Minus(b->Position, a->Position);
  if (Length(step) <= kShortestStep) return std::nullopt;
  return step;
}

std::optional<TStackGap> GapBetween(const TanSeriesIE& series, const TanPrivateIE& before, const TanPrivateIE& after) {
  const int32_t last = before.GetStackImageCount() - 1;
  if (last < 0 || after.GetStackImageCount() < 1) return std::nullopt;
  const auto a = SliceOf(series, before, last), b = SliceOf(series, after, 0);
  if (!a || !b || !SameOrientation(*a, *b)) return std::nullopt;
  const auto stepBefore = StepOf(series, before, last - 1), stepAfter = StepOf(series, after, 0);
  if (!stepBefore && !stepAfter) return std::nullopt;
  // One step is enough, so a stack of a single slice can still be measured against a longer
  // neighbour. Two single slices have no step to measure by and were refused above.
  const Vector step = stepBefore ? *stepBefore : *stepAfter;
  if (stepBefore && stepAfter && Length(Minus(*stepBefore, *stepAfter)) >= kStepTolerance) return std::nullopt;
  const Vector jump = Minus(b->Position, a->Position);
  // Positions near the limits of a double overflow into a step that is no number, refused here
  // before it becomes a count.
  const double steps = std::round(Dot(jump, step) / Dot(step, step));
  // One step would mean the stacks adjoin with nothing missing. The condition is written so that a
  // NaN fails it, and the upper bound keeps the conversion to int32_t in range. With a step of
  // (0,0,5) and a jump of (0,0,20), steps is 100 / 25 = 4.
  if (!(steps >= 2 && steps <= 10000)) return std::nullopt;
  const Vector expected{step[0] * steps, step[1] * steps, step[2] * steps};
  // The projection above ignores sideways movement: a jump of (3,0,20) also gives 4 steps of
  // (0,0,5), but lies 3 mm off the line and is refused here.
  if (Length(Minus(jump, expected)) >= kStepTolerance) return std::nullopt;
  const std::vector<double>& o = a->Orientation;
  // The cross product of the row and column directions: (1,0,0) and (0,1,0) give (0,0,1).
  const Vector normal{o[1] * o[5] - o[2] * o[4], o[2] * o[3] - o[0] * o[5], o[0] * o[4] - o[1] * o[3]};
  TStackGap gap;
  gap.ImageBefore = a->Number;
  gap.ImageAfter = b->Number;
  gap.Missing = int32_t(steps) - 1;
  // From lies one step past the last slice before the gap. From location 10 with a step of 5 and 3
  // missing, From is 15 and To is 25, and the next stack starts at 30.
  gap.From = Dot(a->Position, normal) + Dot(step, normal);
  gap.To = Dot(a->Position, normal) + Dot(step, normal) * gap.Missing;
  return gap;
}

}  // namespace

std::vector<TStackGap> StackGapsOf(const TanSeriesIE& series) {
  std::vector<TStackGap> gaps;
  const TanIESet<TanPrivateIE>& stacks = series.Stacks();
  for (int32_t i = 0; i + 1 < stacks.Count(); ++i)
    if (auto gap = GapBetween(series, *stacks.At(i), *stacks.At(i + 1))) {
      gap->StackBefore = i;
      gap->StackAfter = i + 1;
      gaps.push_back(*gap);
    }
  return gaps;
}

}  // namespace ORN_dicom
