// The study box's tools with real widgets: the navigator's positions and auto-repeat, the
// wheel-navigation block, the lossy switch and its prompt, attachments, key images, status
// and the GUI settings from the pages.
#include <gtest/gtest.h>

#include "gui/startup/tests/PagesRecord.h"
#include "gui/startup/tests/StartupFiles.h"
#include "browser/studies/TFrameStudyBox.h"
#include "browser/studies/tests/FakeTiles.h"
#include "platform/resources/ResourceModule.h"
#include "platform/vcl/tests/MessageBoxAnswers.h"

namespace ORN_browser::test {
namespace {

// Every box built here talks to the same fake_ host, and the stack-info closure reads images_ and
// modalities_ from the fixture. Each MakeBox call replaces those two vectors, so a second box
// changes what an earlier one would be told. The boxes are locals of the tests and die before
// these members.
class StudyBoxToolsTest : public ::testing::Test {
 protected:
  // Each entry of images is one stack and its value is that stack's image count, so {3, 0, 2}
  // gives three tiles, the middle one empty. A lossyState of -1 hides the lossy button, 0 shows it
  // up and 1 shows it down.
  std::unique_ptr<TFrameStudyBox> MakeBox(std::vector<int> images, int lossyState = -1,
                                          std::vector<const char*> modalities = {}) {
    images_ = images;
    modalities_ = modalities;
    auto box = std::make_unique<TFrameStudyBox>(nullptr, lossyState, static_cast<int>(images.size()), 3, L"MR Head",
                                                &fake_.host);
    box->OnExpanded = [] {};
    box->OnCollapsed = [] {};
    box->OnGetStackInfo = [this](int key, int stack, STACK_INFO_INIT_STRUCT& info) {
      // The modality list may be shorter than the image list; stacks past its end count as CT.
      const char* modality = stack < static_cast<int>(modalities_.size()) ? modalities_[static_cast<size_t>(stack)] : "CT";
      info = Describe(key, stack, images_.at(static_cast<size_t>(stack)), modality);
      return true;
    };
    return box;
  }
  // Each box adds its own tile set to the host, so the default 0 is the set of the first box made
  // in the test, not the latest.
  FakeTileSet& Set(int i = 0) { return *fake_.sets.at(static_cast<size_t>(i)); }
  // Shows tile `i` with its window on image `current`.
  void ShowTile(int i, int current) {
    Set().At(i)->shown = true;
    Set().At(i)->current = current;
  }

  FakeHost fake_;
  std::vector<int> images_;
  std::vector<const char*> modalities_;
};

// The zero-based index runs over the images of all tiles: with {3, 0, 2}, 0 to 2 fall in tile 0,
// and 3 and 4 in tile 2, because the empty tile 1 takes up no positions.
TEST_F(StudyBoxToolsTest, NavigatorPositionsRunOverTheTilesInOrder) {
  auto box = MakeBox({3, 0, 2});
  box->Expand();
  struct Case {
    int index;
    bool found;
    int tile, image;
  };
  for (const Case& c : {Case{0, true, 0, 0}, Case{1, true, 0, 1}, Case{2, true, 0, 2}, Case{3, true, 2, 0},
                        Case{4, true, 2, 1}, Case{5, false, -7, -7}, Case{-1, false, -7, -7}}) {
    // The -7 start values show that a failed lookup, past the end or negative, leaves both outputs
    // untouched.
    int tile = -7, image = -7;
    EXPECT_EQ(box->LocateNavigatorPosition(c.index, tile, image), c.found) << c.index;
    EXPECT_EQ(tile, c.tile) << c.index;
    EXPECT_EQ(image, c.image) << c.index;
  }
  // Moving the thumb shows the image: positions 4 and 5 are tile 2's images 0 and 1.
  box->TrackBarStadyNavigator->SetPosition(5);
  // The track bar counts from 1 while the lookup counts from 0, so thumb position 5 is index 4,
  // which is image 1 of tile 2.
  EXPECT_EQ(Set().At(2)->wentTo.back(), 1);
  EXPECT_EQ(Set().At(2)->shownCalls.back(), true);
  EXPECT_EQ(box->LastNavigatorStack(), 2);
  EXPECT_EQ(box->LastNavigatorImage(), 1);
  EXPECT_TRUE(Set().At(1)->wentTo.empty());
}

// Positions are 1-based over the whole box. With {3, 6} the second tile starts at 3 + 1 = 4.
TEST_F(StudyBoxToolsTest, NavigatorPositionOfATileDependsOnItsWindowAndTheMode) {
  auto box = MakeBox({3, 6});
  box->Expand();
  FakeTile* second = Set().At(1);
  EXPECT_EQ(box->GetNavigatorPosition(second, 0), 4);  // no ready window yet
  EXPECT_EQ(box->GetNavigatorPosition(second, -1), 4);
  ShowTile(1, 1);
  // Mode 0 follows the shown image: 3 images before the tile, plus current image 1, plus 1, makes
  // 5. Mode 1 gives the tile's first position and mode -1 its last, whichever image is current.
  EXPECT_EQ(box->GetNavigatorPosition(second, 0), 5);
  EXPECT_EQ(box->GetNavigatorPosition(second, 1), 4);
  EXPECT_EQ(box->GetNavigatorPosition(second, -1), 3 + 6);
  FakeTile stranger;
  // A tile that isn't in the box, or null, gives -1, which can't be mistaken for a position as
  // those start at 1.
  EXPECT_EQ(box->GetNavigatorPosition(&stranger, 0), -1);
  EXPECT_EQ(box->GetNavigatorPosition(nullptr, 0), -1);
}

// Two stacks of two images make four positions. A forward tick at 4 goes to 1 and a backward tick
// at 1 goes to 4. The test calls OnTimer itself with the repeat timer's id, so each call is
// exactly one step and nothing waits for real time.
TEST_F(StudyBoxToolsTest, RepeatWrapsAroundInBothDirections) {
  auto box = MakeBox({2, 2});
  box->Expand();
  box->StartNavigatorForward();
  EXPECT_EQ(box->RepeatDirection(), 1);
  box->TrackBarStadyNavigator->SetPosition(4);
  box->OnTimer(box->RepeatTimerId());
  EXPECT_EQ(box->TrackBarStadyNavigator->Position(), 1);
  box->OnTimer(box->RepeatTimerId());
  EXPECT_EQ(box->TrackBarStadyNavigator->Position(), 2);

  // The back button during the forward walk turns it round at once.
  box->sbBack->Click();
  EXPECT_EQ(box->RepeatDirection(), -1);
  EXPECT_FALSE(box->sbForward->Down());
  box->TrackBarStadyNavigator->SetPosition(1);
  box->OnTimer(box->RepeatTimerId());
  EXPECT_EQ(box->TrackBarStadyNavigator->Position(), 4);
  // Pressing the down button again stops.
  box->sbBack->Click();
  EXPECT_EQ(box->RepeatDirection(), 0);
  // A tick that still arrives after the stop must not move the thumb.
  box->OnTimer(box->RepeatTimerId());
  EXPECT_EQ(box->TrackBarStadyNavigator->Position(), 4);
}

// Left button down holds the walk but keeps its direction, left button up takes over the user's
// image and lets the walk go on, and right button down ends it.
TEST_F(StudyBoxToolsTest, MouseInAStackWindowPausesResumesAndStopsTheWalk) {
  auto box = MakeBox({3, 3});
  box->Expand();
  box->StartNavigatorForward();
  box->TrackBarStadyNavigator->SetPosition(2);
  Set().OnWorkAreaLeftDown(Set().At(1));
  EXPECT_TRUE(box->IsNavigatorBusy());
  box->OnTimer(box->RepeatTimerId());
  EXPECT_EQ(box->TrackBarStadyNavigator->Position(), 2);  // paused
  // The tile has to be on its image before the release, since the thumb is then set from it: 3
  // images of tile 0, plus image 2, plus 1, makes 6. That is the last position, so the next tick
  // wraps to 1.
  ShowTile(1, 2);
  Set().OnWorkAreaLeftUp(Set().At(1));
  EXPECT_FALSE(box->IsNavigatorBusy());
  EXPECT_EQ(box->TrackBarStadyNavigator->Position(), 6);  // the image the user chose
  box->OnTimer(box->RepeatTimerId());
  EXPECT_EQ(box->TrackBarStadyNavigator->Position(), 1);
  Set().OnWorkAreaRightDown(Set().At(1));
  EXPECT_EQ(box->RepeatDirection(), 0);
  EXPECT_FALSE(box->sbForward->Down());
}

// The setting is a list of modalities for which the wheel may not leave the study. Names are
// matched by case, so "mg" doesn't block MG, while blanks, semicolons, commas, colons, dots and
// backslashes all separate entries, and an empty list blocks nothing.
TEST_F(StudyBoxToolsTest, WheelNavigationBlockByModality) {
  struct Case {
    const char* setting;
    const char* modality;
    bool allowed;
  };
  app::test::ScratchIni files("studybox_wheel");
  for (const Case& c : {Case{"CT;MG", "MG", false}, Case{"CT;MR", "MG", true}, Case{"mg", "MG", true},
                        Case{" MG ", "MG", false}, Case{"", "MG", true}, Case{"CT\\US.MG", "MG", false},
                        Case{"CT, MG :XA", "XA", false}, Case{"MG;", "MG", false}}) {
    // Both ini files are written anew and loaded into a fresh record each round, so no case sees
    // the setting of the one before.
    files.WriteIni("[GUI_DEFAULTS]\n");
    files.WriteBaseIni(std::string("[GUI CONFIG]\nBlockWheelNavigationThroughStudy=") + c.setting + "\n");
    app::test::PagesRecord record({});
    record.Load(-1, files.Prefix());
    // The first stack is US in each case, so "CT;MG" shows that one listed modality further down
    // is enough to block the whole box.
    auto box = MakeBox({2, 2}, -1, {"US", c.modality});
    box->ApplyGuiSettings(&record);
    int next = 0, previous = 0;
    box->OnNextStack = [&] { ++next; };
    box->OnPreviousStack = [&] { ++previous; };
    box->Expand();
    EXPECT_EQ(box->IsWheelNavigationAllowed(), c.allowed) << c.setting;
    // Each round adds another tile set to the host, so the current box's set is the last one. The
    // block must swallow the request in both directions before it reaches the box's own closures.
    Set(static_cast<int>(fake_.sets.size()) - 1).OnNextStack();
    Set(static_cast<int>(fake_.sets.size()) - 1).OnPreviousStack();
    EXPECT_EQ(next, c.allowed ? 1 : 0) << c.setting;
    EXPECT_EQ(previous, c.allowed ? 1 : 0) << c.setting;
  }
}

// Session mode is what makes the switch usable here. The button and the tiles must agree after
// each answer: a cancel restores the button and sends the tiles nothing, an OK passes the new
// state to all of them.
TEST_F(StudyBoxToolsTest, LossySwitchAsksFirstAndCancelPutsItBack) {
  fake_.host.SessionMode = true;
  auto box = MakeBox({1, 1}, 0);
  box->Expand();
  EXPECT_TRUE(box->tbLossy->Visible());
  EXPECT_TRUE(box->tbLossy->Enabled());
  EXPECT_EQ(Set().At(0)->lossyCalls, (std::vector<int>{0}));

  // The answer has to be set before the click, because the prompt is answered while the click is
  // being handled.
  SetMessageBoxAnswers({IDCANCEL});
  box->tbLossy->Click();
  EXPECT_FALSE(box->tbLossy->Down());
  // The single call is the one made on expanding; the cancelled click added none.
  EXPECT_EQ(Set().At(0)->lossyCalls.size(), 1u);

  SetMessageBoxAnswers({IDOK});
  box->tbLossy->Click();
  EXPECT_TRUE(box->tbLossy->Down());
  EXPECT_EQ(Set().At(0)->lossyCalls.back(), 1);
  EXPECT_EQ(Set().At(1)->lossyCalls.back(), 1);

  // The stack window's request for the whole study.
  SetMessageBoxAnswers({IDCANCEL});
  // The result tells whether the request was carried out, not the lossy state: cancelling gives 0
  // with the button still down, and OK gives 1 although lossy is then off.
  EXPECT_EQ(Set().At(0)->OnStudyLossyRequest(false), 0);
  EXPECT_TRUE(box->tbLossy->Down());
  SetMessageBoxAnswers({IDOK});
  EXPECT_EQ(Set().At(0)->OnStudyLossyRequest(false), 1);
  EXPECT_FALSE(box->tbLossy->Down());
  EXPECT_EQ(Set().At(1)->lossyCalls.back(), 0);
}

// Session mode isn't set here, so the button shows its state but can't be used, and the ini turns
// the prompt off.
TEST_F(StudyBoxToolsTest, LossySwitchWithoutPromptAndInStandAloneMode) {
  app::test::ScratchIni files("studybox_lossy");
  files.WriteIni("[GUI_DEFAULTS]\nPromptLossySwitch=0\n");
  app::test::PagesRecord record({});
  record.Load(-1, files.Prefix());
  auto box = MakeBox({1}, 1);
  EXPECT_TRUE(box->tbLossy->Visible());
  EXPECT_TRUE(box->tbLossy->Down());
  EXPECT_FALSE(box->tbLossy->Enabled());  // stand-alone: visible but disabled
  box->ApplyGuiSettings(&record);
  EXPECT_FALSE(box->PromptsLossySwitch());
  box->Expand();
  SetMessageBoxAnswers({IDCANCEL});  // would refuse if a box were shown
  // Enabled by hand so that the click takes effect in spite of the stand-alone mode.
  box->tbLossy->SetEnabled(true);
  box->tbLossy->Click();
  EXPECT_FALSE(box->tbLossy->Down());
  EXPECT_EQ(Set().At(0)->lossyCalls.back(), 0);
  // Clears the answer that no prompt used up, so it can't serve a later one.
  SetMessageBoxAnswers({});

  // Going to -1 hides the button together with ToolButton5, and the tiles are still told the new
  // state.
  box->SetLossyState(-1);
  EXPECT_FALSE(box->tbLossy->Visible());
  EXPECT_FALSE(box->ToolButton5->Visible());
  EXPECT_EQ(Set().At(0)->lossyCalls.back(), -1);
}

TEST_F(StudyBoxToolsTest, AttachmentsButtonFollowsTheText) {
  auto box = MakeBox({1});
  box->SetAttachments("");
  EXPECT_FALSE(box->tbOpenAttachments->Visible());
  EXPECT_FALSE(box->ToolButton1->Visible());
  box->tbOpenAttachmentsClick(nullptr);  // no closure: nothing
  box->SetAttachments("report.pdf");
  EXPECT_TRUE(box->tbOpenAttachments->Visible());
  EXPECT_TRUE(box->ToolButton1->Visible());
  System::AnsiString opened;
  box->OnOpenAttachments = [&](const System::AnsiString& text) { opened = text; };
  box->tbOpenAttachmentsClick(nullptr);
  EXPECT_EQ(opened, "report.pdf");
}

TEST_F(StudyBoxToolsTest, StatusPictureAndHint) {
  auto box = MakeBox({1});
  TBitmap picture;
  picture.SetSize(22, 22);
  box->SetStatusImage(true, &picture);
  EXPECT_TRUE(box->imgStudyStatus->Visible());
  EXPECT_TRUE(box->bvStudyStatus->Visible());
  EXPECT_EQ(box->imgStudyStatus->Picture()->Width(), 22);
  EXPECT_LT(box->bvStudyStatus->Left(), box->imgStudyStatus->Left());
  box->SetStatusHint(L"Read");
  // An empty hint is ignored and doesn't clear the earlier one.
  box->SetStatusHint(L"");
  EXPECT_EQ(box->imgStudyStatus->Hint(), L"Read");
  box->SetStatusImage(false, nullptr);
  EXPECT_FALSE(box->imgStudyStatus->Visible());
}

// Counting and saving pick differently: the count of 4 is found on tile 2 although tile 1 is a key
// image tile too, while the save goes to tile 1 alone.
TEST_F(StudyBoxToolsTest, TransientKeyImagesComeFromTheFirstKeyImageTile) {
  auto box = MakeBox({1, 1, 1});
  box->Expand();
  EXPECT_EQ(box->GetTransientKeyImageCount(), 0);
  Set().At(1)->keyImage = true;
  Set().At(2)->keyImage = true;
  Set().At(2)->transientKeyImages = 4;
  EXPECT_EQ(box->GetTransientKeyImageCount(), 4);
  box->SaveTransientKeyImages();
  EXPECT_EQ(Set().At(1)->saves, 1);
  EXPECT_EQ(Set().At(2)->saves, 0);
}

TEST_F(StudyBoxToolsTest, WheelOutsideIsOfferedToTheTilesUntilOneTakesIt) {
  auto box = MakeBox({1, 1, 1});
  box->Expand();
  EXPECT_FALSE(box->HandleWheelOutside(1, 2, -120, 0));
  Set().At(1)->takesWheel = true;
  EXPECT_TRUE(box->HandleWheelOutside(1, 2, -120, 0));
  // The first wheel turn is refused by all three tiles; the second stops at tile 1, so tile 2 has
  // seen only the first.
  EXPECT_EQ(Set().At(0)->wheelOffered.size(), 2u);
  EXPECT_EQ(Set().At(1)->wheelOffered.size(), 2u);
  EXPECT_EQ(Set().At(2)->wheelOffered.size(), 1u);
}

// The page's button size drives the other sizes: height 32 gives a header of 32 + 4 = 36 and a
// collapsed box of 36 + 2 = 38, and the pictures are 8 smaller than the button each way, 32 by 24.
// The picture name NOPE, which can't be found, doesn't keep the rest of the page from applying.
TEST_F(StudyBoxToolsTest, StudyBoxPageSizesTheHeaderAndTheTexts) {
  const std::wstring page = app::test::Page(
      L"GUI_STUDY_BOX", L"<tbSystem button_height=\"32\" button_width=\"40\"><tbDisable image=\"NOPE\"/></tbSystem>");
  const std::wstring strings = app::test::Page(
      L"GUI_STRINGS", L"<msgWarningCaption value=\"Achtung\"/><msgQueryToConfirm value=\"OK?\"/>");
  app::test::PagesRecord record({{L"GUI_STUDY_BOX", page}, {L"GUI_STRINGS", strings}});
  auto box = MakeBox({1, 1});
  box->ApplyGuiSettings(&record);
  EXPECT_EQ(box->GetHeaderHeight(), 36);
  EXPECT_EQ(box->Height(), 38);
  EXPECT_EQ(box->ilNormal16x16->Height, 24);
  EXPECT_EQ(box->ilNormal16x16->Width, 32);
  // The hot and disabled lists hold the pictures too and are attached to the bar.
  EXPECT_EQ(box->tbSystem->Images, box->ilNormal16x16);
  EXPECT_EQ(box->tbSystem->HotImages, box->ilHot16x16);
  EXPECT_EQ(box->tbSystem->DisabledImages, box->ilDisabled16x16);
  EXPECT_EQ(box->GetMaxHeight(), 2 * FakeTile::kHeight + 38);
  EXPECT_EQ(box->CaptionText(), L"Achtung");
  EXPECT_EQ(box->ConfirmText(), L"OK?");
  // A text the strings page doesn't mention keeps its built-in wording.
  EXPECT_EQ(box->ReinitializeText(), L"The action may require to reinitialize some opened stacks.");
  EXPECT_EQ(Set().resourcesApplied, 1);
}

// A record whose images module is the English language module.
class ImagesRecord : public app::test::PagesRecord {
 public:
  using PagesRecord::PagesRecord;
  // The module is freed with the record, so a test must declare the record before the boxes
  // skinned from it; locals are destroyed in reverse order.
  ~ImagesRecord() override {
    if (module) platform::FreeResourceModule(module);
  }
  app::HMODULE GetImagesModule() override { return module; }
  // Null when the library can't be loaded, which is why the test asserts on it before skinning.
  app::HMODULE module = platform::LoadResourceModule("Lingopack_English.dll");
};

// The picture a skinned header button shows: its normal-list picture, pixel by pixel.
std::vector<TColor> ShownPicture(TFrameStudyBox& box, TToolButton* button) {
  TBitmap picture;
  // The index is read from the button at each call, so the result holds whether a swap changes the
  // index or the picture stored under it.
  EXPECT_TRUE(box.ilNormal16x16->GetBitmap(button->ImageIndex(), &picture));
  std::vector<TColor> pixels;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) pixels.push_back(picture.Canvas()->Pixel(x, y));
  return pixels;
}

// A button with a pressed picture that is down when the box is skinned shows the pressed
// picture at once; clicked up it shows its normal picture, the one an up button got.
TEST_F(StudyBoxToolsTest, ADownButtonShowsItsPressedPictureFromTheSkinning) {
  const std::wstring page = app::test::Page(
      L"GUI_STUDY_BOX", L"<tbSystem button_height=\"24\" button_width=\"24\">"
                        L"<tbSortingForward image=\"MENU_ZOOM\" pressed=\"MENU_PAN\"/></tbSystem>");
  ImagesRecord record({{L"GUI_STUDY_BOX", page}});
  ASSERT_NE(record.module, nullptr);
  auto up = MakeBox({1});
  up->ApplyGuiSettings(&record);
  const std::vector<TColor> normal = ShownPicture(*up, up->tbSortingForward);

  auto down = MakeBox({1});
  // Set down before the settings are applied: the skinning itself must choose the pressed picture,
  // with no click to trigger the swap.
  down->tbSortingForward->SetDown(true);
  down->ApplyGuiSettings(&record);
  const std::vector<TColor> pressed = ShownPicture(*down, down->tbSortingForward);
  // Without this difference the comparisons below would pass even if no swap took place.
  EXPECT_NE(pressed, normal);
  down->tbSortingForward->Click();  // up
  EXPECT_FALSE(down->tbSortingForward->Down());
  EXPECT_EQ(ShownPicture(*down, down->tbSortingForward), normal);
  down->tbSortingForward->Click();  // down again
  EXPECT_EQ(ShownPicture(*down, down->tbSortingForward), pressed);
  // Every picture of the header keeps its transparent ground through the swaps.
  for (TToolButton* button : {down->tbSortingForward, down->tbDisable}) {
    TBitmap picture;
    ASSERT_TRUE(down->ilNormal16x16->GetBitmap(button->ImageIndex(), &picture));
    // Bitmap rows count from the top, so the last row's fourth byte is the alpha of the
    // bottom-left pixel at 32 bits per pixel. tbDisable has no entry in the page and so stands for
    // the pictures the skin leaves alone.
    EXPECT_EQ(picture.ScanLine(picture.Height() - 1)[3], 0) << button->Name() << ": bottom-left pixel opaque";
  }
}

// Applying ahead lets exactly one later call with the same record pass without work. The count of
// resource passes goes 1 after the early call, 1 after the skipped one and 2 after the next.
TEST_F(StudyBoxToolsTest, SettingsAppliedAheadAreNotReadAgainOnTheFirstApplyOnly) {
  const std::wstring strings = app::test::Page(L"GUI_STRINGS", L"<msgWarningCaption value=\"Achtung\"/>");
  app::test::PagesRecord record({{L"GUI_STRINGS", strings}});
  auto box = MakeBox({1});
  box->ApplyGuiSettingsAhead(&record);
  EXPECT_EQ(box->CaptionText(), L"Achtung");
  EXPECT_EQ(Set().resourcesApplied, 1);
  box->ApplyGuiSettings(&record);  // the adding's own call: already done
  EXPECT_EQ(Set().resourcesApplied, 1);
  box->ApplyGuiSettings(&record);  // any later call reads them again
  EXPECT_EQ(Set().resourcesApplied, 2);
  // Another record is read at once.
  app::test::PagesRecord other({});
  auto second = MakeBox({1});
  second->ApplyGuiSettingsAhead(&record);
  second->ApplyGuiSettings(&other);
  EXPECT_EQ(Set().resourcesApplied, 2);
}

TEST_F(StudyBoxToolsTest, ABoxMakesNoWindowOfItsHeaderForItsRepeatTimer) {
  // Each window made is published machine-wide (a file written and flushed): a box listed at
  // start makes none; its repeat timer has an id of its own beside the build timer's.
  auto box = MakeBox({1, 1});
  // HandleAllocated only asks whether a window exists; reading the Handle property would create
  // one and spoil the check.
  EXPECT_FALSE(box->pnlHeaderMain->HandleAllocated());
  EXPECT_NE(box->RepeatTimerId(), box->BuildTimerId());
  EXPECT_NE(box->RepeatTimerId(), 0u);
}

// Pages that can't be parsed and a null record are both passed over, leaving the header height and
// the built-in caption as they were.
TEST_F(StudyBoxToolsTest, BrokenPagesLeaveTheDesign) {
  app::test::PagesRecord record({{L"GUI_STUDY_BOX", L"<GUI_STUDY_BOX><tbSystem"}, {L"GUI_STRINGS", L"<<"}});
  auto box = MakeBox({1});
  const int header = box->GetHeaderHeight();
  box->ApplyGuiSettings(&record);
  box->ApplyGuiSettings(nullptr);
  EXPECT_EQ(box->GetHeaderHeight(), header);
  EXPECT_EQ(box->CaptionText(), L"Warning");
}

}  // namespace
}  // namespace ORN_browser::test
