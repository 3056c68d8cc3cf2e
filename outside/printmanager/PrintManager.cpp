// PrintManager.exe, the print manager: started as `PrintManager.exe "<job file>" <session> end`,
// it prints every job file it finds in the job file's folder (the print folder), one after the
// other and also those that arrive while it runs, then removes each job it finished. A job it
// cannot take (unreadable, an id that is no plain file name) is set aside into the
// rejected-jobs folder beside the jobs; a job whose PDF or printer failed stays for the next
// start. It ends when no job came for a while. Only one runs at a time for a print folder, the
// one that holds that folder's named event: a second start for the folder ends at once, since
// the holder looks for jobs again after that start (below).
//
// Its own "PrintManager.ini" beside it, section [PRINT MANAGER]: Printer (a system printer;
// empty: a PDF file per job, "<job id>.pdf" or, when that name is taken, "<job id>-2.pdf", ...),
// OutputDIR (the folder of the PDF files; default "PrintedJobs" beside the program), IdleSeconds
// (how long it waits for a new job, default 5), LogFile.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "outside/printjobs/PrintJob.h"
#include "outside/printmanager/PageComposer.h"
#include "outside/printmanager/PdfNames.h"
#include "platform/com/Library.h"
#include "platform/files/AppendToLog.h"
#include "platform/files/FileOperations.h"
#include "platform/files/OpenFileLimit.h"
#include "platform/files/WriterJournal.h"
#include "platform/process/Process.h"
#include "platform/process/CommandLine.h"
#include "platform/process/Event.h"
#include "platform/core/LastError.h"
#include "platform/text/CForm.h"
#include "platform/vcl/Printers.h"
#include "platform/windows/Application.h"
#include "print/settings/PrintManagerSettings.h"

namespace fs = std::filesystem;

namespace {

using TSettings = vistrel::print::TPrintManagerSettings;

TSettings ReadSettings() {
  return vistrel::print::ReadPrintManagerSettings(fs::path(platform::ModuleFileName()).parent_path().string());
}

void Log(const TSettings& settings, const std::string& line) {
  if (settings.LogFile.empty()) return;
  // One line an entry: paths, ids and readers' messages in it come from the jobs.
  platform::AppendToLog(settings.LogFile, platform::LogLineText(line) + "\n");
}

// Whether a job id can name the PDF: a plain file name, nothing that leads out of the folder.
bool IsPlainFileName(const std::string& id) {
  if (id.empty() || id.size() > 200 || id == "." || id == "..") return false;
  return std::none_of(id.begin(), id.end(), [](char c) { return c == '/' || c == '\\' || (c >= 0 && c < 0x20); });
}

// A text from a job as the log shows it: at most 200 bytes, never cut inside a UTF-8 character
// (Log shows its control characters escaped).
std::string Shown(const std::string& text) {
  if (text.size() <= 200) return text;
  size_t end = 200;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end) + "...";
}

// What became of a job.
enum class TJobOutcome {
  Printed,   // done: the job goes
  Failed,    // it can never be printed (a picture cannot be read): logged, the job goes
  SetAside,  // it cannot be taken (unreadable, a bad id): moved to the rejected-jobs folder
  Kept,      // the PDF or the printer failed: the job stays for the next start
};

TJobOutcome SetAside(const TSettings& settings, const std::string& jobFile, const std::string& reason) {
  std::string refusal;
  const std::string moved = outside_print::RejectJob(jobFile, reason, &refusal);
  if (!refusal.empty()) {
    // Kept, not tried again in this run: it is met again at the next start.
    Log(settings, jobFile + ": " + reason + " " + refusal);
    return TJobOutcome::Kept;
  }
  Log(settings, jobFile + ": " + reason + (moved.empty() ? " The job was removed." : " The job was set aside as " + moved + "."));
  return TJobOutcome::SetAside;
}

TJobOutcome Keep(const TSettings& settings, const std::string& jobFile, const std::string& why) {
  Log(settings, jobFile + ": not printed: " + why + " The job is kept and tried again at the next start.");
  return TJobOutcome::Kept;
}

// Prints one job (`job` gets it as read). A PDF is written unnamed in the PDF folder and takes
// the first free PDF name of the job only when whole and on the disk, by a link that never
// replaces: any name that is there (a file, a folder, a link, also a dangling one, also one
// another process made a moment ago) is passed over, so nothing present is replaced or followed
// and the PDF of an earlier job of the same id stays.
TJobOutcome PrintOne(const TSettings& settings, const std::string& jobFile, outside_print::TPrintJob& job) {
  std::string error;
  if (!outside_print::ReadPrintJob(jobFile, job, error)) return SetAside(settings, jobFile, error);
  const std::string id = job.Id.empty() ? fs::path(jobFile).stem().string() : job.Id;
  if (!IsPlainFileName(id)) return SetAside(settings, jobFile, "The job id \"" + Shown(id) + "\" is not a plain file name.");
  const std::string allTaken = "the PDF names " + outside_print::PdfName(id, 1) + " to " +
                               outside_print::PdfName(id, outside_print::kPdfNameTries) + " in " + settings.OutputDir +
                               " are all taken.";
  std::unique_ptr<platform::PagePrinter> printer;
  if (settings.Printer.empty()) {
    std::error_code fileError;
    fs::create_directories(settings.OutputDir, fileError);
    if (fileError)
      return Keep(settings, jobFile, "the folder " + settings.OutputDir + " cannot be made: " + platform::ErrorTextC(fileError.value()) + ".");
    // A free name is looked for before anything is written: a PDF made only to find every name
    // taken is wasted work.
    if (outside_print::FirstFreePdfName(settings.OutputDir, id).empty()) return Keep(settings, jobFile, allTaken);
    printer = platform::PagePrinter::OpenNewPdf(
        [&](int n) { return (fs::path(settings.OutputDir) / outside_print::PdfName(id, n)).string(); },
        outside_print::kPdfNameTries, false, error);
  } else {
    printer = platform::PagePrinter::Open("", settings.Printer, false, error);
  }
  if (!printer) return Keep(settings, jobFile, error);
  const outside_print::TPrintResult printed = outside_print::PrintJob(job, *printer, error);
  if (printed != outside_print::TPrintResult::Printed) {
    printer->Abandon();  // no PDF of a job that did not print whole
    if (printed != outside_print::TPrintResult::PictureUnreadable) return Keep(settings, jobFile, error);
    Log(settings, jobFile + ": " + error);
    return TJobOutcome::Failed;
  }
  std::string endError;
  if (!printer->End(&endError)) {
    return Keep(settings, jobFile, printer->NoFreeName() ? allTaken : endError);
  }
  const std::string pdf = printer->PdfPath();
  Log(settings, jobFile + ": printed" + (pdf.empty() ? "" : " to " + pdf));
  return TJobOutcome::Printed;
}

// The name of the single-instance event of a print folder: one print manager per folder, so
// that a start that meets a running one leaves its job to a manager that looks in its folder.
// The folder goes in as a hash (FNV-1a), since a name has to fit in a file name.
std::string InstanceName(const std::string& folder) {
  std::error_code error;
  fs::path path = fs::weakly_canonical(fs::absolute(folder, error), error);
  if (error) path = folder;
  uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : path.string()) hash = (hash ^ c) * 1099511628211ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return std::string("VistrelPrintManager-") + hex;
}

// The single-instance event when this process is now its only holder, else null.
std::unique_ptr<platform::Event> TakeInstance(const std::string& name) {
  auto instance = platform::Event::Create(true, false, name);
  if (!instance || platform::GetLastError() == platform::err::AlreadyExists) return nullptr;
  return instance;
}

}  // namespace

int main(int argc, char** argv) {
  // Descriptors enough for a save or a settling of thousands of files (OpenFileLimit.h).
  platform::RaiseOpenFileLimit();
  // What writers of ours that were killed left, and nothing else (platform/files/WriterJournal.h).
  platform::RemoveEndedWritersTemporaries();
  platform::Application app(argc, argv, platform::Application::OffscreenText{});
  if (argc < 2) return 2;
  const std::string folder = fs::path(argv[1]).parent_path().string();
  const std::string instanceName = InstanceName(folder);
  std::unique_ptr<platform::Event> instance = TakeInstance(instanceName);
  if (!instance) return 0;
  const TSettings settings = ReadSettings();
  // Jobs whose PDF or printer failed in this run: not tried again until the next start.
  std::set<std::string> kept;
  auto newJobs = [&] {
    std::vector<std::string> jobs;
    for (const std::string& job : outside_print::FindJobFiles(folder))
      if (!kept.count(job)) jobs.push_back(job);
    return jobs;
  };
  auto idleSince = std::chrono::steady_clock::now();
  for (;;) {
    const std::vector<std::string> jobs = newJobs();
    for (const std::string& job : jobs) {
      outside_print::TPrintJob read;
      switch (PrintOne(settings, job, read)) {
        case TJobOutcome::Printed:
        case TJobOutcome::Failed:  // removed too, so it is not tried for ever; the log says why
          outside_print::RemoveJob(job, read);
          break;
        case TJobOutcome::Kept:
          kept.insert(job);
          break;
        case TJobOutcome::SetAside:
          break;
      }
    }
    if (!jobs.empty()) idleSince = std::chrono::steady_clock::now();
    if (std::chrono::steady_clock::now() - idleSince > std::chrono::seconds(settings.IdleSeconds)) {
      // Stopping. The event goes first, then one more look: a start that met the event held
      // ended trusting this process to look again, and a start from now on takes the event
      // itself. What the look finds is printed here, unless a new start has taken the event
      // meanwhile; that one prints it.
      instance.reset();
      if (newJobs().empty()) break;
      instance = TakeInstance(instanceName);
      if (!instance) break;
      continue;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return 0;
}
