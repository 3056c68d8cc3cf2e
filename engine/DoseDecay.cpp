#include "engine/DoseDecay.h"

#include <cctype>
#include <cmath>
#include <exception>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/charset/TanStr2Float.h"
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
  // The series' start for START, the image's own acquisition for NONE, each falling back on
  // the other; ADMIN needs neither.
  const auto series = MomentOf(UnpaddedTextOf(set, tag::SeriesDate), UnpaddedTextOf(set, tag::SeriesTime));
  const auto acquisition =
      MomentOf(UnpaddedTextOf(set, tag::AcquisitionDate), UnpaddedTextOf(set, tag::AcquisitionTime));
  if (t.Correction == "START") t.Reference = series ? series : acquisition;
  if (t.Correction == "NONE") t.Reference = acquisition ? acquisition : series;
  if (item != nullptr) {
    t.HalfLife = NumberOf(UnpaddedTextOf(*item, tag::RadionuclideHalfLife));
    t.Injection = MomentOfDateTime(UnpaddedTextOf(*item, tag::RadiopharmaceuticalStartDateTime));
    if (!t.Injection) t.Injection = MomentOf("", UnpaddedTextOf(*item, tag::RadiopharmaceuticalStartTime));
  }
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
