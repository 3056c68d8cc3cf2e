/*
 * Draws through Qt for canvases and bitmaps, and converts pictures to and from BMP, JPEG and ICO
 * data. A canvas paints either with a painter bound from outside or with one it opens on its image
 * at the first drawing call. That own painter must be ended before the image's pixels are read,
 * replaced or handed out, so the bitmap methods that do so call Release first, and the next
 * drawing call opens a new one. Font, pen and brush live in the canvas and are applied again by
 * Prepare, so they survive a Release. Loaders decode into a local image or buffer and change their
 * target only once decoding has succeeded.
 */
#include "platform/vcl/Graphics.h"
#include "platform/vcl/JpegEncoding.h"

#include <QBuffer>
#include <QImageReader>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <csetjmp>

#include <jpeglib.h>

#include "platform/files/ReadWholeFile.h"
#include "platform/memory/LittleEndianBytes.h"

namespace {

QColor ToQColor(TColor color) {
  const uint32_t rgb = ColorToRGB(color);
  // Red sits in the low byte and blue in the third, the reverse of Qt's QRgb: 0xFF8000 gives red
  // 0, green 128, blue 255.
  return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

TColor FromQColor(QColor c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

QString ToQString(const System::WideString& text) {
  // The cast holds only while the string's characters are 32 bits wide, as wchar_t is on Linux.
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(text.data()), static_cast<qsizetype>(text.size()));
}

QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

QImage::Format FormatOf(TPixelFormat format) {
  // BGR888 keeps blue first in memory, the order of 24-bit BMP rows, so SaveToBytes can copy rows
  // unchanged. Formats other than pf32bit share it.
  return format == pf32bit ? QImage::Format_ARGB32 : QImage::Format_BGR888;
}

using platform::PutLittleEndian16;
using platform::PutLittleEndian32;

// The character height (em) whose ascent plus descent fill a cell of the given height in this
// face. The face's proportions are measured once at a large size and kept, since every canvas
// preparation asks again.
int CharacterHeightForCell(const QFont& face, int cell) {
  // Guards the map alone. The lock is dropped while a face is measured, so two threads may measure
  // the same one; emplace then keeps the first result.
  static std::mutex guard;
  static std::map<std::pair<QString, int>, double> cellPerCharacter;
  constexpr int kProbe = 200;
  // Bold is bit 0 and italic bit 1, so a bold italic face has key 3. The size is left out because
  // the ratio is taken as the same at every size.
  const auto key = std::make_pair(face.family(), int(face.bold()) | int(face.italic()) << 1);
  double ratio = 0;
  {
    std::lock_guard<std::mutex> lock(guard);
    if (auto found = cellPerCharacter.find(key); found != cellPerCharacter.end()) ratio = found->second;
  }
  // Zero means not found, since stored ratios lie in 0.5..3.
  if (ratio == 0) {
    QFont probe(face);
    probe.setPixelSize(kProbe);
    const QFontMetricsF metrics(probe);
    ratio = (metrics.ascent() + metrics.descent()) / kProbe;
    // Written as a negated range test so that a NaN ratio is caught too.
    if (!(ratio >= 0.5 && ratio <= 3)) ratio = 1;  // a face without usable metrics: draw the cell
    std::lock_guard<std::mutex> lock(guard);
    cellPerCharacter.emplace(key, ratio);
  }
  // With a ratio of 1.2, a cell of 18 gives a character height of 15. The floor of 1 is there
  // because Qt rejects a pixel size of zero.
  return std::max(1, static_cast<int>(std::lround(cell / ratio)));
}

}  // namespace

QFont TFont::ToQFont() const {
  QFont font(QString::fromUtf8(Name.c_str()));
  font.setBold(Style & fsBold);
  font.setItalic(Style & fsItalic);
  font.setUnderline(Style & fsUnderline);
  font.setStrikeOut(Style & fsStrikeOut);
  if (Pitch == fpFixed) font.setFixedPitch(true);
  if (Quality == fqDraft) font.setStyleStrategy(QFont::PreferNoShaping);
  // A negative height is the character's height, Qt's pixel size. A positive one (a negative
  // size, as the font pages give it) is the cell height, the character's plus its leading.
  const int height = Height();
  // Must follow the family, bold and italic settings, which CharacterHeightForCell reads for its
  // key. A height of -12 gives 12 pixels directly, and 0 becomes 1.
  font.setPixelSize(height < 0 ? -height : height > 0 ? CharacterHeightForCell(font, height) : 1);
  return font;
}

// ---- TCanvas ----

TCanvas::TCanvas() = default;

TCanvas::~TCanvas() { Release(); }

// The external painter wins over the image. The result is null when there is neither a painter nor
// a non-empty image, so callers test it before drawing.
QPainter* TCanvas::Painter() {
  if (FExternal) return FExternal;
  if (!FOwnPainter && FImage && !FImage->isNull()) FOwnPainter = std::make_unique<QPainter>(FImage);
  return FOwnPainter.get();
}

// The painter is borrowed: it is never ended or deleted here, and must stay alive while bound.
// Binding null sends drawing back to the image, if one is bound.
void TCanvas::BindPainter(QPainter* painter) {
  Release();
  FExternal = painter;
}

void TCanvas::BindImage(QImage* image) {
  Release();
  FImage = image;
}

// Ends only the canvas's own painter, and does nothing when none is open, so it can be called
// repeatedly.
void TCanvas::Release() {
  if (FOwnPainter) FOwnPainter->end();
  FOwnPainter.reset();
}

// Runs ahead of each outlined shape because Font, Pen and Brush can be changed by callers between
// calls. With fill false, or a brush that is not solid, the interior stays unpainted.
void TCanvas::Prepare(bool fill) {
  QPainter* p = Painter();
  if (!p) return;
  p->setFont(Font.ToQFont());
  if (Pen.Style == psClear) {
    p->setPen(Qt::NoPen);
  } else {
    p->setPen(QPen(QBrush(ToQColor(Pen.Color)), Pen.Width, Pen.Style == psDot ? Qt::DotLine : Qt::SolidLine));
  }
  p->setBrush(fill && Brush.Style == bsSolid ? QBrush(ToQColor(Brush.Color)) : Qt::NoBrush);
}

void TCanvas::FillRect(const TRect& rect) {
  if (QPainter* p = Painter(); p && Brush.Style == bsSolid) p->fillRect(ToQRect(rect), ToQColor(Brush.Color));
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
  Prepare(true);
  // Right and bottom are exclusive, while Qt's outline reaches one pixel past the rectangle's
  // size. Rectangle(0, 0, 10, 10) passes a 9 by 9 QRect, whose one-pixel outline covers pixels 0
  // to 9.
  if (QPainter* p = Painter()) p->drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
}

void TCanvas::Ellipse(int left, int top, int right, int bottom) {
  Prepare(true);
  if (QPainter* p = Painter()) p->drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
}

void TCanvas::RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight) {
  Prepare(true);
  // The corner arguments are the full width and height of the corner ellipse, whereas Qt takes
  // radii, hence the halves.
  if (QPainter* p = Painter())
    p->drawRoundedRect(QRect(left, top, right - left - 1, bottom - top - 1), cornerWidth / 2.0, cornerHeight / 2.0);
}

void TCanvas::LineTo(int x, int y) {
  Prepare(false);
  if (QPainter* p = Painter()) p->drawLine(FPen.x, FPen.y, x, y);
  // The position moves even when there is no painter, so a chain of LineTo calls keeps its course.
  FPen = {x, y};
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
  Prepare(true);
  QPainter* p = Painter();
  if (!p || points.empty()) return;
  QPolygon polygon;
  for (const TPoint& point : points) polygon << QPoint(point.x, point.y);
  p->drawPolygon(polygon);
}

void TCanvas::TextOut(int x, int y, const System::WideString& text) {
  QPainter* p = Painter();
  if (!p) return;
  // Sets the painter's font, which the metrics below are read from. It also sets the outline pen,
  // so the text colour has to be set after it.
  Prepare(true);
  const QString s = ToQString(text);
  QFontMetrics metrics(p->font());
  const QRect box(x, y, metrics.horizontalAdvance(s), metrics.height());
  if (Brush.Style == bsSolid) p->fillRect(box, ToQColor(Brush.Color));
  p->setPen(ToQColor(Font.Color));
  // Qt places text by its baseline; adding the ascent makes y the top of the text.
  p->drawText(x, y + metrics.ascent(), s);
}

TPoint TCanvas::TextExtent(const System::WideString& text) {
  // Measures from Font directly, so it works on a canvas that has no painter.
  QFontMetrics metrics(Font.ToQFont());
  return {metrics.horizontalAdvance(ToQString(text)), metrics.height()};
}

void TCanvas::Draw(int x, int y, TBitmap& bitmap) {
  StretchDraw(Rect(x, y, x + bitmap.Width(), y + bitmap.Height()), bitmap);
}

void TCanvas::StretchDraw(const TRect& rect, TBitmap& bitmap) {
  if (bitmap.Empty()) return;
  // Image() ends the bitmap's own painter, so its drawing is complete before the copy is taken.
  // Changes below go to this copy, because scanLine detaches it from the bitmap's pixels.
  QImage image = bitmap.Image().convertToFormat(QImage::Format_ARGB32);
  if (bitmap.Transparent) {
    // The comparison ignores the alpha byte on both sides; a matching pixel is set to 0, fully
    // transparent.
    const QRgb key = ToQColor(bitmap.TransparentColor()).rgb() & 0xFFFFFF;
    for (int row = 0; row < image.height(); ++row) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
      for (int col = 0; col < image.width(); ++col)
        if ((line[col] & 0xFFFFFF) == key) line[col] = 0;
    }
  } else if (bitmap.PixelFormat() == pf24bit) {
    // A 24-bit bitmap is drawn opaque. A 32-bit one without Transparent skips this and is blended
    // by its own alpha.
    image = image.convertToFormat(QImage::Format_RGB32);
  }
  // The painter is fetched only now because Image() above would have ended it if the bitmap were
  // being drawn onto its own canvas.
  if (QPainter* p = Painter()) p->drawImage(ToQRect(rect), image);
}

TColor TCanvas::Pixel(int x, int y) {
  // Only a bound image can be read; a canvas with just an external painter answers clNone, as does
  // a point outside the image.
  if (!FImage || !FImage->valid(x, y)) return clNone;
  Release();
  return FromQColor(FImage->pixelColor(x, y));
}

// ---- TBitmap ----

TBitmap::TBitmap() : FImage(std::make_unique<QImage>()) { FCanvas.BindImage(FImage.get()); }
// The painter has to end while its image still exists, whatever order the members are destroyed
// in.
TBitmap::~TBitmap() { FCanvas.Release(); }

int TBitmap::Width() const { return FImage->width(); }
int TBitmap::Height() const { return FImage->height(); }

// Resizes while keeping the old pixels at the top left; added area is black, or fully transparent
// at 32 bits. A width or height of zero or less empties the bitmap. The QImage object is assigned
// to rather than replaced, so the canvas's pointer to it stays valid.
void TBitmap::SetSize(int width, int height) {
  FCanvas.Release();
  if (width <= 0 || height <= 0) {
    *FImage = QImage();
    return;
  }
  QImage image(width, height, FormatOf(FFormat));
  image.fill(FFormat == pf32bit ? QColor(0, 0, 0, 0) : QColor(Qt::black));
  if (!FImage->isNull()) {
    QPainter p(&image);
    // Copies alpha along with colour; the default mode would blend the old pixels with the fill
    // instead.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, *FImage);
  }
  *FImage = image;
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
  // The device format is stored as 24-bit, so the rest of the class has only concrete formats to
  // handle.
  if (format == pfDevice) format = pf24bit;
  FCanvas.Release();
  FFormat = format;
  // An empty bitmap just records the format, which the next SetSize uses to create the image.
  if (!FImage->isNull()) *FImage = FImage->convertToFormat(FormatOf(format));
}

TColor TBitmap::TransparentColor() const {
  // Unless the mode is fixed or the bitmap is empty, the bottom left pixel supplies the colour, so
  // drawing over that pixel changes what is transparent.
  if (TransparentMode == tmFixed || FImage->isNull()) return FTransparentColor;
  return FromQColor(FImage->pixelColor(0, FImage->height() - 1));
}

// The pointer goes straight into the image, in blue, green, red order, and a later SetSize,
// SetPixelFormat or Adopt can leave it dangling. A row outside the bitmap gives null.
uint8_t* TBitmap::ScanLine(int y) {
  FCanvas.Release();
  if (y < 0 || y >= Height()) return nullptr;
  return FImage->scanLine(y);
}


TCanvas* TBitmap::Canvas() { return &FCanvas; }

// Ends the canvas's painter because Qt allows one active painter per image. A caller painting on
// the result must finish before the canvas draws again.
QImage& TBitmap::Image() {
  FCanvas.Release();
  return *FImage;
}

void TBitmap::Adopt(const QImage& image) {
  FCanvas.Release();
  // The bitmap's format follows the incoming image: an alpha channel makes it 32-bit, anything
  // else 24-bit.
  FFormat = image.hasAlphaChannel() ? pf32bit : pf24bit;
  *FImage = image.convertToFormat(FormatOf(FFormat));
}

void TBitmap::Assign(const TBitmap& source) {
  FCanvas.Release();
  // The source's open painter has to end as well, so that its drawing is complete in the pixels
  // copied below. This changes no pixel or setting of the source, hence the cast.
  const_cast<TBitmap&>(source).FCanvas.Release();
  FFormat = source.FFormat;
  *FImage = source.FImage->copy();
  Transparent = source.Transparent;
  TransparentMode = source.TransparentMode;
  FTransparentColor = source.FTransparentColor;
}

namespace {

// A BMP file's picture, read by Qt's own BMP reader. Told only the format, Qt's image reader
// first loads every image-format plug-in (GIF, ICO, JPEG) to ask whether it reads that format
// for this data, which the start's first picture paid, although none of them reads BMP: with
// the format taken as named, the BMP reader is the one chosen either way.
bool ReadBmp(const std::vector<uint8_t>& bmpFile, QImage& image) {
  // Wraps the caller's bytes without copying them, so they must outlive the reader; both end
  // within this call.
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bmpFile.data()),
                                            static_cast<qsizetype>(bmpFile.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "BMP");
  reader.setAutoDetectImageFormat(false);
  return reader.read(&image);
}

}  // namespace

bool TBitmap::LoadFromStream(const std::vector<uint8_t>& bmpFile) {
  QImage image;
  if (!ReadBmp(bmpFile, image)) return false;
  // A 32-bit BMP keeps its fourth byte as alpha.
  const bool alpha = bmpFile.size() >= 30 && bmpFile[28] == 32;
  if (alpha && !image.hasAlphaChannel()) image = image.convertToFormat(QImage::Format_ARGB32);
  Adopt(image);
  return true;
}

bool TBitmap::LoadFromFile(const System::AnsiString& path) {
  std::vector<uint8_t> data;
  return platform::ReadWholeFile(path, kMaxPictureFileBytes, data) && LoadFromStream(data);
}

void AppendBmpHeaders(std::vector<uint8_t>& out, int width, int height, int bitsPerPixel) {
  // BMP rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits are 15 bytes, and (15 + 3) &
  // ~3 gives 16.
  const uint32_t stride = (static_cast<uint32_t>(width) * static_cast<uint32_t>(bitsPerPixel / 8) + 3) & ~3u;
  const uint32_t size = stride * static_cast<uint32_t>(height);
  out.push_back('B');
  out.push_back('M');
  // The pixels start at 54, after a 14-byte file header and a 40-byte info header.
  PutLittleEndian32(out, 54 + size);
  PutLittleEndian32(out, 0);
  PutLittleEndian32(out, 54);
  PutLittleEndian32(out, 40);
  PutLittleEndian32(out, static_cast<uint32_t>(width));
  // A positive height declares the bottom row first, so whoever appends the pixels must write them
  // in that order.
  PutLittleEndian32(out, static_cast<uint32_t>(height));
  PutLittleEndian16(out, 1);
  PutLittleEndian16(out, static_cast<uint32_t>(bitsPerPixel));
  PutLittleEndian32(out, 0);
  PutLittleEndian32(out, size);
  PutLittleEndian32(out, 2835);
  PutLittleEndian32(out, 2835);
  PutLittleEndian32(out, 0);
  PutLittleEndian32(out, 0);
}

std::vector<uint8_t> TBitmap::SaveToBytes() {
  FCanvas.Release();
  const int bytes = FFormat == pf32bit ? 4 : 3;
  // Has to agree with the stride in AppendBmpHeaders, or the sizes in the header would not match
  // the data.
  const uint32_t stride = (static_cast<uint32_t>(Width()) * bytes + 3) & ~3u;
  std::vector<uint8_t> out;
  AppendBmpHeaders(out, Width(), Height(), bytes * 8);
  for (int y = Height() - 1; y >= 0; --y) {
    const uint8_t* line = FImage->constScanLine(y);
    out.insert(out.end(), line, line + Width() * bytes);
    // Fills the row up to the stride with zeros: one byte for a 24-bit row of 5 pixels, none at 32
    // bits.
    out.resize(out.size() + (stride - static_cast<uint32_t>(Width() * bytes)), 0);
  }
  return out;
}

// A bitmap resource is a BMP without its 14-byte file header. This builds that header in front of
// the data and leaves the decoding to LoadFromStream.
bool TBitmap::LoadFromResourceName(platform::ResourceModuleHandle module, const System::WideString& name) {
  platform::ResourceHandle resource = platform::FindResource(module, name, platform::rt::Bitmap);
  if (!resource) return false;
  const auto* data = static_cast<const uint8_t*>(platform::LoadResource(module, resource));
  const uint32_t size = platform::SizeofResource(module, resource);
  // The fields read below end at byte 36, within this minimum. They are copied out with memcpy so
  // the data needs no particular alignment.
  if (size < 40) return false;
  uint32_t headerSize, colours;
  uint16_t bits;
  std::memcpy(&headerSize, data, 4);
  std::memcpy(&bits, data + 14, 2);
  std::memcpy(&colours, data + 32, 4);
  if (headerSize < 40 || headerSize > size) return false;
  // Up to 8 bits there is a colour table of 4-byte entries, and a count of 0 means the full table.
  // At 8 bits that is 256 * 4 = 1024 bytes, so with a 40-byte header the pixels start at 14 + 40 +
  // 1024 = 1078.
  const uint64_t palette = bits <= 8 ? (colours ? colours : (1u << bits)) * 4ull : 0;
  std::vector<uint8_t> file;
  file.push_back('B');
  file.push_back('M');
  PutLittleEndian32(file, 14 + size);
  PutLittleEndian32(file, 0);
  PutLittleEndian32(file, static_cast<uint32_t>(14 + headerSize + palette));
  file.insert(file.end(), data, data + size);
  return LoadFromStream(file);
}

// ---- TJPEGImage ----

namespace {

struct JpegError {
  // Must stay the first member: libjpeg holds a pointer to the manager, and OnJpegError casts it
  // back to the whole struct.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return, and its default one ends the process. Jumping
// back to the caller's setjmp turns the error into a false result.
void OnJpegError(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

}  // namespace

void TJPEGImage::Assign(TBitmap& bitmap) {
  const QImage image = bitmap.Image().convertToFormat(QImage::Format_RGB888);
  FWidth = image.width();
  FHeight = image.height();
  // The rows are packed without padding, unlike QImage's, which are aligned to 4 bytes. At width 5
  // a row takes 15 bytes here and 16 there, so rows are copied one by one.
  FRgb.resize(static_cast<size_t>(FWidth) * FHeight * 3);
  for (int y = 0; y < FHeight; ++y)
    std::memcpy(FRgb.data() + static_cast<size_t>(y) * FWidth * 3, image.constScanLine(y), static_cast<size_t>(FWidth) * 3);
}

void TJPEGImage::AssignTo(TBitmap& bitmap) const {
  // The format comes first so that SetSize creates the image in the 24-bit layout the loop writes.
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(FWidth, FHeight);
  for (int y = 0; y < FHeight; ++y) {
    uint8_t* line = bitmap.ScanLine(y);
    const uint8_t* src = FRgb.data() + static_cast<size_t>(y) * FWidth * 3;
    for (int x = 0; x < FWidth; ++x) {
      // Red and blue change places, since the stored rows begin with red and the bitmap's with
      // blue.
      line[3 * x] = src[3 * x + 2];
      line[3 * x + 1] = src[3 * x + 1];
      line[3 * x + 2] = src[3 * x];
    }
  }
}

bool TJPEGImage::LoadFromBytes(const std::vector<uint8_t>& data) {
  jpeg_decompress_struct info{};
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = OnJpegError;
  std::vector<uint8_t> rgb;
  // Returns 0 when first called and nonzero after an error jump. The struct was zeroed, so
  // destroying it works even if creation itself failed.
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&info, TRUE);
  // Set after the header is read, which picks a default, and before decompression starts, which
  // fixes the output layout. Greyscale pictures thus also arrive as three bytes per pixel.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  const size_t stride = static_cast<size_t>(info.output_width) * 3;
  rgb.resize(stride * info.output_height);
  while (info.output_scanline < info.output_height) {
    // Rows arrive top first, each decoded straight into its place; jpeg_read_scanlines advances
    // output_scanline, which ends the loop.
    JSAMPROW row = rgb.data() + stride * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  // The members change only from here on, so a failed load keeps the previous picture. The sizes
  // are read before the struct is destroyed.
  FWidth = static_cast<int>(info.output_width);
  FHeight = static_cast<int>(info.output_height);
  jpeg_destroy_decompress(&info);
  FRgb = std::move(rgb);
  return true;
}

namespace {

// The compressed bytes into a vector that grows by doubling and keeps its storage from one
// picture to the next (libjpeg's own memory destination starts small and copies on each growth).
struct VectorDestination {
  // Must stay first, because the callbacks cast libjpeg's destination pointer back to this struct.
  jpeg_destination_mgr manager;
  std::vector<uint8_t>* bytes;

  static void Init(j_compress_ptr info) {
    auto* self = reinterpret_cast<VectorDestination*>(info->dest);
    // Resized rather than reserved, since libjpeg writes through a raw pointer into existing
    // elements. EncodeJpeg has just cleared the vector, but its capacity remains for reuse.
    if (self->bytes->size() < 65536) self->bytes->resize(65536);
    self->manager.next_output_byte = self->bytes->data();
    self->manager.free_in_buffer = self->bytes->size();
  }
  static boolean Empty(j_compress_ptr info) {
    auto* self = reinterpret_cast<VectorDestination*>(info->dest);
    // libjpeg calls this with the buffer full, so the whole size counts as used: 65536 bytes grow
    // to 131072 and writing resumes at 65536. The pointer is taken anew because resize may move
    // the storage.
    const size_t used = self->bytes->size();
    self->bytes->resize(used * 2);
    self->manager.next_output_byte = self->bytes->data() + used;
    self->manager.free_in_buffer = self->bytes->size() - used;
    return TRUE;
  }
  static void Term(j_compress_ptr info) {
    auto* self = reinterpret_cast<VectorDestination*>(info->dest);
    // Cuts off the unwritten tail: of 65536 bytes with 60000 free, 5536 remain.
    self->bytes->resize(self->bytes->size() - self->manager.free_in_buffer);
  }
};

}  // namespace

// Asks row for each line once, from the top down; the returned pixels must stay valid until that
// line is written. A size of zero or less, or a libjpeg error, gives false with out empty.
bool EncodeJpeg(const std::function<const uint8_t*(int y)>& row, int width, int height, TJpegRows order, int quality,
                bool grayscale, std::vector<uint8_t>& out) {
  out.clear();
  if (width <= 0 || height <= 0) return false;
  jpeg_compress_struct info{};
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = OnJpegError;
  VectorDestination destination{};
  destination.bytes = &out;
  destination.manager.init_destination = VectorDestination::Init;
  destination.manager.empty_output_buffer = VectorDestination::Empty;
  destination.manager.term_destination = VectorDestination::Term;
  const size_t step = order == TJpegRows::Bgrx ? 4 : 3;
  // Green is at offset 1 in each order, so red and blue take 0 and 2: red is 0 for Rgb and 2
  // otherwise, and blue is the other.
  const size_t red = order == TJpegRows::Rgb ? 0 : 2, blue = 2 - red;
  std::vector<uint8_t> grey(grayscale ? size_t(width) : 0);
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&info);
    out.clear();
    return false;
  }
  jpeg_create_compress(&info);
  // Assigned after creation, which zeroes the struct apart from its error manager and client data.
  info.dest = &destination.manager;
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  // libjpeg-turbo converts each of these orders to YCbCr by the same arithmetic.
  info.input_components = grayscale ? 1 : int(step);
  info.in_color_space = grayscale ? JCS_GRAYSCALE
                        : order == TJpegRows::Rgb ? JCS_RGB
                        : order == TJpegRows::Bgr ? JCS_EXT_BGR
                                                  : JCS_EXT_BGRX;
  // Derives the file's colour space from in_color_space, so that is set first. Quality comes
  // afterwards because the defaults include one.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, std::clamp(quality, 1, 100), TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    const uint8_t* pixels = row(static_cast<int>(info.next_scanline));
    if (grayscale) {
      // Luminance as JPEG's colour transform weighs it.
      for (size_t x = 0; x < size_t(width); ++x) {
        const uint8_t* p = pixels + step * x;
        // The weights add up to 1000, so white stays 255, and adding 500 rounds to nearest. Pure
        // red gives (76245 + 500) / 1000 = 76.
        grey[x] = uint8_t((299 * p[red] + 587 * p[1] + 114 * p[blue] + 500) / 1000);
      }
      pixels = grey.data();
    }
    // libjpeg's row type is not const, but compression only reads from it.
    JSAMPROW line = const_cast<uint8_t*>(pixels);
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

std::vector<uint8_t> TJPEGImage::SaveToBytes() const {
  std::vector<uint8_t> out;
  const size_t stride = static_cast<size_t>(FWidth) * 3;
  // The result is not checked because a failure, or an empty picture, leaves out empty, and that
  // is what the caller receives.
  EncodeJpeg([&](int y) { return FRgb.data() + stride * size_t(y); }, FWidth, FHeight, TJpegRows::Rgb,
             CompressionQuality, Grayscale, out);
  return out;
}

bool LoadIconFile(const System::AnsiString& path, TBitmap& bitmap) {
  // Read through the bounded reader, not by name: a reader of its own would wait on a FIFO.
  std::string bytes;
  if (!platform::ReadWholeFile(path, kMaxPictureFileBytes, bytes)) return false;
  QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "ICO");
  QImage best;
  do {
    QImage image = reader.read();
    // Keeps the icon image with the largest area, and the first among equals. One that fails to
    // decode is passed over; best starts at 0 by 0, so the first usable image wins.
    if (!image.isNull() && image.width() * image.height() > best.width() * best.height()) best = image;
  } while (reader.jumpToNextImage());
  if (best.isNull()) return false;
  bitmap.Adopt(best.convertToFormat(QImage::Format_ARGB32));
  return true;
}

bool TJPEGImage::LoadFromFile(const System::AnsiString& path) {
  std::vector<uint8_t> data;
  return platform::ReadWholeFile(path, kMaxPictureFileBytes, data) && LoadFromBytes(data);
}

// ---- DrawText and GradientFill ----

int DrawText(TCanvas& canvas, const System::WideString& text, TRect& rect, uint32_t flags) {
  // "&x" underlines x; "&&" is "&".
  QString shown;
  // An index into the shown text, not the source, with -1 for none. "&Save && Exit" becomes "Save
  // & Exit" with index 0.
  int accelerator = -1;
  const QString source = ToQString(text);
  for (qsizetype i = 0; i < source.size(); ++i) {
    // An ampersand at the very end has nothing to mark and is shown as it is. Later markers are
    // removed too, but only the first sets the accelerator.
    if (!(flags & DT_NOPREFIX) && source[i] == '&' && i + 1 < source.size()) {
      ++i;
      if (source[i] != '&' && accelerator < 0) accelerator = static_cast<int>(shown.size());
    }
    shown += source[i];
  }
  const QFont font = canvas.Font.ToQFont();
  QFontMetrics metrics(font);
  int qtFlags = 0;
  // Keeps left and right literal; Qt would otherwise swap them in a right-to-left layout.
  qtFlags |= Qt::AlignAbsolute;
  qtFlags |= (flags & DT_CENTER) ? Qt::AlignHCenter : (flags & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
  if (flags & DT_SINGLELINE) {
    qtFlags |= (flags & DT_VCENTER) ? Qt::AlignVCenter : (flags & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    qtFlags |= Qt::TextSingleLine;
  } else {
    qtFlags |= Qt::AlignTop;
    if (flags & DT_WORDBREAK) qtFlags |= Qt::TextWordWrap;
  }
  if (flags & DT_CALCRECT) {
    // Measuring needs no painter and draws nothing. Wrapped text keeps the rectangle's width, if
    // it has one; otherwise 100000 stands for unlimited. Left and top stay fixed while right and
    // bottom move to the measured size.
    const int width = (flags & DT_WORDBREAK) && rect.Width() > 0 ? rect.Width() : 100000;
    const QRect bound = metrics.boundingRect(QRect(rect.Left, rect.Top, width, 100000), qtFlags, shown);
    rect.Right = rect.Left + bound.width();
    rect.Bottom = rect.Top + bound.height();
    return bound.height();
  }
  QPainter* p = canvas.Painter();
  if (!p) return 0;
  if (flags & DT_END_ELLIPSIS) shown = metrics.elidedText(shown, Qt::ElideRight, rect.Width());
  // Clip, font, pen and layout direction are undone by the restore at the end, so they do not leak
  // into later drawing on a shared painter.
  p->save();
  p->setLayoutDirection((flags & DT_RTLREADING) ? Qt::RightToLeft : Qt::LeftToRight);
  p->setFont(font);
  p->setPen(ToQColor(canvas.Font.Color));
  if (!(flags & DT_NOCLIP)) p->setClipRect(ToQRect(rect));
  QRect drawn;
  // Eliding may have cut the text before the accelerator, hence the upper bound. Multi-line or
  // right-to-left text is drawn without the underline, since the runs below are placed left to
  // right on one line.
  if (accelerator >= 0 && accelerator < shown.size() && (flags & DT_SINGLELINE) && !(flags & DT_RTLREADING)) {
    // Draw in three runs so the accelerator alone is underlined.
    QFont underlined = font;
    underlined.setUnderline(true);
    const QString before = shown.left(accelerator), key = shown.mid(accelerator, 1), after = shown.mid(accelerator + 1);
    // Alignment is worked out from the whole text, as the runs are placed separately: a text 40
    // wide centred in 100 starts 30 from the left.
    const int total = metrics.horizontalAdvance(shown);
    int x = rect.Left;
    if (flags & DT_CENTER) x = rect.Left + (rect.Width() - total) / 2;
    if (flags & DT_RIGHT) x = rect.Right - total;
    const QRect line(x, rect.Top, total, rect.Height());
    // Only the vertical flags are kept; x already includes the horizontal alignment, which would
    // otherwise be applied again to each run.
    const int vflags = qtFlags & (Qt::AlignVCenter | Qt::AlignBottom | Qt::AlignTop);
    p->drawText(line, vflags | Qt::AlignLeft, before, &drawn);
    const int keyX = x + metrics.horizontalAdvance(before);
    p->setFont(underlined);
    p->drawText(QRect(keyX, rect.Top, total, rect.Height()), vflags | Qt::AlignLeft, key);
    p->setFont(font);
    p->drawText(QRect(keyX + metrics.horizontalAdvance(key), rect.Top, total, rect.Height()), vflags | Qt::AlignLeft,
                after);
  } else {
    p->drawText(ToQRect(rect), qtFlags, shown, &drawn);
  }
  p->restore();
  // With nothing measured, as for empty text or an accelerator on the first character, the font's
  // height is returned instead.
  return drawn.height() > 0 ? drawn.height() : metrics.height();
}

void GradientFill(TCanvas& canvas, const TRect& rect, TColor from, TColor to, bool vertical) {
  QPainter* p = canvas.Painter();
  if (!p || rect.Width() <= 0 || rect.Height() <= 0) return;
  // One colour per column (row), the first exactly `from` and the last exactly `to`.
  const QColor a = ToQColor(from), b = ToQColor(to);
  const int steps = vertical ? rect.Height() : rect.Width();
  for (int i = 0; i < steps; ++i) {
    // Dividing by steps - 1 makes the last step reach 1; a single step uses `from`. From 0 to 255
    // in 5 steps, the second is 63.75, which the added 0.5 rounds to 64.
    const double t = steps > 1 ? static_cast<double>(i) / (steps - 1) : 0.0;
    const QColor c(static_cast<int>(a.red() + (b.red() - a.red()) * t + 0.5),
                   static_cast<int>(a.green() + (b.green() - a.green()) * t + 0.5),
                   static_cast<int>(a.blue() + (b.blue() - a.blue()) * t + 0.5));
    if (vertical) p->fillRect(rect.Left, rect.Top + i, rect.Width(), 1, c);
    else p->fillRect(rect.Left + i, rect.Top, 1, rect.Height(), c);
  }
}

bool LoadSystemBitmap(uint32_t id, TBitmap& bitmap) {
  // Other ids are refused before the bitmap is touched.
  if (id != OBM_CHECK && id != OBM_MNARROW) return false;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(id == OBM_CHECK ? 13 : 9, 13);
  // Image() has ended the canvas's painter, so this one can open on the same pixels; it ends when
  // the function returns.
  QPainter p(&bitmap.Image());
  p.fillRect(0, 0, bitmap.Width(), bitmap.Height(), Qt::white);
  p.setPen(Qt::black);
  if (id == OBM_CHECK) {
    // The classic 7-pixel-wide tick, three pixels thick.
    for (int i = 0; i < 3; ++i) {
      // Each pass draws the short stroke down to x = 5 and the long one up to x = 9, one pixel
      // lower than the pass before.
      p.drawLine(3, 5 + i, 5, 7 + i);
      p.drawLine(5, 7 + i, 9, 3 + i);
    }
  } else {
    // Four columns, 7, 5, 3 and 1 pixels high, form a triangle pointing right.
    for (int i = 0; i < 4; ++i) p.drawLine(3 + i, 3 + i, 3 + i, 9 - i);
  }
  return true;
}
