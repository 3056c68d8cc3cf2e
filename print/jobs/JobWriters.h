// The job writers: each makes a job folder below the composer's or the print manager's root,
// has the stack's engine render into it, writes the job file under its temporary name, gives it
// its final name only when complete, and starts (or reaches) the outside program. A job that
// fails leaves nothing behind; a page job hands each page over as soon as it is written.
#pragma once

#include <cstdint>
#include <string>

#include "print/dialog/DicomPrintDialogInterfaces.h"
#include "print/receive/PrintWindow.h"

namespace vistrel::print {

// What the page writers need of the main window's client area.
class iPRINT_CLIENT_AREA {
 public:
  virtual int32_t Columns() const = 0;
  virtual int32_t Rows() const = 0;
  // The number of monitors the matrix spans (columns), and 1 (rows).
  virtual int32_t ColumnGranularity() const = 0;
  virtual int32_t RowGranularity() const = 0;
  virtual int32_t CellCount() const = 0;
  virtual int32_t ActiveCellIndex() const = 0;  // -1 when none
  // The stack window of a cell; null when the cell holds none.
  virtual iPRINT_WINDOW* CellWindow(int32_t index) = 0;
  virtual ~iPRINT_CLIENT_AREA() = default;
};

bool WritePrintScreenJob(iPRINT_WINDOW& window);
bool WriteWindowJob(iPRINT_WINDOW& window, const std::string& type);
bool WriteComposerJob(iPRINT_CLIENT_AREA& area);
bool RunPrintManagerJob(iPRINT_WINDOW& window, iDICOM_PRINT_DIALOG_WRAPPER& dialog);
bool RunComposerPreviewImageJob(iPRINT_WINDOW& window, iDICOM_PRINT_DIALOG_WRAPPER& dialog);
bool WriteComposerPrintJob(iPRINT_CLIENT_AREA& area, iDICOM_PRINT_DIALOG_WRAPPER& dialog);
bool WriteComposerPreviewJob(iPRINT_CLIENT_AREA& area, iDICOM_PRINT_DIALOG_WRAPPER& dialog);
// Raises the print cancel flag, which the running job's waits see; returns it.
uint8_t CancelPrint();

// The print manager's command: its program and the job file in double quotes, the session
// number (-1 in stand-alone mode) and "end".
std::string PrintManagerCommand(const std::string& program, const std::string& jobFile, int64_t session);

}  // namespace vistrel::print
