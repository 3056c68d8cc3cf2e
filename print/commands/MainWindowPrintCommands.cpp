/*
 * Turns print commands into calls on a table of actions: a job writer for one window or the whole
 * client area, or a dialog that is created, set up and handed to execute. A maximised cell decides
 * for Print Screen, Add Image and Add Page; Add Range and Add Stack look at the active cell alone.
 * The commands share checked_, which Repeat reads, and firstImageOfRange_, which
 * MarkFirstImageOfRange sets for a following AddRange. Each of the six menu commands ends by
 * setting that mark to 0, so it lasts for one command at most.
 */
#include "print/commands/MainWindowPrintCommands.h"

#include <algorithm>

#include "print/composer/ComposerRun.h"
#include "print/composer/TanComposerProcess.h"
#include "print/jobs/CancelFlags.h"

namespace vistrel {

namespace {

// Null stands both for no composer object and for one whose program is not running, so callers
// test one pointer.
orn_tool::TanComposerProcess* RunningComposer() {
  orn_tool::TanComposerProcess* composer = print::GetComposerProcess(false, nullptr);
  return composer && composer->IsRunning() ? composer : nullptr;
}

}  // namespace

// Fills in the two actions that have no default in the struct, since calling an empty
// std::function throws; actions passed in are kept. The host is held by reference and must outlive
// this object.
TanMainWindowPrintCommands::TanMainWindowPrintCommands(iPRINT_COMMAND_HOST& host, TPrintCommandActions actions)
    : host_(host), actions_(std::move(actions)) {
  if (!actions_.composerRunning) actions_.composerRunning = [] { return RunningComposer() != nullptr; };
  if (!actions_.activateComposer) {
    actions_.activateComposer = [] {
      orn_tool::TanComposerProcess* composer = RunningComposer();
      if (composer) composer->Activate();
      return composer != nullptr;
    };
  }
}

// Visibility starts out false everywhere, so until this runs Repeat has no visible command to
// find. Print Screen alone is also disabled; the composer items are just hidden.
void TanMainWindowPrintCommands::Configure(bool dicomPrintValid, bool composerValid) {
  visible_[Index(TPrintCommand::PrintScreen)] = dicomPrintValid;
  enabled_[Index(TPrintCommand::PrintScreen)] = dicomPrintValid;
  for (TPrintCommand c : {TPrintCommand::ShowComposer, TPrintCommand::AddImage, TPrintCommand::AddPage,
                          TPrintCommand::AddRange, TPrintCommand::AddStack})
    visible_[Index(c)] = composerValid;
}

// Null when there is no client area, no active cell, or no window in the cell; callers then skip
// the job.
iPRINT_STACK_OWNER* TanMainWindowPrintCommands::ActiveWindow() {
  if (!host_.HasClientArea()) return nullptr;
  const int32_t active = host_.ActiveCellIndex();
  return active >= 0 ? host_.CellPrintWindow(active) : nullptr;
}

iPRINT_STACK_OWNER* TanMainWindowPrintCommands::MaximizedWindow() {
  const int32_t maximized = host_.HasClientArea() ? host_.MaximizedCellIndex() : -1;
  return maximized >= 0 ? host_.CellPrintWindow(maximized) : nullptr;
}

// Show Composer is missing from the list because it never becomes the checked command. A checked
// command that is hidden or disabled falls through to PrintScreen, which then becomes the checked
// one.
void TanMainWindowPrintCommands::Repeat() {
  for (TPrintCommand c : {TPrintCommand::PrintScreen, TPrintCommand::AddImage, TPrintCommand::AddPage,
                          TPrintCommand::AddRange, TPrintCommand::AddStack}) {
    if (checked_ == c && visible_[Index(c)] && enabled_[Index(c)]) {
      Run(c);
      return;
    }
  }
  PrintScreen();
}

void TanMainWindowPrintCommands::UpdateMenu() {
  // Without an active window the flags keep what Configure or the last opening gave them.
  if (!ActiveWindow()) return;
  const bool stackItems = actions_.composerSettingsValid() && !host_.ActiveWindowShowsMpr();
  visible_[Index(TPrintCommand::AddRange)] = stackItems;
  visible_[Index(TPrintCommand::AddStack)] = stackItems;
  visible_[Index(TPrintCommand::ShowComposer)] = actions_.composerRunning();
}

void TanMainWindowPrintCommands::Run(TPrintCommand command) {
  switch (command) {
    case TPrintCommand::PrintScreen: PrintScreen(); break;
    case TPrintCommand::ShowComposer: ShowComposer(); break;
    case TPrintCommand::AddImage: AddImage(); break;
    case TPrintCommand::AddPage: AddPage(); break;
    case TPrintCommand::AddRange: AddRange(); break;
    case TPrintCommand::AddStack: AddStack(); break;
  }
}

// The dialog lives until this returns, so execute must be finished with it by then.
void TanMainWindowPrintCommands::RunAppDialog(bool preview) {
  actions_.clearCancel();
  std::unique_ptr<TanDICOMPrintDialogWrapperForApp> dialog = NewDicomPrintDialogForApp(host_);
  if (!dialog) return;
  dialog->SelectCurrentView();
  if (preview) dialog->SetPreviewTarget();
  actions_.execute(*dialog, true);
}

void TanMainWindowPrintCommands::PrintScreen() {
  checked_ = TPrintCommand::PrintScreen;
  // With cell 2 of 4 maximised just that window is written; a single cell goes through the active
  // window; several cells need the dialog.
  if (host_.HasClientArea()) {
    if (host_.MaximizedCellIndex() >= 0) {
      if (iPRINT_STACK_OWNER* w = MaximizedWindow()) actions_.printScreenJob(w->PrintWindow());
    } else if (host_.CellCount() == 1) {
      if (iPRINT_STACK_OWNER* w = ActiveWindow()) actions_.printScreenJob(w->PrintWindow());
    } else {
      RunAppDialog(false);
    }
  }
  firstImageOfRange_ = 0;
}

// Leaves checked_ alone, so the button goes on repeating the last print command.
void TanMainWindowPrintCommands::ShowComposer() {
  if (!actions_.activateComposer()) host_.ShowNoComposerError();
  firstImageOfRange_ = 0;
}

void TanMainWindowPrintCommands::AddImage() {
  checked_ = TPrintCommand::AddImage;
  if (host_.HasClientArea()) {
    if (host_.MaximizedCellIndex() < 0) {
      actions_.composerJob(host_.PrintClientArea());
    } else if (iPRINT_STACK_OWNER* w = MaximizedWindow()) {
      actions_.windowJob(w->PrintWindow(), "PREVIEW_IMAGE");
    }
  }
  firstImageOfRange_ = 0;
}

void TanMainWindowPrintCommands::AddPage() {
  checked_ = TPrintCommand::AddPage;
  if (host_.HasClientArea()) {
    if (host_.MaximizedCellIndex() < 0) {
      RunAppDialog(true);
    } else if (iPRINT_STACK_OWNER* w = MaximizedWindow()) {
      actions_.windowJob(w->PrintWindow(), "PRINT_PREVIEW");
    }
  }
  firstImageOfRange_ = 0;
}

void TanMainWindowPrintCommands::MarkFirstImageOfRange() {
  // Checked already at the mark, so the button's next press completes the range.
  checked_ = TPrintCommand::AddRange;
  iPRINT_STACK_OWNER* w = ActiveWindow();
  firstImageOfRange_ = w ? w->CurrentImage() : 0;
}

void TanMainWindowPrintCommands::AddRange() {
  checked_ = TPrintCommand::AddRange;
  if (iPRINT_STACK_OWNER* w = ActiveWindow()) {
    actions_.clearCancel();
    std::unique_ptr<TanDICOMPrintDialogWrapperForStack> dialog = NewDicomPrintDialogForStack(*w);
    if (dialog) {
      dialog->SetPreviewTarget();
      const int32_t n = w->ShownImageCount();
      // The mark counts only while fewer than two images are shown. A negative one, taken when the
      // engine was not ready, selects the whole stack.
      const int32_t mark = firstImageOfRange_;
      if (n < 2) {
        if (mark < 0) {
          dialog->SelectActiveStack(true);
        } else {
          int32_t c = w->CurrentImage();
          // No current image now: the range shrinks to the marked image.
          if (c < 0) c = mark;
          // The mark may lie after the current image: mark 7 and current 3 give 3..7.
          dialog->SelectImageRange(std::min(mark, c), std::max(mark, c));
        }
      } else {
        const int32_t c = w->CurrentImage();  // -1 when the engine is not ready
        // Covers the images on view: from 8 with 4 shown, 8..11.
        dialog->SelectImageRange(c, c + n - 1);
      }
      // Unlike the other commands, the wizard does not continue by itself here.
      actions_.execute(*dialog, false);
    }
  }
  firstImageOfRange_ = 0;
}

void TanMainWindowPrintCommands::AddStack() {
  checked_ = TPrintCommand::AddStack;
  if (iPRINT_STACK_OWNER* w = ActiveWindow()) {
    actions_.clearCancel();
    std::unique_ptr<TanDICOMPrintDialogWrapperForStack> dialog = NewDicomPrintDialogForStack(*w);
    if (dialog) {
      dialog->SetPreviewTarget();
      dialog->SelectActiveStack(true);
      actions_.execute(*dialog, true);
    }
  }
  firstImageOfRange_ = 0;
}

// Touches neither checked_ nor the mark, so a window's own button does not disturb the main one.
void TanMainWindowPrintCommands::PrintStack(iPRINT_STACK_OWNER& window) {
  actions_.clearCancel();
  std::unique_ptr<TanDICOMPrintDialogWrapperForStack> dialog = NewDicomPrintDialogForStack(window);
  if (!dialog) return;
  dialog->SelectCurrentView();
  actions_.execute(*dialog, true);
}

void TanMainWindowPrintCommands::AddActiveImage() {
  if (host_.HasClientArea()) actions_.composerJob(host_.PrintClientArea());
}

}  // namespace vistrel
