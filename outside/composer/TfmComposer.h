// The composer's window: a bar with the previous and next page buttons, Print and the status
// line, and the page shown below it (an A4 sheet with the job's pictures and their corner
// notes). A timer watches the workstation's events and scans the root for new jobs. The window
// is shown by ACTIVATE, not by its construction nor by a job: the workstation activates the
// composer when it wants the user to see a job.
#pragma once

#include <functional>
#include <string>

#include "outside/composer/ComposerEvents.h"
#include "outside/composer/ComposerPages.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace outside_print {

class TfmComposer : public TForm {
 public:
  TfmComposer(const std::string& root, const std::string& id);
  // Whether the run's events were opened (the workstation can ask, activate and close it).
  bool HasEvents() const { return FHasEvents; }

 private:
  TButton* Button(const wchar_t* caption, int left, int width, std::function<void()> action);
  // Answers the workstation's events, then takes new jobs (showing the newest job's first page).
  void Watch();
  void Go(int step);
  void ShowStatus();
  void PaintPage();
  void PrintPages();

  TComposerPages FPages;
  std::string FRoot;
  TComposerEvents FEvents;
  bool FHasEvents = false;
  int FCurrent = 0, FPrints = 0;
  std::string FLastPdf;  // the PDF file of the last print, empty when it went to a printer
  TPanel* pnlTop = nullptr;
  TButton *bPrevious = nullptr, *bNext = nullptr, *bPrint = nullptr;
  TLabel* lblPage = nullptr;
  TPaintBox* pbPage = nullptr;
  TTimer* tmWatch = nullptr;
};

}  // namespace outside_print
