// The colours of lossy JPEG colour frames as the engine decodes them for its pictures and the
// exports, against dcmdjpeg's decoding of the same files: RGB stored without a colour transform
// and without a JFIF or Adobe marker must not be taken for YCbCr.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "engine/StackImage.h"

namespace ORN_engine {
namespace {

namespace fs = std::filesystem;

const char* const kMaker = ENGINE_TEST_DIR "/make_markerless_rgb_jpeg.py";

struct Decoded {
  ImageHeader header;
  std::shared_ptr<DecodedImage> image;
  std::string error;
};

Decoded Decode(const std::string& path) {
  Decoded d;
  d.image = ReadAndDecodeImage(path, 0, d.header, d.error);
  return d;
}

// The pydicom test file of a slide tile, when python3-pydicom ships it.
std::string PydicomFile(const fs::path& folder) {
  const fs::path list = folder / "pydicom_file.txt";
  const std::string command = "/usr/bin/python3 -c \"import pydicom.data; print(pydicom.data.get_testdata_file("
                              "'SC_jpeg_no_color_transform.dcm') or '')\" >'" +
                              list.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return {};
  std::string path;
  FILE* in = std::fopen(list.c_str(), "r");
  if (in == nullptr) return {};
  char line[4096] = {};
  if (std::fgets(line, sizeof line, in) != nullptr) path = line;
  std::fclose(in);
  while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
  return path;
}

TEST(FrameColours, RgbJpegWithoutMarkersMatchesDcmdjpeg) {
  if (!fs::exists("/usr/bin/dcmdjpeg")) GTEST_SKIP() << "dcmdjpeg is not installed";
  const fs::path folder = fs::temp_directory_path() / ("vistrel_frame_colours_" + std::to_string(std::random_device{}()));
  fs::create_directories(folder);
  const fs::path generated = folder / "markerless_rgb.dcm";
  ASSERT_EQ(std::system(("/usr/bin/python3 " + std::string(kMaker) + " '" + generated.string() + "'").c_str()), 0);

  struct Case {
    std::string name, path;
  };
  std::vector<Case> cases = {{"generated 32 x 32 quadrants", generated.string()}};
  const std::string pydicomFile = PydicomFile(folder);
  if (!pydicomFile.empty() && fs::exists(pydicomFile)) cases.push_back({"pydicom slide tile", pydicomFile});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path reference = folder / (fs::path(c.path).stem().string() + "_dcmdjpeg.dcm");
    ASSERT_EQ(std::system(("/usr/bin/dcmdjpeg '" + c.path + "' '" + reference.string() + "'").c_str()), 0);
    const Decoded ours = Decode(c.path);
    const Decoded theirs = Decode(reference.string());
    ASSERT_NE(ours.image, nullptr) << ours.error;
    ASSERT_NE(theirs.image, nullptr) << theirs.error;
    EXPECT_EQ(ours.header.Photometric, "RGB");
    ASSERT_TRUE(ours.image->Colour);
    ASSERT_EQ(ours.image->Rgb.size(), theirs.image->Rgb.size());
    // The centres of an 8 × 8 grid of patches: the same decoder, so the same samples within 1.
    int worst = 0;
    const int columns = ours.image->Columns, rows = ours.image->Rows;
    for (int py = 0; py < 8; ++py)
      for (int px = 0; px < 8; ++px) {
        const size_t at = (size_t((2 * py + 1) * rows / 16) * size_t(columns) + size_t((2 * px + 1) * columns / 16)) * 3;
        for (int s = 0; s < 3; ++s)
          worst = std::max(worst, std::abs(int(ours.image->Rgb[at + s]) - int(theirs.image->Rgb[at + s])));
      }
    EXPECT_LE(worst, 1);
  }
  // The generated picture's quadrants, as they were encoded.
  const Decoded quadrants = Decode(generated.string());
  ASSERT_NE(quadrants.image, nullptr);
  const int expected[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {200, 200, 200}};
  for (int q = 0; q < 4; ++q) {
    const size_t at = (size_t((q / 2) * 16 + 8) * 32 + size_t((q % 2) * 16 + 8)) * 3;
    for (int s = 0; s < 3; ++s) EXPECT_NEAR(quadrants.image->Rgb[at + s], expected[q][s], 3) << "quadrant " << q;
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

}  // namespace
}  // namespace ORN_engine
