// Showing a study: the current patient, study and stack brought to the screen through the
// studies panel, the matrix filled with a run of consecutive stacks, the panel's selection and
// closing notifications, the four stack-navigation buttons and the matrix queries.
//
// Counting order: boxes count as added (the order shown while the main window's order button
// is up); a box's tiles count as shown while the box's own order button is down (the reverse
// of building). Positions read in the other state are mirrored.
#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "app/mainwindow/TFormApplication.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "platform/com/Library.h"
#include "platform/vcl/EventWait.h"
#include "platform/vcl/SysUtils.h"

namespace vistrel_main {

namespace {

// The longest wait for a patient's study boxes (one per 50 ms tick).
constexpr auto kStudyBoxesWaitLimit = std::chrono::seconds(30);

void PumpMessages() { Application->ProcessMessages(); }

}  // namespace

bool TFormApplication::WaitForStudyBoxes() {
  // The boxes come from the window's timer: the wait serves events until the last one has come
  // or the window has gone (its members are not read then).
  const std::weak_ptr<bool> alive = FAlive;
  HandleMessagesUntil([&] { return alive.expired() || FStudyBoxesComplete; }, kStudyBoxesWaitLimit);
  return !alive.expired() && FStudyBoxesComplete;
}

void TFormApplication::ShowStudy(int patient, int study, int stack) {
  // Without a file set, or for a patient it does not hold, there is nothing to show: the
  // current patient would otherwise name a patient that does not exist.
  if (!FileSetOpen() || patient >= PatientCount()) return;
  const std::weak_ptr<bool> alive = FAlive;
  const int oldPatient = FPatientIndex, oldStudy = FStudyIndex, oldStack = FStackIndex;
  try {
    // A study of the shown patient needs its box: boxes still coming are waited for (asked
    // right after the start, the box was not there yet and the study failed as unknown).
    if (patient == FPatientIndex && patient >= 0 && study >= 0 && !FStudyBoxesComplete && !WaitForStudyBoxes())
      return;
    if (patient == FPatientIndex && study == FStudyIndex) {
      if (stack == FStackIndex) {
        FillMatrix();
        UpdateStackButtons(0);
      } else {
        FStackIndex = stack;
        if (stack >= 0 && FStudyBoxFrameSet) {
          iSTUDY_BOX* box = FStudyBoxFrameSet->Box(FStudyIndex);
          if (!box->IsSortingForwardDown()) {
            box->PressSortingForward();
            PumpMessages();
            if (alive.expired()) return;
          }
          FStudyBoxFrameSet->Box(FStudyIndex)->Tile(stack)->Click();
          PumpMessages();
          if (alive.expired()) return;
        }
      }
    } else if (patient == FPatientIndex && study >= 0) {
      if (tbSortingForward->Down()) {
        tbSortingForward->SetDown(false);
        tbSortingForwardClick(tbSortingForward);
        PumpMessages();
        if (alive.expired()) return;
      }
      FStudyIndex = study;
      if (FStudyBoxFrameSet) {
        if (!FStudyBoxFrameSet->Box(study)->IsEnabled()) {
          FStudyBoxFrameSet->Box(study)->Reopen();
          PumpMessages();
          if (alive.expired()) return;
        }
        iSTUDY_BOX* box = FStudyBoxFrameSet->Box(study);
        box->Expand();
        if (stack <= -1) stack = box->TileCount() == 1 ? 0 : -1;
        FStackIndex = stack;
        if (stack >= 0) {
          if (!box->IsSortingForwardDown()) {
            box->PressSortingForward();
            PumpMessages();
            if (alive.expired() || !FStudyBoxFrameSet) return;
            box = FStudyBoxFrameSet->Box(study);
          }
          box->Tile(stack)->Click();
          PumpMessages();
          if (alive.expired()) return;
        }
      } else {
        FStackIndex = stack;
      }
    } else if (patient != FPatientIndex && patient >= 0) {
      FPatientIndex = patient;
      FAppendStudyBoxes = !tbSortingForward->Down();
      ShowPatient(patient);
      if (!WaitForStudyBoxes()) return;
      const int boxes = FStudyBoxFrameSet ? FStudyBoxFrameSet->BoxCount() : 0;
      if (study <= -1) study = boxes == 1 ? 0 : -1;
      FStudyIndex = study;
      if (study >= 0 && FStudyBoxFrameSet) {
        iSTUDY_BOX* box = FStudyBoxFrameSet->Box(study);
        box->Expand();
        if (stack <= -1) stack = box->TileCount() == 1 ? 0 : -1;
        FStackIndex = stack;
        if (stack >= 0) {
          box->Tile(stack)->Click();
          PumpMessages();
          if (alive.expired()) return;
        }
      } else if (study >= 0) {
        FStackIndex = stack;
      }
    }

    // AutoRun: the current study starts (its navigator, or its single image).
    if (FAutoRun && FStudyBoxFrameSet && FStudyBoxFrameSet->BoxCount() >= 1) {
      if (FStudyIndex == -1) {
        FStudyIndex = 0;
        iSTUDY_BOX* first = FStudyBoxFrameSet->Box(0);
        if (!first->IsEnabled()) {
          first->Reopen();
          PumpMessages();
          if (alive.expired()) return;
        }
        first = FStudyBoxFrameSet->Box(0);
        first->Expand();
        if (!first->IsSortingForwardDown()) {
          first->PressSortingForward();
          PumpMessages();
          if (alive.expired() || !FStudyBoxFrameSet) return;
        }
      }
      iSTUDY_BOX* box = FStudyBoxFrameSet->Box(FStudyIndex);
      if (box->ImageTotal() <= 1) {
        if (FStackIndex < 0) FStackIndex = 0;
        iSTACK_INFO* tile = box->Tile(FStackIndex);
        if (!tile->IsSelected()) tile->Click();
      } else {
        box->StartNavigatorForward();
      }
    }
  } catch (const std::out_of_range& error) {
    // A study or stack the panel does not hold: the user is told, as the application's
    // exception dialog would, and the numbers stay as they were (left at the bad index, every
    // later navigation step failed on the same missing box).
    if (alive.expired()) return;
    FPatientIndex = oldPatient;
    FStudyIndex = oldStudy;
    FStackIndex = oldStack;
    ShowMessageBox(platform::Utf8ToWide(error.what()), Texts.msgErrorCaption, MB_OK | MB_ICONERROR);
  }
}

bool TFormApplication::StudiesPanelRepaintHeld() const { return FApplyingProtocol > 0; }

void TFormApplication::RepaintHeldStudiesPanel(bool atOnce) {
  if (StudiesPanelRepaintHeld() || !FStudiesPanelRefreshPending) return;
  FStudiesPanelRefreshPending = false;
  if (!FStudyBoxFrameSet) return;
  if (atOnce)
    FStudyBoxFrameSet->Control()->Refresh();
  else
    FStudyBoxFrameSet->Control()->Invalidate();
}

int TFormApplication::FillMatrix() {
  if (!FStudyBoxFrameSet || !FClientArea) return 0;
  const int total = FStudyBoxFrameSet->GetStackCount();
  if (total == 0) return 0;
  int start = FStudyBoxFrameSet->GetFirstExpandedStackIndex();
  if (start < 0) start = FStudyBoxFrameSet->CheckEnabledStudy();
  // With no window to follow, the first stack of the run is the active one.
  int active = start;
  if (FClientArea->FindFirstFilledCell() >= 0) {
    FClientArea->CompactWindows();
    int reference = FClientArea->GetActiveCellIndex();
    if (reference < 0) reference = FClientArea->FindFirstFilledCell();
    const int shown = FStudyBoxFrameSet->GetStackIndexByWindow(FClientArea->CellWindowHandle(reference));
    start = active = std::max(start, shown);
  }
  const int n = std::min(FClientArea->CellCount(), total);
  if (start + n > total) start = total - n;
  return ShowStackRange(start, active) ? 1 : 0;
}

bool TFormApplication::ShowStackRange(int start, int active) {
  if (!FStudyBoxFrameSet || !FClientArea) return false;
  const int total = FStudyBoxFrameSet->GetStackCount();
  int count = FClientArea->CellCount();
  for (int i = 0; i < FClientArea->CellCount(); ++i) FClientArea->ReleaseCellWindow(i);
  count = std::min(count, total);
  const int first = FStudyBoxFrameSet->CheckEnabledStudy();
  const int last = FStudyBoxFrameSet->GetLastStackIndex();
  if (total == 0) return false;
  // The active stack may lie one past the run (then no shown tile is activated).
  if (active != -1 && (active < start || active - start > count)) return false;
  if (start < first || start > last) return false;
  if (active != -1 && (active < first || active > last)) return false;
  if (start + count > total) start = total - count;

  const std::weak_ptr<bool> alive = FAlive;
  int v = start, a = active, remaining = count;
  for (int i = 0; i < FStudyBoxFrameSet->BoxCount(); ++i) {
    iSTUDY_BOX* box = FStudyBoxFrameSet->Box(i);
    if (!box->IsEnabled()) continue;
    const int tiles = box->TileCount();
    if (v < 0) {
      box->Collapse();
      continue;
    }
    if (v >= tiles) {
      box->Collapse();
      v -= tiles;
      a -= tiles;
      continue;
    }
    box->Expand();
    while (v < tiles && remaining > 0) {
      iSTACK_INFO* tile = box->Tile(v);
      tile->SetShown(true);
      if (alive.expired() || !FStudyBoxFrameSet) return false;
      tile->NotifyActivation(v == a);
      ++v;
      --remaining;
    }
    v = remaining > 0 ? v - tiles : -1;
    a -= tiles;
  }
  return true;
}

void TFormApplication::OnStackSelected(iSTUDY_BOX* box, iSTACK_INFO* tile) {
  if (FStudyBoxFrameSet) {
    const int boxes = FStudyBoxFrameSet->BoxCount();
    for (int i = 0; i < boxes; ++i) {
      if (FStudyBoxFrameSet->Box(i) != box) continue;
      FStudyIndex = tbSortingForward->Down() ? boxes - 1 - i : i;
      const int tiles = box->TileCount();
      for (int j = 0; j < tiles; ++j) {
        if (box->Tile(j) != tile) continue;
        FStackIndex = box->IsSortingForwardDown() ? j : tiles - 1 - j;
        break;
      }
      break;
    }
    if (StudiesPanelRepaintHeld())
      FStudiesPanelRefreshPending = true;
    else
      FStudyBoxFrameSet->Control()->Refresh();
    if (tile && MatchHangingProtocol && FApplyingProtocol == 0) {
      int study = -1, series = -1, stack = -1;
      tile->GetIndexes(study, series, stack);
      MatchHangingProtocol(study, series, stack);
    }
  }
  if (tile && FClientArea) {
    const platform::WindowHandle window = tile->StackWindowHandle();
    const int cell = window ? FClientArea->FindCellByWindow(window) : -1;
    if (FClientArea->MaximizedIndex() >= 0) {
      if (cell >= 0) FClientArea->MoveMaximizedTo(cell);
      if (FClientArea->CellCount() > 0 && FClientArea->CellHasWindow(0)) UpdateStackButtons(0);
    } else if (cell >= 0) {
      UpdateStackButtons(cell);
    }
  }
  // In a session the selected box's study becomes the study-status button's current one.
  if (box && SessionNumber() != -1 && FStudyStatus) {
    std::string uid;
    ORN_dicom::TanPatientIE* patient = ListedPatient();
    const int study = box->StudyKey();
    if (patient && study >= 0 && study < patient->FStudies.Count())
      uid = Trim(patient->FStudies.At(study)->GetStudyInstanceUID());
    FStudyStatus->SelectStudy(uid);
  }
  if (tile && OnTileSelected) OnTileSelected(tile);
}

void TFormApplication::OnStudyEnabledChanged(bool) {
  RelayoutClientArea();
  if (!FClientArea) return;
  int cell = FClientArea->GetActiveCellIndex();
  if (cell < 0) cell = FClientArea->FindFirstFilledCell();
  if (cell >= 0) UpdateStackButtons(cell);
}

void TFormApplication::RelayoutClientArea() {
  if (FClientArea) FClientArea->Relayout();
}

void TFormApplication::UpdateStackButtons(int cell) {
  bool previous = false, next = false;
  if (FClientArea) {
    const int n = FClientArea->CellCount();
    const bool maximized = FClientArea->MaximizedIndex() >= 0;
    int first = n, last = -1;
    if (maximized) {
      first = last = 0;
    } else {
      for (int i = 0; i < n; ++i)
        if (FClientArea->CellHasWindow(i)) {
          if (first == n) first = i;
          last = i;
        }
    }
    if (first < n && last >= 0) {
      previous = first < cell;
      next = cell < last;
      const bool lastFilled = cell >= 0 && cell < n && FClientArea->CellHasWindow(cell);
      if (cell == first || (cell == last && lastFilled)) {
        if (!previous) previous = FindHiddenStackBefore(GetLowestShownStackIndex()) != -1;
        if (!next) next = FindHiddenStackAfter(GetHighestShownStackIndex()) != -1;
      }
    }
    if (maximized) {
      previous = previous || FClientArea->FindPrevFilledCell() >= 0;
      next = next || FClientArea->FindNextFilledCell() >= 0;
    }
  }
  tnPrevStack->SetEnabled(previous);
  tbNextStack->SetEnabled(next);
  tbFirstStack->SetEnabled(tnPrevStack->Enabled());
  tbLastStack->SetEnabled(tbNextStack->Enabled());
}

bool TFormApplication::IsStackInMatrix(int stack) {
  if (!FStudyBoxFrameSet || !FClientArea) return false;
  iSTACK_INFO* tile = FStudyBoxFrameSet->GetStackInfo(stack, false);
  if (!tile) return false;
  const platform::WindowHandle window = tile->StackWindowHandle();
  return window && FClientArea->FindCellByWindow(window) >= 0;
}

int TFormApplication::GetHighestShownStackIndex() {
  if (!FStudyBoxFrameSet || !FClientArea) return -1;
  int m = FStudyBoxFrameSet->CheckEnabledStudy(), result = -1;
  for (int i = 0; i < FClientArea->CellCount(); ++i) {
    if (!FClientArea->CellHasWindow(i)) continue;
    const int k = FStudyBoxFrameSet->GetStackIndexByWindow(FClientArea->CellWindowHandle(i));
    if (k >= m) m = result = k;
  }
  return result;
}

int TFormApplication::GetLowestShownStackIndex() {
  if (!FStudyBoxFrameSet || !FClientArea) return -1;
  int m = FStudyBoxFrameSet->GetLastStackIndex(), result = -1;
  for (int i = 0; i < FClientArea->CellCount(); ++i) {
    if (!FClientArea->CellHasWindow(i)) continue;
    const int k = FStudyBoxFrameSet->GetStackIndexByWindow(FClientArea->CellWindowHandle(i));
    if (k <= m) m = result = k;
  }
  return result;
}

int TFormApplication::FindHiddenStackBefore(int stack) {
  if (stack < 0 || !FStudyBoxFrameSet) return -1;
  const int first = FStudyBoxFrameSet->CheckEnabledStudy();
  while (stack >= first && IsStackInMatrix(stack)) --stack;
  return stack >= first ? stack : -1;
}

int TFormApplication::FindHiddenStackAfter(int stack) {
  if (stack < 0 || !FStudyBoxFrameSet) return -1;
  const int last = FStudyBoxFrameSet->GetLastStackIndex();
  while (stack <= last && IsStackInMatrix(stack)) ++stack;
  return stack <= last ? stack : -1;
}

void TFormApplication::SetStudiesPanelWidth(bool fit) {
  if (fit) pnlLeft->SetWidth((FStudyBoxFrameSet ? FStudyBoxFrameSet->GetPreferredWidth() : 0) + ResizeBarWidth());
  else pnlLeft->SetWidth(FStudiesPanelWidth);
}

}  // namespace vistrel_main
