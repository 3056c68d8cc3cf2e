// What a print dialog's owner answers: a stack window for its own images, the main window for
// every stack window of its client area. The stack window and the main window implement these.
#pragma once

#include <cstdint>
#include <vector>

#include "print/jobs/JobWriters.h"
#include "print/receive/PrintWindow.h"

namespace app {
class TResourceInitialization;
}

namespace vistrel {

class iPRINT_STACK_OWNER {
 public:
  virtual int32_t CurrentImage() const = 0;  // -1 while the engine is not ready or has failed
  virtual int32_t ShownImageCount() const = 0;  // images in view at once
  virtual int32_t ImageCount() const = 0;
  virtual int32_t EngineImageCount() const = 0;  // as the engine last reported it
  virtual int32_t MarkedImageCount() const = 0;
  virtual print::iPRINT_WINDOW& PrintWindow() = 0;
  virtual app::TResourceInitialization* PrintResources() = 0;
  virtual double GuiScaleFactor() const = 0;
  virtual ~iPRINT_STACK_OWNER() = default;
};

class iPRINT_APP_OWNER {
 public:
  virtual bool HasClientArea() const = 0;
  // The stack windows of the maximised cell, else of every cell (cells without one skipped).
  virtual std::vector<iPRINT_STACK_OWNER*> PrintScope() = 0;
  // The window of the maximised cell, else of the active cell; null when none.
  virtual iPRINT_STACK_OWNER* ChosenPrintWindow() = 0;
  virtual print::iPRINT_CLIENT_AREA& PrintClientArea() = 0;
  virtual app::TResourceInitialization* PrintResources() = 0;
  virtual double GuiScaleFactor() const = 0;
  virtual ~iPRINT_APP_OWNER() = default;
};

// The main window's answers to its print dialog.
namespace app_print_queries {

inline bool AllStacksShowImageSubset(iPRINT_APP_OWNER& owner) {
  const std::vector<iPRINT_STACK_OWNER*> scope = owner.PrintScope();
  if (scope.empty()) return false;
  for (iPRINT_STACK_OWNER* w : scope)
    if (w->EngineImageCount() >= w->ImageCount()) return false;
  return true;
}

inline int32_t GetPrintFirstImage(iPRINT_APP_OWNER& owner) {
  iPRINT_STACK_OWNER* chosen = owner.HasClientArea() ? owner.ChosenPrintWindow() : nullptr;
  if (!chosen) return -1;
  return AllStacksShowImageSubset(owner) ? 0 : chosen->CurrentImage();
}

inline int32_t GetPrintLastImage(iPRINT_APP_OWNER& owner) {
  iPRINT_STACK_OWNER* chosen = owner.HasClientArea() ? owner.ChosenPrintWindow() : nullptr;
  if (!chosen) return 0;
  if (AllStacksShowImageSubset(owner)) return chosen->ImageCount() - 1;
  return chosen->CurrentImage() + chosen->ShownImageCount() - 1;
}

inline int32_t GetPrintShownImageCount(iPRINT_APP_OWNER& owner) {
  if (!owner.HasClientArea()) return 0;
  int32_t sum = 0;
  for (iPRINT_STACK_OWNER* w : owner.PrintScope()) sum += w->ShownImageCount();
  return sum;
}

inline int32_t GetPrintStackCount(iPRINT_APP_OWNER& owner) {
  return owner.HasClientArea() ? static_cast<int32_t>(owner.PrintScope().size()) : 0;
}

inline int32_t GetPrintMarkedImageCount(iPRINT_APP_OWNER& owner) {
  if (!owner.HasClientArea()) return 0;
  int32_t sum = 0;
  for (iPRINT_STACK_OWNER* w : owner.PrintScope()) sum += w->MarkedImageCount();
  return sum;
}

inline int32_t GetActiveStackImageCount(iPRINT_APP_OWNER& owner) {
  iPRINT_STACK_OWNER* chosen = owner.HasClientArea() ? owner.ChosenPrintWindow() : nullptr;
  return chosen ? chosen->ImageCount() : 0;
}

}  // namespace app_print_queries

}  // namespace vistrel
