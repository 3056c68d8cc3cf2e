// The main window's own messages and keys with real widgets offscreen and stand-in parts: the
// shortcut table, the hanging-protocol keys, a burst of navigation messages, the application
// hook (system-menu close, the wheel over the studies panel), the link state after a reset, the
// DICOM print button and its readiness, and the lossy queries.
#include <gtest/gtest.h>

#include <memory>

#include "app/mainwindow/TFormApplication.h"
#include "app/mainwindow/tests/MainWindowFakes.h"
#include "platform/com/Library.h"
#include "platform/vcl/Forms.h"
#include "platform/windows/Messages.h"

using namespace vistrel_main;
using vistrel_main::test::FakeClientArea;
using vistrel_main::test::FakeStackWindow;
using vistrel_main::test::FakeStudiesPanel;
using vistrel_main::test::Received;

namespace {

constexpr uint16_t kPageUp = 0x21, kPageDown = 0x22, kEnd = 0x23, kHome = 0x24, kF1 = 0x70, kF5 = 0x74,
                   kF11 = 0x7A, kF12 = 0x7B;

class MainWindowMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_unique<TFormApplication>(nullptr);
    auto area = std::make_unique<FakeClientArea>();
    area_ = area.get();
    form_->FClientArea = std::move(area);
    auto panel = std::make_unique<FakeStudiesPanel>();
    panel_ = panel.get();
    form_->FStudyBoxFrameSet = std::move(panel);
    Drain();
  }
  void TearDown() override {
    Drain();
    form_.reset();
  }
  // Serves what waits and forgets the navigation messages' effects.
  void Drain() {
    for (int i = 0; i < 5; ++i) Application->ProcessMessages();
  }
  // The navigation code waiting in the main window's queue, 0 when none.
  uint32_t Posted() {
    for (uint32_t code = kWmNextStack; code <= kWmFirstStack; ++code)
      if (platform::PeekMessage(form_->Handle(), code, code)) return code;
    return 0;
  }

  std::unique_ptr<TFormApplication> form_;
  FakeClientArea* area_ = nullptr;
  FakeStudiesPanel* panel_ = nullptr;
};

TEST_F(MainWindowMessages, NavigationKeysPostTheirMessagesAndAreTakenEvenWhenDisabled) {
  struct Case {
    uint16_t key;
    TShiftState shift;
    bool enabled;
    bool handled;
    uint32_t posted;
  };
  const Case cases[] = {
      {kPageDown, 0, true, true, kWmNextStack},
      {kPageDown, ssCtrl, true, true, kWmNextStackPage},
      {kPageDown, ssShift, true, true, kWmNextStack},
      {kPageDown, ssAlt, true, true, kWmNextStack},
      {kPageUp, 0, true, true, kWmPreviousStack},
      {kPageUp, ssCtrl, true, true, kWmPreviousStackPage},
      {kEnd, 0, true, true, kWmLastStack},
      {kHome, 0, true, true, kWmFirstStack},
      {kPageDown, 0, false, true, 0},
      {kPageUp, ssCtrl, false, true, 0},
      {kEnd, 0, false, true, 0},
      {kHome, 0, false, true, 0},
      // Without general tools the function keys and the others go on to the focused control.
      {kF5, 0, true, false, 0},
      {kF11, ssShift, true, false, 0},
      {kF12, ssCtrl, true, false, 0},
      {'A', 0, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.key) + " shift " + std::to_string(c.shift));
    for (TToolButton* b : {form_->tbFirstStack, form_->tnPrevStack, form_->tbNextStack, form_->tbLastStack})
      b->SetEnabled(c.enabled);
    // The buttons' own handlers are not what is tested here.
    int clicks = 0;
    for (TToolButton* b : {form_->tbFirstStack, form_->tnPrevStack, form_->tbNextStack, form_->tbLastStack})
      b->OnClick = [&clicks](TObject*) { ++clicks; };
    EXPECT_EQ(form_->ApplicationEvents1->ShortCut(c.key, c.shift), c.handled);
    EXPECT_EQ(Posted(), c.posted);
    EXPECT_EQ(clicks, 0);  // only posted: nothing runs before the queue is served
    Drain();
    EXPECT_EQ(Posted(), 0u);
  }
}

TEST_F(MainWindowMessages, F1OpensTheHelp) {
  int help = 0;
  form_->pmiHelp->OnClick = [&help](TObject*) { ++help; };
  EXPECT_TRUE(form_->ApplicationEvents1->ShortCut(kF1, 0));
  EXPECT_EQ(help, 1);
}

TEST_F(MainWindowMessages, F11AndF12StepThroughTheHangingProtocolMenu) {
  TPopupMenu menu(nullptr);
  std::string clicked;
  for (const char* name : {"A", "B", "C"}) {
    auto* item = new TMenuItem(&menu);
    item->SetCaption(platform::Utf8ToWide(name));
    item->OnClick = [&clicked, name](TObject*) { clicked += name; };
    menu.Items()->Add(item);
  }
  int rebuilt = 0;
  form_->RebuildHangingProtocolMenu = [&]() -> TPopupMenu* {
    ++rebuilt;
    return &menu;
  };
  struct Case {
    int checked;  // -1: none
    uint16_t key;
    std::string clicked;
  };
  const Case cases[] = {
      {1, kF11, "C"}, {1, kF12, "A"}, {2, kF11, "A"}, {0, kF12, "C"}, {0, kF11, "B"}, {2, kF12, "B"}, {-1, kF11, ""},
      {-1, kF12, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.checked) + (c.key == kF11 ? " F11" : " F12"));
    for (int i = 0; i < 3; ++i) menu.Items()->Items(i)->SetChecked(i == c.checked);
    clicked.clear();
    const int before = rebuilt;
    EXPECT_TRUE(form_->ApplicationEvents1->ShortCut(c.key, 0));
    EXPECT_EQ(rebuilt, before + 1);
    EXPECT_EQ(clicked, c.clicked);
  }
  // No hanging-protocol proxy, no menu: the keys are taken and do nothing.
  form_->RebuildHangingProtocolMenu = nullptr;
  clicked.clear();
  EXPECT_TRUE(form_->ApplicationEvents1->ShortCut(kF11, 0));
  EXPECT_TRUE(form_->ApplicationEvents1->ShortCut(kF12, 0));
  EXPECT_EQ(clicked, "");
}

TEST_F(MainWindowMessages, ABurstOfOneNavigationCodeActsOnce) {
  struct Case {
    uint32_t message;
    TToolButton* button;  // null: the page operations, which need no button click
  };
  int clicks = 0;
  for (TToolButton* b : {form_->tbFirstStack, form_->tnPrevStack, form_->tbNextStack, form_->tbLastStack}) {
    b->SetEnabled(true);
    b->OnClick = [&clicks](TObject*) { ++clicks; };
  }
  for (const Case& c : {Case{kWmNextStack, form_->tbNextStack}, Case{kWmPreviousStack, form_->tnPrevStack},
                        Case{kWmLastStack, form_->tbLastStack}, Case{kWmFirstStack, form_->tbFirstStack}}) {
    SCOPED_TRACE(c.message);
    clicks = 0;
    for (int i = 0; i < 3; ++i) platform::PostMessage(form_->Handle(), c.message, 0, 0);
    Drain();
    EXPECT_EQ(clicks, 1);
  }
  // Different codes do not hide each other.
  clicks = 0;
  platform::PostMessage(form_->Handle(), kWmNextStack, 0, 0);
  platform::PostMessage(form_->Handle(), kWmPreviousStack, 0, 0);
  Drain();
  EXPECT_EQ(clicks, 2);
}

TEST_F(MainWindowMessages, TheApplicationHookTakesTheCloseAndTheWheelOverThePanel) {
  form_->SetBounds(0, 0, 900, 600);
  form_->Show();
  // Showing arms the timer that opens a file set; this test opens none.
  platform::KillTimer(form_->Handle(), form_->StartTimerId());
  form_->pnlLeft->SetVisible(true);
  TControl* panel = panel_->Control();
  panel->SetParent(form_->pnlStudies);
  panel->SetAlign(alClient);
  panel->SetVisible(true);
  Drain();
  const TPoint origin = panel->ClientToScreen(TPoint{0, 0});
  const int w = panel->Width(), h = panel->Height();
  ASSERT_GT(w, 2);
  ASSERT_GT(h, 2);
  auto wheel = [&](int x, int y, int delta) {
    bool handled = false;
    const auto lParam = static_cast<platform::LParam>((static_cast<uint32_t>(y & 0xFFFF) << 16) | (x & 0xFFFF));
    const auto wParam = static_cast<platform::WParam>(static_cast<uint32_t>(delta & 0xFFFF) << 16);
    form_->OnAppMessage(0x020A, wParam, lParam, handled);
    return handled;
  };
  struct Case {
    int x, y;
    bool given;
  };
  const Case cases[] = {
      {origin.x + w / 2, origin.y + h / 2, true},
      {origin.x, origin.y + h / 2, false},          // the left border column
      {origin.x + w / 2, origin.y, false},          // the top border row
      {origin.x + w - 1, origin.y + h - 1, true},   // the last inner pixel
      {origin.x + w, origin.y + h / 2, false},      // just right of it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    panel_->Wheels.clear();
    EXPECT_EQ(wheel(c.x, c.y, -120), c.given);
    if (c.given) EXPECT_EQ(panel_->Wheels, std::vector<std::vector<int>>({{-120, c.x, c.y}}));
    else EXPECT_TRUE(panel_->Wheels.empty());
  }
  // A hidden panel takes nothing.
  form_->pnlLeft->SetVisible(false);
  panel_->Wheels.clear();
  EXPECT_FALSE(wheel(origin.x + w / 2, origin.y + h / 2, 120));
  EXPECT_TRUE(panel_->Wheels.empty());

  // The system menu's close: exactly SC_CLOSE asks the composer (none runs: it goes on).
  bool handled = true;
  form_->OnAppMessage(0x0112, 0xF060, 0, handled);
  EXPECT_FALSE(handled);
  handled = true;
  form_->OnAppMessage(0x0112, 0xF061, 0, handled);
  EXPECT_TRUE(handled);  // not intercepted
}

TEST_F(MainWindowMessages, LinkStateAfterAResetFollowsTheHighWord) {
  struct Case {
    platform::LParam lParam;
    bool down;
  };
  for (const Case& c : {Case{1 << 16, true}, Case{0, false}, Case{(1 << 16) | 1, true}, Case{2 << 16, false},
                        Case{1, false}}) {
    SCOPED_TRACE(c.lParam);
    form_->tbLink->SetDown(!c.down);
    int handler = 0;
    form_->tbLink->OnClick = [&handler](TObject*) { ++handler; };
    platform::SendMessage(form_->Handle(), kWmLinkState, 0, c.lParam);
    EXPECT_EQ(form_->tbLink->Down(), c.down);
    EXPECT_EQ(handler, 0);  // the link handler does not run
  }
}

TEST_F(MainWindowMessages, DicomPrintButtonAndReadiness) {
  EXPECT_FALSE(form_->tbDicomPrint->Visible());
  form_->ShowDicomPrintButton(true);
  EXPECT_TRUE(form_->tbDicomPrint->Visible());
  EXPECT_TRUE(form_->ToolButton5->Visible());
  form_->ShowDicomPrintButton(false);
  EXPECT_FALSE(form_->tbDicomPrint->Visible());
  EXPECT_FALSE(form_->ToolButton5->Visible());

  std::vector<Received> log;
  FakeStackWindow a(&log, "a"), b(&log, "b");
  area_->SetMatrix(2, 1);
  EXPECT_FALSE(form_->CanDicomPrint());  // empty matrix
  area_->AttachToCell(1, a);
  EXPECT_FALSE(form_->CanDicomPrint());  // a window that cannot print
  area_->AttachToCell(0, b);
  b.DicomPrint = true;
  EXPECT_TRUE(form_->CanDicomPrint());
  form_->FClientArea.reset();
  EXPECT_FALSE(form_->CanDicomPrint());  // no client area
}

TEST_F(MainWindowMessages, LossyQueriesFindTheBoxByItsStudy) {
  // Two boxes shown in reversed order: study 1 first.
  panel_->AddStudyFirst(L"first", 0, 1);
  panel_->AddStudyFirst(L"second", 1, 2);
  auto* second = panel_->Boxes[0].get();
  ASSERT_EQ(second->StudyKey(), 1);
  EXPECT_FALSE(form_->IsStackLossy(0, 0, -1));
  EXPECT_FALSE(form_->IsStackLossy(-1, 0, 0));
  EXPECT_FALSE(form_->IsStackLossy(1, 0, 0));  // no tile matches: caught, false
  EXPECT_FALSE(form_->AreAllStacksOfStudyLossy(-1));
  EXPECT_THROW(form_->AreAllStacksOfStudyLossy(5), std::out_of_range);  // no box of that study
  EXPECT_EQ(form_->StudyBoxOf(1), second);
  EXPECT_EQ(form_->StudyBoxOf(0), panel_->Boxes[1].get());
  form_->FStudyBoxFrameSet.reset();
  EXPECT_FALSE(form_->IsStackLossy(1, 0, 0));
  EXPECT_FALSE(form_->AreAllStacksLossy());
}

}  // namespace
