// Stack navigation: the matrix is a window onto the run of stacks of the current patient (the
// global stack index); next and previous move the active window or bring the next hidden
// stack in, the pages bring a matrix of stacks one at a time, first and last fill the matrix
// from either end. Entering a collapsed study asks first. Redrawing of the client area is
// suspended while the cells change.
#include <algorithm>

#include "app/mainwindow/TFormApplication.h"

namespace vistrel_main {

namespace {

// Suspends the client area's redrawing for its life; the lock is always undone.
class TClientAreaLock {
 public:
  // FLocked records whether the lock was really obtained. With no area, or when the call reports
  // failure, it stays false and the destructor does nothing, so a refused request never ends a
  // lock held elsewhere.
  explicit TClientAreaLock(iCLIENT_AREA* area) : FLocked(area && LockWindowUpdate(area->Control())) {}
  ~TClientAreaLock() {
    // Unlocking passes nullptr and not the area, so it still works if the client area went away
    // while the lock was held.
    if (FLocked) LockWindowUpdate(nullptr);
  }
  // A copy would carry the same FLocked and undo the lock a second time.
  TClientAreaLock(const TClientAreaLock&) = delete;
  TClientAreaLock& operator=(const TClientAreaLock&) = delete;

 private:
  bool FLocked;
};

// A window that plays a cine keeps its image; the waits inside end on the engine's answer.
void ShowFirstImage(iSTACK_WINDOW* window) {
  if (window && !window->IsCinePlaying()) window->GoToImage(0);
}

void ShowLastImage(iSTACK_WINDOW* window) {
  // Image numbers start at 0, so a stack of 20 images goes to image 19.
  if (window && !window->IsCinePlaying()) window->GoToImage(window->ImageCount() - 1);
}

}  // namespace

// True means the caller may bring the stack in. A stack without a study box, or one in a disabled
// box, is refused without a question. An expanded box, or the prompt being switched off, lets it
// through without one.
bool TFormApplication::ConfirmStudyChange(int stack) {
  if (stack < 0 || !FStudyBoxFrameSet) return false;
  const int position = FStudyBoxFrameSet->FindStudyByStackIndex(stack);
  if (position < 0) return false;
  iSTUDY_BOX* box = FStudyBoxFrameSet->Box(position);
  if (!box->IsEnabled()) return false;
  if (box->IsExpanded() || !FPromptAnotherStudy) return true;
  return ShowMessageBox(Texts.msgAnotherStudyOpening, Texts.msgWarningCaption, MB_OKCANCEL | MB_ICONWARNING) == IDOK;
}

// Both ends are included. Stacks that have no box, or whose box is disabled or already expanded,
// are passed over, and a run made only of those is accepted without a question. A negative end is
// refused, which also covers an empty panel, where the callers' last index comes out as -1.
bool TFormApplication::ConfirmStudyChangeRange(int first, int last) {
  if (first < 0 || last < 0 || !FStudyBoxFrameSet) return false;
  for (int stack = first; stack <= last; ++stack) {
    const int position = FStudyBoxFrameSet->FindStudyByStackIndex(stack);
    if (position < 0) continue;
    iSTUDY_BOX* box = FStudyBoxFrameSet->Box(position);
    if (!box->IsEnabled() || box->IsExpanded()) continue;
    // The first stack of a collapsed study decides (one question at most).
    return !FPromptAnotherStudy ||
           ShowMessageBox(Texts.msgAnotherStudyOpening, Texts.msgWarningCaption, MB_OKCANCEL | MB_ICONWARNING) == IDOK;
  }
  return true;
}

// Nothing is reported back: a stack without a tile leaves the cell as it was, so the callers read
// the cell's window again afterwards instead of assuming that it changed.
void TFormApplication::PlaceStackInCell(int stack, int cell, bool select) {
  if (!FStudyBoxFrameSet) return;
  if (iSTACK_INFO* tile = FStudyBoxFrameSet->GetStackInfo(stack, true)) tile->PlaceInCell(cell, select);
}

// Tries three moves in turn: maximize the next filled cell, activate the next window in the
// matrix, bring in the next hidden stack. The result is the cell now holding the target window, or
// -1 when nothing moved or when only the maximized cell changed.
int TFormApplication::NextStack() {
  if (!tbNextStack->Enabled() || !FClientArea) return -1;
  if (FClientArea->MaximizedIndex() >= 0 && FClientArea->FindNextFilledCell() >= 0) {
    TClientAreaLock lock(FClientArea.get());
    FClientArea->MaximizeNextCell();
    return -1;
  }
  const int n = FClientArea->CellCount();
  // Empty cells are skipped: with cell 0 active, cell 1 empty and cell 2 filled, cell 2 is
  // activated and returned. An active index of -1 starts the search at cell 0.
  for (int cell = FClientArea->GetActiveCellIndex() + 1; cell < n; ++cell) {
    if (!FClientArea->CellHasWindow(cell)) continue;
    TClientAreaLock lock(FClientArea.get());
    FClientArea->CellWindow(cell)->Activate();
    // The area is tested again because the activation came in between. The image is reset to the
    // first one so that moving forward enters a stack at its beginning.
    if (FClientArea) ShowFirstImage(FClientArea->CellWindow(cell));
    return cell;
  }
  // The search starts at the highest shown stack and steps past those in the matrix: with 3 to 6
  // shown it yields 7, or -1 if 6 is the last. With nothing shown the start is -1 and so is the
  // answer.
  const int stack = FindHiddenStackAfter(GetHighestShownStackIndex());
  if (stack < 0 || !ConfirmStudyChange(stack)) return -1;
  // Taken only after the question has been answered, so no message box is up while redrawing is
  // suspended.
  TClientAreaLock lock(FClientArea.get());
  // The shift has to come before the placement, or the new window would be moved along with the
  // others. A single cell needs no shift, as the new stack goes straight into cell 0.
  if (n > 1) FClientArea->ShiftWindowsForward(1);
  PlaceStackInCell(stack, n - 1, true);
  if (FClientArea) ShowFirstImage(FClientArea->CellWindow(n - 1));
  // Must follow the placement: the stack just brought in may belong to a study that was still
  // collapsed when the user agreed to open it.
  if (FStudyBoxFrameSet) FStudyBoxFrameSet->ExpandStudiesWithOpenStacks();
  return n - 1;
}

// The mirror of NextStack, entering each stack at its last image so that reading backwards
// continues without a jump. When a cell is maximized, the result is whatever MaximizePrevCell
// returns.
int TFormApplication::PreviousStack() {
  if (!tnPrevStack->Enabled() || !FClientArea) return -1;
  if (FClientArea->MaximizedIndex() >= 0 && FClientArea->FindPrevFilledCell() >= 0) {
    TClientAreaLock lock(FClientArea.get());
    return FClientArea->MaximizePrevCell();
  }
  const int active = FClientArea->GetActiveCellIndex();
  // Without an active cell the loop does not run and the search goes straight to the hidden
  // stacks, whereas NextStack would begin at cell 0.
  for (int cell = active - 1; active >= 0 && cell >= 0; --cell) {
    if (!FClientArea->CellHasWindow(cell)) continue;
    TClientAreaLock lock(FClientArea.get());
    FClientArea->CellWindow(cell)->Activate();
    if (FClientArea) ShowLastImage(FClientArea->CellWindow(cell));
    return cell;
  }
  const int stack = FindHiddenStackBefore(GetLowestShownStackIndex());
  if (stack < 0 || !ConfirmStudyChange(stack)) return -1;
  const int n = FClientArea->CellCount();
  TClientAreaLock lock(FClientArea.get());
  if (n > 1) FClientArea->ShiftWindowsBack(1);
  PlaceStackInCell(stack, 0, true);
  if (FClientArea) ShowLastImage(FClientArea->CellWindow(0));
  if (FStudyBoxFrameSet) FStudyBoxFrameSet->ExpandStudiesWithOpenStacks();
  return 0;
}

// Repeats NextStack's last move up to once per cell. With four cells showing stacks 0 to 3 of 10,
// the passes bring in 4, 5, 6 and 7, and the result is 3, the last cell. It is -1 if no stack came
// in.
int TFormApplication::NextStackPage() {
  if (!tbNextStack->Enabled() || !FClientArea) return -1;
  if (FClientArea->MaximizedIndex() >= 0 && FClientArea->FindNextFilledCell() >= 0) {
    TClientAreaLock lock(FClientArea.get());
    FClientArea->MaximizeNextCell();
    return -1;
  }
  int result = -1;
  const int n = FClientArea->CellCount();
  // One stack per pass; each newly selected stack brings the buttons up to date.
  for (int pass = 0; pass < n && FClientArea && tbNextStack->Enabled(); ++pass) {
    // Looked up afresh in each pass, since the previous placement raised the highest shown stack.
    const int stack = FindHiddenStackAfter(GetHighestShownStackIndex());
    if (stack < 0 || !ConfirmStudyChange(stack)) continue;
    // The lock lasts for one pass only, so it is released before the next pass may ask its
    // question.
    TClientAreaLock lock(FClientArea.get());
    if (n > 1) FClientArea->ShiftWindowsForward(1);
    PlaceStackInCell(stack, n - 1, true);
    if (FClientArea) ShowFirstImage(FClientArea->CellWindow(n - 1));
    if (FStudyBoxFrameSet) FStudyBoxFrameSet->ExpandStudiesWithOpenStacks();
    result = n - 1;
  }
  return result;
}

// Works like NextStackPage towards the lower indexes: each pass shifts the windows back and fills
// cell 0, which is also the result once at least one stack has come in.
int TFormApplication::PreviousStackPage() {
  if (!tnPrevStack->Enabled() || !FClientArea) return -1;
  if (FClientArea->MaximizedIndex() >= 0 && FClientArea->FindPrevFilledCell() >= 0) {
    TClientAreaLock lock(FClientArea.get());
    return FClientArea->MaximizePrevCell();
  }
  int result = -1;
  const int n = FClientArea->CellCount();
  for (int pass = 0; pass < n && FClientArea && tnPrevStack->Enabled(); ++pass) {
    const int stack = FindHiddenStackBefore(GetLowestShownStackIndex());
    if (stack < 0 || !ConfirmStudyChange(stack)) continue;
    TClientAreaLock lock(FClientArea.get());
    if (n > 1) FClientArea->ShiftWindowsBack(1);
    PlaceStackInCell(stack, 0, true);
    if (FClientArea) ShowLastImage(FClientArea->CellWindow(0));
    if (FStudyBoxFrameSet) FStudyBoxFrameSet->ExpandStudiesWithOpenStacks();
    result = 0;
  }
  return result;
}

void TFormApplication::tbNextStackClick(TObject*) { NextStack(); }

void TFormApplication::tnPrevStackClick(TObject*) { PreviousStack(); }

void TFormApplication::tbFirstStackClick(TObject*) {
  if (!tbFirstStack->Enabled() || !FStudyBoxFrameSet || !FClientArea) return;
  const int n = FClientArea->CellCount();
  const int first = FStudyBoxFrameSet->CheckEnabledStudy();
  // With 4 cells, 10 stacks and first at 0 the run is 0 to 3; with only 3 stacks it ends at 2 and
  // the fourth cell is not touched.
  const int last = std::min(first + n - 1, FStudyBoxFrameSet->GetStackCount() - 1);
  if (!ConfirmStudyChangeRange(first, last)) return;
  {
    // The block ends the lock before the image change and the activation below, which are
    // therefore drawn normally.
    TClientAreaLock lock(FClientArea.get());
    const int m = std::min(last - first + 1, n);
    // Filled from the last cell down to cell 0 and without selecting, so the active window is
    // settled once, by the Activate at the end.
    for (int cell = m - 1, stack = last; cell >= 0 && stack >= first && FClientArea; --cell, --stack)
      PlaceStackInCell(stack, cell, false);
  }
  if (!FClientArea || FClientArea->CellCount() == 0) return;
  ShowFirstImage(FClientArea->CellWindow(0));
  if (FStudyBoxFrameSet) FStudyBoxFrameSet->ExpandStudiesWithOpenStacks();
  if (FClientArea)
    if (iSTACK_WINDOW* window = FClientArea->CellWindow(0)) window->Activate();
}

void TFormApplication::tbLastStackClick(TObject*) {
  if (!tbLastStack->Enabled() || !FStudyBoxFrameSet || !FClientArea) return;
  const int n = FClientArea->CellCount();
  const int last = FStudyBoxFrameSet->GetLastStackIndex();
  const int first = FStudyBoxFrameSet->CheckEnabledStudy();
  // With 4 cells and last at 9 the run starts at 6. With last at 2 it would start at -1, so it
  // starts at the first stack instead and m below becomes 3.
  int from = last - n + 1;
  if (from < 0) from = first;
  // The question covers the run from the first stack, not only the stacks brought in.
  if (!ConfirmStudyChangeRange(first, last)) return;
  const int m = std::min(n, last - from + 1);
  {
    TClientAreaLock lock(FClientArea.get());
    for (int cell = 0, stack = from; cell < m && stack <= last && FClientArea; ++cell, ++stack)
      PlaceStackInCell(stack, cell, false);
  }
  // The cell count is read again because the placements ran in between; m - 1 must still be a
  // cell. It is the last cell filled, which is not the last of the matrix when there are fewer
  // stacks than cells.
  if (m <= 0 || !FClientArea || m > FClientArea->CellCount()) return;
  ShowLastImage(FClientArea->CellWindow(m - 1));
  if (FStudyBoxFrameSet) FStudyBoxFrameSet->ExpandStudiesWithOpenStacks();
  if (FClientArea)
    if (iSTACK_WINDOW* window = FClientArea->CellWindow(m - 1)) window->Activate();
}

// Unlike the button's click handler, which drops the result, this also brings the cursor to the
// new cell. A result of -1 leaves the cursor alone.
void TFormApplication::OnNextStack() {
  const int cell = NextStack();
  if (FClientArea && cell >= 0 && cell < FClientArea->CellCount()) CenterCursorOnCell(cell);
}

void TFormApplication::OnPreviousStack() {
  const int cell = PreviousStack();
  if (FClientArea && cell >= 0 && cell < FClientArea->CellCount()) CenterCursorOnCell(cell);
}

void TFormApplication::CenterCursorOnCell(int cell) {
  if (!FClientArea || cell < 0 || cell >= FClientArea->CellCount()) return;
  iSTACK_WINDOW* window = FClientArea->CellWindow(cell);
  if (!window) return;
  int left = 0, top = 0, right = 0, bottom = 0;
  window->GetScreenClientCorners(left, top, right, bottom);
  const TPoint cursor = GetCursorPos();
  // A cursor already inside the window, edges included, stays where it is. Otherwise it goes to
  // the middle: corners 100, 50 and 500, 350 give 300, 200.
  if (left <= cursor.x && cursor.x <= right && top <= cursor.y && cursor.y <= bottom) return;
  SetCursorPos((left + right) / 2, (top + bottom) / 2);
}

}  // namespace vistrel_main
