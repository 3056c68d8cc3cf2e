#include "platform/vcl/Printers.h"

#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace platform {

struct PagePrinter::Impl {
  QPrinter printer{QPrinter::HighResolution};
  QPainter painter;
  bool ended = false;
};

std::unique_ptr<PagePrinter> PagePrinter::Open(const std::string& pdfPath, const std::string& printerName,
                                               bool landscape, std::string& error, int copies, bool collate) {
  auto impl = std::make_unique<Impl>();
  if (!pdfPath.empty()) {
    impl->printer.setOutputFormat(QPrinter::PdfFormat);
    impl->printer.setOutputFileName(QString::fromStdString(pdfPath));
  } else {
    const QPrinterInfo info = printerName.empty() ? QPrinterInfo::defaultPrinter()
                                                  : QPrinterInfo::printerInfo(QString::fromStdString(printerName));
    if (info.isNull()) {
      error = "The printer \"" + printerName + "\" was not found.";
      return nullptr;
    }
    impl->printer.setPrinterName(info.printerName());
  }
  impl->printer.setCopyCount(copies);
  impl->printer.setCollateCopies(collate);
  impl->printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  if (!impl->painter.begin(&impl->printer)) {
    error = pdfPath.empty() ? "The printer could not be opened." : "The file \"" + pdfPath + "\" could not be written.";
    return nullptr;
  }
  return std::unique_ptr<PagePrinter>(new PagePrinter(std::move(impl)));
}

PagePrinter::PagePrinter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

PagePrinter::~PagePrinter() { End(); }

int PagePrinter::PageWidth() const { return impl_->printer.pageLayout().paintRectPixels(impl_->printer.resolution()).width(); }
int PagePrinter::PageHeight() const {
  return impl_->printer.pageLayout().paintRectPixels(impl_->printer.resolution()).height();
}
int PagePrinter::Resolution() const { return impl_->printer.resolution(); }

bool PagePrinter::NewPage() { return !impl_->ended && impl_->printer.newPage(); }

void PagePrinter::DrawPicture(int x, int y, int w, int h, const uint32_t* pixels, int width, int height, bool smooth) {
  if (impl_->ended || pixels == nullptr || width <= 0 || height <= 0) return;
  const QImage image(reinterpret_cast<const uchar*>(pixels), width, height, width * 4, QImage::Format_ARGB32);
  impl_->painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
  impl_->painter.drawImage(QRect(x, y, w, h), image);
}

void PagePrinter::DrawText(int x, int y, int height, const std::string& utf8) {
  if (impl_->ended) return;
  QFont font = impl_->painter.font();
  font.setPixelSize(std::max(1, height));
  impl_->painter.setFont(font);
  impl_->painter.setPen(Qt::black);
  impl_->painter.drawText(QRect(x, y, PageWidth() - x, height * 2), Qt::AlignLeft | Qt::AlignTop,
                          QString::fromStdString(utf8));
}

bool PagePrinter::End() {
  if (impl_->ended) return true;
  impl_->ended = true;
  return impl_->painter.end();
}

}  // namespace platform
