/*
 * Reduces the date to its digits, checks month and day against TsgYear, reads the time with
 * TsgTimeBuilder and leaves the last check to the platform's conversion.
 */
#include "hp/datetime/TsgDateTimeBuilder.h"

#include "hp/datetime/TsgTimeBuilder.h"
#include "hp/datetime/TsgYear.h"

namespace ORN_hp {

bool TsgDateTimeBuilder::Build(std::string date, std::string time, platform::FileTime& out) const {
  platform::SystemTime fields;
  std::string digits;
  for (char c : date)
    if (c >= '0' && c <= '9') digits += c;
  // Eight digits guarantee that each stoi below has digits to convert and cannot throw.
  if (digits.size() != 8) return false;
  const int32_t year = std::stoi(digits.substr(0, 4));
  const int32_t month = std::stoi(digits.substr(4, 2));
  const int32_t day = std::stoi(digits.substr(6, 2));
  if (month < 1 || month > 12 || day < 1 || day > TsgYear(year).DaysInMonth(month)) return false;
  fields.year = static_cast<uint16_t>(year);
  fields.month = static_cast<uint16_t>(month);
  fields.day = static_cast<uint16_t>(day);

  // A TM text of up to four characters leaves the time at 00:00:00.000.
  if (time.empty()) time = "000000";
  if (time.size() > 4) {
    const TsgTimeBuilder parsed(time);
    // The parser keeps an hour of 24, and a rejected 25 to 29, in its field, so the range is
    // tested here.
    if (parsed.GetHours() < 0 || parsed.GetHours() > 23) return false;
    fields.hour = static_cast<uint16_t>(parsed.GetHours());
    fields.minute = static_cast<uint16_t>(parsed.GetMinutes());
    fields.second = static_cast<uint16_t>(parsed.GetSeconds());
    fields.milliseconds = static_cast<uint16_t>(parsed.GetFraction());
  }

  // Goes through a local, so that a refused conversion leaves out untouched.
  platform::FileTime converted;
  if (!platform::SystemTimeToFileTime(fields, &converted)) return false;
  out = converted;
  return true;
}

}  // namespace ORN_hp
