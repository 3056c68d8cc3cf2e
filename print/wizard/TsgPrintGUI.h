// The print wizard's controller: owns the wizard form, fills it from the owner's answers
// (through the wrapper's callback part) and runs the owner's print or preview job when Next
// is pressed. iPRINT_GUI_CALLBACK is what the dialog wrappers call on it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "print/dialog/DicomPrintDialogInterfaces.h"
#include "print/wizard/TfmPrintGUI.h"

namespace vistrel {

// Print modes of GetPrintMode.
enum : uint8_t { kPrintCurrentView = 0, kPrintActiveStack = 1, kPrintMarkedImages = 2, kPrintCurrentStudy = 3 };

class iPRINT_GUI_CALLBACK {
 public:
  virtual ~iPRINT_GUI_CALLBACK() = default;
  virtual bool IsCurrentViewMode() = 0;
  virtual bool IsActiveStackMode() = 0;
  virtual bool IsMarkedImagesMode() = 0;
  virtual bool IsCurrentStudyMode() = 0;
  virtual uint8_t GetPrintMode() = 0;
  virtual int32_t GetFirstIndex() = 0;  // 0-based
  virtual int32_t GetLastIndex() = 0;
  virtual int32_t GetSkip() = 0;
  virtual void SetProgress(int32_t min, int32_t position, int32_t max, const char* text) = 0;
  virtual void SetProgress(int32_t min, int32_t position, int32_t max, const wchar_t* text) = 0;
  virtual bool Hide() = 0;
  virtual void SetAutoContinue(bool on) = 0;
  virtual bool IsPrintTarget() = 0;
  virtual void SetPrintTarget() = 0;
  virtual bool IsPreviewTarget() = 0;
  virtual void SetPreviewTarget() = 0;
  virtual void SetStackRange(bool allImages) = 0;
  // 0-based; a negative end stays at the whole stack's end.
  virtual void SetStackRangeTo(int32_t a, int32_t b) = 0;
  virtual void SelectMarkedImages() = 0;
  virtual void SelectCurrentView() = 0;
};

class TsgPrintGUIController : public iPRINT_GUI_CALLBACK {
 public:
  explicit TsgPrintGUIController(iDICOM_PRINT_DIALOG_WRAPPER_CALLBACK* callback);
  ~TsgPrintGUIController() override;
  TsgPrintGUIController(const TsgPrintGUIController&) = delete;
  TsgPrintGUIController& operator=(const TsgPrintGUIController&) = delete;

  bool IsCurrentViewMode() override { return form_ && form_->IsCurrentView(); }
  bool IsActiveStackMode() override { return form_ && form_->IsActiveStack(); }
  bool IsMarkedImagesMode() override { return form_ && form_->IsMarkedImages(); }
  bool IsCurrentStudyMode() override { return form_ && form_->IsCurrentStudy(); }
  uint8_t GetPrintMode() override;
  int32_t GetFirstIndex() override { return form_ ? form_->GetFirst() - 1 : -1; }
  int32_t GetLastIndex() override { return form_ ? form_->GetLast() - 1 : -1; }
  int32_t GetSkip() override { return form_ ? form_->GetSkip() : 0; }
  void SetProgress(int32_t min, int32_t position, int32_t max, const char* text) override;
  void SetProgress(int32_t min, int32_t position, int32_t max, const wchar_t* text) override;
  bool Hide() override;
  void SetAutoContinue(bool on) override;
  bool IsPrintTarget() override { return form_ && form_->IsPrintTarget(); }
  void SetPrintTarget() override;
  bool IsPreviewTarget() override { return form_ && form_->IsPreviewTarget(); }
  void SetPreviewTarget() override;
  void SetStackRange(bool allImages) override;
  void SetStackRangeTo(int32_t a, int32_t b) override;
  void SelectMarkedImages() override;
  void SelectCurrentView() override;

  // Modal shows return when the wizard closes; without a callback nothing is shown.
  void ShowForStack(bool modal);
  void ShowForApplication(bool modal);
  void SetResources(TResourceInitialization* resources) { resources_ = resources; }
  void Scale(double factor);

  TfmPrintGUI* Form() const { return form_.get(); }
  // Tests stand without a form (construction failed half-way).
  void DropFormForTest() { form_.reset(); }

 private:
  void OnCancelPrint();
  void OnContinue();
  void ShowForm(bool modal);

  iDICOM_PRINT_DIALOG_WRAPPER_CALLBACK* callback_;
  std::unique_ptr<TfmPrintGUI> form_;
  TResourceInitialization* resources_ = nullptr;
  uint8_t mode_ = kPrintActiveStack;
};

using TsgPrintGUI = TsgPrintGUIController;

}  // namespace vistrel
