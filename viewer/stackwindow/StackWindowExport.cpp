// The stack window's export and print buttons: the names of films, pictures and job folders,
// the export forms run through the main window's closures with the keys off and the cine
// paused, the requests they send the engine through the frame, the series and study job,
// and the print record.
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/files/FileOperations.h"
#include "protocol/EngineMessages.h"
#include "platform/printing/Printing.h"
#include "platform/windows/Messages.h"
#include "viewer/stackwindow/TFrameStackWindow.h"

namespace msg = ORN_image::engine_msg;

namespace {

const wchar_t kExportCaption[] = L"Error: Export BMP\\JPEG";

std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

}  // namespace

System::WideString TFrameStackWindow::ReplaceFileNameCharacters(const System::WideString& text) {
  System::WideString out = text;
  for (wchar_t& c : out)
    if (std::wcschr(L"<>:\"\\/|?*", c) != nullptr && c != 0) c = L'_';
  return out;
}

System::WideString TFrameStackWindow::KeepNameCharacters(const System::WideString& text) {
  System::WideString out;
  for (const wchar_t c : text) {
    if ((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_')
      out.push_back(c);
    else if (c == L' ' || c == L',')
      out.push_back(L'_');
  }
  return out;
}

System::WideString TFrameStackWindow::AviExportName() const {
  const TStackDescription& d = FStackDescription;
  const System::WideString name =
      ReplaceFileNameCharacters(d.PatientId + L"_" + d.AccessionNumber + L"_" + d.StudyId + L"_" + Widen(d.SeriesNumber));
  return name.empty() ? L"stack" : name;
}

System::WideString TFrameStackWindow::PictureExportName() const {
  const TStackDescription& d = FStackDescription;
  System::WideString name = d.PatientId + L"_" + d.AccessionNumber + L"_" + d.StudyId + L"_" + Widen(d.SeriesNumber);
  // The index of the image shown; a reconstructed plane is no image of the stack, so its
  // picture does not take the index of the image the stack was at (with it, the picture of a
  // plane passed for that image of the stack).
  if (FCurrentImageIndex != -1 && !ReconstructionMode()) name += L"_" + std::to_wstring(FCurrentImageIndex);
  name = KeepNameCharacters(name);
  return name.empty() ? L"image" : name;
}

System::WideString TFrameStackWindow::ExportJobSuffix() const {
  const TStackDescription& d = FStackDescription;
  System::WideString suffix = KeepNameCharacters(d.PatientName);
  auto append = [&suffix](const System::WideString& part) {
    if (!part.empty()) suffix += L"_" + part;
  };
  append(KeepNameCharacters(d.PatientId));
  append(KeepNameCharacters(Widen(d.ModalitiesInStudy)));
  if (!d.AccessionNumber.empty())
    append(KeepNameCharacters(d.AccessionNumber));
  else
    append(KeepNameCharacters(d.StudyId));
  return suffix;
}

namespace {

// While an export form runs a running cine stops; it runs again afterwards when the window
// is still there and nothing stopped it meanwhile. The stop is marked as a pause, so the
// engine's report of it (which comes while the form is open) does not end the frame's cine.
class CinePause {
 public:
  explicit CinePause(TFrameStackWindow& frame)
      : frame_(frame), wasRunning_(!frame.CineStopped() && !frame.CinePaused()) {
    if (wasRunning_) frame_.PauseCine();
  }
  void Resume() {
    if (wasRunning_) frame_.ResumeCine();
  }

 private:
  TFrameStackWindow& frame_;
  bool wasRunning_;
};

}  // namespace

void TFrameStackWindow::tbExportAVIClick(TObject*) {
  CinePause cine(*this);
  if (!RunModalDialog([&] {
        if (OnAviExportForm) OnAviExportForm(this, TExportTarget{FExportAviFolder, AviExportName(), FAutoExport});
      }))
    return;
  cine.Resume();
}

void TFrameStackWindow::tbExportBMPClick(TObject*) {
  CinePause cine(*this);
  // The series or study job runs inside the dialog's scope: its message boxes are modal too.
  const bool windowStays = RunModalDialog([&] {
    if (!OnPictureExportForm) return;
    TPictureExportChoice choice;
    const TExportTarget target{FExportBmpFolder, PictureExportName(), FAutoExport};
    if (!OnPictureExportForm(this, target, ExportJobSuffix(), choice) || FAutoExport || choice.Scope <= 0) return;
    if (!FLife.Alive()) return;  // the window went while the dialog was open
    // The job folder is the dialog's folder under the user's choice; the failed job took out
    // what it wrote there, and the folder goes only when empty, not with everything in it: a
    // job of the same second goes on in the folder of the one before, whose pictures went with
    // it, and a file anyone put there since was deleted too (a link in its place is never
    // followed).
    if (RunSeriesJpegExport(choice)) return;
    std::string folder = choice.Path;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();  // "link/" would follow the link
    if (!folder.empty()) platform::RemoveDirectory(folder);
  });
  if (windowStays) cine.Resume();
}

void TFrameStackWindow::SendAviExportRequest(const void* record, platform::WindowHandle form) {
  if (record == nullptr || form == 0 || FEngineWindow == 0) return;
  platform::CopyDataStruct data{msg::kAviExport, uint32_t(sizeof(msg::AviExportRequest)), record};
  platform::SendMessage(FEngineWindow, platform::kWmCopyData, platform::WParam(form), platform::LParam(&data));
}

void TFrameStackWindow::CancelAviExport() {
  if (FEngineWindow != 0) platform::PostMessage(FEngineWindow, msg::kCancelAviExport, 0, 0);
}

void TFrameStackWindow::RequestExportPicture(platform::WindowHandle form) {
  if (form != 0 && FEngineWindow != 0) platform::PostMessage(FEngineWindow, msg::kPicture, 0, platform::LParam(form));
}

bool TFrameStackWindow::RunSeriesJpegExport(const TPictureExportChoice& choice) {
  // The hourglass over the work area until the job is handed on, however it ends.
  struct Hourglass {
    TgbWorkAreaPanel* panel;
    TCursor saved;
    ~Hourglass() {
      if (panel != nullptr) panel->SetCursor(saved);
    }
  } hourglass{FWorkArea, FWorkArea != nullptr ? FWorkArea->Cursor() : TCursor(0)};
  if (FWorkArea != nullptr) FWorkArea->SetCursor(crHourGlass);
  if (!GetStackNumbers) return false;
  TExportJob job;
  GetStackNumbers(job.Study, job.Series, job.Stack);
  job.Scope = choice.Scope;
  job.Information = tbInfo->Down();
  job.Folder = choice.Path;
  job.Jpeg = choice.Jpeg;
  job.Colour = choice.Colour;
  job.Quality = choice.Jpeg ? choice.Quality : 100;
  if (!OnRunExportJob) {
    Application->MessageBox(L"Export BMP\\JPEG utility cannot be found.", kExportCaption, MB_OK | MB_ICONERROR);
    return false;
  }
  return OnRunExportJob(this, job);
}

void TFrameStackWindow::tbPrintClick(TObject*) {
  if (FEngineWindow == 0 || !dlgPrint) return;
  bool chosen = false;
  if (!RunModalDialog([&] { chosen = dlgPrint->Execute(); }) || !chosen) return;
  std::string name = dlgPrint->PrinterName;
  if (name.empty()) return;
  const std::string pdfPrefix = platform::kPdfPrinterPrefix;
  const bool toPdf = name.rfind(pdfPrefix, 0) == 0;
  if (toPdf && !std::filesystem::path(name.substr(pdfPrefix.size())).is_absolute()) {
    // A bare file name would land in the engine's working folder, the program's own: it goes
    // where exports go, and without such a folder nothing is printed.
    const std::string typed = name.substr(pdfPrefix.size());
    const std::string full = OnPdfFilePath ? OnPdfFilePath(typed) : std::string();
    if (full.empty() || !std::filesystem::path(full).is_absolute()) {
      Application->MessageBox(L"There is no folder for the PDF file " + Widen(typed) + L"; give its full path.",
                              L"Print", MB_OK | MB_ICONERROR);
      return;
    }
    name = pdfPrefix + full;
  }
  msg::PrintRecord record{};
  if (name.size() >= sizeof record.PrinterName) {
    // A cut name would print on another printer or into another file.
    Application->MessageBox(L"The printer name is too long: " + Widen(name), L"Print", MB_OK | MB_ICONERROR);
    return;
  }
  record.Copies = dlgPrint->Copies;
  record.Collate = dlgPrint->Collate ? 1 : 0;
  std::memcpy(record.PrinterName, name.data(), name.size());
  // A PDF file counts as printed when the engine, which has printed when the message returns,
  // wrote it anew: it is there and not the file that was there before.
  const std::filesystem::path pdf = toPdf ? std::filesystem::path(name.substr(pdfPrefix.size())) : std::filesystem::path();
  std::error_code error;
  const auto writtenBefore = toPdf ? std::filesystem::last_write_time(pdf, error) : std::filesystem::file_time_type();
  const bool existedBefore = toPdf && !error;
  platform::CopyDataStruct data{msg::kPrintPicture, uint32_t(sizeof record), &record};
  platform::SendMessage(FEngineWindow, platform::kWmCopyData, platform::WParam(Handle()), platform::LParam(&data));
  if (!toPdf || !OnPrintMessage) return;
  const auto writtenAfter = std::filesystem::last_write_time(pdf, error);
  const bool written = !error && std::filesystem::is_regular_file(pdf, error) && (!existedBefore || writtenAfter != writtenBefore);
  const std::string path = std::filesystem::absolute(pdf, error).lexically_normal().string();
  OnPrintMessage(written ? "Printed to the PDF file " + path : "The PDF file " + path + " could not be printed.");
}
