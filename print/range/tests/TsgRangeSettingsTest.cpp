/*
 * Checks the numbers and the text of a print range through its public methods: the start state,
 * the text forms, how the setters clamp and push each other, and which calls leave the text alone.
 * Most cases start from the Range helper.
 */
#include "print/range/TsgRangeSettings.h"

#include <gtest/gtest.h>

using vistrel::TsgRangeSettings;

namespace {

// Init opens the range to the whole count, so setting the ends moves neither by accident while
// first is not above last.
TsgRangeSettings Range(int32_t count, int32_t first, int32_t last, int32_t skip = 0) {
  TsgRangeSettings range;
  range.Init(count);
  range.SetLast(last);
  range.SetFirst(first);
  range.SetSkip(skip);
  return range;
}

}  // namespace

TEST(TsgRangeSettings, AfterConstruction) {
  TsgRangeSettings range;
  EXPECT_EQ(range.GetText(), L"range: empty");
  EXPECT_EQ(range.GetImageCount(), 1);
  EXPECT_EQ(range.GetCount(), 1);
}

TEST(TsgRangeSettings, InitWithNothingGivesOneImage) {
  for (int32_t n : {0, -5}) {
    TsgRangeSettings range;
    range.Init(n);
    EXPECT_EQ(range.GetCount(), 1);
    EXPECT_EQ(range.GetFirst(), 1);
    EXPECT_EQ(range.GetLast(), 1);
    EXPECT_EQ(range.GetText(), L"range: 1 (1)");
  }
}

// Range 1 to 10 with skip 8 prints only images 1 and 10, so its text differs from the unbroken
// range just in the bracketed count.
TEST(TsgRangeSettings, Descriptions) {
  const struct {
    int32_t first, last, skip;
    const wchar_t* text;
    int32_t images;
  } cases[] = {
      {1, 10, 0, L"range: 1...10 (10)", 10},
      {4, 4, 0, L"range: 4 (1)", 1},
      {1, 10, 2, L"range: 1, 4,..., 10 (4)", 4},
      {2, 9, 3, L"range: 2...6 (2)", 2},
      {1, 10, 8, L"range: 1...10 (2)", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const TsgRangeSettings range = Range(20, c.first, c.last, c.skip);
    EXPECT_EQ(range.GetText(), c.text);
    EXPECT_EQ(range.GetImageCount(), c.images);
  }
}

TEST(TsgRangeSettings, SettersKeepTheRangeValid) {
  TsgRangeSettings range = Range(20, 5, 8);
  EXPECT_EQ(range.SetFirst(12), 12);
  EXPECT_EQ(range.GetLast(), 12);
  // 30 is clamped to 20 before it is compared with last, which then follows.
  EXPECT_EQ(range.SetFirst(30), 20);
  EXPECT_EQ(range.GetLast(), 20);

  range = Range(20, 5, 8);
  EXPECT_EQ(range.SetLast(3), 3);
  EXPECT_EQ(range.GetFirst(), 3);
  EXPECT_EQ(range.SetLast(0), 1);
  EXPECT_EQ(range.GetFirst(), 1);

  range = Range(20, 1, 10);
  EXPECT_EQ(range.SetSkip(50), 8);
  EXPECT_EQ(range.GetImageCount(), 2);
  EXPECT_EQ(range.SetSkip(-1), 0);
  range = Range(20, 7, 7);
  EXPECT_EQ(range.SetSkip(3), 0);

  range = Range(20, 1, 10, 8);
  // Shortening the range cuts the skip from 8 to 5 - 1 - 1 = 3.
  range.SetLast(5);
  EXPECT_EQ(range.GetSkip(), 3);

  range = Range(20, 20, 20);
  EXPECT_EQ(range.AddFirst(1), 20);
  // Last drops from 20 to 17 and pulls first down with it.
  EXPECT_EQ(range.AddLast(-3), 17);
  EXPECT_EQ(range.GetFirst(), 17);
}

TEST(TsgRangeSettings, ResetAndPrefixDoNotRebuildTheText) {
  TsgRangeSettings range;
  range.Init(10);
  range.SetFirst(5);
  const std::wstring before = range.GetText();
  range.Reset();
  EXPECT_EQ(range.GetFirst(), 1);
  EXPECT_EQ(range.GetLast(), 10);
  EXPECT_EQ(range.GetText(), before);

  range.SetPrefix(L"");
  range.SetPrefix(L"Bereich: ");
  EXPECT_EQ(range.GetText(), before);
  // This change rebuilds the text, so the new prefix and the first image set by Reset show
  // together.
  range.SetLast(3);
  EXPECT_EQ(range.GetText(), L"Bereich: 1...3 (3)");
}
