// Items made at run time (window/level presets, palette presets, presentation states,
// predefined texts) and the marks that follow the stack window's values.
#include <cmath>

#include "platform/com/Library.h"
#include "platform/process/Process.h"
#include "viewer/contextmenu/PaletteColorPresets.h"
#include "viewer/contextmenu/tests/MenuFixture.h"

using namespace menu_test;
using V = std::vector<std::string>;

namespace {

// A WM_COPYDATA record of UTF-16LE text, cut to `bytes` when given.
struct Utf16Record {
  // Each character goes in as two bytes, low byte first, so L"A" becomes 41 00. Only the low 16
  // bits are kept, so the texts here must stay within one UTF-16 unit per character.
  explicit Utf16Record(const std::wstring& text, int bytes = -1) {
    for (wchar_t c : text) {
      data.push_back(static_cast<uint8_t>(c & 0xFF));
      data.push_back(static_cast<uint8_t>(c >> 8));
    }
    // With `bytes` left at -1 the length is that of the whole text; any other value overrides it,
    // which lets a test end a record in the middle of a character. The record points into `data`
    // and owns nothing, so this object must outlive each use of the record and `data` must not
    // change after this line.
    record = {0x8060, static_cast<uint32_t>(bytes < 0 ? data.size() : static_cast<size_t>(bytes)), data.data()};
  }
  std::vector<uint8_t> data;
  platform::CopyDataStruct record;
};

std::vector<std::wstring> Captions(const std::vector<TTntMenuItem*>& items) {
  std::vector<std::wstring> captions;
  for (const TTntMenuItem* item : items) captions.push_back(item->Caption());
  return captions;
}

// Each row gives the name, then the centre, then the width. The list is cut from the end, so the
// full-range row stays first for counts of 1 and up: Presets(3) is Full Range, Abdomen, Lung. A
// count above 5 would append zeroed rows.
std::vector<VOI_FORM_PRESETS> Presets(int count) {
  std::vector<VOI_FORM_PRESETS> presets{{"Full Range", 0, 0, 0}, {"Abdomen", 40, 400, 0}, {"Lung", -600, 1500, 0},
                                        {"Bone", 300, 1500, 0},     {"Brain", 40, 80, 0}};
  presets.resize(static_cast<size_t>(count));
  return presets;
}

}  // namespace

TEST_F(MenuTest, UserPresetTextBecomesItems) {
  // The first character of a line is the preset's kind and the rest is its name: "0Soft" gives
  // "Soft (Linear)", while "1" has a kind but no name and gets a made-up one. The last line has no
  // line end and so makes no item, which leaves two.
  Utf16Record three(L"0Soft\n1\n2Sigmoid tail");
  menu_->SetUserVOIPresets(&three.record);
  ASSERT_EQ(menu_->UserVOIPresetItems().size(), 2u);
  EXPECT_EQ(Captions(menu_->UserVOIPresetItems()),
            (std::vector<std::wstring>{L"Soft (Linear)", L"Unknown_1 (Lookup Table)"}));
  EXPECT_EQ(menu_->UserVOIPresetItems()[0]->Name(), "imVOIUserPreset0");
  EXPECT_EQ(menu_->UserVOIPresetItems()[1]->Tag, 1);

  // A kind other than the known digits adds no suffix, so "XAbc" becomes plain "Abc". An empty
  // line still makes an item, as does a kind without a name.
  Utf16Record odd(L"XAbc\n\nZ\n");
  menu_->SetUserVOIPresets(&odd.record);
  EXPECT_EQ(Captions(menu_->UserVOIPresetItems()), (std::vector<std::wstring>{L"Abc", L"Unknown_1", L"Unknown_2"}));

  // Seven bytes are three whole characters and half of the line end. The odd byte must not be read
  // as a character. Such a record still counts as a list, so it empties the old one, unlike the
  // zero-length record below.
  Utf16Record cut(L"0ab\n", 7);  // three characters: no line end, no item
  menu_->SetUserVOIPresets(&cut.record);
  EXPECT_TRUE(menu_->UserVOIPresetItems().empty());

  // One item is put in first, so that the two calls after it can be seen to leave the list alone.
  Utf16Record again(L"0A\n");
  menu_->SetUserVOIPresets(&again.record);
  Utf16Record empty(L"", 0);
  menu_->SetUserVOIPresets(&empty.record);
  menu_->SetUserVOIPresets(nullptr);
  EXPECT_EQ(menu_->UserVOIPresetItems().size(), 1u);  // nothing usable: the old list stays
}

TEST_F(MenuTest, FixedPresetsAndTheirChecks) {
  const auto one = Presets(1);
  menu_->SetFixedVOIPresets(one.data(), 1);
  ASSERT_EQ(menu_->FixedVOIPresetItems().size(), 1u);
  EXPECT_TRUE(menu_->FixedVOIPresetItems()[0]->Checked()) << "count 1: only the full-range item, checked";
  EXPECT_EQ(menu_->FixedVOIPresetItems()[0]->Name(), "imVOIFullRangePreset");

  const auto five = Presets(5);
  menu_->SetFixedVOIPresets(five.data(), 5);
  menu_->SetFixedVOIPresets(five.data(), 0);  // no presets: the old items stay
  const auto& fixed = menu_->FixedVOIPresetItems();
  ASSERT_EQ(fixed.size(), 5u);
  EXPECT_EQ(fixed[2]->Name(), "imVOIDefaultPreset2");
  // PresetOf leads from a menu item back to its preset row; index 3 is "Bone", with centre 300.
  EXPECT_EQ(TsgStackPopup::PresetOf(fixed[3])->WindowCenter, 300);

  Utf16Record users(L"0a\n0b\n0c\n0d\n0e\n");
  menu_->SetUserVOIPresets(&users.record);
  const auto& user = menu_->UserVOIPresetItems();
  // The first argument picks the user or the fixed list, the second is the index in it, and the
  // third says whether to click the item too. Marking a user preset takes the mark from the
  // full-range item, which is how the menu later knows that no fixed preset is in force.
  menu_->CheckVOIPreset(true, 3, false);
  for (size_t i = 0; i < user.size(); ++i) EXPECT_EQ(user[i]->Checked(), i == 3);
  EXPECT_FALSE(fixed[0]->Checked());
  // A fixed preset is marked together with the full-range item, so two fixed items are checked at
  // once, and the user marks are cleared.
  menu_->CheckVOIPreset(false, 2, false);  // the engine's 0x8061 with wParam 0, lParam 2
  EXPECT_TRUE(fixed[0]->Checked());
  EXPECT_TRUE(fixed[2]->Checked());
  for (const TTntMenuItem* item : user) EXPECT_FALSE(item->Checked());
  user[1]->SetChecked(true);
  menu_->CheckVOIPreset(false, -1, true);  // out of range: only the user marks go
  EXPECT_FALSE(user[1]->Checked());
  EXPECT_TRUE(fixed[2]->Checked());

  // The default presets follow the window given while the full-range item is marked, which
  // keeps its own mark; under a user preset (full range unmarked) none is marked.
  struct Case {
    // The width comes first here, as in SetFixedVOIPresetChecks, while the rows in Presets give
    // the centre first: {400, 40} is the window of "Abdomen", 40, 400.
    double width, centre;
    bool user;
    std::vector<bool> marks;  // fixed[0], fixed[1] (C 40, W 400), fixed[2] (C -600, W 1500)
  };
  const Case cases[] = {
      {400.0, 40.0, false, {true, true, false}},     // a default preset's window
      {400.5, 40.0, false, {true, false, false}},    // changed by hand: no default preset
      {1500.0, -600.0, false, {true, false, true}},  // another default preset
      {0.0, 0.0, false, {true, false, false}},       // no window known yet
      {400.0, 40.0, true, {false, false, false}},    // a user preset in force
  };
  // CheckVOIPreset has to run first, because SetFixedVOIPresetChecks goes by the mark on the
  // full-range item. Index 0 is the full-range item itself when `user` is false, so a mark on a
  // default preset can only come from the window. The marks of the case before must be cleared as
  // well: 400.5 after 400.0 unmarks item 1.
  for (const Case& c : cases) {
    menu_->CheckVOIPreset(c.user, 0, false);
    menu_->SetFixedVOIPresetChecks(c.width, c.centre);
    for (size_t i = 0; i < c.marks.size(); ++i)
      EXPECT_EQ(fixed[i]->Checked(), c.marks[i]) << "item " << i << " at W " << c.width << " C " << c.centre
                                                 << " user " << c.user;
  }
  // The engine's 0x8061 with wParam 0 and lParam 2, then the marks against the window: the
  // third item is checked with the first, and a window that is not its own clears it again.
  menu_->CheckVOIPreset(false, 2, false);
  menu_->SetFixedVOIPresetChecks(1500.0, -600.0);
  EXPECT_TRUE(fixed[0]->Checked());
  EXPECT_TRUE(fixed[2]->Checked());
  menu_->CheckVOIPreset(false, 2, false);
  menu_->SetFixedVOIPresetChecks(400.0, 40.0);
  EXPECT_TRUE(fixed[0]->Checked());
  EXPECT_TRUE(fixed[1]->Checked());
  EXPECT_FALSE(fixed[2]->Checked());
  // A user preset chosen in the menu unmarks the full-range item, and with it the defaults,
  // until a fixed one is in force again.
  user[0]->Click();
  menu_->SetFixedVOIPresetChecks(400.0, 40.0);
  for (size_t i = 0; i < fixed.size(); ++i) EXPECT_FALSE(fixed[i]->Checked()) << "item " << i;
  menu_->CheckVOIPreset(false, 0, false);
  menu_->SetFixedVOIPresetChecks(400.0, 40.0);
  EXPECT_TRUE(fixed[1]->Checked()) << "the engine's word: a fixed preset in force again";
  // With the full-range item alone there is nothing to mark, and its mark stays.
  menu_->SetFixedVOIPresets(one.data(), 1);
  menu_->CheckVOIPreset(true, 0, false);
  // The lone item starts out checked, and the user preset marked just before has cleared that. A
  // 0, 0 window equals the full-range row's own numbers, yet it must not bring the mark back.
  menu_->SetFixedVOIPresetChecks(0.0, 0.0);
  EXPECT_FALSE(menu_->FixedVOIPresetItems()[0]->Checked());
}

TEST_F(MenuTest, PresetClicksRaiseTheirEventsInOrder) {
  const auto three = Presets(3);
  menu_->SetFixedVOIPresets(three.data(), 3);
  Utf16Record users(L"0a\n0b\n");
  menu_->SetUserVOIPresets(&users.record);
  // The three handlers write to one list, so the test sees the order between kinds of event and
  // not only that each was raised.
  std::vector<std::string> events;
  menu_->OnMenuVoiFullRange = [&](TObject* s) { events.push_back("full " + static_cast<TTntMenuItem*>(s)->Name()); };
  menu_->OnMenuVoiDefaultPreset = [&](TObject* s) { events.push_back("default " + static_cast<TTntMenuItem*>(s)->Name()); };
  menu_->OnMenuVoiUserPreset = [&](TObject* s) { events.push_back("user " + static_cast<TTntMenuItem*>(s)->Name()); };
  // A click on a user preset raises one event, moves the mark to that item and unmarks the
  // full-range item.
  menu_->UserVOIPresetItems()[1]->Click();
  EXPECT_FALSE(menu_->FixedVOIPresetItems()[0]->Checked());
  EXPECT_TRUE(menu_->UserVOIPresetItems()[1]->Checked());
  // One click on a default preset raises two events, the full-range one first and then its own. A
  // handler for the full range therefore also runs when a default preset is chosen, and must
  // expect the second event to follow.
  menu_->FixedVOIPresetItems()[2]->Click();
  EXPECT_EQ(events, (V{"user imVOIUserPreset1", "full imVOIFullRangePreset", "default imVOIDefaultPreset2"}));
  EXPECT_TRUE(menu_->FixedVOIPresetItems()[0]->Checked());
  EXPECT_FALSE(menu_->UserVOIPresetItems()[1]->Checked());
  // The engine's report of a fixed preset may click it, as the user's choice.
  events.clear();
  // With the third argument true the call goes through the same click, so it raises the same pair
  // of events, here for item 1. With false, as in the test above, the marks are set without a
  // click.
  menu_->CheckVOIPreset(false, 1, true);
  EXPECT_EQ(events, (V{"full imVOIFullRangePreset", "default imVOIDefaultPreset1"}));
}

TEST_F(MenuTest, VoiGroupAndUserBlockAreReplacedInPlace) {
  const auto three = Presets(3);
  menu_->SetFixedVOIPresets(three.data(), 3);
  // The mode is checked before the layout and refresh, since the refresh adds the items that
  // belong to the mode in force.
  menu_->SetVOIModeChecked(true);
  LayOut();
  menu_->RefreshModeDependentItems();
  const V laid = Top();
  // The full-range item stands at index 3, the default presets at 5 and 6 and the closing divider
  // at 7. The offsets used below are counted from this layout.
  EXPECT_EQ(V(laid.begin(), laid.begin() + 8), (V{"imTools", "-", "-", "imVOIFullRangePreset", "-",
                                                 "imVOIDefaultPreset1", "imVOIDefaultPreset2", "-"}));
  Utf16Record first(L"0a\n0b\n0c\n");
  menu_->SetUserVOIPresets(&first.record);
  menu_->RefreshUserVOIPresetItems();
  const V withUsers = Top();
  // The user block goes in at index 7, before the closing divider: its own named divider, then
  // three items, which moves the closing divider from 7 to 11.
  EXPECT_EQ(V(withUsers.begin() + 5, withUsers.begin() + 12), (V{"imVOIDefaultPreset1", "imVOIDefaultPreset2", "imVOIDivider1",
                                                         "imVOIUserPreset0", "imVOIUserPreset1", "imVOIUserPreset2", "-"}));
  // A second list while the menu stays open replaces the block; what follows stays.
  Utf16Record second(L"0x\n");
  menu_->SetUserVOIPresets(&second.record);
  menu_->RefreshUserVOIPresetItems();
  const V top = Top();
  // The block shrinks from four entries to two, so the closing divider is now at index 9. A
  // leftover of the first list would stand there instead.
  EXPECT_EQ(V(top.begin() + 7, top.begin() + 10), (V{"imVOIDivider1", "imVOIUserPreset0", "-"}));
  // Counted from the end, so the check does not depend on the size of the user block.
  EXPECT_EQ(V(top.end() - 4, top.end()), (V{"imRotate", "-", "imLocksAndMarks", "-"}));
  // The next layout drops the user block.
  LayOut();
  EXPECT_EQ(popup_->Items()->IndexOf(Item(L"imVOIDivider1")), -1);

  // One fixed preset only: a divider and the full-range item.
  const auto one = Presets(1);
  menu_->SetFixedVOIPresets(one.data(), 1);
  LayOut();
  menu_->RefreshModeDependentItems();
  const V single = Top();
  EXPECT_EQ(V(single.begin(), single.begin() + 5), (V{"imTools", "-", "-", "imVOIFullRangePreset", "imRotate"}));
}

TEST_F(MenuTest, ZoomMarksFollowTheBands) {
  // The cases show a band of half a percent on either side of the item's factor, with the lower
  // edge in it and the upper edge out: 0.495 marks 50 and 1.004 marks 100, but 1.005 marks
  // nothing. NaN compares false with any bound, so it marks nothing either.
  const struct {
    double factor;
    const wchar_t* checked;
  } cases[] = {{1.0, L"imZoom100"},  {1.004, L"imZoom100"}, {1.005, nullptr},     {0.495, L"imZoom50"},
               {0.75, nullptr},      {10.0, L"imZoom1000"}, {2.9999, L"imZoom300"}, {std::nan(""), nullptr}};
  // All eight items are looked at for each factor, so a mark left from the case before is caught:
  // 1.005 has to clear the mark that 1.004 set, although no other item takes it over.
  const wchar_t* const items[] = {L"imZoom50",  L"imZoom100", L"imZoom150", L"imZoom200",
                                  L"imZoom300", L"imZoom400", L"imZoom500", L"imZoom1000"};
  menu_->SetZoomModeChecked(true);
  LayOut();
  menu_->RefreshModeDependentItems();  // in the menu, as the radio rules apply there
  for (const auto& c : cases) {
    menu_->SetZoomItems(c.factor);
    for (const wchar_t* name : items)
      EXPECT_EQ(menu_->IsItemChecked(name), c.checked && std::wstring(c.checked) == name)
          << Item(name)->Name() << " at " << c.factor;
  }
  // A name that no item has reads as unchecked.
  EXPECT_FALSE(menu_->IsItemChecked(L"no such item"));
}

TEST_F(MenuTest, PresentationStateListBecomesRadioItems) {
  const struct {
    const char* name;
    // Held as a string with its length, because one case has a NUL inside the data and a plain C
    // string would end there.
    std::string data;
    std::vector<std::wstring> captions;  // after "Original"
    std::vector<intptr_t> tags;
  } cases[] = {
      {"DEFAULT first", std::string("DEFAULT\nLung\nBone\n"), {L"Lung", L"Bone"}, {1, 2}},
      // The tag is the state's index in the engine's list, so a first state other than
      // "DEFAULT" shares the original's tag 0.
      {"no DEFAULT", std::string("Lung\nBone\n"), {L"Lung", L"Bone"}, {0, 1}},
      {"two empty names", std::string("DEFAULT\n\n\n"), {L"unknown #1", L"unknown #2"}, {1, 2}},
      {"no final LF", std::string("DEFAULT\nLung\nLast"), {L"Lung", L"Last"}, {1, 2}},
      {"final NUL", std::string("DEFAULT\nLung\n\0", 14), {L"Lung", L"unknown #1"}, {1, 2}},
      {"ANSI text", std::string("DEFAULT\nS\xE9quence\n"), {L"S\u00E9quence"}, {1}},
  };
  for (const auto& c : cases) {
    // A leading "DEFAULT" gets no item of its own but uses up index 0, so "Lung" after it has tag
    // 1. Text after the last line end counts as a name here, unlike in the user presets. In the
    // "final NUL" case the 14 bytes are 8 for "DEFAULT" and its line end, 5 for "Lung" and its
    // line end, and the NUL, which reads as an empty name. It becomes "unknown #1" with tag 2, so
    // that number counts the unnamed states and not the index.
    ASSERT_TRUE(menu_->FillPresentationStates(c.data.data(), static_cast<uint32_t>(c.data.size()))) << c.name;
    const auto& items = menu_->PresentationStateItems();
    // The extra item is "Original". A wrong size has to stop the test, as the loop below indexes
    // up to this size.
    ASSERT_EQ(items.size(), c.captions.size() + 1) << c.name;
    EXPECT_EQ(items[0]->Name(), "imPSOriginal");
    EXPECT_EQ(items[0]->Caption(), L"Original");
    EXPECT_EQ(items[0]->Tag, 0);
    for (size_t i = 0; i < c.captions.size(); ++i) {
      EXPECT_EQ(items[i + 1]->Caption(), c.captions[i]) << c.name;
      EXPECT_EQ(items[i + 1]->Tag, c.tags[i]) << c.name;
      // The name is numbered by place in the menu and not by tag: without "DEFAULT", "Lung" is
      // "imPSItem1" but has tag 0.
      EXPECT_EQ(items[i + 1]->Name(), "imPSItem" + std::to_string(i + 1));
      EXPECT_TRUE(items[i + 1]->RadioItem);
    }
  }
  // A record is read only within its length, also when the last name runs to its end.
  const char buffer[] = "DEFAULT\nLungXXXXXXXX";
  // Twelve bytes are the 8 of "DEFAULT" with its line end and the 4 of "Lung"; the X characters
  // after them must not show up in the caption.
  ASSERT_TRUE(menu_->FillPresentationStates(buffer, 12));
  EXPECT_EQ(menu_->PresentationStateItems().back()->Caption(), L"Lung");
  // A null pointer or a zero length is refused with false, and the two items of the last good list
  // remain.
  EXPECT_FALSE(menu_->FillPresentationStates(nullptr, 5));
  EXPECT_FALSE(menu_->FillPresentationStates(buffer, 0));
  EXPECT_EQ(menu_->PresentationStateItems().size(), 2u);
}

TEST_F(MenuTest, PresentationStateSelectionAndClicks) {
  // No list has been filled yet, so there is nothing to match and the answer is -1.
  EXPECT_EQ(menu_->SelectPresentationStateItem(L"Lung"), -1);
  const std::string list = "DEFAULT\nLung\nB&one\nHead\n";
  menu_->FillPresentationStates(list.data(), static_cast<uint32_t>(list.size()));
  // This is read again after the list has been refilled twice below, so it relies on
  // PresentationStateItems giving the live list and not a copy.
  const auto& items = menu_->PresentationStateItems();
  LayOut();
  EXPECT_EQ(menu_->SelectPresentationStateItem(L"Bone"), 2);  // "&" left out of the caption
  EXPECT_EQ(menu_->GetCheckedPresentationStateIndex(), 2);
  // The comparison is case-sensitive, and a failed search answers -1.
  EXPECT_EQ(menu_->SelectPresentationStateItem(L"bone"), -1);
  // Names are compared as 8-bit text: a character the code page lacks matches its stand-in.
  const std::string accented = "DEFAULT\n\x3F\n";
  menu_->FillPresentationStates(accented.data(), static_cast<uint32_t>(accented.size()));
  // U+4E2D turns into "?" in a code page that lacks it, which is the name just listed at index 1.
  EXPECT_EQ(menu_->SelectPresentationStateItem(L"\u4E2D"), 1);
  menu_->FillPresentationStates(list.data(), static_cast<uint32_t>(list.size()));
  // The refill made new items, and the radio rule checked below works among the entries of one
  // submenu, so they are laid out again first.
  LayOut();
  // A null name selects "Original", which is index 0.
  EXPECT_EQ(menu_->SelectPresentationStateItem(nullptr), 0);
  EXPECT_TRUE(items[0]->Checked());
  EXPECT_FALSE(items[2]->Checked());  // radio siblings in "imPSPresets"

  menu_->CheckPresentationStateItem(3);
  EXPECT_EQ(menu_->GetCheckedPresentationStateIndex(), 3);
  // The list holds "Original" and three states, so 3 is the last valid index and 4 the first one
  // past it.
  menu_->CheckPresentationStateItem(4);  // the item count: nothing changes
  EXPECT_EQ(menu_->GetCheckedPresentationStateIndex(), 3);

  std::vector<std::string> events;
  menu_->OnMenuPresentationState = [&](TObject* s) { events.push_back("state " + std::to_string(static_cast<TTntMenuItem*>(s)->Tag)); };
  menu_->OnMenuPresentationStateOriginal = [&](TObject*) { events.push_back("original"); };
  // A click on a state moves the mark and raises the state event with the item's tag. "Original"
  // raises its own event only, so a handler need not tell it apart by tag 0.
  items[1]->Click();
  EXPECT_EQ(menu_->GetCheckedPresentationStateIndex(), 1);
  items[0]->Click();
  EXPECT_EQ(events, (V{"state 1", "original"}));
  EXPECT_EQ(menu_->GetCheckedPresentationStateIndex(), 0);
}

TEST_F(MenuTest, PalettePresetItemsAreOwnerDrawnThroughTheEvents) {
  ORN_gui_impl::TanPaletteColorPresetSet<256> set;
  menu_->SetPaletteColorPresets(set);
  menu_->SetPaletteModeChecked(true);
  LayOut();
  menu_->RefreshModeDependentItems();
  EXPECT_EQ(popup_->Items()->IndexOf(Item(L"imPalettePresets")), -1);  // no presets: no submenu

  // Two hex digits for each of the 256 entries of a channel.
  const std::string hex(512, 'F');
  // The process number in the name keeps test runs that go on side by side from overwriting each
  // other's file.
  ScratchFile file(platform::ProgramFolder() + "palette_menu_" + std::to_string(platform::CurrentProcessId()) + ".ini",
                   "[Hot]\nR-Channel-Data=" + hex + "\nG-Channel-Data=" + hex + "\nB-Channel-Data=" + hex +
                       "\n[Cold]\nR-Channel-Data=" + hex + "\nG-Channel-Data=" + hex + "\nB-Channel-Data=" + hex + "\n");
  ASSERT_TRUE(set.LoadFromFile(file.Path()));
  // The loaded set is handed over again, followed by the same layout and refresh that gave no
  // submenu for the empty set.
  menu_->SetPaletteColorPresets(set);
  LayOut();
  menu_->RefreshModeDependentItems();
  const V top = Top();
  EXPECT_EQ(V(top.begin(), top.begin() + 4), (V{"imTools", "-", "imPalettePresets", "-"}));
  EXPECT_EQ(Sub(L"imPalettePresets"), (V{"imPaletteColorPreset1", "imPaletteColorPreset2"}));
  TTntMenuItem* cold = menu_->PalettePresetItems()[1];
  // Tags count from 0 and names from 1, so the second preset is "imPaletteColorPreset2" with tag
  // 1. Its section name ends up in the hint.
  EXPECT_EQ(cold->Tag, 1);
  EXPECT_EQ(cold->Hint, L"Cold");
  EXPECT_FALSE(cold->RadioItem);
  int drawn = 0, measured = 0;
  TObject* chosen = nullptr;
  menu_->OnMenuDrawItem = [&](TObject*, TCanvas*, const TRect&, TOwnerDrawState) { ++drawn; };
  menu_->OnMenuMeasureItem = [&](TObject*, TCanvas*, int& w, int& h) {
    ++measured;
    w = 100;
    h = 18;
  };
  menu_->OnMenuPalettePreset = [&](TObject* s) { chosen = s; };
  TCanvas canvas;
  int w = 0, h = 0;
  // No menu is painted in this test, so the item's own events are called by hand. Each has to
  // reach the handler set on the menu, and the measured size has to come back through the
  // references: `w` goes from 0 to 100.
  cold->OnMeasureItem(cold, &canvas, w, h);
  cold->OnAdvancedDrawItem(cold, &canvas, Rect(0, 0, 100, 18), 0);
  cold->Click();
  EXPECT_EQ(drawn, 1);
  EXPECT_EQ(measured, 1);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(chosen, cold);
}

TEST_F(MenuTest, PredefinedTextsComeFromAnXmlFile) {
  // An empty path and a missing file both pass quietly and make no items.
  menu_->FillPredefinedTexts("");
  menu_->FillPredefinedTexts(platform::ProgramFolder() + "no_such_texts.xml");
  EXPECT_TRUE(menu_->PredefinedTextItems().empty());
  // Property pages on disk are UTF-16LE with a byte-order mark.
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("<?xml version=\"1.0\"?><texts><a value=\"Left\" caption=\"L\"/><b value=\"Right\"/>"
                            "<c/></texts>")) {
    // A zero high byte after each character gives UTF-16LE only because the text is plain ASCII.
    utf16 += c;
    utf16 += '\0';
  }
  ScratchFile file(platform::ProgramFolder() + "texts_" + std::to_string(platform::CurrentProcessId()) + ".xml", utf16);
  menu_->FillPredefinedTexts(file.Path());
  // The caption attribute comes first, then the value, and an element with neither gets "text":
  // `a` shows L, `b` shows Right and `c` shows text. The element names play no part.
  ASSERT_EQ(Captions(menu_->PredefinedTextItems()), (std::vector<std::wstring>{L"L", L"Right", L"text"}));
  EXPECT_EQ(menu_->PredefinedTextItems()[2]->Name(), "imPredefinedText3");
  ScratchFile broken(platform::ProgramFolder() + "broken_" + std::to_string(platform::CurrentProcessId()) + ".xml", "<a");
  // A file that cannot be parsed leaves the three earlier items in place.
  menu_->FillPredefinedTexts(broken.Path());
  EXPECT_EQ(menu_->PredefinedTextItems().size(), 3u);
}

TEST_F(MenuTest, MeasurementMarksFollowTheEngine) {
  const struct {
    // Codes without an item, such as 5 and 11, clear the marks. The last case is a signed byte
    // 0xFF widened to 32 bits, 0xFFFFFFFF, which must also match nothing.
    uint32_t code;
    const wchar_t* item;
  } cases[] = {{0, L"imMeasurementDistance"}, {9, L"imMeasurementArrow"}, {10, L"imMeasurementPolygon"},
               {6, L"imMeasurementDensity"},  {5, nullptr},           {11, nullptr},
               {static_cast<uint32_t>(static_cast<int8_t>(0xFF)), nullptr}};
  const wchar_t* const kinds[] = {L"imMeasurementDensity",  L"imMeasurementArrow",     L"imMeasurementDistance",
                                  L"imMeasurementAngle",    L"imMeasurementAngleBtLines", L"imMeasurementEllipse",
                                  L"imMeasurementRectangle", L"imMeasurementText",     L"imMeasurementCallout",
                                  L"imMeasurementPolygon"};
  for (const auto& c : cases) {
    menu_->SetMeasurementType(c.code);
    for (const wchar_t* name : kinds)
      EXPECT_EQ(menu_->IsItemChecked(name), c.item && std::wstring(c.item) == name) << c.code;
  }
  menu_->SetMeasurementType(3);
  // The argument becomes the enabled state of the erase item: true enables it here and false
  // disables it below.
  menu_->ClearMeasurementType(true);
  for (const wchar_t* name : kinds) EXPECT_FALSE(menu_->IsItemChecked(name));
  EXPECT_TRUE(Item(L"imMeasurementErase")->Enabled);
  menu_->ClearMeasurementType(false);
  EXPECT_FALSE(Item(L"imMeasurementErase")->Enabled);

  // While measurements are hidden, "erase all" is disabled even though some are present. Once the
  // hide item is unchecked, the same call enables it.
  Item(L"imMeasurementHide")->SetChecked(true);
  menu_->SetMeasurementsPresent(true);
  EXPECT_TRUE(Item(L"imMeasurementHide")->Enabled);
  EXPECT_TRUE(Item(L"imMeasurementHide")->Checked());
  EXPECT_FALSE(Item(L"imMeasurementEraseAll")->Enabled);
  Item(L"imMeasurementHide")->SetChecked(false);
  menu_->SetMeasurementsPresent(true);
  EXPECT_TRUE(Item(L"imMeasurementEraseAll")->Enabled);
  Item(L"imMeasurementHide")->SetChecked(true);
  // With no measurements left, the hide item is both unchecked and disabled, so a later set of
  // measurements does not start out hidden.
  menu_->SetMeasurementsPresent(false);
  EXPECT_FALSE(Item(L"imMeasurementHide")->Checked());
  EXPECT_FALSE(Item(L"imMeasurementHide")->Enabled);
  EXPECT_FALSE(Item(L"imMeasurementEraseAll")->Enabled);

  // The order is minimum, maximum, mean, standard deviation. Neighbouring values differ, so two
  // swapped neighbours would show.
  menu_->SetStatisticsItems(true, false, true, false);
  EXPECT_TRUE(menu_->IsItemChecked(L"imSUVMin"));
  EXPECT_FALSE(menu_->IsItemChecked(L"imSUVMax"));
  EXPECT_TRUE(menu_->IsItemChecked(L"imSUVMean"));
  EXPECT_FALSE(menu_->IsItemChecked(L"imSUVStdDev"));
}

TEST_F(MenuTest, RebuildingRunTimeItemsWhileTheyAreShownLeavesNoDanglingEntries) {
  const auto three = Presets(3);
  menu_->SetFixedVOIPresets(three.data(), 3);
  menu_->SetVOIModeChecked(true);
  LayOut();
  menu_->RefreshModeDependentItems();
  const int before = popup_->Items()->Count();
  const auto two = Presets(2);
  menu_->SetFixedVOIPresets(two.data(), 2);  // the shown items leave the menu with their records
  // The three old preset items go at once, while the dividers around them stay. The two new items
  // are not in the menu until the next layout and refresh, so the count drops by the full 3.
  EXPECT_EQ(popup_->Items()->Count(), before - 3);
  LayOut();
  menu_->RefreshModeDependentItems();
  // The same place as with three presets: full range at 3, a divider at 4, the first default
  // preset at 5.
  EXPECT_EQ(popup_->Items()->IndexOf(menu_->FixedVOIPresetItems()[1]), 5);
}
