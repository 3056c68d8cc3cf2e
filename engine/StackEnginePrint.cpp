// Print sets: the pictures of a range, of the marked images or of the current view, rendered
// into the request's folder one picture a timer tick, so a stop (0x80CD) is served between two
// pictures.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/Overlay.h"
#include "engine/ScreenCapture.h"
#include "engine/StackEngine.h"
#include "platform/text/CForm.h"
#include "platform/windows/Messages.h"
#include "platform/windows/Window.h"

namespace ORN_engine {

namespace msg = ORN_image::engine_msg;
using platform::WParam;

namespace {

// The picture of a print image: the image's own size (what a printer gets), kept between the
// capture block's limits.
int PrintSide(int side) { return std::clamp(side > 0 ? side : 512, 16, 2048); }

void Negate(const double in[3], double out[3]) {
  for (int k = 0; k < 3; ++k) out[k] = -in[k];
}

}  // namespace

bool StackEngine::StartPrint(WParam wParam, const platform::CopyDataStruct& record) {
  if (!ready_ || print_.Active || Count() == 0) return false;
  if (record.cbData != sizeof(msg::PrintRenderRequest) || record.lpData == nullptr) return false;
  msg::PrintRenderRequest request;
  std::memcpy(&request, record.lpData, sizeof request);
  // The folder must end inside its field and exist.
  if (std::memchr(request.Folder, 0, sizeof request.Folder) == nullptr) return false;
  const std::string folder = msg::FieldText(request.Folder);
  std::error_code error;
  if (folder.empty() || !std::filesystem::is_directory(folder, error)) return false;

  PrintRun run;
  run.Folder = folder;
  run.Composer = wParam == 1;
  switch (record.dwData) {
    case msg::kPrintRange:
      for (int position : RangePositions(request.First, request.Last, request.Skip, Count()))
        run.Images.push_back(Stack(position));
      break;
    case msg::kPrintMarks:
      run.Images = marks_;
      break;
    case msg::kPrintJob3:
      run.CurrentView = true;
      run.Reconstruction = mpr_.Active();  // the view as shown is then the plane
      run.Images.push_back(Stack(current_));
      break;
    default:
      return false;
  }
  if (run.Images.empty()) return false;
  run.Active = true;
  print_ = std::move(run);
  platform::SetTimer(window_->Handle(), kPrintTimer, 1);
  return true;
}

void StackEngine::PrintNext() {
  if (!print_.Active) {
    platform::KillTimer(window_->Handle(), kPrintTimer);
    return;
  }
  const auto finish = [this](const char* marker) {
    print_.Active = false;
    platform::KillTimer(window_->Handle(), kPrintTimer);
    WriteComplete(print_.Folder, marker, {});
  };
  std::error_code error;
  if (!std::filesystem::is_directory(print_.Folder, error)) {
    print_.Active = false;  // the folder went away: nobody waits any more
    platform::KillTimer(window_->Handle(), kPrintTimer);
    return;
  }
  if (print_.Next >= print_.Images.size()) {
    finish("success");
    return;
  }
  const int index = print_.Images[print_.Next];
  const ImageHeader& h = headers_[size_t(index)];
  const bool plane = print_.Reconstruction && mpr_.Active();
  int width = PrintSide(h.Columns), height = PrintSide(h.Rows);
  if (print_.CurrentView && width_ > 0 && height_ > 0) {
    // The view as shown: the cell's size, with the view's zoom and pan. The plane fills the
    // whole panel whatever the stack's matrix.
    width = PrintSide(plane ? width_ : width_ / view_.MatrixColumns);
    height = PrintSide(plane ? height_ : height_ / view_.MatrixRows);
  } else if (h.Columns > 2048 || h.Rows > 2048) {
    const double scale = 2048.0 / std::max(h.Columns, h.Rows);
    width = PrintSide(int(h.Columns * scale));
    height = PrintSide(int(h.Rows * scale));
  }
  // A printed picture carries the overlay the screen shows; a composer picture carries its
  // texts beside it instead, for the composer to draw.
  const bool overlay = overlay_ && !print_.Composer;
  Capture capture = plane ? ReconstructionCapture(width, height, false, overlay)
                          : CaptureBlock(index, width, height, !print_.CurrentView, overlay);
  MakeTopDownRgb(capture.Block);
  std::vector<uint8_t> bytes;
  if (print_.Composer) {
    msg::RenderedImageState state{};
    const ViewState& v = capture.View;
    state.WindowWidth = v.WindowSet ? v.Width : 0;
    state.WindowCenter = v.WindowSet ? v.Centre : 0;
    // The part of the image the picture shows, in image pixels.
    double u[2], w[2];
    capture.Mapping.ToImage(0, 0, u[0], w[0]);
    capture.Mapping.ToImage(width, height, u[1], w[1]);
    const double left = std::clamp(std::min(u[0], u[1]), 0.0, double(capture.Columns));
    const double right = std::clamp(std::max(u[0], u[1]), 0.0, double(capture.Columns));
    const double top = std::clamp(std::min(w[0], w[1]), 0.0, double(capture.Rows));
    const double bottom = std::clamp(std::max(w[0], w[1]), 0.0, double(capture.Rows));
    state.DisplayedLeft = state.InterestLeft = left;
    state.DisplayedTop = state.InterestTop = top;
    state.DisplayedWidth = state.InterestWidth = right - left;
    state.DisplayedHeight = state.InterestHeight = bottom - top;
    state.Lossy = 0;
    state.Sharpening = v.EdgeStrength > 0 ? 1 : 0;

    ScreenInfoLayout layout;
    layout.Name = "Default";
    const std::string window = platform::FormatC("W %.0f C %.0f", state.WindowWidth, state.WindowCenter);
    const std::string zoom = platform::FormatC("ZOOM %.2f", capture.Mapping.Zoom);
    // The name as every other text of the program shows it ("Family, Given"), not its carets.
    layout.Corners[0] = {PersonNameText(h.PatientName)};
    layout.Corners[1] = {capture.Title};
    if (h.Grey()) layout.Corners[2] = {window};
    layout.Corners[3] = {zoom};
    std::string labels[4];  // top, left, right, bottom
    double up[3], leftward[3];
    Negate(capture.Down, up);
    Negate(capture.Across, leftward);
    labels[0] = DirectionLetters(up);
    labels[1] = DirectionLetters(leftward);
    labels[2] = DirectionLetters(capture.Across);
    labels[3] = DirectionLetters(capture.Down);
    const std::vector<uint8_t> texts = ScreenInfoBlock({layout}, labels, "");
    bytes.resize(sizeof state);
    std::memcpy(bytes.data(), &state, sizeof state);
    bytes.insert(bytes.end(), texts.begin(), texts.end());
  }
  bytes.insert(bytes.end(), capture.Block.begin(), capture.Block.end());
  if (!WriteComplete(print_.Folder, PictureName(print_.Next), bytes)) {
    finish("error");
    return;
  }
  ++print_.Next;
}

void StackEngine::StopPrint() {
  if (!print_.Active) return;  // finished already: its marker is there
  print_.Active = false;
  platform::KillTimer(window_->Handle(), kPrintTimer);
  WriteComplete(print_.Folder, "cancel", {});
}

}  // namespace ORN_engine
