// Showing the main window (the clock, the start-up question in stand-alone mode, the short
// timer that opens the file set, the default tool, the tool strips and the status bar) and the
// stack windows' questions about the stacks on screen: DICOM print readiness and lossy modes.
#include <algorithm>
#include <stdexcept>

#include "app/mainwindow/TFormAbout.h"
#include "app/mainwindow/TFormApplication.h"
#include "gui/startup/TResourceInitialization.h"
#include "platform/files/WriterJournal.h"
#include "platform/process/Process.h"
#include "platform/vcl/SysUtils.h"
#include "platform/windows/Messages.h"

namespace vistrel_main {

void TFormApplication::FormShow(TObject*) {
  FClockTimerId = reinterpret_cast<uintptr_t>(stextDateTime);
  platform::SetTimer(Handle(), FClockTimerId, 1000);
  // The question is shown as the About texts left it: its button keeps their "ok" when they
  // give no "yes". Nothing of the file set's opening exists while it is up.
  if (SessionNumber() == -1 && StartupQuestion) {
    if (StartupQuestion->ShowModal() == mrCancel) {
      TerminateNow();
      return;
    }
  }
  // A save cut short by a kill was completed or put back by this start: the user is told which,
  // since the folder's images changed, or came back, since they last looked.
  TellSettledSaves();
  // The file set opens 100 ms after the window has been shown and the question answered.
  platform::SetTimer(Handle(), StartTimerId(), 100);
  if (FResources) {
    const System::AnsiString tool = UpperCase(FResources->GetGuiDefault(L"DefaultTool", ""));
    if (!tool.empty()) {
      for (TToolButton* button : {tbNavigator, tbZoom, tbVOI, tbPan}) button->SetDown(false);
      const std::pair<const char*, TToolButton*> tools[] = {
          {"NAVIGATOR", tbNavigator}, {"ZOOM", tbZoom}, {"WINDOWLEVEL", tbVOI}, {"PAN", tbPan}};
      for (const auto& [name, button] : tools)
        if (tool == name) {
          button->SetDown(true);
          if (button->OnClick) button->OnClick(button);
          break;
        }
    }
  }
  // The studies' tool strip shrinks to its remaining buttons.
  for (TToolButton* button : {tbSaveKeyImages, ToolButton1, tbLossyMode, ToolButton8}) button->SetVisible(false);
  // Each control moves to the right end of the bottom bar's left-aligned ones.
  FMessagePanel->SetAlign(alRight);
  FMessagePanel->SetAlign(alLeft);
  FMessagePanel->SetVisible(true);
  CGaugeProgressBarBottom->SetAlign(alRight);
  CGaugeProgressBarBottom->SetAlign(alLeft);
  // The message line takes the bar's free width only: at its own width a long text lay over
  // the clock and the version.
  FitMessageLine();
}

void TFormApplication::FitMessageLine() {
  if (!FMessagePanel || FMessagePanel->Align() != alLeft) return;
  int others = 0;
  for (int i = 0; i < pnlBottom->ControlCount(); ++i)
    if (TControl* c = pnlBottom->Controls(i); c != FMessagePanel.get() && c->Visible()) others += c->Width();
  const int width = std::max(0, pnlBottom->ClientWidth() - others);
  if (width != FMessagePanel->Width()) FMessagePanel->SetWidth(width);
}

// The process ends at once with exit code 0, without any clean-up (through TerminateProcess,
// which the tests replace).
void TFormApplication::TerminateNow() {
  if (TerminateProcess) TerminateProcess();
  else platform::ExitProcessNow(0);
}

void TFormApplication::TellSettledSaves() {
  for (const std::string& notice : platform::TakeWriterNotices())
    ShowMessageBox(platform::Utf8ToWide(notice), Texts.msgNotifyCaption, MB_OK | MB_ICONINFORMATION);
}

bool TFormApplication::CanDicomPrint() {
  if (!FClientArea) return false;
  for (int i = 0; i < FClientArea->CellCount(); ++i)
    if (iSTACK_WINDOW* window = FClientArea->CellWindow(i); window && window->CanDicomPrint()) return true;
  return false;
}

iSTUDY_BOX* TFormApplication::StudyBoxOf(int study) {
  iSTUDY_BOX* box = FStudyBoxFrameSet ? FStudyBoxFrameSet->FindStudyBox(study) : nullptr;
  if (!box) throw std::out_of_range("deque");
  return box;
}

iSTACK_INFO* TFormApplication::FindStackInfoInBox(iSTUDY_BOX* box, int study, int series, int stack) {
  try {
    return box->FindStackInfo(study, series, stack);
  } catch (const std::out_of_range&) {
    return nullptr;
  }
}

bool TFormApplication::IsStackLossy(int study, int series, int stack) {
  if (!FStudyBoxFrameSet || study < 0 || series < 0 || stack < 0) return false;
  iSTACK_INFO* tile = FindStackInfoInBox(StudyBoxOf(study), study, series, stack);
  return tile && tile->IsLossyWanted();
}

bool TFormApplication::AreAllStacksOfStudyLossy(int study) {
  if (!FStudyBoxFrameSet || study < 0) return false;
  return StudyBoxOf(study)->AreAllStacksLossy();
}

bool TFormApplication::AreAllStacksLossy() { return FStudyBoxFrameSet && FStudyBoxFrameSet->AreAllStacksLossy(); }

}  // namespace vistrel_main
