#include "platform/vcl/Printers.h"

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
#include "platform/files/FileHandle.h"
#include "platform/files/FileIo.h"
#include "platform/files/FileOperations.h"
#include "platform/files/RemoveOnInterrupt.h"
#include "platform/process/Process.h"

namespace platform {

namespace {

// The PDF file, written through the platform's file calls: Qt's own file device drops the
// errors of its writes, its flush and its close, so a full disk would end in a short file taken
// for a whole one. Here the first failure is kept and makes the document fail. The document
// goes into a temporary beside the chosen name (".<name>.<process id>.part", so the print
// manager's start removes one its killed run left) and is renamed over the name only when whole
// and on the disk: a failed print keeps the file that was there, and a symbolic link at the
// name is replaced, never written through.
class PdfFile : public QIODevice {
 public:
  bool Create(const std::string& path) {
    target_ = path;
    for (int attempt = 0; attempt < 16 && handle_ == kInvalidFileHandle; ++attempt) {
      temporary_ = TemporaryName(path, attempt);
      handle_ = CreateFile(temporary_, access::GenericWrite, share::Read, Disposition::CreateNew, 0);
      if (handle_ == kInvalidFileHandle && GetLastError() != err::FileExists) break;
    }
    if (handle_ == kInvalidFileHandle) {
      temporary_.clear();  // another writer's, or none: never removed here
      return false;
    }
    std::string full;
    interruptSlot_ = RemoveOnInterrupt(FullPath(temporary_, &full) ? full : temporary_);
    return open(QIODevice::WriteOnly);
  }
  // Writes what is buffered, the file's data to the disk, and closes it; then, with `publish`,
  // renames it over the chosen name. False with the reason when any write so far or the rename
  // failed; the temporary is then removed.
  bool Finish(bool publish, std::string& error) {
    bool ok = WriteBuffer();
    if (ok && publish && !FlushFileBuffers(handle_)) Fail();
    if (handle_ != kInvalidFileHandle && !CloseFile(handle_) && !failed_) Fail();
    handle_ = kInvalidFileHandle;
    QIODevice::close();
    if (!failed_ && publish) {
      if (MoveFile(temporary_, target_, move_flags::ReplaceExisting)) {
        const size_t slash = target_.rfind('/');
        FlushFolder(slash == std::string::npos ? "." : target_.substr(0, slash + 1));
        Forget();
      } else {
        Fail();
      }
    }
    Discard();
    if (failed_) {
      std::string reason = SystemMessage(failure_);
      while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) reason.pop_back();
      error = "The file could not be written (" + (reason.empty() ? "error " + std::to_string(failure_) : reason) + ").";
    }
    return !failed_ && publish;
  }
  ~PdfFile() override {
    if (handle_ != kInvalidFileHandle) CloseFile(handle_);
    handle_ = kInvalidFileHandle;
    Discard();
  }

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
  static constexpr size_t kMaxFileNameLength = 255;
  // A name another writer of this process holds (or an ended process of the same id left)
  // is followed by numbered ones: ".<name>.<process id>.<n>.part".
  static std::string TemporaryName(const std::string& target, int attempt) {
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = target.substr(folder.size());
    // Appended piece by piece: gcc 12 warns (-Wrestrict) about "text" + number inlined.
    std::string tail = std::string(".").append(std::to_string(CurrentProcessId()));
    if (attempt > 0) tail.append(".").append(std::to_string(attempt));
    tail.append(".part");
    // A name near the limit would make the temporary's too long: a short one of its own.
    return folder + (1 + name.size() + tail.size() > kMaxFileNameLength ? ".vt" : "." + name) + tail;
  }
  void Fail() {
    if (!failed_) failure_ = GetLastError();
    failed_ = true;
  }
  // The temporary is no longer this writer's to remove (renamed, or removed).
  void Forget() {
    temporary_.clear();
    KeepOnInterrupt(interruptSlot_);
    interruptSlot_ = -1;
  }
  void Discard() {
    if (!temporary_.empty()) DeleteFile(temporary_);
    Forget();
  }
  bool WriteBuffer() {
    for (size_t done = 0; !failed_ && done < buffer_.size();) {
      uint32_t moved = 0;
      const uint32_t count = uint32_t(std::min<size_t>(buffer_.size() - done, 1u << 30));
      if (!WriteFile(handle_, buffer_.data() + done, count, &moved, nullptr) || moved == 0) Fail();
      done += moved;
    }
    buffer_.clear();
    return !failed_;
  }
  FileHandle handle_ = kInvalidFileHandle;
  std::string target_, temporary_;
  int interruptSlot_ = -1;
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
    if (!impl->file->Create(pdfPath)) {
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

}  // namespace platform
