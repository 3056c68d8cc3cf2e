// The print wizard with real widgets, run modally as the dialog wrappers run it: auto-continue,
// the progress caption, Cancel during a job, one job per wizard, the range setters.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/tests/KeyPresses.h"
#include "print/wizard/TsgPrintGUI.h"
#include "tests/tools/Eventually.h"

using namespace vistrel;

namespace {

using Clock = std::chrono::steady_clock;

// Runs `step` once, `ms` after now, from whatever message loop runs.
void Later(TComponent* owner, int ms, std::function<void()> step) {
  auto* timer = new TTimer(owner);
  timer->SetInterval(ms);
  timer->OnTimer = [timer, step = std::move(step)](TObject*) {
    timer->SetEnabled(false);
    step();
  };
  timer->SetEnabled(true);
}

// An owner of 12 images that shows images 3 to 6 (0-based) at once, with 2 marked.
class Owner : public iDICOM_PRINT_DIALOG_WRAPPER_CALLBACK {
 public:
  int32_t GetCurrentImage() override { return current; }
  int32_t GetLastShownImage() override { return lastShown; }
  int32_t GetViewImageCount() override { return 4; }
  int32_t GetStackCount() override { return 1; }
  int32_t GetMarkedImageCount() override { return 2; }
  int32_t GetImageCount() override { return 12; }
  bool EngineShowsFewerImages() override { return false; }
  void CancelJob() override { cancelled = true; }
  void RunPrintJob(TsgPrintGUIController& gui) override { Run(gui, "print"); }
  void RunPreviewJob(TsgPrintGUIController& gui) override { Run(gui, "preview"); }

  void Run(TsgPrintGUIController& gui, const char* target) {
    jobs.push_back(target);
    started = Clock::now();
    captions.push_back(gui.Form()->ProgressPage()->lblProgressHeader->Caption());
    if (job) job(gui);
  }

  int32_t current = 3, lastShown = 6;
  bool cancelled = false;
  std::vector<std::string> jobs;
  std::vector<std::wstring> captions;
  Clock::time_point started{};
  std::function<void(TsgPrintGUIController&)> job;
};

std::wstring Caption(TsgPrintGUIController& gui) { return gui.Form()->ProgressPage()->lblProgressHeader->Caption(); }

}  // namespace

TEST(PrintWizard, AutoContinuePressesNextAbout100msAfterShowAndTheCaptionCountsThePagesImages) {
  Owner owner;
  TsgPrintGUIController gui(&owner);
  gui.SetPreviewTarget();
  gui.SetStackRange(true);
  gui.SetAutoContinue(true);
  owner.job = [](TsgPrintGUIController& g) {
    g.SetProgress(0, 5, -1, "IMG0005.dcm");
    EXPECT_EQ(Caption(g), L"5 of 12  :  IMG0005.dcm");
  };
  const Clock::time_point shown = Clock::now();
  gui.ShowForStack(true);
  ASSERT_EQ(owner.jobs, (std::vector<std::string>{"preview"}));
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(owner.started - shown).count();
  std::printf("auto-continue pressed Next %lld ms after show\n", static_cast<long long>(ms));
  EXPECT_GE(ms, 90);
  EXPECT_EQ(owner.captions, (std::vector<std::wstring>{L"0 of 12"}));
  // The preview target kept the whole stack chosen before.
  EXPECT_TRUE(gui.IsActiveStackMode());
  EXPECT_EQ(gui.GetFirstIndex(), 0);
  EXPECT_EQ(gui.GetLastIndex(), 11);
  EXPECT_FALSE(gui.Form()->Visible());
}

TEST(PrintWizard, AStackWizardForPrintChoosesTheCurrentViewAndCountsItsImages) {
  Owner owner;
  TsgPrintGUIController gui(&owner);
  gui.SetAutoContinue(true);
  owner.job = [](TsgPrintGUIController& g) {
    g.SetProgress(0, 1, 4, L"");
    EXPECT_EQ(Caption(g), L"1 of 4");  // never "1 of 0"
  };
  gui.ShowForStack(true);
  EXPECT_EQ(owner.jobs, (std::vector<std::string>{"print"}));
  EXPECT_EQ(owner.captions, (std::vector<std::wstring>{L"0 of 4"}));
  EXPECT_TRUE(gui.IsCurrentViewMode());
  EXPECT_EQ(gui.GetPrintMode(), kPrintCurrentView);
  EXPECT_EQ(gui.Form()->SettingsPage()->rbSelectedImages->Caption(), L"Marked images (2)");
}

TEST(PrintWizard, WithNextDisabledAutoContinueWaitsForTheUser) {
  Owner owner;
  TsgPrintGUIController gui(&owner);
  gui.SetPreviewTarget();
  gui.SetStackRange(true);
  gui.Form()->SettingsPage()->edEnd->SetText(L"0");  // last below first: Next disabled
  ASSERT_FALSE(gui.Form()->btnContinuePrint->Enabled());
  gui.SetAutoContinue(true);
  bool stillOnSettings = false;
  Later(gui.Form(), 400, [&] {
    stillOnSettings = gui.Form()->pcPrinting->ActivePage() == gui.Form()->tsPrintSettings;
    gui.Form()->btnCancel->Click();  // Exit
  });
  gui.ShowForStack(true);
  EXPECT_TRUE(stillOnSettings);
  EXPECT_TRUE(owner.jobs.empty());
  EXPECT_FALSE(owner.cancelled);
}

TEST(PrintWizard, CancelDuringTheJobSetsTheFlagAndASecondNextStartsNoSecondJob) {
  Owner owner;
  TsgPrintGUIController gui(&owner);
  gui.SetPreviewTarget();
  gui.SetStackRange(true);
  gui.SetAutoContinue(true);
  int progressSeen = 0;
  owner.job = [&](TsgPrintGUIController& g) {
    // A second click on Next while the job runs (a posted one, a double click).
    g.Form()->btnContinuePrintClick();
    g.Form()->btnContinuePrint->Click();
    Later(g.Form(), 50, [&] { g.Form()->ProgressPage()->btnCancelPrint->Click(); });
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(vistrel_tests::kWaitBoundMs);
    for (int i = 0; !owner.cancelled && Clock::now() < end; ++i) {
      g.SetProgress(0, i % 12, 12, "");
      ++progressSeen;
      Application->ProcessMessages();
    }
    // The wizard is still up while the job runs: its close waits for the job.
    EXPECT_TRUE(g.Form()->Visible());
  };
  gui.ShowForStack(true);
  EXPECT_TRUE(owner.cancelled);
  EXPECT_EQ(owner.jobs.size(), 1u);
  EXPECT_GT(progressSeen, 0);
  EXPECT_FALSE(gui.Form()->Visible());
}

TEST(PrintWizard, ExitBeforeNextRunsNoJob) {
  Owner owner;
  TsgPrintGUIController gui(&owner);
  Later(gui.Form(), 50, [&] { gui.Form()->btnCancel->Click(); });
  gui.ShowForApplication(true);
  EXPECT_TRUE(owner.jobs.empty());
  EXPECT_FALSE(owner.cancelled);
}

// Escape with the keyboard in a field of the settings page is Exit: no job. Escape while the job
// runs is the progress page's Cancel: the job is told to stop.
TEST(PrintWizard, EscapeIsExitOnTheSettingsPageAndCancelDuringTheJob) {
  {
    Owner owner;
    TsgPrintGUIController gui(&owner);
    gui.SetPreviewTarget();
    gui.SetStackRange(true);
    TfmPrintGUI* form = gui.Form();
    PressKeysWhileModal(*form, {{[form] { return form->SettingsPage()->edBegin; }, Qt::Key_Escape}});
    gui.ShowForStack(true);
    EXPECT_EQ(form->ModalResult(), mrAbort);  // as Exit closes it
    EXPECT_TRUE(owner.jobs.empty());
    EXPECT_FALSE(owner.cancelled);
    EXPECT_FALSE(form->Visible());
  }
  {
    Owner owner;
    TsgPrintGUIController gui(&owner);
    gui.SetPreviewTarget();
    gui.SetStackRange(true);
    gui.SetAutoContinue(true);
    owner.job = [&](TsgPrintGUIController& g) {
      Later(g.Form(), 50, [&] { PressKeyIn(g.Form(), Qt::Key_Escape); });
      const Clock::time_point end = Clock::now() + std::chrono::milliseconds(vistrel_tests::kWaitBoundMs);
      for (int i = 0; !owner.cancelled && Clock::now() < end; ++i) {
        g.SetProgress(0, i % 12, 12, "");
        Application->ProcessMessages();
      }
    };
    gui.ShowForStack(true);
    EXPECT_EQ(owner.jobs.size(), 1u);
    EXPECT_TRUE(owner.cancelled);
    EXPECT_FALSE(gui.Form()->Visible());
  }
}

// With the focus on the settings page's buttons: Escape on Next is still Exit, and Enter on
// Exit is Exit's (the wizard has no default button): no job either way.
TEST(PrintWizard, EscapeOnNextAndEnterOnExitAreExit) {
  for (const bool onNext : {true, false}) {
    Owner owner;
    TsgPrintGUIController gui(&owner);
    gui.SetPreviewTarget();
    gui.SetStackRange(true);
    TfmPrintGUI* form = gui.Form();
    PressKeysWhileModal(*form, {{[form, onNext]() -> TWinControl* { return onNext ? form->btnContinuePrint : form->btnCancel; },
                                 onNext ? Qt::Key_Escape : Qt::Key_Return}});
    gui.ShowForStack(true);
    EXPECT_EQ(form->ModalResult(), mrAbort) << onNext;  // as Exit closes it
    EXPECT_TRUE(owner.jobs.empty()) << onNext;
    EXPECT_FALSE(owner.cancelled) << onNext;
  }
}

TEST(PrintWizard, RangeSetters) {
  Owner owner;
  TsgPrintGUIController gui(&owner);
  TfrmPrintSettings* page = gui.Form()->SettingsPage();

  gui.SetStackRange(false);  // the current view shows images 3 to 6
  EXPECT_EQ(page->GetFirst(), 4);
  EXPECT_EQ(page->GetLast(), 7);
  EXPECT_FALSE(page->rbCurrentView->Enabled());
  EXPECT_TRUE(gui.IsActiveStackMode());
  int32_t first = gui.GetFirstIndex(), last = gui.GetLastIndex();
  EXPECT_EQ(first, 3);
  EXPECT_EQ(last, 6);

  owner.current = owner.lastShown = -1;  // an engine that is not ready
  gui.SetStackRange(false);
  EXPECT_EQ(page->GetFirst(), 1);
  EXPECT_EQ(page->GetLast(), 12);

  gui.SetStackRangeTo(2, 9);
  EXPECT_EQ(page->GetFirst(), 3);
  EXPECT_EQ(page->GetLast(), 10);
  // The indexes lose their signs: (-3, 9) is (3, 9).
  gui.SetStackRangeTo(-3, 9);
  EXPECT_EQ(page->GetFirst(), 4);
  EXPECT_EQ(page->GetLast(), 10);
  gui.SetStackRangeTo(-1, 2);
  EXPECT_EQ(page->GetFirst(), 2);
  EXPECT_EQ(page->GetLast(), 3);
  gui.SetStackRangeTo(-3, -5);
  EXPECT_EQ(page->GetFirst(), 4);
  EXPECT_EQ(page->GetLast(), 6);

  gui.SetStackRange(true);
  EXPECT_EQ(page->GetFirst(), 1);
  EXPECT_EQ(page->GetLast(), 12);
}

TEST(PrintWizard, SetProgressKeepsTheGaugesMaximumForANegativeMax) {
  Owner owner;
  TsgPrintGUIController gui(&owner);
  gui.SetStackRange(true);
  TCGauge* gauge = gui.Form()->ProgressPage()->cgPrintProgress;
  gui.SetProgress(0, 2, 10, L"");
  gui.SetProgress(0, 5, -1, static_cast<const wchar_t*>(nullptr));
  EXPECT_EQ(gauge->MaxValue, 10);
  EXPECT_EQ(gauge->Progress(), 5);
  EXPECT_EQ(Caption(gui), L"5 of 12");
  gui.SetProgress(1, 15, -1, "x");
  EXPECT_EQ(gauge->MaxValue, 15);
  EXPECT_EQ(gauge->MinValue, 1);
  EXPECT_EQ(Caption(gui), L"15 of 12  :  x");
}

// The progress page keeps its Cancel button centred whenever it changes size.
TEST(PrintWizard, TheProgressPageKeepsCancelCentredWhenItsSizeChanges) {
  TfrmPrintProgress page(nullptr);
  page.SetVisible(true);
  for (const int width : {500, 380}) {
    SCOPED_TRACE(width);
    page.SetBounds(0, 0, width, 300);
    Application->ProcessMessages();
    EXPECT_EQ(page.btnCancelPrint->Left(), (width - page.btnCancelPrint->Width()) / 2);
  }
}

TEST(PrintWizard, WithoutAFormOrACallbackNothingIsShown) {
  Owner owner;
  TsgPrintGUIController noCallback(nullptr);
  noCallback.ShowForStack(true);  // returns at once
  EXPECT_FALSE(noCallback.Form()->Visible());
  EXPECT_EQ(noCallback.GetPrintMode(), kPrintActiveStack);

  TsgPrintGUIController gui(&owner);
  gui.ShowForApplication(false);
  gui.Hide();
  gui.DropFormForTest();
  EXPECT_EQ(gui.GetFirstIndex(), -1);
  EXPECT_EQ(gui.GetLastIndex(), -1);
  EXPECT_EQ(gui.GetSkip(), 0);
  EXPECT_FALSE(gui.IsPrintTarget());
  EXPECT_EQ(gui.GetPrintMode(), kPrintCurrentView);  // the stored mode
  gui.ShowForStack(true);
  EXPECT_TRUE(owner.jobs.empty());
}
