// A file time with its calendar fields, shifted by whole seconds, minutes, hours, days, weeks,
// months or years. Mode '<' moves the result to the end of its unit, '>' to the start, any
// other character keeps the time of day (and, for months and years, the day).
#pragma once

#include <cstdint>

#include "platform/files/FileTime.h"

namespace ORN_hp {

// Units in 100-nanosecond ticks.
inline constexpr int64_t kTicksPerSecond = 10'000'000;
inline constexpr int64_t kTicksPerMinute = 60 * kTicksPerSecond;
inline constexpr int64_t kTicksPerHour = 60 * kTicksPerMinute;
inline constexpr int64_t kTicksPerDay = 24 * kTicksPerHour;
inline constexpr int64_t kTicksPerWeek = 7 * kTicksPerDay;

class TsgDateTimeMath {
 public:
  explicit TsgDateTimeMath(const platform::FileTime& time);
  virtual ~TsgDateTimeMath() = default;

  // Each answers true when out holds the shifted time. A result outside the range of file
  // times answers false and leaves out as it was.
  bool ShiftSeconds(bool forward, int32_t count, platform::FileTime& out, char mode) const;
  bool ShiftMinutes(bool forward, int32_t count, platform::FileTime& out, char mode) const;
  bool ShiftHours(bool forward, int32_t count, platform::FileTime& out, char mode) const;
  bool ShiftDays(bool forward, int32_t count, platform::FileTime& out, char mode) const;
  // Weeks round to the day, not to a calendar week.
  bool ShiftWeeks(bool forward, int32_t count, platform::FileTime& out, char mode) const;
  // The calendar shifts write the unshifted time to out first; a failure leaves it there.
  bool ShiftMonths(bool forward, int32_t count, platform::FileTime& out, char mode) const;
  bool ShiftYears(bool forward, int32_t count, platform::FileTime& out, char mode) const;

  bool IsValid() const { return FValid; }

 private:
  enum class TUnit { Second, Minute, Hour, Day };
  bool ShiftFixed(bool forward, int32_t count, platform::FileTime& out, char mode, TUnit rounding,
                  int64_t unit) const;
  bool ShiftCalendar(int64_t year, int64_t month, bool wholeYear, platform::FileTime& out, char mode) const;

  platform::FileTime FTime;
  platform::SystemTime FFields;
  bool FValid = false;
};

}  // namespace ORN_hp
