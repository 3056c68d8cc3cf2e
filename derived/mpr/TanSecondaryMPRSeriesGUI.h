// The reconstruction-series dialog's GUI over its form: the wrapper's operations turned into
// operations on the form; Next runs the wrapper's creation run and Cancel its cancel request,
// and both then close the dialog. Every query answers 0 or empty while there is no form.
#pragma once

#include <memory>

#include "derived/mpr/SecondaryMprDialogWrapper.h"
#include "derived/mpr/TFormSecondaryMPRSeries.h"

namespace vistrel {

class TanSecondaryMPRSeriesGUI : public iSECONDARY_MPR_SERIES_CREATION_GUI_CALLBACK {
 public:
  explicit TanSecondaryMPRSeriesGUI(iDICOM_SECONDARY_MPR_SERIES_CREATION_DIALOG_WRAPPER_CALLBACK* callback);
  ~TanSecondaryMPRSeriesGUI() override;

  double GetFirstBoundaryDistance() override;
  double GetSecondBoundaryDistance() override;
  double GetSliceSpacing() override;
  double GetSliceThickness() override;
  int32_t GetNumberOfSlices() override;
  std::wstring GetSeriesName() override;
  std::wstring GetSeriesDescription() override;
  void SetProjections(const ORN_image::engine_msg::MprProjectionRecord& record) override;
  int32_t GetPreviewWidth() override;
  int32_t GetPreviewHeight() override;
  void ShowProgress(int32_t minimum, int32_t position, int32_t maximum, const char* text) override;
  void ShowProgressW(int32_t minimum, int32_t position, int32_t maximum, const std::wstring& text) override;
  bool HideDialog() override;
  void SetAutoContinue(bool on) override;
  void ShowDialog(bool modal) override;
  void SetResources(TResourceInitialization* resources) override;
  void ScaleDialog(double factor) override;
  void SetSeriesName(const std::wstring& name) override;

  TFormSecondaryMPRSeries* Form() const { return FForm.get(); }

  // The GUI made for a wrapper (the factory the program hands to its wrappers).
  static std::unique_ptr<iSECONDARY_MPR_SERIES_CREATION_GUI_CALLBACK> Make(
      iDICOM_SECONDARY_MPR_SERIES_CREATION_DIALOG_WRAPPER_CALLBACK* callback);

 private:
  iDICOM_SECONDARY_MPR_SERIES_CREATION_DIALOG_WRAPPER_CALLBACK* FCallback;
  std::unique_ptr<TFormSecondaryMPRSeries> FForm;
  TResourceInitialization* FResources = nullptr;
};

}  // namespace vistrel
