/*
 * Answers the print side's questions about a stack window by reading the frame at the moment of
 * each call, so nothing is cached here. What the frame can't tell is asked of the optional
 * closures in services_, each with a fallback when it is not set.
 */
#include "print/stack/TStackWindowPrintOwner.h"

#include "viewer/stackwindow/TFrameStackWindow.h"

namespace vistrel {

// -1 stands for no image, since index 0 is a real one.
int32_t TStackWindowPrintOwner::CurrentImage() const {
  return frame_.EngineReady() && !frame_.EngineFailed() ? frame_.CurrentImageIndex() : -1;
}

int32_t TStackWindowPrintOwner::ShownImageCount() const { return frame_.GetShownImageCount(); }

// The stack's images as the engine first reported them; it may later show fewer (marked only).
int32_t TStackWindowPrintOwner::ImageCount() const { return frame_.FirstImageCount(); }

// The engine's present count: it can drop to 4 marked images while ImageCount stays at 20.
int32_t TStackWindowPrintOwner::EngineImageCount() const { return frame_.ImageCount(); }

int32_t TStackWindowPrintOwner::MarkedImageCount() const { return static_cast<int32_t>(frame_.Marks().size()); }

app::TResourceInitialization* TStackWindowPrintOwner::PrintResources() {
  return services_.Resources ? services_.Resources() : nullptr;
}

double TStackWindowPrintOwner::GuiScaleFactor() const { return services_.GuiScale ? services_.GuiScale() : 1.0; }

platform::WindowHandle TStackWindowPrintOwner::EngineWindow() const { return frame_.EngineWindow(); }

bool TStackWindowPrintOwner::InfoShown() const {
  return frame_.tbInfo->Visible() && frame_.tbInfo->Enabled() && frame_.tbInfo->Down();
}

bool TStackWindowPrintOwner::SecondaryCapture(const uint8_t* picture, int64_t count, const std::string& outputPath) {
  return services_.SecondaryCapture && services_.SecondaryCapture(frame_, picture, count, outputPath);
}

// The image number is ignored. The closure works on copies, so the caller's values stay untouched
// when it refuses, even if it changed its arguments first.
bool TStackWindowPrintOwner::GetCellPosition(int32_t, int32_t& limit, int32_t& row, int32_t& column) {
  if (!frame_.GetCellPosition) return false;
  int count = limit, r = row, c = column;
  if (!frame_.GetCellPosition(count, r, c)) return false;
  limit = count, row = r, column = c;
  return true;
}

// One shown image means 1 by 1, even when a 3 by 2 matrix is set and one of its images is
// enlarged.
void TStackWindowPrintOwner::GetImageMatrix(int32_t& columns, int32_t& rows) const {
  columns = rows = 1;
  if (frame_.GetShownImageCount() > 1) {
    columns = frame_.MatrixColumns();
    rows = frame_.MatrixRows();
  }
}

}  // namespace vistrel
