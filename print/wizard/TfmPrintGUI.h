// The print wizard's form: a borderless, always-on-top window with a dark header that drags
// it, the settings page with Next and Exit, and the progress page (caption "p of n", a gauge
// and Cancel). Next switches to the progress page and runs the job; one wizard runs one job.
#pragma once

#include <functional>
#include <vector>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Gauges.h"
#include "platform/vcl/StdCtrls.h"
#include "print/wizard/TfrmPrintSettings.h"

namespace vistrel {

class TfrmPrintProgress : public TFrame {
 public:
  explicit TfrmPrintProgress(TComponent* owner);
  virtual void ApplyGuiSettings(TResourceInitialization* resources);
  virtual void Scale(double factor);
  // Keeps the Cancel button centred.
  void FrameResize();

  TTntLabel* lblProgressHeader;
  TCGauge* cgPrintProgress;
  TTntButton* btnCancelPrint;
  std::function<void()> FOnCancel;
};

class TfmPrintGUI : public TForm {
 public:
  explicit TfmPrintGUI(TComponent* owner);
  ~TfmPrintGUI() override;

  virtual void SelectCurrentView();
  virtual void SelectActiveStack(bool selectAll);
  virtual void SelectActiveStackRange(int count, int firstIndex, int lastIndex);
  virtual void SelectMarkedImages() { FSettingsPage->SelectMarkedImages(); }
  virtual void SelectCurrentStudy() { FSettingsPage->SelectCurrentStudy(); }
  virtual bool IsCurrentView() const { return TfrmPrintSettings::IsChosen(FSettingsPage->rbCurrentView); }
  virtual bool IsActiveStack() const { return TfrmPrintSettings::IsChosen(FSettingsPage->rbActiveStack); }
  virtual bool IsMarkedImages() const { return TfrmPrintSettings::IsChosen(FSettingsPage->rbSelectedImages); }
  virtual bool IsCurrentStudy() const { return TfrmPrintSettings::IsChosen(FSettingsPage->rbCurrentStudy); }
  virtual int GetFirst() const { return FSettingsPage->GetFirst(); }
  virtual int GetLast() const { return FSettingsPage->GetLast(); }
  virtual int GetSkip() const { return FSettingsPage->GetSkip(); }
  virtual void SetRange(int count, int firstIndex, int lastIndex) { FSettingsPage->SetRange(count, firstIndex, lastIndex); }
  virtual void SetMarkedCount(int n) { FSettingsPage->SetMarkedCount(n); }
  virtual void SetCurrentViewCount(int n) { FSettingsPage->SetCurrentViewCount(n); }
  // The gauge takes max when it is 0 or more; the caption counts against the page's images.
  virtual void SetProgress(int min, int position, int max, const std::wstring& text);
  virtual void ApplyGuiSettings(TResourceInitialization* resources);
  virtual void Scale(double factor);
  // Ends the wizard once control is back in its message loop (after a running job returned).
  virtual void CloseWizard(bool completed);
  // Clicks Next when it is visible and enabled; the click is served from the message loop.
  virtual void PressContinue();
  virtual void SetAutoContinue(bool on);
  virtual bool IsPrintTarget() const { return FTarget == 0; }
  virtual bool IsPreviewTarget() const { return FTarget == 1; }
  virtual void SetPrintTarget() { FTarget = 0; }
  virtual void SetPreviewTarget() { FTarget = 1; }

  TfrmPrintSettings* SettingsPage() const { return FSettingsPage; }
  TfrmPrintProgress* ProgressPage() const { return FProgressPage; }
  bool JobStarted() const { return FJobStarted; }
  void btnContinuePrintClick();

  TPanel* Panel1;
  TPanel* pnlBase;
  TPanel* pnlHeader;
  TImage* imgHeader;
  TTntLabel* lblHeader;
  TPageControl* pcPrinting;
  TTabSheet* tsPrintSettings;
  TTabSheet* tsPrintProgress;
  TPanel* pnlControl;
  TTntButton* btnContinuePrint;
  TTntButton* btnCancel;
  TTimer* Timer1;
  std::function<void()> FOnContinue;
  // Told of every wizard once it shows (the program reports where its buttons are).
  static std::function<void(TfmPrintGUI& wizard)>& OnWizardShown();

 private:
  // The constructor's steps, in the order it takes them.
  void SetUpWindow();
  void BuildFrame();
  void BuildHeader();
  void BuildPageControl();
  void BuildButtonBar();
  void BuildProgressMargins();
  void CreateTimers();
  void EmbedPages();

  void FormShow();
  void Timer1Timer();
  void HeaderMouseDown(TMouseButton button);
  void HeaderMouseMove(TShiftState shift);

  TPoint FDragPoint{0, 0};
  std::vector<TRect> FMonitorRects;
  uint8_t FTarget = 0;
  TfrmPrintSettings* FSettingsPage;
  TfrmPrintProgress* FProgressPage;
  TTimer* FClickTimer;  // the posted click of auto-continue (1 ms: the next turn of the loop)
  TTimer* FCloseTimer;  // the posted close
  int FCloseResult = mrCancel;
  // Set when Next starts the job: a second click (a posted one, a double click) starts nothing.
  bool FJobStarted = false;
  std::vector<TBevel*> FSpacers;
  TBevel* Bevel1;
  TBevel* Bevel2;
};

}  // namespace vistrel
