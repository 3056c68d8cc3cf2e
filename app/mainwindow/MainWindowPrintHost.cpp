/*
 * Gives the print commands and the print wizard their view of the client area. The queries read
 * the form's client area at the moment of the call, so nothing is cached here and a missing client
 * area shows as no cells, no maximised or active cell and a granularity of 1. CellPrintWindow is
 * the common gate to a cell's print side: PrintScope, ChosenPrintWindow and CellWindow go through
 * it and so share its checks.
 */
#include "app/mainwindow/MainWindowPrintHost.h"

#include "app/mainwindow/TFormApplication.h"

namespace vistrel_main {

bool TMainWindowPrintHost::HasClientArea() const { return FForm.FClientArea != nullptr; }

int32_t TMainWindowPrintHost::CellCount() const { return FForm.FClientArea ? FForm.FClientArea->CellCount() : 0; }

int32_t TMainWindowPrintHost::MaximizedCellIndex() const {
  return FForm.FClientArea ? FForm.FClientArea->MaximizedIndex() : -1;
}

int32_t TMainWindowPrintHost::ActiveCellIndex() const {
  return FForm.FClientArea ? FForm.FClientArea->GetActiveCellIndex() : -1;
}

// Takes any index, including the -1 that stands for no active or maximised cell, and answers null
// for it. A cell without a window gives null too, as does an unset PrintOwnerOfCell callback,
// which is tested because calling an empty std::function throws.
vistrel::iPRINT_STACK_OWNER* TMainWindowPrintHost::CellPrintWindow(int32_t index) {
  if (!FForm.FClientArea || index < 0 || index >= FForm.FClientArea->CellCount()) return nullptr;
  if (!FForm.FClientArea->CellHasWindow(index) || !FForm.PrintOwnerOfCell) return nullptr;
  return FForm.PrintOwnerOfCell(index);
}

// With a maximised cell the scope shrinks to that one: of 4 cells with index 2 maximised, 0, 1 and
// 3 are skipped. Otherwise it holds the windows in cell order. Empty cells are left out, so a
// position in the result is not a cell index.
std::vector<vistrel::iPRINT_STACK_OWNER*> TMainWindowPrintHost::PrintScope() {
  std::vector<vistrel::iPRINT_STACK_OWNER*> scope;
  const int32_t maximized = MaximizedCellIndex();
  for (int32_t i = 0; i < CellCount(); ++i) {
    if (maximized >= 0 && i != maximized) continue;
    if (vistrel::iPRINT_STACK_OWNER* window = CellPrintWindow(i)) scope.push_back(window);
  }
  return scope;
}

// The maximised cell wins over the active one. With neither, -1 goes on to CellPrintWindow, which
// turns it into null.
vistrel::iPRINT_STACK_OWNER* TMainWindowPrintHost::ChosenPrintWindow() {
  const int32_t maximized = MaximizedCellIndex();
  return CellPrintWindow(maximized >= 0 ? maximized : ActiveCellIndex());
}

app::TResourceInitialization* TMainWindowPrintHost::PrintResources() { return FForm.FResources; }

double TMainWindowPrintHost::GuiScaleFactor() const { return FForm.FGuiScale; }

bool TMainWindowPrintHost::ActiveWindowShowsMpr() {
  const int32_t active = ActiveCellIndex();
  // CellCount is 0 without a client area, so this test also guards the dereference below.
  if (active < 0 || active >= CellCount()) return false;
  iSTACK_WINDOW* window = FForm.FClientArea->CellWindow(active);
  return window && window->ShowsReconstruction();
}

void TMainWindowPrintHost::ShowNoComposerError() {
  FForm.ShowMessageBox(FForm.Texts.msgNoOpenComposerInstances, FForm.Texts.msgErrorCaption, MB_OK | MB_ICONERROR);
}

int32_t TMainWindowPrintHost::Columns() const { return FForm.FClientArea ? FForm.FClientArea->Columns() : 0; }

int32_t TMainWindowPrintHost::Rows() const { return FForm.FClientArea ? FForm.FClientArea->Rows() : 0; }

int32_t TMainWindowPrintHost::ColumnGranularity() const {
  return FForm.FClientArea ? FForm.FClientArea->ColumnGranularity() : 1;
}

int32_t TMainWindowPrintHost::RowGranularity() const {
  return FForm.FClientArea ? FForm.FClientArea->RowGranularity() : 1;
}

vistrel::print::iPRINT_WINDOW* TMainWindowPrintHost::CellWindow(int32_t index) {
  vistrel::iPRINT_STACK_OWNER* owner = CellPrintWindow(index);
  return owner ? &owner->PrintWindow() : nullptr;
}

}  // namespace vistrel_main
