// The two interfaces where a print command's owner (a stack window or the main window), the
// print wizard and the job writers meet, so that each can be built without the others.
#pragma once

#include <cstdint>
#include <string>

namespace vistrel {

// The wizard's controller as the owner sees it when the wizard runs a job; the wizard defines it.
class TsgPrintGUIController;

// What the commands, the job writers and the receive loops call on a wrapper.
class iDICOM_PRINT_DIALOG_WRAPPER {
 public:
  // Shows the wizard modally; with autoContinue it presses its own Next once visible.
  virtual void Execute(bool autoContinue) = 0;
  virtual void Idle() = 0;
  // Progress of the running job; a maximum of -1 leaves the maximum as it is.
  virtual void SetProgress(int32_t minimum, int32_t position, int32_t maximum, const std::string& text) = 0;
  virtual void SetProgress(int32_t minimum, int32_t position, int32_t maximum, const std::wstring& text) = 0;
  virtual bool IsMarkedImagesMode() = 0;
  virtual bool IsCurrentViewMode() = 0;
  // True when the user chose a range of the active stack: first and last 1-based, skip the
  // images left out after each printed one; the outs are untouched when false.
  virtual bool GetRange(int32_t& first, int32_t& last, int32_t& skip) = 0;
  virtual void SelectActiveStack(bool wholeStack) = 0;
  // 0-based image indexes.
  virtual void SelectImageRange(int32_t first, int32_t last) = 0;
  virtual void SelectCurrentView() = 0;
  virtual void SetPrintTarget() = 0;
  virtual void SetPreviewTarget() = 0;
  virtual ~iDICOM_PRINT_DIALOG_WRAPPER() = default;
};

// What the wizard asks of the owner through its wrapper; image indexes are 0-based.
class iDICOM_PRINT_DIALOG_WRAPPER_CALLBACK {
 public:
  virtual int32_t GetCurrentImage() = 0;  // -1 when there is none
  virtual int32_t GetLastShownImage() = 0;
  virtual int32_t GetViewImageCount() = 0;
  virtual int32_t GetStackCount() = 0;
  virtual int32_t GetMarkedImageCount() = 0;
  virtual int32_t GetImageCount() = 0;
  virtual bool EngineShowsFewerImages() = 0;
  virtual void CancelJob() = 0;
  virtual void RunPrintJob(TsgPrintGUIController& controller) = 0;
  virtual void RunPreviewJob(TsgPrintGUIController& controller) = 0;
  virtual ~iDICOM_PRINT_DIALOG_WRAPPER_CALLBACK() = default;
};

}  // namespace vistrel
