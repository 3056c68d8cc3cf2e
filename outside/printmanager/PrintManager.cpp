// PrintManager.exe, the print manager: started as `PrintManager.exe "<job file>" <session> end`,
// it prints every job file it finds in the job file's folder (the print folder), one after the
// other and also those that arrive while it runs, then removes each job it finished. It ends
// when no job came for a while. Only one runs at a time, the one that holds the named event: a
// second start ends at once, since the holder looks for jobs again after that start (below).
//
// Its own "PrintManager.ini" beside it, section [PRINT MANAGER]: Printer (a system printer;
// empty: a PDF file per job), OutputDIR (the folder of the PDF files; default "PrintedJobs"
// beside the program), IdleSeconds (how long it waits for a new job, default 5), LogFile.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "outside/printjobs/PrintJob.h"
#include "outside/printmanager/PageComposer.h"
#include "platform/com/Library.h"
#include "platform/process/CommandLine.h"
#include "platform/process/Event.h"
#include "platform/core/LastError.h"
#include "platform/vcl/Printers.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TIniFile.h"
#include "platform/windows/Application.h"

namespace fs = std::filesystem;

namespace {

struct TSettings {
  std::string Printer, OutputDir, LogFile;
  int IdleSeconds = 5;
};

TSettings ReadSettings() {
  TSettings settings;
  const std::string program = platform::ModuleFileName();
  const fs::path folder = fs::path(program).parent_path();
  settings.OutputDir = (folder / "PrintedJobs").string();
  const std::string ini = (folder / "PrintManager.ini").string();
  std::error_code error;
  if (fs::exists(ini, error)) {
    TIniFile file(ini);
    settings.Printer = Trim(file.ReadString("PRINT MANAGER", "Printer", ""));
    const std::string output = Trim(file.ReadString("PRINT MANAGER", "OutputDIR", ""));
    if (!output.empty()) settings.OutputDir = output;
    settings.IdleSeconds = std::clamp(file.ReadInteger("PRINT MANAGER", "IdleSeconds", 5), 0, 3600);
    settings.LogFile = Trim(file.ReadString("PRINT MANAGER", "LogFile", ""));
  }
  return settings;
}

void Log(const TSettings& settings, const std::string& line) {
  if (settings.LogFile.empty()) return;
  std::ofstream(settings.LogFile, std::ios::app) << line << "\n";
}

// Prints one job; the PDF appears under its name only when complete.
bool PrintOne(const TSettings& settings, const std::string& jobFile) {
  outside_print::TPrintJob job;
  std::string error;
  if (!outside_print::ReadPrintJob(jobFile, job, error)) {
    Log(settings, jobFile + ": " + error);
    return false;
  }
  std::string pdf, part;
  std::error_code fileError;
  if (settings.Printer.empty()) {
    fs::create_directories(settings.OutputDir, fileError);
    if (fileError) {
      Log(settings, jobFile + ": the folder " + settings.OutputDir + " cannot be made: " + fileError.message());
      return false;
    }
    pdf = (fs::path(settings.OutputDir) / ((job.Id.empty() ? fs::path(jobFile).stem().string() : job.Id) + ".pdf")).string();
    part = pdf + ".part";
  }
  auto printer = platform::PagePrinter::Open(part, settings.Printer, false, error);
  if (!printer) {
    Log(settings, jobFile + ": " + error);
    return false;
  }
  const bool printed = outside_print::PrintJob(job, *printer, error);
  const bool ended = printer->End();
  if (!printed || !ended) {
    Log(settings, jobFile + ": " + (printed ? "the document could not be written." : error));
    if (!part.empty()) fs::remove(part, fileError);
    return false;
  }
  if (!part.empty()) {
    fs::rename(part, pdf, fileError);
    if (fileError) {
      Log(settings, jobFile + ": " + part + " cannot be renamed to " + pdf + ": " + fileError.message());
      fs::remove(part, fileError);
      return false;
    }
  }
  Log(settings, jobFile + ": printed" + (pdf.empty() ? "" : " to " + pdf));
  return true;
}

// The single-instance event when this process is now its only holder, else null.
std::unique_ptr<platform::Event> TakeInstance() {
  auto instance = platform::Event::Create(true, false, "VistrelPrintManager");
  if (!instance || platform::GetLastError() == platform::err::AlreadyExists) return nullptr;
  return instance;
}

}  // namespace

int main(int argc, char** argv) {
  platform::Application app(argc, argv, platform::Application::OffscreenText{});
  std::unique_ptr<platform::Event> instance = TakeInstance();
  if (!instance) return 0;
  if (argc < 2) return 2;
  const TSettings settings = ReadSettings();
  const std::string folder = fs::path(argv[1]).parent_path().string();
  auto idleSince = std::chrono::steady_clock::now();
  for (;;) {
    const std::vector<std::string> jobs = outside_print::FindJobFiles(folder);
    for (const std::string& job : jobs) {
      PrintOne(settings, job);
      // A job that cannot be printed is removed too, so it is not tried for ever; the log says why.
      outside_print::RemoveJob(job);
    }
    if (!jobs.empty()) idleSince = std::chrono::steady_clock::now();
    if (std::chrono::steady_clock::now() - idleSince > std::chrono::seconds(settings.IdleSeconds)) {
      // Stopping. The event goes first, then one more look: a start that met the event held
      // ended trusting this process to look again, and a start from now on takes the event
      // itself. What the look finds is printed here, unless a new start has taken the event
      // meanwhile; that one prints it.
      instance.reset();
      if (outside_print::FindJobFiles(folder).empty()) break;
      instance = TakeInstance();
      if (!instance) break;
      continue;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return 0;
}
