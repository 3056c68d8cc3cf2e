// The stack window with real widgets (offscreen) against recording windows that stand where
// the engine, the tile and the main window are: the track-bar protocol, the ready sequence,
// tool switches, waits and linked changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "gui/startup/ColorsAndFonts.h"
#include "gui/widgets/GuiScaling.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/tests/PageScrollerView.h"
#include "viewer/stackwindow/TFrameStackWindow.h"
#include "viewer/stackwindow/tests/MessageRecorder.h"
#include "viewer/stackwindow/tests/RecordedStackWindow.h"

namespace msg = ORN_image::engine_msg;
using platform::testing::PumpUntil;

namespace {

class StackWindowTest : public RecordedStackWindowTest {
 protected:
  void SetUp() override {
    RecordedStackWindowTest::SetUp();
    frame_->WorkAreaEngineWindow(engine_.Handle());
    Settle();
  }
  // The stack as the engine reports it before readiness.
  void Report(int count) {
    frame_->WorkAreaImageCount(count);
    frame_->WorkAreaEngineMatrix(1, 1);
  }
};

std::vector<platform::LParam> GoToRequests(const MessageRecorder& engine) {
  std::vector<platform::LParam> out;
  for (const auto& m : engine.Of(msg::kGoToImage)) out.push_back(m.lParam);
  return out;
}

// ---- The track-bar protocol ----

struct StepCase {
  const char* name;
  int count, columns, rows, start;
  void (*step)(TFrameStackWindow&);
  int position;  // after the step
  // enabled after the step: first, prev, prevPage, next, nextPage, last
  bool first, prev, prevPage, next, nextPage, last;
};

TEST_F(StackWindowTest, SteppingButtonsMoveTheTrackBarAndAskTheEngineOnce) {
  const StepCase cases[] = {
      {"next from the first", 10, 1, 1, 1, [](TFrameStackWindow& f) { f.tbNextClick(nullptr); }, 2, 1, 1, 1, 1, 1, 1},
      {"previous on the first stays", 10, 1, 1, 1, [](TFrameStackWindow& f) { f.tbPrevClick(nullptr); }, 1, 0, 0, 0, 1, 1, 1},
      {"last", 10, 1, 1, 4, [](TFrameStackWindow& f) { f.tbLastClick(nullptr); }, 10, 1, 1, 1, 0, 0, 0},
      {"first", 10, 1, 1, 7, [](TFrameStackWindow& f) { f.tbFirstClick(nullptr); }, 1, 0, 0, 0, 1, 1, 1},
      {"next page of a 2x2 matrix", 10, 2, 2, 1, [](TFrameStackWindow& f) { f.tbNextPageClick(nullptr); }, 5, 1, 1, 1, 1, 1, 1},
      {"previous page clamps at the start", 10, 2, 2, 3, [](TFrameStackWindow& f) { f.tbPrevPageClick(nullptr); }, 1, 0, 0, 0, 1, 1, 1},
      {"2x2 matrix, 6 images at 3: no page either way", 6, 2, 2, 2, [](TFrameStackWindow& f) { f.tbNextClick(nullptr); }, 3, 1, 1, 0, 1,
       0, 1},
      {"next page clamps at the end", 6, 2, 2, 5, [](TFrameStackWindow& f) { f.tbNextPageClick(nullptr); }, 6, 1, 1, 1, 0, 0, 0},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    Report(c.count);
    frame_->WorkAreaEngineMatrix(c.columns, c.rows);  // taken before readiness with the matrix set
    frame_->trbarNavigator->Tag = 1;
    frame_->trbarNavigator->SetPosition(c.start);
    frame_->trbarNavigator->Tag = 0;
    Settle();
    const int before = frame_->trbarNavigator->Position();
    c.step(*frame_);
    engine_.Settle();
    EXPECT_EQ(frame_->trbarNavigator->Position(), c.position);
    EXPECT_EQ(frame_->tbFirst->Enabled(), c.first);
    EXPECT_EQ(frame_->tbPrev->Enabled(), c.prev);
    EXPECT_EQ(frame_->tbPrevPage->Enabled(), c.prevPage);
    EXPECT_EQ(frame_->tbNext->Enabled(), c.next);
    EXPECT_EQ(frame_->tbNextPage->Enabled(), c.nextPage);
    EXPECT_EQ(frame_->tbLast->Enabled(), c.last);
    const auto requests = GoToRequests(engine_);
    if (c.position == before) {
      EXPECT_TRUE(requests.empty());
    } else {
      EXPECT_EQ(requests, std::vector<platform::LParam>{c.position - 1});
    }
  }
}

TEST_F(StackWindowTest, EngineImageReportMovesTheTrackBarWithoutEcho) {
  Report(20);
  Settle();
  frame_->WorkAreaImageChanged(7, 7);
  engine_.Settle();
  EXPECT_EQ(frame_->trbarNavigator->Position(), 8);
  EXPECT_EQ(frame_->CurrentImageIndex(), 7);
  EXPECT_TRUE(GoToRequests(engine_).empty());
  EXPECT_EQ(frame_->trbarNavigator->Tag, 0);
  // The same report again changes nothing and leaves no tag that would swallow a user move.
  frame_->WorkAreaImageChanged(7, 7);
  frame_->tbNextClick(nullptr);
  engine_.Settle();
  EXPECT_EQ(GoToRequests(engine_), std::vector<platform::LParam>{8});
}

TEST_F(StackWindowTest, OneImageStackDisablesEveryStepAndHidesTheNavigatorTools) {
  Report(1);
  EXPECT_EQ(frame_->trbarNavigator->Min(), 1);
  EXPECT_EQ(frame_->trbarNavigator->Max(), 1);
  for (TToolButton* b : {frame_->tbFirst, frame_->tbPrev, frame_->tbPrevPage, frame_->tbNext, frame_->tbNextPage,
                         frame_->tbLast})
    EXPECT_FALSE(b->Enabled()) << b->Name();
  EXPECT_FALSE(frame_->tbNavigator->Visible());
  EXPECT_FALSE(frame_->tbMatrix->Visible());
  EXPECT_FALSE(frame_->LinkOptions().LinkByNavigation());
  frame_->OnEngineReady();
  EXPECT_FALSE(frame_->tbNavigator->Enabled());
}

TEST_F(StackWindowTest, NarrowNavigatorKeepsTheTrackBarAtSeventyTwoPixels) {
  frame_->pscrolNavigator->SetWidth(100);
  frame_->pscrolNavigatorResize(nullptr);
  EXPECT_EQ(frame_->pnlTrackbar->Width(), 72);
}

TEST_F(StackWindowTest, BarsWiderThanANarrowFrameScrollWithArrowsNotUnderAScrollBar) {
  Report(20);
  frame_->OnEngineReady();
  frame_->SetBounds(0, 0, 250, 300);
  frame_->tbPin->SetDown(true);
  frame_->tbPinClick(nullptr);
  frame_->tbNavigatorPin->SetDown(true);
  frame_->tbNavigatorPinClick(nullptr);
  Application->ProcessMessages();
  // The tool bar and the navigator bar: the same build, a pin at the left, buttons in a scroller.
  for (auto [bar, system, pin, scroller] :
       {std::tuple{frame_->pnlTools, frame_->pnlToolsSystem, frame_->tbPin, frame_->psTools},
        std::tuple{frame_->pnlNavigator, frame_->pnlNavigatorSystem, frame_->tbNavigatorPin, frame_->pscrolNavigator}}) {
    SCOPED_TRACE(bar->Name());
    EXPECT_EQ(bar->Height(), 28);
    EXPECT_EQ(system->Width(), 28);
    EXPECT_EQ(pin->Style(), tbsCheck);
    EXPECT_EQ(pin->Hint(), L"fix toolbar");
    EXPECT_EQ(scroller->Parent(), bar);
    // Wider than the frame: the buttons keep their height and scroll with the arrows.
    EXPECT_GT(scroller->Control()->Width(), scroller->Width());
    EXPECT_TRUE(bar->Visible());
    EXPECT_TRUE(PageArrowsShown(scroller));
    EXPECT_FALSE(PageScrollBarShown(scroller));
    PageScrollBy(scroller, 1);
    EXPECT_GT(PageScrollPosition(scroller), 0);
  }
}

// A frame as wide as its tool bar's buttons need (the DICOM print and key-image buttons shown
// after the frame was made, as a tile does in a session with valid settings): every button fits, with no
// scroll arrows, also after the window shrinks to that width from a wider one (a 2-up layout).
TEST_F(StackWindowTest, EveryToolButtonFitsAFrameAsWideAsTheButtonsNeed) {
  Report(20);
  frame_->OnEngineReady();
  frame_->tbAddKeyImage->SetVisible(true);
  frame_->tbDicomPrint->SetVisible(true);
  frame_->SetBounds(0, 0, 1200, 400);
  Application->ProcessMessages();
  frame_->tbTools->AlignControls();
  int need = 0;
  for (int i = 0; i < frame_->tbTools->ButtonCount(); ++i) {
    TToolButton* b = frame_->tbTools->Buttons(i);
    if (b->Visible()) need = std::max(need, b->Left() + b->Width());
  }
  for (int width : {1200, frame_->Width() - frame_->pnlTools->ClientWidth() + frame_->pnlToolsSystem->Width() + need}) {
    SCOPED_TRACE(width);
    frame_->SetBounds(0, 0, width, 400);
    Application->ProcessMessages();
    EXPECT_FALSE(PageArrowsShown(frame_->psTools));
    const int tagRight = frame_->tbDICOMInfoGrid->Left() + frame_->tbDICOMInfoGrid->Width();
    EXPECT_LE(tagRight, frame_->tbTools->Width()) << "Tag lies beyond its tool bar";
    EXPECT_LE(tagRight, frame_->psTools->Width()) << "Tag lies beyond the scroller";
  }
}

// ---- Cine ----

TEST_F(StackWindowTest, CineStartCarriesCountRateDirectionAndLoop) {
  Report(30);
  frame_->UpDownFPS->SetPosition(15);
  frame_->tbLoot->SetDown(true);
  Settle();
  frame_->tbBack->Click();  // a user's click: the button goes down
  engine_.Settle();
  const auto starts = engine_.Of(msg::kCineStarted);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].wParam, platform::WParam(29) << 16);
  EXPECT_EQ(starts[0].lParam, 15 | (1 << 16) | (1 << 24));
  EXPECT_FALSE(frame_->CineStopped());
  EXPECT_FALSE(frame_->pnlTrackbar->Visible());
  // A rate changed while it runs goes to the engine; switching direction starts anew.
  frame_->UpDownFPS->SetPosition(25);
  frame_->eFPSChange(nullptr);
  frame_->tbForward->Click();
  engine_.Settle();
  EXPECT_EQ(engine_.Of(msg::kFrameRate).back().lParam, 25);
  EXPECT_EQ(engine_.Of(msg::kCineStarted).size(), 2u);
  EXPECT_TRUE(engine_.Of(msg::kCineStopped).empty());
  frame_->tbForward->Click();  // up: stop
  engine_.Settle();
  EXPECT_EQ(engine_.Of(msg::kCineStopped).size(), 1u);
  EXPECT_TRUE(frame_->CineStopped());
}

TEST_F(StackWindowTest, CineStartOfAnEmptyStackCarriesCountMinusOneInSixteenBits) {
  Report(0);
  Settle();
  frame_->tbForward->Click();
  engine_.Settle();
  const auto starts = engine_.Of(msg::kCineStarted);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].wParam, platform::WParam(0xFFFF) << 16);
}

TEST_F(StackWindowTest, CineTheEngineEndsLeavesTheFrameStoppedWithItsSteppingButtons) {
  Report(30);
  frame_->trbarNavigator->Tag = 1;
  frame_->trbarNavigator->SetPosition(30);
  frame_->tbForward->Click();  // on the last image without loop: the engine stops at once
  Settle();
  frame_->WorkAreaCineStopped(29);
  EXPECT_TRUE(frame_->CineStopped());
  EXPECT_TRUE(frame_->tbFirst->Enabled());
  EXPECT_TRUE(frame_->tbPrev->Enabled());
  EXPECT_FALSE(frame_->tbNext->Enabled());
  // Hiding and showing the frame does not start the ended cine again.
  frame_->SetShown(false);
  frame_->SetShown(true);
  engine_.Settle();
  EXPECT_TRUE(engine_.Of(msg::kCineStarted).empty());
}

TEST_F(StackWindowTest, CineStopReportMovesTheTrackBarLikeAnyMove) {
  Report(30);
  frame_->tbForward->Click();
  Settle();
  frame_->WorkAreaCineStopped(12);
  engine_.Settle();
  EXPECT_EQ(frame_->trbarNavigator->Position(), 13);
  EXPECT_EQ(GoToRequests(engine_), std::vector<platform::LParam>{12});
}

TEST_F(StackWindowTest, SmallerImageCountClampsThePositionWithoutAskingTheEngine) {
  Report(20);
  frame_->trbarNavigator->Tag = 1;
  frame_->trbarNavigator->SetPosition(15);
  Settle();
  frame_->WorkAreaImageCount(5);  // only the marked images shown: the engine chose its image
  engine_.Settle();
  EXPECT_EQ(frame_->trbarNavigator->Position(), 5);
  EXPECT_TRUE(GoToRequests(engine_).empty());
  // An empty stack keeps the range 1..1 and never asks for image -1.
  frame_->WorkAreaImageCount(0);
  engine_.Settle();
  EXPECT_EQ(frame_->trbarNavigator->Min(), 1);
  EXPECT_EQ(frame_->trbarNavigator->Max(), 1);
  EXPECT_TRUE(GoToRequests(engine_).empty());
  EXPECT_EQ(frame_->trbarNavigator->Tag, 0);
}

TEST_F(StackWindowTest, ReportedMatrixOfNoCellsKeepsOneColumnAndRow) {
  ASSERT_TRUE(frame_->MatrixSet());
  frame_->WorkAreaEngineMatrix(0, 0);
  EXPECT_EQ(frame_->MatrixColumns(), 1);
  EXPECT_EQ(frame_->MatrixRows(), 1);
  frame_->WorkAreaEngineMatrix(3, 2);
  EXPECT_EQ(frame_->MatrixColumns(), 3);
  EXPECT_EQ(frame_->MatrixRows(), 2);
}

TEST_F(StackWindowTest, CineStopReportIsIgnoredWhilePausedAndShownOtherwise) {
  Report(30);
  frame_->tbForward->Click();
  frame_->PauseCine();
  frame_->WorkAreaCineStopped(12);
  EXPECT_TRUE(frame_->tbForward->Down());
  EXPECT_NE(frame_->trbarNavigator->Position(), 13);
  frame_->ResumeCine();
  frame_->WorkAreaCineStopped(12);
  EXPECT_FALSE(frame_->tbForward->Down());
  EXPECT_EQ(frame_->trbarNavigator->Position(), 13);
}

TEST_F(StackWindowTest, HidingStopsTheEngineCineAndShowingStartsItAgain) {
  Report(30);
  frame_->tbForward->Click();
  Settle();
  frame_->SetShown(false);
  frame_->WorkAreaCineStopped(4);  // the engine's answer to the stop
  EXPECT_TRUE(frame_->tbForward->Down());
  EXPECT_FALSE(frame_->CineStopped());
  frame_->SetShown(true);
  engine_.Settle();
  EXPECT_EQ(engine_.Of(msg::kCineStopped).size(), 1u);
  EXPECT_EQ(engine_.Of(msg::kCineStarted).size(), 1u);
}

TEST_F(StackWindowTest, CineAskedForWhileHiddenStartsWhenTheFrameIsShown) {
  const struct {
    const char* name;
    void (*ask)(TFrameStackWindow&);
  } cases[] = {
      {"automatic cine at readiness", [](TFrameStackWindow& f) {
         f.WorkAreaFrameRate(10);
         f.OnEngineReady();
       }},
      {"a hanging protocol's cine", [](TFrameStackWindow& f) { ASSERT_TRUE(f.PlayCine(0, 0)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Report(30);
    frame_->SetShown(false);
    Settle();
    c.ask(*frame_);
    engine_.Settle();
    EXPECT_TRUE(engine_.Of(msg::kCineStarted).empty());
    ASSERT_FALSE(frame_->CineStopped());
    frame_->SetShown(true);
    engine_.Settle();
    EXPECT_EQ(engine_.Of(msg::kCineStarted).size(), 1u);
  }
}

TEST_F(StackWindowTest, FrameRateReportDecidesTheAutomaticCine) {
  struct Case {
    int count, fps;
    bool automatic;
    int shownRate;
  };
  const Case cases[] = {{3, 6, true, 6}, {3, 5, false, 5}, {2, 6, false, 6}, {10, 250, true, 20}, {10, 0, false, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " images at " + std::to_string(c.fps) + " fps");
    frame_->UpDownFPS->SetPosition(20);
    Report(c.count);
    frame_->WorkAreaFrameRate(c.fps);
    EXPECT_EQ(frame_->AutoCine(), c.automatic);
    EXPECT_EQ(frame_->UpDownFPS->Position(), c.shownRate);
    EXPECT_EQ(frame_->LinkOptions().NavigateByTime(), c.automatic);
  }
}

// ---- The ready sequence ----

struct ReadyCase {
  const char* name;
  int count;
  int fps;
  bool keyImageTile;
  bool linkDown;
  std::vector<uint32_t> engineCodes;  // what the frame posts and sends to its engine, in order
  int columns, rows;
};

TEST_F(StackWindowTest, ReadySequenceSendsSettingsInOrderForEachKindOfStack) {
  // The statistics record is sent (it arrives before what was posted); the rest is posted.
  const ReadyCase cases[] = {
      {"plain stack", 40, 0, false, false, {msg::kStatisticsSettings, msg::kInverse, msg::kZoom}, 1, 1},
      {"automatic cine of three images", 3, 6, false, false,
       {msg::kStatisticsSettings, msg::kInverse, msg::kZoom, msg::kCineStarted}, 1, 1},
      {"five frames per second is no cine", 3, 5, false, false,
       {msg::kStatisticsSettings, msg::kInverse, msg::kZoom}, 1, 1},
      {"key images laid out near-square", 5, 0, true, false,
       {msg::kStatisticsSettings, msg::kInverse, msg::kZoom, msg::kInverse, msg::kMatrix}, 3, 2},
      {"one image", 1, 0, false, false, {msg::kStatisticsSettings, msg::kInverse, msg::kZoom}, 1, 1},
  };
  for (const ReadyCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    frame_->KeyImageTile = c.keyImageTile;
    Report(c.count);
    frame_->WorkAreaFrameRate(c.fps);
    frame_->tbZoom->SetDown(true);
    Settle();
    frame_->OnEngineReady();
    engine_.Settle();
    main_.Settle();
    EXPECT_TRUE(frame_->EngineReady());
    EXPECT_FALSE(frame_->EngineFailed());
    EXPECT_EQ(engine_.Codes(), c.engineCodes);
    EXPECT_EQ(frame_->MatrixColumns(), c.columns);
    EXPECT_EQ(frame_->MatrixRows(), c.rows);
    if (c.keyImageTile) {
      EXPECT_EQ(engine_.Of(msg::kMatrix)[0].lParam, 3 | (2 << 16));
      EXPECT_TRUE(frame_->tbMatrix->Down());
    }
    // The main window hears the inverse state applied (tool code 8), then the ready frame (tool
    // code 0), both with the frame's handle.
    const auto relays = main_.Of(stack_msg::kToolSwitch);
    ASSERT_GE(relays.size(), 2u);
    EXPECT_EQ(relays[0].wParam, platform::WParam(frame_->Handle()));
    EXPECT_EQ(relays[0].lParam, tool_code::kInverse);
    EXPECT_EQ(relays[1].wParam, platform::WParam(frame_->Handle()));
    EXPECT_EQ(relays[1].lParam, tool_code::kNone);
    EXPECT_TRUE(frame_->pnlServicesNavigatorServices->Enabled());
    EXPECT_EQ(frame_->WorkArea()->PopupMenu, frame_->pmWorkareaPopup);
  }
}

// A frame that becomes ready follows the main window's DICOM info state, and a stack the main
// window has in lossy mode comes back to one image.
TEST_F(StackWindowTest, ReadyFrameFollowsTheMainWindowsDicomInfoAndLossyStates) {
  const struct {
    const char* what;
    bool closures, infoShown, lossy;
    bool infoDown, matrixDown;
    const wchar_t* hint;
  } cases[] = {
      {"no main window closures", false, true, true, false, true, L"matrix:3x2"},
      {"info shown, not lossy", true, true, false, true, true, L"matrix:3x2"},
      {"info hidden, lossy", true, false, true, false, false, L"matrix:1x1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    std::vector<int> asked;
    if (c.closures) {
      frame_->IsMainWindowDicomInfoShown = [&c] { return c.infoShown; };
      frame_->IsStackLossy = [&](int study, int series, int stack) {
        asked = {study, series, stack};
        return c.lossy;
      };
    }
    frame_->GetStackNumbers = [](int32_t& study, int32_t& series, int32_t& stack) { study = 2, series = 1, stack = 0; };
    Report(12);
    frame_->tbMatrix->SetDown(true);
    frame_->tbMatrix->SetHint(L"matrix:3x2");
    frame_->OnEngineReady();
    Settle();
    EXPECT_TRUE(frame_->EngineReady());
    EXPECT_EQ(frame_->tbDICOMInfoGrid->Down(), c.infoDown);
    EXPECT_EQ(frame_->tbMatrix->Down(), c.matrixDown);
    EXPECT_EQ(frame_->tbMatrix->Hint(), c.hint);
    EXPECT_EQ(frame_->MatrixColumns() * frame_->MatrixRows(), 1);
    if (c.closures) {
      EXPECT_EQ(asked, (std::vector<int>{2, 1, 0}));
    }
  }
}

// The main window's GUI scale sizes the frame's bars and frame-rate controls; its fonts give the
// frame-rate label and edit their fonts.
TEST_F(StackWindowTest, GuiScaleSizesTheBarsAndTheFrameRateControls) {
  const struct {
    const char* what;
    double scale;
    bool fonts;
  } cases[] = {{"scale 1 without fonts", 1.0, false}, {"scale 2 with fonts", 2.0, true}, {"scale 3", 3.0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    TFrameStackWindow& f = *frame_;
    const int frsWidth = f.pnlFRS->Width(), upDownLeft = f.UpDownFPS->Left(), upDownHeight = f.UpDownFPS->Height();
    const int buttonWidth = f.tbrHeaderTools->ButtonWidth, buttonHeight = f.tbrHeaderTools->ButtonHeight;
    const int labelLeft = f.lblFPS->Left(), labelTop = f.lblFPS->Top();
    const int editLeft = f.eFPS->Left(), editTop = f.eFPS->Top();
    const std::string labelFont = f.lblFPS->Font.Name;
    const int labelSize = f.lblFPS->Font.Size;
    app::TvsFonts fonts(nullptr);
    fonts.Info = {"DejaVu Sans", 7};
    fonts.Default = {"DejaVu Serif", 9};
    app::TGuiResources gui;
    gui.Scale = c.scale;
    if (c.fonts) gui.Fonts = &fonts;
    f.ApplyGuiScale(gui);
    const auto times = [&](int v) { return static_cast<int>(v * c.scale); };
    EXPECT_EQ(f.pnlFRS->Width(), times(frsWidth));
    EXPECT_EQ(f.UpDownFPS->Left(), times(upDownLeft));
    EXPECT_EQ(f.UpDownFPS->Height(), times(upDownHeight));
    EXPECT_EQ(f.tbrHeaderTools->ButtonWidth, times(buttonWidth));
    EXPECT_EQ(f.tbrHeaderTools->ButtonHeight, times(buttonHeight));
    EXPECT_FALSE(f.pnlNavigator->Visible());
    if (c.fonts) {
      EXPECT_EQ(f.lblFPS->Font.Name, "DejaVu Sans");
      EXPECT_EQ(f.lblFPS->Font.Size, times(7));
      EXPECT_EQ(f.eFPS->Font.Name, "DejaVu Serif");
      EXPECT_EQ(f.eFPS->Font.Size, times(9));
      EXPECT_EQ(f.lblFPS->Left(), times(labelLeft));
      EXPECT_EQ(f.lblFPS->Top(), times(labelTop));
      EXPECT_EQ(f.eFPS->Left(), times(editLeft));
      EXPECT_EQ(f.eFPS->Top(), times(editTop));
    } else {
      EXPECT_EQ(f.lblFPS->Font.Name, labelFont);
      EXPECT_EQ(f.lblFPS->Font.Size, labelSize);
      EXPECT_EQ(f.lblFPS->Left(), labelLeft);
    }
  }
}

TEST_F(StackWindowTest, ConfiguredZoomIsSentAsPercentTimesHundred) {
  // Without settings the constructor's 100 % stands.
  frame_->OnEngineReady();
  engine_.Settle();
  ASSERT_EQ(engine_.Of(msg::kZoom).size(), 1u);
  EXPECT_EQ(engine_.Of(msg::kZoom)[0].lParam, 10000);
}

// ---- Waits on the engine ----

// Whatever a step of the ready handling throws, a standard exception or any other value, marks
// the engine failed and leaves it not ready; no message box, nothing passed on.
TEST_F(StackWindowTest, AnyExceptionInTheReadyHandlingMarksTheEngineFailed) {
  const std::vector<std::pair<const char*, std::function<bool()>>> throwers = {
      {"standard exception", []() -> bool { throw std::runtime_error("lost"); }},
      {"other value", []() -> bool { throw 7; }},
  };
  for (const auto& [what, thrower] : throwers) {
    SCOPED_TRACE(what);
    TearDown();
    SetUp();
    Report(10);
    frame_->IsMainWindowDicomInfoShown = thrower;
    EXPECT_NO_THROW(frame_->OnEngineReady());
    EXPECT_TRUE(frame_->EngineFailed());
    EXPECT_FALSE(frame_->EngineReady());
    EXPECT_FALSE(frame_->WaitForEngine());
  }
}

TEST_F(StackWindowTest, GoToImageReportsFailureWhenTheEngineCannotGoThere) {
  Report(10);
  frame_->OnEngineReady();
  EXPECT_TRUE(frame_->GoToImage(4));
  EXPECT_EQ(frame_->trbarNavigator->Position(), 5);
  EXPECT_FALSE(frame_->GoToImage(10));  // past the end
  EXPECT_FALSE(frame_->GoToImage(-1));
  EXPECT_EQ(frame_->trbarNavigator->Position(), 5);
}

TEST_F(StackWindowTest, WaitsEndWithFailureWhenTheEngineDies) {
  Report(10);
  {
    MessageRecorder shortLived;
    frame_->WorkAreaEngineWindow(shortLived.Handle());
  }  // the engine's window is gone before it was ready
  EXPECT_FALSE(frame_->WaitForEngine());
  EXPECT_TRUE(frame_->EngineFailed());
  EXPECT_FALSE(frame_->GoToImage(2));
  EXPECT_TRUE(frame_->EngineFailed()) << "a failed engine stays reported";
}

TEST_F(StackWindowTest, WaitsEndAfterTheBoundWhenTheEngineNeverAnswers) {
  const uint32_t bound = TFrameStackWindow::EngineWaitBound();
  TFrameStackWindow::EngineWaitBound() = 150;
  EXPECT_FALSE(frame_->WaitForEngine());
  EXPECT_TRUE(frame_->EngineFailed());
  TFrameStackWindow::EngineWaitBound() = bound;
  frame_->ReinitializeEngine();
  EXPECT_FALSE(frame_->EngineFailed());
  engine_.Settle();
  ASSERT_EQ(engine_.Of(msg::kReinitialise).size(), 1u);
  EXPECT_EQ(engine_.Of(msg::kReinitialise)[0].lParam, frame_->WorkArea()->Handle());
}

TEST_F(StackWindowTest, CurrentImageFileOnlyOnceReady) {
  frame_->GetImageFile = [](int32_t index, System::AnsiString& first, System::AnsiString& file) {
    first = "x";
    file = "IM" + std::to_string(index);
    return true;
  };
  EXPECT_EQ(frame_->GetCurrentImageFile(), "");
  Report(10);
  frame_->OnEngineReady();
  frame_->WorkAreaImageChanged(3, 3);
  EXPECT_EQ(frame_->GetCurrentImageFile(), "IM3");
}

// ---- Activation, tools and the tool switch ----

TEST_F(StackWindowTest, HeaderIsAFifteenPixelHandle) {
  EXPECT_EQ(frame_->pnlTop->Height(), 15);
  EXPECT_EQ(frame_->pnlTop->Cursor(), crHandPoint);
  EXPECT_EQ(frame_->pbChronologicalOrder->Width(), 30);
  EXPECT_EQ(frame_->pbChronologicalOrder->Height(), 15);
}

TEST_F(StackWindowTest, ActivationTellsTileAndMainWindowUnlessTheyAskedAndColoursTheBorder) {
  frame_->Activate(tile_.Handle());
  EXPECT_TRUE(frame_->IsActive());
  EXPECT_TRUE(tile_.Of(stack_msg::kActivate).empty());
  ASSERT_EQ(main_.Of(stack_msg::kActivate).size(), 1u);
  EXPECT_EQ(main_.Of(stack_msg::kActivate)[0].wParam, platform::WParam(frame_->Handle()));
  EXPECT_EQ(frame_->pnlTop->Color(), frame_->ActiveColor());
  // The main window's 0x8802 naming this frame itself changes nothing.
  platform::SendMessage(frame_->Handle(), stack_msg::kDeactivate, platform::WParam(frame_->Handle()), 0);
  EXPECT_TRUE(frame_->IsActive());
  platform::SendMessage(frame_->Handle(), stack_msg::kDeactivate, 1234, 0);
  EXPECT_FALSE(frame_->IsActive());
  EXPECT_EQ(frame_->pnlTop->Color(), frame_->InactiveColor());
  EXPECT_EQ(tile_.Of(stack_msg::kDeactivate).size(), 1u);
}

TEST_F(StackWindowTest, ToolClickBroadcastsOnceAndTheEchoIsIgnored) {
  Report(10);
  Settle();
  frame_->tbVOI->Click();
  main_.Settle();
  const auto relays = main_.Of(stack_msg::kToolSwitch);
  ASSERT_EQ(relays.size(), 1u);
  EXPECT_EQ(relays[0].lParam, tool_code::kVoi);
  EXPECT_EQ(engine_.Codes(), (std::vector<uint32_t>{msg::kEndTool, msg::kResetTool, msg::kMouseTool}));
  EXPECT_EQ(engine_.Of(msg::kMouseTool)[0].lParam, msg::kToolVoi);
  EXPECT_EQ(frame_->WorkArea()->Cursor(), cursor_id::kVoiUp);
  Settle();
  // The main window relays it to every frame: the sender does not apply it again.
  platform::SendMessage(frame_->Handle(), stack_msg::kToolSwitch, platform::WParam(frame_->Handle()), tool_code::kPan);
  engine_.Settle();
  EXPECT_TRUE(engine_.messages.empty());
  EXPECT_TRUE(frame_->tbVOI->Down());
  // From another frame it presses the button programmatically: nothing is broadcast again.
  platform::SendMessage(frame_->Handle(), stack_msg::kToolSwitch, 1234, tool_code::kPan);
  main_.Settle();
  EXPECT_TRUE(frame_->tbPan->Down());
  EXPECT_FALSE(frame_->tbVOI->Down());
  EXPECT_TRUE(main_.messages.empty());
}

TEST_F(StackWindowTest, NavigatorCodeFallsBackToTheCurrentToolWhenTheNavigatorIsHidden) {
  Report(1);  // one image: no navigator button
  frame_->tbMagnifier->SetDown(true);
  Settle();
  frame_->SwitchTool(1234, tool_code::kNavigator);
  engine_.Settle();
  EXPECT_TRUE(frame_->tbMagnifier->Down());
  EXPECT_EQ(engine_.Of(msg::kMouseTool).back().lParam, msg::kToolMagnifier);
  // With no tool down at all, zoom is pressed.
  frame_->tbMagnifier->SetDown(false);
  Settle();
  frame_->RestoreCurrentTool();
  engine_.Settle();
  EXPECT_TRUE(frame_->tbZoom->Down());
  EXPECT_EQ(engine_.Of(msg::kMouseTool).back().lParam, msg::kToolZoom);
}

TEST_F(StackWindowTest, ReferenceLinesGoToOtherEnginesAndTheSourceRedraws) {
  std::vector<uint8_t> delivery(2 * 384, 0x5A);
  TgbReferenceLineContainer lines(999);
  lines.Assign(delivery.data(), uint32_t(delivery.size()));
  frame_->SwitchTool(reinterpret_cast<platform::WParam>(&lines), tool_code::kReferenceLines);
  ASSERT_EQ(engine_.Of(msg::kImagePlane).size(), 1u);
  EXPECT_EQ(engine_.Of(msg::kImagePlane)[0].bytes, delivery);
  EXPECT_FALSE(frame_->ReferenceLineSource());
  Settle();
  TgbReferenceLineContainer own(engine_.Handle());
  own.Assign(delivery.data(), uint32_t(delivery.size()));
  frame_->SwitchTool(reinterpret_cast<platform::WParam>(&own), tool_code::kReferenceLines);
  engine_.Settle();
  EXPECT_TRUE(frame_->ReferenceLineSource());
  EXPECT_EQ(engine_.Codes(), std::vector<uint32_t>{msg::kRedraw});
  // Every further delivery of its own asks its engine to redraw again.
  Settle();
  frame_->SwitchTool(reinterpret_cast<platform::WParam>(&own), tool_code::kReferenceLines);
  engine_.Settle();
  EXPECT_EQ(engine_.Codes(), std::vector<uint32_t>{msg::kRedraw});
  EXPECT_TRUE(engine_.Of(msg::kImagePlane).empty());
  // The source then ignores position relays.
  Settle();
  frame_->SwitchTool(platform::WParam(3 << 16 | 4), tool_code::kPositionRelay);
  engine_.Settle();
  EXPECT_TRUE(engine_.messages.empty());
}

// What another engine receives of one delivery: whole records only, and an empty container
// (a delivery shorter than a record, or the empty one of a window entering reconstruction
// mode) still reaches it, with cbData 0, so that no stale line stays.
TEST_F(StackWindowTest, AContainerSendsItsWholeRecordsAndAnEmptyOneToo) {
  struct Case {
    uint32_t size;
    uint32_t sent;
  };
  for (const Case c : {Case{1000, 768}, Case{384, 384}, Case{300, 0}, Case{0, 0}}) {
    SCOPED_TRACE(c.size);
    std::vector<uint8_t> delivery(c.size);
    for (size_t i = 0; i < delivery.size(); ++i) delivery[i] = uint8_t(i * 7);
    TgbReferenceLineContainer lines(999);
    lines.Assign(c.size ? delivery.data() : nullptr, c.size);
    EXPECT_EQ(lines.Planes().size(), c.sent / 384);
    engine_.messages.clear();
    EXPECT_TRUE(lines.SendTo(engine_.Handle()));
    ASSERT_EQ(engine_.Of(msg::kImagePlane).size(), 1u);
    EXPECT_EQ(engine_.Of(msg::kImagePlane)[0].cbData, c.sent);
    EXPECT_EQ(engine_.Of(msg::kImagePlane)[0].bytes, std::vector<uint8_t>(delivery.begin(), delivery.begin() + c.sent));
    // Never to its own engine, nor to no engine.
    EXPECT_FALSE(lines.SendTo(999));
    EXPECT_FALSE(lines.SendTo(0));
    EXPECT_EQ(engine_.Of(msg::kImagePlane).size(), 1u);
  }
  // A new container (the main window's first) holds one all-zero record.
  TgbReferenceLineContainer first(0);
  ASSERT_EQ(first.Planes().size(), 1u);
  EXPECT_EQ(std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(first.Planes().data()),
                                 reinterpret_cast<const uint8_t*>(first.Planes().data()) + 384),
            std::vector<uint8_t>(384, 0));
}

TEST_F(StackWindowTest, ImagePlaneOfTheActiveFrameReachesTheMainWindowAsOneContainer) {
  frame_->Activate(0);
  Settle();
  msg::ImagePlaneRecord planes[3]{};
  planes[1].ImageIndex = 7;
  frame_->WorkAreaImagePlane(planes, sizeof(planes));
  main_.Settle();
  const auto relays = main_.Of(stack_msg::kToolSwitch);
  ASSERT_EQ(relays.size(), 1u);
  EXPECT_EQ(relays[0].lParam, tool_code::kReferenceLines);
  std::unique_ptr<TgbReferenceLineContainer> lines(reinterpret_cast<TgbReferenceLineContainer*>(relays[0].wParam));
  ASSERT_EQ(lines->Planes().size(), 3u);
  EXPECT_EQ(lines->Planes()[1].ImageIndex, 7);
  EXPECT_EQ(lines->EngineWindow(), engine_.Handle());
}

// ---- Window procedure ----

TEST_F(StackWindowTest, PresetReplyAndHintTimer) {
  const VOI_FORM_PRESETS presets[] = {
      {"Full Range", 0, 0, 0}, {"Abdomen", 40, 400, 0}, {"Lung", -600, 1500, 0}, {"Bone", 300, 1500, 0}};
  frame_->PopupWrapper()->SetFixedVOIPresets(presets, 4);
  const auto& fixed = frame_->PopupWrapper()->FixedVOIPresetItems();
  frame_->PopupWrapper()->CheckVOIPreset(true, 0, false);  // a user preset was in force
  ASSERT_FALSE(fixed[0]->Checked());
  frame_->WorkAreaWindowLevelChanged(-600, 1500);  // the engine applied the third fixed preset
  EXPECT_FALSE(frame_->VoiReplyReceived());
  platform::SendMessage(frame_->Handle(), msg::kPresetInEffect, 0, 2);
  EXPECT_TRUE(frame_->VoiReplyReceived());
  // The third fixed item with the first, every user preset unmarked; then the marks follow
  // the window in force, which is the third preset's.
  for (size_t i = 0; i < fixed.size(); ++i) EXPECT_EQ(fixed[i]->Checked(), i == 0 || i == 2) << "item " << i;
  for (TTntMenuItem* item : frame_->PopupWrapper()->UserVOIPresetItems()) EXPECT_FALSE(item->Checked());
  // The same reply while the window in force is another preset's: that one is marked instead.
  frame_->WorkAreaWindowLevelChanged(40, 400);
  platform::SendMessage(frame_->Handle(), msg::kPresetInEffect, 0, 2);
  for (size_t i = 0; i < fixed.size(); ++i) EXPECT_EQ(fixed[i]->Checked(), i == 0 || i == 1) << "item " << i;
  frame_->lblVOIHint->SetCaption(L"W 400 C 40");
  frame_->lblVOIHint->ShowHint = true;
  platform::SendMessage(frame_->Handle(), platform::kWmTimer, stack_msg::kWindowLevelHintTimer, 0);
  EXPECT_EQ(frame_->lblVOIHint->Caption(), L"");
  EXPECT_FALSE(frame_->lblVOIHint->ShowHint);
  // An empty hint is cleared as well.
  platform::SendMessage(frame_->Handle(), platform::kWmTimer, stack_msg::kWindowLevelHintTimer, 0);
  EXPECT_EQ(frame_->lblVOIHint->Caption(), L"");
}

TEST_F(StackWindowTest, ParentNotifyActivatesOnlyForClicks) {
  platform::SendMessage(frame_->Handle(), stack_msg::kWmParentNotify, stack_msg::kWmCreate, 0);
  platform::SendMessage(frame_->Handle(), stack_msg::kWmParentNotify, stack_msg::kWmDestroy, 0);
  EXPECT_FALSE(frame_->IsActive());
  platform::SendMessage(frame_->Handle(), stack_msg::kWmParentNotify, 0x0201, 0);
  EXPECT_TRUE(frame_->IsActive());
}

TEST_F(StackWindowTest, HideFromTheTileIsPassedToTheMainWindow) {
  platform::SendMessage(frame_->Handle(), stack_msg::kHide, platform::WParam(tile_.Handle()), 0);
  main_.Settle();
  EXPECT_FALSE(frame_->Visible());
  ASSERT_EQ(main_.Of(stack_msg::kHide).size(), 1u);
  EXPECT_EQ(main_.Of(stack_msg::kHide)[0].wParam, platform::WParam(frame_->Handle()));
}

TEST_F(StackWindowTest, DestroyingAVisibleFrameDetachesItFirst) {
  bool detached = false;
  frame_->OnCellDetach = [&](TFrameStackWindow*) { detached = true; };
  const platform::WindowHandle handle = frame_->Handle();
  delete frame_;
  frame_ = nullptr;
  EXPECT_TRUE(detached);
  ASSERT_EQ(tile_.Of(stack_msg::kHide).size(), 1u);
  EXPECT_EQ(tile_.Of(stack_msg::kHide)[0].wParam, platform::WParam(handle));
}

// ---- Linked changes ----

TEST_F(StackWindowTest, FirstZoomReportWhileLinkedSendsNoRatioOverZero) {
  Report(10);
  frame_->OnEngineReady();
  std::vector<double> ratios;
  frame_->OnLinkedZoom = [&](TFrameStackWindow*, double r) {
    ratios.push_back(r);
    return true;
  };
  frame_->tbLink->SetDown(true);
  frame_->tbZoom->SetDown(true);
  frame_->Activate(0);
  frame_->OnEngineZoom(1.5);  // first report: the reference only
  frame_->OnEngineZoom(3.0);
  ASSERT_EQ(ratios.size(), 1u);
  EXPECT_DOUBLE_EQ(ratios[0], 2.0);
  EXPECT_DOUBLE_EQ(frame_->CurrentZoom(), 3.0);
}

TEST_F(StackWindowTest, WindowChangeWithoutTheVoiToolKeepsTheLinkReference) {
  Report(10);
  frame_->OnEngineReady();
  std::vector<std::pair<double, double>> deltas;
  frame_->OnLinkedVoi = [&](TFrameStackWindow*, double c, double w) {
    deltas.emplace_back(c, w);
    return true;
  };
  frame_->WorkAreaWindowLevelChanged(40, 400);  // before linking: the reference
  frame_->tbLink->SetDown(true);
  frame_->Activate(0);
  frame_->tbZoom->SetDown(true);
  frame_->WorkAreaWindowLevelChanged(100, 500);  // not made with the VOI tool: not passed on
  EXPECT_TRUE(deltas.empty());
  frame_->tbVOI->SetDown(true);
  frame_->WorkAreaWindowLevelChanged(110, 520);
  ASSERT_EQ(deltas.size(), 1u);
  EXPECT_DOUBLE_EQ(deltas[0].first, 70);
  EXPECT_DOUBLE_EQ(deltas[0].second, 120);
}

TEST_F(StackWindowTest, LinkedWindowValuesAreClampedToSixteenBits) {
  Report(10);
  frame_->OnEngineReady();
  frame_->tbLink->SetDown(true);
  frame_->WorkAreaWindowLevelChanged(30000, 60000);
  frame_->tbLinkClick(nullptr);  // references := current values
  Settle();
  frame_->ApplyLinkedVoi(nullptr, 10000, 10000);
  engine_.Settle();
  const auto sent = engine_.Of(msg::kWindowLevel);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(msg::WindowCentreOf(sent[0].lParam), 32767);
  EXPECT_EQ(msg::WindowWidthOf(sent[0].lParam), 65535);
  // The sender itself does not apply its own change.
  Settle();
  frame_->ApplyLinkedVoi(frame_, 1, 1);
  engine_.Settle();
  EXPECT_TRUE(engine_.messages.empty());
}

// A cine of 8 frames per second links by time but keeps no times (they are kept above nine):
// the link starts from time 0, so a step of a quarter second lands on image 2 whatever the
// image shown; a stack without a cine rate takes no time step.
TEST_F(StackWindowTest, LinkedTimesAreKeptOnlyAboveNineFramesPerSecond) {
  Report(10);
  frame_->WorkAreaFrameRate(8);
  frame_->OnEngineReady();
  Settle();
  frame_->tbForward->SetDown(false);
  frame_->tbBack->SetDown(false);
  ASSERT_TRUE(frame_->tbLink->Enabled());
  frame_->SetLinkAutomated(1);
  ASSERT_TRUE(frame_->LinkOptions().NavigateByTime());
  frame_->WorkAreaImageChanged(4, 4);
  frame_->tbLink->SetDown(true);
  frame_->tbLinkClick(nullptr);
  Settle();
  frame_->ApplyLinkedTimeStep(nullptr, 0.25);
  engine_.Settle();
  auto sent = engine_.Of(msg::kGoToImage);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].lParam, 2);

  // Without a cine rate: no step.
  frame_->WorkAreaFrameRate(0);
  frame_->LinkOptions().SetNavigateByTime(true);
  frame_->SetLinkAutomated(1);
  Settle();
  frame_->ApplyLinkedTimeStep(nullptr, 0.25);
  engine_.Settle();
  EXPECT_TRUE(engine_.Of(msg::kGoToImage).empty());
}

TEST_F(StackWindowTest, LinkedImageStepIsClampedToTheStack) {
  Report(10);
  frame_->OnEngineReady();
  frame_->SetLinkAutomated(0);
  frame_->tbLink->SetDown(true);
  frame_->tbLinkClick(nullptr);
  Settle();
  frame_->ApplyLinkedImageStep(nullptr, 4);
  frame_->ApplyLinkedImageStep(nullptr, 20);
  frame_->ApplyLinkedImageStep(nullptr, -40);
  engine_.Settle();
  const auto sent = engine_.Of(msg::kGoToImage);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].lParam, 4);
  EXPECT_EQ(sent[1].lParam, 9);
  EXPECT_EQ(sent[2].lParam, 0);
  EXPECT_EQ(sent[0].wParam, 1u);
  // The bound is the count first reported, also while the engine shows fewer (marked images).
  frame_->WorkAreaImageCount(4);
  Settle();
  frame_->ApplyLinkedImageStep(nullptr, 40);
  engine_.Settle();
  EXPECT_EQ(GoToRequests(engine_), std::vector<platform::LParam>{9});
}

TEST_F(StackWindowTest, WheelPastTheEndsAsksTheTileForTheNeighbourStack) {
  Report(10);
  int before = 0, after = 0;
  frame_->OnStackBefore = [&] { ++before; };
  frame_->OnStackAfter = [&] { ++after; };
  frame_->WorkAreaImageChanged(0, 0);
  frame_->WorkAreaWheel(true);
  frame_->WorkAreaWheel(false);
  frame_->WorkAreaImageChanged(9, 9);
  frame_->WorkAreaWheel(false);
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 1);
  // In reconstruction mode neither.
  frame_->tbMPR->SetVisible(true);
  frame_->tbMPR->SetDown(true);
  frame_->WorkAreaWheel(false);
  EXPECT_EQ(after, 1);
}

TEST_F(StackWindowTest, DoubleClickEndsAPendingPolygonFirst) {
  int maximized = 0;
  frame_->OnCellMaximize = [&](TFrameStackWindow*) { ++maximized; };
  frame_->WorkArea()->SetCursor(cursor_id::kPolygon);
  frame_->WorkAreaLeftDown(5, 5);
  Settle();
  frame_->WorkAreaDoubleClick(0, 0);
  engine_.Settle();
  EXPECT_EQ(maximized, 0);
  ASSERT_EQ(engine_.Of(msg::kResetTool).size(), 1u);
  EXPECT_EQ(engine_.Of(msg::kResetTool)[0].wParam, 1u);
  EXPECT_EQ(engine_.Of(msg::kResetTool)[0].lParam, 1);
  frame_->WorkAreaDoubleClick(0, 0);
  EXPECT_EQ(maximized, 1);
}

}  // namespace

namespace {

// ---- Auto-hidden bars, pins and the reconstruction mode ----

TEST_F(StackWindowTest, ToolBarHidesWhenTheCursorLeavesAndShowsWhenItComesBack) {
  frame_->Activate(0);
  const TPoint origin = frame_->pnlTools->Parent()->ClientToScreen(
      TPoint{frame_->pnlTools->Left(), frame_->pnlTools->Top()});
  const auto tick = [&] {
    platform::SendMessage(frame_->Handle(), platform::kWmTimer, reinterpret_cast<uintptr_t>(frame_->pnlTools), 0);
  };
  SetCursorPos(origin.x + 5000, origin.y + 5000);
  tick();
  EXPECT_FALSE(frame_->pnlTools->Visible());
  SetCursorPos(origin.x + 10, origin.y + 5);
  tick();
  EXPECT_TRUE(frame_->pnlTools->Visible());
}

TEST_F(StackWindowTest, PinningTheToolBarDocksItAndTellsTheOtherFramesOnlyForAUserClick) {
  frame_->tbPin->Click();
  main_.Settle();
  EXPECT_EQ(frame_->pnlTools->Align(), alTop);
  ASSERT_EQ(main_.Of(stack_msg::kToolSwitch).size(), 1u);
  EXPECT_EQ(main_.Of(stack_msg::kToolSwitch)[0].wParam, 1u);
  EXPECT_EQ(main_.Of(stack_msg::kToolSwitch)[0].lParam, tool_code::kToolbarPin);
  Settle();
  frame_->SwitchTool(0, tool_code::kToolbarPin);  // relayed from another frame: unpinned
  main_.Settle();
  EXPECT_EQ(frame_->pnlTools->Align(), alNone);
  EXPECT_FALSE(frame_->tbPin->Down());
  EXPECT_TRUE(main_.messages.empty());
}

TEST_F(StackWindowTest, ReconstructionModeSwapsTheToolsAndTheNavigatorCodePressesPosition) {
  Report(30);
  frame_->WorkAreaReconstructionAvailable(true);
  ASSERT_TRUE(frame_->tbMPR->Visible());
  frame_->tbVOI->SetDown(true);
  frame_->tbMPR->Click();
  EXPECT_TRUE(frame_->tbPosition->Visible());
  EXPECT_FALSE(frame_->tbNavigator->Visible());
  EXPECT_FALSE(frame_->tbLink->Enabled());
  EXPECT_EQ(TFrameStackWindow::MprToolCode(), 2);
  Settle();
  frame_->SwitchTool(1234, tool_code::kNavigator);
  engine_.Settle();
  EXPECT_TRUE(frame_->tbPosition->Down());
  EXPECT_EQ(engine_.Codes(), (std::vector<uint32_t>{msg::kResetTool, msg::kEndTool, msg::kMprPosition}));
  frame_->tbMPR->Click();
  EXPECT_FALSE(frame_->tbPosition->Visible());
  EXPECT_TRUE(frame_->tbNavigator->Visible());
  EXPECT_TRUE(frame_->tbLink->Enabled());
}

// Entering the reconstruction display asks the engine for the projection the menu has checked.
TEST_F(StackWindowTest, ReconstructionProjectionFollowsTheCheckedMenuItem) {
  Report(30);
  frame_->WorkAreaReconstructionAvailable(true);
  ASSERT_TRUE(frame_->tbMPR->Visible());
  const wchar_t* const items[] = {L"imMPRMIP", L"imMPRAverage", L"imMPRAverageWeighted"};
  const struct {
    const wchar_t* checked;
    uint32_t projection;
  } cases[] = {
      {nullptr, msg::kProjectionWeightedMaximum},
      {L"imMPRMIP", msg::kProjectionMaximum},
      {L"imMPRAverage", msg::kProjectionAverage},
      {L"imMPRAverageWeighted", msg::kProjectionWeightedAverage},
  };
  const std::vector<uint32_t> projections = {msg::kProjectionAverage, msg::kProjectionWeightedAverage,
                                             msg::kProjectionMaximum, msg::kProjectionWeightedMaximum};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.checked ? std::string(c.checked, c.checked + wcslen(c.checked)) : std::string("none"));
    for (const wchar_t* name : items) {
      ASSERT_NE(frame_->PopupWrapper()->ItemByName(name), nullptr);
      frame_->PopupWrapper()->ItemByName(name)->SetChecked(name == c.checked);
    }
    Settle();
    frame_->tbMPR->SetDown(true);
    frame_->tbMPRClick(nullptr);
    engine_.Settle();
    std::vector<uint32_t> posted;
    for (uint32_t code : engine_.Codes())
      if (std::find(projections.begin(), projections.end(), code) != projections.end()) posted.push_back(code);
    EXPECT_EQ(posted, std::vector<uint32_t>{c.projection});
    // A secondary series of this view is marked as a MIP by the projection shown.
    EXPECT_EQ(frame_->IsMprMipMode(),
              c.projection == msg::kProjectionMaximum || c.projection == msg::kProjectionWeightedMaximum);
    frame_->tbMPR->SetDown(false);
    frame_->tbMPRClick(nullptr);
    EXPECT_FALSE(frame_->IsMprMipMode());  // out of reconstruction mode
  }
}

// A measurement kind chosen in another window moves this window's menu check mark; its own
// report does not touch the menu.
TEST_F(StackWindowTest, MeasurementKindFromAnotherWindowChecksTheMenu) {
  TsgStackPopup& menu = *frame_->PopupWrapper();
  const platform::WParam own = platform::WParam(frame_->Handle()), other = own + 1;
  const struct {
    const char* what;
    platform::WParam sender;
    platform::LParam kind;
    const wchar_t* checked;  // the one checked measurement item afterwards, or none
  } cases[] = {
      {"angle from another", other, 3, L"imMeasurementAngle"},
      {"polygon from another", other, 10, L"imMeasurementPolygon"},
      {"own report leaves the menu", own, 0, L"imMeasurementPolygon"},
      {"an unknown kind clears the marks", other, 5, nullptr},
      {"a negative byte clears the marks", other, 0xFF, nullptr},
  };
  const wchar_t* const names[] = {L"imMeasurementDistance", L"imMeasurementEllipse", L"imMeasurementRectangle",
                                  L"imMeasurementAngle",    L"imMeasurementAngleBtLines", L"imMeasurementDensity",
                                  L"imMeasurementCallout",  L"imMeasurementText",  L"imMeasurementArrow",
                                  L"imMeasurementPolygon"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    frame_->OnMeasurementTypeChosen(c.sender, c.kind);
    for (const wchar_t* name : names)
      EXPECT_EQ(menu.IsItemChecked(name), c.checked && std::wstring(name) == c.checked)
          << std::string(name, name + wcslen(name));
  }
}

// The reset tells the engine both links as they were: its own in bit 0, the main window's in bit 16.
TEST_F(StackWindowTest, ResetCarriesTheOwnAndTheMainWindowsLink) {
  const struct {
    bool own, main, closure;
    platform::LParam sent;
  } cases[] = {
      {false, false, true, 0},
      {true, false, true, 1},
      {false, true, true, 0x10000},
      {true, true, true, 0x10001},
      {true, true, false, 1},  // no main window to ask
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.own) + std::to_string(c.main) + std::to_string(c.closure));
    frame_->IsMainWindowLinkDown = nullptr;
    if (c.closure) frame_->IsMainWindowLinkDown = [&c] { return c.main; };
    frame_->tbLink->SetDown(c.own);
    Settle();
    frame_->tbResetClick(nullptr);
    engine_.Settle();
    ASSERT_EQ(engine_.Of(msg::kLinkState).size(), 1u);
    EXPECT_EQ(engine_.Of(msg::kLinkState)[0].lParam, c.sent);
    EXPECT_FALSE(frame_->tbLink->Down());
  }
}

}  // namespace
