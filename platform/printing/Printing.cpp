/*
 * Lists the system's printers through Qt, and lays a picture out on a page that goes to a printer
 * or into a PDF file. PrintPicture settles its arguments and the target before it opens the page,
 * so a refused call leaves no file behind. The header lines then push the top edge down, and the
 * picture is scaled into the room that remains.
 */
#include "platform/printing/Printing.h"

#include <QPrinterInfo>

#include <algorithm>

#include "platform/core/LastError.h"
#include "platform/vcl/Printers.h"

namespace platform {

std::vector<std::string> PrinterNames() {
  std::vector<std::string> names;
  const QString standard = QPrinterInfo::defaultPrinterName();
  if (!standard.isEmpty()) names.push_back(standard.toStdString());
  for (const QString& name : QPrinterInfo::availablePrinterNames())
    if (name != standard) names.push_back(name.toStdString());
  return names;
}

bool PrintPicture(const std::string& printer, int copies, bool collate, const uint32_t* pixels, int width,
                  int height, const std::vector<std::string>& header) {
  if (pixels == nullptr || width <= 0 || height <= 0 || copies < 1) {
    SetLastError(err::InvalidParameter);
    return false;
  }
  std::string pdf;
  const std::string prefix = kPdfPrinterPrefix;
  if (printer.compare(0, prefix.size(), prefix) == 0) {
    pdf = printer.substr(prefix.size());
    if (pdf.empty()) {
      SetLastError(err::InvalidName);
      return false;
    }
  } else if (!QPrinterInfo::availablePrinterNames().contains(QString::fromLocal8Bit(printer.c_str()))) {
    SetLastError(err::InvalidPrinterName);
    return false;
  }
  // The page printer opens the PDF file or the printer; the picture fills its page, centred.
  std::string error;
  const auto page = PagePrinter::Open(pdf, pdf.empty() ? printer : std::string(), width > height, error, copies, collate);
  if (!page) {
    SetLastError(err::OpenFailed);
    return false;
  }
  // The header in 9-point lines, each on one line of its own.
  const int line = std::max(8, page->Resolution() * 9 / 72);
  int top = 0;
  for (std::string text : header) {
    // A line break inside an entry would split it, so control characters become blanks. Bytes from
    // 0x80 up are negative where char is signed; c >= 0 spares them.
    std::replace_if(text.begin(), text.end(), [](char c) { return c >= 0 && c < 0x20; }, ' ');
    page->DrawText(0, top, line, text);
    top += line * 5 / 4;
  }
  if (!header.empty()) top += line / 2;
  const int room = std::max(1, page->PageHeight() - top);
  // The smaller ratio fits both sides: 64 x 32 pixels in a room of 640 x 1000 give min(10, 31.25)
  // = 10, hence 640 x 320.
  const double scale = std::min(double(page->PageWidth()) / width, double(room) / height);
  const int w = std::max(1, int(width * scale)), h = std::max(1, int(height * scale));
  page->DrawPicture((page->PageWidth() - w) / 2, top + (room - h) / 2, w, h, pixels, width, height, false);
  return page->End();
}

}  // namespace platform
