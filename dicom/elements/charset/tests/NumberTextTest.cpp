#include <gtest/gtest.h>

#include <locale>
#include <stdexcept>
#include <string>

#include "dicom/elements/charset/TanStr2Float.h"
#include "dicom/elements/charset/TanStr2Int.h"

namespace {

using ORN_utility::TanStr2Float;
using ORN_utility::TanStr2Int;

TEST(TanStr2Int, ReadsTheFirstIntegerValue) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"42", 42},           {"  42  ", 42},         {"-12", -12},      {" -7 ", -7},
      {"+5", 5},            {"0", 0},               {"", 0},           {"-", 0},
      {"abc", 0},           {"1\\2", 1},            {" 3 \\ 4", 3},    {"\\2", 0},
      {"1.9", 1},           {"12 mm", 12},          {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},                   {"2147483648", 0}, {"99999999999", 0},
      {"000000000012", 12}, {"0000000000012", 0},   {"--5", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(TanStr2Int(c.text).ToInt(), c.value) << '"' << c.text << '"';
  EXPECT_EQ(TanStr2Int(static_cast<const char*>(nullptr)).ToInt(), 0);
  EXPECT_EQ(TanStr2Int(std::string("-8")).ToInt(), -8);
}

TEST(TanStr2Float, ReadsTheFirstDecimalValue) {
  const struct {
    const char* text;
    long double value;
  } cases[] = {
      {"12.5", 12.5L},         {"+3.5", 3.5L},        {" -0.5 ", -0.5L},   {"", 0},
      {"   ", 0},              {"-1.2e+05", -120000}, {"1E3", 1000},       {".5", 0.5L},
      {"5.", 5},               {"0.5\\0.5", 0.5L},    {"2\\3.5", 2},       {"1,5", 1},
      {"1.2.3", 1.2L},         {"12.5 mm", 12.5L},    {"1234567890.12345", 1234567890.12345L},
      {"-1.5e-3", -0.0015L},   {"abc1", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TanStr2Float(c.text).ToFloat(), c.value) << '"' << c.text << '"';
  }
  EXPECT_EQ(TanStr2Float(static_cast<const char*>(nullptr)).ToFloat(), 0);
}

// Values longer than the 16 characters of a DS, as common writers print every digit of a
// double: read as they stand, as pydicom and dcmtk read them.
TEST(TanStr2Float, ReadsValuesLongerThanADecimalStringAllows) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"12345678901234567", 12345678901234567.0},
      {"-0.017452406437284", -0.017452406437284},       // 18 characters
      {"0.99984769515639127\0", 0.99984769515639127},  // 19, the first of two
      {"-63.199996999999996", -63.199996999999996},
      {"6.123233995736766e-17", 6.123233995736766e-17},
      {"-1.4901161193847656e-08", -1.4901161193847656e-08},
      {" 0.00000000000000000000000000000000000000000000000000000000000001 ", 1e-62},  // 64
  };
  for (const auto& c : cases) {
    EXPECT_EQ(double(TanStr2Float(c.text).ToFloat()), c.value) << '"' << c.text << '"';
  }
}

TEST(TanStr2Float, RefusesWhatIsNoNumber) {
  for (const char* text : {"-", ".", "e5", "1e", "-.", "1e+", "1-2"}) {
    EXPECT_THROW(TanStr2Float(text).ToFloat(), std::invalid_argument) << '"' << text << '"';
  }
  // A number longer than the reader takes: 65 digits, and a value of a megabyte.
  for (const std::string& text : {std::string(65, '1'), "0." + std::string(1 << 20, '5')}) {
    EXPECT_THROW(TanStr2Float(text).ToFloat(), std::invalid_argument) << text.size() << " characters";
  }
  try {
    TanStr2Float("1e").ToFloat();
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "'1e' is not a valid floating point value");
  }
}

// A locale whose decimal separator is a comma, as a German desktop has.
struct CommaDecimal : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

TEST(TanStr2Float, PointIsTheSeparatorWhateverTheLocale) {
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
  const long double value = TanStr2Float("12.5").ToFloat();
  const long double comma = TanStr2Float("12,5").ToFloat();
  std::locale::global(previous);
  EXPECT_EQ(value, 12.5L);
  EXPECT_EQ(comma, 12);
}

}  // namespace
