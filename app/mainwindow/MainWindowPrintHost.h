// The main window as its DICOM print commands and its print wizard see it: the cells of its
// client area with the print side of their stack windows, the maximised and active cell, and
// the error shown when Show Composer finds no composer.
#pragma once

#include <vector>

#include "print/commands/MainWindowPrintCommands.h"
#include "print/jobs/JobWriters.h"

namespace vistrel_main {

class TFormApplication;

class TMainWindowPrintHost : public vistrel::iPRINT_COMMAND_HOST, public vistrel::print::iPRINT_CLIENT_AREA {
 public:
  explicit TMainWindowPrintHost(TFormApplication& form) : FForm(form) {}

  // iPRINT_APP_OWNER
  bool HasClientArea() const override;
  std::vector<vistrel::iPRINT_STACK_OWNER*> PrintScope() override;
  vistrel::iPRINT_STACK_OWNER* ChosenPrintWindow() override;
  vistrel::print::iPRINT_CLIENT_AREA& PrintClientArea() override { return *this; }
  app::TResourceInitialization* PrintResources() override;
  double GuiScaleFactor() const override;

  // iPRINT_COMMAND_HOST
  int32_t CellCount() const override;
  int32_t MaximizedCellIndex() const override;
  int32_t ActiveCellIndex() const override;
  vistrel::iPRINT_STACK_OWNER* CellPrintWindow(int32_t index) override;
  bool ActiveWindowShowsMpr() override;
  void ShowNoComposerError() override;

  // iPRINT_CLIENT_AREA
  int32_t Columns() const override;
  int32_t Rows() const override;
  int32_t ColumnGranularity() const override;
  int32_t RowGranularity() const override;
  vistrel::print::iPRINT_WINDOW* CellWindow(int32_t index) override;

 private:
  TFormApplication& FForm;
};

}  // namespace vistrel_main
