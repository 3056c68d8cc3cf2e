// The codecs against dcmtk on independent files: pydicom's test files and files made here with
// dcmcjpeg and dcmcrle, decoded by dcmdjpeg and dcmdrle (exact for lossless and RLE, within 1
// per sample for lossy); and what the encoders write, decoded by dcmtk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "codecs/TsgImageConverter.h"
#include "tests/tools/ReadAll.h"

namespace fs = std::filesystem;

namespace {

// Two commands of this script are used below: prepare, which fills a folder with frames,
// references and manifest.txt, and decode, which turns one encoded frame into raw pixels. The path
// is joined from adjacent literals, so VISTREL_SOURCE_DIR must expand to a string literal.
const char kScript[] = VISTREL_SOURCE_DIR "/codecs/tests/codec_fixtures.py";

using vistrel_tests::ReadAllBytes;

void WriteAll(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

// The largest difference between two buffers of samples (one or two bytes each).
int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, bool wide) {
  // The count comes from a alone, so b must be at least as long; callers compare sizes first or
  // size both alike. Wide samples are little-endian: the bytes 34 12 (hex) give 0x1234.
  int worst = 0;
  const size_t count = wide ? a.size() / 2 : a.size();
  for (size_t i = 0; i < count; ++i) {
    const int x = wide ? a[2 * i] | (a[2 * i + 1] << 8) : a[i];
    const int y = wide ? b[2 * i] | (b[2 * i + 1] << 8) : b[i];
    worst = std::max(worst, std::abs(x - y));
  }
  return worst;
}

// One line of the manifest. The kind picks the decoder call: rle, lossless, refused (left to its
// own test), and whatever else is decoded as lossy. Above 8 bits a sample takes two bytes in the
// agreement test; tolerance is read for lossy cases only.
struct Case {
  std::string name, kind;
  int rows = 0, columns = 0, bits = 0, samples = 0, planar = 0, tolerance = 0;
  std::string frame, reference;
};

class CodecAgreement : public ::testing::Test {
 protected:
  // Runs once for the whole suite, so the tests share one set of prepared files. The random suffix
  // keeps runs at the same time out of each other's folder, which TearDownTestSuite deletes.
  static void SetUpTestSuite() {
    std::random_device random;
    Folder() = fs::temp_directory_path() / ("vistrel_codecs_" + std::to_string(random()));
    fs::create_directories(Folder());
    const std::string command = "/usr/bin/python3 " + std::string(kScript) + " prepare " + Folder().string();
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  static void TearDownTestSuite() { fs::remove_all(Folder()); }
  // Returns a reference to a function-local static, so that SetUpTestSuite can assign the path
  // which the tests and the tear-down then read.
  static fs::path& Folder() {
    static fs::path folder;
    return folder;
  }

  // The fields are split at white space, so names and paths in the manifest must not contain any.
  // A manifest that cannot be opened gives an empty list, not an error; the tests therefore check
  // how many cases they saw.
  static std::vector<Case> Cases() {
    std::vector<Case> cases;
    std::ifstream in(Folder() / "manifest.txt");
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty()) continue;
      std::istringstream fields(line);
      Case c;
      // The order of extraction is the manifest's format: a change here needs the same change in
      // the script.
      fields >> c.name >> c.kind >> c.rows >> c.columns >> c.bits >> c.samples >> c.planar >> c.tolerance >>
          c.frame >> c.reference;
      cases.push_back(c);
    }
    return cases;
  }

  // dcmtk's decoding of one frame written by our encoder.
  static std::vector<uint8_t> DcmtkDecode(const std::string& name, const char* transferSyntax, int rows,
                                          int columns, int bits, int stored, int samples, const char* photometric,
                                          const uint8_t* frame, size_t size) {
    // Both files take their names from the case, so two cases of one name would overwrite each
    // other's files.
    const std::string framePath = (Folder() / (name + ".ours")).string();
    const std::string outPath = framePath + ".raw";
    WriteAll(framePath, frame, size);
    std::ostringstream command;
    command << "/usr/bin/python3 " << kScript << " decode " << transferSyntax << ' ' << rows << ' ' << columns << ' '
            << bits << ' ' << stored << ' ' << samples << ' ' << photometric << ' ' << framePath << ' ' << outPath;
    // An empty result stands for a failed decode. The callers compare it with a picture that is
    // not empty, so the failure shows there.
    if (std::system(command.str().c_str()) != 0) return {};
    std::vector<uint8_t> pixels = ReadAllBytes(outPath);
    // Pixel data of odd length carry a pad byte.
    const size_t frameSize = size_t(rows) * columns * samples * (bits > 8 ? 2 : 1);
    // Example: an 8-bit grey frame of 61 x 47 has 2867 bytes and comes back as 2868. Only a
    // surplus of exactly one byte is dropped; another wrong size stays and fails the caller's
    // comparison.
    if (pixels.size() == frameSize + 1) pixels.pop_back();
    return pixels;
  }
};

TEST_F(CodecAgreement, DecodersAgreeWithDcmtkOnIndependentFiles) {
  const std::vector<Case> cases = Cases();
  // Without a lower bound, an empty or shortened manifest would let the loop below pass with
  // little or nothing tested.
  ASSERT_GE(cases.size(), 50u);
  TsgImageConverter converter;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.kind == "refused") continue;
    const std::vector<uint8_t> frame = ReadAllBytes(c.frame);
    const std::vector<uint8_t> reference = ReadAllBytes(c.reference);
    const bool wide = c.bits > 8;
    // The destination has exactly the size of the decoded frame, so the converter's own size check
    // is met with no byte to spare.
    std::vector<uint8_t> out(size_t(c.rows) * c.columns * c.samples * (wide ? 2 : 1));
    ASSERT_EQ(out.size(), reference.size());
    bool ok = false;
    const auto size = uint32_t(frame.size());
    const auto capacity = uint32_t(out.size());
    if (c.kind == "rle") {
      // Colour of 16 bits has six RLE segments instead of three and needs its own operation, which
      // takes no planar argument because it always writes interleaved samples.
      if (c.samples == 3 && wide)
        ok = converter.DecompressRleRGB16(c.columns, c.rows, frame.data(), size, out.data(), capacity);
      else if (c.samples == 3)
        ok = converter.DecompressRleRGB(c.columns, c.rows, c.planar, frame.data(), size, out.data(), capacity);
      else
        ok = converter.DecompressRle(c.columns, c.rows, c.bits, frame.data(), size, out.data(), capacity);
    } else if (c.kind == "lossless") {
      // Planar is passed as 0 whatever the manifest says, so the colour frame is expected at its
      // plain height and not as three stacked planes.
      ok = c.samples == 3
               ? converter.DecompressJpegLosslessRGB(c.columns, c.rows, 0, frame.data(), size, out.data(), capacity)
               : converter.DecompressJpegLossless(c.columns, c.rows, c.bits, frame.data(), size, out.data(), capacity);
    } else {
      ok = converter.DecompressJpegLossy(c.columns, c.rows, frame.data(), size, out.data(), capacity);
    }
    ASSERT_TRUE(ok) << converter.ErrorText();
    if (c.kind == "lossy") {
      EXPECT_LE(MaxDifference(out, reference, wide), c.tolerance);
    } else {
      EXPECT_TRUE(out == reference);
    }
  }
}

// RLE frames deeper than 16 bits (pydicom's 32-bit dose and colour files) are coded as 16 bits,
// whose segment count they do not have: they are refused, never decoded wrongly.
TEST_F(CodecAgreement, DeeperRleFramesAreRefused) {
  TsgImageConverter converter;
  int refused = 0;
  for (const Case& c : Cases()) {
    if (c.kind != "refused") continue;
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> frame = ReadAllBytes(c.frame);
    // Sized by the real depth, four bytes a sample for 32 bits, so that a refusal cannot come from
    // a destination that is too small.
    std::vector<uint8_t> out(size_t(c.rows) * c.columns * c.samples * (c.bits / 8));
    const bool ok = c.samples == 3 ? converter.DecompressRleRGB(c.columns, c.rows, c.planar, frame.data(),
                                                                uint32_t(frame.size()), out.data(), uint32_t(out.size()))
                                   : converter.DecompressRle(c.columns, c.rows, c.bits, frame.data(),
                                                             uint32_t(frame.size()), out.data(), uint32_t(out.size()));
    EXPECT_FALSE(ok);
    ++refused;
  }
  // The exact count keeps the test from passing when the manifest lists no such case.
  EXPECT_EQ(refused, 2);
}

// A CT-like 16-bit frame, an 8-bit grey frame and an RGB frame, each encoded here and decoded
// by dcmtk.
TEST_F(CodecAgreement, DcmtkDecodesWhatTheEncodersWrite) {
  // Both sides are odd, giving 2867 pixels, so the 8-bit frames have an odd length and the pad
  // byte handling in DcmtkDecode is used.
  const int rows = 61, columns = 47;
  const size_t n = size_t(rows) * columns;
  // The fixed seed gives the same pictures in each run.
  std::mt19937 random(7);
  std::vector<uint8_t> grey16(2 * n), grey8(n), rgb(3 * n);
  for (size_t i = 0; i < n; ++i) {
    const int x = int(i % columns), y = int(i / columns);
    // The largest value is 46 * 40 + 60 * 25 + 199 = 3539. It fits 12 bits, which the lossy case
    // below relies on.
    const uint16_t v = uint16_t((x * 40 + y * 25 + random() % 200) % 4096);
    grey16[2 * i] = uint8_t(v);
    grey16[2 * i + 1] = uint8_t(v >> 8);
    grey8[i] = uint8_t(x * 3 + y * 2 + random() % 9);
    rgb[3 * i] = uint8_t(x * 5);
    rgb[3 * i + 1] = uint8_t(y * 4);
    rgb[3 * i + 2] = uint8_t((x + y) * 2 + random() % 5);
  }
  // A 16-bit frame with the full range of the samples, 0 and 65535 next to each other.
  std::vector<uint8_t> full16(2 * n);
  for (size_t i = 0; i < n; ++i) {
    // The index runs on over rows of odd length, so the 65535 samples form a checkerboard and have
    // random neighbours on all sides.
    const uint16_t v = (i % 2) ? 65535 : uint16_t(random());
    full16[2 * i] = uint8_t(v);
    full16[2 * i + 1] = uint8_t(v >> 8);
  }

  TsgImageConverter converter;
  // 8 * 2867 + 64 = 23000 bytes, four times the 16-bit frame, so lack of room should not be what
  // makes an encoder fail.
  std::vector<uint8_t> packed(8 * n + 64);
  const auto capacity = uint32_t(packed.size());

  struct Lossless {
    const char* name;
    const std::vector<uint8_t>* source;
    int bits, samples;
    bool rle;
  } lossless[] = {
      {"ours_jpeg16", &grey16, 16, 1, false}, {"ours_jpeg16_full", &full16, 16, 1, false},
      {"ours_jpeg8", &grey8, 8, 1, false},    {"ours_jpegrgb", &rgb, 8, 3, false},
      {"ours_rle16", &grey16, 16, 1, true},   {"ours_rle16_full", &full16, 16, 1, true},
      {"ours_rle8", &grey8, 8, 1, true},      {"ours_rlergb", &rgb, 8, 3, true},
  };
  for (const auto& c : lossless) {
    SCOPED_TRACE(c.name);
    uint32_t length = 0;
    if (c.rle) {
      // The 1 here means interleaved, while the 0 given to the JPEG call below means not planar:
      // both describe the same RGB source, and swapping them would misread it.
      length = c.samples == 3 ? converter.CompressRleRGB(columns, rows, 1, c.source->data(), packed.data(), capacity)
                              : converter.CompressRle(columns, rows, c.bits, c.source->data(), packed.data(), capacity);
    } else {
      length = c.samples == 3
                   ? converter.CompressJpegLosslessRGB(columns, rows, c.source->data(), packed.data(), 0, capacity)
                   : converter.CompressJpegLossless(columns, rows, c.bits, c.source->data(), packed.data(), capacity);
    }
    ASSERT_GT(length, 0u);
    // The first UID is RLE Lossless, the second JPEG Lossless with first-order prediction; dcmtk
    // picks its decoder by it.
    const char* ts = c.rle ? "1.2.840.10008.1.2.5" : "1.2.840.10008.1.2.4.70";
    const auto decoded = DcmtkDecode(c.name, ts, rows, columns, c.bits, c.bits, c.samples,
                                     c.samples == 3 ? "RGB" : "MONOCHROME2", packed.data(), length);
    EXPECT_TRUE(decoded == *c.source);
  }

  // Lossy: dcmtk's decoding of our stream agrees with ours within 1 per sample.
  struct Lossy {
    const char* name;
    const std::vector<uint8_t>* source;
    // The 12-bit stream still lies in 16 bits allocated, so bits and stored differ for the first
    // case only.
    int bits, stored, samples;
  } lossy[] = {{"ours_lossy12", &grey16, 16, 12, 1}, {"ours_lossy8", &grey8, 8, 8, 1}, {"ours_lossyrgb", &rgb, 8, 8, 3}};
  for (const auto& c : lossy) {
    SCOPED_TRACE(c.name);
    uint32_t length = 0;
    if (c.samples == 3) {
      length = converter.CompressJpegLossyRGB(columns, rows, c.source->data(), packed.data(), 0, 90, capacity);
    } else {
      int32_t representation = 0;
      double slope = 1.0, intercept = 0.0;
      length = converter.CompressJpegLossy(columns, rows, c.source->data(), packed.data(), c.bits, &representation,
                                           &slope, &intercept, 90, capacity);
      // Samples up to 3539 already fit 12 bits, so the component has no reason to rescale and must
      // leave slope and intercept as they came.
      EXPECT_EQ(slope, 1.0);
      EXPECT_EQ(intercept, 0.0);
    }
    ASSERT_GT(length, 0u);
    std::vector<uint8_t> ours(c.source->size());
    ASSERT_TRUE(converter.DecompressJpegLossy(columns, rows, packed.data(), length, ours.data(), uint32_t(ours.size())));
    // The UIDs name the 12-bit extended and the 8-bit baseline process. The colour stream is
    // declared YBR_FULL_422 to dcmtk, while our decoder above is left to judge the colours by the
    // stream.
    const auto decoded = DcmtkDecode(c.name, c.bits > 8 ? "1.2.840.10008.1.2.4.51" : "1.2.840.10008.1.2.4.50", rows,
                                     columns, c.bits, c.stored, c.samples, c.samples == 3 ? "YBR_FULL_422" : "MONOCHROME2",
                                     packed.data(), length);
    // Sizes are compared first because MaxDifference would read past the end of a shorter second
    // buffer.
    ASSERT_EQ(decoded.size(), ours.size());
    EXPECT_LE(MaxDifference(ours, decoded, c.bits > 8), 1);
    // And the picture is still the picture.
    EXPECT_LE(MaxDifference(ours, *c.source, c.bits > 8), c.bits > 8 ? 200 : 40);
  }
}

}  // namespace
