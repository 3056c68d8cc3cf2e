// The date arithmetic against Python's datetime: every day of 1899..2101 built from its DA text
// and shifted by days, months (also by negative counts) and years, and the edge TM texts. The
// month lengths count 29 February in 1900 and 2100 too, so a shift to the end of those months
// is refused.
// python_calendar.py (beside this file) prints the expected file times.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "hp/datetime/TsgDateTimeBuilder.h"
#include "hp/datetime/TsgDateTimeMath.h"
#include "hp/tests/PythonOutput.h"

namespace {

using ORN_hp::TsgDateTimeBuilder;
using ORN_hp::TsgDateTimeMath;
using platform::FileTime;

using hp_testing::kPython;

TEST(PythonCalendar, EveryDayAndEdgeTimeAgreesWithPythonsDatetime) {
  ASSERT_TRUE(std::filesystem::exists(kPython)) << kPython << " is missing";
  std::istringstream lines(hp_testing::PythonOutput(std::string(HP_DATETIME_TESTS_DIR) + "/python_calendar.py"));
  std::string kind;
  int days = 0, times = 0;
  while (lines >> kind) {
    if (kind == "D") {
      std::string date;
      std::string nextMonthEnd;  // "-": the end of that February is refused
      uint64_t midnight, dayBefore, previousMonth, previousYearEnd, thirteenMonths;
      lines >> date >> midnight >> dayBefore >> previousMonth >> nextMonthEnd >> previousYearEnd >> thirteenMonths;
      FileTime built;
      ASSERT_TRUE(TsgDateTimeBuilder().Build(date, "", built)) << date;
      ASSERT_EQ(built.ticks, midnight) << date;
      // The same date with the older separators.
      FileTime dotted;
      ASSERT_TRUE(TsgDateTimeBuilder().Build(date.substr(0, 4) + "." + date.substr(4, 2) + "." + date.substr(6), "",
                                             dotted));
      ASSERT_EQ(dotted.ticks, midnight) << date;

      const TsgDateTimeMath math(built);
      FileTime out;
      ASSERT_TRUE(math.ShiftDays(false, 1, out, '>')) << date;
      EXPECT_EQ(out.ticks, dayBefore) << date;
      ASSERT_TRUE(math.ShiftMonths(false, 1, out, '>')) << date;
      EXPECT_EQ(out.ticks, previousMonth) << date;
      ASSERT_TRUE(math.ShiftMonths(true, -1, out, '>')) << date << " forward by -1 month";
      EXPECT_EQ(out.ticks, previousMonth) << date;
      // A refused shift leaves the stored time in out.
      const bool refused = nextMonthEnd == "-";
      const uint64_t end = refused ? midnight : std::stoull(nextMonthEnd);
      EXPECT_EQ(math.ShiftMonths(true, 1, out, '<'), !refused) << date;
      EXPECT_EQ(out.ticks, end) << date;
      EXPECT_EQ(math.ShiftMonths(false, -1, out, '<'), !refused) << date << " backward by -1 month";
      EXPECT_EQ(out.ticks, end) << date;
      ASSERT_TRUE(math.ShiftYears(false, 1, out, '<')) << date;
      EXPECT_EQ(out.ticks, previousYearEnd) << date;
      ASSERT_TRUE(math.ShiftMonths(true, 13, out, '>')) << date;
      EXPECT_EQ(out.ticks, thirteenMonths) << date;
      ++days;
    } else if (kind == "T") {
      std::string text;
      uint64_t expected;
      lines >> text >> expected;
      FileTime built;
      ASSERT_TRUE(TsgDateTimeBuilder().Build("20040229", text == "-" ? "" : text, built)) << text;
      EXPECT_EQ(built.ticks, expected) << "TM " << text;
      ++times;
    }
  }
  // Every day of 203 years was compared (a script that failed to run compares nothing).
  EXPECT_EQ(days, 74144);
  EXPECT_GT(times, 0);
}

}  // namespace
