/*
 * Fills an SR DOCUMENT record from a parsed file and, for a verified document, gives it the latest
 * verification time among the observers. To compare those times, PointInTime turns each text into
 * a count of days with the time as a fraction. The helpers before it cut out, range-check and
 * convert the fields. A text they cannot convert raises EConvertError, which nothing here catches,
 * so it leaves the constructor.
 */
#include <cmath>
#include <stdexcept>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/dataset/TanDDEItemValue.h"
#include "dicom/elements/dataset/TanTags.h"
#include "dicom/elements/factory/MakeElement.h"
#include "dicom/entities/records/InstanceRecords.h"
#include "dicom/entities/records/TanRecordFiller.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "platform/core/CivilDays.h"

namespace ORN_dicom {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A field that passed its range check must be a decimal number.
int32_t Number(const std::string& field, const std::string& text) {
  // An empty field is refused here, since the loop below would otherwise return 0 for it.
  if (field.empty()) throw EConvertError("'" + text + "' is not a valid date and time");
  int32_t v = 0;
  for (char c : field) {
    if (!IsDigit(c)) throw EConvertError("'" + field + "' is not a valid integer value");
    v = v * 10 + (c - '0');
  }
  return v;
}

// Compares as text, which orders two-digit fields like numbers: month "13" is above "12" and
// becomes "01". A field such as "0a" lies between the bounds, passes, and is then refused by
// Number.
std::string Ranged(const std::string& field, const char* low, const char* high, const char* fallback) {
  return field < low || field > high ? std::string(fallback) : field;
}

// Days from 30 December 1899 to the date (proleptic Gregorian calendar).
int64_t DayCount(int32_t y, int32_t m, int32_t d) {
  return platform::DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) +
         25569;  // 1970-01-01 is day 25569 of the count
}

bool IsLeap(int32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, as it indexes the table; PointInTime tests it before calling.
int32_t DaysInMonth(int32_t y, int32_t m) {
  static const int32_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

}  // namespace

// Missing or out-of-range fields take their lowest value instead of failing. "202403151200" gives
// day 45366 plus half a day, 45366.5; an empty text gives 0.
double TanSrDocumentIE::PointInTime(const std::string& text) {
  const std::size_t n = text.size();
  if (n == 0) return 0;
  std::string year = Ranged(text.substr(0, 4), "0001", "2200", "0001");
  std::string month = "01", day = "01", hour = "00", minute = "00", second = "00", fraction = "000000";
  std::size_t p = 5;  // 1-based position as the text counts it
  auto field = [&]() {
    // Steps over at most one separator, so "2024.03.15" and "20240315" both yield "03" and then
    // "15".
    if (p <= n && !IsDigit(text[p - 1])) ++p;
    std::string f = p <= n ? text.substr(p - 1, 2) : std::string();
    p += 2;
    return f;
  };
  if (n >= 6) month = Ranged(field(), "01", "12", "01");
  if (p < n) day = Ranged(field(), "01", "31", "01");
  if (p < n) hour = Ranged(field(), "00", "23", "00");
  if (p < n) minute = Ranged(field(), "00", "59", "00");
  if (p < n) second = Ranged(field(), "00", "60", "00");
  if (p < n) {
    const std::string digits = text.substr(p, 6);  // after the decimal point at p
    // Overwrites the leading zeros only, so ".25" becomes "250000" and counts as 250 ms.
    fraction.replace(0, digits.size(), digits);
    fraction = Ranged(fraction, "000000", "999999", "000000");
    p += 7;
  }
  const int32_t y = Number(year, text), mo = Number(month, text), d = Number(day, text);
  const int32_t h = Number(hour, text), mi = Number(minute, text), s = Number(second, text);
  const int32_t ms = Number(fraction.substr(0, 3), text);
  // Ranged lets day 31 through for any month; this check refuses "20240231". The month is tested
  // first because DaysInMonth indexes with it.
  if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo))
    throw EConvertError("'" + text + "' is not a valid date");
  if (h > 23 || mi > 59 || s > 59) throw EConvertError("'" + text + "' is not a valid time");
  const double date = static_cast<double>(DayCount(y, mo, d));
  // Milliseconds of the day over 86400000. Noon on 29 December 1899 has date -1 and time 0.5, and
  // so returns -1.5.
  const double time = (((h * 60.0 + mi) * 60.0 + s) * 1000.0 + ms) / 86400000.0;
  // Before the day count's start the time runs the other way, as in the date format it follows.
  return date < 0 ? date - time : date + time;
}

TanSrDocumentIE::TanSrDocumentIE(TanDicomFileObject& file) : TanInstance(file) {
  SetRecordType("SR DOCUMENT");
  TanRecordFiller fill(*this, file);
  fill.CopyOrText(tag::InstanceNumber, "1");
  fill.CopyOrEmptySequence(tag::ConceptNameCodeSequence);
  fill.CopyOrText(tag::CompletionFlag, "PARTIAL");
  fill.CopyOrText(tag::VerificationFlag, "UNVERIFIED");
  // Must follow the copying of VerificationFlag, which it reads back from this record.
  AddVerificationDateTime(fill);
}

void TanSrDocumentIE::AddVerificationDateTime(TanRecordFiller& fill) {
  if (GetText(tag::VerificationFlag) != "VERIFIED") return;
  iDDE* kept = nullptr;
  double keptPoint = 0;
  if (iDDE* observers = fill.Find(tag::VerifyingObserverSequence)) {
    if (auto* items = observers->ValueAs<TanDDESequenceValue>()) {
      TanItems view(*items);
      for (uint32_t i = 0; i < view.Count(); ++i) {
        TanDDEItemValue* item = view.Item(i);
        iDDE* dt = item != nullptr ? item->Find(tag::VerificationDateTime) : nullptr;
        if (dt == nullptr) continue;
        const double point = PointInTime(Trim(dt->GetString()));
        // Starting from 0, the strict comparison passes over empty texts and times up to the start
        // of the day count; of equal times the first observer's is kept.
        if (point > keptPoint) {
          keptPoint = point;
          kept = dt;
        }
      }
    }
  }
  // A verified record gets the element in either case; without a usable time it is made with no
  // value.
  if (kept != nullptr) fill.Insert(fill.Factory().MakeDDEFromDDE(kept));
  else fill.Insert(MakeElement<tag::VerificationDateTime>(fill.Factory()));
}

}  // namespace ORN_dicom
