/*
 * Carries a projection record to a modal dialog, and the dialog's buttons back to the creation
 * run. OnRecord parses the record, makes and fills a wrapper and starts a timer; OnTimer later
 * shows that wrapper and destroys it once Execute returns. The showing_ flag guards the wrapper in
 * between: while it is set, new records are refused and neither a timer tick nor Reset touches it.
 */
#include "derived/mpr/SecondaryMprDialogWrapper.h"

#include <utility>

#include "viewer/handoff/CancelFlag.h"

namespace vistrel {

bool MprCancelFlag(int action) {
  static handoff::TCancelFlag cancel;
  return cancel.Request(action);
}

TanSecondaryMPRSeriesDialogWrapper::TanSecondaryMPRSeriesDialogWrapper(SecondaryMprDialogSource source,
                                                                       const SecondaryMprGuiFactory& makeGui)
    : source_(std::move(source)) {
  if (makeGui) gui_ = makeGui(this);
  // Without a GUI the wrapper still exists, so the methods that use gui_ test it first.
  if (!gui_) return;
  gui_->ScaleDialog(source_.GuiScale);
  gui_->SetSeriesName(source_.Title);
}

TanSecondaryMPRSeriesDialogWrapper::~TanSecondaryMPRSeriesDialogWrapper() = default;

void TanSecondaryMPRSeriesDialogWrapper::Execute(bool autoContinue) {
  if (!gui_) return;
  // False is not passed on, so it does not switch off an auto-continue set earlier.
  if (autoContinue) gui_->SetAutoContinue(true);
  gui_->ShowDialog(true);
}

void TanSecondaryMPRSeriesDialogWrapper::SetProjections(const ORN_image::engine_msg::MprProjectionRecord& record) {
  if (!gui_) return;
  gui_->SetResources(source_.Resources);
  gui_->SetProjections(record);
}

void TanSecondaryMPRSeriesDialogWrapper::CancelCreation() { MprCancelFlag(1); }

bool TanSecondaryMPRSeriesDialogWrapper::StartCreation() {
  if (!gui_ || !source_.RunTask) return false;
  return source_.RunTask(*gui_);
}

bool TanSecondaryMPRSeriesDialogWrapper::OnCancel() {
  CancelCreation();
  return true;
}

bool TanSecondaryMPRSeriesDialogWrapper::OnContinue() { return StartCreation(); }

SecondaryMprPendingDialog& SecondaryMprPendingDialog::Instance() {
  static SecondaryMprPendingDialog pending;
  return pending;
}

bool SecondaryMprPendingDialog::OnRecord(
    const void* record, size_t size, const std::function<std::unique_ptr<TanSecondaryMPRSeriesDialogWrapper>()>& make,
    const std::function<void()>& startTimer, std::string& reason) {
  if (record == nullptr || size == 0) {
    OnTimer();
    return true;
  }
  // Tested before anything is made: replacing pending_ now would destroy the wrapper whose Execute
  // is still on the call stack.
  if (showing_) {
    reason = "a reconstruction-series dialog is open already";
    return false;
  }
  // The whole record is checked against its byte count before the dialog is made.
  ORN_image::engine_msg::MprProjectionRecord projections;
  if (!ORN_image::engine_msg::ReadMprProjectionRecord(record, size, projections, reason)) return false;
  std::unique_ptr<TanSecondaryMPRSeriesDialogWrapper> wrapper = make ? make() : nullptr;
  if (!wrapper) {
    reason = "the reconstruction-series dialog could not be made";
    return false;
  }
  pending_ = std::move(wrapper);  // an earlier one, not yet shown, goes unshown
  pending_->SetProjections(projections);
  if (startTimer) startTimer();
  return true;
}

void SecondaryMprPendingDialog::OnTimer() {
  if (showing_ || !pending_) return;
  // Set before Execute because the modal loop dispatches messages, and a timer tick or a record
  // can re-enter this object from there.
  showing_ = true;
  pending_->Execute(false);
  // Records that came while the dialog was shown were ignored, so this is still the shown one.
  pending_.reset();
  showing_ = false;
}

void SecondaryMprPendingDialog::WindowGone() {
  if (!pending_) return;
  // A shown wrapper is only asked to cancel; OnTimer frees it after the modal loop has ended.
  if (showing_)
    pending_->CancelCreation();
  else
    pending_.reset();
}

void SecondaryMprPendingDialog::Reset() {
  if (!showing_) pending_.reset();
}

}  // namespace vistrel
