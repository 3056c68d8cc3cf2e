// TM parsing, month lengths, DA/TM to file time and the shifts by whole units.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "hp/datetime/TsgDateTimeBuilder.h"
#include "hp/datetime/TsgDateTimeMath.h"
#include "hp/datetime/TsgTimeBuilder.h"
#include "hp/datetime/TsgYear.h"

namespace {

using namespace ORN_hp;
using platform::FileTime;
using platform::SystemTime;

// Makes a file time from calendar fields with the same platform conversion the tested code uses,
// so the tests compare the choice of fields, not the conversion itself.
FileTime At(uint16_t y, uint16_t mo, uint16_t d, uint16_t h = 0, uint16_t mi = 0, uint16_t s = 0, uint16_t ms = 0) {
  SystemTime t;
  t.year = y, t.month = mo, t.day = d, t.hour = h, t.minute = mi, t.second = s, t.milliseconds = ms;
  FileTime f;
  EXPECT_TRUE(platform::SystemTimeToFileTime(t, &f));
  return f;
}

// One TM text and what the four getters must answer for it.
struct TimeCase {
  const char* text;
  int32_t hours, minutes, seconds, fraction;
};

// Covers the two ways Step treats an unfit character. At the start of the hours it ends the parse,
// so "3" gives no hour; at the start of a later field it is skipped, so in "126045" the minutes
// become 04 and the 5 stays behind as an unfinished second. In "2530" the 25 is stored before the
// limit is tested, which is why it can still be read.
TEST(TimeBuilder, FieldsOfTmTexts) {
  const TimeCase cases[] = {
      {"", -1, -1, -1, -1},            // nothing read, and the getters do not pretend otherwise
      {"12", 12, 0, 0, 0},
      {"1230", 12, 30, 0, 0},
      {"123045", 12, 30, 45, 0},
      {"123045.678901", 12, 30, 45, 678},
      {"12:30:45.678", 12, 30, 45, 678},
      {"12:30:45.5", 12, 30, 45, 0},    // one or two fraction digits are not converted
      {"123045.05", 12, 30, 45, 0},
      {"2530", 25, 0, 0, 0},            // over the limit: kept as read, the parse stops
      {"3", 0, 0, 0, 0},                // not a time: every field 0
      {"126045", 12, 4, 0, 0},          // a 6 cannot start the minutes: skipped
      {"240000", 24, 0, 0, 0},
  };
  for (const TimeCase& c : cases) {
    const TsgTimeBuilder t(c.text);
    EXPECT_EQ(t.GetHours(), c.hours) << c.text;
    EXPECT_EQ(t.GetMinutes(), c.minutes) << c.text;
    EXPECT_EQ(t.GetSeconds(), c.seconds) << c.text;
    EXPECT_EQ(t.GetFraction(), c.fraction) << c.text;
  }
}

// February has 29 days in every year divisible by 4, with no exception for centuries.
TEST(Year, DaysInMonth) {
  // Months 0, 13 and -1 lie just outside or below the table and must give -1 instead of an index
  // into it.
  const struct {
    int32_t year, month, days;
  } cases[] = {{2004, 2, 29}, {2003, 2, 28}, {1900, 2, 29}, {2000, 2, 29}, {2100, 2, 29}, {1600, 2, 29}, {1901, 2, 28},
               {2005, 1, 31}, {2005, 4, 30}, {2005, 12, 31}, {2005, 0, -1}, {2005, 13, -1}, {2005, -1, -1}};
  for (const auto& c : cases) EXPECT_EQ(TsgYear(c.year).DaysInMonth(c.month), c.days) << c.year << "-" << c.month;
}

// The rows fail at different stages: the first four on the digit count, the next ones on the month
// or day range. The year 1500 passes those checks but lies before 1601, where file times begin, so
// the conversion refuses it; "240000" parses as hour 24 and fails the hour check.
TEST(DateTimeBuilder, RefusesDatesAndTimesThatDoNotExist) {
  const struct {
    const char* date;
    const char* time;
  } refused[] = {
      {"", ""},           {"200402", ""},        {"2004022", ""},      {"200402290", ""},
      {"20030229", ""},   {"20041301", ""},      {"20040001", ""},     {"20040100", ""},
      {"20040431", ""},   {"15001231", ""},      {"20040229", "240000"},
      {"19000229", ""},  // within the month's 29 days, but the day cannot be converted
  };
  for (const auto& c : refused) {
    // A recognisable start value, so that any write to out on a refusal shows up.
    FileTime out{12345};
    EXPECT_FALSE(TsgDateTimeBuilder().Build(c.date, c.time, out)) << c.date << " " << c.time;
    EXPECT_EQ(out.ticks, 12345u) << "out written for " << c.date << " " << c.time;
  }
  FileTime out;
  // A century year that really has a 29 February, in contrast to the 1900 row above.
  ASSERT_TRUE(TsgDateTimeBuilder().Build("20000229", "", out));
  EXPECT_EQ(out.ticks, At(2000, 2, 29).ticks);
}

// Only a TM text of more than four characters is parsed; a short one is midnight.
TEST(DateTimeBuilder, TimesOfTheDate) {
  const struct {
    const char* time;
    FileTime expected;
  } cases[] = {
      {"1230", At(2004, 2, 29)},
      {"25", At(2004, 2, 29)},
      {"3", At(2004, 2, 29)},
      {"30000", At(2004, 2, 29)},  // the parse stops at once
      {"123045", At(2004, 2, 29, 12, 30, 45)},
      {"123045.678901", At(2004, 2, 29, 12, 30, 45, 678)},
      {"12:30:45.5", At(2004, 2, 29, 12, 30, 45)},
  };
  for (const auto& c : cases) {
    FileTime out;
    // The dotted date sends each row through the digit filter as well.
    ASSERT_TRUE(TsgDateTimeBuilder().Build("2004.02.29", c.time, out)) << c.time;
    EXPECT_EQ(out.ticks, c.expected.ticks) << c.time;
  }
}

// One shift and its outcome. The member pointer lets a single table drive all the shift methods;
// expected counts only where ok is true.
struct ShiftCase {
  const char* name;
  bool (TsgDateTimeMath::*shift)(bool, int32_t, FileTime&, char) const;
  FileTime from;
  bool forward;
  int32_t count;
  char mode;
  bool ok;
  FileTime expected;
};

TEST(DateTimeMath, Shifts) {
  using M = TsgDateTimeMath;
  // Minutes, seconds and milliseconds are all non-zero, so each rounding has something to clear or
  // fill.
  const FileTime noon = At(2005, 3, 15, 12, 30, 45, 500);
  // Fixed units round first and shift afterwards: the hour start goes from 12:30:45.500 to 12:00,
  // then back to 11:00. Months are counted from year 0: February 2005 is 2005 * 12 + 1 = 24061,
  // less 14 is 24047, which is 2003 * 12 + 11, so December 2003. Year 2005 + 65536 = 67541 would
  // wrap to 2005 again in 16 bits, hence the refusal expected there. One day before 1 January
  // 1601, tick 0, would be negative.
  const ShiftCase cases[] = {
      {"3 months back to the start", &M::ShiftMonths, At(2005, 3, 15), false, 3, '>', true, At(2004, 12, 1)},
      {"1 month on to the end of February", &M::ShiftMonths, At(2004, 1, 31), true, 1, '<', true,
       At(2004, 2, 29, 23, 59, 59, 999)},
      {"31 January + 1 month keeping the day", &M::ShiftMonths, At(2004, 1, 31), true, 1, 'x', false, {}},
      {"-14 months forward", &M::ShiftMonths, At(2005, 2, 10), true, -14, 'x', true, At(2003, 12, 10)},
      {"-25 months backward", &M::ShiftMonths, At(2005, 11, 10), false, -25, 'x', true, At(2007, 12, 10)},
      {"12 months back from January", &M::ShiftMonths, At(2005, 1, 10), false, 12, 'x', true, At(2004, 1, 10)},
      // February 1900 counts 29 days; that day cannot be converted.
      {"1 month on to the end of February 1900", &M::ShiftMonths, At(1900, 1, 15), true, 1, '<', false, {}},
      {"1 month on to the start of February 1900", &M::ShiftMonths, At(1900, 1, 15), true, 1, '>', true,
       At(1900, 2, 1)},
      {"days back by 0 to the end", &M::ShiftDays, noon, false, 0, '<', true, At(2005, 3, 15, 23, 59, 59, 999)},
      {"a week back to midnight", &M::ShiftWeeks, noon, false, 1, '>', true, At(2005, 3, 8)},
      {"a week back to the end of that day", &M::ShiftWeeks, noon, false, 1, '<', true,
       At(2005, 3, 8, 23, 59, 59, 999)},
      {"hours keep the time", &M::ShiftHours, noon, true, 2, 'x', true, At(2005, 3, 15, 14, 30, 45, 500)},
      {"hour start", &M::ShiftHours, noon, false, 1, '>', true, At(2005, 3, 15, 11)},
      {"minute end", &M::ShiftMinutes, noon, false, 1, '<', true, At(2005, 3, 15, 12, 29, 59, 999)},
      {"second start", &M::ShiftSeconds, noon, true, 1, '>', true, At(2005, 3, 15, 12, 30, 46)},
      {"years to 31 December", &M::ShiftYears, noon, false, 2, '<', true, At(2003, 12, 31, 23, 59, 59, 999)},
      {"years to 1 January", &M::ShiftYears, noon, true, 1, '>', true, At(2006, 1, 1)},
      {"29 February + 1 year keeping the day", &M::ShiftYears, At(2004, 2, 29), true, 1, 'x', false, {}},
      // Out of range: no wrap of the 16-bit year, no overflow of the 64-bit product.
      {"years past 30827", &M::ShiftYears, noon, true, 65536, 'x', false, {}},
      {"years before 1601", &M::ShiftYears, noon, false, 500, '>', false, {}},
      {"months by INT_MIN", &M::ShiftMonths, noon, true, INT_MIN, '>', false, {}},
      {"weeks by INT_MAX", &M::ShiftWeeks, noon, true, INT_MAX, 'x', false, {}},
      {"weeks by INT_MIN backward", &M::ShiftWeeks, noon, false, INT_MIN, 'x', false, {}},
      {"days before 1601", &M::ShiftDays, At(1601, 1, 1), false, 1, 'x', false, {}},
  };
  for (const ShiftCase& c : cases) {
    const TsgDateTimeMath math(c.from);
    FileTime out{777};
    // The parentheses are required, since a call binds tighter than the member-pointer operator.
    const bool ok = (math.*c.shift)(c.forward, c.count, out, c.mode);
    EXPECT_EQ(ok, c.ok) << c.name;
    // The ticks are compared only after an expected success, because a refusal leaves different
    // things in out: fixed shifts do not touch it, calendar shifts store the unshifted time.
    if (c.ok && ok) {
      EXPECT_EQ(out.ticks, c.expected.ticks) << c.name;
    }
  }
}

TEST(DateTimeMath, FailedCalendarShiftLeavesTheStoredTimeAndInvalidTimeShiftsNothing) {
  // Keeping day 31 asks for 31 February, which the conversion refuses; out then holds the stored
  // time in place of its start value 1.
  const FileTime from = At(2004, 1, 31, 8);
  FileTime out{1};
  EXPECT_FALSE(TsgDateTimeMath(from).ShiftMonths(true, 1, out, 'x'));
  EXPECT_EQ(out.ticks, from.ticks);
  // Mode '<' takes day 29 from the month table for February 1900, and the conversion refuses it,
  // so this failure too comes after the stored time was copied to out.
  const FileTime january1900 = At(1900, 1, 31, 8);
  FileTime end{1};
  EXPECT_FALSE(TsgDateTimeMath(january1900).ShiftMonths(true, 1, end, '<'));
  EXPECT_EQ(end.ticks, january1900.ticks);

  // The largest 64-bit value lies above the 2^63 limit of the conversion to calendar fields, so
  // the object is invalid from construction.
  const TsgDateTimeMath invalid(FileTime{UINT64_MAX});
  EXPECT_FALSE(invalid.IsValid());
  FileTime untouched{5};
  // A fixed shift tests validity before anything else, so out keeps its 5; a month or year shift
  // would already have overwritten it with the stored time.
  EXPECT_FALSE(invalid.ShiftDays(true, 1, untouched, '>'));
  EXPECT_EQ(untouched.ticks, 5u);
}

}  // namespace
