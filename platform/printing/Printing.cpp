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
                  int height) {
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
  const double scale = std::min(double(page->PageWidth()) / width, double(page->PageHeight()) / height);
  const int w = int(width * scale), h = int(height * scale);
  page->DrawPicture((page->PageWidth() - w) / 2, (page->PageHeight() - h) / 2, w, h, pixels, width, height, false);
  return page->End();
}

}  // namespace platform
