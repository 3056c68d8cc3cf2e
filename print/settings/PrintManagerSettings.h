// The print manager's settings file, "PrintManager.ini" beside PrintManager.exe, section
// [PRINT MANAGER]: read by the print manager itself and by the workstation, which names the PDF
// file a DICOM print will become.
#pragma once

#include <string>

namespace vistrel::print {

struct TPrintManagerSettings {
  std::string Printer;    // a printer of the system; empty: a PDF file per job
  std::string OutputDir;  // the PDF folder; "PrintedJobs" beside the program when not set
  std::string LogFile;    // empty: no log
  int IdleSeconds = 5;    // 0 to 3600
};

// The settings in the folder's "PrintManager.ini"; the defaults when it is missing or no file.
TPrintManagerSettings ReadPrintManagerSettings(const std::string& folder);

}  // namespace vistrel::print
