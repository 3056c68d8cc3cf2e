// The lengths of the twelve months of one year of the Gregorian calendar.
#pragma once

#include <cstdint>

namespace ORN_hp {

class TsgYear {
 public:
  explicit TsgYear(int32_t year);
  virtual ~TsgYear() = default;

  // Length of month 1..12; -1 for any other month.
  virtual int32_t DaysInMonth(int32_t month) const;

  static bool IsLeapYear(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

 private:
  uint8_t FMonthLengths[12];
  int32_t FYear;
};

}  // namespace ORN_hp
