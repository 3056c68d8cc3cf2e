// The display operations the hanging-protocol engine drives: laying out the matrix, placing
// and showing stacks, and acting on the stack window that shows a named stack. Each names its
// stack by the stack key; the first cell whose window shows that stack is acted on.
#include <algorithm>
#include <functional>

#include "app/mainwindow/TFormApplication.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanPrivateIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "platform/vcl/SysUtils.h"

namespace vistrel_main {

namespace {

bool NamesNoStack(const char* stack) { return stack == nullptr || *stack == '\0'; }

// Finds the first cell whose window shows the stack (waiting for its engine) and runs `act` on
// it; then lets pending messages run once when `pump`. False when no window shows the stack.
bool ActOnStack(TFormApplication& form, const char* stack, bool pump, const std::function<bool(iSTACK_WINDOW&)>& act) {
  if (NamesNoStack(stack) || !form.FClientArea) return false;
  bool result = false;
  // The cell count and the area are read again at every step: a command run while a wait
  // pumps messages may lay the matrix out anew.
  for (int i = 0; form.FClientArea && i < form.FClientArea->CellCount(); ++i) {
    iSTACK_WINDOW* window = form.FClientArea->CellWindow(i);
    if (!form.IsWindowOfStack(window, stack, true)) continue;
    // The wait may have moved or closed the window: act only on the one the cell still holds.
    if (!form.FClientArea || i >= form.FClientArea->CellCount() || form.FClientArea->CellWindow(i) != window) continue;
    result = act(*window);
    break;
  }
  if (pump) Application->ProcessMessages();
  return result;
}

}  // namespace

void TFormApplication::SetHPStub(I_HP_PROXY* proxy) {
  FHPProxy = proxy;
  // A selected tile chooses its study's protocol.
  if (proxy)
    MatchHangingProtocol = [this](int study, int series, int stack) { SelectProtocolForStack(study, series, stack); };
}

void TFormApplication::MakeHPMenu() {
  // The drop-down menu of tbHP; without a proxy it stays empty and the button does nothing.
  m_HPPopupMenu = new TPopupMenu(this);
  m_HPPopupMenu->SetName("m_HPPopupMenu");
  m_HPPopupMenu->OnPopup = [this](TObject* sender) { m_HPPopupMenuPopup(sender); };
  tbHP->SetStyle(tbsDropDown);
  tbHP->DropdownMenu = m_HPPopupMenu;
  tbHP->OnClick = [this](TObject* sender) { tbHPClick(sender); };
  // The keyboard's protocol keys rebuild this menu.
  RebuildHangingProtocolMenu = [this]() -> TPopupMenu* {
    m_HPPopupMenuPopup(nullptr);
    return m_HPPopupMenu;
  };
}

void TFormApplication::SetLayout(int columns, int rows) {
  if (!FClientArea) return;
  FMatrixColumns = columns;
  FMatrixRows = rows;
  // The windows leave their cells and stay with their tiles.
  for (int i = 0; i < FClientArea->CellCount(); ++i) FClientArea->ReleaseCellWindow(i);
  if (columns != FClientArea->Columns() || rows != FClientArea->Rows()) {
    FClientArea->SetMatrix(columns, rows);
    FMatrixColumns = FClientArea->Columns();
    FMatrixRows = FClientArea->Rows();
  }
  Application->ProcessMessages();
}

bool TFormApplication::FindStackReference(const std::string& key, int& patient, int& study, int& series,
                                          int& stack) const {
  if (key.empty() || !FileSetOpen()) return false;
  // The file set keeps the reference of every stack key, made when the set was opened.
  const auto* reference = FFileSet.GetStackReference(key);
  if (!reference) return false;
  patient = reference->GetPatientIndex();
  study = reference->GetStudyIndex();
  series = reference->GetSeriesIndex();
  stack = reference->GetStackIndex();
  return true;
}

bool TFormApplication::IsWindowOfStack(iSTACK_WINDOW* window, const char* stack, bool wait) {
  if (!window || NamesNoStack(stack)) return false;
  int study = -1, series = -1, index = -1;
  window->GetIdentity(study, series, index);
  if (study < 0 || series < 0 || index < 0) return false;
  ORN_dicom::TanPatientIE* patient = ListedPatient();
  if (!patient) return false;
  // Range-checked: indexes the shown patient lacks raise std::out_of_range("vector").
  ORN_dicom::TanPrivateIE* record = patient->FStudies.At(study)->FSeries.At(series)->Stacks().At(index);
  const std::string key = Trim(record->GetStackKey());
  // Byte for byte over the whole length: no case folding, no trimming of the name asked for.
  if (key.empty() || key != std::string(stack)) return false;
  return !wait || window->WaitForEngine();
}

int TFormApplication::FindCellAtPosition(double x, double y, double w, double h) {
  // "!(v >= 0)" also refuses a value that is not a number.
  if (!FClientArea || !(x >= 0) || !(y >= 0) || !(w >= 0) || !(h >= 0)) return -1;
  const auto px = static_cast<int>(pnlClientArea->ClientWidth() * (x + w * 0.5));
  const auto py = static_cast<int>(pnlClientArea->ClientHeight() * (y + h * 0.5));
  for (int i = 0; i < FClientArea->CellCount(); ++i) {
    int left = 0, top = 0, width = 0, height = 0;
    FClientArea->GetCellBounds(i, left, top, width, height);
    if (px >= left && px < left + width && py >= top && py < top + height) return i;
  }
  return -1;
}

bool TFormApplication::LoadStackIntoCell(const char* stack, int cell, bool wait) {
  if (NamesNoStack(stack) || !FStudyBoxFrameSet) return false;
  int patient = -1, study = -1, series = -1, index = -1;
  if (!FindStackReference(stack, patient, study, series, index)) return false;
  // Only stacks of the shown patient are ever loaded.
  if (patient != FListedPatient || study < 0 || series < 0 || index < 0) return false;
  if (!FStudyBoxFrameSet->ExpandStudyBox(study)) return false;
  // Expanding let messages run: the panel may have gone with them.
  return FStudyBoxFrameSet &&
         FStudyBoxFrameSet->LoadStackIntoCell(study, series, index, cell, wait);
}

bool TFormApplication::PlaceStack(const char* stack, double x, double y, double w, double h) {
  if (NamesNoStack(stack)) return false;
  const int cell = FindCellAtPosition(x, y, w, h);
  const bool result = cell >= 0 && LoadStackIntoCell(stack, cell, true);
  Application->ProcessMessages();
  return result;
}

bool TFormApplication::ShowStack(const char* stack) {
  if (NamesNoStack(stack) || !FClientArea) return false;
  iSTACK_WINDOW* window = nullptr;
  for (int i = 0; !window && i < FClientArea->CellCount(); ++i)
    if (IsWindowOfStack(FClientArea->CellWindow(i), stack, false)) window = FClientArea->CellWindow(i);
  if (!window) {
    const int cell = FClientArea->FindFirstEmptyCell();
    if (cell >= 0 && LoadStackIntoCell(stack, cell, false) && FClientArea && cell < FClientArea->CellCount())
      window = FClientArea->CellWindow(cell);
  }
  const bool result = window && window->MakeActive();
  Application->ProcessMessages();
  return result;
}

bool TFormApplication::SetStackMatrix(const char* stack, int columns, int rows) {
  return ActOnStack(*this, stack, true, [=](iSTACK_WINDOW& w) { return w.SetImageMatrix(rows, columns); });
}

bool TFormApplication::ResetStackView(const char* stack) {
  return ActOnStack(*this, stack, true, [](iSTACK_WINDOW& w) { return w.ResetView(); });
}

bool TFormApplication::StartCine(const char* stack, int loopMode, int framesPerSecond) {
  return ActOnStack(*this, stack, true, [=](iSTACK_WINDOW& w) { return w.PlayCine(loopMode, framesPerSecond); });
}

bool TFormApplication::StartReconstruction(const char* stack, int kind) {
  return ActOnStack(*this, stack, true, [=](iSTACK_WINDOW& w) { return w.StartMpr(kind); });
}

bool TFormApplication::ShowInformation(const char* stack, bool on) {
  return ActOnStack(*this, stack, true, [=](iSTACK_WINDOW& w) { return w.ShowInformation(on); });
}

bool TFormApplication::SetInverse(const char* stack, bool on) {
  return ActOnStack(*this, stack, true, [=](iSTACK_WINDOW& w) { return w.SetInverseState(on); });
}

bool TFormApplication::LinkStack(const char* stack, bool on) {
  return ActOnStack(*this, stack, true, [=](iSTACK_WINDOW& w) { return w.SetLinkedState(on); });
}

// The hanging-protocol engine names the presentation state by its number in the window's list
// (its interface hands no name), so the window selects it by that number.
bool TFormApplication::ApplyPresentationState(const char* stack, int32_t number) {
  return ActOnStack(*this, stack, true, [=](iSTACK_WINDOW& w) { return w.SelectPresentationState(number); });
}

bool TFormApplication::ApplyPaletteColor(const char* stack, const std::wstring& name) {
  return ActOnStack(*this, stack, true, [&](iSTACK_WINDOW& w) { return w.SelectPaletteColorPreset(name); });
}

bool TFormApplication::ApplyVoiPreset(const char* stack, const std::wstring& name) {
  return ActOnStack(*this, stack, true, [&](iSTACK_WINDOW& w) { return w.SelectVoiPreset(name); });
}

bool TFormApplication::RemovePresentationState(const char* stack) {
  return ActOnStack(*this, stack, true, [](iSTACK_WINDOW& w) { return w.ClearPresentationState(); });
}

bool TFormApplication::ResetPaletteColor(const char* stack) {
  return ActOnStack(*this, stack, false, [](iSTACK_WINDOW& w) { return w.ResetPaletteColor(); });
}

bool TFormApplication::ResetVoiPreset(const char* stack) {
  // A stack window has no such operation: the answer is always no.
  ActOnStack(*this, stack, false, [](iSTACK_WINDOW&) { return false; });
  return false;
}

bool TFormApplication::SetWindowLevel(const char* stack, double centre, double width) {
  return ActOnStack(*this, stack, false, [=](iSTACK_WINDOW& w) { return w.SetWindowLevel(centre, width, false), true; });
}

bool TFormApplication::SetZoom(const char* stack, double factor) {
  return ActOnStack(*this, stack, false, [=](iSTACK_WINDOW& w) { return w.SetZoomFactor(factor, false), true; });
}

bool TFormApplication::FlipVertical(const char* stack) {
  return ActOnStack(*this, stack, false, [](iSTACK_WINDOW& w) { return w.FlipVertical(false), true; });
}

bool TFormApplication::FlipHorizontal(const char* stack) {
  return ActOnStack(*this, stack, false, [](iSTACK_WINDOW& w) { return w.FlipHorizontal(false), true; });
}

bool TFormApplication::Rotate(const char* stack, uint32_t degrees) {
  // Whole quarter turns to the right (270 three, 45 none); four turns give the same picture as
  // none, so the count is taken modulo 4.
  const int quarterTurns = static_cast<int>((degrees / 90) % 4);
  return ActOnStack(*this, stack, false, [=](iSTACK_WINDOW& w) { return w.Rotate(quarterTurns, false), true; });
}

}  // namespace vistrel_main

// The display commands of the engine over this window, made here once for the program.
template class ORN_hp::TsgDisplayCallbackProvider<vistrel_main::TFormApplication>;
