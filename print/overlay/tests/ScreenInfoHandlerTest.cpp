#include "print/overlay/ScreenInfoHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "print/overlay/tests/ScreenInfoBlock.h"

using namespace print_test;
using ORN_image::TanDicomScreenInfoHandler;
using ORN_image::TanScreenInfoHandler;
using ORN_image::TanStringSetBuffer;
using ORN_image::TanStringSetBufferCollection;

namespace {

Bytes TwoLayoutBlock() {
  return ScreenInfoBlock({LayoutBlock({{u"Doe^John", u"ID 7"}, {u"1/20"}, {}, {u"Zoom 100%"}}, u"Default"),
                          LayoutBlock({{}, {}, {u"W 400 C 40"}, {}}, u"Brief")},
                         {u"A", u"R", u"L", u"P"}, u"<svg/>");
}

}  // namespace

TEST(ScreenInfoHandler, DefaultContentsEncodeToThirtyBytes) {
  TanScreenInfoHandler handler;
  EXPECT_EQ(handler.Size(), 30u);
  const Bytes expected = ScreenInfoBlock({}, {u"", u"", u"", u""}, u"");
  ASSERT_EQ(expected.size(), 30u);
  EXPECT_TRUE(handler.Load(expected.data(), expected.size()));
  EXPECT_EQ(handler.Size(), 30u);
  EXPECT_EQ(handler.LoadedSize(), 30u);
}

TEST(ScreenInfoHandler, ReadsLayoutsLabelsAndSvgAndSizeIsTheBlockLength) {
  const Bytes block = TwoLayoutBlock();
  TanScreenInfoHandler handler;
  ASSERT_TRUE(handler.Load(block.data(), block.size()));
  ASSERT_EQ(handler.GetScreenInfos().size(), 2u);
  const TanDicomScreenInfoHandler& first = handler.GetScreenInfos()[0];
  EXPECT_EQ(first.GetName(), L"Default");
  EXPECT_EQ(first.GetSet(0).GetText(1), L"ID 7");
  EXPECT_TRUE(first.GetSet(2).empty());
  EXPECT_EQ(handler.GetScreenInfos()[1].GetName(), L"Brief");
  EXPECT_EQ(handler.GetOrientationTop(), L"A");
  EXPECT_EQ(handler.GetOrientationLeft(), L"R");
  EXPECT_EQ(handler.GetOrientationRight(), L"L");
  EXPECT_EQ(handler.GetOrientationBottom(), L"P");
  EXPECT_EQ(handler.GetSvgText(), L"<svg/>");
  EXPECT_EQ(handler.Size(), block.size());
  EXPECT_EQ(handler.LoadedSize(), block.size());
}

TEST(ScreenInfoHandler, TextsBeyondTheBasicPlaneCountTwoUnits) {
  const Bytes block = ScreenInfoBlock({}, {u"\U0001F600", u"\u00e9", u"", u""}, u"");
  TanScreenInfoHandler handler;
  ASSERT_TRUE(handler.Load(block.data(), block.size()));
  EXPECT_EQ(handler.GetOrientationTop(), std::wstring(1, wchar_t(0x1F600)));
  EXPECT_EQ(handler.GetOrientationLeft(), L"\u00e9");
  EXPECT_EQ(handler.Size(), block.size());
}

TEST(ScreenInfoHandler, ZeroTotalKeepsDefaultsAndTakesFourBytes) {
  const Bytes block = {0, 0, 0, 0, 0xAA, 0xBB};
  TanScreenInfoHandler handler;
  ASSERT_TRUE(handler.Load(block.data(), block.size()));
  EXPECT_EQ(handler.GetOrientationTop(), L"");
  EXPECT_EQ(handler.GetSvgText(), L"");
  EXPECT_TRUE(handler.GetScreenInfos().empty());
  EXPECT_EQ(handler.LoadedSize(), 4u);  // the picture starts right behind the length
  EXPECT_EQ(handler.Size(), 30u);
}

TEST(ScreenInfoHandler, LayoutShapes) {
  // Three sets: the name is the first text of the third; an empty layout block has no sets.
  const Bytes three = ListBlock({SetBlock({u"a"}), SetBlock({}), SetBlock({u"Name", u"x"})});
  const Bytes block = ScreenInfoBlock({three, ListBlock({})}, {u"", u"", u"", u""}, u"");
  TanScreenInfoHandler handler;
  ASSERT_TRUE(handler.Load(block.data(), block.size()));
  ASSERT_EQ(handler.GetScreenInfos().size(), 2u);
  EXPECT_EQ(handler.GetScreenInfos()[0].size(), 3u);
  EXPECT_EQ(handler.GetScreenInfos()[0].GetName(), L"Name");
  EXPECT_TRUE(handler.GetScreenInfos()[1].empty());
  EXPECT_THROW(handler.GetScreenInfos()[1].GetName(), std::out_of_range);
}

TEST(ScreenInfoHandler, SetBlocks) {
  TanStringSetBuffer empty;
  const Bytes none = SetBlock({});
  ASSERT_TRUE(empty.Load(none.data(), none.size()));
  EXPECT_TRUE(empty.empty());

  TanStringSetBuffer lone;
  const Bytes nul = SetBlock({u""});
  ASSERT_TRUE(lone.Load(nul.data(), nul.size()));
  ASSERT_EQ(lone.size(), 1u);
  EXPECT_EQ(lone.GetText(0), L"");
  try {
    lone.GetText(1);
    FAIL();
  } catch (const std::out_of_range& error) {
    EXPECT_STREQ(error.what(), "vector");
  }
}

TEST(ScreenInfoHandler, InsertSetClampsTheIndex) {
  TanStringSetBufferCollection sets;
  sets.InsertSet(0).Add(L"b");
  sets.InsertSet(0).Add(L"a");
  sets.InsertSet(size_t(-1)).Add(L"c");
  sets.InsertSet(99).Add(nullptr);
  ASSERT_EQ(sets.size(), 4u);
  EXPECT_EQ(sets.GetSet(0).GetText(0), L"a");
  EXPECT_EQ(sets.GetSet(2).GetText(0), L"c");
  EXPECT_EQ(sets.LastSet().GetText(0), L"");
}

// Damaged blocks: each is refused, and none is read past its end (ASan watches the exact-size
// copies below).
TEST(ScreenInfoHandler, RefusesDamagedBlocks) {
  const Bytes good = TwoLayoutBlock();
  Bytes longer = good;  // outer length one byte more than the bytes given
  longer[0] += 1;
  // A nested layout length that runs past its list.
  Bytes nested = ScreenInfoBlock({LayoutBlock({{}, {}, {}, {}}, u"n")}, {u"", u"", u"", u""}, u"");
  nested[8] += 40;

  const struct {
    const char* what;
    Bytes bytes;
    size_t available;
  } cases[] = {
      {"empty", {}, 0},
      {"three bytes", {0, 0, 0}, 3},
      {"outer length one too many", longer, longer.size()},
      {"cut short", good, good.size() - 1},
      {"nested length past its list", nested, nested.size()},
      {"huge outer length", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t count = std::min(c.available, c.bytes.size());
    std::unique_ptr<uint8_t[]> exact(new uint8_t[count ? count : 1]);
    std::copy(c.bytes.begin(), c.bytes.begin() + std::ptrdiff_t(count), exact.get());
    TanScreenInfoHandler handler;
    EXPECT_FALSE(handler.Load(count ? exact.get() : nullptr, count));
  }
  TanScreenInfoHandler handler;
  EXPECT_FALSE(handler.Load(nullptr, 100));
}

// A set block of odd length ignores its last byte; a set that fails inside a list is not
// looked at: it keeps what it read, and the list goes on.
TEST(ScreenInfoHandler, SetsInAListKeepWhatTheyRead) {
  Bytes oddSet = ScreenInfoBlock({}, {u"", u"", u"", u""}, u"");
  oddSet.push_back(0);  // grow the last set by one byte and every length around it
  for (size_t at : {size_t(0), size_t(8), size_t(24)}) oddSet[at] += 1;
  TanScreenInfoHandler odd;
  EXPECT_TRUE(odd.Load(oddSet.data(), oddSet.size()));

  TanStringSetBuffer set;
  const Bytes oddBlock = Block({'A', 0, 0, 0, 'x'});
  ASSERT_TRUE(set.Load(oddBlock.data(), oddBlock.size()));
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set.GetText(0), L"A");

  // The first set's text has no NUL inside the set: that set stays empty, the next is read.
  const Bytes list = ListBlock({Block({'A', 0}), SetBlock({u"b"})});
  TanStringSetBufferCollection sets;
  ASSERT_TRUE(sets.Load(list.data(), list.size()));
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets.GetSet(0).size(), 0u);
  EXPECT_EQ(sets.GetSet(1).GetText(0), L"b");
}

// The own sets are read from where the layouts read end by their encoded size, not from the
// layout list's stored length: a set block of length 5 (the text "A", its NUL and one stray
// byte) reads as 4 bytes of texts, so the own-set list starts at that stray byte.
TEST(ScreenInfoHandler, OwnSetsStartWhereTheLayoutsReadEnd) {
  const Bytes own = ListBlock({SetBlock({u"H", u"F", u"R", u"L"}), SetBlock({u"<svg/>"})});
  const Bytes set = Block({'A', 0, 0, 0, own[0]});
  const Bytes layouts = ListBlock({ListBlock({set})});
  const Bytes block = Block(Concat({layouts, Bytes(own.begin() + 1, own.end())}));
  TanScreenInfoHandler handler;
  ASSERT_TRUE(handler.Load(block.data(), block.size()));
  ASSERT_EQ(handler.GetScreenInfos().size(), 1u);
  EXPECT_EQ(handler.GetScreenInfos()[0].GetName(), L"A");
  EXPECT_EQ(handler.GetScreenInfos().Size(), layouts.size() - 1);
  EXPECT_EQ(handler.GetOrientationTop(), L"H");
  EXPECT_EQ(handler.GetOrientationLeft(), L"F");
  EXPECT_EQ(handler.GetOrientationRight(), L"R");
  EXPECT_EQ(handler.GetOrientationBottom(), L"L");
  EXPECT_EQ(handler.GetSvgText(), L"<svg/>");
  EXPECT_EQ(handler.LoadedSize(), block.size());
}

// Loading what was read and encoding it again gives the same size; loading twice gives the
// same texts (the handler resets itself first).
TEST(ScreenInfoHandler, ReloadReplacesEverything) {
  const Bytes block = TwoLayoutBlock();
  TanScreenInfoHandler handler;
  ASSERT_TRUE(handler.Load(block.data(), block.size()));
  ASSERT_TRUE(handler.Load(block.data(), block.size()));
  EXPECT_EQ(handler.GetScreenInfos().size(), 2u);
  EXPECT_EQ(handler.size(), 2u);
  const Bytes small = ScreenInfoBlock({}, {u"H", u"F", u"", u""}, u"");
  ASSERT_TRUE(handler.Load(small.data(), small.size()));
  EXPECT_TRUE(handler.GetScreenInfos().empty());
  EXPECT_EQ(handler.GetOrientationLeft(), L"F");
}
