/*
 * Connects the print wizard's form with the owner of the images. The two show methods ask the
 * callback for counts, fill the form and open it; when the user continues, the owner's job gets
 * this controller and can read mode, range and skip from it. The form belongs to the controller,
 * while the callback and the resources are plain pointers that it never deletes. SetResources must
 * come before a show, since only the show methods apply them.
 */
#include "print/wizard/TsgPrintGUI.h"

#include <limits>

#include "platform/text/CodePageConversion.h"

namespace vistrel {

TsgPrintGUIController::TsgPrintGUIController(iDICOM_PRINT_DIALOG_WRAPPER_CALLBACK* callback)
    : callback_(callback), form_(std::make_unique<TfmPrintGUI>(nullptr)) {
  if (form_->IsCurrentView()) mode_ = kPrintCurrentView;
  if (form_->IsActiveStack()) mode_ = kPrintActiveStack;
  if (form_->IsMarkedImages()) mode_ = kPrintMarkedImages;
  if (form_->IsCurrentStudy()) mode_ = kPrintCurrentStudy;
  form_->ProgressPage()->FOnCancel = [this] { OnCancelPrint(); };
  form_->FOnContinue = [this] { OnContinue(); };
}

TsgPrintGUIController::~TsgPrintGUIController() = default;

void TsgPrintGUIController::OnCancelPrint() {
  if (callback_) callback_->CancelJob();
  if (form_) form_->CloseWizard(false);
}

// The job runs before the wizard closes, so it can still query the form and report progress
// through the controller. Without a callback the wizard just closes.
void TsgPrintGUIController::OnContinue() {
  if (callback_) {
    if (IsPrintTarget()) callback_->RunPrintJob(*this);
    if (IsPreviewTarget()) callback_->RunPreviewJob(*this);
  }
  if (form_) form_->CloseWizard(true);
}

// The form's state wins over mode_, which answers when there is no form or no test matches. Marked
// images and study also need an enabled button: if the marked button is checked but disabled, the
// result can fall back to mode_.
uint8_t TsgPrintGUIController::GetPrintMode() {
  uint8_t mode = mode_;
  if (!form_) return mode;
  TfrmPrintSettings* page = form_->SettingsPage();
  if (form_->IsCurrentView()) mode = kPrintCurrentView;
  if (form_->IsActiveStack()) mode = kPrintActiveStack;
  if (page->rbSelectedImages->Enabled() && form_->IsMarkedImages()) mode = kPrintMarkedImages;
  if (page->rbCurrentStudy->Enabled() && form_->IsCurrentStudy()) mode = kPrintCurrentStudy;
  return mode;
}

void TsgPrintGUIController::SetProgress(int32_t min, int32_t position, int32_t max, const char* text) {
  std::wstring wide;
  // 8-bit texts are in the program's code page (Western).
  if (text && !platform::MultiByteToWide(1252, text, wide)) wide.clear();
  SetProgress(min, position, max, wide.c_str());
}

void TsgPrintGUIController::SetProgress(int32_t min, int32_t position, int32_t max, const wchar_t* text) {
  if (form_) form_->SetProgress(min, position, max, text ? std::wstring(text) : std::wstring());
}

bool TsgPrintGUIController::Hide() {
  if (form_ && form_->Visible()) form_->SetVisible(false);
  return true;
}

void TsgPrintGUIController::SetAutoContinue(bool on) {
  if (form_) form_->SetAutoContinue(on);
}

void TsgPrintGUIController::SetPrintTarget() {
  if (form_) form_->SetPrintTarget();
}

void TsgPrintGUIController::SetPreviewTarget() {
  if (form_) form_->SetPreviewTarget();
}

void TsgPrintGUIController::SetStackRange(bool allImages) {
  if (!form_ || !callback_) return;
  const int32_t count = callback_->GetImageCount();
  // Indexes are 0-based, so all of 12 images are 0 to 11.
  const int32_t first = allImages ? 0 : callback_->GetCurrentImage();
  const int32_t last = allImages ? count - 1 : callback_->GetLastShownImage();
  form_->SetRange(count, first, last);
  form_->SelectActiveStack(allImages);
}

void TsgPrintGUIController::SetStackRangeTo(int32_t a, int32_t b) {
  // The indexes are taken without their signs (the lowest 32-bit number as the highest).
  const auto magnitude = [](int32_t v) {
    // Negating the lowest number would overflow int32_t, so it is handled apart.
    return v >= 0 ? v : v == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : -v;
  };
  if (form_ && callback_) form_->SelectActiveStackRange(callback_->GetImageCount(), magnitude(a), magnitude(b));
}

void TsgPrintGUIController::SelectMarkedImages() {
  if (form_) form_->SelectMarkedImages();
}

void TsgPrintGUIController::SelectCurrentView() {
  if (form_) form_->SelectCurrentView();
}

// Sets no range, so one given earlier through SetStackRange or SetStackRangeTo stays. The mode is
// stored before the null test, so GetPrintMode can answer even without a form.
void TsgPrintGUIController::ShowForStack(bool modal) {
  mode_ = kPrintActiveStack;
  if (!form_ || !callback_) return;
  form_->SetMarkedCount(callback_->GetMarkedImageCount());
  // The progress caption counts the current view's images: never "n of 0".
  form_->SetCurrentViewCount(callback_->GetViewImageCount());
  form_->ApplyGuiSettings(resources_);
  // Only a preview keeps the mode selected earlier; otherwise the wizard opens on the current
  // view.
  if (!form_->IsPreviewTarget()) {
    form_->SelectCurrentView();
    mode_ = kPrintCurrentView;
  }
  ShowForm(modal);
}

void TsgPrintGUIController::ShowForApplication(bool modal) {
  mode_ = kPrintCurrentView;
  if (!form_ || !callback_) return;
  form_->SetRange(callback_->GetImageCount(), callback_->GetCurrentImage(), callback_->GetLastShownImage());
  form_->SetMarkedCount(callback_->GetMarkedImageCount());
  form_->SetCurrentViewCount(callback_->GetStackCount());
  form_->ApplyGuiSettings(resources_);
  form_->SelectCurrentView();
  ShowForm(modal);
}

// Uses form_ untested, so callers must check it first.
void TsgPrintGUIController::ShowForm(bool modal) {
  if (modal) {
    form_->ShowModal();
  } else {
    form_->Show();
  }
}

void TsgPrintGUIController::Scale(double factor) {
  if (form_) form_->Scale(factor);
}

}  // namespace vistrel
