// Export and print requests of the stack window's export forms and print button: the shown
// picture as a bottom-up 24-bit pixel array (0x8009), the film of the stack as an AVI file
// (0x800A, cancelled by 0x801D) and the shown picture on a printer or in a PDF file (0x8001).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/Overlay.h"
#include "engine/StackEngine.h"
#include "engine/TextDrawing.h"
#include "engine/mpr/ReconstructionOverlay.h"
#include "platform/printing/Printing.h"
#include "platform/text/CForm.h"
#include "platform/windows/Messages.h"
#include "platform/windows/SharedSurface.h"
#include "platform/windows/Window.h"

namespace ORN_engine {

namespace msg = ORN_image::engine_msg;
using platform::LParam;
using platform::WParam;

namespace {

// The text of a fixed-size field up to its terminating zero; false when it has none.
bool FieldText(const char* field, size_t size, std::string& text) {
  const void* end = std::memchr(field, 0, size);
  if (end == nullptr) return false;
  text.assign(field, static_cast<const char*>(end));
  return true;
}

// The warning above each frame of a film, the text a picture export's band has by default.
constexpr const char* kFilmBandText = "This image is not for diagnostic purposes";
// Its rows above the image (even, as the encoder's chroma halves need).
constexpr int kFilmBandRows = 24;

// A film that failed: the reason (UTF-8) to the form first, then the failure itself.
void PostFilmFailure(platform::WindowHandle form, int total, const std::string& reason) {
  if (form == 0) return;
  platform::CopyDataStruct record{msg::kAviExport, uint32_t(reason.size()), reason.data()};
  platform::SendMessage(form, platform::kWmCopyData, 0, LParam(&record));
  platform::PostMessage(form, msg::kAviExport, WParam(total), LParam(msg::kAviExportFailed));
}

}  // namespace

void StackEngine::SendPicture(platform::WindowHandle form) {
  if (form == 0 || !surface_ || !ready_ || width_ <= 0 || height_ <= 0 || width_ > 0xFFFF || height_ > 0xFFFF)
    return;
  // Bottom row first, blue, green, red, each row padded to a multiple of 4 bytes.
  const size_t row = (size_t(width_) * 3 + 3) / 4 * 4;
  std::vector<uint8_t> bytes(row * size_t(height_), 0);
  const uint32_t* pixels = surface_->Pixels();
  for (int y = 0; y < height_; ++y) {
    const uint32_t* from = pixels + size_t(height_ - 1 - y) * width_;
    uint8_t* to = bytes.data() + row * size_t(y);
    for (int x = 0; x < width_; ++x, to += 3) {
      const uint32_t p = from[x];
      to[0] = uint8_t(p), to[1] = uint8_t(p >> 8), to[2] = uint8_t(p >> 16);
    }
  }
  platform::CopyDataStruct record{msg::kPicture, uint32_t(bytes.size()), bytes.data()};
  platform::SendMessage(form, platform::kWmCopyData, WParam(uint32_t(width_) | uint32_t(height_) << 16),
                        LParam(&record));
}

void StackEngine::StartFilm(platform::WindowHandle form, const platform::CopyDataStruct& record) {
  auto refuse = [&](const char* why) {
    std::fprintf(stderr, "Pixtrane: AVI export refused: %s\n", why);
    PostFilmFailure(form, Count(), why);
  };
  if (record.cbData != sizeof(msg::AviExportRequest) || record.lpData == nullptr) return refuse("bad record");
  msg::AviExportRequest request;
  std::memcpy(&request, record.lpData, sizeof request);
  std::string path;
  if (!FieldText(request.Path, sizeof request.Path, path) || path.empty()) return refuse("no path");
  if (request.FramesPerSecond < 1 || request.FramesPerSecond > 50) return refuse("frame rate out of range");
  if (!ready_ || Count() == 0) return refuse("no images");
  if (film_) return refuse("a film is being written");
  // Frames of the current image's size as shown (a quarter turn swaps the sides), even for
  // the encoder's chroma halves.
  const ImageHeader& h = CurrentHeader();
  const bool turned = (ViewFor(Stack(current_)).Rotation & 1) != 0;
  int width = turned ? h.Rows : h.Columns, height = turned ? h.Columns : h.Rows;
  const int band = kFilmBandRows;
  width = std::clamp((width + 1) & ~1, 16, 8192);
  height = std::clamp((height + 1) & ~1, 16, 8192 - band);
  auto film = std::make_unique<AviFilm>();
  if (!film->Open(path, width, height + band, request.FramesPerSecond, std::clamp(request.Quality, 100, 10000)))
    return refuse(film->Error().c_str());
  film_ = std::move(film);
  filmBand_ = band;
  filmForm_ = form;
  filmNext_ = 0;
  platform::PostMessage(window_->Handle(), kFilmNextFrame, 0, 0);
}

void StackEngine::FilmNextFrame() {
  if (!film_) return;
  const int total = Count();
  auto fail = [&] {
    const std::string reason = film_->Error();
    std::fprintf(stderr, "Pixtrane: AVI export failed: %s\n", reason.c_str());
    film_.reset();
    PostFilmFailure(filmForm_, total, reason);
  };
  if (filmNext_ >= total) {  // the stack shrank (marked images only) while writing
    if (!film_->Finish()) return fail();
    film_.reset();
    platform::PostMessage(filmForm_, msg::kAviExport, WParam(total), LParam(total));
    return;
  }
  const int width = film_->Width(), band = filmBand_, height = film_->Height() - band;
  std::vector<uint32_t> frame(size_t(width) * (height + band), 0xFF000000u);
  // Like every exported picture, a film says above each frame that it is not for diagnosis:
  // a white band with the text in red.
  std::fill(frame.begin(), frame.begin() + size_t(width) * band, 0xFFFFFFFFu);
  // Centred; wider than the frame it is cut at both sides, as a picture's band is.
  DrawTextLine(frame.data(), width, 0, 0, width, band, (width - TextLineWidth(kFilmBandText)) / 2,
               std::max(0, (band - TextLineHeight()) / 2), kFilmBandText, 0xFFFF0000u);
  const int index = Stack(filmNext_);
  std::shared_ptr<DecodedImage> image = Image(index);
  Cell cell;
  cell.Header = &headers_[size_t(index)];
  cell.Image = image.get();
  ViewState v = ViewFor(index);
  v.ZoomFits = true;
  v.PanX = v.PanY = 0;
  DrawCell(frame.data(), width, 0, band, width, height, cell, v);
  const ViewState kept = view_;
  view_ = v;
  const CellMapping mapping = MappingOf(width, height, *cell.Header, v);
  DrawCellTools(frame.data(), width, 0, band, width, height, index, mapping);
  view_ = kept;
  // The information overlay the screen shows (the patient first), as a picture of it has.
  if (overlay_) DrawInformationOverlay(frame.data(), width, 0, band, width, height, OverlayOf(index, filmNext_, mapping, mapping.Zoom));
  if (!film_->Add(frame.data())) return fail();
  ++filmNext_;
  if (filmNext_ == total) {
    if (!film_->Finish()) return fail();
    film_.reset();
  } else {
    platform::PostMessage(window_->Handle(), kFilmNextFrame, 0, 0);
  }
  platform::PostMessage(filmForm_, msg::kAviExport, WParam(total), LParam(filmNext_));
}

void StackEngine::CancelFilm() {
  film_.reset();  // removes what was written
  filmForm_ = 0;
}

std::vector<std::string> StackEngine::PrintedPageHeader() const {
  if (headers_.empty() || shown_.empty()) return {};
  const ImageHeader& h = CurrentHeader();
  auto join = [](std::string& line, const std::string& label, const std::string& value) {
    if (!value.empty()) line += (line.empty() ? "" : "   ") + label + value;
  };
  std::string patient, study, images;
  join(patient, "Patient: ", PersonNameText(h.PatientName));
  join(patient, "ID: ", h.PatientId);
  join(patient, "DOB: ", DateText(h.BirthDate));
  join(study, "Study date: ", DateText(h.StudyDate));
  join(study, "", h.Institution);
  const mpr::Volume* volume = mpr_.Active() ? mpr_.VolumeShown() : nullptr;
  if (volume != nullptr) {
    // A reconstructed plane is none of the stack's images: the line names the plane as the
    // screen titles it, not the image the stack was at.
    return {patient, study, platform::FormatC("MPR Loc: %.2f mm", mpr::PlanePositionMm(mpr_.View(), mpr::CentreOf(*volume)))};
  }
  int shown = 0;
  for (int cell = FirstShown(); cell < FirstShown() + CellCount() && cell < int(shown_.size()) && shown < 64; ++cell, ++shown) {
    const int32_t number = headers_[size_t(Stack(cell))].InstanceNumber;
    if (number != 0) images += (images.empty() ? "" : ", ") + std::to_string(number);
  }
  if (!images.empty()) images = (shown > 1 ? "Images " : "Image ") + images;
  return {patient, study, images};
}

void StackEngine::PrintPicture(const platform::CopyDataStruct& record) {
  if (record.cbData != sizeof(msg::PrintRecord) || record.lpData == nullptr || !surface_ || !ready_) return;
  msg::PrintRecord print;
  std::memcpy(&print, record.lpData, sizeof print);
  std::string printer;
  if (!FieldText(print.PrinterName, sizeof print.PrinterName, printer) || printer.empty()) return;
  if (!platform::PrintPicture(printer, std::max(1, print.Copies), print.Collate != 0, surface_->Pixels(), width_,
                              height_, PrintedPageHeader()))
    std::fprintf(stderr, "Pixtrane: printing on \"%s\" failed\n", printer.c_str());
}

}  // namespace ORN_engine
