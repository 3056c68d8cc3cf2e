// The study-status control: reading the host's definitions and study statuses, the next
// manual status, the opening and closing rules, the button and the drop-down menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "gui/widgets/StudyStatusControl.h"
#include "gui/widgets/tests/FakeResources.h"
#include "gui/widgets/tests/IconFile.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// The id is text, not a number, so a test can pass values that are no valid status, such as "-5"
// or "x". DisplayName becomes "Show " plus the name, which is why hints and captions are later
// expected as "Show five". The arguments go into the XML unescaped, so they must not hold quotes,
// "&" or "<".
std::wstring Definition(const std::wstring& id, const std::wstring& name, bool manual = true,
                        const std::wstring& icon = L"") {
  std::wstring xml = L"<Status StatusID=\"" + id + L"\" StatusName=\"" + name + L"\" DisplayName=\"Show " + name +
                     L"\" Manual=\"" + (manual ? L"true" : L"false") + L"\"";
  // Without an icon the attribute is left out altogether instead of being written empty.
  if (!icon.empty()) xml += L" IconFileName=\"" + icon + L"\"";
  return xml + L"/>";
}

// The order of the items is kept, and tests rely on it: menu positions follow it, and among
// invalid ids the last one wins.
std::wstring Definitions(const std::vector<std::wstring>& items) {
  std::wstring xml = L"<Statuses>";
  for (const auto& item : items) xml += item;
  return xml + L"</Statuses>";
}

// Each uid is widened character by character, which is right only for plain ASCII such as "1.2.3".
std::wstring States(const std::vector<std::pair<std::string, int>>& studies) {
  std::wstring xml = L"<Studies>";
  for (const auto& [uid, id] : studies)
    xml += L"<Study StudyUID=\"" + std::wstring(uid.begin(), uid.end()) + L"\" StatusID=\"" + std::to_wstring(id) +
           L"\"/>";
  return xml + L"</Studies>";
}

// The owner as the main window is: a notified status goes to the current study; a closing
// status to the study it names.
struct Owner {
  // The control calls back through a plain function pointer, so the Owner arrives as the untyped
  // data pointer. The status is recorded first and then written back for the study in `current`. A
  // test must therefore set `current` before each step that may notify, and SelectStudy is one of
  // them, because the opening rule notifies too.
  static void Apply(void* data, int status) {
    auto* self = static_cast<Owner*>(data);
    self->applied.push_back(status);
    self->control->SetStudyStatus(self->current, status);
  }
  // This only records the call. Tests that then read the new status from the control check that
  // ApplyStatusOnClose updated the control's own table.
  static void ApplyOnClose(void* data, const std::string& uid, int status) {
    static_cast<Owner*>(data)->closed.emplace_back(uid, status);
  }
  // The control is handed the raw address of this object, so the Owner must stay where it is for
  // as long as the control may notify.
  explicit Owner(TStudyStatusControl* c) : control(c) {
    c->notification = &Apply;
    c->notificationData = this;
    c->closeNotification = &ApplyOnClose;
    c->closeNotificationData = this;
  }
  TStudyStatusControl* control;
  std::string current;
  // Holds statuses in the order they were notified, whether they came from the opening rule, the
  // button or the menu.
  std::vector<int> applied;
  std::vector<std::pair<std::string, int>> closed;
};

class StudyStatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the folder name, so tests of this fixture do not find each
    // other's icons.
    folder_ = fs::temp_directory_path() / ("status_icons_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::wstring Folder() const { return folder_.wstring(); }
  fs::path folder_;
};

// The ids 0, 18, -5 and "x" are all refused while 17 is accepted, so 17 is the highest valid id.
// The refused ones share the entry -1, each replacing the one before, which leaves "text" there.
TEST_F(StudyStatusTest, InvalidIdentifiersAllEndUnderMinusOneLastWins) {
  TStudyStatusControl control;
  ASSERT_TRUE(control.LoadStatuses(
      Definitions({Definition(L"0", L"zero"), Definition(L"18", L"eighteen"), Definition(L"-5", L"minus"),
                   Definition(L"17", L"top"), Definition(L"x", L"text")}),
      L""));
  ASSERT_NE(control.Definition(-1), nullptr);
  EXPECT_EQ(control.Definition(-1)->GetStatusName(), L"text");
  EXPECT_NE(control.Definition(17), nullptr);
  EXPECT_EQ(control.NextManualStatus(-1), 17);  // -1 is never a next status
}

// Empty text, malformed XML and a root without any Status all give false while nothing has been
// loaded yet.
TEST_F(StudyStatusTest, UnreadableDefinitionsKeepWhatWasLoaded) {
  TStudyStatusControl control;
  EXPECT_FALSE(control.LoadStatuses(L"", L""));
  EXPECT_FALSE(control.LoadStatuses(L"<Statuses><broken></Statuses>", L""));
  EXPECT_FALSE(control.LoadStatuses(L"<Statuses/>", L""));
  ASSERT_TRUE(control.LoadStatuses(Definitions({Definition(L"2", L"a")}), L""));
  EXPECT_EQ(control.Popup().GetItemCount(), 1);
  // Once definitions are held, unreadable text gives true: the result says that there are statuses
  // to work with, not that this call read any.
  EXPECT_TRUE(control.LoadStatuses(L"not xml", L""));
  EXPECT_EQ(control.Popup().GetItemCount(), 1);  // the menu stays as it was, no status twice
}

// The opening and closing names are read before the definitions that give them their ids. With no
// settings the names are empty, and status 5, which has no StatusName, matches both.
TEST_F(StudyStatusTest, EmptySettingsMatchAnEmptyStatusName) {
  TStudyStatusControl control;
  test::FakeResources none;
  control.ReadOpenCloseStatus(&none);
  control.LoadStatuses(Definitions({Definition(L"3", L"named"), L"<Status StatusID=\"5\"/>"}), L"");
  EXPECT_EQ(control.GetStatusOnOpen(), 5);
  EXPECT_EQ(control.GetStatusOnClose(), 5);
}

TEST_F(StudyStatusTest, NextManualStatusSkipsTheOthers) {
  TStudyStatusControl control;
  control.LoadStatuses(Definitions({Definition(L"2", L"two"), Definition(L"5", L"five"),
                                    Definition(L"6", L"six", false), Definition(L"8", L"eight")}),
                       L"");
  // The starting id need not be defined: 3 and 4 lead to 5 just as 2 does. From 5 the answer is 8,
  // because 6 is not manual, and from 8 upwards there is nothing left, so -1.
  const std::pair<int, int> cases[] = {{-1, 2}, {1, 2}, {2, 5}, {3, 5}, {4, 5}, {5, 8},
                                       {6, 8},  {7, 8}, {8, -1}, {12, -1}, {17, -1}};
  for (const auto& [from, next] : cases) EXPECT_EQ(control.NextManualStatus(from), next) << from;
  // The non-manual status has no menu item.
  EXPECT_EQ(control.Popup().GetItemCount(), 3);
}

TEST_F(StudyStatusTest, TheButtonAppliesTheNextStatusOnlyWhenThereIsOne) {
  // The menu outlives the control, whose popup owns the items in it.
  TTntPopupMenu menu(nullptr);
  menu.OwnerDraw = true;
  TToolButton button(nullptr);
  button.DropdownMenu = &menu;
  TStudyStatusControl control;
  Owner owner(&control);
  control.LoadStatuses(Definitions({Definition(L"2", L"two"), Definition(L"5", L"five")}), L"");
  control.LoadStudyStates(States({{"1.2.3", 2}}));
  int earlier = 0;
  // This handler is set before AttachButton, so the test can see that attaching keeps it: one
  // click must both apply the status and raise `earlier` to 1.
  button.OnClick = [&](TObject*) { ++earlier; };
  ASSERT_FALSE(control.AttachButton(nullptr));
  ASSERT_TRUE(control.AttachButton(&button));
  // Attaching puts the control's status items into the menu that the button already had.
  EXPECT_EQ(menu.Items()->Count(), 2);
  owner.current = "1.2.3";
  ASSERT_TRUE(control.SelectStudy("1.2.3"));
  EXPECT_TRUE(button.Enabled());
  // The hint names the status a click would apply, 5, while the check mark stands at the present
  // one, 2, which is item 0.
  EXPECT_EQ(control.GetHint(), L"Show five");
  EXPECT_TRUE(menu.Items()->Items(0)->Checked());

  // The click notifies the Owner with 5, and the Owner writes it back. No manual status follows 5,
  // so the button goes grey, the hint empties and the check mark moves to item 1.
  button.Click();
  EXPECT_EQ(owner.applied, std::vector<int>{5});
  EXPECT_EQ(control.GetStudyStatus("1.2.3"), 5);
  EXPECT_EQ(earlier, 1);
  EXPECT_FALSE(button.Enabled());
  EXPECT_TRUE(menu.Items()->Items(1)->Checked());
  EXPECT_EQ(control.GetHint(), L"");

  // At -1 a click neither applies anything nor reaches the earlier handler.
  control.OnButtonClick(&button);
  EXPECT_EQ(owner.applied.size(), 1u);
  EXPECT_EQ(earlier, 1);

  // The menu applies the chosen item's status.
  menu.Items()->Items(0)->Click();
  // The menu may go backwards, here from 5 to 2. After that 5 is the next status again, so the
  // button is enabled once more.
  EXPECT_EQ(owner.applied, (std::vector<int>{5, 2}));
  EXPECT_EQ(control.GetStudyStatus("1.2.3"), 2);
  EXPECT_TRUE(button.Enabled());
}

// The test writes no icon files; the path is put together whether or not an icon can be loaded
// from it.
TEST_F(StudyStatusTest, IconFolderGetsOneSeparator) {
  const struct {
    std::wstring folder, expected;
  } cases[] = {
      {L"/icons", L"/icons/a.ico"},
      {L"/icons/", L"/icons/a.ico"},
      {L"", L"a.ico"},
  };
  for (const auto& c : cases) {
    TStudyStatusControl control;
    control.LoadStatuses(Definitions({Definition(L"2", L"two", true, L"a.ico")}), c.folder);
    control.LoadStudyStates(States({{"1", 2}}));
    EXPECT_EQ(control.GetStudyStatusIconFileName("1"), c.expected) << c.folder;
  }
}

// ReadOpenCloseStatus is not called here, so the built-in rules apply: opening turns 4 into 6, and
// closing turns 6 into 4.
TEST_F(StudyStatusTest, DefaultRulesOpenFourAsSixAndCloseUnchangedSixAsFour) {
  TStudyStatusControl control;
  Owner owner(&control);
  control.LoadStatuses(Definitions({Definition(L"4", L"four"), Definition(L"6", L"six"), Definition(L"7", L"seven")}),
                       L"");
  control.LoadStudyStates(States({{"1.1", 4}, {"1.2", 4}, {"1.3", 6}, {"1.4", 6}}));
  for (const char* uid : {"1.1", "1.2"}) {
    owner.current = uid;
    ASSERT_TRUE(control.SelectStudy(uid));
    EXPECT_EQ(control.GetStudyStatus(uid), 6);
    EXPECT_TRUE(control.IsStudyOpened(uid));
  }
  EXPECT_EQ(owner.applied, (std::vector<int>{6, 6}));
  // The user moves study 1.2 on; 1.3 is opened as it is; 1.4 is never opened.
  owner.current = "1.2";
  // Item 2 is the third definition, status 7. The click notifies the Owner, which makes it the
  // third applied status after the two sixes.
  control.Popup().Item(2)->Click();
  EXPECT_EQ(control.GetStudyStatus("1.2"), 7);
  owner.current = "1.3";
  control.SelectStudy("1.3");
  // Study 1.3 is already at 6, so selecting it marks it opened without a notification and the
  // count stays at 3.
  EXPECT_EQ(owner.applied.size(), 3u);

  control.ApplyStatusOnClose();
  // Study 1.1 went from 4 to 6 and returns to 4. Study 1.3 also ends at 4, though it began at 6,
  // since being opened and still at 6 is enough. Study 1.2 stands at 7 and 1.4 was not opened, so
  // neither is reported.
  EXPECT_EQ(owner.closed, (std::vector<std::pair<std::string, int>>{{"1.1", 4}, {"1.3", 4}}));
  EXPECT_EQ(control.GetStudyStatus("1.1"), 4);
  EXPECT_EQ(control.GetStudyStatus("1.2"), 7);
  EXPECT_EQ(control.GetStudyStatus("1.4"), 6);
}

// Both rules only raise a status. Study "a" goes from 1 to 3 on opening and to 9 on closing. Study
// "b" at 5 is already past 3, so only closing moves it, to 9. Study "c" at 10 is past both and
// stays.
TEST_F(StudyStatusTest, ConfiguredRulesRaiseToTheOpeningAndClosingStatus) {
  TStudyStatusControl control;
  Owner owner(&control);
  test::FakeResources settings;
  settings.studyStatus = {{L"StatusOnOpen", L"three"}, {L"StatusOnClose", L"nine"}};
  control.ReadOpenCloseStatus(&settings);
  control.LoadStatuses(Definitions({Definition(L"1", L"one"), Definition(L"3", L"three"), Definition(L"5", L"five"),
                                    Definition(L"9", L"nine"), Definition(L"10", L"ten")}),
                       L"");
  ASSERT_EQ(control.GetStatusOnOpen(), 3);
  ASSERT_EQ(control.GetStatusOnClose(), 9);
  control.LoadStudyStates(States({{"a", 1}, {"b", 5}, {"c", 10}, {"d", 1}}));
  owner.current = "a";
  control.SelectStudy("a");
  EXPECT_EQ(control.GetStudyStatus("a"), 3);
  owner.current = "b";
  control.SelectStudy("b");
  EXPECT_EQ(control.GetStudyStatus("b"), 5);
  EXPECT_TRUE(control.IsStudyOpened("b"));
  EXPECT_TRUE(control.Popup().Item(2)->Checked());
  owner.current = "c";
  control.SelectStudy("c");
  // Only "a" was below the opening status, so it alone caused a notification.
  EXPECT_EQ(owner.applied, std::vector<int>{3});

  control.ApplyStatusOnClose();
  EXPECT_EQ(owner.closed, (std::vector<std::pair<std::string, int>>{{"a", 9}, {"b", 9}}));
  EXPECT_EQ(control.GetStudyStatus("c"), 10);
  EXPECT_EQ(control.GetStudyStatus("d"), 1);  // never opened
}

// Three kinds of unknown study are tried: an empty uid, a study whose status 40 is out of range,
// and a uid that was not loaded. The load as a whole still succeeds because of study "1".
TEST_F(StudyStatusTest, UnknownStudiesChangeNothing) {
  TStudyStatusControl control;
  Owner owner(&control);
  control.LoadStatuses(Definitions({Definition(L"2", L"two"), Definition(L"5", L"five")}), L"");
  EXPECT_FALSE(control.LoadStudyStates(L""));
  ASSERT_TRUE(control.LoadStudyStates(
      L"<S><Study StudyUID=\"1\" StatusID=\"2\"/><Study StudyUID=\"\" StatusID=\"2\"/>"
      L"<Study StudyUID=\"3\" StatusID=\"40\"/></S>"));
  owner.current = "1";
  control.SelectStudy("1");
  const int next = control.GetNextStatus();
  for (const char* uid : {"", "3", "9.9"}) {
    EXPECT_FALSE(control.SelectStudy(uid)) << uid;
    EXPECT_EQ(control.GetStudyStatus(uid), -1) << uid;
    EXPECT_EQ(control.GetStudyStatusText(uid), L"") << uid;
    TBitmap bitmap;
    EXPECT_FALSE(control.GetStudyStatusIcon(uid, &bitmap, "normal")) << uid;
    // If this call reached the selected study, its status would become 5, leaving no next status
    // and moving the check mark to item 1. The checks after the loop would notice both.
    control.SetStudyStatus(uid, 5);
  }
  EXPECT_EQ(control.GetNextStatus(), next);
  EXPECT_TRUE(control.Popup().Item(0)->Checked());
  EXPECT_TRUE(owner.applied.empty());
}

TEST_F(StudyStatusTest, IconsGivePicturesPerStateAndAMissingOneLeavesNoItem) {
  test::WriteIcon((folder_ / "green.ico").string(), 16, 0x00C000);
  TStudyStatusControl control;
  control.LoadStatuses(Definitions({Definition(L"2", L"plain"), Definition(L"3", L"icon", true, L"green.ico"),
                                    Definition(L"4", L"auto", false, L"green.ico"),
                                    Definition(L"5", L"lost", true, L"missing.ico")}),
                       Folder());
  control.LoadStudyStates(States({{"p", 2}, {"i", 3}, {"a", 4}, {"l", 5}}));
  EXPECT_EQ(control.Popup().GetItemCount(), 2);  // plain and icon; the lost one has no item
  TBitmap bitmap;
  EXPECT_FALSE(control.GetStudyStatusIcon("p", &bitmap, "normal"));
  EXPECT_FALSE(control.GetStudyStatusIcon("l", &bitmap, "normal"));
  EXPECT_EQ(control.GetStudyStatusText("l"), L"Show lost");  // still in the table
  // A status that is not manual has no menu item but still gives its icon for a study.
  ASSERT_TRUE(control.GetStudyStatusIcon("a", &bitmap, "normal"));
  EXPECT_EQ(bitmap.Width(), 16);
  EXPECT_EQ(bitmap.Canvas()->Pixel(8, 8) & 0xFFFFFF, 0x00C000);
  ASSERT_TRUE(control.GetStudyStatusIcon("i", &bitmap, "disabled"));
  // The disabled picture is grey by brightness. The icon is pure green at 192, and green weighs
  // 0.59, so every channel becomes 113 after 113.28 is cut to a whole number.
  const int grey = static_cast<int>(0.59 * 0xC0);
  EXPECT_EQ(bitmap.Canvas()->Pixel(8, 8) & 0xFFFFFF, grey | grey << 8 | grey << 16);
  EXPECT_FALSE(control.GetStudyStatusIcon("i", &bitmap, "hotchecked"));
}

// The names include a space, a leading digit, an empty one and two pairs of duplicates. Each item
// must still get a distinct component name, while the caption keeps the display name and the Tag
// carries the status id.
TEST_F(StudyStatusTest, StatusNamesNeedNotBeIdentifiersNorUnique) {
  test::WriteIcon((folder_ / "s.ico").string(), 16, 0x0000C0);
  TStudyStatusControl control;
  control.LoadStatuses(Definitions({Definition(L"1", L"In Review", true, L"s.ico"), Definition(L"2", L"In Review"),
                                    Definition(L"3", L"2nd-read", true, L"s.ico"), Definition(L"4", L""),
                                    Definition(L"5", L"Same"), Definition(L"6", L"Same")}),
                       Folder());
  ASSERT_EQ(control.Popup().GetItemCount(), 6);
  std::set<std::string> names;
  for (int i = 0; i < 6; ++i) {
    names.insert(control.Popup().Item(i)->Name());
    // The ids run from 1 to 6 in the order of definition, so item i must carry i + 1.
    EXPECT_EQ(control.Popup().Item(i)->Tag, i + 1);
  }
  EXPECT_EQ(names.size(), 6u);
  EXPECT_EQ(control.Popup().Item(0)->Caption(), L"Show In Review");
  EXPECT_EQ(control.Popup().Item(5)->Caption(), L"Show Same");
}

}  // namespace
}  // namespace app
