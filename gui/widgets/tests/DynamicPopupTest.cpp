// The dynamic popup's items: names, refusals, check and radio clicks with their
// notifications, tags, pictures, measuring and attaching, on real menu items.
#include <gtest/gtest.h>

#include "gui/widgets/DynamicPopup.h"

namespace app {
namespace {

// Exercises a popup's items by calling Click, OnMeasureItem and OnAdvancedDrawItem directly, so no
// menu has to be opened on screen. A recording owner takes the notifications, and the click tests
// compare what it heard, in order, with a list of Heard records. Items are found by index or name,
// while checking, enabling and pictures go by the tag given when an item is added. The counters
// for made-up names and groups lie outside the popup, so expected values are built from their
// reading at the start of a test.
struct Heard {
  std::string kind, name;
  int tag;
  bool checked;
  bool operator==(const Heard&) const = default;
};

class RecordingOwner {
 public:
  void OnCheckItem(const std::string& name, int tag, bool checked) { heard.push_back({"check", name, tag, checked}); }
  void OnRadioItem(const std::string& name, int tag, bool checked) { heard.push_back({"radio", name, tag, checked}); }
  // A plain item's notification carries no check state, so false is stored to fit the common
  // record.
  void OnMenuItem(const std::string& name, int tag) { heard.push_back({"menu", name, tag, false}); }
  std::vector<Heard> heard;
};

using Popup = TVCLDynamicPopup<RecordingOwner>;

// The local bitmap is destroyed on return, so the tests rest on the set holding a copy of its own.
void Pictures(TVCLBitmapSet& set, int size) {
  TBitmap picture;
  picture.SetSize(size, size);
  set.AddBitmap("normal", &picture);
}

TEST(DynamicPopupTest, NamesAreGivenOrMadeUpAndNeverTwice) {
  RecordingOwner owner;
  Popup popup(&owner);
  // Tests that ran earlier may have moved the counter, so names are expected relative to it: from
  // 7 the four items become CheckItem8, RadioItem9, MenuItem10 and Divider11. All kinds of item
  // share the one count.
  const int counter = DynamicPopupItemCounter();
  EXPECT_TRUE(popup.AddCheckItem("", L"a", L"", 1, nullptr, 0, true, false));
  EXPECT_TRUE(popup.AddRadioItem("", L"b", L"", 2, nullptr, 0, true, false, 0));
  EXPECT_TRUE(popup.AddMenuItem("", L"c", L"", 3, nullptr, 0, true));
  popup.AddDivider("");
  EXPECT_EQ(popup.Item(0)->Name(), "CheckItem" + std::to_string(counter + 1));
  EXPECT_EQ(popup.Item(1)->Name(), "RadioItem" + std::to_string(counter + 2));
  EXPECT_EQ(popup.Item(2)->Name(), "MenuItem" + std::to_string(counter + 3));
  EXPECT_EQ(popup.Item(3)->Name(), "Divider" + std::to_string(counter + 4));
  EXPECT_EQ(popup.Item(3)->Caption(), L"-");

  EXPECT_TRUE(popup.AddCheckItem("Same", L"x", L"", 1, nullptr, 0, true, false));
  EXPECT_FALSE(popup.AddRadioItem("Same", L"y", L"", 1, nullptr, 0, true, false, 0));
  EXPECT_FALSE(popup.AddMenuItem("Same", L"z", L"", 1, nullptr, 0, true));
  // A divider with a taken name is dropped too: the count stays at the four unnamed items plus the
  // one "Same", which sits at index 4.
  popup.AddDivider("Same");
  EXPECT_EQ(popup.GetItemCount(), 5);
  EXPECT_EQ(popup.IndexOfName("Same"), 4);
  // The lookup is case-sensitive and answers -1 for an unknown name.
  EXPECT_EQ(popup.IndexOfName("same"), -1);

  const int group = DynamicPopupGroupCounter();
  EXPECT_EQ(popup.NextGroupIndex(), group + 1);
  EXPECT_EQ(popup.NextGroupIndex(), group + 2);
}

TEST(DynamicPopupTest, ClickAtOnceChecksOnlyEnabledItems) {
  const struct {
    bool enabled;
    bool checked;
    std::vector<Heard> heard;
  } cases[] = {
      {false, false, {}},
      {true, true, {{"check", "C", 7, true}}},
  };
  for (const auto& c : cases) {
    RecordingOwner owner;
    Popup popup(&owner);
    // The last argument asks for a click while the item is being added, so the owner hears of it
    // before AddCheckItem returns. A disabled item ignores that click: no mark and no
    // notification.
    popup.AddCheckItem("C", L"c", L"", 7, nullptr, 0, c.enabled, true);
    EXPECT_EQ(popup.Item(0)->Checked(), c.checked) << c.enabled;
    EXPECT_EQ(owner.heard, c.heard) << c.enabled;
  }
}

TEST(DynamicPopupTest, ClicksReachTheOwner) {
  RecordingOwner owner;
  Popup popup(&owner);
  TTntPopupMenu menu(nullptr);
  menu.OwnerDraw = true;
  popup.AddCheckItem("Check", L"check", L"", 1, nullptr, 0, true, false);
  // Tags and groups are crossed on purpose. "Three" and "Five" share group 4 but not the tag;
  // "Five" and "FiveToo" share tag 5 but not the group.
  popup.AddRadioItem("Three", L"three", L"", 3, nullptr, 0, true, false, 4);
  popup.AddRadioItem("Five", L"five", L"", 5, nullptr, 0, true, false, 4);
  popup.AddRadioItem("FiveToo", L"five too", L"", 5, nullptr, 0, true, false, 9);
  popup.AddMenuItem("Plain", L"plain", L"", 8, nullptr, 0, true);
  // The items need a common parent before the radio clicks, because a menu clears the marks of
  // siblings in the same group.
  popup.AttachTo(menu.Items());
  ASSERT_EQ(menu.Items()->Count(), 5);

  popup.Item(0)->Click();
  popup.Item(0)->Click();
  popup.Item(1)->Click();
  EXPECT_TRUE(popup.Item(1)->Checked());
  owner.heard.clear();
  // Item 5 of group 4: item 3 loses its check by the menu's own grouping, unreported; every
  // item of tag 5 is reported.
  popup.Item(2)->Click();
  EXPECT_FALSE(popup.Item(1)->Checked());
  EXPECT_TRUE(popup.Item(2)->Checked());
  EXPECT_FALSE(popup.Item(3)->Checked());
  EXPECT_EQ(owner.heard, (std::vector<Heard>{{"radio", "Five", 5, true}, {"radio", "FiveToo", 5, false}}));
  owner.heard.clear();
  popup.Item(4)->Click();
  EXPECT_FALSE(popup.Item(4)->Checked());
  EXPECT_EQ(owner.heard, (std::vector<Heard>{{"menu", "Plain", 8, false}}));
  // Clear also takes the items out of the menu they were attached to.
  popup.Clear();
  EXPECT_EQ(menu.Items()->Count(), 0);
}

TEST(DynamicPopupTest, WithoutAnOwnerClicksOnlyMoveTheMarks) {
  Popup popup(nullptr);
  // The click at once runs with no owner to notify and must still set the mark.
  popup.AddCheckItem("C", L"c", L"", 1, nullptr, 0, true, true);
  EXPECT_TRUE(popup.Item(0)->Checked());
}

TEST(DynamicPopupTest, TagsDriveChecksAndEnabling) {
  Popup popup(nullptr);
  for (int tag : {2, 4, 5, 9}) popup.AddMenuItem("", L"i", L"", tag, nullptr, 0, true);
  popup.CheckItemsWithTag(5);
  // The limit is strict and works both ways: all items were added enabled, and the call disables
  // tags 2 and 4 while 5 and 9 stay enabled. The check above goes by an exact match of the tag.
  popup.EnableItemsAbove(4);
  const bool checked[] = {false, false, true, false};
  const bool enabled[] = {false, false, true, true};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(popup.Item(i)->Checked(), checked[i]) << i;
    EXPECT_EQ(popup.Item(i)->Enabled, enabled[i]) << i;
  }
}

TEST(DynamicPopupTest, PictureSetsPerIdentifier) {
  Popup popup(nullptr);
  TVCLBitmapSet first, second, empty;
  Pictures(first, 16);
  Pictures(second, 24);
  EXPECT_FALSE(popup.SetItemBitmaps(3, nullptr));
  // Pictures are kept by tag, apart from the items: none has been added yet when they are set and
  // read back here.
  EXPECT_TRUE(popup.SetItemBitmaps(3, &first));
  EXPECT_FALSE(popup.SetItemBitmaps(3, &second));  // the old pictures stay
  TBitmap out;
  ASSERT_TRUE(popup.GetItemBitmap(3, "normal", &out));
  EXPECT_EQ(out.Width(), 16);
  EXPECT_FALSE(popup.GetItemBitmap(3, "", &out));
  EXPECT_FALSE(popup.GetItemBitmap(3, "normal", nullptr));
  EXPECT_FALSE(popup.GetItemBitmap(4, "normal", &out));
  // An item added with pictures under that identifier replaces them.
  popup.AddRadioItem("", L"r", L"", 3, &second, 0, true, false, 0);
  ASSERT_TRUE(popup.GetItemBitmap(3, "normal", &out));
  EXPECT_EQ(out.Width(), 24);
  EXPECT_EQ(second.GetCount(), 1);  // the caller keeps its own set
  // A plain item whose set is empty shows neither picture nor mark.
  popup.AddMenuItem("", L"p", L"", 6, &empty, 0, true);
  TBitmap item;
  item.SetSize(100, 20);
  // Green is neither the stripe's colour nor a mark's, so yellow at (10, 10) shows that the
  // handler painted there and that no mark covers the spot.
  item.Canvas()->Brush.Color = 0x00FF00;
  item.Canvas()->FillRect(Rect(0, 0, 100, 20));
  popup.Item(1)->OnAdvancedDrawItem(popup.Item(1), item.Canvas(), Rect(0, 0, 100, 20), odChecked);
  EXPECT_EQ(item.Canvas()->Pixel(10, 10) & 0xFFFFFF, 0x00FFFF);  // the plain stripe
}

TEST(DynamicPopupTest, MeasuringWidensTheHeaderForPicturesAndKeepsItAfterClear) {
  Popup popup(nullptr);
  TVCLBitmapSet big, small;
  Pictures(big, 40);
  Pictures(small, 10);
  popup.AddRadioItem("", L"Big", L"", 1, &big, 0, true, false, 0);
  popup.AddDivider("");
  TCanvas canvas;
  int width = 0, height = 0;
  popup.Item(0)->OnMeasureItem(popup.Item(0), &canvas, width, height);
  EXPECT_EQ(height, 40 + 2 * 3);
  // The header takes the picture width plus 3: 40 + 3 = 43.
  EXPECT_EQ(popup.Painter().GetHeaderWidth(), 43);
  EXPECT_EQ(width, canvas.TextWidth(L"Big") + 5 + 15 + 43);
  int dividerWidth = 77, dividerHeight = 0;
  // The width goes in as 77 and comes back unchanged, so a divider sets its height alone and never
  // widens the menu.
  popup.Item(1)->OnMeasureItem(popup.Item(1), &canvas, dividerWidth, dividerHeight);
  EXPECT_EQ(dividerHeight, 10);
  EXPECT_EQ(dividerWidth, 77);

  popup.Clear();
  popup.AddRadioItem("", L"Small", L"", 1, &small, 0, true, false, 0);
  width = height = 0;
  popup.Item(0)->OnMeasureItem(popup.Item(0), &canvas, width, height);
  // The 10-pixel picture would need just 13, but the header width only grows and outlives Clear.
  EXPECT_EQ(popup.Painter().GetHeaderWidth(), 43);

  // A shortcut widens the item and the shortcut column.
  popup.AddMenuItem("", L"Save", L"", 2, nullptr, TShortCut(scCtrl | 'S'), true);
  width = height = 0;
  popup.Item(1)->OnMeasureItem(popup.Item(1), &canvas, width, height);
  const int s = canvas.TextWidth(L"Ctrl+S");
  EXPECT_EQ(popup.Painter().GetShortcutColumn(), s);
  // The item has no picture, yet it pays for the shared header of 43, which keeps captions in one
  // column.
  EXPECT_EQ(width, canvas.TextWidth(L"Save") + 5 + 15 + s + 43);
}

}  // namespace
}  // namespace app
