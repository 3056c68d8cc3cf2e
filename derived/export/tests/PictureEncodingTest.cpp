// A picture encoded straight from its rows (the series export's way) gives the very file that
// the picture laid into a 24-bit bitmap below its band and saved as a bitmap or through the JPEG
// image gives: colour and grey JPEG at several qualities and BMP, with and without the band, on
// a width whose rows need padding.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "derived/export/PictureFile.h"
#include "platform/vcl/Graphics.h"

namespace {

struct Case {
  bool Jpeg, Grey;
  int Quality;
  bool Band;
};

// The picture as a bitmap: the band's rows on top, then the picture's, B, G, R.
void LayOut(TBitmap& bitmap, const std::vector<uint32_t>& pixels, int width, int height,
            const ORN_export::PictureBand* band) {
  const int bandHeight = band ? band->Height : 0;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(width, bandHeight + height);
  for (int y = 0; y < bandHeight + height; ++y) {
    const uint32_t* row = y < bandHeight ? band->Pixels.data() + size_t(y) * width
                                         : pixels.data() + size_t(y - bandHeight) * width;
    uint8_t* line = bitmap.ScanLine(y);
    for (int x = 0; x < width; ++x)
      line[3 * x] = uint8_t(row[x]), line[3 * x + 1] = uint8_t(row[x] >> 8), line[3 * x + 2] = uint8_t(row[x] >> 16);
  }
}

TEST(PictureEncoding, StraightFromTheRowsAsThroughABitmap) {
  const int width = 53, height = 31;
  std::vector<uint32_t> pixels(size_t(width) * height);
  uint32_t state = 99;
  for (uint32_t& p : pixels) p = 0xFF000000u | ((state = state * 1103515245u + 12345u) >> 8);
  ORN_export::PictureBand band;
  band.Width = width, band.Height = 7;
  band.Pixels.assign(size_t(width) * band.Height, 0xFFFFFFFFu);
  for (int x = 10; x < 40; ++x) band.Pixels[size_t(3 * width + x)] = 0xFFFF0000u;  // a red stroke of text
  const Case cases[] = {{true, false, 100, true}, {true, true, 100, true}, {true, false, 60, false},
                        {true, true, 1, false},   {false, false, 100, true}, {false, true, 100, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Jpeg ? "JPEG" : "BMP") + (c.Grey ? " grey" : " colour") + " quality " +
                 std::to_string(c.Quality) + (c.Band ? " with the band" : ""));
    TBitmap bitmap;
    LayOut(bitmap, pixels, width, height, c.Band ? &band : nullptr);
    std::vector<uint8_t> expected;
    if (c.Jpeg) {
      TJPEGImage image;
      image.CompressionQuality = c.Quality;
      image.Grayscale = c.Grey;
      image.Assign(bitmap);
      expected = image.SaveToBytes();
    } else {
      expected = bitmap.SaveToBytes();  // a bitmap stays 24-bit: grey plays no part
    }
    std::vector<uint8_t> bytes(10, 1);
    ASSERT_TRUE(ORN_export::EncodePicture(pixels.data(), width, height, c.Band ? &band : nullptr, c.Jpeg, c.Quality,
                                          c.Grey, bytes));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(bytes, expected);
  }
}

}  // namespace
