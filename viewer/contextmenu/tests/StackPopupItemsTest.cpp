// The fixed items of the stack context menu and the routing of their clicks to the events.
#include <array>

#include "platform/vcl/Forms.h"
#include "platform/vcl/tests/ShownMenus.h"
#include "viewer/contextmenu/tests/MenuFixture.h"

using namespace menu_test;

namespace {

// The names expected in the item map straight after construction. The first test compares this
// list's length with the map's size, so an item added to or dropped from the menu must be changed
// here too, and a name written twice would break that comparison. The detach test and the
// unassigned-event test walk the same list, so a name the map does not know would hand the latter
// a null item to click.
const char* const kAllItems[] = {
    "imLinkSetAll", "imLinkClearAll", "imLinkByZoom", "imLinkByVOI", "imLinkByPan", "imLinkBySpatialTransform",
    "imLinkByNavigation", "imLinkAutomated", "imZoomFitScreen", "imZoom50", "imZoom100", "imZoom150", "imZoom200",
    "imZoom300", "imZoom400", "imZoom500", "imZoom1000", "imOppositePan", "imMagnifier100", "imMagnifier150",
    "imMagnifier200", "imMagnifier300", "imMagnifier400", "imMagnifier500", "imMagnifier1000", "imMagnifierCircle",
    "imMagnifierRect", "imMagnifierOptimized", "imMagnifierSmall", "imMagnifierMedium", "imMagnifierLarge",
    "imMagnifierExtraLarge", "imMagnifierLargest", "imMeasurementDensity", "imMeasurementArrow",
    "imMeasurementDistance", "imMeasurementAngle", "imMeasurementAngleBtLines", "imMeasurementEllipse",
    "imMeasurementRectangle", "imMeasurementText", "imMeasurementCallout", "imMeasurementCalibrate",
    "imMeasurementEdit", "imMeasurementPolygon", "imMeasurementPredefined", "imMeasurementPredefinedDialog",
    "imSUVStdDev", "imSUVMean", "imSUVMin", "imSUVMax", "imSUVClear", "imSUVSetAll", "imMeasurementHide",
    "imMeasurementErase", "imMeasurementEraseAll", "imMPRThickness", "imMPRPosition", "imMPRSlabPointing", "imMPRMIP",
    "imMPRMIPWeighted", "imMPRAverage", "imMPRAverageWeighted", "imTools", "imLinkMode", "imZoomMode", "imVOIMode",
    "imPanMode", "imMagnifierMode", "imEdgeEnhancementMode", "imMeasurementMode", "imNavigatorMode", "imInverse",
    "imPaletteMode", "imMatrix", "imPalettePresets", "imLinkPresets", "imVOIPresets", "imPSPresets", "imMPRMode",
    "imRotate", "imRotateLeft", "imRotateRight", "imFlipHorizontal", "imFlipVertical", "imLocksAndMarks", "imSetMark",
    "imSelectMarks", "imReleaseMarks", "imDicomPrint", "imDicomPrint_PrintScreen", "imDicomPrint_ShowComposer",
    "imDicomPrint_AddImage", "imDicomPrint_AddPage", "imDicomPrint_AddStack", "imDicomPrint_AddRangeBox",
    "imDicomPrint_MarkFirstImageOfRange", "imDicomPrint_AddRange", "imSecondaryMPRSeries", "imLock", "imReleaseLocks",
    "imLossyPresets", "imSetLossless", "imLossyAll", "imLossyStudy", "imLossyStack", "imKeyImages", "imAddKeyImage",
    "imRemoveKeyImage", "imVOIDivider1"};

// Widens byte by byte without decoding, which is right for the ASCII item names used here and
// would garble UTF-8 text.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

}  // namespace

TEST_F(MenuTest, ConstructionMakesTheHundredAndTenItemsOutsideTheMenu) {
  // Construction makes the items but leaves the popup empty; they come into it when a layout is
  // run.
  EXPECT_EQ(popup_->Items()->Count(), 0);
  EXPECT_TRUE(popup_->OwnerDraw);
  // Together with the lookups below, this equality shows that the map holds exactly the listed
  // names: none is missing and there is no extra one. It is an ASSERT because the later checks
  // mean little with a different set.
  ASSERT_EQ(menu_->ItemMap().size(), std::size(kAllItems));
  for (const char* name : kAllItems) {
    TTntMenuItem* item = menu_->ItemByName(Wide(name));
    ASSERT_NE(item, nullptr) << name;
    // The map is searched by a wide name while the component keeps a narrow one, so the two
    // spellings are compared here.
    EXPECT_EQ(item->Name(), name);
    // Owner and parent are separate things: the popup owns the item as a component from the start,
    // while the parent stays null until a layout puts the item under a menu or submenu.
    EXPECT_EQ(item->Owner(), popup_.get()) << name;
    EXPECT_EQ(item->Parent(), nullptr) << name;
    EXPECT_EQ(item->ShortCut, 0) << name;
    EXPECT_EQ(item->GroupIndex, 0) << name;  // every radio item of the menu is in group 0
    EXPECT_FALSE(item->HasBitmap()) << name;
  }
  // Exact, case-sensitive lookup; a failed lookup adds nothing.
  EXPECT_EQ(menu_->ItemByName(L"imlinksetall"), nullptr);
  // Compared again after the failed lookup, because a lookup through a map's operator[] would have
  // left a null entry behind and made the map one larger.
  EXPECT_EQ(menu_->ItemMap().size(), std::size(kAllItems));
}

// Samples the starting state of the items, with rows chosen to cover the different mixes of flags.
// Among the measurement kinds Distance starts checked and Density does not; among the MPR
// projections the weighted MIP starts checked and the plain MIP does not. Other tests rely on
// these starting marks.
TEST_F(MenuTest, ItemsCarryTheFlagsTagsAndStatesOfTheTable) {
  const struct {
    const wchar_t* name;
    bool radio, autoCheck, checked, enabled;
    // For the zoom items the tag repeats the number in the name, 50 for imZoom50 and 1000 for
    // imZoom1000. Fit to screen has -1, which cannot be mistaken for a zoom value, and the rows
    // without a zoom value have 0.
    intptr_t tag;
  } cases[] = {
      {L"imZoomFitScreen", false, false, false, true, -1},
      {L"imZoom50", true, false, false, true, 50},
      {L"imZoom1000", true, false, false, true, 1000},
      {L"imOppositePan", false, true, false, true, 0},
      {L"imMagnifierOptimized", true, true, false, true, 0},
      {L"imMeasurementDistance", false, false, true, true, 0},
      {L"imMeasurementDensity", false, false, false, true, 0},
      {L"imMPRMIPWeighted", false, true, true, true, 0},
      {L"imMPRMIP", false, true, false, true, 0},
      {L"imZoomMode", true, true, false, true, 0},
      {L"imLinkMode", false, false, false, true, 0},
      {L"imInverse", false, true, false, true, 0},
      {L"imLocksAndMarks", false, false, false, true, 0},
      {L"imVOIDivider1", false, false, false, true, 0},
  };
  for (const auto& c : cases) {
    TTntMenuItem* item = Item(c.name);
    EXPECT_EQ(item->RadioItem, c.radio) << item->Name();
    EXPECT_EQ(item->AutoCheck, c.autoCheck) << item->Name();
    EXPECT_EQ(item->Checked(), c.checked) << item->Name();
    EXPECT_EQ(item->Enabled, c.enabled) << item->Name();
    EXPECT_EQ(item->Tag, c.tag) << item->Name();
  }
  // These commands start disabled and need a state from outside before they can be used. A test
  // that clicks one of them has to enable it first, directly or through a call such as
  // SetMeasurementsPresent.
  for (const wchar_t* name : {L"imMeasurementCalibrate", L"imMeasurementEdit", L"imMeasurementHide", L"imMeasurementErase",
                              L"imMeasurementEraseAll", L"imLossyPresets", L"imSetLossless", L"imLossyAll",
                              L"imLossyStudy", L"imLossyStack"})
    EXPECT_FALSE(Item(name)->Enabled) << Item(name)->Name();
  // In a menu caption a single ampersand marks the access key, so the doubled one is what displays
  // as "Lock & Mark".
  EXPECT_EQ(Item(L"imLocksAndMarks")->Caption(), L"Lock && Mark");
  // This separator is a fixed, named item found through the map, unlike the dividers made anew for
  // a layout.
  EXPECT_TRUE(Item(L"imVOIDivider1")->IsLine());
}

// The four values count as one set. With Min, Max and Mean at 1 and StdDev at -1 nothing is
// checked, not even the three good ones. Within a complete set zero means unchecked and a positive
// number means checked, so Max=2 gives the same mark as 1.
TEST_F(MenuTest, StatisticsChecksFollowTheBaseIniOnlyWhenAllFourValuesRead) {
  const std::string base = orn_ini::ProgramBaseIniPath();
  const struct {
    const char* name;
    const char* text;  // nullptr: no file
    bool min, max, mean, stdDev;
  } cases[] = {
      {"no Base.ini", nullptr, false, false, false, false},
      {"no keys", "[OTHER]\nA=1\n", false, false, false, false},
      {"only Min", "[MEASUREMENT STATISTICS]\nMin=1\nMax=0\nMean=0\nStdDev=0\n", true, false, false, false},
      {"all", "[MEASUREMENT STATISTICS]\nMin=1\nMax=2\nMean=1\nStdDev=1\n", true, true, true, true},
      {"negative StdDev", "[MEASUREMENT STATISTICS]\nMin=1\nMax=1\nMean=1\nStdDev=-1\n", false, false, false, false},
  };
  for (const auto& c : cases) {
    // Declared outside the if so that the file stays in place until the end of the pass, while the
    // menu below is built and looked at. A row with a null text leaves the pointer empty and the
    // file absent.
    std::unique_ptr<ScratchFile> file;
    if (c.text) file = std::make_unique<ScratchFile>(base, c.text);
    // A new popup and menu are made for each row, after the file is written, because the marks are
    // looked at right after construction and the fixture's own menu was built before any of these
    // files existed. The popup is declared first and so outlives the menu that holds its address.
    TTntPopupMenu popup(nullptr);
    TsgStackPopup menu(&popup);
    EXPECT_EQ(menu.IsItemChecked(L"imSUVMin"), c.min) << c.name;
    EXPECT_EQ(menu.IsItemChecked(L"imSUVMax"), c.max) << c.name;
    EXPECT_EQ(menu.IsItemChecked(L"imSUVMean"), c.mean) << c.name;
    EXPECT_EQ(menu.IsItemChecked(L"imSUVStdDev"), c.stdDev) << c.name;
  }
}

// Detaching takes the items out of their parents at every depth without destroying them, which is
// what allows the same items to be arranged again by the next layout.
TEST_F(MenuTest, DetachingAfterALayoutEmptiesEverySubmenuAndKeepsEveryItem) {
  menu_->SetMatrixEnabled(true);
  LayOut(true, true);
  // Without something in the submenu beforehand, the zero counts below would hold even if
  // detaching did nothing.
  ASSERT_GT(Item(L"imTools")->Count(), 0);
  // The call is given the root items, yet entries of nested submenus such as imTools must come off
  // too.
  menu_->DetachSubItems(popup_->Items());
  EXPECT_EQ(popup_->Items()->Count(), 0);
  for (const char* name : kAllItems) {
    TTntMenuItem* item = menu_->ItemByName(Wide(name));
    ASSERT_NE(item, nullptr) << name;
    // Both ends of the link are checked: the submenu no longer lists its children, and the child
    // no longer names a parent.
    EXPECT_EQ(item->Count(), 0) << name;
    EXPECT_EQ(item->Parent(), nullptr) << name;
  }
}

// Every fixed item with a click handler reaches its event, with the item as sender.
TEST_F(MenuTest, EveryClickReachesItsEvent) {
  TsgStackPopup& m = *menu_;
  // The order of the rows matters. A measurement type clicked while hiding is on also raises the
  // hide event, so the type rows stand before imMeasurementHide; placed after it they would record
  // two events and fail the count of one.
  const struct {
    const wchar_t* name;
    // A pointer to a data member names the event slot without an object. Applied as m.*(c.event),
    // it gives both the slot to fill and the address to compare.
    TNotifyEvent TsgStackPopup::*event;
  } cases[] = {
      {L"imLinkSetAll", &TsgStackPopup::OnMenuLink},
      {L"imLinkByNavigation", &TsgStackPopup::OnMenuLink},
      {L"imZoomFitScreen", &TsgStackPopup::OnMenuZoom},
      {L"imZoom300", &TsgStackPopup::OnMenuZoom},
      {L"imMagnifierLarge", &TsgStackPopup::OnMenuMagnifier},
      {L"imMeasurementAngle", &TsgStackPopup::OnMenuMeasurementType},
      {L"imMeasurementPolygon", &TsgStackPopup::OnMenuMeasurementType},
      {L"imMeasurementCalibrate", &TsgStackPopup::OnMenuCalibrate},
      {L"imMeasurementEdit", &TsgStackPopup::OnMenuEditText},
      {L"imMeasurementHide", &TsgStackPopup::OnMenuMeasurementHide},
      {L"imMeasurementErase", &TsgStackPopup::OnMenuMeasurementErase},
      {L"imMeasurementEraseAll", &TsgStackPopup::OnMenuMeasurementEraseAll},
      {L"imMPRThickness", &TsgStackPopup::OnMenuMprThickness},
      {L"imMPRPosition", &TsgStackPopup::OnMenuMprPosition},
      {L"imMPRSlabPointing", &TsgStackPopup::OnMenuMprSlabPointing},
      {L"imMPRAverage", &TsgStackPopup::OnMenuMprProjection},
      {L"imLinkMode", &TsgStackPopup::OnMenuToolMode},
      {L"imNavigatorMode", &TsgStackPopup::OnMenuToolMode},
      {L"imPaletteMode", &TsgStackPopup::OnMenuToolMode},
      {L"imMatrix", &TsgStackPopup::OnMenuMatrix},
      {L"imMPRMode", &TsgStackPopup::OnMenuMpr},
      {L"imRotateLeft", &TsgStackPopup::OnMenuRotateFlip},
      {L"imFlipVertical", &TsgStackPopup::OnMenuRotateFlip},
      {L"imSetMark", &TsgStackPopup::OnMenuMarks},
      {L"imReleaseMarks", &TsgStackPopup::OnMenuMarks},
      {L"imDicomPrint_PrintScreen", &TsgStackPopup::OnMenuPrintScreen},
      {L"imDicomPrint_ShowComposer", &TsgStackPopup::OnMenuShowComposer},
      {L"imDicomPrint_AddImage", &TsgStackPopup::OnMenuAddImage},
      {L"imDicomPrint_AddPage", &TsgStackPopup::OnMenuAddPage},
      {L"imDicomPrint_AddStack", &TsgStackPopup::OnMenuAddStack},
      {L"imDicomPrint_MarkFirstImageOfRange", &TsgStackPopup::OnMenuMarkFirstImageOfRange},
      {L"imDicomPrint_AddRange", &TsgStackPopup::OnMenuAddRange},
      {L"imSecondaryMPRSeries", &TsgStackPopup::OnMenuSecondaryMprSeries},
      {L"imLock", &TsgStackPopup::OnMenuLocks},
      {L"imReleaseLocks", &TsgStackPopup::OnMenuLocks},
      {L"imSetLossless", &TsgStackPopup::OnMenuSetLossless},
      {L"imLossyAll", &TsgStackPopup::OnMenuLossyAll},
      {L"imLossyStudy", &TsgStackPopup::OnMenuLossyStudy},
      {L"imLossyStack", &TsgStackPopup::OnMenuLossyStack},
      {L"imAddKeyImage", &TsgStackPopup::OnMenuAddKeyImage},
      {L"imRemoveKeyImage", &TsgStackPopup::OnMenuRemoveKeyImage},
  };
  // Holds the address of the event that fired and the sender it was given. The address tells the
  // events apart even though all handlers have the same body.
  std::vector<std::pair<const TNotifyEvent*, TObject*>> raised;
  for (const auto& c : cases) {
    TNotifyEvent& event = m.*(c.event);
    // The capture of the local reference refers to the menu's own member, so it stays valid after
    // this pass ends. Several rows share an event, for example OnMenuZoom; the later assignment
    // replaces a handler that records the same address, so the repetition changes nothing.
    event = [&raised, &event](TObject* sender) { raised.emplace_back(&event, sender); };
  }
  // A second loop, started when all the handlers are in place, so that a click which also raised
  // another event of the table would be noticed.
  for (const auto& c : cases) {
    TTntMenuItem* item = Item(c.name);
    // Some rows start disabled, such as imMeasurementCalibrate and imLossyAll, and clicks of
    // earlier rows can disable others. A disabled item ignores its click, so it is enabled right
    // before it.
    item->Enabled = true;
    raised.clear();
    item->Click();
    // Must stop the test on failure, since the next two lines read the first record.
    ASSERT_EQ(raised.size(), 1u) << item->Name();
    EXPECT_EQ(raised[0].first, &(m.*(c.event))) << item->Name();
    EXPECT_EQ(raised[0].second, item) << item->Name();
  }
  // Items that only hold a submenu do nothing.
  for (const wchar_t* name : {L"imTools", L"imRotate", L"imDicomPrint", L"imPSPresets", L"imVOIPresets"}) {
    // Cleared for each name, so that a failure points at the item just clicked and not at an
    // earlier one.
    raised.clear();
    Item(name)->Click();
    EXPECT_TRUE(raised.empty());
  }
}

TEST_F(MenuTest, UnassignedEventsAreSkippedAndDisabledItemsDoNothing) {
  // The walk goes over disabled items and submenu holders too, and leaves marks and options
  // changed. That does not reach other tests, because each one gets a fixture of its own.
  for (const char* name : kAllItems) menu_->ItemByName(Wide(name))->Click();  // nothing assigned: no crash
  int zooms = 0;
  // Assigned after the walk, so the counter takes in the one click below and not the zoom clicks
  // of the walk. With a handler in place, a count of zero can come only from the disabled state.
  menu_->OnMenuZoom = [&](TObject*) { ++zooms; };
  Item(L"imZoom100")->Enabled = false;
  Item(L"imZoom100")->Click();
  EXPECT_EQ(zooms, 0);
}

// These events carry the resulting check states instead of a sender. Opposite pan starts unchecked
// and checks itself on a click, so the first click passes true and the second false.
TEST_F(MenuTest, OppositePanAndStatisticsPassTheirChecks) {
  std::vector<bool> pans;
  menu_->OnMenuOppositePan = [&](bool on) { pans.push_back(on); };
  Item(L"imOppositePan")->Click();
  Item(L"imOppositePan")->Click();
  EXPECT_EQ(pans, (std::vector<bool>{true, false}));

  std::vector<std::array<bool, 4>> statistics;
  menu_->OnMenuStatistics = [&](bool min, bool max, bool mean, bool sd) { statistics.push_back({min, max, mean, sd}); };
  // Starts with the second and fourth values set. The click on Min turns on the first and passes
  // on all four, giving true, true, false, true; Clear and Set All then pass four equal values
  // whatever came before.
  menu_->SetStatisticsItems(false, true, false, true);
  Item(L"imSUVMin")->Click();
  Item(L"imSUVClear")->Click();
  Item(L"imSUVSetAll")->Click();
  ASSERT_EQ(statistics.size(), 3u);
  EXPECT_EQ(statistics[0], (std::array<bool, 4>{true, true, false, true}));
  EXPECT_EQ(statistics[1], (std::array<bool, 4>{false, false, false, false}));
  EXPECT_EQ(statistics[2], (std::array<bool, 4>{true, true, true, true}));
  // The items themselves follow Set All, not just the values handed to the event.
  EXPECT_TRUE(menu_->IsItemChecked(L"imSUVStdDev"));
}

TEST_F(MenuTest, MeasurementTypeClickLeavesOneKindAndEndsHiding) {
  // Both handlers write into one list, so that the order between the two events can be checked as
  // well as their number.
  std::vector<std::string> order;
  menu_->OnMenuMeasurementType = [&](TObject* s) { order.push_back("type " + static_cast<TTntMenuItem*>(s)->Name()); };
  menu_->OnMenuMeasurementHide = [&](TObject* s) {
    // The check is read at the moment of the call. "hide off" therefore shows that the mark was
    // already cleared when the handler ran, which a handler reading the item depends on.
    order.push_back(std::string("hide ") + (static_cast<TTntMenuItem*>(s)->Checked() ? "on" : "off"));
  };
  Item(L"imMeasurementDistance")->Click();  // already checked: stays the only one
  EXPECT_TRUE(menu_->IsItemChecked(L"imMeasurementDistance"));
  // Hide starts disabled and would ignore its click; reporting that measurements exist makes it
  // usable.
  menu_->SetMeasurementsPresent(true);
  Item(L"imMeasurementHide")->Click();
  EXPECT_TRUE(menu_->IsItemChecked(L"imMeasurementHide"));
  // While measurements are hidden neither erase command is offered, so nothing invisible can be
  // erased from the menu.
  EXPECT_FALSE(Item(L"imMeasurementErase")->Enabled);
  EXPECT_FALSE(Item(L"imMeasurementEraseAll")->Enabled);
  // Drops the records of the Distance and Hide clicks, leaving those of the Arrow click alone.
  order.clear();
  Item(L"imMeasurementArrow")->Click();
  // Hiding ends first and the type is reported second, so the type handler already finds the hide
  // mark off.
  EXPECT_EQ(order, (std::vector<std::string>{"hide off", "type imMeasurementArrow"}));
  EXPECT_FALSE(menu_->IsItemChecked(L"imMeasurementHide"));
  EXPECT_TRUE(Item(L"imMeasurementErase")->Enabled);
  EXPECT_TRUE(Item(L"imMeasurementEraseAll")->Enabled);
  // Adds one for each checked kind over the ten kinds. Distance was checked by default, so a click
  // on Arrow that failed to clear it would give 2.
  int checked = 0;
  for (const wchar_t* name : {L"imMeasurementDensity", L"imMeasurementArrow", L"imMeasurementDistance",
                              L"imMeasurementAngle", L"imMeasurementAngleBtLines", L"imMeasurementEllipse",
                              L"imMeasurementRectangle", L"imMeasurementText", L"imMeasurementCallout",
                              L"imMeasurementPolygon"})
    checked += menu_->IsItemChecked(name);
  EXPECT_EQ(checked, 1);
  // After this click there is nothing left to hide or erase, and all three commands go back to
  // disabled without a further call.
  Item(L"imMeasurementEraseAll")->Click();
  for (const wchar_t* name : {L"imMeasurementHide", L"imMeasurementErase", L"imMeasurementEraseAll"})
    EXPECT_FALSE(Item(name)->Enabled);
}

TEST_F(MenuTest, LinkItemsChangeTheLinkOptions) {
  // A reference to the menu's own options, not a copy: the effect of each click below is read
  // through it without asking the menu again.
  SLinkOptions& link = menu_->GetLinkOptions();
  link.SetLinkByZoom(false);
  link.SetLinkByNavigation(false);
  // Set All leaves out navigation while its item is disabled. The first call turns on the other
  // four options and leaves navigation off; after enabling the item the same click includes it.
  Item(L"imLinkByNavigation")->Enabled = false;
  Item(L"imLinkSetAll")->Click();
  EXPECT_TRUE(link.LinkByZoom() && link.LinkByVoi() && link.LinkByPan() && link.LinkBySpatialTransform());
  EXPECT_FALSE(link.LinkByNavigation());
  Item(L"imLinkByNavigation")->Enabled = true;
  Item(L"imLinkSetAll")->Click();
  EXPECT_TRUE(link.LinkByNavigation());
  // Pan was turned on by Set All, so a single click toggles it off.
  Item(L"imLinkByPan")->Click();
  EXPECT_FALSE(link.LinkByPan());
  Item(L"imLinkClearAll")->Click();
  EXPECT_FALSE(link.LinkByZoom() || link.LinkByVoi() || link.LinkByPan() || link.LinkBySpatialTransform() ||
               link.LinkByNavigation());
  // Setting the check by hand gives a known start: the first click clears it and stores 0, the
  // second sets it and stores 1.
  Item(L"imLinkAutomated")->SetChecked(true);
  Item(L"imLinkAutomated")->Click();
  EXPECT_FALSE(Item(L"imLinkAutomated")->Checked());
  EXPECT_EQ(link.Automated(), 0);
  Item(L"imLinkAutomated")->Click();
  EXPECT_EQ(link.Automated(), 1);
}

TEST_F(MenuTest, MagnifierItemsSetOneOptionEach) {
  SMagnifierOptions& lens = menu_->GetMagnifierOptions();
  Item(L"imMagnifierCircle")->Click();
  // The shape is stored as 1 for the circle and 0 for the rectangle. The next two lines show that
  // a shape click leaves the default size of 256 and zoom of 200 alone.
  EXPECT_EQ(lens.GetShape(), 1);
  EXPECT_EQ(lens.GetSize(), 256);
  EXPECT_EQ(lens.GetZoom(), 200.0);
  Item(L"imMagnifierRect")->Click();
  EXPECT_EQ(lens.GetShape(), 0);
  Item(L"imMagnifierLargest")->Click();
  Item(L"imMagnifier1000")->Click();
  // Size and zoom were chosen by two clicks in a row, and the second did not disturb the first.
  EXPECT_EQ(lens.GetSize(), 640);
  EXPECT_EQ(lens.GetZoom(), 1000.0);
  const bool optimized = lens.IsOptimized();
  // No layout has run in this test, so the check is brought into step with the option by hand.
  // From there each click flips the option, and two clicks bring back the starting value whichever
  // it was.
  Item(L"imMagnifierOptimized")->SetChecked(optimized);
  Item(L"imMagnifierOptimized")->Click();
  EXPECT_EQ(lens.IsOptimized(), !optimized);
  Item(L"imMagnifierOptimized")->Click();
  EXPECT_EQ(lens.IsOptimized(), optimized);
}

// Covers items whose repeated click must not behave like a plain toggle, and items whose click
// clears the mark of another.
TEST_F(MenuTest, MprAndLossyItemsKeepTheirMarks) {
  int thickness = 0;
  menu_->OnMenuMprThickness = [&](TObject*) { ++thickness; };
  Item(L"imMPRThickness")->Click();
  Item(L"imMPRThickness")->Click();  // already checked: nothing
  EXPECT_EQ(thickness, 1);
  EXPECT_TRUE(menu_->IsItemChecked(L"imMPRThickness"));

  Item(L"imMPRAverage")->Click();
  EXPECT_TRUE(menu_->IsItemChecked(L"imMPRAverage"));
  // The weighted MIP is the projection checked at construction, so its cleared mark shows that the
  // choice moved and that two projections are not marked together.
  EXPECT_FALSE(menu_->IsItemChecked(L"imMPRMIPWeighted"));
  Item(L"imMPRAverage")->Click();  // a click on the checked projection keeps it
  EXPECT_TRUE(menu_->IsItemChecked(L"imMPRAverage"));

  Item(L"imMPRMode")->Click();
  EXPECT_TRUE(menu_->IsItemChecked(L"imMPRMode"));

  // The mark is set by hand to give Release Marks something to clear; releasing also ends the
  // selection.
  Item(L"imSelectMarks")->SetChecked(true);
  Item(L"imReleaseMarks")->Click();
  EXPECT_FALSE(menu_->IsItemChecked(L"imSelectMarks"));

  // Both start disabled and would ignore the clicks below.
  for (const wchar_t* name : {L"imSetLossless", L"imLossyStudy"}) Item(name)->Enabled = true;
  Item(L"imSetLossless")->Click();
  EXPECT_TRUE(menu_->IsItemChecked(L"imSetLossless"));
  Item(L"imLossyStudy")->Click();
  // Choosing a lossy scope takes the mark away from lossless, since the two contradict each other.
  EXPECT_FALSE(menu_->IsItemChecked(L"imSetLossless"));
}

// The magnifier block and the zoom items stand side by side in the top level while both
// modes are checked: neither clears the other's marks.
// All radio items are in group 0: a click may clear the other marks of the top level, but the
// next layout marks the magnifier block again from the options the clicks changed.
TEST_F(MenuTest, MagnifierMarksFollowTheOptionsAtEveryLayout) {
  menu_->SetMagnifierModeChecked(true);
  // The block comes in with the refresh after the layout, so both calls are needed. The ASSERT
  // leaves only the lambda, not the test, and confirms that the magnifier items really stand in
  // the top level, where the shared radio group can affect them.
  auto layOut = [this] {
    LayOut();
    menu_->RefreshModeDependentItems();
    ASSERT_GE(popup_->Items()->IndexOf(Item(L"imMagnifier200")), 0);
  };
  layOut();
  // The default options give these marks: zoom 200, the circle, size 256 as medium, and optimized.
  for (const wchar_t* name : {L"imMagnifier200", L"imMagnifierCircle", L"imMagnifierMedium", L"imMagnifierOptimized"})
    EXPECT_TRUE(menu_->IsItemChecked(name)) << Item(name)->Name();
  Item(L"imMagnifierRect")->Click();
  layOut();
  Item(L"imMagnifier400")->Click();
  layOut();
  // Medium and optimized were never clicked, yet they must still be marked beside the clicked zoom
  // and shape. The marks therefore come from the options and not from what the radio group left
  // standing.
  for (const wchar_t* name : {L"imMagnifier400", L"imMagnifierRect", L"imMagnifierMedium", L"imMagnifierOptimized"})
    EXPECT_TRUE(menu_->IsItemChecked(name)) << Item(name)->Name();
  for (const wchar_t* name : {L"imMagnifier200", L"imMagnifierCircle"})
    EXPECT_FALSE(menu_->IsItemChecked(name)) << Item(name)->Name();
}

// A click through the shown Qt menu takes the same road as the user's.
TEST_F(MenuTest, ClicksInTheShownMenuRaiseTheEvents) {
  TForm form(nullptr);
  form.SetBounds(100, 100, 300, 200);
  form.Show();
  // Both settings are needed for the items clicked below: the matrix entry is left out unless
  // enabled, and the zoom entries stand in the top level only with zoom mode checked.
  menu_->SetMatrixEnabled(true);
  menu_->SetZoomModeChecked(true);
  LayOut();
  menu_->RefreshModeDependentItems();
  std::vector<std::string> events;
  menu_->OnMenuZoom = [&](TObject* s) { events.push_back("zoom " + static_cast<TTntMenuItem*>(s)->Name()); };
  menu_->OnMenuMatrix = [&](TObject*) { events.push_back("matrix"); };
  menu_->OnMenuRotateFlip = [&](TObject* s) { events.push_back("rotate " + static_cast<TTntMenuItem*>(s)->Name()); };
  menu_->Popup(150, 150);
  // The click helpers work on the menu on screen, so the test cannot go on unless the popup was
  // really shown.
  ASSERT_NE(popup_->Shown(), nullptr);
  ClickShownItem(popup_.get(), Item(L"imZoom150"));
  // Lets the queued messages of the click run before the menu is opened again for the next one.
  Application->ProcessMessages();
  menu_->Popup(150, 150);
  ClickShownItem(popup_.get(), Item(L"imMatrix"));
  Application->ProcessMessages();
  menu_->Popup(150, 150);
  // The flip item lies in a submenu, which has to be open before its entry has a place on screen
  // and can be clicked.
  ASSERT_TRUE(OpenShownSubmenu(popup_.get(), Item(L"imRotate")));
  Application->ProcessMessages();
  TRect rect;
  EXPECT_TRUE(ShownItemRect(popup_.get(), Item(L"imFlipHorizontal"), rect));
  ClickShownItem(popup_.get(), Item(L"imFlipHorizontal"));
  Application->ProcessMessages();
  // Compared once at the end, so an event that came twice, late or out of order would show.
  EXPECT_EQ(events, (std::vector<std::string>{"zoom imZoom150", "matrix", "rotate imFlipHorizontal"}));
}

// The engine's records may rebuild run-time items while the menu is on screen: an entry of
// a destroyed item is neither drawn nor clicked, and the new items show at the next opening.
TEST_F(MenuTest, ItemsRebuiltWhileTheMenuIsShownAreNotClicked) {
  TForm form(nullptr);
  form.SetBounds(100, 100, 300, 200);
  form.Show();
  const std::vector<VOI_FORM_PRESETS> presets{{"Full Range", 0, 0, 0}, {"Lung", -600, 1500, 0}};
  menu_->SetFixedVOIPresets(presets.data(), 2);
  menu_->SetVOIModeChecked(true);
  // The layout runs inside OnPopup, so each opening arranges the items that exist at that moment.
  // That is how the second opening gets the preset items made by the second SetFixedVOIPresets
  // call.
  popup_->OnPopup = [this](TObject*) {
    LayOut();
    menu_->RefreshModeDependentItems();
  };
  int defaults = 0;
  menu_->OnMenuVoiDefaultPreset = [&](TObject*) { ++defaults; };
  menu_->Popup(150, 150);
  // Kept beyond the item's life on purpose. After the presets are set again this address serves
  // just to find the old entry on screen, and must not be dereferenced here.
  TTntMenuItem* old = menu_->FixedVOIPresetItems()[1];
  TRect rect;
  // Proves that the old entry was on screen before the rebuild; otherwise the missing event below
  // would say nothing.
  ASSERT_TRUE(ShownItemRect(popup_.get(), old, rect));
  menu_->SetFixedVOIPresets(presets.data(), 2);  // the shown items are destroyed
  Application->ProcessMessages();               // the shown entries repaint
  ClickShownItem(popup_.get(), old);
  Application->ProcessMessages();
  // Zero means that the click reached neither the destroyed item nor its replacement.
  EXPECT_EQ(defaults, 0);
  menu_->Popup(150, 150);
  // The item is fetched again, since the rebuild replaced the objects in the list; index 1 is the
  // "Lung" preset as before.
  ClickShownItem(popup_.get(), menu_->FixedVOIPresetItems()[1]);
  Application->ProcessMessages();
  EXPECT_EQ(defaults, 1);
}
