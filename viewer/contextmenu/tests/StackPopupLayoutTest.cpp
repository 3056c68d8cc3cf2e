// The shapes of the stack context menu: the ordinary and MPR layouts for a table of frame
// states, the print, lossy and key-image groups from the mode and the settings, and the groups
// of the checked tool modes.
#include "platform/com/Library.h"
#include "platform/process/Process.h"
#include "platform/vcl/ShortCuts.h"
#include "viewer/contextmenu/tests/MenuFixture.h"

using namespace menu_test;
using V = std::vector<std::string>;

namespace {

// A group is written together with the divider that closes it, since the layouts end their groups
// that way. "-" stands for a divider in the lists returned by Top and Sub.
const V kRotate = {"imRotate", "-"};
const V kMarks = {"imLocksAndMarks", "-"};

// Puts the parts one after another in the given order and adds no dividers; an empty part, as in a
// row that expects no extra groups, adds nothing.
V Join(std::initializer_list<V> parts) {
  V all;
  for (const V& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The program's own settings file, with the temporary folders and programs it names.
class PrintSettings {
 public:
  // Makes the folder and the tool file first, then fills their paths into the text and writes the
  // settings last, so that the settings never name a tool that is not there yet. The object must
  // live as long as the layouts that are to read the settings.
  explicit PrintSettings(const std::string& sections) {
    // The process number in the name keeps two test programs running at once out of each other's
    // folder.
    const std::string dir = platform::ProgramFolder() + "menu_print_" + std::to_string(platform::CurrentProcessId());
    std::filesystem::create_directories(dir);
    tool_ = std::make_unique<ScratchFile>(dir + "/tool.exe", "x");
    std::string text = sections;
    for (std::string key : {"@TEMP@", "@TOOL@"}) {
      const std::string value = key == "@TEMP@" ? dir + "/temp/" : tool_->Path();
      // Replaces all occurrences, as the print and composer sections both use the two
      // placeholders. The search starts from the beginning after each replacement and ends because
      // the inserted paths do not contain the placeholder themselves.
      for (size_t at = text.find(key); at != std::string::npos; at = text.find(key)) text.replace(at, key.size(), value);
    }
    ini_ = std::make_unique<ScratchFile>(orn_ini::ProgramIniPath(), text);
    dir_ = dir;
  }
  ~PrintSettings() {
    // Both files are given up before the folder that holds the tool is removed, not afterwards by
    // the member destructors.
    ini_.reset();
    tool_.reset();
    // The overload with an error code does not throw when a file is still in use or already gone;
    // an exception leaving a destructor would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

 private:
  std::string dir_;
  std::unique_ptr<ScratchFile> tool_, ini_;
};

// The shortcuts in this and the next text differ from each other, so a test that reads F7 or
// Shift+F9 from an item also knows that it came from the right key.
const char* const kPrint = "[DICOM PRINT]\nTempDIR=@TEMP@\nPrintManager=@TOOL@\nPrintScreenShortCut=Ctrl+P\n";
const char* const kComposer =
    "[COMPOSER]\nTempDIR=@TEMP@\nExecutive=@TOOL@\nShowComposerShortCut=Ctrl+K\nAddImageShortCut=F7\n"
    "AddPageShortCut=F8\nAddRangeShortCut=Shift+F9\nAddStackShortCut=F10\nMarkFirstImageOfRangeShortCut=F9\n";

}  // namespace

TEST_F(MenuTest, OrdinaryLayoutFollowsTheFrameState) {
  // The link entry and its divider stand first, so the row with the hidden link button gets its
  // expectation by skipping two elements.
  const V toolsFull = {"imLinkMode", "-", "imZoomMode", "imVOIMode", "imPanMode", "imNavigatorMode", "imMagnifierMode",
                       "imEdgeEnhancementMode", "imMeasurementMode", "-", "imInverse", "-", "imPaletteMode", "-", "imMPRMode"};
  const struct {
    const char* name;
    // The flags that change between the rows. In the last row MPR is on but not available: the
    // ordinary layout stays, yet the navigator is missing although its flag is set, and so is the
    // MPR entry with its divider.
    bool matrixEnabled, navigator, mprAvailable, mprOn, linkShown;
    V top, tools;
  } cases[] = {
      {"everything", true, true, true, false, true, Join({{"imMatrix", "-", "imTools", "-"}, kRotate, kMarks}), toolsFull},
      {"matrix button hidden", false, true, true, false, true, Join({{"imTools", "-"}, kRotate, kMarks}), toolsFull},
      {"link button hidden", false, true, true, false, false, Join({{"imTools", "-"}, kRotate, kMarks}),
       V(toolsFull.begin() + 2, toolsFull.end())},
      {"MPR down but hidden: no navigator", false, true, false, true, true, Join({{"imTools", "-"}, kRotate, kMarks}),
       {"imLinkMode", "-", "imZoomMode", "imVOIMode", "imPanMode", "imMagnifierMode", "imEdgeEnhancementMode",
        "imMeasurementMode", "-", "imInverse", "-", "imPaletteMode", "-"}},
  };
  // One menu goes through all the rows without being reset, so entries left over from the previous
  // layout would show up in the next comparison.
  for (const auto& c : cases) {
    // Has to come before SetFrameState, which is the call that builds the layout.
    menu_->SetMatrixEnabled(c.matrixEnabled);
    // The flags go by position and are easy to mix up. After the navigator and the two MPR flags,
    // the fifth shows the link button, the sixth enables it, and the last three stand for
    // key-image removal, key images and the session.
    menu_->SetFrameState(c.navigator, c.mprAvailable, c.mprOn, false, c.linkShown, true, false, false, false);
    EXPECT_EQ(Top(), c.top) << c.name;
    EXPECT_EQ(Sub(L"imTools"), c.tools) << c.name;
    // The mark needs MPR to be available as well as on, so it stays off in the last row too.
    EXPECT_FALSE(menu_->IsItemChecked(L"imMPRMode")) << c.name;
  }
  // These two submenus do not depend on the flags varied above, so they are looked at once, after
  // the last row.
  EXPECT_EQ(Sub(L"imRotate"), (V{"imRotateLeft", "imRotateRight", "imFlipHorizontal", "imFlipVertical"}));
  EXPECT_EQ(Sub(L"imLocksAndMarks"), (V{"imSetMark", "imSelectMarks", "imReleaseMarks", "-", "imLock", "imReleaseLocks"}));
}

// With MPR both available and on, the menu takes another shape: the matrix, rotate and mark groups
// are gone, and the projections and slab commands stand in the top level. The tools come in a
// different order and without the navigator, although its flag is set.
TEST_F(MenuTest, MprLayoutHasItsOwnToolsAndProjectionItems) {
  menu_->SetFrameState(true, true, true, false, true, true, false, false, false);
  EXPECT_TRUE(menu_->IsItemChecked(L"imMPRMode"));
  EXPECT_EQ(Top(), (V{"imTools", "-", "imMPRMode", "-", "imMPRAverage", "imMPRAverageWeighted", "imMPRMIP",
                      "imMPRMIPWeighted", "-", "imMPRPosition", "imMPRThickness", "imMPRSlabPointing", "-"}));
  EXPECT_EQ(Sub(L"imTools"),
            (V{"imZoomMode", "imPanMode", "imMagnifierMode", "imMeasurementMode", "imVOIMode", "-", "imPaletteMode"}));
  // The dividers are named in the order they were made, anew for every layout.
  menu_->SetFrameState(true, true, true, false, true, true, false, false, false);
  // Guards the reads of the first and last divider below.
  ASSERT_FALSE(menu_->Dividers().empty());
  // This is the second MPR layout in a row. If the numbering ran on instead of starting over, the
  // first divider would carry a higher number.
  EXPECT_EQ(menu_->Dividers()[0]->Name(), "Divider0");
  EXPECT_EQ(menu_->Dividers().back()->Name(), "Divider" + std::to_string(menu_->Dividers().size() - 1));
}

// The four tool shortcuts are taken as one set, and a key without a value spoils it for the other
// three.
TEST_F(MenuTest, ToolShortCutsComeOnlyWithAllFourKeys) {
  const std::string base = orn_ini::ProgramBaseIniPath();
  {
    // The inner block ends this file's life before the second one is written to the same path.
    ScratchFile file(base, "[MAIN TOOLS]\nZoomShortCut=Z\nVoiShortCut=W\nPanShortCut=P\nNavigationShortCut=N\n");
    // The menu existed before the file, so the keys have to be read during the layout and not just
    // at construction.
    menu_->SetFrameState(true, false, false, false, true, true, false, false, false);
    EXPECT_EQ(Item(L"imZoomMode")->ShortCut, TextToShortCut("Z"));
    EXPECT_EQ(Item(L"imVOIMode")->ShortCut, TextToShortCut("W"));
    EXPECT_EQ(Item(L"imPanMode")->ShortCut, TextToShortCut("P"));
    EXPECT_EQ(Item(L"imNavigatorMode")->ShortCut, TextToShortCut("N"));
    menu_->SetFrameState(true, true, true, false, true, true, false, false, false);
    EXPECT_EQ(Item(L"imMPRPosition")->ShortCut, TextToShortCut("N"));  // the navigation key in MPR
  }
  ScratchFile file(base, "[MAIN TOOLS]\nZoomShortCut=Z\nVoiShortCut=W\nPanShortCut=P\nNavigationShortCut=\n");
  menu_->SetFrameState(true, false, false, false, true, true, false, false, false);
  // Zoom, VOI and pan have valid keys in this second file and had shortcuts from the first. Zero
  // for them shows that a layout clears old shortcuts when the set is incomplete.
  for (const wchar_t* name : {L"imZoomMode", L"imVOIMode", L"imPanMode", L"imNavigatorMode"})
    EXPECT_EQ(Item(name)->ShortCut, 0);
}

// The print, secondary-series, lossy and key-image groups for each mode and state of the
// settings: a stand-alone run (no session number) offers none of them whatever the settings say.
TEST_F(MenuTest, PrintLossyAndKeyImageGroupsBelongToTheSession) {
  const V normalTop = {"imTools", "-", "imRotate", "-", "imLocksAndMarks", "-"};
  const V mprTop = {"imTools", "-", "imMPRMode", "-", "imMPRAverage", "imMPRAverageWeighted", "imMPRMIP",
                    "imMPRMIPWeighted", "-", "imMPRPosition", "imMPRThickness", "imMPRSlabPointing", "-"};
  // Print, composer and secondary series together, so the stand-alone rows cannot lose their
  // groups merely for lack of settings.
  const std::string all =
      std::string(kPrint) + kComposer + "[SECONDARY MPR SERIES]\nAllow=1\nTempDIR=@TEMP@\nShortCut=Ctrl+M\n";
  const struct {
    const char* name;
    int64_t session;     // the command line's session number
    bool sessionFlag;    // what the stack window passes: a session number was given
    std::string settings;
    bool keyImages;      // the key-image settings allow key images
    // Kept apart because the layouts differ: the lossy group appears in the ordinary one alone,
    // and the secondary series in the MPR one alone.
    V normal, mpr;       // what follows the ordinary and the MPR groups
  } cases[] = {
      {"stand-alone, no settings", -1, false, "", false, {}, {}},
      {"stand-alone, every setting valid", -1, false, all, true, {}, {}},
      {"stand-alone, print settings alone", -1, false, kPrint, false, {}, {}},
      {"stand-alone, composer and key images", -1, false, kComposer, true, {}, {}},
      // The lossy and key-image groups follow the window's session flag, print the number.
      {"session flag without a number", -1, true, all, true, {"imLossyPresets", "-", "imKeyImages", "-"},
       {"imKeyImages", "-"}},
      {"session, no settings", 7, true, "", false, {"imDicomPrint", "-", "imLossyPresets", "-"},
       {"imSecondaryMPRSeries", "-", "imDicomPrint", "-"}},
      {"session, key images alone", 7, true, "", true,
       {"imDicomPrint", "-", "imLossyPresets", "-", "imKeyImages", "-"},
       {"imSecondaryMPRSeries", "-", "imDicomPrint", "-", "imKeyImages", "-"}},
      {"session, every setting valid", 7, true, all, true,
       {"imDicomPrint", "-", "imLossyPresets", "-", "imKeyImages", "-"},
       {"imSecondaryMPRSeries", "-", "imDicomPrint", "-", "imKeyImages", "-"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The number is shared by the whole program and not part of the fixture. It is set before the
    // layouts that depend on it.
    app::SessionNumber() = c.session;
    std::unique_ptr<PrintSettings> settings;
    // Lives for one row, so the next one starts without the settings file unless it brings its own
    // text.
    if (!c.settings.empty()) settings = std::make_unique<PrintSettings>(c.settings);
    // The removal flag changes what is inside the key-image submenu, not the top level, so both
    // values must give the same lists.
    for (const bool removal : {false, true}) {
      menu_->SetFrameState(false, false, false, false, true, true, removal, c.keyImages, c.sessionFlag);
      EXPECT_EQ(Top(), Join({normalTop, c.normal}));
      // Second and third flags on gives the MPR layout. Going back and forth on one menu also
      // shows that no group is carried over from one shape to the other.
      menu_->SetFrameState(false, true, true, false, true, true, removal, c.keyImages, c.sessionFlag);
      EXPECT_EQ(Top(), Join({mprTop, c.mpr}));
    }
  }
  // Back to no session, since the value outlives this fixture and would give the following tests
  // print and lossy groups they do not expect.
  app::SessionNumber() = -1;
}

// Checks the contents and states inside the groups, where the table above looks at the top level.
// Each block holds its settings for its own length, and every layout reads what is there at that
// moment.
TEST_F(MenuTest, InASessionThePrintGroupsFollowTheirSettings) {
  const V normalTop = {"imTools", "-", "imRotate", "-", "imLocksAndMarks", "-"};
  app::SessionNumber() = 7;
  {
    // No valid print settings: the print item stands disabled and empty.
    menu_->SetFrameState(false, false, false, false, true, true, false, false, true);
    EXPECT_EQ(Top(), Join({normalTop, {"imDicomPrint", "-", "imLossyPresets", "-"}}));
    EXPECT_FALSE(Item(L"imDicomPrint")->Enabled);
    EXPECT_TRUE(Sub(L"imDicomPrint").empty());
    EXPECT_EQ(Sub(L"imLossyPresets"), (V{"imSetLossless", "-", "imLossyAll", "imLossyStudy", "imLossyStack"}));
  }
  {
    // Composer settings without print settings: the group is enabled, but it has no print-screen
    // entry.
    PrintSettings settings(kComposer);
    menu_->SetFrameState(false, false, false, false, true, true, false, true, true);
    EXPECT_TRUE(Item(L"imDicomPrint")->Enabled);
    EXPECT_EQ(Sub(L"imDicomPrint"), (V{"imDicomPrint_ShowComposer", "-", "imDicomPrint_AddImage", "imDicomPrint_AddPage",
                                       "imDicomPrint_AddRangeBox", "imDicomPrint_AddStack"}));
    // The two range commands sit one level deeper, in a submenu of the print submenu.
    EXPECT_EQ(Sub(L"imDicomPrint_AddRangeBox"), (V{"imDicomPrint_MarkFirstImageOfRange", "imDicomPrint_AddRange"}));
    EXPECT_EQ(Item(L"imDicomPrint_AddImage")->ShortCut, TextToShortCut("F7"));
    EXPECT_EQ(Item(L"imDicomPrint_AddRange")->ShortCut, TextToShortCut("Shift+F9"));
    // Key images are allowed but the removal flag is off, so adding is the one command.
    EXPECT_EQ(Sub(L"imKeyImages"), (V{"imAddKeyImage"}));
  }
  {
    // The previous settings object is gone by now; two at once would write to the same settings
    // file.
    PrintSettings settings(std::string(kPrint) + kComposer +
                           "[SECONDARY MPR SERIES]\nAllow=1\nTempDIR=@TEMP@\nShortCut=Ctrl+M\n");
    menu_->SetFrameState(false, false, false, false, true, true, true, true, true);
    // Print screen goes ahead of the composer commands as soon as the print section is valid.
    EXPECT_EQ(Sub(L"imDicomPrint")[0], "imDicomPrint_PrintScreen");
    EXPECT_EQ(Item(L"imDicomPrint_PrintScreen")->ShortCut, TextToShortCut("Ctrl+P"));
    // With the removal flag on, the remove command joins the add command.
    EXPECT_EQ(Sub(L"imKeyImages"), (V{"imAddKeyImage", "imRemoveKeyImage"}));
    // MPR: the secondary series and the shorter print group.
    menu_->SetFrameState(false, true, true, false, true, true, false, true, true);
    EXPECT_TRUE(Item(L"imSecondaryMPRSeries")->Enabled);
    EXPECT_EQ(Item(L"imSecondaryMPRSeries")->ShortCut, TextToShortCut("Ctrl+M"));
    // The MPR group leaves out the range submenu and the stack command that the ordinary layout
    // offers.
    EXPECT_EQ(Sub(L"imDicomPrint"), (V{"imDicomPrint_PrintScreen", "imDicomPrint_ShowComposer", "-",
                                       "imDicomPrint_AddImage", "imDicomPrint_AddPage"}));
  }
  // Without the series settings the item stands disabled with no shortcut.
  menu_->SetFrameState(false, true, true, false, true, true, false, false, true);
  EXPECT_FALSE(Item(L"imSecondaryMPRSeries")->Enabled);
  // The shortcut Ctrl+M was set by the layout just before, so zero shows that it is taken away
  // again and not merely left unset.
  EXPECT_EQ(Item(L"imSecondaryMPRSeries")->ShortCut, 0);
  app::SessionNumber() = -1;
}

// The top-level groups are inserted by RefreshModeDependentItems after a layout, so each step
// below sets the modes, lays out, refreshes and then reads the result.
TEST_F(MenuTest, ModeGroupsGoBelowTheToolsInTheirOrder) {
  menu_->SetMatrixEnabled(true);
  menu_->SetZoomModeChecked(true);
  menu_->SetMeasurementModeChecked(true);
  menu_->SetPaletteModeChecked(true);
  LayOut();
  menu_->RefreshModeDependentItems();
  const V top = Top();
  // Four entries come first (matrix, divider, tools, divider), then 10 for zoom (nine items and a
  // divider) and 27 for measurement. The slices below need at least these 41.
  ASSERT_GE(top.size(), 4u + 10 + 27);
  EXPECT_EQ(V(top.begin(), top.begin() + 5), (V{"imMatrix", "-", "imTools", "-", "imZoomFitScreen"}));
  // Index 13 is the divider closing the zoom group, and the measurement group starts right after
  // it at 14.
  EXPECT_EQ(top[4 + 9], "-");
  EXPECT_EQ(top[4 + 10], "imMeasurementDensity");
  EXPECT_EQ(V(top.begin() + 4 + 10 + 27, top.end()), Join({kRotate, kMarks}));  // no palette presets: no submenu

  // Zoom in MPR: only fit to window; link adds nothing there.
  menu_->SetMeasurementModeChecked(false);
  // Link is switched on beside zoom, which is still checked, so the one expected group also shows
  // that link is left out in MPR.
  menu_->SetLinkModeChecked(true);
  menu_->SetFrameState(false, true, true, false, true, true, false, false, false);
  menu_->RefreshModeDependentItems();
  const V mpr = Top();
  ASSERT_GE(mpr.size(), 5u);
  EXPECT_EQ(V(mpr.begin(), mpr.begin() + 5), (V{"imTools", "-", "imZoomFitScreen", "-", "imMPRMode"}));
  // Pan in MPR adds nothing either (pan and zoom are radio items of the tools submenu).
  menu_->SetPanModeChecked(true);
  EXPECT_FALSE(menu_->IsItemChecked(L"imZoomMode"));
  menu_->SetFrameState(false, true, true, false, true, true, false, false, false);
  menu_->RefreshModeDependentItems();
  // Index 2 is the place right after the tools and their divider, where a mode group would have
  // gone.
  EXPECT_EQ(Top()[2], "imMPRMode");

  // Link mode with the link button disabled: no link group.
  menu_->SetMatrixEnabled(false);
  menu_->SetZoomModeChecked(false);
  menu_->SetPanModeChecked(false);
  // The sixth flag is off: the link button is shown but disabled. The second call differs from
  // this one in that flag alone.
  menu_->SetFrameState(false, false, false, false, true, false, false, false, false);
  menu_->RefreshModeDependentItems();
  EXPECT_EQ(Top(), Join({{"imTools", "-"}, kRotate, kMarks}));
  menu_->SetFrameState(false, false, false, false, true, true, false, false, false);
  menu_->RefreshModeDependentItems();
  EXPECT_EQ(Top(), Join({{"imTools", "-", "imLinkPresets", "-"}, kRotate, kMarks}));

  // Without "imTools" in the menu the groups go to the top.
  menu_->DetachSubItems(popup_->Items());
  menu_->SetLinkModeChecked(false);
  menu_->SetPanModeChecked(true);
  menu_->SetMPRModeEnabled(true);
  // The MPR mark is cleared so that pan mode adds its group; in MPR it would add nothing.
  Item(L"imMPRMode")->SetChecked(false);
  // Called directly, without a layout before it, as a layout would put the tools entry back.
  menu_->InsertModeDependentItems();
  EXPECT_EQ(Top(), (V{"imOppositePan", "-"}));
}

TEST_F(MenuTest, BlocksAreInsertedAtTheirPositionInTheOrderOfTheTables) {
  // Twelve dividers serve as surroundings, so the block has entries both before and after it.
  for (int i = 0; i < 12; ++i) popup_->Items()->Add(menu_->NewDivider());
  const int next = menu_->InsertMagnifierItems(5);
  // The result is the index just behind the block, where a following block would go: 5 + 19
  // entries = 24. The popup then holds 12 + 19 = 31.
  EXPECT_EQ(next, 24);
  const V top = Top();
  ASSERT_EQ(top.size(), 31u);
  EXPECT_EQ(V(top.begin() + 5, top.begin() + 24),
            (V{"imMagnifier100", "imMagnifier150", "imMagnifier200", "imMagnifier300", "imMagnifier400",
               "imMagnifier500", "imMagnifier1000", "-", "imMagnifierCircle", "imMagnifierRect", "-",
               "imMagnifierOptimized", "-", "imMagnifierSmall", "imMagnifierMedium", "imMagnifierLarge",
               "imMagnifierExtraLarge", "imMagnifierLargest", "-"}));
  // The items and dividers are taken out of the popup before the dividers are freed, so that it
  // does not keep pointers to destroyed ones.
  menu_->DetachSubItems(popup_->Items());
  menu_->FreeDividers();
  for (int i = 0; i < 10; ++i) popup_->Items()->Add(menu_->NewDivider());
  // The measurement block has 27 entries with its dividers: 4 + 27 = 31, and 10 + 27 = 37 in all.
  EXPECT_EQ(menu_->InsertMeasurementItems(4), 31);
  const V measured = Top();
  ASSERT_EQ(measured.size(), 37u);
  EXPECT_EQ(V(measured.begin() + 4, measured.begin() + 31),
            (V{"imMeasurementDensity", "imMeasurementArrow", "imMeasurementDistance", "imMeasurementAngle",
               "imMeasurementAngleBtLines", "imMeasurementEllipse", "imMeasurementRectangle", "imMeasurementPolygon",
               "imMeasurementText", "imMeasurementCallout", "-", "imMeasurementEdit", "imMeasurementCalibrate", "-",
               "imMeasurementHide", "-", "imMeasurementErase", "imMeasurementEraseAll", "-", "imSUVMax", "imSUVMin",
               "imSUVMean", "imSUVStdDev", "-", "imSUVSetAll", "imSUVClear", "-"}));
}

TEST_F(MenuTest, MagnifierChecksShowTheOptions) {
  // Values without an item of their own still mark something. Zoom 150.9 loses its fraction and
  // marks 150, while 99.5 matches no item and falls back to 200. Size 200 marks medium, and shape
  // 2 counts as the circle.
  const struct {
    int32_t size, shape;
    double zoom;
    bool optimized;
    const wchar_t *sizeItem, *shapeItem, *zoomItem;
  } cases[] = {
      {256, 1, 200.0, true, L"imMagnifierMedium", L"imMagnifierCircle", L"imMagnifier200"},
      {200, 2, 150.9, false, L"imMagnifierMedium", L"imMagnifierCircle", L"imMagnifier150"},
      {640, 0, 99.5, true, L"imMagnifierLargest", L"imMagnifierRect", L"imMagnifier200"},
      {128, 0, 1000.0, false, L"imMagnifierSmall", L"imMagnifierRect", L"imMagnifier1000"},
  };
  // The fourteen items of the zoom, shape and size choices. The optimized item is left out because
  // it is an independent switch, checked separately below.
  const wchar_t* const all[] = {L"imMagnifier100", L"imMagnifier150", L"imMagnifier200", L"imMagnifier300",
                                L"imMagnifier400", L"imMagnifier500", L"imMagnifier1000", L"imMagnifierCircle",
                                L"imMagnifierRect", L"imMagnifierSmall", L"imMagnifierMedium", L"imMagnifierLarge",
                                L"imMagnifierExtraLarge", L"imMagnifierLargest"};
  for (const auto& c : cases) {
    SMagnifierOptions& lens = menu_->GetMagnifierOptions();
    // The fields are written directly, not through clicks, so values that no item offers can be
    // tried as well.
    lens.Size = c.size;
    lens.Shape = c.shape;
    lens.Zoom = c.zoom;
    lens.Optimized = c.optimized;
    menu_->SetMagnifierModeChecked(true);
    LayOut();
    menu_->RefreshModeDependentItems();
    for (const wchar_t* name : all) {
      const std::wstring n(name);
      // Exactly three of the fourteen may be marked, one for each choice. The left side is a
      // wstring, so the comparison goes by text and not by pointer.
      const bool expected = n == c.sizeItem || n == c.shapeItem || n == c.zoomItem;
      EXPECT_EQ(menu_->IsItemChecked(name), expected) << Item(name)->Name() << " for size " << c.size;
    }
    EXPECT_EQ(menu_->IsItemChecked(L"imMagnifierOptimized"), c.optimized);
  }
}

TEST_F(MenuTest, LinkGroupShowsTheLinkOptions) {
  SLinkOptions& link = menu_->GetLinkOptions();
  struct Case {
    const char* name;
    bool zoom, voi, pan, spatial, navigation;
    int32_t automated;
    // What the items should show, which is not always the stored option: in the row with automated
    // at -1, navigation is stored as on but its item is unchecked and disabled.
    bool navChecked, navEnabled, autoChecked, autoEnabled, setAll, clearAll;
  };
  // Set All is disabled when all five options are on, and Clear All when all five are off; with
  // navigation alone off both are enabled. The automated item is disabled in the rows where
  // navigation is off, and also where its own value is -1.
  const Case cases[] = {
      {"all set, automated", true, true, true, true, true, 1, true, true, true, true, false, true},
      {"automated -1", true, true, true, true, true, -1, false, false, false, false, false, true},
      {"none set", false, false, false, false, false, 0, false, true, false, false, true, false},
      {"navigation off", true, true, true, true, false, 0, false, true, false, false, true, true},
  };
  menu_->SetLinkModeChecked(true);
  for (const Case& c : cases) {
    link.SetLinkByZoom(c.zoom);
    link.SetLinkByVoi(c.voi);
    link.SetLinkByPan(c.pan);
    link.SetLinkBySpatialTransform(c.spatial);
    link.SetLinkByNavigation(c.navigation);
    link.SetAutomated(c.automated);
    // The options are changed behind the menu's back, so the marks and enabled states are right
    // only after the layout and the refresh.
    LayOut();
    menu_->RefreshModeDependentItems();
    // The submenu has the same entries in all rows; the options affect the states of the items,
    // not which ones are there.
    EXPECT_EQ(Sub(L"imLinkPresets"), (V{"imLinkSetAll", "imLinkClearAll", "-", "imLinkByZoom", "imLinkByVOI",
                                        "imLinkByPan", "imLinkBySpatialTransform", "imLinkByNavigation", "-",
                                        "imLinkAutomated"}))
        << c.name;
    EXPECT_EQ(menu_->IsItemChecked(L"imLinkByZoom"), c.zoom) << c.name;
    EXPECT_EQ(menu_->IsItemChecked(L"imLinkByNavigation"), c.navChecked) << c.name;
    EXPECT_EQ(Item(L"imLinkByNavigation")->Enabled, c.navEnabled) << c.name;
    EXPECT_EQ(menu_->IsItemChecked(L"imLinkAutomated"), c.autoChecked) << c.name;
    EXPECT_EQ(Item(L"imLinkAutomated")->Enabled, c.autoEnabled) << c.name;
    EXPECT_EQ(Item(L"imLinkSetAll")->Enabled, c.setAll) << c.name;
    EXPECT_EQ(Item(L"imLinkClearAll")->Enabled, c.clearAll) << c.name;
  }
}

TEST_F(MenuTest, PresentationStatesStayOutOfMprAndImageMatrix) {
  // One state per line. The DEFAULT line becomes imPSOriginal and the second line imPSItem1.
  const char list[] = "DEFAULT\nLung\n";
  // The length is passed without the closing zero that sizeof counts, so that it is not taken for
  // part of the list.
  ASSERT_TRUE(menu_->FillPresentationStates(list, sizeof list - 1));
  LayOut();
  // The group appears with no tool mode checked; having states is enough in the ordinary layout.
  EXPECT_EQ(Top(), Join({{"imTools", "-", "imPSPresets", "-"}, kRotate, kMarks}));
  EXPECT_EQ(Sub(L"imPSPresets"), (V{"imPSOriginal", "imPSItem1"}));
  LayOut(false, false, false, true);  // a 2 x 1 image matrix
  // The states are still loaded here and in the next step; it is the layout that leaves their
  // group out.
  EXPECT_EQ(Top(), Join({{"imTools", "-"}, kRotate, kMarks}));
  LayOut(false, false, true, false);  // MPR down (hidden button: ordinary layout)
  EXPECT_EQ(Top(), Join({{"imTools", "-"}, kRotate, kMarks}));
}
