#include "hp/datetime/TsgDateTimeMath.h"

#include "hp/datetime/TsgYear.h"

namespace ORN_hp {

namespace {

// Largest tick count a file time may hold (FileTimeToSystemTime refuses 2^63 and above).
constexpr int64_t kMaxTicks = INT64_MAX;

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

TsgDateTimeMath::TsgDateTimeMath(const platform::FileTime& time) : FTime(time) {
  FValid = platform::FileTimeToSystemTime(FTime, &FFields);
}

bool TsgDateTimeMath::ShiftFixed(bool forward, int32_t count, platform::FileTime& out, char mode,
                                 TUnit rounding, int64_t unit) const {
  if (!FValid) return false;
  int64_t start = static_cast<int64_t>(FTime.ticks);
  if (mode == '<' || mode == '>') {
    platform::SystemTime fields = FFields;
    const bool end = mode == '<';
    fields.milliseconds = end ? 999 : 0;
    if (rounding != TUnit::Second) fields.second = end ? 59 : 0;
    if (rounding == TUnit::Hour || rounding == TUnit::Day) fields.minute = end ? 59 : 0;
    if (rounding == TUnit::Day) fields.hour = end ? 23 : 0;
    platform::FileTime rounded;
    if (!platform::SystemTimeToFileTime(fields, &rounded)) return false;
    start = static_cast<int64_t>(rounded.ticks);
  }
  // The product and the sum are checked: a count of weeks near 2^31 overflows 64 bits.
  int64_t delta = 0;
  int64_t result = 0;
  if (__builtin_mul_overflow(static_cast<int64_t>(count), unit, &delta)) return false;
  if (forward ? __builtin_add_overflow(start, delta, &result) : __builtin_sub_overflow(start, delta, &result))
    return false;
  if (result < 0 || result > kMaxTicks) return false;
  out.ticks = static_cast<uint64_t>(result);
  return true;
}

bool TsgDateTimeMath::ShiftSeconds(bool forward, int32_t count, platform::FileTime& out, char mode) const {
  return ShiftFixed(forward, count, out, mode, TUnit::Second, kTicksPerSecond);
}
bool TsgDateTimeMath::ShiftMinutes(bool forward, int32_t count, platform::FileTime& out, char mode) const {
  return ShiftFixed(forward, count, out, mode, TUnit::Minute, kTicksPerMinute);
}
bool TsgDateTimeMath::ShiftHours(bool forward, int32_t count, platform::FileTime& out, char mode) const {
  return ShiftFixed(forward, count, out, mode, TUnit::Hour, kTicksPerHour);
}
bool TsgDateTimeMath::ShiftDays(bool forward, int32_t count, platform::FileTime& out, char mode) const {
  return ShiftFixed(forward, count, out, mode, TUnit::Day, kTicksPerDay);
}
bool TsgDateTimeMath::ShiftWeeks(bool forward, int32_t count, platform::FileTime& out, char mode) const {
  return ShiftFixed(forward, count, out, mode, TUnit::Day, kTicksPerWeek);
}

bool TsgDateTimeMath::ShiftMonths(bool forward, int32_t count, platform::FileTime& out, char mode) const {
  out = FTime;
  if (!FValid) return false;
  // Counted in months since year 0, so that any count, negative ones too, carries into the
  // year and leaves the month within 1..12: the count's own quotient and remainder would give
  // month 0 for forward by -1 from January and month 13 for backward by -1 from December, and
  // the shift would fail where a plain earlier or later month was asked for.
  const int64_t months = static_cast<int64_t>(FFields.year) * 12 + (FFields.month - 1) +
                         (forward ? static_cast<int64_t>(count) : -static_cast<int64_t>(count));
  return ShiftCalendar(FloorDiv(months, 12), months - FloorDiv(months, 12) * 12 + 1, false, out, mode);
}

bool TsgDateTimeMath::ShiftYears(bool forward, int32_t count, platform::FileTime& out, char mode) const {
  out = FTime;
  if (!FValid) return false;
  const int64_t year = static_cast<int64_t>(FFields.year) + (forward ? static_cast<int64_t>(count) : -static_cast<int64_t>(count));
  return ShiftCalendar(year, FFields.month, true, out, mode);
}

bool TsgDateTimeMath::ShiftCalendar(int64_t year, int64_t month, bool wholeYear, platform::FileTime& out,
                                    char mode) const {
  // A year outside the file times' range would wrap in the 16-bit field.
  if (year < 1601 || year > 30827) return false;
  platform::SystemTime fields = FFields;
  fields.year = static_cast<uint16_t>(year);
  fields.month = static_cast<uint16_t>(month);
  if (mode == '<') {
    if (wholeYear) fields.month = 12;
    fields.day = static_cast<uint16_t>(TsgYear(fields.year).DaysInMonth(fields.month));
    fields.hour = 23;
    fields.minute = 59;
    fields.second = 59;
    fields.milliseconds = 999;
  } else if (mode == '>') {
    if (wholeYear) fields.month = 1;
    fields.day = 1;
    fields.hour = fields.minute = fields.second = fields.milliseconds = 0;
  }
  platform::FileTime shifted;
  if (!platform::SystemTimeToFileTime(fields, &shifted)) return false;
  out = shifted;
  return true;
}

}  // namespace ORN_hp
