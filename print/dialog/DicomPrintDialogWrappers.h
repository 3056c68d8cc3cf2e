// The print dialog wrappers: one owner (a stack window or the main window) bound to one print
// wizard for the length of one command. The wrapper answers the wizard's questions about the
// owner's images and runs the owner's job writer when Next is pressed; the job writer asks the
// same wrapper which images were chosen and reports its progress through it.
#pragma once

#include <memory>

#include "print/dialog/DicomPrintDialogInterfaces.h"
#include "print/dialog/PrintDialogOwners.h"
#include "print/wizard/TsgPrintGUI.h"

namespace vistrel {

template <class Owner>
class TanDICOMPrintDialogWrapperBasis : public iDICOM_PRINT_DIALOG_WRAPPER,
                                        public iDICOM_PRINT_DIALOG_WRAPPER_CALLBACK {
 public:
  explicit TanDICOMPrintDialogWrapperBasis(Owner* owner)
      : owner_(owner), gui_(static_cast<iDICOM_PRINT_DIALOG_WRAPPER_CALLBACK*>(this)) {
    gui_.Scale(owner_->GuiScaleFactor());
  }

  void Idle() override {}
  void SetProgress(int32_t minimum, int32_t position, int32_t maximum, const std::string& text) override {
    gui_.SetProgress(minimum, position, maximum, text.c_str());
  }
  void SetProgress(int32_t minimum, int32_t position, int32_t maximum, const std::wstring& text) override {
    gui_.SetProgress(minimum, position, maximum, text.c_str());
  }
  bool IsMarkedImagesMode() override { return gui_.IsMarkedImagesMode(); }
  bool IsCurrentViewMode() override { return gui_.IsCurrentViewMode(); }
  bool GetRange(int32_t& first, int32_t& last, int32_t& skip) override {
    if (!gui_.IsActiveStackMode()) return false;
    first = gui_.GetFirstIndex() + 1;
    last = gui_.GetLastIndex() + 1;
    skip = gui_.GetSkip();
    return true;
  }
  void SelectActiveStack(bool wholeStack) override { gui_.SetStackRange(wholeStack); }
  void SelectImageRange(int32_t first, int32_t last) override { gui_.SetStackRangeTo(first, last); }
  void SelectCurrentView() override { gui_.SelectCurrentView(); }
  void SetPrintTarget() override { gui_.SetPrintTarget(); }
  void SetPreviewTarget() override { gui_.SetPreviewTarget(); }
  void CancelJob() override { print::CancelPrint(); }

  TsgPrintGUIController& Gui() { return gui_; }

 protected:
  void Prepare(bool autoContinue) {
    gui_.SetResources(owner_->PrintResources());
    if (autoContinue) gui_.SetAutoContinue(true);
  }

  Owner* owner_;
  TsgPrintGUIController gui_;
};

// A stack window's images.
class TanDICOMPrintDialogWrapperForStack : public TanDICOMPrintDialogWrapperBasis<iPRINT_STACK_OWNER> {
 public:
  using TanDICOMPrintDialogWrapperBasis::TanDICOMPrintDialogWrapperBasis;
  void Execute(bool autoContinue) override;
  int32_t GetCurrentImage() override { return owner_->CurrentImage(); }
  int32_t GetLastShownImage() override { return owner_->ShownImageCount() + owner_->CurrentImage() - 1; }
  int32_t GetViewImageCount() override { return owner_->ShownImageCount(); }
  int32_t GetStackCount() override { return 1; }
  int32_t GetMarkedImageCount() override { return owner_->MarkedImageCount(); }
  int32_t GetImageCount() override { return owner_->ImageCount(); }
  bool EngineShowsFewerImages() override { return owner_->EngineImageCount() < owner_->ImageCount(); }
  void RunPrintJob(TsgPrintGUIController&) override { print::RunPrintManagerJob(owner_->PrintWindow(), *this); }
  void RunPreviewJob(TsgPrintGUIController&) override {
    print::RunComposerPreviewImageJob(owner_->PrintWindow(), *this);
  }
};

// Every stack window the main window shows.
class TanDICOMPrintDialogWrapperForApp : public TanDICOMPrintDialogWrapperBasis<iPRINT_APP_OWNER> {
 public:
  using TanDICOMPrintDialogWrapperBasis::TanDICOMPrintDialogWrapperBasis;
  void Execute(bool autoContinue) override;
  int32_t GetCurrentImage() override { return app_print_queries::GetPrintFirstImage(*owner_); }
  int32_t GetLastShownImage() override { return app_print_queries::GetPrintLastImage(*owner_); }
  int32_t GetViewImageCount() override { return app_print_queries::GetPrintShownImageCount(*owner_); }
  int32_t GetStackCount() override { return app_print_queries::GetPrintStackCount(*owner_); }
  int32_t GetMarkedImageCount() override { return app_print_queries::GetPrintMarkedImageCount(*owner_); }
  int32_t GetImageCount() override { return app_print_queries::GetActiveStackImageCount(*owner_); }
  bool EngineShowsFewerImages() override { return app_print_queries::AllStacksShowImageSubset(*owner_); }
  void RunPrintJob(TsgPrintGUIController&) override { print::WriteComposerPrintJob(owner_->PrintClientArea(), *this); }
  void RunPreviewJob(TsgPrintGUIController&) override {
    print::WriteComposerPreviewJob(owner_->PrintClientArea(), *this);
  }
};

// A new wrapper, or null when its making failed.
std::unique_ptr<TanDICOMPrintDialogWrapperForStack> NewDicomPrintDialogForStack(iPRINT_STACK_OWNER& owner);
std::unique_ptr<TanDICOMPrintDialogWrapperForApp> NewDicomPrintDialogForApp(iPRINT_APP_OWNER& owner);

}  // namespace vistrel
