// The secondary MPR dialog's glue: the GUI interface the dialog form implements, the wrapper a
// stack window drives it through (Next runs the creation run, Cancel sets the cancel request)
// and the one pending dialog of the process, which holds the dialog from the arrival of the
// engine's projection record until it is shown from the stack window's 100 ms timer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "protocol/MprRecords.h"

namespace app {
class TResourceInitialization;
}  // namespace app

namespace vistrel {

using app::TResourceInitialization;

// What the wrapper asks of the dialog's GUI; with no form every query answers 0 or empty.
class iSECONDARY_MPR_SERIES_CREATION_GUI_CALLBACK {
 public:
  virtual ~iSECONDARY_MPR_SERIES_CREATION_GUI_CALLBACK() = default;
  virtual double GetFirstBoundaryDistance() = 0;
  virtual double GetSecondBoundaryDistance() = 0;
  virtual double GetSliceSpacing() = 0;
  virtual double GetSliceThickness() = 0;
  virtual int32_t GetNumberOfSlices() = 0;
  virtual std::wstring GetSeriesName() = 0;
  virtual std::wstring GetSeriesDescription() = 0;
  virtual void SetProjections(const ORN_image::engine_msg::MprProjectionRecord& record) = 0;
  virtual int32_t GetPreviewWidth() = 0;
  virtual int32_t GetPreviewHeight() = 0;
  virtual void ShowProgress(int32_t minimum, int32_t position, int32_t maximum, const char* text) = 0;
  virtual void ShowProgressW(int32_t minimum, int32_t position, int32_t maximum, const std::wstring& text) = 0;
  virtual bool HideDialog() = 0;
  virtual void SetAutoContinue(bool on) = 0;
  virtual void ShowDialog(bool modal) = 0;
  virtual void SetResources(TResourceInitialization* resources) = 0;
  virtual void ScaleDialog(double factor) = 0;
  virtual void SetSeriesName(const std::wstring& name) = 0;
};

// How the GUI reports the dialog's Next and Cancel.
class iDICOM_SECONDARY_MPR_SERIES_CREATION_DIALOG_WRAPPER_CALLBACK {
 public:
  virtual bool OnCancel() = 0;
  virtual bool OnContinue() = 0;
  virtual ~iDICOM_SECONDARY_MPR_SERIES_CREATION_DIALOG_WRAPPER_CALLBACK() = default;
};

// The process-wide cancel request of the creation run: 0 clears it, 1 sets it, any other value
// only reads it. Returns the flag after the call.
bool MprCancelFlag(int action);

// What a wrapper takes from the stack window that made it.
struct SecondaryMprDialogSource {
  std::wstring Title;                         // the series name starts as this
  TResourceInitialization* Resources = nullptr;  // texts, colours and monitors of the form
  double GuiScale = 1.0;                      // the main window's factor; 1 leaves the form as laid out
  // The creation run over the dialog's GUI; empty, Next creates nothing.
  std::function<bool(iSECONDARY_MPR_SERIES_CREATION_GUI_CALLBACK& gui)> RunTask;
};

using SecondaryMprGuiFactory = std::function<std::unique_ptr<iSECONDARY_MPR_SERIES_CREATION_GUI_CALLBACK>(
    iDICOM_SECONDARY_MPR_SERIES_CREATION_DIALOG_WRAPPER_CALLBACK* callback)>;

class TanSecondaryMPRSeriesDialogWrapper : public iDICOM_SECONDARY_MPR_SERIES_CREATION_DIALOG_WRAPPER_CALLBACK {
 public:
  // Makes the GUI (and its form), scales it and sets the series name to the source's title.
  TanSecondaryMPRSeriesDialogWrapper(SecondaryMprDialogSource source, const SecondaryMprGuiFactory& makeGui);
  ~TanSecondaryMPRSeriesDialogWrapper() override;

  // Shows the dialog modally; returns when it closes.
  void Execute(bool autoContinue);
  void SetProjections(const ORN_image::engine_msg::MprProjectionRecord& record);
  int32_t GetPreviewWidth() { return gui_ ? gui_->GetPreviewWidth() : 0; }
  int32_t GetPreviewHeight() { return gui_ ? gui_->GetPreviewHeight() : 0; }
  iSECONDARY_MPR_SERIES_CREATION_GUI_CALLBACK* Gui() { return gui_.get(); }

  void CancelCreation();
  bool StartCreation();
  bool OnCancel() override;
  bool OnContinue() override;

 private:
  SecondaryMprDialogSource source_;
  std::unique_ptr<iSECONDARY_MPR_SERIES_CREATION_GUI_CALLBACK> gui_;
};

// The one dialog of the process that waits to be shown. A record is read whole before anything
// is made; a record that arrives while a dialog is shown modally, and a timer that fires then,
// are ignored, so the shown dialog is never destroyed under its modal loop nor shown twice.
class SecondaryMprPendingDialog {
 public:
  static SecondaryMprPendingDialog& Instance();

  // The engine's projection record of `size` bytes (a null record or size 0 is the timer's
  // call). Makes the wrapper with `make`, replaces an unshown pending one, fills it and starts
  // the stack window's timer. False with the reason when the record is dropped.
  bool OnRecord(const void* record, size_t size,
                const std::function<std::unique_ptr<TanSecondaryMPRSeriesDialogWrapper>()>& make,
                const std::function<void()>& startTimer, std::string& reason);
  // Shows the pending dialog modally, then destroys it.
  void OnTimer();

  // The window the dialog was made for has gone: a dialog not shown yet is dropped, a shown
  // one has its running creation cancelled (its Next is refused by the run's owner).
  void WindowGone();

  bool HasPending() const { return pending_ != nullptr; }
  bool IsShowing() const { return showing_; }
  void Reset();

 private:
  std::unique_ptr<TanSecondaryMPRSeriesDialogWrapper> pending_;
  bool showing_ = false;
};

}  // namespace vistrel
