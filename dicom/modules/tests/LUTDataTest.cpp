/*
 * Tests lookup tables with 8-bit and 16-bit entries that start at a chosen first input value. They
 * cover clamping outside the mapped range, tables without entries, and how the explanation text
 * takes part in comparing and assigning.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <typeinfo>

#include "dicom/modules/TanLUTData.h"

namespace {

using ndl_impl::TanLUTData16;
using ndl_impl::TanLUTData8;
using ndl_impl::TanLUTDataGeneral;

TEST(LUTData, LookupClampsAtBothEnds) {
  const unsigned char e[] = {10, 20, 30};
  // Three entries from -1 on map the inputs -1 to 1, so input 0 reads index 0 - (-1) = 1, which
  // holds 20.
  TanLUTData8 t(e, 3, -1, u"");
  EXPECT_EQ(t.GetLastMapped(), 1);
  EXPECT_EQ(t.GetCount(), 3);
  const struct {
    int in, out;
  } cases[] = {{-5, 10}, {-1, 10}, {0, 20}, {1, 30}, {100, 30}, {INT32_MIN, 10}, {INT32_MAX, 30}};
  // INT32_MAX minus -1 does not fit an int, so a lookup must clamp before it subtracts.
  for (const auto& c : cases) EXPECT_EQ(t.Lookup(c.in), c.out) << c.in;

  std::vector<unsigned short> big(4096);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<unsigned short>(i * 16);
  // The loop ends at 4095 * 16 = 65520, so the top value is set by hand.
  big.back() = 0xFFFF;
  TanLUTData16 wide(big.data(), 4096, -1024, u"");
  EXPECT_EQ(wide.Lookup(-1024), 0);
  EXPECT_EQ(wide.Lookup(3071), 65535);
  const unsigned char ff[] = {0xFF};
  EXPECT_EQ(TanLUTData8(ff, 1, 0, u"").Lookup(0), 255);
}

TEST(LUTData, EmptyTablesKeepTheirRange) {
  TanLUTData16 none(nullptr, 5, 0, u"");
  EXPECT_TRUE(none.IsEmpty());
  EXPECT_EQ(none.GetCount(), 5);
  EXPECT_EQ(none.GetMinValue(), 0);
  EXPECT_EQ(none.GetMaxValue(), 0);
  try {
    none.Lookup(2);
    ADD_FAILURE() << "an empty table's lookup inside its range throws";
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "vector");
  }
  const unsigned short e[] = {1};
  TanLUTData16 zero(e, 0, 7, u"");
  EXPECT_TRUE(zero.IsEmpty());
  EXPECT_EQ(zero.GetCount(), 0);
  // The last mapped input is first + count - 1, here 7 + 0 - 1 = 6, one below the first.
  EXPECT_EQ(zero.GetLastMapped(), 6);
  const unsigned short m[] = {5, 3, 3, 9};
  TanLUTData16 mm(m, 4, 0, u"");
  EXPECT_EQ(mm.GetMinValue(), 3);
  EXPECT_EQ(mm.GetMaxValue(), 9);
}

TEST(LUTData, ExplanationsEqualityAndAssign) {
  const unsigned char e8[] = {1, 2};
  const unsigned short e16[] = {1, 2};
  TanLUTData8 a(e8, 2, 0, u"x"), b(e8, 2, 0, u"y");
  EXPECT_FALSE(a.IsEqual(&b));
  // The qualified call bypasses the override and compares the tables without their explanations.
  EXPECT_TRUE(a.TanLUTDataGeneral<unsigned char>::IsEqual(&b));
  TanLUTData16 w(e16, 2, 0, u"x");
  EXPECT_FALSE(a.IsEqual(&w));
  EXPECT_FALSE(a.IsEqual(nullptr));
  EXPECT_THROW(a.Assign(w), std::bad_cast);

  TanLUTData8 none(e8, 2, 0, u"");
  EXPECT_EQ(none.GetExplanation(), nullptr);
  none.SetExplanation(u"text");
  EXPECT_EQ(std::u16string(none.GetExplanation()), u"text");
  none.SetExplanation(nullptr);
  EXPECT_EQ(none.GetExplanation(), nullptr);

  TanLUTDataGeneral<unsigned char> plain(e8, 2, 3);
  // The general table carries no explanation, so assigning it also drops the old text.
  a.Assign(plain);
  EXPECT_EQ(a.GetExplanation(), nullptr);
  EXPECT_EQ(a.GetFirstMapped(), 3);
  a.Assign(a);
  EXPECT_EQ(a.GetFirstMapped(), 3);
  TanLUTData8 copy(b);
  EXPECT_TRUE(copy.IsEqual(&b));
}

}  // namespace
