// Readiness, activation, the auto-hidden bars, tool modes, the tool switch broadcast and the
// reconstruction display mode.
#include <cmath>
#include <memory>

#include "gui/startup/ProgramEntry.h"
#include "platform/core/Clock.h"
#include "platform/windows/Messages.h"
#include "viewer/stackwindow/TFrameStackWindow.h"

namespace msg = ORN_image::engine_msg;

// Polls the condition while pumping the application's messages, so that the engine's reports can
// be handled by this very frame during the wait. The pump makes the call re-entrant: a click or a
// posted message may run other methods of the frame before it returns, so a caller must not rely
// on state it read earlier.
bool TFrameStackWindow::WaitUntil(const std::function<bool()>& done) {
  // Bounded: the engine's window going away, this frame being destroyed (a handler run by
  // the pump may free it) or the time bound ends the wait with the failure marked.
  const TStackWindowLife::Watch alive = FLife.Watcher();
  const uint32_t start = platform::TickCount();
  // The frame's life is tested before each use of the closure or a member, because the closures
  // passed here capture this frame. A condition already met wins over a failure marked earlier,
  // since it is tested first.
  for (;;) {
    if (!alive.Alive()) return false;
    if (done()) return true;
    if (FEngineFailed) return false;
    const bool engineGone = FEngineWindow != 0 && !platform::IsWindow(FEngineWindow);
    // The unsigned subtraction stays right when the tick counter wraps: a start of 0xFFFFFFF0 and
    // a present count of 0x10 give 0x20, 32 ms.
    if (engineGone || platform::TickCount() - start > EngineWaitBound()) {
      // The mark outlasts this call: later waits whose condition is not met return false at once
      // instead of running the full time bound again. SetEngineStarted(true) and
      // ReinitializeEngine clear it.
      FEngineFailed = true;
      return false;
    }
    Application->ProcessMessages();
    if (!alive.Alive()) return false;
    // Asked again straight after the pump, so a reply that has just been handled costs no extra
    // sleep. The 5 ms keep the loop from using a whole processor.
    if (!done()) platform::Sleep(5);
  }
}

bool TFrameStackWindow::WaitForEngine() {
  // The failure flag is read only after a successful wait. When the frame was destroyed during the
  // wait, the short circuit keeps this line from touching its members.
  return WaitUntil([this] { return FEngineReady; }) && !FEngineFailed;
}

// Takes an index counted from 0 and refuses one outside 0 to FImageCount - 1. The range can only
// be tested after the wait, as the image count may change while messages are pumped.
bool TFrameStackWindow::GoToImage(int32_t index) {
  const TStackWindowLife::Watch alive = FLife.Watcher();
  if (!WaitForEngine()) {
    // The failure is reported; the flag is left for the owner to see (ReinitializeEngine or
    // a new ready report clears it).
    return false;
  }
  if (!alive.Alive()) return false;
  if (index < 0 || index >= FImageCount) return false;
  // Playback ends before the position is set, or a running cine would carry the stack on from the
  // requested image.
  StopPlayback();
  // The track bar counts from 1: index 0 is position 1, and the last of 20 images, index 19, is
  // position 20.
  trbarNavigator->SetPosition(index + 1);
  return true;
}

bool TFrameStackWindow::IsCinePlaying() {
  WaitForEngine();
  return !FCineStopped;
}

void TFrameStackWindow::SetEngineStarted(bool started) { FEngineFailed = !started; }

// Both flags are cleared before the request is posted, so WaitForEngine waits for the new ready
// report and is not satisfied by the old readiness or stopped by the old failure.
void TFrameStackWindow::ReinitializeEngine() {
  if (FEngineWindow == 0) return;
  FEngineReady = false;
  FEngineFailed = false;
  Post(msg::kReinitialise, 0, FWorkArea->Handle());
}

// Does nothing without a parent or when the state is already right, so a repeated call neither
// restarts a cine nor deactivates the frame twice.
void TFrameStackWindow::SetShown(bool visible) {
  if (!Parent() || visible == Visible()) return;
  SetVisible(visible);
  // A running cine stops in the engine while hidden and stays running in the frame: the pause
  // mark makes the frame ignore the engine's stop report. Showing starts every running cine,
  // also one asked for while the frame was hidden (at readiness, by a hanging protocol).
  if (!visible) {
    if (!FCineStopped && !FCinePaused) {
      StopCine();
      FCinePaused = true;
    }
    // The initiator 0 stands for no window; Deactivate ignores only a call whose initiator is the
    // frame itself.
    Deactivate(0);
  } else if (!FCineStopped) {
    StartCine();
    FCinePaused = false;
  }
}

// Hiding comes first, while the frame still has its parent: SetShown returns at once without one,
// and the cine would then not be paused nor the frame deactivated.
void TFrameStackWindow::DetachFromCell() {
  SetShown(false);
  auto detach = OnCellDetach;  // the cell clears this closure while it runs
  if (detach) detach(this);
  if (FTileWindow != 0) platform::SendMessage(FTileWindow, stack_msg::kHide, platform::WParam(Handle()), 0);
}

void TFrameStackWindow::SetBorderColor(TColor color) {
  for (TPanel* p : {pnlTop, pnlLeft, pnlRight, pnlBottom}) p->SetColor(color);
}

// The initiator is the window that asked for the activation. It gets no message back, which keeps
// the frame and that window from activating each other in turn; the other of the two is told.
void TFrameStackWindow::Activate(platform::WindowHandle initiator) {
  const platform::WindowHandle self = Handle();
  if (initiator != FTileWindow && FTileWindow != 0)
    platform::SendMessage(FTileWindow, stack_msg::kActivate, platform::WParam(self), 0);
  if (initiator != FMainWindow && FMainWindow != 0)
    platform::SendMessage(FMainWindow, stack_msg::kActivate, platform::WParam(self), 0);
  SetBorderColor(FActiveColor);
  // Tested before FActive is set, because it needs the previous state: a frame that was already
  // active and is the reference line source does not request its image plane again.
  if (!(FActive && FReferenceLineSource)) Post(msg::kImagePlane, 0, FWorkArea->Handle());
  FActive = true;
  if (FWorkArea->Widget()) FWorkArea->SetFocus();
  // Only an unpinned bar needs the timer, whose ticks let AutoHide compare the cursor with the bar
  // every 400 ms.
  if (!tbPin->Down()) platform::SetTimer(self, FToolsTimerId, 400);
  if (!tbNavigatorPin->Down()) platform::SetTimer(self, FNavigatorTimerId, 400);
}

// The counterpart of Activate: the tile window is told, the border takes the inactive colour and
// the polling of unpinned bars ends. Pinned bars have no timer to stop, as the pin handlers end it
// when the bar is docked.
void TFrameStackWindow::Deactivate(platform::WindowHandle initiator) {
  const platform::WindowHandle self = Handle();
  if (initiator == self) return;
  if (FTileWindow != 0) platform::SendMessage(FTileWindow, stack_msg::kDeactivate, platform::WParam(self), 0);
  SetBorderColor(FInactiveColor);
  FActive = false;
  if (!tbPin->Down()) platform::KillTimer(self, FToolsTimerId);
  if (!tbNavigatorPin->Down()) platform::KillTimer(self, FNavigatorTimerId);
}

// Shows the bar when the cursor enters its area and hides it when the cursor leaves. The flag
// allowShow holds back showing only, so a bar that may no longer appear is still hidden once the
// cursor is outside.
void TFrameStackWindow::AutoHide(TPanel* bar, bool allowShow) {
  const TPoint cursor = GetCursorPos();
  // Left and Top are relative to the parent while the cursor is in screen coordinates, so the
  // origin is converted first. The area can be computed for a hidden bar too, which is what lets
  // it appear.
  const TPoint origin = bar->Parent() ? bar->Parent()->ClientToScreen(TPoint{bar->Left(), bar->Top()})
                                      : TPoint{bar->Left(), bar->Top()};
  const TRect r = Rect(origin.x, origin.y, origin.x + bar->Width(), origin.y + bar->Height());
  // The outermost pixels count as neither inside nor outside, so the bar does not flicker at its
  // edge. For a bar from x = 0 to 100, 1 to 98 is inside, below 0 or from 100 on is outside, and 0
  // and 99 change nothing.
  const bool inside = cursor.x > r.Left && cursor.x < r.Right - 1 && cursor.y > r.Top && cursor.y < r.Bottom - 1;
  const bool outside = cursor.x < r.Left || cursor.x >= r.Right || cursor.y < r.Top || cursor.y >= r.Bottom;
  if (inside && !bar->Visible() && allowShow) {
    bar->SetVisible(true);
    bar->BringToFront();
  } else if (outside && bar->Visible()) {
    bar->SetVisible(false);
  }
}

void TFrameStackWindow::OnFrameTimer(uintptr_t id) {
  if (id == FToolsTimerId) {
    AutoHide(pnlTools, true);
  } else if (id == FNavigatorTimerId) {
    // The navigator may not appear in reconstruction mode or for a single image. The resulting
    // visibility is stored because LeaveReconstructionMode brings the bar back from it.
    AutoHide(pnlNavigator, !tbMPR->Down() && FImageCount > 1);
    FNavigatorShown = pnlNavigator->Visible();
  } else if (id == FDialogTimerId) {
    // The secondary reconstruction dialog is not built yet: the timer only ends.
    platform::KillTimer(Handle(), FDialogTimerId);
  }
}

void TFrameStackWindow::ShowPinPicture(TToolButton* pin, TToolBar* bar) {
  // Pictures from the GUI page: the pressed or normal one from the store; else index 2 or 1.
  if (::PicturesOf(pin) && bar->Images)
    ShowButtonPicture(pin, *bar->Images, GetSharedImageList("ilStore16x16"), pin->Down());
  else
    pin->SetImageIndex(pin->Down() ? 2 : 1);
}

// A pinned bar is aligned and takes room from the image area; an unpinned one floats over it at
// the top and is left to the timer. The anchors are used only while floating, and are cleared
// before the alignment takes over.
void TFrameStackWindow::tbPinClick(TObject* Sender) {
  ShowPinPicture(tbPin, tbSystem);
  if (tbPin->Down()) {
    pnlTools->Anchors = 0;
    pnlTools->SetAlign(alTop);
    platform::KillTimer(Handle(), FToolsTimerId);
  } else {
    pnlTools->SetAlign(alNone);
    pnlTools->SetBounds(0, 0, pnlWorkArea->Width(), pnlTools->Height());
    pnlTools->BringToFront();
    pnlTools->Anchors = akLeft | akTop | akRight;
    platform::SetTimer(Handle(), FToolsTimerId, 400);
  }
  // A null Sender marks a call made by the program. Only a user's click is reported to the main
  // window, otherwise a pin state applied on its behalf would be sent back to it.
  if (Sender) PostToMain(stack_msg::kToolSwitch, tbPin->Down() ? 1 : 0, tool_code::kToolbarPin);
}

// Works as tbPinClick does, but for the bar at the bottom, so the free bar is anchored to the
// lower edge.
void TFrameStackWindow::tbNavigatorPinClick(TObject* Sender) {
  ShowPinPicture(tbNavigatorPin, tbNavigatorSistem);
  if (tbNavigatorPin->Down()) {
    pnlNavigator->Anchors = 0;
    pnlNavigator->SetAlign(alBottom);
    platform::KillTimer(Handle(), FNavigatorTimerId);
  } else {
    pnlNavigator->SetAlign(alNone);
    // The free bar ends 2 pixels above the lower edge of the desk: with a desk 600 high and a bar
    // 28 high its top is 570.
    pnlNavigator->SetBounds(0, pnlDesk->Height() - pnlNavigator->Height() - 2, pnlWorkArea->Width(),
                            pnlNavigator->Height());
    pnlNavigator->BringToFront();
    pnlNavigator->Anchors = akLeft | akRight | akBottom;
    platform::SetTimer(Handle(), FNavigatorTimerId, 400);
  }
  if (Sender) PostToMain(stack_msg::kToolSwitch, tbNavigatorPin->Down() ? 1 : 0, tool_code::kNavigatorPin);
}

void TFrameStackWindow::SetWorkAreaCursor(int cursor) { FWorkArea->SetCursor(cursor); }

// Common start of several tool handlers. The broadcast goes out only for a user's click;
// PressButton and RestoreCurrentTool pass a null Sender, so a tool set by a broadcast is not
// broadcast again. The current tool is ended before the reset, and the caller posts the new tool
// after both.
void TFrameStackWindow::PostToolMessages(TObject* Sender, int32_t code, bool endTool, bool resetTool) {
  if (Sender) Broadcast(code);
  if (endTool) Post(msg::kEndTool, 0, 0);
  if (resetTool) Post(msg::kResetTool, 0, 0);
}

void TFrameStackWindow::tbZoomClick(TObject* Sender) {
  PostToolMessages(Sender, tool_code::kZoom, true, true);
  if (ReconstructionMode()) {
    Post(msg::kMprZoom, 0, 0);
    // The code is kept so that a later EnterReconstructionMode can fall back on it when none of
    // the buttons it looks at is pressed. The numbers must agree with the table there: 1 for zoom,
    // 2 for window/level.
    if (tbZoom->Down()) MprToolCode() = 1;
  } else {
    Post(msg::kMouseTool, 0, msg::kToolZoom);
  }
  SetWorkAreaCursor(cursor_id::kZoomUp);
}

void TFrameStackWindow::tbVOIClick(TObject* Sender) {
  PostToolMessages(Sender, tool_code::kVoi, true, true);
  if (ReconstructionMode()) {
    Post(msg::kMprVoi, 0, 0);
    if (tbVOI->Down()) MprToolCode() = 2;
  } else {
    Post(msg::kMouseTool, 0, msg::kToolVoi);
  }
  SetWorkAreaCursor(cursor_id::kVoiUp);
}

void TFrameStackWindow::tbPanClick(TObject* Sender) {
  PostToolMessages(Sender, tool_code::kPan, true, true);
  if (tbMPR->Down())
    Post(msg::kMprPan, 0, 0);
  else
    Post(msg::kMouseTool, 0, msg::kToolPan);
  SetWorkAreaCursor(cursor_id::kPanUp);
}

void TFrameStackWindow::tbNavigatorClick(TObject* Sender) {
  PostToolMessages(Sender, tool_code::kNavigator, true, true);
  Post(msg::kMouseTool, 0, msg::kToolNavigator);
  SetWorkAreaCursor(cursor_id::kNavigatorUp);
}

// Ends the old tool with 1 as the parameter and posts no reset, unlike the handlers that use
// PostToolMessages. The four settings follow the tool selection each time, so changed options take
// effect at the next click.
void TFrameStackWindow::tbMagnifierClick(TObject* Sender) {
  if (Sender) Broadcast(tool_code::kMagnifier);
  Post(msg::kEndTool, 0, 1);
  Post(msg::kMouseTool, 0, msg::kToolMagnifier);
  // The message carries a whole number, so the zoom is rounded: 2.5 is sent as 3.
  Post(msg::kMagnifierZoom, 0, platform::LParam(std::lround(FMagnifierOptions.GetZoom())));
  Post(msg::kMagnifierSize, 0, FMagnifierOptions.GetSize());
  Post(msg::kMagnifierShape, 0, FMagnifierOptions.GetShape());
  Post(msg::kMagnifierOptimized, 0, FMagnifierOptions.IsOptimized() ? 1 : 0);
  SetWorkAreaCursor(cursor_id::kMagnifierUp);
}

// Posts no kind of measurement; that is done by OnMeasurementTypeChosen, which also leaves the
// matching cursor in FMeasurementCursor for this handler to restore.
void TFrameStackWindow::tbMeasurementClick(TObject* Sender) {
  if (Sender) Broadcast(tool_code::kMeasurement);
  Post(msg::kResetTool, 0, tbMeasurement->Down() ? 1 : 0);
  FPendingTwoClickTool = 0;
  SetWorkAreaCursor(FMeasurementCursor);
}

void TFrameStackWindow::tbEdgeEnhancementClick(TObject* Sender) {
  PostToolMessages(Sender, tool_code::kEdgeEnhancement, true, true);
  Post(msg::kMouseTool, 0, msg::kToolEdgeEnhancement);
  SetWorkAreaCursor(cursor_id::kEdgeEnhancementUp);
}

// A click that leaves the button up is ignored, so PressButton has to press it before calling. The
// reset is posted before the end of the tool, the reverse of PostToolMessages, and the same holds
// for the thickness and slab handlers.
void TFrameStackWindow::tbPositionClick(TObject* Sender) {
  if (!tbPosition->Down()) return;
  if (Sender) Broadcast(tool_code::kPosition);
  Post(msg::kResetTool, 0, 0);
  Post(msg::kEndTool, 0, 0);
  Post(msg::kMprPosition, 0, 0);
  MprToolCode() = 10;
  SetWorkAreaCursor(cursor_id::kMprPositionUp);
}

void TFrameStackWindow::tbThicknessClick(TObject* Sender) {
  if (!tbThickness->Down()) return;
  if (Sender) Broadcast(tool_code::kThickness);
  Post(msg::kResetTool, 0, 0);
  Post(msg::kEndTool, 0, 0);
  Post(msg::kMprThickness, 0, 0);
  MprToolCode() = 11;
  SetWorkAreaCursor(cursor_id::kMprThicknessUp);
}

void TFrameStackWindow::tbSlabPointingClick(TObject* Sender) {
  if (!tbSlabPointing->Down()) return;
  if (Sender) Broadcast(tool_code::kTriangulation);
  Post(msg::kResetTool, 0, 0);
  Post(msg::kEndTool, 0, 0);
  Post(msg::kMprTriangulation, 0, 0);
  MprToolCode() = 21;
  SetWorkAreaCursor(cursor_id::kTriangulationUp);
}

void TFrameStackWindow::SetInverseButton(bool state) {
  if (tbInverse->Down() != state) tbInverse->SetDown(state);
  // The main window sets its own inverse button from every frame's, also after a user's click,
  // which has changed this button already.
  Broadcast(tool_code::kInverse);
}

// The one way to set the inverse state: it stores the state, moves the button and tells the engine
// by the message of the current mode. Because the mode picks the message, both mode changes call
// it again with the unchanged button state to hand that state over.
void TFrameStackWindow::ApplyInverse(bool state) {
  FInverseAtStart = state;
  SetInverseButton(state);
  Post(tbMPR->Down() ? msg::kMprInverse : msg::kInverse, 0, state ? 1 : 0);
}

void TFrameStackWindow::tbInverseClick(TObject*) { ApplyInverse(tbInverse->Down()); }

void TFrameStackWindow::tbResetClick(TObject*) {
  // Both link states are read before the button is released, since they are what the message
  // reports.
  const bool ownLink = tbLink->Down();
  const bool mainLink = IsMainWindowLinkDown && IsMainWindowLinkDown();
  tbLink->SetDown(false);
  tbLinkClick(nullptr);
  if (ReconstructionMode()) ApplyInverse(false);
  // Bit 0 holds the frame's own link and bit 16 the main window's: both on gives 0x10001, the main
  // window's alone 0x10000.
  Post(msg::kLinkState, 0, (ownLink ? 1 : 0) | (mainLink ? 0x10000 : 0));
}

void TFrameStackWindow::tbCloseClick(TObject*) {
  PostToMain(stack_msg::kHide, platform::WParam(Handle()), 0);
}

void TFrameStackWindow::tbScreenOnOffClick(TObject*) {
  if (OnCellMaximize) OnCellMaximize(this);
}

void TFrameStackWindow::pnlWorkAreaClick(TObject*) {
  lblVOIHint->SetCaption(L"");
  // Only a work area split into several cells reacts: 2 columns by 1 row give 2 and maximize the
  // cell, a single image gives 1 and does not.
  if (FColumns * FRows > 1 && OnCellMaximize) OnCellMaximize(this);
}

// Acts for the user without a Sender, so the handler does not broadcast. A hidden or disabled
// button leaves the current tool as it is. The button goes down first because handlers such as
// tbPositionClick return when they find it up.
void TFrameStackWindow::PressButton(TToolButton* button, void (TFrameStackWindow::*handler)(TObject*)) {
  if (!button->Visible() || !button->Enabled()) return;
  button->SetDown(true);
  (this->*handler)(nullptr);
}

// Serves a tool switch sent to this frame. The low 16 bits of lParam are the code and the upper
// ones may hold flags; wParam is either the sending window or a value, depending on the code.
void TFrameStackWindow::SwitchTool(platform::WParam wParam, platform::LParam lParam) {
  const int32_t code = int32_t(lParam & 0xFFFF);
  const bool fromSelf = platform::WindowHandle(wParam) == Handle();
  // The frame's own broadcasts are dropped when they come back. In the three exempt codes wParam
  // is a pointer, a packed pair or a number, so a match with the handle there says nothing about
  // the sender.
  if (fromSelf && code != tool_code::kReferenceLines && code != tool_code::kPositionRelay &&
      code != tool_code::kLinkAutomated)
    return;
  const bool mprOn = tbMPR->Enabled() && tbMPR->Down();
  switch (code) {
    case tool_code::kZoom: PressButton(tbZoom, &TFrameStackWindow::tbZoomClick); break;
    case tool_code::kVoi: PressButton(tbVOI, &TFrameStackWindow::tbVOIClick); break;
    case tool_code::kPan: PressButton(tbPan, &TFrameStackWindow::tbPanClick); break;
    case tool_code::kNavigator:
    case tool_code::kPosition:
      // Both codes lead to whichever button suits the mode: position in reconstruction mode,
      // otherwise the navigator. With neither usable, the tool already pressed is sent to the
      // engine again, so that button and engine still agree.
      if (mprOn && tbPosition->Visible() && tbPosition->Enabled())
        PressButton(tbPosition, &TFrameStackWindow::tbPositionClick);
      else if (tbNavigator->Visible() && tbNavigator->Enabled())
        PressButton(tbNavigator, &TFrameStackWindow::tbNavigatorClick);
      else
        RestoreCurrentTool();
      break;
    case tool_code::kMagnifier: PressButton(tbMagnifier, &TFrameStackWindow::tbMagnifierClick); break;
    case tool_code::kMeasurement: PressButton(tbMeasurement, &TFrameStackWindow::tbMeasurementClick); break;
    case tool_code::kEdgeEnhancement:
      if (tbEdgeEnhancement->Visible() && tbEdgeEnhancement->Enabled())
        PressButton(tbEdgeEnhancement, &TFrameStackWindow::tbEdgeEnhancementClick);
      else
        RestoreCurrentTool();
      break;
    case tool_code::kInverse: ApplyInverse(wParam != 0); break;
    case tool_code::kReset: {
      const bool ownLink = tbLink->Down();
      tbLink->SetDown(false);
      tbLinkClick(nullptr);
      if (ReconstructionMode()) ApplyInverse(false);
      // The upper bits arrive from the sender and are passed on; the low word, which held the tool
      // code, is replaced by the frame's own link state. An lParam with 0x10000 set and the link
      // on becomes 0x10001.
      Post(msg::kLinkState, 0, (lParam & ~platform::LParam(0xFFFF)) + (ownLink ? 1 : 0));
      break;
    }
    case tool_code::kThickness:
      if (ReconstructionMode()) PressButton(tbThickness, &TFrameStackWindow::tbThicknessClick);
      break;
    case tool_code::kToolbarPin: SetToolbarPinned(wParam != 0); break;
    case tool_code::kNavigatorPin: SetNavigatorPinned(wParam != 0); break;
    case tool_code::kReferenceLines: {
      // The main window keeps the container readable until this message has been served.
      const auto* lines = reinterpret_cast<const TgbReferenceLineContainer*>(wParam);
      if (tbMPR->Visible() && tbMPR->Enabled() && tbMPR->Down()) break;
      // A null container or a failed SendTo makes this frame the source of the reference lines.
      // The role matters elsewhere: Activate then spares a repeated image plane request, and the
      // position relay below is ignored.
      if (lines && lines->SendTo(FEngineWindow)) {
        FReferenceLineSource = false;
      } else {
        // The frame is the source: its engine redraws with every delivery of its own (it may be a
        // new engine, or have drawn another source's lines meanwhile).
        Post(msg::kRedraw, 0, 0);
        FReferenceLineSource = true;
      }
      break;
    }
    case tool_code::kPositionRelay: {
      if (ReconstructionMode() || FReferenceLineSource) break;
      // Two 16-bit values share wParam: 0x00640032 gives 100 for the first and 50 for the second.
      const int32_t a = int32_t((wParam >> 16) & 0xFFFF);
      const int32_t b = int32_t(wParam & 0xFFFF);
      platform::LParam out = b;
      // The top bit of lParam is handed on only when the link is on, follows navigation by
      // position and is automated with value 1. The value beside it has 16 bits, so it cannot
      // collide with that bit.
      if ((lParam & 0x80000000) && LinkDown() && FLinkOptions.LinkByNavigation() &&
          FLinkOptions.NavigateByPosition() && FLinkOptions.Automated() == 1)
        out |= platform::LParam(0x80000000);
      Post(msg::kPositionReport, platform::WParam(a), out);
      break;
    }
    case tool_code::kLinkAutomated: SetLinkAutomated(int32_t(wParam)); break;
    case tool_code::kLink:
      tbLink->SetDown(wParam != 0);
      tbLinkClick(nullptr);
      break;
    case tool_code::kStatistics:
      // Bits 16 to 19 switch the four values on and off. With 0xD0000 the minimum, mean and
      // deviation are shown and the maximum is not. The menu's check marks and the engine are then
      // brought to the same state.
      FStatistics.ShowMinimum = (lParam >> 16) & 1;
      FStatistics.ShowMaximum = (lParam >> 17) & 1;
      FStatistics.ShowMean = (lParam >> 18) & 1;
      FStatistics.ShowDeviation = (lParam >> 19) & 1;
      FPopupWrapper->SetStatisticsItems(FStatistics.ShowMinimum, FStatistics.ShowMaximum, FStatistics.ShowMean,
                                        FStatistics.ShowDeviation);
      SendStatistics();
      break;
    case tool_code::kTriangulation:
      if (ReconstructionMode()) PressButton(tbSlabPointing, &TFrameStackWindow::tbSlabPointingClick);
      break;
    case tool_code::kInfo: SetInfoShown(wParam != 0); break;
    case tool_code::kPalette:
      tbPaletteColor->SetDown(wParam != 0);
      tbPaletteColorClick(nullptr);
      break;
    default: break;
  }
}

// Runs the handler of the pressed tool again with a null Sender, which sends the tool and its
// cursor anew without a broadcast. The first visible pressed button in the order below decides,
// starting with zoom.
void TFrameStackWindow::RestoreCurrentTool() {
  if (tbZoom->Visible() && tbZoom->Down()) {
    tbZoomClick(nullptr);
    return;
  }
  const std::pair<TToolButton*, void (TFrameStackWindow::*)(TObject*)> tools[] = {
      {tbVOI, &TFrameStackWindow::tbVOIClick},
      {tbPan, &TFrameStackWindow::tbPanClick},
      {tbNavigator, &TFrameStackWindow::tbNavigatorClick},
      {tbMagnifier, &TFrameStackWindow::tbMagnifierClick},
      {tbMeasurement, &TFrameStackWindow::tbMeasurementClick},
      {tbEdgeEnhancement, &TFrameStackWindow::tbEdgeEnhancementClick},
      {tbPosition, &TFrameStackWindow::tbPositionClick},
      {tbThickness, &TFrameStackWindow::tbThicknessClick},
      {tbSlabPointing, &TFrameStackWindow::tbSlabPointingClick}};
  for (const auto& [button, handler] : tools) {
    if (button->Visible() && button->Down()) {
      (this->*handler)(nullptr);
      return;
    }
  }
  // With no tool pressed zoom becomes the tool, provided its button is visible and enabled.
  PressButton(tbZoom, &TFrameStackWindow::tbZoomClick);
}

void TFrameStackWindow::OnMeasurementTypeChosen(platform::WParam wParam, platform::LParam lParam) {
  struct Kind {
    int32_t kind;
    int cursor;
    const wchar_t* hint;
  };
  // Each row ties a kind to its cursor and hint. SyncContextMenu holds the reverse table and finds
  // the kind by its cursor, so a new kind needs a row in both and a cursor of its own.
  static const Kind kinds[] = {{0, 5, L"measurement:distance"},
                               {1, 2, L"measurement:elliptical area"},
                               {2, 1, L"measurement:rectangular area"},
                               {3, 4, L"measurement:angle"},
                               {4, 3, L"measurement:angle between lines"},
                               {6, 31, L"measurement:density"},
                               {7, 30, L"measurement:callout"},
                               {8, 29, L"measurement:text"},
                               {9, 28, L"measurement:arrow"},
                               {10, 32, L"measurement:polygon"}};
  FPendingTwoClickTool = 0;
  // A kind chosen in another window moves this menu's check mark too (the kind as a signed byte).
  if (wParam != platform::WParam(Handle()) && FPopupWrapper)
    FPopupWrapper->SetMeasurementType(uint32_t(int32_t(int8_t(lParam & 0xFF))));
  for (const Kind& k : kinds) {
    if (k.kind != int32_t(lParam)) continue;
    tbMeasurement->SetHint(k.hint);
    SetWorkAreaCursor(k.cursor);
    Post(msg::kMeasurementKind, 0, lParam);
  }
  // Taken from the work area, not from the table: a kind without a row, such as 5, posts nothing
  // and leaves the cursor already shown as the remembered one.
  FMeasurementCursor = uint8_t(FWorkArea->Cursor());
}

void TFrameStackWindow::tbMPRClick(TObject*) {
  if (tbMPR->Down())
    EnterReconstructionMode();
  else
    LeaveReconstructionMode();
}

// Expects tbMPR to be down already, since ApplyInverse picks its message by that button. Tools
// without a use in this mode are hidden or disabled, the three reconstruction tools appear, and
// the pressed tool is translated into its reconstruction code.
void TFrameStackWindow::EnterReconstructionMode() {
  tbPS->SetEnabled(false);
  tbInfo->SetEnabled(false);
  tbNavigator->SetVisible(false);
  tbEdgeEnhancement->SetVisible(false);
  for (TToolButton* b : {tbPosition, tbThickness, tbSlabPointing}) b->SetVisible(true);
  for (TToolButton* b : {tbRotateLeft, tbRotateRight, tbFlipHorizontal, tbFlipVertical, tbMatrix, tbLink})
    b->SetEnabled(false);
  WorkAreaImagePlane(nullptr, 0);
  Post(CheckedMprProjection(), 0, 0);
  if (tbMeasurement->Down()) {
    MprToolCode() = 6;
    Broadcast(tool_code::kMeasurement);
  } else {
    const std::pair<TToolButton*, uint8_t> tools[] = {
        {tbZoom, 1}, {tbVOI, 2}, {tbMagnifier, 5}, {tbPan, 3}, {tbNavigator, 10}};
    // The first pressed button sets the code. If none is pressed, a code left from an earlier use
    // stays, for example 11 for thickness; only 0 is replaced by 10, the code tbPositionClick
    // stores.
    for (const auto& [button, code] : tools) {
      if (button->Down()) {
        MprToolCode() = code;
        break;
      }
    }
    if (MprToolCode() == 0) MprToolCode() = 10;
    // Posted, so it is served after this method has finished changing the buttons. The wParam 0 is
    // not the frame's handle, hence SwitchTool does not take it for the frame's own broadcast and
    // drop it.
    platform::PostMessage(Handle(), stack_msg::kToolSwitch, 0, MprToolCode());
  }
  ApplyInverse(tbInverse->Down());
  // Noted before the bar is hidden, as LeaveReconstructionMode needs the earlier state to bring it
  // back.
  FNavigatorShown = pnlNavigator->Visible();
  pnlNavigator->SetVisible(false);
  FitScrolledBars();
}

void TFrameStackWindow::LeaveReconstructionMode() {
  tbPS->SetEnabled(true);
  tbInfo->SetEnabled(true);
  // A one-image stack keeps its navigator button hidden, as its readiness left it: shown again
  // here, it offered a navigator with nothing to step through.
  tbNavigator->SetVisible(FImageCount > 1);
  tbEdgeEnhancement->SetVisible(true);
  for (TToolButton* b : {tbPosition, tbThickness, tbSlabPointing}) b->SetVisible(false);
  for (TToolButton* b : {tbRotateLeft, tbRotateRight, tbFlipHorizontal, tbFlipVertical, tbMatrix, tbLink})
    b->SetEnabled(true);
  Post(msg::kReconstructionAvailable, 0, 0);
  if (FActive) Post(msg::kImagePlane, 0, FWorkArea->Handle());
  Broadcast(tool_code::kNone);
  ApplyInverse(tbInverse->Down());
  pnlNavigator->SetVisible(FNavigatorShown && FImageCount > 1);
  FitScrolledBars();
}

// Does nothing without GetStackNumbers. If one of the three numbers is -1, stack and study count
// as not lossy and their items stay enabled. A closure that is not set counts as answering no, so
// lossless is then disabled.
void TFrameStackWindow::SyncLossyItems(TsgStackPopup& menu) {
  if (!GetStackNumbers) return;
  int32_t study = -1, series = -1, stack = -1;
  GetStackNumbers(study, series, stack);
  const bool valid = study != -1 && series != -1 && stack != -1;
  const bool stackLossy = valid && IsStackLossy && IsStackLossy(study, series, stack);
  const bool studyLossy = valid && IsStudyLossy && IsStudyLossy(study);
  // A scope already lossy cannot be made lossy again; lossless needs some lossy stack.
  menu.SetLossyPresetsEnabled(true);
  menu.SetLossyStackEnabled(!stackLossy);
  menu.SetLossyStudyEnabled(!studyLossy);
  menu.SetLossyAllEnabled(!(AreAllStacksLossy && AreAllStacksLossy()));
  menu.SetLosslessEnabled(HasLossyStack && HasLossyStack());
}

// Copies the state of the buttons and options into the context menu before it is used. The call
// may pump messages for a while, because its last step waits for the engine's reply.
void TFrameStackWindow::SyncContextMenu(int32_t imageIndex) {
  FLinkOptions.SetLinkVisible(tbLink->Visible());
  if (tbLink->Visible()) FLinkOptions.SetLinkEnabled(tbLink->Enabled());
  TsgStackPopup& menu = *FPopupWrapper;
  menu.SetMatrixEnabled(tbMatrix->Enabled() && tbMatrix->Visible());
  menu.SetFrameState(tbNavigator->Visible() && tbNavigator->Enabled(), tbMPR->Visible(), tbMPR->Down(),
                     ShowsImageMatrix(), tbLink->Visible(), tbLink->Enabled(), KeyImageTile, tbAddKeyImage->Visible(),
                     app::SessionNumber() != -1);
  menu.SetMPRModeEnabled(tbMPR->Enabled());
  menu.SetLinkModeChecked(tbLink->Down());
  menu.SetZoomModeChecked(tbZoom->Down());
  menu.SetEdgeEnhancementModeChecked(tbEdgeEnhancement->Down());
  menu.SetNavigatorModeChecked(tbNavigator->Down());
  menu.SetVOIModeChecked(tbVOI->Down());
  menu.SetPanModeChecked(tbPan->Down());
  menu.SetMagnifierModeChecked(tbMagnifier->Down());
  menu.SetMeasurementModeChecked(tbMeasurement->Down());
  menu.SetMPRPositionChecked(tbPosition->Down());
  menu.SetMPRThicknessChecked(tbThickness->Down());
  menu.SetMPRSlabPointingChecked(tbSlabPointing->Down());
  menu.SetInverseChecked(IsInverse());
  menu.SetPaletteModeChecked(tbPaletteColor->Down());
  if (app::SessionNumber() != -1) SyncLossyItems(menu);
  menu.RefreshModeDependentItems();
  // Show Composer only while the run's composer runs.
  if (TTntMenuItem* composer = menu.ItemByName(L"imDicomPrint_ShowComposer"))
    composer->Visible = IsComposerRunning && IsComposerRunning();
  if (FCurrentZoom > 0) menu.SetZoomItems(FCurrentZoom);
  menu.SetFixedVOIPresetChecks(FWidth, FCentre);
  static const std::pair<uint8_t, uint32_t> kinds[] = {{1, 2}, {2, 1},  {3, 4},  {4, 3},  {5, 0},
                                                       {28, 9}, {29, 8}, {30, 7}, {31, 6}, {32, 10}};
  for (const auto& [cursor, kind] : kinds)
    if (FMeasurementCursor == cursor) menu.SetMeasurementType(kind);
  menu.SetStatisticsItems(FStatistics.ShowMinimum, FStatistics.ShowMaximum, FStatistics.ShowMean,
                          FStatistics.ShowDeviation);
  // The preset in effect for this image: the engine's reply checks it in the menu.
  if (tbVOI->Down() && !ReconstructionMode() && FEngineWindow != 0) {
    // Cleared before the request goes out, so that the reply to this request ends the wait and not
    // an earlier one. If the post fails there is no wait, which could only run into the time bound
    // and mark the engine as failed.
    FVoiReplyReceived = false;
    if (Post(msg::kIgnoredRecord, platform::WParam(Handle()), imageIndex))
      WaitUntil([this] { return FVoiReplyReceived; });
  }
}

void TFrameStackWindow::OnEngineProgress(platform::WParam wParam, platform::LParam lParam) {
  if (FTileWindow != 0) platform::PostMessage(FTileWindow, msg::kInitProgress, wParam, lParam);
  // The low word counts the finished images and the high word all of them: 0x00640032 means 50 of
  // 100 and disables reconstruction, 0x00640064 means 100 of 100 and enables it. A report of 0 of
  // 0 counts as complete.
  const int32_t done = int32_t(lParam & 0xFFFF);
  const int32_t all = int32_t((lParam >> 16) & 0xFFFF);
  if (all > done) {
    if (tbMPR->Visible()) tbMPR->SetEnabled(false);
  } else {
    if (tbMPR->Visible()) tbMPR->SetEnabled(true);
    FInitComplete.exchange(1);
  }
}

void TFrameStackWindow::OnEngineZoom(double zoom) {
  const bool linked = FEngineReady && LinkDown() && OnLinkedZoom && FLinkOptions.LinkByZoom();
  if (linked) {
    if (FActive && On(tbZoom) && FZoomKnown) {
      // A first report (no linked zoom yet) only sets the reference: no ratio over 0.
      if (FLinkedZoom > 0) OnLinkedZoom(this, zoom / FLinkedZoom);
      FLinkedZoom = zoom;
    }
  } else {
    // Without a zoom link the reference follows each report, so the first ratio after linking
    // starts from the zoom shown at that time and does not include earlier changes.
    FLinkedZoom = zoom;
  }
  FCurrentZoom = zoom;
  FZoomKnown = true;
}

void TFrameStackWindow::SetLinkAutomated(int32_t value) {
  FLinkOptions.SetAutomated(value);
  // While the link does not navigate by position, the value also decides navigation by index: 1
  // turns it off, any other value turns it on.
  if (!FLinkOptions.NavigateByPosition()) FLinkOptions.SetNavigateByIndex(value != 1);
}

void TFrameStackWindow::SetMaximizedButton(bool restored) {
  if (::PicturesOf(tbOnOff))
    ShowButtonPicture(tbOnOff, *ilNormal28x10, GetSharedImageList("ilStore28x10"), !restored);
  else
    tbOnOff->SetImageIndex(restored ? 0 : 1);
}

void TFrameStackWindow::ShowSessionButtons(bool keyImageSettingsValid, bool dicomPrintSettingsValid) {
  const bool session = app::SessionNumber() != -1;
  tbAddKeyImage->SetVisible(session && keyImageSettingsValid);
  tbDicomPrint->SetVisible(session && dicomPrintSettingsValid);
}

// Stops the engine's cine but leaves FCineStopped false, so the frame still counts as playing.
// ResumeCine needs both marks and therefore restarts only a paused cine, never one that was really
// stopped. A second pause has no effect.
void TFrameStackWindow::PauseCine() {
  if (!FCineStopped && !FCinePaused) {
    StopCine();
    FCinePaused = true;
  }
}

void TFrameStackWindow::ResumeCine() {
  if (!FCineStopped && FCinePaused) {
    StartCine();
    FCinePaused = false;
  }
}

// Releases the pressed direction button and then runs its click handler, which finds it up, just
// as if the user had clicked it. The request mark is cleared in any case, so a cine asked for but
// not yet started is dropped too.
void TFrameStackWindow::StopPlayback() {
  if (tbForward->Down()) {
    tbForward->SetDown(false);
    tbForwardClick(tbForward);
  } else if (tbBack->Down()) {
    tbBack->SetDown(false);
    tbBackClick(tbBack);
  }
  FCineRequested = false;
}

void TFrameStackWindow::SendStatistics() {
  if (FEngineWindow == 0) return;
  // The record and the data it points to are valid only during the call, so the message is sent
  // and not posted. The structure goes over as raw bytes, header texts included, so its size and
  // layout must match what the engine's window expects.
  platform::CopyDataStruct record{msg::kStatisticsSettings, sizeof(FStatistics), &FStatistics};
  platform::SendMessage(FEngineWindow, platform::kWmCopyData, platform::WParam(Handle()),
                        reinterpret_cast<platform::LParam>(&record));
}

uint32_t TFrameStackWindow::CheckedMprProjection() const {
  // The projection item checked in the context menu decides; none checked: the weighted maximum.
  if (FPopupWrapper) {
    if (FPopupWrapper->IsItemChecked(L"imMPRMIP")) return msg::kProjectionMaximum;
    if (FPopupWrapper->IsItemChecked(L"imMPRAverage")) return msg::kProjectionAverage;
    if (FPopupWrapper->IsItemChecked(L"imMPRAverageWeighted")) return msg::kProjectionWeightedAverage;
  }
  return msg::kProjectionWeightedMaximum;
}

bool TFrameStackWindow::IsMprMipMode() const {
  // The projection the reconstruction shows, not merely whether the menu offers a MIP item:
  // it always does in reconstruction mode, and every reconstruction series was then made as
  // a maximum intensity projection.
  if (!ReconstructionMode()) return false;
  // Both maximum projections count, and the weighted one is also what CheckedMprProjection returns
  // when no item is checked. Reconstruction mode without a choice in the menu is therefore
  // reported as a maximum projection.
  const uint32_t projection = CheckedMprProjection();
  return projection == msg::kProjectionMaximum || projection == msg::kProjectionWeightedMaximum;
}
