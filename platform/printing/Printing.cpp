#include "platform/printing/Printing.h"

#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

#include "platform/core/LastError.h"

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
  QPrinter device(QPrinter::HighResolution);
  const std::string prefix = kPdfPrinterPrefix;
  if (printer.compare(0, prefix.size(), prefix) == 0) {
    const std::string path = printer.substr(prefix.size());
    if (path.empty()) {
      SetLastError(err::InvalidName);
      return false;
    }
    device.setOutputFormat(QPrinter::PdfFormat);
    device.setOutputFileName(QString::fromLocal8Bit(path.c_str()));
  } else {
    if (!QPrinterInfo::availablePrinterNames().contains(QString::fromLocal8Bit(printer.c_str()))) {
      SetLastError(err::InvalidPrinterName);
      return false;
    }
    device.setPrinterName(QString::fromLocal8Bit(printer.c_str()));
  }
  device.setCopyCount(copies);
  device.setCollateCopies(collate);
  device.setPageOrientation(width > height ? QPageLayout::Landscape : QPageLayout::Portrait);
  const QImage picture(reinterpret_cast<const uchar*>(pixels), width, height, width * 4, QImage::Format_RGB32);
  QPainter painter;
  if (!painter.begin(&device)) {
    SetLastError(err::OpenFailed);
    return false;
  }
  const QRect page = painter.viewport();
  const double scale = std::min(double(page.width()) / width, double(page.height()) / height);
  const int w = int(width * scale), h = int(height * scale);
  painter.drawImage(QRect(page.x() + (page.width() - w) / 2, page.y() + (page.height() - h) / 2, w, h), picture);
  return painter.end();
}

}  // namespace platform
