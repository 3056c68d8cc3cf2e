// A stack window as the print side sees it: the owner the stack's print wizard asks about its
// images (iPRINT_STACK_OWNER) and the window whose engine renders a print job
// (print::iPRINT_WINDOW). What only the program knows (the file set the secondary captures are
// made from, the start-up record, the GUI scale) comes in as closures.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "print/dialog/PrintDialogOwners.h"

class TFrameStackWindow;

namespace vistrel {

struct TStackPrintServices {
  // Writes the secondary-capture file of a rendered picture; false when nothing was written.
  std::function<bool(TFrameStackWindow& frame, const uint8_t* picture, int64_t count, const std::string& path)>
      SecondaryCapture;
  std::function<app::TResourceInitialization*()> Resources;
  std::function<double()> GuiScale;
};

class TStackWindowPrintOwner : public iPRINT_STACK_OWNER, public print::iPRINT_WINDOW {
 public:
  TStackWindowPrintOwner(TFrameStackWindow& frame, TStackPrintServices services)
      : frame_(frame), services_(std::move(services)) {}

  // iPRINT_STACK_OWNER
  int32_t CurrentImage() const override;
  int32_t ShownImageCount() const override;
  int32_t ImageCount() const override;
  int32_t EngineImageCount() const override;
  int32_t MarkedImageCount() const override;
  print::iPRINT_WINDOW& PrintWindow() override { return *this; }
  app::TResourceInitialization* PrintResources() override;
  double GuiScaleFactor() const override;

  // print::iPRINT_WINDOW
  platform::WindowHandle EngineWindow() const override;
  bool InfoShown() const override;
  bool SecondaryCapture(const uint8_t* picture, int64_t count, const std::string& outputPath) override;
  bool GetCellPosition(int32_t image, int32_t& limit, int32_t& row, int32_t& column) override;
  void GetImageMatrix(int32_t& columns, int32_t& rows) const override;

  TFrameStackWindow& Frame() const { return frame_; }

 private:
  TFrameStackWindow& frame_;
  TStackPrintServices services_;
};

}  // namespace vistrel
