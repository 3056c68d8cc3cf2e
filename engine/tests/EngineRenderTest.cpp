// The engine's pictures against pydicom and numpy: stacks of every kind are written by
// make_stacks.py, the engine draws them through the real launcher, and render_check.py
// renders the same view independently and compares every pixel (within 1 grey level).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/StackImage.h"
#include "engine/tests/EngineHarness.h"
#include "engine/tests/TestStacks.h"

namespace ORN_engine::testing {
namespace {

struct RenderCase {
  const char* Name;
  std::vector<std::string> Files;  // relative to the stacks folder
  std::vector<std::string> Frames;
  int Width, Height;
  std::function<bool(EngineHarness&)> Steps;  // requests after readiness
  std::string View;                            // JSON members beside size, surface and cells
  std::vector<std::string> CellFiles;          // "file" or "file#frame"; "" for an empty cell
};

void PrintTo(const RenderCase& c, std::ostream* os) { *os << c.Name; }

bool Post(EngineHarness& e, uint32_t m, platform::WParam w, platform::LParam l) { return e.Request(m, w, l); }

std::string PaletteFile() {
  const std::string path = Stacks() + "/palette.bin";
  std::ofstream out(path, std::ios::binary);
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) out.put(char(c == 0 ? i : c == 1 ? (i * 7) % 256 : 255 - i));
  return path;
}

class EngineRender : public ::testing::TestWithParam<RenderCase> {};

TEST_P(EngineRender, MatchesPydicomRendering) {
  const RenderCase& c = GetParam();
  std::vector<std::string> files;
  for (const auto& f : c.Files) files.push_back(Stacks() + "/" + f);
  EngineHarness engine;
  ASSERT_TRUE(engine.Open(files, c.Width, c.Height, c.Frames));
  if (c.Steps) {
    ASSERT_TRUE(c.Steps(engine));
  }
  ASSERT_EQ(engine.Width(), c.Width);
  ASSERT_EQ(engine.Height(), c.Height);

  const std::string base = Stacks() + "/" + c.Name;
  {
    std::ofstream raw(base + ".raw", std::ios::binary);
    raw.write(reinterpret_cast<const char*>(engine.Pixels().data()), std::streamsize(engine.Pixels().size() * 4));
  }
  std::string cells;
  for (const auto& f : c.CellFiles) {
    if (!cells.empty()) cells += ",";
    if (f.empty()) {
      cells += "null";
      continue;
    }
    const size_t hash = f.find('#');
    cells += "{\"file\":\"" + Stacks() + "/" + f.substr(0, hash) + "\",\"frame\":" +
             (hash == std::string::npos ? "0" : f.substr(hash + 1)) + "}";
  }
  std::string view = "{\"width\":" + std::to_string(c.Width) + ",\"height\":" + std::to_string(c.Height) +
                     ",\"surface\":\"" + base + ".raw\",\"cells\":[" + cells + "]";
  std::string extra = c.View;
  const size_t at = extra.find("PALETTE");
  if (at != std::string::npos) extra.replace(at, 7, PaletteFile());
  if (!extra.empty()) view += "," + extra;
  view += "}";
  std::ofstream(base + ".json") << view;
  const std::string command = "/usr/bin/python3 " + std::string(ENGINE_TEST_DIR) + "/render_check.py " + base + ".json";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

std::vector<uint8_t> Palette() {
  std::vector<uint8_t> p(768);
  for (int i = 0; i < 256; ++i) {
    p[i] = uint8_t(i);
    p[256 + i] = uint8_t((i * 7) % 256);
    p[512 + i] = uint8_t(255 - i);
  }
  return p;
}

const std::vector<std::string> kCt = {"ct/ct000.dcm", "ct/ct001.dcm", "ct/ct002.dcm"};
const std::vector<std::string> kEnhanced = {"enhanced/mr.dcm", "enhanced/mr.dcm", "enhanced/mr.dcm"};
const std::vector<std::string> kFrameWindows = {"enhanced/windows.dcm", "enhanced/windows.dcm",
                                                "enhanced/windows.dcm"};

INSTANTIATE_TEST_SUITE_P(
    Stacks, EngineRender,
    ::testing::Values(
        RenderCase{"ct_first", kCt, {}, 64, 64, nullptr, "", {"ct/ct000.dcm"}},
        RenderCase{"ct_wide_panel", kCt, {}, 100, 70, nullptr, "", {"ct/ct000.dcm"}},
        RenderCase{"ct_window",
                   kCt,
                   {},
                   64,
                   64,
                   [](EngineHarness& e) { return Post(e, msg::kWindowLevel, 0, msg::PackWindowValues(-100, 700)); },
                   "\"window\":[-100,700]",
                   {"ct/ct000.dcm"}},
        RenderCase{"ct_zoom_pan",
                   kCt,
                   {},
                   64,
                   64,
                   [](EngineHarness& e) {
                     return Post(e, msg::kZoom, 0, 20000) && Post(e, msg::kPan, 0, msg::PackPoint(5, -3));
                   },
                   "\"zoom\":2,\"pan\":[5,-3]",
                   {"ct/ct000.dcm"}},
        RenderCase{"ct_last", kCt, {}, 64, 64, [](EngineHarness& e) { return Post(e, msg::kGoToImage, 0, 2); }, "",
                   {"ct/ct002.dcm"}},
        RenderCase{"ct_matrix",
                   kCt,
                   {},
                   128,
                   128,
                   [](EngineHarness& e) { return Post(e, msg::kMatrix, 0, 2 | (2 << 16)); },
                   "\"matrix\":[2,2]",
                   {"ct/ct000.dcm", "ct/ct001.dcm", "ct/ct002.dcm", ""}},
        RenderCase{"ct_inverse", kCt, {}, 64, 64, [](EngineHarness& e) { return Post(e, msg::kInverse, 0, 1); },
                   "\"inverse\":true", {"ct/ct000.dcm"}},
        RenderCase{"ct_flip", kCt, {}, 64, 64, [](EngineHarness& e) { return Post(e, msg::kFlipHorizontal, 0, 0); },
                   "\"flipH\":true", {"ct/ct000.dcm"}},
        RenderCase{"ct_palette",
                   kCt,
                   {},
                   64,
                   64,
                   [](EngineHarness& e) {
                     const auto p = Palette();
                     return e.SendRecord(msg::kPalette, p.data(), 768) &&
                            Post(e, msg::kPaletteOnOff, 0, platform::LParam(e.Panel())) && Post(e, msg::kRedraw, 0, 0);
                   },
                   "\"palette\":\"PALETTE\"",
                   {"ct/ct000.dcm"}},
        RenderCase{"mono1", {"mono1/m1.dcm"}, {}, 60, 50, nullptr, "", {"mono1/m1.dcm"}},
        // Padding is black and out of the automatic window: padded with the stored value of
        // 40 HU under the file's window C40/W400; with -1024 HU and no window (the window spans
        // the disc's 0 to 80 HU); a MONOCHROME1 background from Pixel Padding Value to Range
        // Limit, also under the reader's inverse.
        RenderCase{"padded_in_the_files_window", {"padded/pad40.dcm"}, {}, 64, 64, nullptr, "", {"padded/pad40.dcm"}},
        RenderCase{"padded_automatic_window", {"padded/air.dcm"}, {}, 64, 64, nullptr, "", {"padded/air.dcm"}},
        RenderCase{"padded_range_mono1", {"padded/mono1.dcm"}, {}, 60, 50, nullptr, "", {"padded/mono1.dcm"}},
        RenderCase{"padded_range_mono1_inverse", {"padded/mono1.dcm"}, {}, 60, 50,
                   [](EngineHarness& e) { return Post(e, msg::kInverse, 0, 1); }, "\"inverse\":true",
                   {"padded/mono1.dcm"}},
        RenderCase{"padded_full_range_window",
                   {"padded/pad40.dcm"},
                   {},
                   64,
                   64,
                   [](EngineHarness& e) { return Post(e, msg::kFullRangeWindow, 0, 0); },
                   "\"window\":[40.5,81]",
                   {"padded/pad40.dcm"}},
        RenderCase{"rgb", {"rgb/rgb.dcm"}, {}, 96, 80, nullptr, "", {"rgb/rgb.dcm"}},
        RenderCase{"palette_colour", {"palette/pal.dcm"}, {}, 64, 64, nullptr, "", {"palette/pal.dcm"}},
        RenderCase{"multiframe",
                   {"multiframe/mf.dcm", "multiframe/mf.dcm", "multiframe/mf.dcm", "multiframe/mf.dcm"},
                   {"0", "1", "2", "3"},
                   40,
                   30,
                   [](EngineHarness& e) { return Post(e, msg::kGoToImage, 0, 2); },
                   "",
                   {"multiframe/mf.dcm#2"}},
        RenderCase{"jpeg_lossless", {"jpegll/jpegll.dcm"}, {}, 64, 64, nullptr, "", {"jpegll/jpegll.dcm"}},
        RenderCase{"jpeg_baseline", {"jpegbase/jpegbase.dcm"}, {}, 64, 48, nullptr, "", {"jpegbase/jpegbase.dcm"}},
        RenderCase{"rle", {"rle/rle.dcm"}, {}, 64, 64, nullptr, "", {"rle/rle.dcm"}},
        RenderCase{"real_ct", {"real/CT_small.dcm"}, {}, 128, 128, nullptr, "", {"real/CT_small.dcm"}},
        RenderCase{"real_mr_rle", {"real/MR_small_RLE.dcm"}, {}, 64, 64, nullptr, "", {"real/MR_small_RLE.dcm"}},
        RenderCase{"real_mr_big_endian", {"real/MR_small_bigendian.dcm"}, {}, 64, 64, nullptr, "",
                   {"real/MR_small_bigendian.dcm"}},
        // The imaging library turns YBR into RGB with coefficients in 1/64 steps (1.390625 for
        // 1.402): up to 2 levels from the exact formula pydicom uses.
        RenderCase{"real_ybr_422", {"real/SC_ybr_full_422_uncompressed.dcm"}, {}, 100, 100, nullptr, "\"tolerance\":2",
                   {"real/SC_ybr_full_422_uncompressed.dcm"}},
        RenderCase{"real_rgb_rle", {"real/SC_rgb_rle.dcm"}, {}, 100, 100, nullptr, "", {"real/SC_rgb_rle.dcm"}},
        RenderCase{"real_rgb_jpeg_rgb", {"real/SC_rgb_dcmtk_+eb+cr.dcm"}, {}, 100, 100, nullptr, "",
                   {"real/SC_rgb_dcmtk_+eb+cr.dcm"}},
        RenderCase{"real_ybr_jpeg", {"real/SC_rgb_jpeg_dcmtk.dcm"}, {}, 100, 100, nullptr, "",
                   {"real/SC_rgb_jpeg_dcmtk.dcm"}},
        // 16 bits a sample, shown scaled to 8: interleaved, by planes with 12 bits stored, RLE.
        RenderCase{"rgb16", {"rgb16/rgb16.dcm"}, {}, 88, 72, nullptr, "", {"rgb16/rgb16.dcm"}},
        RenderCase{"rgb12_planes", {"rgb16/rgb12.dcm"}, {}, 88, 72, nullptr, "", {"rgb16/rgb12.dcm"}},
        RenderCase{"rgb16_rle", {"rgb16/rgb16_rle.dcm"}, {}, 88, 72, nullptr, "", {"rgb16/rgb16_rle.dcm"}},
        RenderCase{"real_rgb16_rle", {"real/SC_rgb_rle_16bit.dcm"}, {}, 100, 100, nullptr, "",
                   {"real/SC_rgb_rle_16bit.dcm"}},
        // The image's own overlay planes in white over the windowed picture, without a state.
        RenderCase{"overlay_planes", {"ovl/ov000.dcm"}, {}, 128, 96, nullptr, "", {"ovl/ov000.dcm"}},
        // A plane kept in bit 14 of 12-bit samples, the retired form.
        RenderCase{"overlay_in_the_samples_high_bits", {"ovl/ovbits.dcm"}, {}, 128, 96, nullptr, "", {"ovl/ovbits.dcm"}},
        // A plane of two frames from frame 2; a region of interest and a short plane not drawn.
        RenderCase{"overlay_frames",
                   {"ovlframes/ovf.dcm", "ovlframes/ovf.dcm", "ovlframes/ovf.dcm"},
                   {"0", "1", "2"},
                   150,
                   60,
                   [](EngineHarness& e) { return Post(e, msg::kMatrix, 0, 3 | (1 << 16)); },
                   "\"matrix\":[3,1]",
                   {"ovlframes/ovf.dcm#0", "ovlframes/ovf.dcm#1", "ovlframes/ovf.dcm#2"}},
        RenderCase{"big_endian", {"bigendian/ct000.dcm", "bigendian/ct001.dcm"}, {}, 64, 64,
                   [](EngineHarness& e) { return Post(e, msg::kGoToImage, 0, 1); }, "", {"bigendian/ct001.dcm"}},
        // Enhanced MR frames: rescale and window from the functional groups, frame by frame.
        RenderCase{"enhanced_first_frame", kEnhanced, {"0", "1", "2"}, 64, 48, nullptr, "", {"enhanced/mr.dcm#0"}},
        RenderCase{"enhanced_matrix",
                   kEnhanced,
                   {"0", "1", "2"},
                   128,
                   48,
                   [](EngineHarness& e) { return Post(e, msg::kMatrix, 0, 2 | (1 << 16)); },
                   "\"matrix\":[2,1]",  // each frame in its own window
                   {"enhanced/mr.dcm#0", "enhanced/mr.dcm#1"}},
        // Frames with windows of their own (C100/W200, C500/W1000, C1000/W2000): each is drawn
        // in its window when stepped to and in a matrix; a window the reader sets stays.
        RenderCase{"enhanced_frame_window_stepped_to", kFrameWindows, {"0", "1", "2"}, 64, 48,
                   [](EngineHarness& e) { return Post(e, msg::kGoToImage, 0, 2); }, "", {"enhanced/windows.dcm#2"}},
        RenderCase{"enhanced_frame_windows_matrix",
                   kFrameWindows,
                   {"0", "1", "2"},
                   192,
                   48,
                   [](EngineHarness& e) { return Post(e, msg::kMatrix, 0, 3 | (1 << 16)); },
                   "\"matrix\":[3,1]",
                   {"enhanced/windows.dcm#0", "enhanced/windows.dcm#1", "enhanced/windows.dcm#2"}},
        RenderCase{"enhanced_reader_window_stays",
                   kFrameWindows,
                   {"0", "1", "2"},
                   64,
                   48,
                   [](EngineHarness& e) {
                     return Post(e, msg::kWindowLevel, 0, msg::PackWindowValues(700, 900)) &&
                            Post(e, msg::kGoToImage, 0, 2);
                   },
                   "\"window\":[700,900]",
                   {"enhanced/windows.dcm#2"}},
        // Short of per-frame items: the frames without one take the shared window and spacing.
        RenderCase{"enhanced_short_last_frame", {"enhanced/short.dcm"}, {"3"}, 64, 48, nullptr, "",
                   {"enhanced/short.dcm#3"}},
        // Pixels of 0.5 mm by 0.25 mm, and a Pixel Aspect Ratio of 2:1, drawn twice as tall as
        // wide: fitted, zoomed with a pan, flipped.
        RenderCase{"aspect_spacing", {"aspect/square.dcm"}, {}, 100, 100, nullptr, "", {"aspect/square.dcm"}},
        RenderCase{"aspect_ratio", {"aspect/ratio.dcm"}, {}, 90, 60, nullptr, "", {"aspect/ratio.dcm"}},
        // Presentation LUT Shape makes the window's output P-values: stored 0 is white under
        // INVERSE (MONOCHROME1 and INVERSE name one inversion) and black under IDENTITY, for
        // MONOCHROME1 and MONOCHROME2 alike; the reader's inverse turns it round.
        RenderCase{"shape_mono1_inverse", {"shapes/1_inverse.dcm"}, {}, 64, 48, nullptr, "", {"shapes/1_inverse.dcm"}},
        RenderCase{"shape_mono1_identity", {"shapes/1_identity.dcm"}, {}, 64, 48, nullptr, "", {"shapes/1_identity.dcm"}},
        RenderCase{"shape_mono2_inverse", {"shapes/2_inverse.dcm"}, {}, 64, 48, nullptr, "", {"shapes/2_inverse.dcm"}},
        RenderCase{"shape_mono2_identity", {"shapes/2_identity.dcm"}, {}, 64, 48, nullptr, "", {"shapes/2_identity.dcm"}},
        RenderCase{"shape_mono1_inverse_turned_by_the_reader", {"shapes/1_inverse.dcm"}, {}, 64, 48,
                   [](EngineHarness& e) { return Post(e, msg::kInverse, 0, 1); }, "\"inverse\":true",
                   {"shapes/1_inverse.dcm"}},
        // Windows of VOI LUT Function SIGMOID and LINEAR_EXACT, the file's and the reader's,
        // against pydicom's apply_windowing.
        RenderCase{"voi_sigmoid", {"voifunctions/sigmoid.dcm"}, {}, 64, 48, nullptr, "", {"voifunctions/sigmoid.dcm"}},
        RenderCase{"voi_sigmoid_readers_window",
                   {"voifunctions/sigmoid.dcm"},
                   {},
                   64,
                   48,
                   [](EngineHarness& e) { return Post(e, msg::kWindowLevel, 0, msg::PackWindowValues(600, 300)); },
                   "\"window\":[600,300]",
                   {"voifunctions/sigmoid.dcm"}},
        RenderCase{"voi_sigmoid_mono1", {"voifunctions/sigmoid_mono1.dcm"}, {}, 64, 48, nullptr, "",
                   {"voifunctions/sigmoid_mono1.dcm"}},
        RenderCase{"voi_linear_exact", {"voifunctions/exact.dcm"}, {}, 64, 48, nullptr, "", {"voifunctions/exact.dcm"}},
        RenderCase{"voi_linear_exact_readers_window",
                   {"voifunctions/exact.dcm"},
                   {},
                   64,
                   48,
                   [](EngineHarness& e) { return Post(e, msg::kWindowLevel, 0, msg::PackWindowValues(102, 7)); },
                   "\"window\":[102,7]",
                   {"voifunctions/exact.dcm"}},
        // Segmented palette tables against pydicom's apply_color_lut: discrete, linear and
        // indirect segments of 16-bit entries, and the 8-bit tables of the WINTER palette.
        RenderCase{"segmented_palette", {"segmented/seg16.dcm"}, {}, 64, 32, nullptr, "", {"segmented/seg16.dcm"}},
        RenderCase{"segmented_palette_winter", {"segmented/winter.dcm"}, {}, 64, 32, nullptr, "",
                   {"segmented/winter.dcm"}},
        RenderCase{"aspect_zoom_pan_flip",
                   {"aspect/square.dcm"},
                   {},
                   100,
                   100,
                   [](EngineHarness& e) {
                     return Post(e, msg::kZoom, 0, 15000) && Post(e, msg::kPan, 0, msg::PackPoint(-7, 4)) &&
                            Post(e, msg::kFlipVertical, 0, 0);
                   },
                   "\"zoom\":1.5,\"pan\":[-7,4],\"flipV\":true",
                   {"aspect/square.dcm"}}),
    [](const ::testing::TestParamInfo<RenderCase>& info) { return std::string(info.param.Name); });

// What a frame's header takes from the functional groups: its own item, else the shared one,
// else the top level; a broken value at one level gives way to the next.
TEST(FrameHeaders, GeometryAndWindowComeFromTheFramesFunctionalGroups) {
  struct Case {
    const char* File;
    int Frame;
    double Spacing;         // both spacings; 0 when none
    double Y;               // position y; NAN when no plane
    double Thickness;
    double Centre, Width;   // 0, 0 when no window
    const char* Location;   // slice location text
    double Slope, Intercept;
  };
  const double none = std::nan("");
  const Case cases[] = {
      {"enhanced/mr.dcm", 0, 2, 0, 3, 500, 1000, "0", 2, -50},
      {"enhanced/mr.dcm", 2, 2, 20, 3, 400, 600, "20", 2, -50},
      // One per-frame item for four frames: frame 4 has the shared values, never the top level's.
      {"enhanced/short.dcm", 0, 2, 0, 3, 500, 1000, "0", 2, -50},
      {"enhanced/short.dcm", 3, 2, none, 3, 100, 200, "", 2, -50},
      // 0\0, -1\2, nan\1, 1\inf spacings: the shared 2\2; an empty position item: no plane;
      // a centre without a width: no window at that level.
      {"enhanced/hostile.dcm", 0, 2, 0, 3, 0, 0, "0", 2, -50},
      {"enhanced/hostile.dcm", 1, 2, none, 3, 0, 0, "", 2, -50},
      {"enhanced/hostile.dcm", 2, 2, 20, 3, 0, 0, "20", 2, -50},
      {"enhanced/hostile.dcm", 3, 2, 30, 3, 0, 0, "30", 2, -50},
      {"enhanced/noitems.dcm", 1, 0.5, none, 0, 700, 900, "", 1, 0},
      // A plane without Slice Location: the position along the normal.
      {"ct/ct001.dcm", 0, 0.7, -100, 2.5, 40, 400, "2.5", 1, -500},
  };
  for (const Case& c : cases) {
    const ImageHeader h = ReadImageHeader(Stacks() + "/" + c.File, c.Frame);
    const std::string what = std::string(c.File) + " frame " + std::to_string(c.Frame);
    ASSERT_EQ(h.Error, "") << what;
    EXPECT_EQ(h.HasSpacing, c.Spacing > 0) << what;
    if (c.Spacing > 0) {
      EXPECT_DOUBLE_EQ(h.Spacing[0], c.Spacing) << what;
      EXPECT_DOUBLE_EQ(h.Spacing[1], c.Spacing) << what;
    }
    EXPECT_DOUBLE_EQ(h.Aspect, 1.0) << what;
    EXPECT_EQ(h.HasPlane, !std::isnan(c.Y)) << what;
    if (h.HasPlane && !std::isnan(c.Y)) {
      EXPECT_DOUBLE_EQ(h.Position[1], c.Y) << what;
    }
    EXPECT_DOUBLE_EQ(h.SliceThickness, c.Thickness) << what;
    ASSERT_EQ(h.WindowCentres.size(), c.Width > 0 ? 1u : 0u) << what;
    if (c.Width > 0) {
      EXPECT_DOUBLE_EQ(h.WindowCentres[0], c.Centre) << what;
      EXPECT_DOUBLE_EQ(h.WindowWidths[0], c.Width) << what;
    }
    EXPECT_EQ(h.SliceLocation, c.Location) << what;
    EXPECT_DOUBLE_EQ(h.Slope, c.Slope) << what;
    EXPECT_DOUBLE_EQ(h.Intercept, c.Intercept) << what;
  }
  const ImageHeader coronal = ReadImageHeader(Stacks() + "/enhanced/mr.dcm", 1);
  EXPECT_EQ(std::vector<double>(coronal.Orientation, coronal.Orientation + 6), (std::vector<double>{1, 0, 0, 0, 0, -1}));
  // The pixel's shape: row over column spacing, else the Pixel Aspect Ratio.
  EXPECT_DOUBLE_EQ(ReadImageHeader(Stacks() + "/aspect/square.dcm", 0).Aspect, 2.0);
  EXPECT_DOUBLE_EQ(ReadImageHeader(Stacks() + "/aspect/ratio.dcm", 0).Aspect, 2.0);
  EXPECT_DOUBLE_EQ(ReadImageHeader(Stacks() + "/geom/geom.dcm", 0).Aspect, 0.5 / 0.7);
}

// One reading of a file gives what the header's reading and the frame's decoding give one after
// the other: the same attributes and the same pixels (grey, colour, big endian, RLE, a frame of
// an enhanced image, overlay bits), and the same refusals, the header telling them too.
TEST(EngineRender, OneReadingGivesTheHeaderAndPixelsOfTwo) {
  const std::vector<std::pair<std::string, int32_t>> files = {
      {"ct/ct001.dcm", 0},         {"bigendian/ct000.dcm", 0}, {"rle/rle.dcm", 0},         {"rgb/rgb.dcm", 0},
      {"enhanced/mr.dcm", 2},      {"multiframe/mf.dcm", 1},   {"ovl/ov000.dcm", 0},       {"palette/pal.dcm", 0},
      {"real/SC_rgb_rle.dcm", 0},  {"enhanced/mr.dcm", -3},    {"multiframe/mf.dcm", 99},  {"no/such.dcm", 0}};
  int decoded = 0;
  for (const auto& [file, frame] : files) {
    const std::string what = file + " frame " + std::to_string(frame), path = Stacks() + "/" + file;
    const ImageHeader apart = ReadImageHeader(path, frame);
    std::string apartError;
    const std::shared_ptr<DecodedImage> apartImage = DecodeImage(apart, apartError);
    ImageHeader once;
    std::string error;
    const std::shared_ptr<DecodedImage> image = ReadAndDecodeImage(path, frame, once, error);
    EXPECT_EQ(once.Error, apart.Error) << what;
    EXPECT_EQ(error, apartError) << what;
    ASSERT_EQ(image != nullptr, apartImage != nullptr) << what;
    EXPECT_EQ(once.Frame, apart.Frame) << what;
    EXPECT_EQ(once.Columns, apart.Columns) << what;
    EXPECT_EQ(once.Rows, apart.Rows) << what;
    EXPECT_EQ(once.Photometric, apart.Photometric) << what;
    EXPECT_EQ(once.WindowCentres, apart.WindowCentres) << what;
    EXPECT_EQ(once.WindowWidths, apart.WindowWidths) << what;
    EXPECT_EQ(once.SopInstanceUid, apart.SopInstanceUid) << what;
    EXPECT_EQ(once.PatientName, apart.PatientName) << what;
    EXPECT_EQ(once.Overlays.size(), apart.Overlays.size()) << what;
    EXPECT_DOUBLE_EQ(once.Position[2], apart.Position[2]) << what;
    if (!image) continue;
    ++decoded;
    EXPECT_EQ(image->Values, apartImage->Values) << what;
    EXPECT_EQ(image->Rgb, apartImage->Rgb) << what;
    EXPECT_EQ(image->Minimum, apartImage->Minimum) << what;
    EXPECT_EQ(image->Maximum, apartImage->Maximum) << what;
    EXPECT_EQ(image->Overlays.size(), apartImage->Overlays.size()) << what;
  }
  EXPECT_EQ(decoded, 10);  // all but the frame past the end and the missing file
}

}  // namespace
}  // namespace ORN_engine::testing
