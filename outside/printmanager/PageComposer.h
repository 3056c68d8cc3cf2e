// Lays a job's pictures out on printer pages: the page split into the job's matrix of cells
// with a margin, each picture scaled into its cell keeping its proportions and centred.
#pragma once

#include <string>

#include "outside/printjobs/PrintJob.h"

namespace platform {
class PagePrinter;
}

namespace outside_print {

struct TCellRect {
  int X = 0, Y = 0, Width = 0, Height = 0;
};

// The rectangle of a picture of width x height scaled into cell (row, column) of a page.
TCellRect PictureRect(int pageWidth, int pageHeight, int32_t columns, int32_t rows, int32_t row, int32_t column,
                      int32_t width, int32_t height);

// Prints every page of the job (without ending the document); otherwise why not, with `error`:
// a picture cannot be read (the job cannot be printed) or the printer failed (a later try may).
enum class TPrintResult { Printed, PictureUnreadable, PrinterFailed };
TPrintResult PrintJob(const TPrintJob& job, platform::PagePrinter& printer, std::string& error);

}  // namespace outside_print
