// The tile set of a study with real widgets (offscreen): order on screen and in the sequence,
// heights, the queries and the forwarders.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "browser/tiles/TFrameStackInfoSet.h"
#include "browser/tiles/tests/TileFakes.h"
#include "gui/startup/tests/PagesRecord.h"

using namespace ORN_browser;
using namespace tile_tests;

namespace {

// How many tiles the set has made so far.
int MadeCount(const TFrameStackInfoSet& set) {
  int made = 0;
  for (int i = 0; i < set.Count(); ++i) made += set.IsMade(i) ? 1 : 0;
  return made;
}

TStackDescription Stack(int stack, const std::wstring& protocol = L"P") {
  TStackDescription d;
  d.Study = 0, d.Series = 0, d.Stack = stack;
  d.ImageCount = 1;
  d.Protocol = protocol;
  return d;
}

// The stack indexes of the tiles in sequence order and in screen order (top to bottom).
std::vector<int> SequenceOrder(const TFrameStackInfoSet& set) {
  std::vector<int> out;
  for (int i = 0; i < set.Count(); ++i) out.push_back(set.Tile(i)->StackIndex());
  return out;
}
std::vector<int> ScreenOrder(TFrameStackInfoSet& set) {
  set.AlignControls();
  std::vector<std::pair<int, int>> tops;
  for (int i = 0; i < set.Count(); ++i) tops.push_back({set.Tile(i)->Top(), set.Tile(i)->StackIndex()});
  std::sort(tops.begin(), tops.end());
  std::vector<int> out;
  for (auto& t : tops) out.push_back(t.second);
  return out;
}

class TileSet : public ::testing::Test {
 protected:
  FakeHost host{4};
};

}  // namespace

TEST_F(TileSet, AnEmptySetIsAtItsMinimumHeightAndAnswersNo) {
  TFrameStackInfoSet set(nullptr, 0);
  EXPECT_EQ(set.Count(), 0);
  EXPECT_EQ(set.GetFullHeight(), 0);
  EXPECT_EQ(set.Height(), 142);
  EXPECT_FALSE(set.AreAllStacksLossy());
  EXPECT_FALSE(set.HasLossyStack());
  EXPECT_EQ(set.GetKeyImageStackIndex(), -1);
  EXPECT_THROW(set.GetKeyImageStack(), std::out_of_range);
  EXPECT_THROW(set.Tile(0), std::out_of_range);
  set.RemoveFirstStack();  // refused quietly
  EXPECT_EQ(set.Count(), 0);
}

TEST_F(TileSet, HeightFollowsTheTilesAndTheScale) {
  TFrameStackInfoSet set(nullptr, 3);
  EXPECT_EQ(set.Height(), 3 * 142);
  EXPECT_EQ(set.GetTileHeight(), 142);
  EXPECT_EQ(set.BaseWidth(), 142);
  set.InsertStack(3, Stack(9));
  EXPECT_EQ(set.Height(), 4 * 142);
  set.RemoveFirstStack();
  set.RemoveLastStack();
  EXPECT_EQ(set.Height(), 2 * 142);
  EXPECT_THROW(set.RemoveStack(2), std::out_of_range);
  set.RemoveStack(1);
  EXPECT_EQ(set.Count(), 1);
  EXPECT_EQ(set.Height(), 142);
  EXPECT_EQ(set.Tile(0)->Top(), 0);
  host.scale = 1.5;
  EXPECT_EQ(set.GetTileHeight(), 213);
  EXPECT_EQ(set.GetFullHeight(), 213);
  TFrameStackInfoSet one(nullptr, 1);
  one.RemoveFirstStack();
  EXPECT_EQ(one.Height(), 142);
}

TEST_F(TileSet, InsertionsAndReversalKeepScreenAndSequenceInOneOrder) {
  struct Case {
    int position;
    std::vector<int> order;
  } cases[] = {{0, {9, 0, 1}}, {1, {0, 9, 1}}, {2, {0, 1, 9}}};
  for (const auto& c : cases) {
    TFrameStackInfoSet set(nullptr, 0);
    set.InsertStack(0, Stack(1));
    set.InsertStack(0, Stack(0));
    TFrameStackInfo* tile = set.InsertStack(c.position, Stack(9));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->StackIndex(), 9);
    EXPECT_TRUE(tile->Visible());
    EXPECT_EQ(SequenceOrder(set), c.order) << c.position;
    EXPECT_EQ(ScreenOrder(set), c.order) << c.position;
  }
  TFrameStackInfoSet set(nullptr, 0);
  for (int i = 0; i < 3; ++i) set.InsertStack(i, Stack(i));
  EXPECT_EQ(set.InsertStack(5, Stack(7)), nullptr);
  EXPECT_EQ(set.InsertStack(-1, Stack(7)), nullptr);
  const int height = set.Height();
  set.ReverseOrder();
  EXPECT_EQ(SequenceOrder(set), (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(ScreenOrder(set), (std::vector<int>{2, 1, 0}));
  set.ReverseOrder();
  EXPECT_EQ(ScreenOrder(set), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(set.Height(), height);
}

TEST_F(TileSet, QueriesFindTheFirstMatch) {
  TFrameStackInfoSet set(nullptr, 0);
  TFrameStackInfo* upper = set.InsertStack(0, Stack(4));
  set.InsertStack(1, Stack(4));
  TFrameStackInfo* key = set.InsertStack(2, Stack(5, L"Key Image Series"));
  key->KeyImageStackIndex = 11;
  EXPECT_EQ(set.FindStackInfo(0, 0, 4), upper);
  EXPECT_THROW(set.FindStackInfo(0, 0, 8), std::out_of_range);
  try {
    set.FindStackInfo(1, 0, 4);
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "deque");
  }
  EXPECT_EQ(set.GetKeyImageStack(), key);
  EXPECT_EQ(set.GetKeyImageStackIndex(), 11);
  EXPECT_FALSE(set.HasLossyStack());
  upper->SetLossy(1);
  EXPECT_TRUE(set.HasLossyStack());
  EXPECT_FALSE(set.AreAllStacksLossy());
  for (int i = 0; i < set.Count(); ++i) set.Tile(i)->SetLossy(1);
  EXPECT_TRUE(set.AreAllStacksLossy());
}

TEST_F(TileSet, ForwardersPassCallsOnAndAnswerNoWithoutAClosure) {
  TFrameStackInfoSet set(nullptr, 2);
  TFrameStackInfo* tile = set.Tile(1);
  std::string text, file;
  EXPECT_FALSE(tile->OnImageFileRequest(0, 0, 0, 0, text, file));
  EXPECT_FALSE(tile->OnPlaceStack(0, 0, 0));
  EXPECT_FALSE(tile->OnWindowCreated(nullptr));
  tile->OnNextStack();  // nothing installed: nothing happens

  TFrameStackInfo* selected = nullptr;
  int next = 0;
  set.OnTileSelected = [&](TFrameStackInfo* t, bool) { selected = t; };
  set.OnNextStack = [&] { ++next; };
  set.OnPlaceStack = [](int a, int b, int c) { return a == 1 && b == 2 && c == 3; };
  tile->OnTileSelected(tile, true);
  tile->OnNextStack();
  EXPECT_EQ(selected, tile);
  EXPECT_EQ(next, 1);
  EXPECT_TRUE(tile->OnPlaceStack(1, 2, 3));
  // The placeholder tiles are hidden and empty until the study box fills them.
  EXPECT_FALSE(tile->Visible());
  EXPECT_FALSE(tile->IsUsable());
}

// A study of many stacks makes its tiles as they are asked for: the set answers for the others
// as for new tiles, and a tile made late has what was done to every tile and its place.
TEST_F(TileSet, TilesAreMadeWhenFirstAskedForAndTakeWhatEveryTileWasGiven) {
  TFrameStackInfoSet set(nullptr, 50);
  EXPECT_EQ(MadeCount(set), 1);  // the first, for the base width
  EXPECT_TRUE(set.IsMade(0));
  EXPECT_FALSE(set.IsMade(10));
  EXPECT_FALSE(set.IsMade(50));
  EXPECT_EQ(set.Height(), 50 * 142);
  EXPECT_EQ(set.BaseWidth(), 142);
  EXPECT_FALSE(set.HasLossyStack());
  EXPECT_FALSE(set.AreAllStacksLossy());
  set.SetAllLossy(1);
  set.SetAllShown(false);
  EXPECT_TRUE(set.HasLossyStack());
  EXPECT_TRUE(set.AreAllStacksLossy());
  EXPECT_EQ(set.GetKeyImageStackIndex(), -1);
  EXPECT_THROW(set.GetKeyImageStack(), std::out_of_range);
  EXPECT_THROW(set.FindStackInfo(0, 0, 3), std::out_of_range);
  EXPECT_EQ(MadeCount(set), 1);

  TFrameStackInfo* late = set.Tile(10);
  EXPECT_EQ(MadeCount(set), 2);
  EXPECT_TRUE(set.IsMade(10));
  EXPECT_EQ(set.Tile(10), late);
  EXPECT_TRUE(late->IsLossyWanted());
  EXPECT_FALSE(late->IsShown());
  EXPECT_FALSE(late->Visible());
  set.AlignControls();
  EXPECT_EQ(late->Top(), 10 * 142);
  // A new tile's indexes are -1: asked for them, the first tile answers.
  EXPECT_EQ(set.FindStackInfo(-1, -1, -1), set.Tile(0));

  late->Fill(Stack(10));
  set.SetAllLossy(0);
  EXPECT_FALSE(late->IsLossyWanted());
  EXPECT_FALSE(set.HasLossyStack());
  EXPECT_EQ(set.FindStackInfo(0, 0, 10), late);
  set.ReverseOrder();
  EXPECT_EQ(set.Tile(39), late);
  set.AlignControls();
  EXPECT_EQ(late->Top(), 39 * 142);
  EXPECT_FALSE(set.Tile(40)->IsLossyWanted());
  EXPECT_EQ(MadeCount(set), 3);
}

// The tiles a set makes together share one reading of the hanging-protocol settings and of the
// start-up record, and each tile ends up as if it had read them itself: also one inserted later,
// and the hover strip, which is made only when first needed.
TEST_F(TileSet, TilesMadeTogetherTakeTheSettingsReadOnce) {
  host.stackInitialisation = true;
  TFrameStackInfoSet set(nullptr, 3);
  EXPECT_EQ(host.stackInitialisationReads, 1);
  const std::wstring strings = app::test::Page(
      L"GUI_STRINGS", L"<lossy_caption value=\"VERLUST\"/><noicon_caption value=\"Schluesselbilder\"/>"
                      L"<msgEngineError value=\"Neu starten?\"/>");
  app::test::PagesRecord record({{L"GUI_STRINGS", strings}});
  set.ApplyGuiResources(&record);
  set.InsertStack(1, Stack(7));
  EXPECT_EQ(host.stackInitialisationReads, 2);

  int placements = 0;
  set.OnPlaceStack = [&](int, int, int) {
    ++placements;
    return true;
  };
  for (int i = 0; i < set.Count(); ++i) {
    TFrameStackInfo* tile = set.Tile(i);
    if (i != 1) tile->Fill(Stack(i));
    SCOPED_TRACE(i);
    EXPECT_EQ(tile->lblLossy->Caption(), L"VERLUST");
    EXPECT_EQ(tile->KeyImageCaption(), L"Schluesselbilder");
    EXPECT_EQ(tile->EngineDiedQuestion(), L"Neu starten?");
    EXPECT_TRUE(tile->AsynchronousMode());
    EXPECT_TRUE(tile->GaugeVisibleSetting());
    // The stack initialisation flag: the first click asks for the placement.
    tile->lblMouseScreenClick(nullptr);
    EXPECT_TRUE(tile->PlacementAsked());
    EXPECT_EQ(placements, i + 1);

    // The strip made now shows the tile's lossy mode, chosen before it existed.
    tile->SetLossy(i % 2);
    EXPECT_FALSE(tile->HasInfoStrip());
    EXPECT_EQ(tile->InfoStrip().cbLossyMode->Down(), i % 2 == 1);
    EXPECT_EQ(tile->InfoStrip().cbLossyMode->Hint(), i % 2 == 1 ? L"set lossless mode" : L"set lossy mode");
    EXPECT_EQ(tile->InfoStrip().Width(), tile->imIcon->Width());
    tile->SetLossy(1 - i % 2);
    EXPECT_EQ(tile->InfoStrip().cbLossyMode->Down(), i % 2 == 0);
  }
}
