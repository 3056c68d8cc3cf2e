// The main window's DICOM print commands behind its drop-down print button: Print Screen,
// Show Composer, Add Image, Add Page, Mark First / Add Range and Add Stack. Each picks the job
// writer or the print dialog the client area's state calls for; the radio item of the last
// command is what the button repeats. The main window supplies its cells and windows through
// iPRINT_COMMAND_HOST and mirrors Checked() and the visibility into its menu items.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "print/dialog/DicomPrintDialogWrappers.h"
#include "print/jobs/CancelFlags.h"
#include "viewer/contextmenu/MenuSettingsIni.h"

namespace vistrel {

class iPRINT_COMMAND_HOST : public iPRINT_APP_OWNER {
 public:
  virtual int32_t CellCount() const = 0;
  virtual int32_t MaximizedCellIndex() const = 0;  // -1 when none
  virtual int32_t ActiveCellIndex() const = 0;  // -1 when none
  virtual iPRINT_STACK_OWNER* CellPrintWindow(int32_t index) = 0;  // null when the cell holds none
  // The active window shows a reconstruction (its MPR button is down).
  virtual bool ActiveWindowShowsMpr() = 0;
  // "There is no open Composer."
  virtual void ShowNoComposerError() = 0;
};

enum class TPrintCommand { PrintScreen, ShowComposer, AddImage, AddPage, AddRange, AddStack };

// The writers and outside effects the commands use; tests put recorders in.
struct TPrintCommandActions {
  std::function<bool(print::iPRINT_WINDOW&)> printScreenJob = print::WritePrintScreenJob;
  std::function<bool(print::iPRINT_WINDOW&, const std::string&)> windowJob = print::WriteWindowJob;
  std::function<bool(print::iPRINT_CLIENT_AREA&)> composerJob = print::WriteComposerJob;
  // Runs a prepared dialog (the wizard, modal).
  std::function<void(iDICOM_PRINT_DIALOG_WRAPPER& dialog, bool autoContinue)> execute =
      [](iDICOM_PRINT_DIALOG_WRAPPER& dialog, bool autoContinue) { dialog.Execute(autoContinue); };
  // Brings a running composer to the front; false when none runs.
  std::function<bool()> activateComposer;
  std::function<bool()> composerRunning;
  // Whether the [COMPOSER] settings are valid, read afresh at each call.
  std::function<bool()> composerSettingsValid = [] { return orn_ini::TanComposerIni().IsValid(); };
  std::function<void()> clearCancel = [] { print::PrintCancelFlag(0); };
};

class TanMainWindowPrintCommands {
 public:
  TanMainWindowPrintCommands(iPRINT_COMMAND_HOST& host, TPrintCommandActions actions = {});

  // Set-up from the settings: Print Screen with [DICOM PRINT], the composer items with [COMPOSER].
  void Configure(bool dicomPrintValid, bool composerValid);
  bool Visible(TPrintCommand command) const { return visible_[Index(command)]; }
  bool Enabled(TPrintCommand command) const { return enabled_[Index(command)]; }
  TPrintCommand Checked() const { return checked_; }
  int32_t FirstImageOfRange() const { return firstImageOfRange_; }

  // The button: repeats the checked command (Print Screen when it cannot run).
  void Repeat();
  // Before the menu opens: Add Range and Add Stack only with valid [COMPOSER] settings (read
  // again at each opening) and without a reconstruction, Show Composer only while a composer
  // runs.
  void UpdateMenu();
  void Run(TPrintCommand command);
  void PrintScreen();
  void ShowComposer();
  void AddImage();
  void AddPage();
  void MarkFirstImageOfRange();
  void AddRange();
  void AddStack();
  // A stack window's own print button: its wizard on the current view, continuing by itself.
  void PrintStack(iPRINT_STACK_OWNER& window);
  // A stack window's Add Image item: the active cell's image to the composer, whatever is
  // maximised (the radio check stays).
  void AddActiveImage();

 private:
  static size_t Index(TPrintCommand c) { return static_cast<size_t>(c); }
  iPRINT_STACK_OWNER* ActiveWindow();
  iPRINT_STACK_OWNER* MaximizedWindow();
  void RunAppDialog(bool preview);

  iPRINT_COMMAND_HOST& host_;
  TPrintCommandActions actions_;
  std::array<bool, 6> visible_{};
  std::array<bool, 6> enabled_{true, true, true, true, true, true};
  TPrintCommand checked_ = TPrintCommand::PrintScreen;
  int32_t firstImageOfRange_ = 0;
};

}  // namespace vistrel
