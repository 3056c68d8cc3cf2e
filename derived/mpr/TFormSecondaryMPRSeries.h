// The reconstruction-series dialog: a borderless, stay-on-top form with its own draggable
// title band and two pages without tabs, the settings page with Next and Exit, and the
// progress page with a gauge, a line of text and Cancel. Next shows the progress page and
// calls the continue closure (the creation run); the form closes after it either way.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "derived/mpr/TSecondaryMPRSeriesSettingsFrame.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Gauges.h"

namespace app {
class TResourceInitialization;
}  // namespace app

namespace vistrel {

using app::TResourceInitialization;

class TSecondaryMPRSeriesProgressFrame : public TFrame {
 public:
  explicit TSecondaryMPRSeriesProgressFrame(TComponent* owner);
  void CentreButton();
  // The page never gets smaller than its controls need.
  static constexpr int kMinWidth = 380, kMinHeight = 265;
  void SetBounds(int left, int top, int width, int height) override;
  TLabel* lblProgressHeader;
  TGauge* cgCreationProgress;
  TButton* btnCancelCreation;
  std::function<void()> OnCancel;
};

class TFormSecondaryMPRSeries : public TForm {
 public:
  explicit TFormSecondaryMPRSeries(TComponent* owner);

  void FillSettings(double thickness, double pixelSize2, double pixelSize3, const TanProjectionDescriptor& p1,
                    const TanProjectionDescriptor& p2, const TanProjectionDescriptor& p3);
  int32_t GetPreviewWidth() const { return Settings->GetPreviewWidth(); }
  int32_t GetPreviewHeight() const { return Settings->GetPreviewHeight(); }
  void ShowProgress(int32_t minimum, int32_t position, int32_t maximum, const std::wstring& text);
  void SetSeriesName(const std::wstring& name) { Settings->SetSeriesName(name); }
  void SetAutoContinue(bool on);
  void ScaleDialog(double factor);
  void SetResources(TResourceInitialization* resources);
  // Ends the modal dialog: Cancel after a run, Abort otherwise.
  void CloseDialog(bool afterRun);
  void PressNext();  // as a click of Next
  bool OnProgressPage() const { return pcMPRSeries->ActivePage() == tsProgress; }

  TPanel *Panel1, *pnlBase, *pnlHeader, *pnlControl;
  // Spacers: round pnlBase inside Panel1 (5 pixels), and either side of the progress page (10).
  TBevel *bvTop, *bvBottom, *bvLeft, *bvRight, *Bevel1, *Bevel2;
  TImage* imgHeader;
  TLabel* lblHeader;
  TPageControl* pcMPRSeries;
  TTabSheet *tsSettings, *tsProgress;
  TButton *btnContinueCreation, *btnCancel;
  TTimer* Timer1;
  TSecondaryMPRSeriesSettingsFrame* Settings;
  TSecondaryMPRSeriesProgressFrame* Progress;
  std::function<void()> OnContinue;
  std::vector<TRect> MonitorRects;
  // Told of every dialog once it shows, placed (the program reports where its buttons are).
  static std::function<void(TFormSecondaryMPRSeries& dialog)>& OnDialogShown();

 private:
  void FormShow();
  void ApplyTexts(TResourceInitialization* resources);
  void ApplyColours(TResourceInitialization* resources);
  void ApplyHeaderPicture(TResourceInitialization* resources);
};

}  // namespace vistrel
