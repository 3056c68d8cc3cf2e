// Dose per body weight for the statistics of PET and NM images, with the dose decayed to the
// time the image values refer to.
#include "viewer/stackwindow/StatisticsFactor.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/charset/TanStr2Float.h"
#include "dicom/elements/dataset/TanDDEItemValue.h"
#include "dicom/elements/dataset/TanTags.h"
#include "dicom/elements/dataset/UnpaddedText.h"
#include "dicom/elements/element/iDDE.h"
#include "platform/core/CivilDays.h"

namespace {

using ORN_dicom::iDDE;
using ORN_dicom::TanDDESet;
using ORN_dicom::UnpaddedTextOf;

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

// A moment: the day when known and the second of that day.
struct Moment {
  std::optional<int64_t> Day;
  double Second = 0;
};

std::optional<Moment> MomentOf(const std::string& date, const std::string& time) {
  const std::optional<double> second = SecondOfDay(time);
  if (!second) return std::nullopt;
  return Moment{DayOf(date), *second};
}

// A DT text (YYYYMMDDHHMMSS.FFFFFF with an optional &ZZXX offset, which is left out: both
// moments compared are local times of the same scanner).
std::optional<Moment> MomentOfDateTime(const std::string& text) {
  const std::string local = text.substr(0, text.find_first_of("+-"));
  if (local.size() < 10) return std::nullopt;
  const std::optional<int64_t> day = DayOf(local.substr(0, 8));
  const std::optional<double> second = SecondOfDay(local.substr(8));
  if (!day || !second) return std::nullopt;
  return Moment{day, *second};
}

// The moment the image values refer to: the series' start for START, the acquisition for
// NONE (each falling back on the other); none for ADMIN (values at the administration) and for
// a data set that does not say.
std::optional<Moment> ReferenceMoment(const TanDDESet<iDDE>& set) {
  const std::string correction = UnpaddedTextOf(set, tag::DecayCorrection);
  const auto series = MomentOf(UnpaddedTextOf(set, tag::SeriesDate), UnpaddedTextOf(set, tag::SeriesTime));
  const auto acquisition =
      MomentOf(UnpaddedTextOf(set, tag::AcquisitionDate), UnpaddedTextOf(set, tag::AcquisitionTime));
  if (correction == "START") return series ? series : acquisition;
  if (correction == "NONE") return acquisition ? acquisition : series;
  return std::nullopt;
}

// The part of the dose left at the reference moment; 1 when the data set does not give the
// times or the half-life.
double DecayedFraction(const TanDDESet<iDDE>& set, const TanDDESet<iDDE>& item) {
  const std::optional<Moment> reference = ReferenceMoment(set);
  const double halfLife = NumberOf(UnpaddedTextOf(item, tag::RadionuclideHalfLife));
  if (!reference || !(halfLife > 0)) return 1;
  std::optional<Moment> injection = MomentOfDateTime(UnpaddedTextOf(item, tag::RadiopharmaceuticalStartDateTime));
  if (!injection) injection = MomentOf("", UnpaddedTextOf(item, tag::RadiopharmaceuticalStartTime));
  if (!injection) return 1;
  double elapsed = reference->Second - injection->Second;
  if (reference->Day && injection->Day) {
    elapsed += double(*reference->Day - *injection->Day) * kSecondsPerDay;
  } else if (elapsed < 0) {
    elapsed += kSecondsPerDay;  // times of day only: the injection was the evening before
  }
  if (elapsed < 0) return 1;  // an injection after the images: the times are not to be trusted
  return std::exp2(-elapsed / halfLife);
}

}  // namespace

double ComputeStatisticsFactor(ORN_dicom::TanDicomFileObject& file) {
  TanDDESet<iDDE>& set = file.FDataSet;
  const double weight = NumberOf(UnpaddedTextOf(set, tag::PatientWeight)) * 1000;
  double dose = 0;
  double fraction = 1;
  if (iDDE* sequence = set.Find(tag::RadiopharmaceuticalInformationSequence)) {
    if (auto* items = sequence->ValueAs<ORN_dicom::TanDDESequenceValue>()) {
      ORN_dicom::TanItems view(*items);
      if (!view.IsEmpty()) {
        try {
          if (TanDDESet<iDDE>* item = view.Item(0)) {
            dose = NumberOf(UnpaddedTextOf(*item, tag::RadionuclideTotalDose));
            // The dose as injected gave values 31 % low (a plainly wrong result) for a series an
            // hour after an F-18 injection: SUVbw takes the dose decayed to the time the values
            // refer to, so it is decayed whenever the data set gives the times.
            fraction = DecayedFraction(set, *item);
          }
        } catch (const std::exception&) {
          dose = 0;
        }
      }
    }
  }
  if (UnpaddedTextOf(set, tag::Modality) == "NM") dose *= 1000000;
  return dose > 0 && weight > 0 ? dose * fraction / weight : 1.0;
}
