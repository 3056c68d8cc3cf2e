// The stack window's commands with real widgets (offscreen) against recording windows that
// stand for the engine, the tile and the main window: each context-menu item clicked through
// the real menu, the marks, the image under a point, keys, key images, the display switches
// and the panel hosting.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/com/Library.h"
#include "fileset/proxy/FileAccessProxies.h"
#include "gui/startup/ProgramEntry.h"
#include "gui/startup/tests/PagesRecord.h"
#include "gui/widgets/FreeMatrixControl.h"
#include "platform/files/FileAttributes.h"
#include "platform/process/tests/TestNames.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/tests/MessageBoxAnswers.h"
#include "platform/vcl/tests/MessageBoxes.h"
#include "platform/windows/Window.h"
#include "viewer/contextmenu/TfmCalibrationTool.h"
#include "viewer/matrix/TFrameCleintArea.h"
#include "viewer/matrix/TMatrixControl.h"
#include "viewer/matrix/TanMatrixCell.h"
#include "viewer/stackwindow/TFrameStackWindow.h"
#include "viewer/stackwindow/Utf16Field.h"
#include "viewer/stackwindow/tests/MessageRecorder.h"
#include "viewer/stackwindow/tests/RecordedStackWindow.h"

// Qt last: its keyword macros (slots) would otherwise meet the project's names.
#include <QWidgetAction>

#include "platform/vcl/tests/ShownMenus.h"

namespace fs = std::filesystem;
namespace msg = ORN_image::engine_msg;

namespace {

class CommandsTest : public RecordedStackWindowTest {
 protected:
  void SetUp() override {
    RecordedStackWindowTest::SetUp();
    main_.FreeReferenceLines = true;
    EngineReady(20);
  }
  void TearDown() override {
    TFrameStackWindow::KeyHeld() = [](int key) { return GetKeyState(key) < 0; };
    SetMessageBoxAnswers({});
    RecordedStackWindowTest::TearDown();
  }
  TTntMenuItem* Item(const wchar_t* name) { return frame_->PopupWrapper()->ItemByName(name); }
  // A user's click on a menu item (enabled as the menu would show it).
  void Click(const wchar_t* name) {
    TTntMenuItem* item = Item(name);
    ASSERT_NE(item, nullptr) << std::string(name, name + wcslen(name));
    item->Enabled = true;
    item->Click();
    engine_.Settle();
    main_.Settle();
  }
  std::vector<platform::LParam> Params(uint32_t code) const {
    std::vector<platform::LParam> out;
    for (const auto& m : engine_.Of(code)) out.push_back(m.lParam);
    return out;
  }
  // An image matrix of columns x rows chosen in the matrix chooser, showing images from
  // `first` in a 400 x 360 work area.
  void ShowMatrix(int columns, int rows, int first) {
    frame_->OnMatrixChooserShown = [columns, rows](TForm& form) {
      auto& chooser = static_cast<TMatrixControl&>(form);
      const TNotifyEvent shown = chooser.OnShow;
      chooser.OnShow = [&chooser, shown, columns, rows](TObject* s) {
        if (shown) shown(s);
        chooser.SetSelection(rows, columns, 0);
        chooser.SetModalResult(mrOk);
      };
    };
    frame_->ChooseImageMatrix(0, 0, true);
    frame_->OnMatrixChooserShown = nullptr;
    frame_->WorkArea()->SetAlign(alNone);
    frame_->WorkArea()->SetBounds(0, 0, 400, 360);
    frame_->WorkAreaImageChanged(first, first);
    Settle();
  }
};

// ---- The menu's items reach their handlers ----

TEST_F(CommandsTest, ZoomItemsPostTheFactorOrTheFit) {
  Click(L"imZoom150");
  EXPECT_EQ(Params(msg::kZoom), std::vector<platform::LParam>{15000});
  Settle();
  Click(L"imZoomFitScreen");
  EXPECT_EQ(engine_.Codes(), std::vector<uint32_t>{msg::kZoomToFit});
  Settle();
  frame_->tbMPR->SetVisible(true);
  frame_->tbMPR->SetDown(true);
  Click(L"imZoomFitScreen");
  EXPECT_EQ(engine_.Codes(), std::vector<uint32_t>{msg::kMprZoomToFit});
}

// A stack of several images that forms no volume: the reconstruction button is hidden and the
// menu has no reconstruction item. Only the protocol's codes travel: a WM_COPYDATA record 0x8013
// to the work area (no record of the table) changes neither the button's hint nor the window
// and level hint line. A volume has its item.
TEST_F(CommandsTest, ReconstructionNotOfferedHasNoItemAndAnUnknownRecordChangesNothing) {
  const std::wstring own = frame_->tbMPR->Hint();
  frame_->WorkAreaReconstructionAvailable(false);
  const std::string reason = "slice 2 is shifted 1.29 mm across the normal";
  platform::CopyDataStruct record{msg::kReconstructionAvailable, uint32_t(reason.size()), reason.data()};
  platform::SendMessage(frame_->WorkArea()->Handle(), platform::kWmCopyData, platform::WParam(engine_.Handle()),
                        platform::LParam(&record));
  EXPECT_FALSE(frame_->tbMPR->Visible());
  EXPECT_EQ(frame_->tbMPR->Hint(), own);
  EXPECT_EQ(frame_->lblVOIHint->Caption(), L"");
  frame_->pmWorkareaPopup->Popup(150, 150);
  TTntMenuItem* mpr = Item(L"imMPRMode");
  EXPECT_EQ(mpr->Parent(), nullptr) << "no reconstruction item without a reconstruction";
  frame_->pmWorkareaPopup->Shown()->close();
  Application->ProcessMessages();

  frame_->WorkAreaReconstructionAvailable(true);
  EXPECT_EQ(frame_->tbMPR->Hint(), own);
  frame_->pmWorkareaPopup->Popup(150, 150);
  EXPECT_EQ(mpr->Parent(), Item(L"imTools"));
  EXPECT_TRUE(mpr->Enabled);
  frame_->pmWorkareaPopup->Shown()->close();
  Application->ProcessMessages();
}

// The magnifier stays a tool of the reconstruction: a pressed magnifier stays pressed and is
// asked of the engine again on the plane (the lens with its options), the button and its menu
// items stay enabled, and a linked frame's switch presses it there too.
TEST_F(CommandsTest, MagnifierStaysChosenWhileAReconstructionShows) {
  frame_->WorkAreaReconstructionAvailable(true);
  ASSERT_TRUE(frame_->tbMPR->Visible());
  frame_->tbMagnifier->Click();
  ASSERT_TRUE(frame_->tbMagnifier->Down());
  Settle();
  frame_->tbMPR->Click();
  engine_.Settle();  // the frame's own tool switch runs: the magnifier is asked again
  EXPECT_TRUE(frame_->tbMagnifier->Enabled());
  EXPECT_TRUE(frame_->tbMagnifier->Down());
  EXPECT_FALSE(frame_->tbZoom->Down());
  EXPECT_EQ(TFrameStackWindow::MprToolCode(), tool_code::kMagnifier);
  EXPECT_EQ(Params(msg::kMouseTool), std::vector<platform::LParam>{msg::kToolMagnifier});
  EXPECT_EQ(engine_.Of(msg::kMagnifierSize).size(), 1u) << "the lens's options go with the tool";
  frame_->pmWorkareaPopup->Popup(0, 0);
  for (const wchar_t* name : {L"imMagnifierMode", L"imMagnifier200", L"imMagnifierCircle", L"imMagnifierOptimized",
                              L"imMagnifierLarge"}) {
    ASSERT_NE(Item(name), nullptr);
    EXPECT_TRUE(Item(name)->Enabled) << std::string(name, name + wcslen(name));
  }
  EXPECT_TRUE(Item(L"imMagnifierMode")->Checked());
  frame_->pmWorkareaPopup->Shown()->close();
  Application->ProcessMessages();

  // Another tool, then a linked frame's magnifier: pressed again on the plane.
  frame_->tbZoom->Click();
  Settle();
  engine_.Clear();
  const int other = 0x4242;  // a linked frame's handle
  frame_->SwitchTool(platform::WParam(other), tool_code::kMagnifier);
  engine_.Settle();
  EXPECT_TRUE(frame_->tbMagnifier->Down());
  EXPECT_EQ(Params(msg::kMouseTool), std::vector<platform::LParam>{msg::kToolMagnifier});

  // Only rotate and flip, the matrix and the link are greyed.
  for (TToolButton* b : {frame_->tbRotateLeft, frame_->tbRotateRight, frame_->tbFlipHorizontal,
                         frame_->tbFlipVertical, frame_->tbMatrix, frame_->tbLink})
    EXPECT_FALSE(b->Enabled()) << b->Name();
  frame_->tbMPR->Click();
  Settle();
  EXPECT_TRUE(frame_->tbMagnifier->Enabled());
  EXPECT_TRUE(frame_->tbMagnifier->Down());
}

TEST_F(CommandsTest, LinkMenuSetsItsHintFormAndSharesTheAutomatedValue) {
  // The menu keeps the "\" of every kind after zoom; the button joins the kinds with "\".
  SLinkOptions& link = frame_->LinkOptions();
  const struct {
    bool zoom, voi, pan, st, navigation;
    const wchar_t* hint;
  } cases[] = {
      {false, false, true, false, true, L"link:\\pan\\navigation"},
      {false, true, false, false, false, L"link:\\voi"},
      {true, true, false, false, true, L"link:zoom\\voi\\navigation"},
      {true, false, false, false, false, L"link:zoom"},
      {false, false, false, false, false, L"link"},
  };
  for (const auto& c : cases) {
    link.SetLinkByZoom(c.zoom);
    link.SetLinkByVoi(c.voi);
    link.SetLinkByPan(c.pan);
    link.SetLinkBySpatialTransform(c.st);
    link.SetLinkByNavigation(c.navigation);
    frame_->OnMenuLink(Item(L"imLinkByPan"));
    EXPECT_EQ(frame_->tbLink->Hint(), c.hint);
  }
  link.SetLinkByPan(true);
  link.SetLinkByNavigation(true);
  main_.Settle();
  EXPECT_TRUE(main_.Of(stack_msg::kToolSwitch).empty()) << "link button up: nothing shared";
  frame_->tbLink->SetDown(true);
  frame_->tbLinkClick(nullptr);
  EXPECT_EQ(frame_->tbLink->Hint(), L"link:pan\\navigation");
  frame_->OnMenuLink(Item(L"imLinkByPan"));
  main_.Settle();
  const auto shared = main_.Of(stack_msg::kToolSwitch);
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_EQ(shared[0].wParam, platform::WParam(link.Automated()));
  EXPECT_EQ(shared[0].lParam, tool_code::kLinkAutomated);
  frame_->tbLink->SetDown(false);
  frame_->tbLinkClick(nullptr);
  EXPECT_EQ(frame_->tbLink->Hint(), L"link");
}

TEST_F(CommandsTest, LinkMenuResetsTheReferencesOfTheNextWindowChange) {
  frame_->tbLink->SetDown(true);
  frame_->tbLinkClick(nullptr);
  frame_->WorkAreaWindowLevelChanged(40, 400);  // not active: no link source
  std::vector<std::pair<double, double>> sent;
  frame_->OnLinkedVoi = [&](TFrameStackWindow*, double c, double w) {
    sent.emplace_back(c, w);
    return true;
  };
  frame_->OnMenuLink(Item(L"imLinkByVOI"));
  frame_->Activate(0);
  frame_->tbVOI->SetDown(true);
  frame_->WorkAreaWindowLevelChanged(50, 420);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], std::make_pair(10.0, 20.0));
}

TEST_F(CommandsTest, MeasurementKindsSetHintCursorAndTellEngineAndMainWindow) {
  struct Case {
    const wchar_t* item;
    const wchar_t* hint;
    int cursor;
    int32_t code;
  } cases[] = {{L"imMeasurementAngle", L"measurement:angle", 4, 3},
               {L"imMeasurementPolygon", L"measurement:polygon", 32, 10},
               {L"imMeasurementDensity", L"measurement:density", 31, 6}};
  for (const Case& c : cases) {
    Settle();
    TTntMenuItem* item = Item(c.item);
    item->SetChecked(true);
    frame_->OnMenuMeasurementType(item);
    engine_.Settle();
    main_.Settle();
    EXPECT_EQ(frame_->tbMeasurement->Hint(), c.hint);
    EXPECT_EQ(frame_->WorkArea()->Cursor(), c.cursor);
    EXPECT_EQ(Params(msg::kMeasurementKind), std::vector<platform::LParam>{c.code});
    const auto told = main_.Of(stack_msg::kMeasurementKind);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].wParam, platform::WParam(frame_->Handle()));
    EXPECT_EQ(told[0].lParam, c.code);
  }
  Settle();
  Item(L"imMeasurementAngle")->SetChecked(false);
  frame_->OnMenuMeasurementType(Item(L"imMeasurementAngle"));
  engine_.Settle();
  EXPECT_EQ(frame_->tbMeasurement->Hint(), L"measurement");
  EXPECT_TRUE(engine_.Codes().empty());
}

TEST_F(CommandsTest, OpeningTheMenuKeepsItsPointAndLaysItOutForTheFrame) {
  ShowMatrix(2, 2, 4);
  const TPoint at = frame_->WorkArea()->ClientToScreen(TPoint{300, 250});
  frame_->pmWorkareaPopup->Popup(at.x, at.y);
  EXPECT_EQ(frame_->PopupPoint().x, 300);
  EXPECT_EQ(frame_->PopupPoint().y, 250);
  EXPECT_TRUE(frame_->PopupWrapper()->MatrixOn());
  EXPECT_GT(frame_->pmWorkareaPopup->Items()->Count(), 0);
}

TEST_F(CommandsTest, KeyImageAndPrintOffersBelongToTheSession) {
  // The add-key-image and DICOM print buttons, and the menu's key-image, print and lossy groups:
  // in a session each by its settings, in a stand-alone run none of them whatever the settings.
  struct Case {
    int64_t session;
    bool keySettings, printSettings;
  };
  const Case cases[] = {{-1, false, false}, {-1, true, false}, {-1, false, true}, {-1, true, true},
                        {7, false, false},  {7, true, false},  {7, false, true},  {7, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.session) + " key images " + std::to_string(c.keySettings) + " print " +
                 std::to_string(c.printSettings));
    app::SessionNumber() = c.session;
    const bool session = c.session != -1;
    frame_->ShowSessionButtons(c.keySettings, c.printSettings);
    EXPECT_EQ(frame_->tbAddKeyImage->Visible(), session && c.keySettings);
    EXPECT_EQ(frame_->tbDicomPrint->Visible(), session && c.printSettings);
    frame_->pmWorkareaPopup->Popup(0, 0);
    TsgStackPopup& menu = *frame_->PopupWrapper();
    auto shown = [&](const wchar_t* name) {
      return frame_->pmWorkareaPopup->Items()->IndexOf(menu.ItemByName(name)) >= 0;
    };
    EXPECT_EQ(menu.SessionMode(), session);
    EXPECT_EQ(shown(L"imLossyPresets"), session);
    EXPECT_EQ(shown(L"imDicomPrint"), session);
    EXPECT_EQ(shown(L"imKeyImages"), session && c.keySettings);
  }
  app::SessionNumber() = -1;
}

TEST_F(CommandsTest, AStandAloneMenuOffersNoKeyImagesEvenWithTheButtonShown) {
  // The layout does not rely on the button alone: a stand-alone window whose key-image button
  // was made visible still gets no key-image or print group.
  struct Case {
    int64_t session;
    bool keyButton, lossy, keys;
  };
  const Case cases[] = {{-1, false, false, false}, {-1, true, false, false}, {7, false, true, false}, {7, true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.session) + (c.keyButton ? " with" : " without") + " the key button");
    app::SessionNumber() = c.session;
    frame_->tbAddKeyImage->SetVisible(c.keyButton);
    frame_->pmWorkareaPopup->Popup(0, 0);
    TsgStackPopup& menu = *frame_->PopupWrapper();
    EXPECT_EQ(menu.SessionMode(), c.session != -1);
    EXPECT_EQ(frame_->pmWorkareaPopup->Items()->IndexOf(menu.ItemByName(L"imLossyPresets")) >= 0, c.lossy);
    EXPECT_EQ(frame_->pmWorkareaPopup->Items()->IndexOf(menu.ItemByName(L"imKeyImages")) >= 0, c.keys);
    EXPECT_EQ(frame_->pmWorkareaPopup->Items()->IndexOf(menu.ItemByName(L"imDicomPrint")) >= 0, c.session != -1);
  }
  app::SessionNumber() = -1;
}

TEST_F(CommandsTest, InASessionTheLossyItemsFollowTheMainWindowsLossyStates) {
  // Stack, study and all items are offered while their scope is not lossy yet; lossless only
  // while some stack of the patient is.
  struct Case {
    bool stack, study, all, any;
  };
  const Case cases[] = {{false, false, false, false}, {true, false, false, true}, {true, true, false, true},
                        {true, true, true, true}};
  frame_->GetStackNumbers = [](int32_t& study, int32_t& series, int32_t& stack) { study = 1, series = 0, stack = 2; };
  app::SessionNumber() = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stack) + std::to_string(c.study) + std::to_string(c.all) + std::to_string(c.any));
    std::vector<int> asked;
    frame_->IsStackLossy = [&](int study, int series, int stack) {
      asked.insert(asked.end(), {study, series, stack});
      return c.stack;
    };
    frame_->IsStudyLossy = [&](int study) { return asked.push_back(study), c.study; };
    frame_->AreAllStacksLossy = [&] { return c.all; };
    frame_->HasLossyStack = [&] { return c.any; };
    frame_->pmWorkareaPopup->Popup(0, 0);
    EXPECT_EQ(asked, (std::vector<int>{1, 0, 2, 1}));
    EXPECT_TRUE(Item(L"imLossyPresets")->Enabled);
    EXPECT_EQ(Item(L"imLossyStack")->Enabled, !c.stack);
    EXPECT_EQ(Item(L"imLossyStudy")->Enabled, !c.study);
    EXPECT_EQ(Item(L"imLossyAll")->Enabled, !c.all);
    EXPECT_EQ(Item(L"imSetLossless")->Enabled, c.any);
  }
  // Without numbers of its stack the window asks only the patient-wide questions.
  frame_->GetStackNumbers = [](int32_t& study, int32_t& series, int32_t& stack) { study = series = stack = -1; };
  frame_->IsStackLossy = [](int, int, int) { return ADD_FAILURE(), true; };
  frame_->IsStudyLossy = [](int) { return ADD_FAILURE(), true; };
  frame_->pmWorkareaPopup->Popup(0, 0);
  EXPECT_TRUE(Item(L"imLossyStack")->Enabled);
  app::SessionNumber() = -1;
  frame_->IsStackLossy = nullptr;
  frame_->IsStudyLossy = nullptr;
  frame_->AreAllStacksLossy = frame_->HasLossyStack = nullptr;
  frame_->GetStackNumbers = nullptr;
}

TEST_F(CommandsTest, SmallCommandsPostTheirMessagesInOrder) {
  frame_->SetPopupScreenPoint(frame_->WorkArea()->ClientToScreen(TPoint{30, 70}));
  frame_->pmWorkareaPopupPopup(nullptr);
  EXPECT_EQ(frame_->PopupPoint().x, 30);
  EXPECT_EQ(frame_->PopupPoint().y, 70);
  const platform::LParam point = (70 << 16) | 30;
  struct Case {
    const wchar_t* item;
    std::vector<RecordedMessage> expected;
  } cases[] = {
      {L"imLock", {{msg::kLockAtPoint, 0, point}, {msg::kRedraw, 0, 0}}},
      {L"imReleaseLocks", {{msg::kReleaseLocks, 0, 0}, {msg::kRedraw, 0, 0}}},
      {L"imMeasurementErase", {{msg::kEraseSelectedMeasurement, 0, 0}}},
      {L"imMeasurementEraseAll", {{msg::kEraseAllMeasurements, 0, 0}}},
      {L"imRemoveKeyImage", {{msg::kKeyImageNotification, 1, point}}},
      {L"imRotateLeft", {{msg::kRotateLeft, 0, 0}}},
      {L"imRotateRight", {{msg::kRotateRight, 0, 0}}},
      {L"imFlipHorizontal", {{msg::kFlipHorizontal, 0, 0}}},
      {L"imFlipVertical", {{msg::kFlipVertical, 0, 0}}},
  };
  for (const Case& c : cases) {
    Settle();
    Click(c.item);
    EXPECT_EQ(engine_.messages, c.expected) << std::string(c.item, c.item + wcslen(c.item));
  }
  // Hiding measurements: shown again when the item is unchecked.
  Settle();
  Click(L"imMeasurementHide");
  EXPECT_EQ(Params(msg::kMeasurementsVisible), std::vector<platform::LParam>{Item(L"imMeasurementHide")->Checked() ? 0 : 1});
  EXPECT_EQ(frame_->tbMeasurement->Hint(),
            Item(L"imMeasurementHide")->Checked() ? L"measurement:hidden" : L"measurement");
}

TEST_F(CommandsTest, ToolModeItemsPressTheirButtonsAndBroadcast) {
  frame_->OnMenuToolMode(Item(L"imPanMode"));
  EXPECT_TRUE(frame_->tbPan->Down());
  engine_.Settle();
  main_.Settle();
  EXPECT_EQ(Params(msg::kMouseTool).back(), msg::kToolPan);
  ASSERT_FALSE(main_.Of(stack_msg::kToolSwitch).empty());
  EXPECT_EQ(main_.Of(stack_msg::kToolSwitch).back().lParam, tool_code::kPan);
  Settle();
  TTntMenuItem* inverse = Item(L"imInverse");
  inverse->SetChecked(true);
  frame_->OnMenuToolMode(inverse);
  engine_.Settle();
  EXPECT_TRUE(frame_->IsInverse());
  EXPECT_EQ(Params(msg::kInverse), std::vector<platform::LParam>{1});
  frame_->OnMenuToolMode(Item(L"imLinkMode"));
  EXPECT_TRUE(frame_->tbLink->Down());
  frame_->OnMenuToolMode(Item(L"imLinkMode"));
  EXPECT_FALSE(frame_->tbLink->Down());
}

TEST_F(CommandsTest, EveryInverseStateTellsTheMainWindow) {
  Settle();
  auto told = [&] {
    main_.Settle();
    size_t n = 0;
    for (const auto& m : main_.Of(stack_msg::kToolSwitch))
      if (m.lParam == tool_code::kInverse && m.wParam == platform::WParam(frame_->Handle())) ++n;
    return n;
  };
  frame_->tbInverse->Click();  // the user's click has pressed the button already
  engine_.Settle();
  EXPECT_TRUE(frame_->IsInverse());
  EXPECT_EQ(Params(msg::kInverse), std::vector<platform::LParam>{1});
  EXPECT_EQ(told(), 1u);
  frame_->WorkAreaInverseChanged(true);  // the engine's report of the same state
  EXPECT_EQ(told(), 2u);
  frame_->WorkAreaInverseChanged(false);
  EXPECT_FALSE(frame_->IsInverse());
  EXPECT_EQ(told(), 3u);
}

TEST_F(CommandsTest, StatisticsMenuSharesTheFlagsAndSendsTheRecord) {
  frame_->OnMenuStatistics(true, false, true, false);
  engine_.Settle();
  main_.Settle();
  const auto shared = main_.Of(stack_msg::kToolSwitch);
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_EQ(shared[0].lParam, (5 << 16) + tool_code::kStatistics);
  const auto records = engine_.Of(msg::kStatisticsSettings);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].cbData, 176u);
  EXPECT_EQ(frame_->StatisticsRecord().ShowMinimum, 1);
  EXPECT_EQ(frame_->StatisticsRecord().ShowMean, 1);
  EXPECT_EQ(frame_->StatisticsRecord().ShowMaximum, 0);
}

// An MR opened with its own first window, W 1600 C 600: the menu as it opens keeps the
// full-range item marked (it is made marked) and marks the default preset whose centre and
// width are that window's.
TEST_F(CommandsTest, OpenedImagesWindowMarksTheFixedPresetOfThatWindow) {
  struct Case {
    const char* Name;
    std::vector<VOI_FORM_PRESETS> Presets;
    std::vector<bool> Marks;
  };
  const Case cases[] = {
      {"a preset of the window", {{"Full Range", 0, 0, 0}, {"T1", 500, 1000, 0}, {"T2", 600, 1600, 0}},
       {true, false, true}},
      {"no preset of the window", {{"Full Range", 0, 0, 0}, {"T1", 500, 1000, 0}}, {true, false}},
      {"Full Range alone", {{"Full Range", 0, 0, 0}}, {true}},
  };
  for (const Case& c : cases) {
    frame_->PopupWrapper()->SetFixedVOIPresets(c.Presets.data(), int(c.Presets.size()));
    frame_->WorkAreaWindowLevelChanged(600, 1600);
    frame_->SyncContextMenu(0);
    const auto& fixed = frame_->PopupWrapper()->FixedVOIPresetItems();
    ASSERT_EQ(fixed.size(), c.Marks.size()) << c.Name;
    for (size_t i = 0; i < fixed.size(); ++i) EXPECT_EQ(fixed[i]->Checked(), c.Marks[i]) << c.Name << ": item " << i;
  }
}

// The factor read from the stack's first image: dose per body weight, the dose as given,
// whatever the times (the engine decays it to each image's own moment). The file: a PET image
// in BQML of 70 kg and 370 MBq of F-18 (half-life 6586.2 s) injected at 09:00, series at
// 10:00, acquisition at 10:30, Decay Correction START; each case changes some of it.
TEST_F(CommandsTest, StatisticsFactorIsDosePerWeight) {
  const double perWeight = 370e6 / 70000;
  struct Case {
    const char* Name;
    std::string Changes;
    double Factor;
  };
  const Case cases[] = {
      {"START, an hour after the injection", "", perWeight},
      {"NONE", "DecayCorrection=NONE", perWeight},
      {"times only, the injection 30 s after the series start",
       "RadiopharmaceuticalStartDateTime= RadiopharmaceuticalStartTime=100030 SeriesDate= AcquisitionDate=",
       perWeight},
      {"NM: the dose in MBq", "Modality=NM RadionuclideTotalDose=370", perWeight},
      {"no weight", "PatientWeight=", 1.0},
      {"no dose", "RadionuclideTotalDose=", 1.0},
  };
  const fs::path dir = fs::temp_directory_path() / platform::testing::UniqueName("pet");
  fs::create_directories(dir);
  const std::string tool = std::string(VISTREL_SOURCE_DIR) + "/viewer/stackwindow/tests/make_pet_header.py";
  int n = 0;
  for (const Case& c : cases) {
    const std::string file = (dir / ("pet" + std::to_string(n++) + ".dcm")).string();
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + tool + "' '" + file + "' " + c.Changes).c_str()), 0) << c.Name;
    frame_->GetImageFile = [&](int32_t, System::AnsiString&, System::AnsiString& name) {
      name = file;
      return true;
    };
    frame_->SetStatisticsOptions(false, false, true, false);
    EXPECT_NEAR(frame_->StatisticsRecord().Factor, c.Factor, c.Factor * 1e-9) << c.Name;
  }
  fs::remove_all(dir);
}

TEST_F(CommandsTest, MagnifierItemsSetTheHintAndReachTheEngineOnlyWithTheTool) {
  frame_->MagnifierOptions().Zoom = 349.6;
  frame_->OnMenuMagnifier(Item(L"imMagnifier300"));
  engine_.Settle();
  EXPECT_EQ(frame_->tbMagnifier->Hint(), L"magnifier:350%");
  EXPECT_TRUE(engine_.Codes().empty());
  frame_->tbMagnifier->SetDown(true);
  frame_->OnMenuMagnifier(Item(L"imMagnifier300"));
  engine_.Settle();
  EXPECT_EQ(engine_.Codes(), (std::vector<uint32_t>{msg::kMagnifierSize, msg::kMagnifierShape, msg::kMagnifierOptimized,
                                                    msg::kMagnifierZoom}));
  EXPECT_EQ(Params(msg::kMagnifierZoom), std::vector<platform::LParam>{350});
}

TEST_F(CommandsTest, WindowPresetItemsPostAndShowTheirHints) {
  TTntMenuItem user(nullptr);
  user.SetCaption(L"&Lung");
  user.Tag = 3;
  frame_->OnMenuVoiUserPreset(&user);
  engine_.Settle();
  EXPECT_EQ(Params(msg::kPresetInEffect), std::vector<platform::LParam>{3});
  EXPECT_EQ(frame_->lblVOIHint->Caption(), L" User preset: Lung ");
  Settle();
  VOI_FORM_PRESETS bone{"Bone", -100, 2000, 0};
  frame_->PopupWrapper()->SetFixedVOIPresets(&bone, 1);
  ASSERT_FALSE(frame_->PopupWrapper()->FixedVOIPresetItems().empty());
  TTntMenuItem* fixed = nullptr;
  for (TTntMenuItem* i : frame_->PopupWrapper()->FixedVOIPresetItems())
    if (const VOI_FORM_PRESETS* p = TsgStackPopup::PresetOf(i); p && p->Name == "Bone") fixed = i;
  ASSERT_NE(fixed, nullptr);
  frame_->OnMenuVoiDefaultPreset(fixed);
  engine_.Settle();
  EXPECT_EQ(Params(msg::kWindowLevel), std::vector<platform::LParam>{platform::LParam(uint32_t(0xFF9Cu << 16) | 2000u)});
  EXPECT_EQ(frame_->lblVOIHint->Caption(), L" Default preset: Bone ");
  Settle();
  TTntMenuItem none(nullptr);  // an item without a preset record does nothing
  frame_->OnMenuVoiDefaultPreset(&none);
  frame_->OnMenuVoiFullRange(nullptr);
  engine_.Settle();
  EXPECT_EQ(engine_.Codes(), std::vector<uint32_t>{msg::kFullRangeWindow});
  EXPECT_EQ(frame_->lblVOIHint->Caption(), L" Full Range ");
}

// The window/level hint shows beside the tool bar's buttons, never over them (it would take
// their clicks and, coloured, hide them): after the GUI settings, with the hint shown, whether
// the window is wider or narrower than its buttons, and when the engine later offers the
// buttons of presentation states, reconstructions and blending.
TEST_F(CommandsTest, WindowLevelHintLeavesTheButtonsFree) {
  app::test::PagesRecord record({});
  frame_->ApplyGuiSettings(&record);
  auto expectBesideTheButtons = [&] {
    const TPoint bar = frame_->pnlTools->ClientToScreen(Point(0, 0));
    const TPoint hint = frame_->lblVOIHint->ClientToScreen(Point(0, 0));
    const TPoint buttons = frame_->tbTools->ClientToScreen(Point(0, 0));
    const int hintWidth = frame_->lblVOIHint->Width();
    if (hintWidth > 0) {
      EXPECT_GE(hint.x, buttons.x + frame_->tbTools->Width());
    }
    EXPECT_LE(hint.x + hintWidth, bar.x + frame_->pnlTools->Width());
  };
  for (int width : {900, 300}) {
    SCOPED_TRACE(width);
    host_->SetBounds(0, 0, width, 400);
    frame_->SetBounds(0, 0, width, 400);
    frame_->OnMenuVoiFullRange(nullptr);
    Settle();
    expectBesideTheButtons();
  }
  host_->SetBounds(0, 0, 900, 400);
  frame_->SetBounds(0, 0, 900, 400);
  Settle();
  const int before = frame_->tbTools->Width();
  frame_->WorkAreaPresentationStatesAvailable(true);
  frame_->WorkAreaBlendingAvailable(true);
  Settle();
  EXPECT_GT(frame_->tbTools->Width(), before);
  expectBesideTheButtons();
  EXPECT_EQ(frame_->lblVOIHint->Caption(), L" Full Range ");
}

// ---- Linked changes received ----

// The parity compared is the active cell's, asked of the main window, not the sender's.
TEST_F(CommandsTest, OppositePanMirrorsFramesOfTheOtherParityThanTheActiveCell) {
  TFrameStackWindow sender(nullptr, -1, 0, 0, 0);
  sender.SetCellIndex(1);
  frame_->ActiveCellIndex = [] { return 0; };
  frame_->tbLink->SetDown(true);
  frame_->tbLinkClick(nullptr);
  struct Case {
    int cell;
    bool shift, menu;
    platform::LParam expected;  // y << 16 | x
  } cases[] = {
      {1, true, false, (5 << 16) | uint16_t(-10)},  // other parity than the active cell 0: mirrored
      {2, true, false, (5 << 16) | 10},             // same parity: alike
      {1, false, true, (5 << 16) | uint16_t(-10)},  // the menu's opposite pan
      {1, false, false, (5 << 16) | 10},
  };
  for (const Case& c : cases) {
    Settle();
    frame_->SetCellIndex(c.cell);
    TFrameStackWindow::KeyHeld() = [&c](int key) { return key == 0x10 && c.shift; };
    Item(L"imOppositePan")->SetChecked(c.menu);
    frame_->ApplyLinkedPan(&sender, 10, 5);
    engine_.Settle();
    EXPECT_EQ(Params(msg::kPan), std::vector<platform::LParam>{c.expected}) << c.cell << c.shift << c.menu;
  }
  frame_->ActiveCellIndex = nullptr;
  // A huge step is clamped into its 16-bit field, never converted out of range.
  Settle();
  Item(L"imOppositePan")->SetChecked(false);
  TFrameStackWindow::KeyHeld() = [](int) { return false; };
  frame_->ApplyLinkedPan(&sender, 1e12, -1e12);
  engine_.Settle();
  EXPECT_EQ(Params(msg::kPan), std::vector<platform::LParam>{platform::LParam((0x8000u << 16) | 0x7FFFu)});
}

TEST_F(CommandsTest, LinkedImageStepsAccumulateUnclampedAndSendClamped) {
  frame_->SetLinkAutomated(0);
  frame_->LinkOptions().SetNavigateByIndex(true);
  frame_->WorkAreaImageChanged(18, 18);  // of the 20 images first reported
  frame_->tbLink->SetDown(true);
  frame_->tbLinkClick(nullptr);
  TFrameStackWindow sender(nullptr, -1, 0, 0, 0);
  Settle();
  frame_->ApplyLinkedImageStep(&sender, 3);
  frame_->ApplyLinkedImageStep(&sender, -1);
  engine_.Settle();
  EXPECT_EQ(engine_.Of(msg::kGoToImage), (std::vector<RecordedMessage>{{msg::kGoToImage, 1, 19}, {msg::kGoToImage, 1, 19}}));
  // While a cine runs in the follower, navigation is ignored.
  Settle();
  frame_->tbForward->SetDown(true);
  frame_->ApplyLinkedImageStep(&sender, -5);
  engine_.Settle();
  EXPECT_TRUE(engine_.Of(msg::kGoToImage).empty());
  frame_->tbForward->SetDown(false);
}

TEST_F(CommandsTest, SetLinkedRefusesInReconstructionMode) {
  frame_->tbMPR->SetDown(true);
  EXPECT_FALSE(frame_->SetLinked(true));
  EXPECT_FALSE(frame_->tbLink->Down());
  frame_->tbMPR->SetDown(false);
  EXPECT_TRUE(frame_->SetLinked(true));
  EXPECT_TRUE(frame_->tbLink->Down());
  main_.Settle();
  EXPECT_TRUE(main_.Of(stack_msg::kToolSwitch).empty()) << "the main window is not told again";
}

// Three frames linked by spatial transform and a fourth linked without it, in the client area.
TEST(LinkedRotation, EachLinkedEngineTurnsOnceWhicheverFrameWasClicked) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 800, 600);
  auto* area = new TFrameCleintArea<TFrameStackWindow>(&form);
  area->SetParent(&form);
  area->SetAlign(alClient);
  form.Show();
  area->SetMatrix(2, 2);
  MessageRecorder main, engines[4];
  std::unique_ptr<TFrameStackWindow> frames[4];
  for (int i = 0; i < 4; ++i) {
    frames[i] = std::make_unique<TFrameStackWindow>(nullptr, -1, 0, main.Handle(), 0);
    ASSERT_TRUE(area->Cells(i)->AttachWindow(frames[i].get()));
    frames[i]->WorkAreaEngineWindow(engines[i].Handle());
    frames[i]->WorkAreaImageCount(5);
    frames[i]->OnEngineReady();
    frames[i]->tbLink->SetDown(true);
    frames[i]->tbLinkClick(nullptr);
  }
  frames[3]->LinkOptions().SetLinkBySpatialTransform(false);
  main.FreeReferenceLines = true;
  for (int clicked : {0, 2}) {
    for (auto& e : engines) {
      e.Settle();
      e.Clear();
    }
    frames[clicked]->tbRotateLeftClick(frames[clicked]->tbRotateLeft);
    for (int i = 0; i < 4; ++i) {
      engines[i].Settle();
      EXPECT_EQ(engines[i].Of(msg::kRotateLeft).size(), i < 3 ? 1u : 0u) << "frame " << i << ", clicked " << clicked;
    }
  }
  // The main window's flip (no propagation): only the addressed frame flips.
  for (auto& e : engines) e.Clear();
  frames[1]->FlipVertical(false);
  for (int i = 0; i < 4; ++i) {
    engines[i].Settle();
    EXPECT_EQ(engines[i].Of(msg::kFlipVertical).size(), i == 1 ? 1u : 0u);
  }
  area->ReleaseAllWindows();
}

// ---- Marks and the image under a point ----

TEST_F(CommandsTest, ImageUnderAPointCountsCellsAndNeverDividesByZero) {
  ShowMatrix(3, 2, 6);
  EXPECT_EQ(frame_->MatrixColumns(), 3);
  EXPECT_EQ(frame_->MatrixRows(), 2);
  EXPECT_TRUE(frame_->tbMatrix->Down());
  EXPECT_EQ(frame_->tbMatrix->Hint(), L"matrix:3x2");
  struct Case {
    int width, height, x, y;
    int32_t expected;
  } cases[] = {
      {300, 200, 150, 150, 6 + 1 + 3 * 1},  // column 1, row 1
      {300, 200, 10, 10, 6},
      {300, 200, 299, 199, 6 + 2 + 3},
      {2, 200, 1, 10, -1},   // narrower than its columns
      {300, 1, 10, 0, -1},   // lower than its rows
      {300, 200, -5, 10, -1},
  };
  for (const Case& c : cases) {
    frame_->WorkArea()->SetBounds(0, 0, c.width, c.height);
    EXPECT_EQ(frame_->ImageIndexAtPoint(c.x, c.y), c.expected) << c.width << "x" << c.height << " at " << c.x;
  }
}

// The matrix button on a single image opens the chooser below the button; what the chooser
// answers decides the matrix, a cancel leaves the button up.
TEST_F(CommandsTest, MatrixButtonOnOneImageOpensTheChooserBelowIt) {
  const struct {
    const char* what;
    int answer, columns, rows;
    bool down;
    std::vector<platform::LParam> posted;
  } cases[] = {
      {"cancelled", mrCancel, 1, 1, false, {}},
      {"two by three", mrOk, 2, 3, true, {platform::LParam(2) | (platform::LParam(3) << 16)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(frame_->MatrixColumns() * frame_->MatrixRows(), 1);
    engine_.Clear();
    TPoint placed{-1, -1};
    int shown = 0;
    frame_->OnMatrixChooserShown = [&](TForm& form) {
      auto& chooser = static_cast<TMatrixControl&>(form);
      ++shown;
      placed = {chooser.Left(), chooser.Top()};
      const TNotifyEvent before = chooser.OnShow;
      chooser.OnShow = [&chooser, before, &c](TObject* s) {
        if (before) before(s);
        chooser.SetSelection(c.rows, c.columns, 0);
        chooser.SetModalResult(c.answer);
      };
    };
    frame_->tbMatrix->SetDown(true);
    frame_->tbMatrixClick(frame_->tbMatrix);
    frame_->OnMatrixChooserShown = nullptr;
    engine_.Settle();
    EXPECT_EQ(shown, 1);
    const TPoint corner = frame_->tbMatrix->ClientToScreen(Point(0, frame_->tbMatrix->Height()));
    EXPECT_EQ(placed.x, std::max(corner.x, 0));
    EXPECT_EQ(placed.y, std::max(corner.y, 0));
    EXPECT_EQ(frame_->MatrixColumns(), c.columns);
    EXPECT_EQ(frame_->MatrixRows(), c.rows);
    EXPECT_EQ(frame_->tbMatrix->Down(), c.down);
    EXPECT_EQ(Params(msg::kMatrix), c.posted);
  }
}

TEST_F(CommandsTest, MarksStaySortedWithoutDuplicates) {
  auto markAt = [&](int image) {
    frame_->WorkAreaImageChanged(image, image);
    frame_->OnMenuMarks(Item(L"imSetMark"));
  };
  markAt(7);
  markAt(2);
  markAt(11);
  EXPECT_EQ(frame_->Marks(), (std::vector<int32_t>{2, 7, 11}));
  markAt(7);  // marked already: removed
  EXPECT_EQ(frame_->Marks(), (std::vector<int32_t>{2, 11}));
  engine_.Settle();
  EXPECT_EQ(engine_.Of(msg::kToggleMark).size(), 4u);
  // Only the marked images shown (the engine reports fewer images than at first): a click on
  // the second shown image removes the second entry.
  markAt(5);
  EXPECT_EQ(frame_->Marks(), (std::vector<int32_t>{2, 5, 11}));
  frame_->WorkAreaImageCount(3);
  frame_->WorkAreaImageChanged(1, 1);
  frame_->OnMenuMarks(Item(L"imSetMark"));
  EXPECT_EQ(frame_->Marks(), (std::vector<int32_t>{2, 11}));
  Settle();
  TTntMenuItem* select = Item(L"imSelectMarks");
  const bool before = select->Checked();
  frame_->OnMenuMarks(select);
  frame_->OnMenuMarks(select);
  engine_.Settle();
  EXPECT_EQ(select->Checked(), before);
  EXPECT_EQ(engine_.Codes(), (std::vector<uint32_t>{before ? msg::kShowAll : msg::kShowMarkedOnly,
                                                    before ? msg::kShowMarkedOnly : msg::kShowAll}));
  Settle();
  frame_->OnMenuMarks(Item(L"imReleaseMarks"));
  engine_.Settle();
  EXPECT_TRUE(frame_->Marks().empty());
  EXPECT_EQ(engine_.Codes(), (std::vector<uint32_t>{msg::kReleaseMarks, msg::kRedraw}));
}

// ---- Calibration: units, conversion and the field's length ----

TEST(Utf16Field, CutsLongTextsAtACharacterAndKeepsTheZero) {
  char16_t field[20];
  CopyUtf16Field(field, std::wstring(25, L'x'));
  EXPECT_EQ(std::u16string(field), std::u16string(19, u'x'));
  // A character outside the BMP that would leave half a pair at the end is left out whole.
  std::wstring text(18, L'a');
  text += wchar_t(0x1F600);
  CopyUtf16Field(field, text);
  EXPECT_EQ(std::u16string(field), std::u16string(18, u'a'));
  text = std::wstring(17, L'a') + wchar_t(0x1F600);
  CopyUtf16Field(field, text);
  EXPECT_EQ(std::u16string(field), std::u16string(17, u'a') + u"\xD83D\xDE00");
  char16_t unit[260];
  CopyUtf16Field(unit, std::wstring(400, L'\u00e9'));
  EXPECT_EQ(std::u16string(unit).size(), 259u);
}

// Calibrating in "Fr" (any case) sends "mm" and the value x 0.33; any other unit as chosen.
TEST_F(CommandsTest, CalibrationSendsTheValueAndUnitTheEngineNeeds) {
  std::vector<msg::CalibrationRecord> received;
  platform::Window engine([&](uint32_t m, platform::WParam, platform::LParam l) -> platform::LResult {
    const auto* data = reinterpret_cast<const platform::CopyDataStruct*>(l);
    if (m == platform::kWmCopyData && data->dwData == msg::kCalibration && data->cbData == sizeof(msg::CalibrationRecord))
      received.push_back(*static_cast<const msg::CalibrationRecord*>(data->lpData));
    return 0;
  });
  frame_->WorkAreaEngineWindow(engine.Handle());
  TsgCalibrationTool& calibration = frame_->CalibrationWrapper();
  calibration.ClearUnits();
  calibration.AddUnit("mm", 1.0);
  calibration.AddUnit("FR", 0.33);
  calibration.AddUnit(std::string(300, 'u'), 2.0);
  auto run = [&](const std::string& unit, const wchar_t* value, bool accept) {
    calibration.OnDialogShown = [&, unit, value, accept](TfmCalibrationTool& dialog) {
      auto* timer = new TTimer(&dialog);
      timer->SetInterval(30);
      timer->OnTimer = [&dialog, timer, unit, value, accept](TObject*) {
        timer->SetEnabled(false);
        TfrmCalibrationEditor& editor = *dialog.GetEditor();
        editor.edCalibrationValue->SetText(value);
        for (TTntMenuItem* item : editor.UnitItems())
          if (item->Caption() == std::wstring(unit.begin(), unit.end())) item->Click();
        dialog.HandleKey(accept ? 0x0D : 0x1B);
      };
      timer->SetEnabled(true);
    };
    bool shortcutsDuring = true;
    calibration.OnDialogShown = [inner = calibration.OnDialogShown, &shortcutsDuring, this](TfmCalibrationTool& d) {
      shortcutsDuring = bool(frame_->ApplicationEvents1->OnShortCut);
      inner(d);
    };
    frame_->OnMenuCalibrate(nullptr);
    EXPECT_FALSE(shortcutsDuring) << "the frame's keys stay off while the dialog runs";
    EXPECT_TRUE(frame_->ApplicationEvents1->OnShortCut) << "and come back";
  };
  run("FR", L"10", true);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_DOUBLE_EQ(received[0].Value, 3.3);
  EXPECT_EQ(std::u16string(received[0].Unit), u"mm");
  run("mm", L"7", true);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_DOUBLE_EQ(received[1].Value, 7);
  EXPECT_EQ(std::u16string(received[1].Unit), u"mm");
  run(std::string(300, 'u'), L"4", true);  // a name longer than the field is cut
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(std::u16string(received[2].Unit), std::u16string(259, u'u'));
  run("mm", L"5", false);  // cancelled: nothing sent
  EXPECT_EQ(received.size(), 3u);
}

// ---- Keys ----

// The presets file is UTF-8: F6 names its preset in the hint as the menu shows it.
TEST_F(CommandsTest, F6HintNamesAPresetOfNonAsciiName) {
  frame_->SetWindowLevelPresets({{"Full Range", 0, 0, 0}, {"Sch\xc3\xa4" "del", 40, 80, 0}});
  TFrameStackWindow::PresetKeyCounter() = 1;
  frame_->Activate(0);
  Settle();
  bool handled = false;
  frame_->ApplicationEvents1ShortCut(117, 0, handled);
  engine_.Settle();
  EXPECT_EQ(engine_.Of(msg::kWindowLevel).size(), 1u);
  EXPECT_EQ(frame_->lblVOIHint->Caption(), L" Default preset: Sch\u00e4del ");
  TFrameStackWindow::PresetKeyCounter() = 1;
}

// F6 steps one counter shared by every frame of the process, never choosing "Full Range".
TEST_F(CommandsTest, F6StepsTheProcessWideCounterAndNeverTheFirst) {
  auto press = [&](uint16_t key) {
    bool handled = false;
    frame_->ApplicationEvents1ShortCut(key, 0, handled);
    return handled;
  };
  TFrameStackWindow::PresetKeyCounter() = 1;
  frame_->Activate(0);
  Settle();
  EXPECT_FALSE(press(117)) << "one preset (Full Range): nothing";
  engine_.Settle();
  EXPECT_TRUE(engine_.Codes().empty());
  // Four presets: Full Range and three of the file; F6 applies 1, 2, 3, 1, 2.
  const fs::path ini = fs::path(platform::ProgramFolder()) / "VOIPresets.ini";
  const bool existed = fs::exists(ini);
  if (!existed) {
    std::ofstream(ini) << "[CT]\nLung=-600,1500\nBone=300,2000\nBrain=40,80\n";
    frame_->WorkAreaVoiPresets("CT");
  }
  if (frame_->WindowLevelPresets().size() == 4) {
    std::vector<std::string> applied;
    for (int i = 0; i < 5; ++i) {
      press(117);
      applied.push_back(frame_->WindowLevelPresets()[size_t(i % 3 + 1)].Name);
    }
    engine_.Settle();
    EXPECT_EQ(engine_.Of(msg::kWindowLevel).size(), 5u);
    EXPECT_EQ(engine_.Of(msg::kFullRangeWindow).size(), 5u);
    EXPECT_EQ(TFrameStackWindow::PresetKeyCounter(), 3);
    // Another frame moving the counter moves this frame's next preset too; a counter beyond
    // this frame's presets applies nothing.
    TFrameStackWindow::PresetKeyCounter() = 2;
    Settle();
    press(117);
    engine_.Settle();
    ASSERT_EQ(engine_.Of(msg::kWindowLevel).size(), 1u);
    EXPECT_EQ(frame_->lblVOIHint->Caption(), L" Default preset: " +
                                                 std::wstring(frame_->WindowLevelPresets()[2].Name.begin(),
                                                              frame_->WindowLevelPresets()[2].Name.end()) + L" ");
    TFrameStackWindow::PresetKeyCounter() = 7;
    Settle();
    press(117);
    engine_.Settle();
    EXPECT_TRUE(engine_.Of(msg::kWindowLevel).empty());
    EXPECT_EQ(TFrameStackWindow::PresetKeyCounter(), 7);
    TFrameStackWindow::PresetKeyCounter() = 1;
    EXPECT_EQ(frame_->lblVOIHint->Caption(), L" Default preset: " +
                                                 std::wstring(applied.back().begin(), applied.back().end()) + L" ");
  }
  if (!existed) fs::remove(ini);
  // F5: the full range; neither key counts as handled.
  Settle();
  EXPECT_FALSE(press(116));
  engine_.Settle();
  EXPECT_EQ(engine_.Codes(), std::vector<uint32_t>{msg::kFullRangeWindow});
}

// The Page keys are not the frame's, in the stack nor in the reconstruction: they go on to the
// main window's stack navigation.
TEST_F(CommandsTest, PageKeysAreNotTheFrames) {
  frame_->Activate(0);
  for (const bool mpr : {false, true}) {
    frame_->tbMPR->SetVisible(mpr);
    frame_->tbMPR->SetDown(mpr);
    for (const uint16_t key : {uint16_t(33), uint16_t(34)}) {
      Settle();
      bool handled = false;
      frame_->ApplicationEvents1ShortCut(key, 0, handled);
      engine_.Settle();
      EXPECT_FALSE(handled) << key;
      EXPECT_TRUE(engine_.Of(msg::kWmMouseWheel).empty()) << key;
    }
  }
  frame_->tbMPR->SetDown(false);
}

TEST_F(CommandsTest, KeysActOnlyInTheActiveFrame) {
  int after = 0, before = 0;
  frame_->OnStackAfter = [&] { ++after; };
  frame_->OnStackBefore = [&] { ++before; };
  bool handled = false;
  frame_->Deactivate(0);
  frame_->ApplicationEvents1ShortCut(39, 0, handled);
  EXPECT_FALSE(handled);
  frame_->Activate(0);
  frame_->trbarNavigator->SetPosition(20);  // the last image
  frame_->ApplicationEvents1ShortCut(39, 0, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(after, 1);
  handled = false;
  frame_->trbarNavigator->SetPosition(5);
  Settle();
  frame_->ApplicationEvents1ShortCut(37, 0, handled);
  engine_.Settle();
  EXPECT_TRUE(handled);
  EXPECT_EQ(frame_->trbarNavigator->Position(), 4);
  EXPECT_EQ(before, 0);
  // Esc: nothing in a 2 x 2 matrix; not handled without a polygon and with the tool up.
  handled = false;
  frame_->ApplicationEvents1ShortCut(27, 0, handled);
  EXPECT_FALSE(handled);
  frame_->tbMeasurement->SetDown(true);
  frame_->ApplicationEvents1ShortCut(27, 0, handled);
  EXPECT_TRUE(handled);
  ShowMatrix(2, 2, 0);
  Settle();
  handled = false;
  frame_->ApplicationEvents1ShortCut(27, 0, handled);
  engine_.Settle();
  EXPECT_TRUE(engine_.Codes().empty());
  // Del erases the selected measurement with the measurement tool on.
  frame_->ApplicationEvents1ShortCut(46, 0, handled);
  engine_.Settle();
  EXPECT_EQ(engine_.Codes(), std::vector<uint32_t>{msg::kEraseSelectedMeasurement});
}

// ---- Key images ----

TEST_F(CommandsTest, AddingAKeyImageAsksFirstAndSendsTheRequest) {
  SetMessageBoxAnswers({IDNO});
  frame_->tbAddKeyImageClick(frame_->tbAddKeyImage);
  engine_.Settle();
  EXPECT_TRUE(engine_.Codes().empty());
  SetMessageBoxAnswers({IDYES});
  frame_->tbAddKeyImageClick(frame_->tbAddKeyImage);
  engine_.Settle();
  const auto requests = engine_.Of(msg::kKeyImageData);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].wParam, 0x02000200u);
  EXPECT_EQ(requests[0].lParam, platform::LParam(frame_->WorkArea()->Handle()));
}

// The engine's answer (WM_COPYDATA 0x801E to the work area) reaches the tile with the record
// and the frame, and the hour-glass of the request gives way to the frame's own cursor.
TEST_F(CommandsTest, TheEnginesKeyImageRecordGoesToTheTileAndEndsTheHourGlass) {
  frame_->SetCursor(TCursor(5));
  SetMessageBoxAnswers({IDYES, IDYES});
  frame_->tbAddKeyImageClick(frame_->tbAddKeyImage);
  EXPECT_EQ(frame_->Cursor(), TCursor(-11));
  std::string received;
  TFrameStackWindow* from = nullptr;
  frame_->OnKeyImageDataReceived = [&](const void* data, uint32_t size, TFrameStackWindow* frame) {
    received.assign(static_cast<const char*>(data), size);
    from = frame;
  };
  char record[] = "key image record";
  platform::CopyDataStruct cds{msg::kKeyImageData, uint32_t(sizeof(record)), record};
  frame_->WorkArea()->PanelProc(platform::kWmCopyData, 0, platform::LParam(&cds));
  EXPECT_EQ(received, std::string(record, sizeof(record)));
  EXPECT_EQ(from, frame_);
  EXPECT_EQ(frame_->Cursor(), TCursor(5));
  // Without a tile closure the cursor still comes back.
  frame_->OnKeyImageDataReceived = nullptr;
  frame_->tbAddKeyImageClick(frame_->tbAddKeyImage);
  EXPECT_EQ(frame_->Cursor(), TCursor(-11));
  frame_->OnEngineKeyImageData(record, sizeof(record));
  EXPECT_EQ(frame_->Cursor(), TCursor(5));
}

// An engine that dies takes its window while the window's key-image question is open: the
// question goes with it (it stayed over the window that replaced it, and its Yes did nothing),
// and no request follows.
TEST_F(CommandsTest, TheKeyImageQuestionGoesWithItsWindow) {
  bool asked = false, stayed = false;
  TTimer during(nullptr);
  during.SetInterval(20);
  during.OnTimer = [&](TObject*) {
    if (!platform::testing::MessageBoxOpen()) return;
    during.SetEnabled(false);
    asked = true;
    frame_->Life().End();
    stayed = platform::testing::CloseOpenMessageBox();
  };
  during.SetEnabled(true);
  frame_->tbAddKeyImageClick(frame_->tbAddKeyImage);
  during.SetEnabled(false);
  engine_.Settle();
  EXPECT_TRUE(asked);
  EXPECT_FALSE(stayed) << "the question outlived its window";
  EXPECT_TRUE(engine_.Of(msg::kKeyImageData).empty());
}

TEST_F(CommandsTest, RemovingAKeyImageOnlyTakesTransientFiles) {
  const fs::path dir = fs::temp_directory_path() / platform::testing::UniqueName("keyimages");
  fs::create_directories(dir);
  const fs::path transient = dir / "K1.ornkitmp", persistent = dir / "K2.dcm", locked = dir / "K3.ornkitmp",
                 upper = dir / "K4.ORNKITMP";
  for (const fs::path& p : {transient, persistent, locked, upper}) std::ofstream(p) << "x";
  platform::SetFileAttributes(transient.string(), platform::attr::Hidden);
  platform::SetFileAttributes(upper.string(), platform::attr::Hidden);
  platform::SetFileAttributes(locked.string(), platform::attr::Hidden | platform::attr::ReadOnly);
  std::vector<int32_t> kept;
  frame_->OnKeepKeyImage = [&](int32_t index, bool) {
    kept.push_back(index);
    return true;
  };
  frame_->GetImageFile = [&](int32_t index, System::AnsiString& key, System::AnsiString& file) {
    key = "key" + std::to_string(index);
    if (index == 1) file = transient.string();
    else if (index == 2) file = persistent.string();
    else if (index == 3) file = locked.string();
    else if (index == 4) file = upper.string();
    else return false;
    return true;
  };
  SetMessageBoxAnswers({IDCANCEL});
  frame_->ConfirmKeyImageRemoval(1);  // asked, cancelled
  EXPECT_TRUE(kept.empty());
  SetMessageBoxAnswers({IDOK});
  frame_->ConfirmKeyImageRemoval(1);
  EXPECT_EQ(kept, std::vector<int32_t>{1});
  SetMessageBoxAnswers({IDOK, IDOK, IDOK, IDOK});
  frame_->ConfirmKeyImageRemoval(2);  // persistent: error box only
  frame_->ConfirmKeyImageRemoval(3);  // read-only
  frame_->ConfirmKeyImageRemoval(4);  // the extension compares exactly: ".ORNKITMP" is not transient
  frame_->ConfirmKeyImageRemoval(9);  // unknown image
  EXPECT_EQ(kept, std::vector<int32_t>{1});
  // The engine's kind-1 answer to the menu's request runs the same confirmation.
  SetMessageBoxAnswers({IDOK});
  frame_->WorkAreaKeyImageNotification(1, 1);
  EXPECT_EQ(kept, (std::vector<int32_t>{1, 1}));
  fs::remove_all(dir);
}

// ---- Display switches ----

TEST_F(CommandsTest, PresentationStateAndOverlayButtons) {
  frame_->tbPS->SetDown(true);
  frame_->tbPSClick(frame_->tbPS);
  frame_->tbPS->SetDown(false);
  frame_->tbPSClick(frame_->tbPS);
  engine_.Settle();
  EXPECT_EQ(Params(msg::kPresentationStateApplied), (std::vector<platform::LParam>{platform::LParam(0xFFFFFFFF), 0}));
  Settle();
  frame_->tbInfo->SetDown(true);
  frame_->tbInfoClick(frame_->tbInfo);
  engine_.Settle();
  main_.Settle();
  ASSERT_EQ(main_.Of(stack_msg::kToolSwitch).size(), 1u);
  EXPECT_EQ(main_.Of(stack_msg::kToolSwitch)[0].wParam, 1u);
  EXPECT_EQ(main_.Of(stack_msg::kToolSwitch)[0].lParam, tool_code::kInfo);
  EXPECT_EQ(Params(msg::kInformationOverlay), std::vector<platform::LParam>{1});
  Settle();
  EXPECT_FALSE(frame_->SetInfoShown(true)) << "already shown";
  EXPECT_TRUE(frame_->SetInfoShown(false));
  engine_.Settle();
  EXPECT_EQ(Params(msg::kInformationOverlay), (std::vector<platform::LParam>{1, 0}));
}

TEST_F(CommandsTest, InfoShownBeforeTheEngineReachesItWithTheEnginesWindow) {
  TFrameStackWindow fresh(nullptr, -1, 0, main_.Handle(), 0);
  EXPECT_TRUE(fresh.SetInfoShown(true));
  MessageRecorder engine;
  fresh.WorkAreaEngineWindow(engine.Handle());
  engine.Settle();
  EXPECT_EQ(engine.Of(msg::kInformationOverlay).size(), 1u);
  EXPECT_EQ(engine.Of(msg::kInformationOverlay)[0].lParam, 1);
}

TEST_F(CommandsTest, PaletteColourOnAndOffAndTheFirstAnnouncement) {
  frame_->SetPaletteAnnounced(false);
  frame_->SetPaletteColor(true);
  main_.Settle();
  EXPECT_FALSE(frame_->tbPaletteColor->Down()) << "the first call only tells the main window";
  EXPECT_EQ(main_.Of(stack_msg::kToolSwitch).size(), 1u);
  frame_->SetPaletteColor(true);
  EXPECT_TRUE(frame_->tbPaletteColor->Down());
  EXPECT_TRUE(frame_->PaletteOn());
  Settle();
  frame_->SetPaletteColor(false);
  engine_.Settle();
  EXPECT_EQ(engine_.Codes(), (std::vector<uint32_t>{msg::kPaletteOnOff, msg::kRedraw}));
  EXPECT_EQ(Params(msg::kPaletteOnOff), std::vector<platform::LParam>{0});
  EXPECT_FALSE(frame_->PaletteColorOptions().On);
  // With a preset chosen, switching on tells the engine at once, with the panel's window.
  Settle();
  frame_->SetPalettePresetIndex(2);
  frame_->tbPaletteColor->SetDown(true);
  frame_->tbPaletteColorClick(frame_->tbPaletteColor);
  engine_.Settle();
  EXPECT_EQ(engine_.Codes(), (std::vector<uint32_t>{msg::kPaletteOnOff, msg::kRedraw}));
  EXPECT_EQ(Params(msg::kPaletteOnOff), std::vector<platform::LParam>{platform::LParam(frame_->WorkArea()->Handle())});
  EXPECT_TRUE(frame_->PaletteColorOptions().On);
  EXPECT_EQ(frame_->PaletteColorOptions().PresetIndex, 2);
}

TEST_F(CommandsTest, OrderValueOutsideTheMapGivesAnEmptyHint) {
  frame_->SetOrderValue(1);
  frame_->RefreshChronologicalOrder();
  EXPECT_EQ(frame_->pbChronologicalOrder->Hint(), L"previous study");
  frame_->SetOrderValue(5);
  frame_->RefreshChronologicalOrder();
  EXPECT_EQ(frame_->pbChronologicalOrder->Hint(), L"");
}

TEST_F(CommandsTest, PinsFollowTheStack) {
  // Only a stack of exactly one image keeps the pin up; the bar shows over more than one.
  const struct {
    int32_t count;
    bool pin, bar;
  } cases[] = {{20, true, true}, {1, false, false}, {0, true, false}, {2, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    frame_->WorkAreaImageCount(c.count);
    frame_->SetNavigatorPinned(true);
    EXPECT_EQ(frame_->tbNavigatorPin->Down(), c.pin);
    EXPECT_EQ(frame_->pnlNavigator->Visible(), c.bar);
    frame_->SetNavigatorPinned(false);
    EXPECT_FALSE(frame_->tbNavigatorPin->Down());
    EXPECT_FALSE(frame_->pnlNavigator->Visible());
  }
  frame_->SetToolbarPinned(true);
  EXPECT_TRUE(frame_->tbPin->Down());
  EXPECT_TRUE(frame_->pnlTools->Visible());
}

// ---- Small handlers ----

TEST_F(CommandsTest, FrameRateStepsOneFiveTenAndNeverZero) {
  TUpDown& updown = *frame_->UpDownFPS;
  updown.SetPosition(1);
  updown.Press(btNext);
  EXPECT_EQ(updown.Position(), 5);
  updown.Press(btNext);
  EXPECT_EQ(updown.Position(), 10);
  updown.Press(btPrev);
  updown.Press(btPrev);
  EXPECT_EQ(updown.Position(), 1);
  updown.Press(btPrev);
  EXPECT_EQ(updown.Position(), 1);
}

TEST_F(CommandsTest, TheInfoButtonIsDisabledInAFrameTooLowForThePanel) {
  frame_->tbDICOMInfoGrid->SetEnabled(true);
  const int bars = frame_->pnlTop->Height() + frame_->pnlBottom->Height() + frame_->pnlNavigator->Height() +
                   frame_->pnlTools->Height() + frame_->sptDICOMInfoGrid->Height();
  frame_->SetBounds(0, 0, 400, bars + 199);
  frame_->UpdateDicomInfoAvailability();
  EXPECT_FALSE(frame_->tbDICOMInfoGrid->Enabled());
  frame_->SetBounds(0, 0, 400, bars + 200);
  frame_->UpdateDicomInfoAvailability();
  EXPECT_TRUE(frame_->tbDICOMInfoGrid->Enabled());
}

TEST_F(CommandsTest, DraggingAndTheCellChooserNeedSeveralCells) {
  int moves = 0;
  frame_->MoveCell = [&](int, int) { ++moves; };
  frame_->CellIndexAtScreenPoint = [](int, int, bool) { return 0; };
  frame_->GetCellLayout = [](int&, int&, std::vector<bool>&) { return false; };  // a 1 x 1 layout
  frame_->pnlTopMouseDown(mbLeft, 5, 5);
  EXPECT_FALSE(frame_->Dragging());
  frame_->pnlTopMouseUp(mbLeft, 5, 5);
  frame_->ChooseCellForWindow(10, 10, true);
  EXPECT_EQ(moves, 0);
}

// The "Select Cell:" chooser of the top bar moves the window to the cell clicked in it: in a
// 2 x 2 and a 1 x 2 layout, from cell 0 to each cell in turn (cells counted row by row from 0).
TEST_F(CommandsTest, TheCellChooserMovesTheWindowToTheCellClicked) {
  std::vector<std::pair<int, int>> moves;
  frame_->MoveCell = [&](int from, int to) { moves.emplace_back(from, to); };
  for (const auto& [rows, columns] : {std::pair{2, 2}, std::pair{1, 2}}) {
    frame_->GetCellLayout = [rows, columns](int& r, int& c, std::vector<bool>& filled) {
      r = rows, c = columns;
      filled.assign(size_t(rows * columns), false);
      filled[0] = true;
      return true;
    };
    for (int target = 0; target < rows * columns; ++target) {
      frame_->SetCellIndex(0);
      frame_->OnCellChooserShown = [target](TForm& form) {
        auto& chooser = static_cast<app::TFreeMatrixControl&>(form);
        const TNotifyEvent shown = chooser.OnShow;
        chooser.OnShow = [&chooser, shown, target](TObject* s) {
          if (shown) shown(s);
          const TRect cell = chooser.Cell(target).GetRect();
          chooser.pbCellsMouseMove(nullptr, 0, cell.Left + 1, cell.Top + 1);
          chooser.pbCellsClick(nullptr);
        };
      };
      moves.clear();
      bool handled = false;
      frame_->pnlTopContextPopup(TPoint{10, 10}, handled);
      EXPECT_TRUE(handled);
      ASSERT_EQ(moves.size(), 1u) << rows << " x " << columns << ", cell " << target;
      EXPECT_EQ(moves[0], std::make_pair(0, target)) << rows << " x " << columns;
    }
  }
  frame_->OnCellChooserShown = nullptr;
}

// A placeholder info panel: the frame's layouts and the image chosen in it.
class PlaceholderInfoPanel : public iDICOM_INFO_PANEL {
 public:
  PlaceholderInfoPanel() : panel_(std::make_unique<TPanel>(nullptr)) {}
  TWinControl* Control() override { return panel_.get(); }
  bool FillImageList(int32_t first, int32_t columns, int32_t rows, int32_t count) override {
    filled = {first, columns, rows, count};
    return false;
  }
  void RunImageListSelection() override {}
  bool SelectImage(int32_t) override { return false; }
  bool ShowFileObject(ORN_dicom::TanDicomFileObject&) override { return true; }
  bool IsExpandDown() const override { return expand; }
  void ExpandPanel() override { layout = "expanded"; }
  void HidePanel() override { layout = "hidden"; }
  void DockPanel() override {
    layout = "docked";
    panel_->SetAlign(alBottom);  // as the tag viewer docks itself
    panel_->SetHeight(120);
  }
  void KeepPanelHeight() override {}
  void ApplyGuiSettings(app::iRESOURCE_INITIALIZATION*) override {}
  std::vector<int32_t> filled;
  std::string layout;
  bool expand = false;

 private:
  std::unique_ptr<TPanel> panel_;
};

TEST_F(CommandsTest, InfoPanelChoosesTheCentreOfTheImagesCell) {
  ShowMatrix(2, 2, 8);
  frame_->WorkArea()->SetBounds(0, 0, 400, 360);
  frame_->GetImageFile = [](int32_t, System::AnsiString&, System::AnsiString&) { return true; };
  frame_->tbDICOMInfoGrid->SetDown(true);
  Settle();
  frame_->OnDicomInfoImageSelected(10);  // the bottom-left cell of 8..11
  engine_.Settle();
  const auto posted = engine_.Of(msg::kKeyImageNotification);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].wParam, 2u);
  EXPECT_EQ(posted[0].lParam, platform::LParam((270 << 16) | 100));
}

// A click on the work area's own panel takes the window/level hint away and, while the frame
// shows more than one image, maximizes (or restores) its cell.
TEST_F(CommandsTest, AClickOnTheWorkAreaClearsTheHintAndMaximizesOnlyAMatrix) {
  int maximized = 0;
  frame_->OnCellMaximize = [&](TFrameStackWindow* sender) {
    EXPECT_EQ(sender, frame_);
    ++maximized;
  };
  const struct {
    int columns, rows, maximized;
  } cases[] = {{1, 1, 0}, {2, 2, 1}, {3, 1, 1}, {1, 2, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    ShowMatrix(c.columns, c.rows, 0);
    ASSERT_EQ(frame_->MatrixColumns() * frame_->MatrixRows(), c.columns * c.rows);
    frame_->lblVOIHint->SetCaption(L" Full Range ");
    maximized = 0;
    frame_->pnlWorkArea->Click();
    EXPECT_EQ(frame_->lblVOIHint->Caption(), L"");
    EXPECT_EQ(maximized, c.maximized);
  }
}

// Counts the headers asked for; every read fails.
class FailingFiles : public ORN_dicom::iDICOM_FILE_OBJECT_PROXY {
 public:
  std::vector<std::string> asked;

 protected:
  int32_t ReadFileRange(const char*, int64_t, int64_t, void*, bool) override { return 5; }
  int32_t LoadHeader(const char* path, ORN_dicom::TanDicomFileObject*, bool) override {
    asked.push_back(path);
    return 5;
  }
  int32_t LoadFile(const char*, ORN_dicom::TanDicomFileObject*, bool) override { return 5; }
  bool IsAvailable() override { return true; }
};

// The info panel reads an image's file once: the name is kept even when the read fails, so the
// same image is not read again until another one was shown.
TEST_F(CommandsTest, InfoPanelKeepsTheFileNameOfAFailedRead) {
  TFrameStackWindow::InfoPanelFactory() = [](TComponent*) {
    return std::unique_ptr<iDICOM_INFO_PANEL>(std::make_unique<PlaceholderInfoPanel>());
  };
  app::test::PagesRecord record({});
  frame_->ApplyGuiSettings(&record);
  frame_->GetImageFile = [](int32_t index, System::AnsiString&, System::AnsiString& file) {
    file = "IM" + std::to_string(index);
    return true;
  };
  frame_->SetDicomInfoShown(true);
  auto* files = new FailingFiles;
  ORN_dicom_impl::InstallFileObjectProxy(files);
  frame_->ShowImageInInfoPanel(3);
  frame_->ShowImageInInfoPanel(3);
  frame_->ShowImageInInfoPanel(4);
  frame_->ShowImageInInfoPanel(3);
  EXPECT_EQ(files->asked, (std::vector<std::string>{"IM3", "IM4", "IM3"}));
  ORN_dicom::NewLocalFileObjectProxy();
  frame_->SetDicomInfoShown(false);
  TFrameStackWindow::InfoPanelFactory() = nullptr;
}

TEST_F(CommandsTest, InfoPanelIsMadeOnceAndDockedExpandedOrHidden) {
  PlaceholderInfoPanel* made = nullptr;
  int factoryCalls = 0;
  TFrameStackWindow::InfoPanelFactory() = [&](TComponent*) {
    ++factoryCalls;
    auto panel = std::make_unique<PlaceholderInfoPanel>();
    made = panel.get();
    return std::unique_ptr<iDICOM_INFO_PANEL>(std::move(panel));
  };
  app::test::PagesRecord record({});
  frame_->ApplyGuiSettings(&record);
  // Without the tile's file closure the button shows nothing.
  frame_->SetDicomInfoShown(true);
  EXPECT_EQ(factoryCalls, 0);
  frame_->SetDicomInfoShown(false);
  frame_->GetImageFile = [](int32_t, System::AnsiString&, System::AnsiString&) { return true; };
  frame_->WorkAreaImageChanged(4, 4);
  frame_->SetDicomInfoShown(true);
  ASSERT_EQ(factoryCalls, 1);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Control()->Parent(), frame_->pnlBase);
  EXPECT_EQ(made->filled, (std::vector<int32_t>{4, 1, 1, 20}));
  EXPECT_EQ(made->layout, "docked");
  EXPECT_TRUE(frame_->sptDICOMInfoGrid->Visible());
  // The splitter lies just above the docked panel, and dragging it up makes the panel higher.
  TControl* panel = made->Control();
  EXPECT_EQ(frame_->sptDICOMInfoGrid->Top() + frame_->sptDICOMInfoGrid->Height(), panel->Top());
  frame_->sptDICOMInfoGrid->MoveBy(-30);
  EXPECT_EQ(panel->Height(), 150);
  EXPECT_EQ(frame_->sptDICOMInfoGrid->Top() + frame_->sptDICOMInfoGrid->Height(), panel->Top());
  made->expand = true;
  made->OnExpandToggled();
  EXPECT_EQ(made->layout, "expanded");
  EXPECT_FALSE(frame_->sptDICOMInfoGrid->Visible());
  made->OnCloseRequested();  // the panel's close button
  EXPECT_FALSE(frame_->tbDICOMInfoGrid->Down());
  EXPECT_EQ(made->layout, "hidden");
  frame_->SetDicomInfoShown(true);
  EXPECT_EQ(factoryCalls, 1) << "made once, then only shown again";
  frame_->SetDicomInfoShown(false);
  TFrameStackWindow::InfoPanelFactory() = nullptr;
}

}  // namespace
