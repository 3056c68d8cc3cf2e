// The lengths of the twelve months of one year. February has 29 days in every year divisible by
// 4, centuries included (1900 too); a date the platform's calendar lacks, such as 29 February
// 1900, is then refused where it is converted to a file time.
#pragma once

#include <cstdint>

namespace ORN_hp {

class TsgYear {
 public:
  explicit TsgYear(int32_t year);
  virtual ~TsgYear() = default;

  // Length of month 1..12; -1 for any other month.
  virtual int32_t DaysInMonth(int32_t month) const;

  static bool IsLeapYear(int32_t year) { return year % 4 == 0; }

 private:
  uint8_t FMonthLengths[12];
  int32_t FYear;
};

}  // namespace ORN_hp
