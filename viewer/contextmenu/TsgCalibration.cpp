/*
 * Runs the calibration dialog for a stack window and keeps what outlives each run: the unit table,
 * the chosen unit, the cancel flag and the caption source. LoadUnits has to come before Execute if
 * the dialog is to show translated captions; without it the plain unit names are shown. While
 * Execute blocks in the modal loop, running_ points at the form, which is how Cancel reaches it.
 * ConvertCalibration stands apart and prepares a result for the engine.
 */
#include "viewer/contextmenu/TsgCalibration.h"

#include "gui/startup/ColorsAndFonts.h"
#include "gui/startup/TResourceInitialization.h"
#include "gui/support/PropertiesPage.h"
#include "platform/com/Library.h"
#include "platform/vcl/SysUtils.h"
#include "viewer/contextmenu/TfmCalibrationTool.h"

using C = TsgCalibrationTool;

double C::GetUnitFactor() const {
  auto it = units_.find(unit_);
  return it == units_.end() ? 0.0 : it->second;
}

// Keeps only the section's XML; Execute parses it again for each run. On empty text or a page that
// does not load, captions_ keeps its earlier value.
void C::LoadUnits(app::iRESOURCE_INITIALIZATION& record) {
  const std::wstring text = record.GetText(L"GUI_MENU_ITEMS");
  if (text.empty()) return;
  app::TsgPropertiesPage page;
  if (!page.Init(text, -1) || page.IsEmpty()) return;
  captions_ = page.GetSectionXML(L"calibration_units", -1);
}

void C::Cancel() {
  if (running_ != nullptr) running_->SetModalResult(mrCancel);
}

double C::Execute(int32_t x, int32_t y, double value) {
  auto form = std::make_unique<TfmCalibrationTool>(nullptr);
  form->SetFormVisible(false);
  app::TsgPropertiesPage page;
  // With no usable captions the loop below still fills the editor, using the table's own names.
  const bool lookUp = !captions_.empty() && page.Init(captions_, -1) && !page.IsEmpty();
  TfrmCalibrationEditor* editor = form->GetEditor();
  const app::TfuncConvertFrom<System::AnsiString> toWide;
  const app::TfuncConvertTo<System::AnsiString> toAnsi;
  for (const auto& [name, factor] : units_) {
    std::wstring caption = toWide(name);
    if (lookUp && page.SeekChild(caption)) caption = page.GetChildAttribute<std::wstring>(L"value", caption, -1);
    editor->AddUnitItem(caption, name == unit_);
  }
  form->SetFormTop(y);
  form->SetFormLeft(x);
  editor->SetValue(value);
  if (OnDialogShown) OnDialogShown(*form);
  running_ = form.get();
  form->ShowModal();
  running_ = nullptr;
  // Read before the form is destroyed at return, and after a cancel too, so the caller has to ask
  // IsCancelled before using the value.
  const double result = editor->GetValue();
  // The unit is now the caption of the chosen item; a caption other than the unit's name is
  // not found in the table again (its factor is then 0).
  unit_ = toAnsi(editor->GetUnitCaption());
  cancelled_ = form->IsCancelled();
  return result;
}

// The unit is compared without regard to case: 10 with "FR" gives 3.3 "mm", while 10 with "cm"
// comes back unchanged.
CalibrationForEngine ConvertCalibration(double value, const System::AnsiString& unit) {
  if (LowerCase(unit) == "fr") return {value * 0.33, "mm"};
  return {value, unit};
}
