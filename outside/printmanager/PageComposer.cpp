#include "outside/printmanager/PageComposer.h"

#include <algorithm>

#include "platform/vcl/Printers.h"

namespace outside_print {

TCellRect PictureRect(int pageWidth, int pageHeight, int32_t columns, int32_t rows, int32_t row, int32_t column,
                      int32_t width, int32_t height) {
  const int cellWidth = pageWidth / columns, cellHeight = pageHeight / rows;
  const int margin = std::max(1, std::min(cellWidth, cellHeight) / 40);
  const int spaceWidth = std::max(1, cellWidth - 2 * margin), spaceHeight = std::max(1, cellHeight - 2 * margin);
  const double scale = std::min(double(spaceWidth) / width, double(spaceHeight) / height);
  TCellRect rect;
  rect.Width = std::max(1, int(width * scale));
  rect.Height = std::max(1, int(height * scale));
  rect.X = column * cellWidth + (cellWidth - rect.Width) / 2;
  rect.Y = row * cellHeight + (cellHeight - rect.Height) / 2;
  return rect;
}

TPrintResult PrintJob(const TPrintJob& job, platform::PagePrinter& printer, std::string& error) {
  int32_t page = 0;
  for (const TPlacedImage& placed : PlaceImages(job)) {
    while (page < placed.Page) {
      if (!printer.NewPage()) {
        error = "A new page could not be started.";
        return TPrintResult::PrinterFailed;
      }
      ++page;
    }
    TPicture picture;
    if (!ReadPicture(job.Images[placed.Image].Name, picture, error)) {
      error = job.Images[placed.Image].Name + ": " + error;
      return TPrintResult::PictureUnreadable;
    }
    const TCellRect rect = PictureRect(printer.PageWidth(), printer.PageHeight(), job.Columns, job.Rows, placed.Row,
                                       placed.Column, picture.Width, picture.Height);
    printer.DrawPicture(rect.X, rect.Y, rect.Width, rect.Height, picture.Pixels.data(), picture.Width, picture.Height);
  }
  return TPrintResult::Printed;
}

}  // namespace outside_print
