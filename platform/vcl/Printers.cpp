#include "platform/vcl/Printers.h"

#include <sys/stat.h>

#include <algorithm>

#include <QFont>
#include <QIODevice>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/core/LastError.h"
#include "platform/core/SystemMessage.h"
#include "platform/files/SafeFileWrite.h"

namespace platform {

namespace {

// The PDF file, written through the platform's file calls: Qt's own file device drops the
// errors of its writes, its flush and its close, so a full disk would end in a short file taken
// for a whole one. Here the first failure is kept and makes the document fail. The document
// goes into an unnamed temporary in the chosen folder (SafeFileWrite) and takes the chosen name
// only when whole and on the disk: a failed print keeps the file that was there, and a symbolic
// link at the name is replaced, never written through.
class PdfFile : public QIODevice {
 public:
  // A file at `path`; with nameOf, a new file at the first free of its names, from `path` on.
  bool Create(const std::string& path, std::function<std::string(int)> nameOf = nullptr, int tries = 1) {
    nameOf_ = std::move(nameOf);
    tries_ = tries;
    file_ = std::make_unique<SafeFileWrite>(
        path, nameOf_ ? SafeFileWrite::Existing::NeverReplace : SafeFileWrite::Existing::Replace);
    if (!file_->CreateClosed()) return false;
    return open(QIODevice::WriteOnly);
  }
  // Writes what is buffered, then, with `publish`, flushes the file to the disk and gives it
  // its name. False with the reason when any write so far or the naming failed; the temporary
  // is then removed.
  bool Finish(bool publish, std::string& error) {
    WriteBuffer();
    QIODevice::close();
    if (!failed_ && publish) Publish();
    file_.reset();  // an uncommitted temporary goes with it
    if (failed_) {
      std::string reason = SystemMessage(failure_);
      while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) reason.pop_back();
      error = "The file could not be written (" + (reason.empty() ? "error " + std::to_string(failure_) : reason) + ").";
    }
    return !failed_ && publish;
  }
  const std::string& Path() const { return path_; }
  bool NoFreeName() const { return noFreeName_; }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    if (failed_) return -1;
    buffer_.append(data, size_t(size));
    if (buffer_.size() >= kBufferBytes && !WriteBuffer()) return -1;
    return size;
  }

 private:
  static constexpr size_t kBufferBytes = 1 << 16;
  void Fail() {
    if (!failed_) failure_ = GetLastError();
    failed_ = true;
  }
  // The name the file takes: the chosen one, or the first of the names where nothing stands.
  // A name something stands at is passed over without a commit, each of which would flush the
  // file again.
  void Publish() {
    for (int n = 1; n <= tries_; ++n) {
      if (n > 1 && !file_->Retarget(nameOf_(n))) break;
      const std::string target = file_->Target();
      struct stat st {};
      if (nameOf_ && n < tries_ && ::lstat(target.c_str(), &st) == 0) continue;
      if (file_->Commit()) {
        path_ = target;
        return;
      }
      if (!nameOf_ || GetLastError() != err::FileExists) break;
      noFreeName_ = n == tries_;
    }
    Fail();
  }
  bool WriteBuffer() {
    if (!failed_ && !buffer_.empty() && !file_->Write(buffer_)) Fail();
    buffer_.clear();
    return !failed_;
  }
  std::unique_ptr<SafeFileWrite> file_;
  std::function<std::string(int)> nameOf_;
  int tries_ = 1;
  std::string path_;
  bool noFreeName_ = false;
  std::string buffer_;
  bool failed_ = false;
  uint32_t failure_ = 0;
};

}  // namespace

struct PagePrinter::Impl {
  QPrinter printer{QPrinter::HighResolution};
  // A PDF document: its file and writer, laid out as the printer would lay it out.
  std::unique_ptr<PdfFile> file;
  std::unique_ptr<QPdfWriter> pdf;
  QPainter painter;
  bool ended = false, ok = true;
  std::string error;
  QPagedPaintDevice& Device() { return pdf ? static_cast<QPagedPaintDevice&>(*pdf) : printer; }
};

std::unique_ptr<PagePrinter> PagePrinter::Open(const std::string& pdfPath, const std::string& printerName,
                                               bool landscape, std::string& error, int copies, bool collate) {
  return Make(pdfPath, printerName, landscape, error, copies, collate, nullptr, 1);
}

std::unique_ptr<PagePrinter> PagePrinter::OpenNewPdf(std::function<std::string(int)> nameOf, int tries, bool landscape,
                                                     std::string& error) {
  const std::string first = nameOf(1);
  return Make(first, std::string(), landscape, error, 1, false, std::move(nameOf), tries);
}

std::unique_ptr<PagePrinter> PagePrinter::Make(const std::string& pdfPath, const std::string& printerName,
                                               bool landscape, std::string& error, int copies, bool collate,
                                               std::function<std::string(int)> nameOf, int tries) {
  auto impl = std::make_unique<Impl>();
  if (!pdfPath.empty()) {
    impl->printer.setOutputFormat(QPrinter::PdfFormat);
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
  if (!pdfPath.empty()) {
    impl->file = std::make_unique<PdfFile>();
    if (!impl->file->Create(pdfPath, std::move(nameOf), tries)) {
      error = "The file \"" + pdfPath + "\" could not be written.";
      return nullptr;
    }
    impl->pdf = std::make_unique<QPdfWriter>(impl->file.get());
    impl->pdf->setResolution(impl->printer.resolution());
    impl->pdf->setPageLayout(impl->printer.pageLayout());
  }
  if (!impl->painter.begin(&impl->Device())) {
    error = pdfPath.empty() ? "The printer could not be opened." : "The file \"" + pdfPath + "\" could not be written.";
    return nullptr;
  }
  return std::unique_ptr<PagePrinter>(new PagePrinter(std::move(impl)));
}

PagePrinter::PagePrinter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

PagePrinter::~PagePrinter() { End(); }

int PagePrinter::PageWidth() const {
  return impl_->printer.pageLayout().paintRectPixels(impl_->printer.resolution()).width();
}
int PagePrinter::PageHeight() const {
  return impl_->printer.pageLayout().paintRectPixels(impl_->printer.resolution()).height();
}
int PagePrinter::Resolution() const { return impl_->printer.resolution(); }

bool PagePrinter::NewPage() { return !impl_->ended && impl_->Device().newPage(); }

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

bool PagePrinter::End(std::string* error) {
  if (!impl_->ended) {
    impl_->ended = true;
    impl_->ok = impl_->painter.end();
    if (!impl_->ok) impl_->error = "The document could not be ended.";
    if (!impl_->pdf && impl_->printer.printerState() == QPrinter::Error) {
      impl_->ok = false;
      impl_->error = "The printer reported an error.";
    }
    if (impl_->file) {
      impl_->pdf.reset();
      std::string fileError;
      // Only a document that ended whole takes the chosen name; a failed write names its reason.
      if (!impl_->file->Finish(impl_->ok, fileError)) {
        impl_->ok = false;
        if (!fileError.empty()) impl_->error = fileError;
      }
    }
  }
  if (error && !impl_->ok) *error = impl_->error;
  return impl_->ok;
}

void PagePrinter::Abandon() {
  if (impl_->ended) return;
  impl_->ended = true;
  impl_->ok = false;
  impl_->error = "The document was abandoned.";
  impl_->painter.end();
  impl_->pdf.reset();
  std::string ignored;
  if (impl_->file) impl_->file->Finish(false, ignored);
}

const std::string& PagePrinter::PdfPath() const {
  static const std::string kNone;
  return impl_->file ? impl_->file->Path() : kNone;
}

bool PagePrinter::NoFreeName() const { return impl_->file && impl_->file->NoFreeName(); }

}  // namespace platform
