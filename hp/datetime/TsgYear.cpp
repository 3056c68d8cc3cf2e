/*
 * Sets up one year's table of month lengths, where only February varies, and answers lookups with
 * a range check.
 */
#include "hp/datetime/TsgYear.h"

namespace ORN_hp {

TsgYear::TsgYear(int32_t year)
    : FMonthLengths{31, static_cast<uint8_t>(IsLeapYear(year) ? 29 : 28), 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
      FYear(year) {}

int32_t TsgYear::DaysInMonth(int32_t month) const {
  if (month < 1 || month > 12) return -1;
  return FMonthLengths[month - 1];
}

}  // namespace ORN_hp
