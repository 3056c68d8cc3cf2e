#include "print/dialog/PrintManagerPdfNotice.h"

#include <memory>
#include <optional>
#include <vector>

#include "outside/printmanager/PdfNames.h"
#include "platform/core/Clock.h"
#include "platform/vcl/ExtCtrls.h"
#include "print/settings/PrintManagerSettings.h"
#include "viewer/contextmenu/MenuSettingsIni.h"

namespace fs = std::filesystem;

namespace vistrel::print {

namespace {

std::string Shown(const fs::path& path) {
  std::error_code error;
  return fs::absolute(path, error).lexically_normal().string();
}

// The time of a PDF as the print manager leaves it, a file of its own: never through a link.
std::optional<fs::file_time_type> WriteTime(const fs::path& file) {
  std::error_code error;
  if (!fs::is_regular_file(fs::symlink_status(file, error))) return std::nullopt;
  const fs::file_time_type time = fs::last_write_time(file, error);
  return error ? std::nullopt : std::optional<fs::file_time_type>(time);
}

std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    names.insert(it->path().filename().string());
  return names;
}

using TPdfTimes = std::map<std::string, fs::file_time_type>;

// A PDF of the folder that is new or rewritten since the times were noted: one of the job's PDF
// names (the first by their order) when the job id is given, else the first of any; empty when
// there is none.
fs::path NewPdf(const fs::path& folder, const TPdfTimes& before, const std::string& id) {
  fs::path found;
  int foundNumber = 0;
  for (const std::string& name : NamesIn(folder)) {
    const int number = id.empty() ? int(fs::path(name).extension() == ".pdf") : outside_print::PdfNameNumber(id, name);
    if (number == 0 || (!found.empty() && number >= foundNumber)) continue;
    const std::optional<fs::file_time_type> time = WriteTime(folder / name);
    const auto earlier = before.find(name);
    if (!time || (earlier != before.end() && earlier->second == *time)) continue;
    found = folder / name;
    foundNumber = number;
  }
  return found;
}

// Looks for one job's PDF file on the GUI thread's timer until it is written, the job is gone
// or the time is up.
class TPdfWatch {
 public:
  TPdfWatch(fs::path folder, std::string id, fs::path announced, TPdfTimes before, fs::path job, TMessageLine messageLine)
      : FFolder(std::move(folder)), FId(std::move(id)), FAnnounced(std::move(announced)), FBefore(std::move(before)),
        FJob(std::move(job)), FMessageLine(std::move(messageLine)), FStart(platform::TickCount()), FTimer(nullptr) {
    FTimer.SetInterval(int(TPrintManagerPdfNotice::kLookMs));
    FTimer.OnTimer = [this](TObject*) { Look(); };
  }
  bool Done() const { return FDone; }

 private:
  void Look() {
    std::error_code error;
    // The print manager puts the PDF in place before it removes the job.
    const bool jobGone = !fs::exists(fs::path(FJob).concat(".JOB"), error) && !fs::exists(FJob, error);
    const fs::path written = NewPdf(FFolder, FBefore, FId);
    if (!written.empty()) {
      Finish("Printed to the PDF file " + Shown(written));
    } else if (jobGone) {
      Finish("The PDF file " + Shown(FAnnounced) + " could not be printed.");
    } else if (platform::TickCount() - FStart >= TPrintManagerPdfNotice::kWatchMs) {
      Finish("");
    }
  }
  void Finish(const std::string& message) {
    FTimer.SetEnabled(false);
    FDone = true;
    if (!message.empty() && FMessageLine) FMessageLine(message);
  }

  fs::path FFolder;
  std::string FId;
  fs::path FAnnounced;  // the name said at the hand-over
  TPdfTimes FBefore;    // the PDFs of the folder before the job was written
  fs::path FJob;        // the job folder; its job file is "<folder>.JOB"
  TMessageLine FMessageLine;
  uint32_t FStart;
  bool FDone = false;
  TTimer FTimer;
};

// The watches of the run: never freed at exit, so that no timer outlives the application's
// event loop in a destructor; finished ones go when the next begins.
std::vector<std::unique_ptr<TPdfWatch>>& Watches() {
  static auto* watches = new std::vector<std::unique_ptr<TPdfWatch>>;
  return *watches;
}

}  // namespace

std::string PrintManagerPdfFolder(const std::string& program) {
  const TPrintManagerSettings settings = ReadPrintManagerSettings(fs::path(program).parent_path().string());
  return settings.Printer.empty() ? settings.OutputDir : std::string();
}

TPrintManagerPdfNotice::TPrintManagerPdfNotice() {
  const orn_ini::TanDicomPrintIni settings;
  if (settings.IsValid()) Note(settings.GetTempDir(), settings.GetPrintManager());
}

TPrintManagerPdfNotice::TPrintManagerPdfNotice(const std::string& printFolder, const std::string& program) {
  Note(printFolder, program);
}

void TPrintManagerPdfNotice::Note(const std::string& printFolder, const std::string& program) {
  if (printFolder.empty() || program.empty()) return;
  const std::string pdfs = PrintManagerPdfFolder(program);
  if (pdfs.empty()) return;
  FPrintFolder = printFolder;
  FPdfFolder = pdfs;
  FJobsBefore = NamesIn(FPrintFolder);
  for (const std::string& name : NamesIn(FPdfFolder))
    if (fs::path(name).extension() == ".pdf")
      if (const auto time = WriteTime(FPdfFolder / name)) FPdfsBefore[name] = *time;
}

void TPrintManagerPdfNotice::Handed(const TMessageLine& messageLine) {
  if (FPdfFolder.empty() || !messageLine) return;
  // The new job: its job file, or only its folder when the print manager took the file already.
  std::string id;
  for (const std::string& name : NamesIn(FPrintFolder)) {
    if (FJobsBefore.count(name)) continue;
    std::error_code error;
    const fs::path path = FPrintFolder / name;
    if (path.extension() == ".JOB") {
      id = path.stem().string();
      break;
    }
    if (id.empty() && fs::is_directory(fs::symlink_status(path, error))) id = name;
  }
  if (id.empty()) {
    // The print manager was quicker: the job is printed and gone. Its PDF is the one written since.
    const fs::path written = NewPdf(FPdfFolder, FPdfsBefore, "");
    if (!written.empty()) messageLine("Printed to the PDF file " + Shown(written));
    return;
  }
  // The name the print manager will take: the first of the job's PDF names that is free now.
  fs::path pdf = outside_print::FirstFreePdfName(FPdfFolder, id);
  if (pdf.empty()) pdf = FPdfFolder / outside_print::PdfName(id, 1);  // all taken: the job waits
  messageLine("Printing to the PDF file " + Shown(pdf));
  std::vector<std::unique_ptr<TPdfWatch>>& watches = Watches();
  std::erase_if(watches, [](const std::unique_ptr<TPdfWatch>& watch) { return watch->Done(); });
  watches.push_back(std::make_unique<TPdfWatch>(FPdfFolder, id, pdf, FPdfsBefore, FPrintFolder / id, messageLine));
}

}  // namespace vistrel::print
