#include "outside/snapsheaf/JobExport.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "derived/export/ExportPaths.h"
#include "derived/export/PictureFile.h"
#include "engine/Overlay.h"
#include "engine/TextDrawing.h"
#include "engine/PresentationState.h"
#include "engine/Renderer.h"
#include "engine/StackImage.h"
#include "outside/snapsheaf/OrderedPictureWriter.h"
#include "platform/files/FileAttributes.h"
#include "platform/process/Thread.h"
#include "platform/text/CForm.h"

namespace snapsheaf {

namespace {

using namespace ORN_engine;

// The pictures encoded and written at once at most.
constexpr uint32_t kMostWriters = 8;

std::string SafeFileText(const std::string& text) {
  std::string out;
  for (char c : text) out += (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
                              c == '>' || c == '|' || static_cast<unsigned char>(c) < 32) ? '_' : c;
  return out.empty() ? "0" : out;
}

// The view of one image, as the program finds it in the images: fitted into the picture, the
// image's first window, or the window (or VOI table) of a presentation state of the stack that
// names the image (the job document tells no window).
ViewState ViewOf(const ImageHeader& header, const std::vector<PresentationState>& states) {
  ViewState view;
  if (!header.WindowCentres.empty() && !header.WindowWidths.empty() && header.WindowWidths.front() > 0) {
    view.WindowSet = true;
    view.Centre = header.WindowCentres.front();
    view.Width = header.WindowWidths.front();
  }
  for (const PresentationState& state : states) {
    if (!state.References(header.SopInstanceUid, header.Frame)) continue;
    if (const PsVoi* voi = state.VoiFor(header.SopInstanceUid, header.Frame)) {
      view.WindowSet = voi->HasWindow;
      if (voi->HasWindow) view.Centre = voi->Centre, view.Width = voi->Width;
      else view.VoiLut = &voi->Lut;
    }
    if (state.HasRescale) view.RescaleSet = true, view.Slope = state.Slope, view.Intercept = state.Intercept;
    view.PresentationShape = state.Shape;
    if (!state.PresentationLut.Empty()) view.PresentationLut = &state.PresentationLut;
    break;
  }
  return view;
}

// Why a path the job names is not opened: a FIFO or device would hold the read for ever (or
// feed it without end), and a folder holds no image. Empty for a regular file, and for a path
// that names nothing (the reader says so itself).
std::string NotARegularFile(const std::string& path) {
  const uint32_t type = platform::GetFileTypeAttributes(path);
  if (type == platform::kInvalidFileAttributes) return {};
  if (type & platform::attr::Directory) return "it is a folder, not a file; it was not opened.";
  if (type & platform::attr::Device) return "it is no regular file (a FIFO, device or socket); it was not opened.";
  return {};
}

}  // namespace

std::string FittedTopLeft(const std::string& topLeft, const std::string& topRight, int width) {
  // The overlay's 4-pixel margins and one character's gap between the two texts.
  const int room = width - 8 - ORN_engine::TextLineWidth(topRight) - ORN_engine::TextLineWidth(" ");
  std::string text = topLeft;
  while (!text.empty() && ORN_engine::TextLineWidth(text) > room) text.pop_back();
  return text;
}

std::string PictureFileName(const std::string& seriesNumber, int32_t stack, int32_t image, bool jpeg) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "_%03d_%04d", int(stack + 1), int(image + 1));
  return SafeFileText(seriesNumber) + digits + (jpeg ? ".jpg" : ".bmp");
}

ExportCounts ExportJobPictures(const ORN_xml::TanJobInfo& job, std::ostream& log) {
  // The images are read and drawn here, one after the other (the renderer keeps its colour
  // tables for one thread); their pictures are encoded and written by workers, on as many
  // processors as this process has, and named in the job's order.
  OrderedPictureWriter writer(job.jpeg, job.quality, !job.color, log,
                              std::min<uint32_t>(platform::ProcessorsForThisProcess(), kMostWriters));
  std::wstring folder = job.location_path;
  if (!folder.empty() && folder.back() != L'/') folder += L'/';
  int32_t stackNumber = 0;
  for (const auto& patient : job.patients) {
    for (const auto& study : patient.studies) {
      for (const auto& series : study.series) {
        for (const auto& stack : series.stacks) {
          std::vector<PresentationState> states;
          for (const std::string& path : stack.presentation_state_file_ids) {
            PresentationState state;
            std::string error = NotARegularFile(path);
            if (error.empty() && ReadPresentationState(path, state, error)) states.push_back(std::move(state));
            else writer.Note("Presentation state " + path + " left out: " + error);
          }
          const int32_t count = int32_t(stack.frame_file_ids.size());
          for (int32_t i = 0; i < count; ++i) {
            const std::string& path = stack.frame_file_ids[size_t(i)];
            const int32_t frame = i < int32_t(stack.frame_indexes.size()) ? std::atoi(stack.frame_indexes[size_t(i)].c_str()) : 0;
            const std::string notExported = "Image " + path + " (frame " + std::to_string(frame) + ") not exported: ";
            std::string error = NotARegularFile(path);
            if (!error.empty()) {
              writer.Fail(notExported + error);
              continue;
            }
            ImageHeader header;
            std::shared_ptr<DecodedImage> image = ReadAndDecodeImage(path, frame, header, error);
            if (!image) {
              writer.Fail(notExported + error);
              continue;
            }
            // A size the job leaves open is the image's own.
            const int width = stack.columns > 0 ? stack.columns : header.Columns;
            const int height = stack.rows > 0 ? stack.rows : header.Rows;
            OrderedPictureWriter::Picture picture;
            picture.Target = ORN_export::Narrow(
                folder + ORN_export::Widen(PictureFileName(series.number, stackNumber, i, job.jpeg)));
            picture.Width = width, picture.Height = height;
            // The renderer writes every pixel of the cell.
            picture.Pixels = writer.Buffer();
            picture.Pixels.resize(size_t(std::max(width, 0)) * size_t(std::max(height, 0)));
            uint32_t* pixels = picture.Pixels.data();
            ViewState view = ViewOf(header, states);
            if (!view.WindowSet && view.VoiLut == nullptr && header.Grey()) {
              // The full range the renderer would take, set here so the overlay names it.
              FullRangeWindow(image->Minimum, image->Maximum, view.Centre, view.Width);
              view.WindowSet = true;
            }
            DrawCell(pixels, width, 0, 0, width, height, Cell{&header, image.get()}, view);
            if (job.view_info) {
              const std::string window = platform::FormatC("W %.0f C %.0f", view.WindowSet ? view.Width : 0.0,
                                                           view.WindowSet ? view.Centre : 0.0);
              // The engine's overlay corners, with the few texts a picture of a job carries.
              InformationOverlay texts;
              const std::string number = "IM " + std::to_string(i + 1) + "/" + std::to_string(count);
              texts.TopRight = {number};
              // The patient as the screen's overlay writes the name ("Family, Given").
              texts.TopLeft = {FittedTopLeft(PersonNameText(header.PatientName), number, width)};
              if (header.Grey()) texts.BottomLeft = {window};
              DrawInformationOverlay(pixels, width, 0, 0, width, height, texts);
            }
            writer.Add(std::move(picture));
          }
          ++stackNumber;
        }
      }
    }
  }
  writer.Finish();
  return ExportCounts{writer.Written(), writer.Failed()};
}

}  // namespace snapsheaf
