// Lays a job's pictures out on printer pages: a header naming the patient at the top, below it
// the page split into the job's matrix of cells with a margin, each picture scaled into its cell
// keeping its proportions and centred above a caption line with its image number.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "outside/printjobs/PrintJob.h"

namespace platform {
class PagePrinter;
}

namespace outside_print {

struct TCellRect {
  int X = 0, Y = 0, Width = 0, Height = 0;
};

// The rectangle of a picture of width x height scaled into cell (row, column) of a page, with
// `captionHeight` pixels kept free below the picture in the cell.
TCellRect PictureRect(int pageWidth, int pageHeight, int32_t columns, int32_t rows, int32_t row, int32_t column,
                      int32_t width, int32_t height, int captionHeight = 0);

// The header lines of a page of these pictures: the patient (name, ID, birth date) and the
// study (date, institution) when all pictures share them; when they do not, a line that says so
// and each picture's caption names its own.
std::vector<std::string> PageHeader(const std::vector<const TPictureTexts*>& pictures);
// The caption below a picture: its image number, with its patient and study when the header
// does not name them (`own`).
std::string PictureCaption(const TPictureTexts& texts, bool own);
// Whether the pictures' patient and study texts are all the same (the header can name them).
bool OnePatient(const std::vector<const TPictureTexts*>& pictures);

// A picture of a page: its cell and the picture with its texts. `prepare`, when given, makes the
// picture drawn for the page's picture `index` printed `printedHeight` pixels high (the composer
// draws its corner notes into it).
struct TPagePicture {
  int32_t Row = 0, Column = 0;
  const TPicture* Picture = nullptr;
};
using TPreparePicture = std::function<TPicture(size_t index, int printedHeight)>;

// Prints the current page: its header, then each picture in its cell with its caption.
void PrintPage(platform::PagePrinter& printer, int32_t columns, int32_t rows, const std::vector<TPagePicture>& pictures,
               const TPreparePicture& prepare = {});

// Prints every page of the job (without ending the document); otherwise why not, with `error`:
// a picture cannot be read (the job cannot be printed) or the printer failed (a later try may).
enum class TPrintResult { Printed, PictureUnreadable, PrinterFailed };
TPrintResult PrintJob(const TPrintJob& job, platform::PagePrinter& printer, std::string& error);

}  // namespace outside_print
