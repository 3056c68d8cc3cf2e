// Bitmaps, BMP and JPEG files, transparency, gradient fills and text drawing.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>
#include <QBuffer>
#include <QImage>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/tests/BoundedFifoRead.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/JpegEncoding.h"
#include "platform/vcl/tests/PictureFiles.h"

namespace {

std::string TempPath(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "-" + name)).string();
}

void Fill(TBitmap& bitmap, TColor color) {
  bitmap.Canvas()->Brush.Color = color;
  bitmap.Canvas()->FillRect(Rect(0, 0, bitmap.Width(), bitmap.Height()));
}

// A right triangle filled red; a clear pen leaves its edge in the fill colour, a solid black
// pen draws the edge.
TEST(CanvasTest, PolygonFillsWithOrWithoutOutline) {
  const struct {
    TPenStyle style;
    TColor edge;
  } cases[] = {{psClear, clRed}, {psSolid, clBlack}};
  for (const auto& c : cases) {
    TBitmap bitmap;
    bitmap.SetSize(20, 20);
    Fill(bitmap, clWhite);
    TCanvas* canvas = bitmap.Canvas();
    canvas->Pen.Style = c.style;
    canvas->Pen.Color = clBlack;
    canvas->Brush.Color = clRed;
    canvas->Polygon({{0, 0}, {19, 0}, {0, 19}});
    EXPECT_EQ(canvas->Pixel(4, 4), clRed) << c.style;
    EXPECT_EQ(canvas->Pixel(0, 10), c.edge) << c.style;
    EXPECT_EQ(canvas->Pixel(18, 18), clWhite) << c.style;
  }
}

TEST(BitmapTest, ScanLinesAndPixelFormats) {
  struct Case {
    TPixelFormat format;
    int bytesPerPixel;
  } cases[] = {{pf24bit, 3}, {pf32bit, 4}};
  for (const auto& c : cases) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(c.format);
    bitmap.SetSize(5, 3);
    Fill(bitmap, clWhite);
    uint8_t* row = bitmap.ScanLine(1);  // rows from the top
    row[3 * c.bytesPerPixel + 0] = 0x10;  // blue
    row[3 * c.bytesPerPixel + 1] = 0x20;  // green
    row[3 * c.bytesPerPixel + 2] = 0x30;  // red
    EXPECT_EQ(bitmap.Canvas()->Pixel(3, 1), 0x102030) << c.format;
    EXPECT_EQ(bitmap.Canvas()->Pixel(2, 1), clWhite);
    EXPECT_EQ(bitmap.ScanLine(3), nullptr);

    // BMP round trip: bottom-up rows of the same depth.
    const auto bytes = bitmap.SaveToBytes();
    ASSERT_GE(bytes.size(), 54u);
    EXPECT_EQ(bytes[28], c.bytesPerPixel * 8);
    const size_t stride = (5 * c.bytesPerPixel + 3) & ~3;
    EXPECT_EQ(bytes.size(), 54 + stride * 3);
    EXPECT_EQ(bytes[54 + stride * 1 + 3 * c.bytesPerPixel + 2], 0x30);  // row 1 of 3 is row 1 from the bottom
    TBitmap back;
    ASSERT_TRUE(back.LoadFromStream(bytes));
    EXPECT_EQ(back.PixelFormat(), c.format);
    EXPECT_EQ(back.Canvas()->Pixel(3, 1), 0x102030);
  }
}

TEST(BitmapTest, ResourceBitmapAndTransparency) {
  platform::ResourceModuleHandle module = platform::LoadResourceModule("Lingopack_Testish.dll");
  ASSERT_NE(module, nullptr);
  TBitmap checker;
  ASSERT_TRUE(checker.LoadFromResourceName(module, L"CHECKER"));
  EXPECT_FALSE(checker.LoadFromResourceName(module, L"MISSING"));
  platform::FreeResourceModule(module);
  ASSERT_EQ(checker.Width(), 4);
  ASSERT_EQ(checker.Height(), 2);
  EXPECT_EQ(checker.Canvas()->Pixel(0, 1), clRed);  // the file's first row is the bottom one
  EXPECT_EQ(checker.Canvas()->Pixel(0, 0), clBlue);
  EXPECT_EQ(checker.TransparentColor(), clRed);  // automatic: the bottom-left pixel

  TBitmap target;
  target.SetSize(4, 2);
  Fill(target, clWhite);
  checker.Transparent = true;
  target.Canvas()->Draw(0, 0, checker);
  EXPECT_EQ(target.Canvas()->Pixel(0, 1), clWhite);  // red left out
  EXPECT_EQ(target.Canvas()->Pixel(1, 1), clBlue);
  checker.SetTransparentColor(clBlue);
  target.Canvas()->Draw(0, 0, checker);
  EXPECT_EQ(target.Canvas()->Pixel(1, 1), clBlue);  // blue drawn before stays; nothing new
  EXPECT_EQ(target.Canvas()->Pixel(0, 1), clRed);
  checker.Transparent = false;
  target.Canvas()->Draw(0, 0, checker);
  EXPECT_EQ(target.Canvas()->Pixel(1, 0), clRed);
}

// A BMP of each depth (1, 8, 24 and 32 bits, palettes included) reads to the pixels Qt's image
// reader gives when it asks every image-format plug-in first, a 32-bit one with its fourth
// byte as alpha.
TEST(BitmapTest, EachDepthReadsAsQtsGeneralReaderReadsIt) {
  QImage colours(7, 5, QImage::Format_ARGB32);
  for (int y = 0; y < colours.height(); ++y)
    for (int x = 0; x < colours.width(); ++x) colours.setPixel(x, y, qRgba(x * 36, y * 60, (x + y) * 20, 255 - x * 30));
  std::vector<std::vector<uint8_t>> files;
  for (QImage::Format format : {QImage::Format_Mono, QImage::Format_Indexed8, QImage::Format_RGB888}) {
    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(colours.convertToFormat(format).save(&buffer, "BMP"));
    files.emplace_back(file.begin(), file.end());
  }
  TBitmap withAlpha;
  withAlpha.SetPixelFormat(pf32bit);
  withAlpha.SetSize(colours.width(), colours.height());
  for (int y = 0; y < colours.height(); ++y)
    std::memcpy(withAlpha.ScanLine(y), colours.constScanLine(y), static_cast<size_t>(colours.width()) * 4);
  files.push_back(withAlpha.SaveToBytes());
  for (const auto& bytes : files) {
    ASSERT_GE(bytes.size(), 30u);
    SCOPED_TRACE(bytes[28]);
    TBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadFromStream(bytes));
    QImage general = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()));
    ASSERT_FALSE(general.isNull());
    if (bytes[28] == 32 && !general.hasAlphaChannel()) general = general.convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(bitmap.Image().size(), general.size());
    EXPECT_EQ(bitmap.PixelFormat(), general.hasAlphaChannel() ? pf32bit : pf24bit);
    for (int y = 0; y < general.height(); ++y)
      for (int x = 0; x < general.width(); ++x) ASSERT_EQ(bitmap.Image().pixel(x, y), general.pixel(x, y)) << x << " " << y;
  }
}

TEST(BitmapTest, FilesThatAreNotBitmaps) {
  TBitmap bitmap;
  EXPECT_FALSE(bitmap.LoadFromFile("/nonexistent.bmp"));
  EXPECT_FALSE(bitmap.LoadFromStream({'B', 'M', 1, 2, 3}));
  EXPECT_FALSE(bitmap.LoadFromStream({}));
  EXPECT_TRUE(bitmap.Empty());
}

TEST(JpegTest, QualityAndRoundTrip) {
  TBitmap source;
  source.SetSize(64, 48);
  GradientFill(*source.Canvas(), Rect(0, 0, 64, 48), clNavy, clYellow, false);
  source.Canvas()->Brush.Color = clRed;
  source.Canvas()->FillRect(Rect(8, 8, 24, 24));

  TJPEGImage jpeg;
  jpeg.Assign(source);
  jpeg.CompressionQuality = 95;
  const auto high = jpeg.SaveToBytes();
  jpeg.CompressionQuality = 10;
  const auto low = jpeg.SaveToBytes();
  ASSERT_FALSE(high.empty());
  EXPECT_LT(low.size(), high.size());
  EXPECT_EQ(high[0], 0xFF);
  EXPECT_EQ(high[1], 0xD8);

  const std::string path = TempPath("q95.jpg");
  jpeg.CompressionQuality = 95;
  ASSERT_TRUE(WritePictureFile(jpeg, path));
  TJPEGImage read;
  ASSERT_TRUE(read.LoadFromFile(path));
  std::filesystem::remove(path);
  TBitmap back;
  read.AssignTo(back);
  ASSERT_EQ(back.Width(), 64);
  ASSERT_EQ(back.Height(), 48);
  const TColor inside = back.Canvas()->Pixel(16, 16);
  EXPECT_GT(inside & 0xFF, 220);          // red stays red
  EXPECT_LT((inside >> 16) & 0xFF, 40);

  EXPECT_FALSE(read.LoadFromBytes({0xFF, 0xD8, 0xFF, 0x00, 0x12}));
  EXPECT_FALSE(read.LoadFromBytes({}));
  EXPECT_FALSE(read.LoadFromFile("/nonexistent.jpg"));
  std::vector<uint8_t> truncated(high.begin(), high.begin() + static_cast<long>(high.size() / 2));
  read.LoadFromBytes(truncated);  // libjpeg fills the rest; it must not crash
}

// The same pixels handed over as R, G, B; B, G, R; or B, G, R, X rows give the same file as the
// JPEG image's own encoder, colour and grey, at every quality; no pixels, no file.
TEST(JpegTest, EveryRowOrderEncodesTheSamePicture) {
  const int width = 37, height = 23;  // odd: rows of no whole number of blocks
  std::vector<uint8_t> rgb(size_t(width) * height * 3), bgr(rgb.size()), bgrx(size_t(width) * height * 4);
  uint32_t state = 7;
  for (size_t i = 0; i < size_t(width) * height; ++i) {
    const uint8_t r = uint8_t((state = state * 1103515245u + 12345u) >> 24), g = uint8_t(i * 3), b = uint8_t(255 - i);
    rgb[3 * i] = r, rgb[3 * i + 1] = g, rgb[3 * i + 2] = b;
    bgr[3 * i] = b, bgr[3 * i + 1] = g, bgr[3 * i + 2] = r;
    bgrx[4 * i] = b, bgrx[4 * i + 1] = g, bgrx[4 * i + 2] = r, bgrx[4 * i + 3] = uint8_t(i);  // the fourth byte plays no part
  }
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(width, height);
  for (int y = 0; y < height; ++y) std::memcpy(bitmap.ScanLine(y), bgr.data() + size_t(y) * width * 3, size_t(width) * 3);
  for (const bool grey : {false, true})
    for (const int quality : {100, 75, 1}) {
      SCOPED_TRACE(std::string(grey ? "grey" : "colour") + " quality " + std::to_string(quality));
      TJPEGImage image;
      image.CompressionQuality = quality;
      image.Grayscale = grey;
      image.Assign(bitmap);
      const std::vector<uint8_t> expected = image.SaveToBytes();
      ASSERT_GT(expected.size(), 100u);
      struct Rows {
        TJpegRows Order;
        const std::vector<uint8_t>& Bytes;
        size_t Step;
      };
      for (const Rows& rows : {Rows{TJpegRows::Rgb, rgb, 3}, Rows{TJpegRows::Bgr, bgr, 3}, Rows{TJpegRows::Bgrx, bgrx, 4}}) {
        std::vector<uint8_t> out(5, 0xAB);  // what was there goes
        ASSERT_TRUE(EncodeJpeg([&](int y) { return rows.Bytes.data() + size_t(y) * width * rows.Step; }, width, height,
                               rows.Order, quality, grey, out));
        EXPECT_EQ(out, expected) << int(rows.Order);
      }
    }
  std::vector<uint8_t> out(3);
  EXPECT_FALSE(EncodeJpeg([&](int) { return rgb.data(); }, 0, height, TJpegRows::Rgb, 90, false, out));
  EXPECT_TRUE(out.empty());
}

TEST(DrawingTest, GradientFill) {
  TBitmap bitmap;
  bitmap.SetSize(11, 5);
  GradientFill(*bitmap.Canvas(), Rect(0, 0, 11, 5), clBlack, clWhite, false);
  EXPECT_EQ(bitmap.Canvas()->Pixel(0, 2), clBlack);
  EXPECT_EQ(bitmap.Canvas()->Pixel(10, 2), clWhite);
  const int mid = bitmap.Canvas()->Pixel(5, 2) & 0xFF;
  EXPECT_NEAR(mid, 128, 8);
  GradientFill(*bitmap.Canvas(), Rect(0, 0, 11, 5), clRed, clBlue, true);
  EXPECT_EQ(bitmap.Canvas()->Pixel(3, 0), clRed);
  EXPECT_EQ(bitmap.Canvas()->Pixel(3, 4), clBlue);
  GradientFill(*bitmap.Canvas(), Rect(5, 5, 5, 9), clRed, clBlue, true);  // empty: nothing
}

// The columns that hold ink (non-white pixels) in a bitmap.
std::pair<int, int> InkColumns(TBitmap& bitmap) {
  int first = -1, last = -1;
  for (int x = 0; x < bitmap.Width(); ++x)
    for (int y = 0; y < bitmap.Height(); ++y)
      if (bitmap.Canvas()->Pixel(x, y) != clWhite) {
        if (first < 0) first = x;
        last = x;
      }
  return {first, last};
}

TEST(DrawingTest, DrawTextFlags) {
  TBitmap bitmap;
  bitmap.SetSize(200, 30);
  TCanvas& canvas = *bitmap.Canvas();
  canvas.Font.Size = 10;

  TRect calc = Rect(0, 0, 0, 0);
  const int height = DrawText(canvas, L"&File", calc, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(calc.Width(), canvas.TextWidth(L"File"));  // "&" is not shown
  EXPECT_EQ(calc.Height(), height);
  TRect raw = Rect(0, 0, 0, 0);
  DrawText(canvas, L"&File", raw, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_GT(raw.Width(), calc.Width());
  TRect wrapped = Rect(0, 0, 60, 0);
  DrawText(canvas, L"several words that wrap over lines", wrapped, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_GT(wrapped.Height(), height);
  EXPECT_GT(canvas.TextExtent(L"longer text").x, canvas.TextExtent(L"text").x);
  EXPECT_GT(canvas.TextHeight(L"x"), 0);

  struct Case {
    uint32_t flags;
    const char* where;
  } cases[] = {{DT_LEFT, "left"}, {DT_CENTER, "centre"}, {DT_RIGHT, "right"}};
  for (const auto& c : cases) {
    Fill(bitmap, clWhite);
    TRect box = Rect(0, 0, 200, 30);
    DrawText(canvas, L"Te&xt", box, c.flags | DT_SINGLELINE | DT_VCENTER);
    auto [first, last] = InkColumns(bitmap);
    ASSERT_GE(first, 0) << c.where;
    const int left = first, right = 199 - last;
    switch (c.flags) {
      case DT_LEFT: EXPECT_LT(left, 5); break;
      case DT_RIGHT: EXPECT_LT(right, 5); break;
      default: EXPECT_NEAR(left, right, 6); break;
    }
  }
  // Right-to-left reading keeps the absolute alignment.
  Fill(bitmap, clWhite);
  TRect rtl = Rect(0, 0, 200, 30);
  DrawText(canvas, L"Text", rtl, DT_RIGHT | DT_SINGLELINE | DT_RTLREADING);
  EXPECT_LT(199 - InkColumns(bitmap).second, 5);
  // Ellipsis keeps the text inside the box.
  Fill(bitmap, clWhite);
  TRect narrow = Rect(0, 0, 40, 30);
  DrawText(canvas, L"a rather long caption", narrow, DT_SINGLELINE | DT_END_ELLIPSIS);
  EXPECT_LT(InkColumns(bitmap).second, 40);
}

TEST(DrawingTest, SystemBitmaps) {
  for (uint32_t id : {OBM_CHECK, OBM_MNARROW}) {
    TBitmap bitmap;
    ASSERT_TRUE(LoadSystemBitmap(id, bitmap));
    EXPECT_EQ(bitmap.TransparentColor(), clWhite);  // the corner is background
    bool ink = false;
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 0; x < bitmap.Width(); ++x) ink = ink || bitmap.Canvas()->Pixel(x, y) == clBlack;
    EXPECT_TRUE(ink) << id;
  }
  TBitmap none;
  EXPECT_FALSE(LoadSystemBitmap(1, none));
}

}  // namespace

TEST(IconFileTest, TheLargestImageWithItsTransparency) {
  const std::string folder = std::filesystem::temp_directory_path() / ("icons_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  QImage icon(32, 32, QImage::Format_ARGB32);
  icon.fill(QColor(0, 0, 255, 255));
  icon.setPixelColor(0, 0, QColor(0, 0, 0, 0));
  ASSERT_TRUE(icon.save(QString::fromStdString(folder + "/a.ico"), "ICO"));
  {
    std::FILE* f = std::fopen((folder + "/not.ico").c_str(), "wb");
    std::fputs("not an icon", f);
    std::fclose(f);
  }
  TBitmap bitmap;
  EXPECT_FALSE(LoadIconFile(folder + "/missing.ico", bitmap));
  EXPECT_FALSE(LoadIconFile(folder + "/not.ico", bitmap));
  ASSERT_TRUE(LoadIconFile(folder + "/a.ico", bitmap));
  EXPECT_EQ(bitmap.Width(), 32);
  EXPECT_EQ(bitmap.PixelFormat(), pf32bit);
  EXPECT_EQ(bitmap.Canvas()->Pixel(5, 5) & 0xFFFFFF, 0xFF0000);
  EXPECT_EQ(bitmap.ScanLine(0)[3], 0);  // alpha of the transparent corner
  std::filesystem::remove_all(folder);
}

// A picture file is read only from a plain file within the limit: a pipe is refused at once (a
// reader by name would wait for a writer), a link is not followed, a file over the limit is not
// read, each as a missing file is.
TEST(PictureFileTest, OnlyAPlainFileWithinTheLimitIsRead) {
  namespace fs = std::filesystem;
  const std::string folder = TempPath("pictures");
  fs::create_directories(folder);
  TBitmap source;
  source.SetSize(8, 8);
  Fill(source, clRed);
  TJPEGImage jpeg;
  jpeg.Assign(source);
  struct Loader {
    const char* kind;
    std::function<bool(const std::string&)> write, load;
  };
  const std::vector<Loader> loaders = {
      {"bitmap", [&](const std::string& path) { return WritePictureFile(source, path); },
       [](const std::string& path) { return TBitmap().LoadFromFile(path); }},
      {"jpeg", [&](const std::string& path) { return WritePictureFile(jpeg, path); },
       [](const std::string& path) { return TJPEGImage().LoadFromFile(path); }},
      {"icon",
       [](const std::string& path) {
         QImage icon(16, 16, QImage::Format_ARGB32);
         icon.fill(Qt::blue);
         return icon.save(QString::fromStdString(path), "ICO");
       },
       [](const std::string& path) {
         TBitmap bitmap;
         return LoadIconFile(path, bitmap);
       }},
  };
  struct Plant {
    const char* what;
    std::function<void(const Loader&, const std::string& path)> make;
    bool read;
  };
  const std::vector<Plant> plants = {
      {"a plain file", [](const Loader& l, const std::string& path) { ASSERT_TRUE(l.write(path)); }, true},
      {"a link to a picture",
       [](const Loader& l, const std::string& path) {
         ASSERT_TRUE(l.write(path + ".target"));
         fs::create_symlink(path + ".target", path);
       },
       false},
      {"a pipe", [](const Loader&, const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, false},
      {"a picture over the limit",
       [](const Loader& l, const std::string& path) {
         ASSERT_TRUE(l.write(path));
         fs::resize_file(path, kMaxPictureFileBytes + 1);
       },
       false},
  };
  for (const Loader& loader : loaders) {
    for (const Plant& plant : plants) {
      SCOPED_TRACE(std::string(loader.kind) + " at " + plant.what);
      const std::string path = folder + "/" + loader.kind;
      plant.make(loader, path);
      bool read = !plant.read;
      EXPECT_TRUE(vistrel_test::ReturnsWithoutAWriter(path, [&] { read = loader.load(path); }));
      EXPECT_EQ(read, plant.read);
      fs::remove(path);
      fs::remove(path + ".target");
    }
  }
  fs::remove_all(folder);
}

TEST(CanvasTest, EllipseFillsItsBoundingBox) {
  TBitmap bitmap;
  bitmap.SetSize(20, 20);
  TCanvas* c = bitmap.Canvas();
  c->Brush.Color = clWhite;
  c->FillRect(Rect(0, 0, 20, 20));
  c->Brush.Color = clRed;
  c->Pen.Color = clRed;
  c->Ellipse(4, 4, 16, 16);
  EXPECT_EQ(c->Pixel(10, 10) & 0xFFFFFF, clRed);
  EXPECT_EQ(c->Pixel(4, 4) & 0xFFFFFF, clWhite);  // the corner of the box stays
  EXPECT_EQ(c->Pixel(17, 10) & 0xFFFFFF, clWhite);
}

// Sizes and heights draw as the VCL draws them: a point size or a negative height is the
// character's height in pixels at 96 dpi; a positive height (a negative size, as the font pages
// give it) is the cell, ascent plus descent, so the character is smaller by its leading.
TEST(FontTest, SizesAndHeightsDrawAsTheVclDrawsThem) {
  const struct {
    const char* name;
    int size, height;  // height used when size is 0
    int characterPixels;  // 0: a cell height, checked by the metrics
  } cases[] = {
      {"8 points", 8, 0, 11},          {"16 points", 16, 0, 21},        {"character 11", 0, -11, 11},
      {"character 14", 0, -14, 14},    {"character 13", 0, -13, 13},    {"size -11: cell 15", -11, 0, 0},
      {"size -22: cell 29", -22, 0, 0}, {"cell 12", 0, 12, 0},           {"cell 16", 0, 16, 0},
  };
  for (const auto& c : cases) {
    for (const char* face : {"Arial", "Courier New"}) {
      TFont font;
      font.Name = face;
      if (c.size != 0) font.Size = c.size;
      else font.SetHeight(c.height);
      const QFont q = font.ToQFont();
      if (c.characterPixels != 0) {
        EXPECT_EQ(q.pixelSize(), c.characterPixels) << c.name << " " << face;
        continue;
      }
      const int cell = font.Height();
      ASSERT_GT(cell, 0) << c.name;
      const QFontMetricsF metrics(q);
      EXPECT_NEAR(metrics.ascent() + metrics.descent(), cell, 1.0) << c.name << " " << face;
      EXPECT_LT(q.pixelSize(), cell) << c.name << " " << face;
    }
  }
  TFont none;
  none.Size = 0;
  EXPECT_EQ(none.ToQFont().pixelSize(), 1);
}

// A height set is the height read back, whatever points it rounds to; a size set later wins.
TEST(FontTest, AHeightSetIsTheHeightReadBack) {
  for (int height = -60; height <= 60; ++height) {
    if (height == 0) continue;
    TFont font;
    font.SetHeight(height);
    EXPECT_EQ(font.Height(), height);
    EXPECT_EQ(font.Size < 0, height > 0) << height;
  }
  TFont font;
  font.SetHeight(-14);
  font.Size = 12;
  EXPECT_EQ(font.Height(), -16);
}
