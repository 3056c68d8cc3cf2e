// The message line's word on a DICOM print handed to the print manager that prints into PDF
// files: where the job's PDF file will be, and, once the print manager has written it, that it
// was printed there. The print manager runs on its own after the hand-over; the workstation
// only looks for its file, on the GUI thread's timer, never waiting for it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace vistrel::print {

// Shows a text on the message line; it must stay callable after the window that asked for the
// print has gone (the main window's message line).
using TMessageLine = std::function<void(const std::string& message)>;

// The folder of the print manager's PDF files, as its "PrintManager.ini" beside the program
// says ([PRINT MANAGER] OutputDIR; "PrintedJobs" beside the program when not set); empty when
// it prints on a printer of the system (Printer set).
std::string PrintManagerPdfFolder(const std::string& program);

class TPrintManagerPdfNotice {
 public:
  // How often and how long the PDF file is looked for after the hand-over.
  static constexpr uint32_t kLookMs = 500;
  static constexpr uint32_t kWatchMs = 10 * 60 * 1000;

  // Notes what the print folder (where the job files go) and the PDF folder hold before a job
  // is written; the folders come from the program's [DICOM PRINT] settings.
  TPrintManagerPdfNotice();
  TPrintManagerPdfNotice(const std::string& printFolder, const std::string& program);

  // After a job was handed over: the job is the one that came into the print folder since.
  // Says "Printing to the PDF file <path>", the first of the job's PDF names that is free now
  // ("<id>.pdf", "<id>-2.pdf", ...: the one the print manager takes unless another file takes
  // it first), then looks for the file every kLookMs: once one of the job's PDF names holds a
  // file that is new since the notice looked, "Printed to the PDF file <that path>"; when the
  // job went without it (the print manager failed it or set it aside), "The PDF file <path>
  // could not be printed."; after kWatchMs
  // the looking ends and nothing is said (the print manager keeps a job it could not print for
  // its next start). Nothing is said for a printer of the system or when no new job is found.
  void Handed(const TMessageLine& messageLine);

 private:
  void Note(const std::string& printFolder, const std::string& program);

  std::filesystem::path FPrintFolder, FPdfFolder;
  std::set<std::string> FJobsBefore;
  std::map<std::string, std::filesystem::file_time_type> FPdfsBefore;
};

}  // namespace vistrel::print
