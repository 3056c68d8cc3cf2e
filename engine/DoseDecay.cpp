#include "engine/DoseDecay.h"

#include <cctype>
#include <cmath>
#include <exception>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/charset/TanStr2Float.h"
#include "dicom/elements/dataset/TanDDEItemValue.h"
#include "dicom/elements/dataset/TanTags.h"
#include "dicom/elements/dataset/UnpaddedText.h"
#include "dicom/elements/element/iDDE.h"
#include "platform/core/CivilDays.h"

namespace ORN_engine {

using ORN_dicom::iDDE;
using ORN_dicom::TanDDESet;
using ORN_dicom::UnpaddedTextOf;

namespace {

constexpr double kSecondsPerDay = 86400;

double NumberOf(const std::string& text) {
  if (text.empty()) return 0;
  try {
    const double v = double(ORN_utility::TanStr2Float(text).ToFloat());
    return std::isfinite(v) ? v : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

// Days since 1970-01-01 of a DA text (YYYYMMDD; the digits of the old YYYY.MM.DD form too).
std::optional<int64_t> DayOf(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
  if (digits.size() != 8) return std::nullopt;
  const auto value = [&](size_t at, size_t count) {  // digits only: no parse can fail
    unsigned v = 0;
    for (size_t i = at; i < at + count; ++i) v = v * 10 + unsigned(digits[i] - '0');
    return v;
  };
  const unsigned y = value(0, 4), m = value(4, 2), d = value(6, 2);
  if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
  return platform::DaysFromCivil(y, m, d);
}

// Seconds since midnight of a TM text (HH, HHMM, HHMMSS with an optional fraction; the colons
// of the old HH:MM:SS form are skipped).
std::optional<double> SecondOfDay(const std::string& text) {
  std::string t;
  for (char c : text)
    if (c != ':') t += c;
  const size_t dot = t.find('.');
  const std::string whole = t.substr(0, dot);
  if (whole.size() < 2 || whole.size() > 6 || whole.size() % 2 != 0) return std::nullopt;
  for (char c : whole)
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  const auto value = [&](size_t at) { return whole.size() > at ? (whole[at] - '0') * 10 + (whole[at + 1] - '0') : 0; };
  const int h = value(0), m = value(2), s = value(4);
  if (h > 23 || m > 59 || s > 60) return std::nullopt;
  double fraction = 0;
  if (dot != std::string::npos && dot + 1 < t.size()) {
    double scale = 0.1;
    for (size_t i = dot + 1; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i, scale /= 10)
      fraction += (t[i] - '0') * scale;
  }
  return h * 3600.0 + m * 60.0 + s + fraction;
}

}  // namespace

std::optional<ClockMoment> MomentOf(const std::string& date, const std::string& time) {
  const std::optional<double> second = SecondOfDay(time);
  if (!second) return std::nullopt;
  return ClockMoment{DayOf(date), *second};
}

// Both moments compared are local times of the same site, so an offset changes nothing.
std::optional<ClockMoment> MomentOfDateTime(const std::string& text) {
  const std::string local = text.substr(0, text.find_first_of("+-"));
  if (local.size() < 10) return std::nullopt;
  const std::optional<int64_t> day = DayOf(local.substr(0, 8));
  const std::optional<double> second = SecondOfDay(local.substr(8));
  if (!day || !second) return std::nullopt;
  return ClockMoment{day, *second};
}

DoseTiming ReadDoseTiming(TanDDESet<iDDE>& set, TanDDESet<iDDE>* item) {
  DoseTiming t;
  t.Correction = UnpaddedTextOf(set, tag::DecayCorrection);
  // The series' start for START, the image's own acquisition for NONE (else the series'
  // start); ADMIN needs neither. Values decay corrected to the series' start have no other
  // moment: each image of a series without Series Time decayed to its own acquisition read
  // 1.38, 1.47 and 1.57 SUVbw for one uptake (a plainly wrong result), so they are not decay
  // corrected, and said so.
  const auto series = MomentOf(UnpaddedTextOf(set, tag::SeriesDate), UnpaddedTextOf(set, tag::SeriesTime));
  const auto acquisition =
      MomentOf(UnpaddedTextOf(set, tag::AcquisitionDate), UnpaddedTextOf(set, tag::AcquisitionTime));
  if (t.Correction == "START") t.Reference = series;
  if (t.Correction == "NONE") t.Reference = acquisition ? acquisition : series;
  if (item != nullptr) {
    t.HalfLife = NumberOf(UnpaddedTextOf(*item, tag::RadionuclideHalfLife));
    t.Injection = MomentOfDateTime(UnpaddedTextOf(*item, tag::RadiopharmaceuticalStartDateTime));
    if (!t.Injection) t.Injection = MomentOf("", UnpaddedTextOf(*item, tag::RadiopharmaceuticalStartTime));
  }
  return t;
}

namespace {

// The number of an IS or DS text, none when it is not one.
std::optional<double> WholeOf(const std::string& text) {
  if (text.empty()) return std::nullopt;
  try {
    const double v = double(ORN_utility::TanStr2Float(text).ToFloat());
    if (std::isfinite(v)) return v;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

std::vector<TanDDESet<iDDE>*> ItemsOf(TanDDESet<iDDE>& set, uint32_t tag) {
  std::vector<TanDDESet<iDDE>*> out;
  iDDE* sequence = set.Find(tag);
  auto* items = sequence != nullptr ? sequence->ValueAs<ORN_dicom::TanDDESequenceValue>() : nullptr;
  if (items == nullptr) return out;
  const ORN_dicom::TanItems view(*items);
  try {
    for (uint32_t i = 0; i < view.Count(); ++i)
      if (auto* item = view.Item(i)) out.push_back(item);
  } catch (const std::exception&) {
  }
  return out;
}

// The third value of Image Type.
std::string ImageKindOf(TanDDESet<iDDE>& set) {
  const std::string text = UnpaddedTextOf(set, tag::ImageType);
  size_t start = 0;
  for (int i = 0; i < 2; ++i) {
    start = text.find('\\', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  return ORN_dicom::UnpaddedText(text.substr(start, text.find('\\', start) - start));
}

// Frame starts in ms by the phases of a Phase Information Sequence (`items`), the frames in
// phase order or by Phase Vector (1-based phase of each frame) when it gives every frame's.
void PlaceByPhases(TanDDESet<iDDE>& set, const std::vector<TanDDESet<iDDE>*>& items,
                   std::vector<std::optional<double>>& starts) {
  struct Phase {
    std::optional<double> Start;  // ms after the acquisition's start
    double Step = 0;              // from one frame's start to the next
    uint32_t Frames = 0;
  };
  std::vector<Phase> phases;
  std::optional<double> end = 0.0;  // of the phase before
  for (TanDDESet<iDDE>* item : items) {
    Phase p;
    uint16_t count = 0;
    if (iDDE* e = item->Find(tag::NumberOfFramesInPhase); e != nullptr && e->GetUShortAt(count, 0)) p.Frames = count;
    const auto delay = WholeOf(UnpaddedTextOf(*item, tag::PhaseDelay));
    const auto duration = WholeOf(UnpaddedTextOf(*item, tag::ActualFrameDuration));
    const double pause = WholeOf(UnpaddedTextOf(*item, tag::PauseBetweenFrames)).value_or(0);
    if (end && duration && *duration >= 0 && pause >= 0 && delay.value_or(0) >= 0) {
      p.Start = *end + delay.value_or(0);
      p.Step = *duration + pause;
      end = *p.Start + p.Frames * *duration + (p.Frames > 0 ? (p.Frames - 1) * pause : 0);
    } else {
      end.reset();  // this phase's frames, and those of every later phase, are not placed
    }
    phases.push_back(p);
  }
  const size_t frames = starts.size();
  std::vector<uint16_t> vector;
  if (iDDE* e = set.Find(tag::PhaseVector))
    for (uint16_t v = 0; vector.size() < frames && e->GetUShortAt(v, uint32_t(vector.size()));) vector.push_back(v);
  std::vector<uint32_t> taken(phases.size(), 0);  // frames of each phase placed so far
  size_t phase = 0;                               // in phase order: the phase of the next frame
  for (size_t f = 0; f < frames; ++f) {
    size_t at = phase;
    if (vector.size() == frames) {
      at = vector[f] >= 1 ? size_t(vector[f] - 1) : phases.size();
    } else {
      while (phase < phases.size() && taken[phase] >= phases[phase].Frames) ++phase;
      at = phase;
    }
    if (at >= phases.size() || taken[at] >= phases[at].Frames) continue;
    if (phases[at].Start) starts[f] = *phases[at].Start + taken[at] * phases[at].Step;
    ++taken[at];
  }
}

}  // namespace

std::vector<std::optional<double>> FrameStartsOf(TanDDESet<iDDE>& set, int32_t frames) {
  if (frames <= 1) return {};
  const std::vector<TanDDESet<iDDE>*> phases = ItemsOf(set, tag::PhaseInformationSequence);
  const std::string frameTime = UnpaddedTextOf(set, tag::FrameTime);
  iDDE* frameTimeVector = set.Find(tag::FrameTimeVector);
  if (phases.empty() && ImageKindOf(set) != "DYNAMIC" && frameTime.empty() && frameTimeVector == nullptr) return {};
  std::vector<std::optional<double>> ms(static_cast<size_t>(frames));
  PlaceByPhases(set, phases, ms);
  // Frame Time Vector: each frame's step from the one before, the first 0.
  std::vector<double> steps;
  if (frameTimeVector != nullptr) {
    const std::string text = frameTimeVector->GetString();
    size_t start = 0;
    while (steps.size() < size_t(frames)) {
      const size_t cut = text.find('\\', start);
      const auto step = WholeOf(ORN_dicom::UnpaddedText(text.substr(start, cut - start)));
      if (!step || *step < 0) break;
      steps.push_back(*step);
      if (cut == std::string::npos) break;
      start = cut + 1;
    }
  }
  const std::optional<double> each = WholeOf(frameTime);
  double sum = 0;
  for (size_t f = 0; f < ms.size(); ++f) {
    if (f < steps.size()) sum += steps[f];
    if (ms[f]) continue;
    if (steps.size() == ms.size()) ms[f] = sum;
    else if (each && *each > 0) ms[f] = double(f) * *each;
    else if (f == 0 && phases.empty()) ms[f] = 0.0;
  }
  std::vector<std::optional<double>> seconds(ms.size());
  for (size_t f = 0; f < ms.size(); ++f)
    if (ms[f]) seconds[f] = *ms[f] / 1000;
  return seconds;
}

DoseTiming FrameDoseTiming(const DoseTiming& file, const std::vector<std::optional<double>>& starts, int32_t frame) {
  if (starts.empty() || file.Correction != "NONE" || !file.Reference) return file;
  DoseTiming t = file;
  // Each frame of a dynamic series decays at its own start: with the file's one time, frame 6
  // of six 10-minute F-18 frames read 27 % low (a plainly wrong result).
  if (frame >= 0 && size_t(frame) < starts.size() && starts[size_t(frame)])
    t.Reference->Second += *starts[size_t(frame)];
  else
    t.Reference.reset();
  return t;
}

DoseDecay DecayOf(const DoseTiming& t) {
  if (t.Correction == "ADMIN") return {};  // the values are those at the administration
  const bool known = t.Correction == "START" || t.Correction == "NONE";
  if (!known || !t.Reference || !t.Injection || !(t.HalfLife > 0) || !std::isfinite(t.HalfLife))
    return {1, DecayNote::NotCorrected};
  double elapsed = t.Reference->Second - t.Injection->Second;
  if (t.Reference->Day && t.Injection->Day) {
    elapsed += double(*t.Reference->Day - *t.Injection->Day) * kSecondsPerDay;
  } else if (elapsed < -kLeadSeconds) {
    // Times of day only. Every injection later in the day was taken for one the evening
    // before, so an injection 30 s after the series start read as 24 h of decay: values about
    // 9,000 times too high for F-18 (a plainly wrong result). An injection up to kLeadSeconds
    // after the reference is of the same day and needs no decay; a time of day later still
    // can only be the evening before.
    elapsed += kSecondsPerDay;
  }
  // An injection date days or months off decayed the dose to nothing and gave values of 1e36
  // up to infinity (a plainly wrong result): beyond what the half-life makes plausible, either
  // way, the dose is taken as given and the label says so.
  if (elapsed < -kLeadSeconds || elapsed > kMostHalfLives * t.HalfLife) return {1, DecayNote::Implausible};
  if (elapsed <= 0) return {};
  return {std::exp2(-elapsed / t.HalfLife), DecayNote::Decayed};
}

}  // namespace ORN_engine
