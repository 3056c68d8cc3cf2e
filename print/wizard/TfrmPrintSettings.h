// The first page of the DICOM print wizard: what to print (current view, active stack, marked
// images, current study) and, for the active stack, the first and last image and the skip.
// The three number edits stay in step with a TsgRangeSettings; a typed text the range cannot
// take is undone in the edit itself, a last below the first turns the edits red, and
// OnValidityChange tells the wizard whether Next may run.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "print/range/TsgRangeSettings.h"

namespace app {
class TResourceInitialization;
}

namespace vistrel {

using app::TResourceInitialization;

class TfrmPrintSettings : public TFrame {
 public:
  explicit TfrmPrintSettings(TComponent* owner);
  ~TfrmPrintSettings() override;

  virtual int GetFirst() const { return FRange.GetFirst(); }
  virtual int GetLast() const { return FRange.GetLast(); }
  virtual int GetSkip() const { return FRange.GetSkip(); }
  virtual void SelectCurrentView() { Select(rbCurrentView); }
  virtual void SelectActiveStack() { Select(rbActiveStack); }
  virtual void SelectMarkedImages() { Select(rbSelectedImages); }
  virtual void SelectCurrentStudy() { Select(rbCurrentStudy); }
  // A new stack range; negative indexes leave that end at the whole stack's.
  virtual void SetRange(int count, int firstIndex, int lastIndex);
  virtual void SetMarkedCount(int n);
  virtual void SetCurrentViewCount(int n) { FCurrentViewCount = n; }
  virtual void ApplyGuiSettings(TResourceInitialization* resources);
  virtual void Scale(double factor);
  // The number of images the chosen mode prints.
  virtual int GetImageCount() const;
  virtual void SelectAll();

  // A mode counts as chosen when its radio button is enabled and checked.
  static bool IsChosen(const TRadioButton* button) { return button->Enabled() && button->Checked(); }
  const TsgRangeSettings& Range() const { return FRange; }
  TColor TextColor() const { return FTextColor; }
  TColor ErrorColor() const { return FErrorColor; }
  int MinWidth() const { return FMinWidth; }  // 380 x 235 unscaled

  // The mouse wheel over the page and the arrow keys of the application.
  void FrameMouseWheel(int wheelDelta, bool& handled);
  void ApplicationEvents1ShortCut(uint16_t key, bool& handled);

  std::function<void(bool valid)> FOnValidityChange;

  TTntGroupBox* gbPrintSettings;
  TTntRadioButton* rbCurrentView;
  TTntRadioButton* rbActiveStack;
  TTntLabel* lblBegin;
  TTntEdit* edBegin;
  TUpDown* udBegin;
  TTntButton* btnSetAll;
  TTntLabel* lblEnd;
  TTntEdit* edEnd;
  TUpDown* udEnd;
  TTntLabel* lblSkip;
  TTntEdit* edSkip;
  TUpDown* udSkip;
  TTntLabel* lblRange;
  TTntRadioButton* rbSelectedImages;
  TTntRadioButton* rbCurrentStudy;
  TApplicationEvents* ApplicationEvents1;

 private:
  void Select(TRadioButton* button);
  void rbModeClick(TObject* sender);
  void UpdateRangeControls();
  bool ValidateRange(int first, int last);
  void UpdateMarkedCaption();
  void edBeginChange(TObject*) { RangeEditChange(edBegin); }
  void edEndChange(TObject*) { RangeEditChange(edEnd); }
  void RangeEditChange(TEdit* edit);
  void edSkipChange(TObject* sender);
  void UpDownStep(TEdit* edit, int step);
  void btnSetAllClick(TObject*) { SelectAll(); }
  // Applies a wheel or arrow step to the focused edit; false when no edit has the focus.
  bool StepFocusedEdit(int step);

  // The edit's text as a decimal integer, or the fallback.
  static int ReadNumber(const TEdit* edit, int fallback);
  // Writes the page's own text: the change handler stays out and the text is what an undo
  // returns to.
  void WriteEdit(TEdit* edit, int value);
  void WriteEdit(TEdit* edit, const System::WideString& text);
  // The edit's undo: back to the text it last accepted.
  void UndoEdit(TEdit* edit);
  void ShowDescription() { lblRange->SetCaption(FRange.GetText()); }
  void SetEditColors(TColor color);
  void AttachHandlers(TEdit* edit, bool attach);

  System::WideString FMarkedCaption;
  int FMarkedCount = 0;
  int FCurrentViewCount = 0;
  TColor FTextColor = clWindowText;
  TColor FErrorColor = clRed;
  TsgRangeSettings FRange;
  std::map<const TEdit*, System::WideString> FAccepted;  // what an undo returns to
  TEdit* FUndoing = nullptr;
  std::vector<TBevel*> FSpacers;
  int FMinWidth = 380;
};

}  // namespace vistrel
