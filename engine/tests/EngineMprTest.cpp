// Reconstruction mode through the real engine: volumes of known geometry written by
// make_volume.py (small ones, 200 slices of 512 x 512, and pydicom's example CT made into a
// volume); the engine's axial, coronal, sagittal and oblique pictures and its slabs are
// compared by mpr_check.py with a numpy/scipy reformat of the same files (within 1 grey level);
// the plane shown is sent as a plane record that another engine draws as its reference line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "engine/TextDrawing.h"
#include "engine/tests/EngineHarness.h"
#include "engine/tests/EngineScreenshot.h"
#include "engine/tests/TestStacks.h"
#include "platform/printing/Printing.h"
#include "platform/process/Process.h"
#include "platform/text/CForm.h"
#include "protocol/PrintRecords.h"

namespace ORN_engine::testing {
namespace {

// The folder of make_volume.py's volumes made with `options`, written once per run.
std::string VolumesMade(const std::string& options) {
  static std::map<std::string, std::string> made;
  auto at = made.find(options);
  if (at != made.end()) return at->second;
  const std::string f = Stacks() + "/volumes" + (options.empty() ? "" : "_" + options.substr(2, options.find(' ') - 2));
  const std::string command = "/usr/bin/python3 " + std::string(ENGINE_TEST_DIR) + "/make_volume.py " + f + " " + options;
  if (std::system(command.c_str()) != 0) std::abort();
  return made[options] = f;
}

// "big": 200 slices of 512 x 512 of known geometry; "example": pydicom's example CT made into
// 40 slices; the others: the small volumes.
std::vector<std::string> FilesOf(const std::string& name) {
  const std::string folder = name == "big"       ? VolumesMade("--big 200")
                             : name == "example" ? VolumesMade("--example 40")
                                                 : VolumesMade("");
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(folder + "/" + name)) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

bool Drag(EngineHarness& e, int dx, int dy) {
  const int x = 48, y = 40;
  platform::PostMessage(e.Engine(), msg::kWmLButtonDown, msg::kMkLButton, msg::PackPoint(x, y));
  platform::PostMessage(e.Engine(), msg::kWmMouseMove, msg::kMkLButton, msg::PackPoint(x + dx / 2, y + dy / 2));
  if (!e.Request(msg::kWmMouseMove, msg::kMkLButton, msg::PackPoint(x + dx, y + dy))) return false;
  return e.Request(msg::kWmLButtonUp, 0, msg::PackPoint(x + dx, y + dy));
}
// A drag with one of the reconstruction tools.
bool DragWith(EngineHarness& e, uint32_t tool, int dx, int dy) { return e.Request(tool, 0, 0) && Drag(e, dx, dy); }

struct MprCase {
  const char* Name;
  const char* Volume;
  std::function<bool(EngineHarness&)> Steps;
  std::string View;  // JSON members for mpr_check.py beside files, size and surface
};
void PrintTo(const MprCase& c, std::ostream* os) { *os << c.Name; }

constexpr int kWidth = 96, kHeight = 80;

class EngineMpr : public ::testing::TestWithParam<MprCase> {};

TEST_P(EngineMpr, MatchesScipyReformat) {
  const MprCase& c = GetParam();
  const std::vector<std::string> files = FilesOf(c.Volume);
  EngineHarness engine;
  // 200 slices of 512 x 512 take a while to read on a loaded machine (and under sanitizers).
  const int readyMs = std::string(c.Volume) == "big" ? 300000 : vistrel_tests::kWaitBoundMs;
  ASSERT_TRUE(engine.Start(files, {}, {}) && engine.WaitReady(readyMs) &&
              engine.Request(msg::kSize, platform::WParam((kWidth - 1) | ((kHeight - 1) << 16)), 0));
  ASSERT_NE(engine.Last(msg::kReconstructionAvailable), nullptr);
  ASSERT_EQ(engine.Last(msg::kReconstructionAvailable)->L, 1);
  ASSERT_TRUE(c.Steps(engine));
  ASSERT_EQ(engine.Width(), kWidth);

  const std::string base = Stacks() + "/" + c.Name;
  {
    std::ofstream raw(base + ".raw", std::ios::binary);
    raw.write(reinterpret_cast<const char*>(engine.Pixels().data()), std::streamsize(engine.Pixels().size() * 4));
  }
  std::string list;
  for (const auto& f : files) list += (list.empty() ? "\"" : ",\"") + f + "\"";
  std::ofstream(base + ".json") << "{\"files\":[" << list << "],\"width\":" << kWidth << ",\"height\":" << kHeight
                                << ",\"surface\":\"" << base << ".raw\"," << c.View << "}";
  const std::string command = "/usr/bin/python3 " + std::string(ENGINE_TEST_DIR) + "/mpr_check.py " + base + ".json";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

bool Do(EngineHarness& e, uint32_t m, platform::LParam l = 0) { return e.Request(m, 0, l); }

INSTANTIATE_TEST_SUITE_P(
    Volumes, EngineMpr,
    ::testing::Values(
        MprCase{"axial", "volume", [](EngineHarness& e) { return Do(e, msg::kStartReconstruction1); },
                "\"plane\":\"axial\""},
        MprCase{"coronal", "volume", [](EngineHarness& e) { return Do(e, msg::kStartReconstruction2); },
                "\"plane\":\"coronal\""},
        MprCase{"sagittal", "volume", [](EngineHarness& e) { return Do(e, msg::kStartReconstruction3); },
                "\"plane\":\"sagittal\""},
        MprCase{"oblique", "volume", [](EngineHarness& e) { return Do(e, msg::kStartReconstructionOther); },
                "\"plane\":\"oblique\""},
        // A 10 mm maximum-intensity slab: the thickness drag adds 0.5 mm per pixel upwards.
        MprCase{"coronal_mip_10mm", "volume",
                [](EngineHarness& e) {
                  return Do(e, msg::kStartReconstruction2) && Do(e, msg::kProjectionMaximum) &&
                         DragWith(e, msg::kMprThickness, 0, -20);
                },
                "\"plane\":\"coronal\",\"projection\":\"mip\",\"thickness\":10"},
        // The oblique plane with slabs: its rows and slab tilted between the voxel axes.
        MprCase{"oblique_mip_10mm", "volume",
                [](EngineHarness& e) {
                  return Do(e, msg::kStartReconstructionOther) && Do(e, msg::kProjectionMaximum) &&
                         DragWith(e, msg::kMprThickness, 0, -20);
                },
                "\"plane\":\"oblique\",\"projection\":\"mip\",\"thickness\":10"},
        MprCase{"oblique_average_6mm", "volume",
                [](EngineHarness& e) {
                  return Do(e, msg::kStartReconstructionOther) && Do(e, msg::kProjectionAverage) &&
                         DragWith(e, msg::kMprThickness, 0, -12);
                },
                "\"plane\":\"oblique\",\"projection\":\"average\",\"thickness\":6"},
        // Entered by the projection alone (the MPR button): the plane across an axial stack.
        MprCase{"projection_enters_coronal", "volume", [](EngineHarness& e) { return Do(e, msg::kProjectionAverage); },
                "\"plane\":\"coronal\",\"projection\":\"average\""},
        MprCase{"turned_axial_average_window", "turned",
                [](EngineHarness& e) {
                  return Do(e, msg::kStartReconstruction1) && Do(e, msg::kProjectionAverage) &&
                         DragWith(e, msg::kMprThickness, 0, -12) &&
                         Do(e, msg::kMprWindowLevel, msg::PackWindowValues(50, 800));
                },
                "\"plane\":\"axial\",\"projection\":\"average\",\"thickness\":6,\"window\":[50,800]"},
        // The position drag moves one in-plane pixel (0.9 mm) per screen pixel down.
        MprCase{"turned_sagittal_weighted_moved_inverse", "turned",
                [](EngineHarness& e) {
                  return Do(e, msg::kStartReconstruction3) && Do(e, msg::kProjectionWeightedAverage) &&
                         DragWith(e, msg::kMprThickness, 0, -16) && DragWith(e, msg::kMprPosition, 0, 6) &&
                         Do(e, msg::kMprInverse, 1);
                },
                "\"plane\":\"sagittal\",\"projection\":\"weighted average\",\"thickness\":8,\"position\":5.4,"
                "\"inverse\":true"},
        MprCase{"weighted_mip_zoom_pan_full_range", "volume",
                [](EngineHarness& e) {
                  return Do(e, msg::kStartReconstruction2) && Do(e, msg::kProjectionWeightedMaximum) &&
                         DragWith(e, msg::kMprThickness, 0, -16) && Do(e, msg::kZoom, 15000) &&
                         DragWith(e, msg::kMprPan, 5, -3) && Do(e, msg::kMprFullRangeWindow);
                },
                "\"plane\":\"coronal\",\"projection\":\"weighted mip\",\"thickness\":8,\"zoom\":1.5,\"pan\":[5,-3],"
                "\"window\":\"full\""},
        // A maximum-intensity slab across a volume turned about two axes: no voxel axis followed.
        MprCase{"turned_axial_mip_10mm", "turned",
                [](EngineHarness& e) {
                  return Do(e, msg::kStartReconstruction1) && Do(e, msg::kProjectionMaximum) &&
                         DragWith(e, msg::kMprThickness, 0, -20);
                },
                "\"plane\":\"axial\",\"projection\":\"mip\",\"thickness\":10"},
        // The button held after a move: the move's quicker picture, then, with no further move,
        // the picture at rest (the exact one the reformat gives).
        MprCase{"turned_axial_mip_10mm_held_after_a_move", "turned",
                [](EngineHarness& e) {
                  if (!(Do(e, msg::kStartReconstruction1) && Do(e, msg::kProjectionMaximum) &&
                        DragWith(e, msg::kMprThickness, 0, -20) && Do(e, msg::kMprPosition)))
                    return false;
                  platform::PostMessage(e.Engine(), msg::kWmLButtonDown, msg::kMkLButton, msg::PackPoint(48, 40));
                  const uint64_t frames = e.Frames();
                  platform::PostMessage(e.Engine(), msg::kWmMouseMove, msg::kMkLButton, msg::PackPoint(48, 46));
                  return platform::testing::PumpUntil([&] { return e.Frames() >= frames + 2; });
                },
                "\"plane\":\"axial\",\"projection\":\"mip\",\"thickness\":10,\"position\":5.4"},
        // The triangulation drag tilts the plane a quarter degree per pixel.
        MprCase{"tilted_by_triangulation", "turned",
                [](EngineHarness& e) {
                  return Do(e, msg::kStartReconstruction3) && DragWith(e, msg::kMprTriangulation, 40, -20);
                },
                "\"plane\":\"sagittal\",\"tilt\":[10,-5]"},
        // Zoom to fit after a zoom and a pan shows the whole plane again.
        MprCase{"zoom_to_fit", "volume",
                [](EngineHarness& e) {
                  return Do(e, msg::kStartReconstruction1) && DragWith(e, msg::kMprZoom, 0, -50) &&
                         DragWith(e, msg::kMprPan, 7, 7) && Do(e, msg::kMprZoomToFit);
                },
                "\"plane\":\"axial\""},
        // 200 slices of 512 x 512 (0.7 mm pixels, 1 mm apart) of known geometry.
        MprCase{"big_axial", "big", [](EngineHarness& e) { return Do(e, msg::kStartReconstruction1); },
                "\"plane\":\"axial\""},
        MprCase{"big_coronal", "big", [](EngineHarness& e) { return Do(e, msg::kStartReconstruction2); },
                "\"plane\":\"coronal\""},
        MprCase{"big_sagittal", "big", [](EngineHarness& e) { return Do(e, msg::kStartReconstruction3); },
                "\"plane\":\"sagittal\""},
        MprCase{"big_oblique", "big", [](EngineHarness& e) { return Do(e, msg::kStartReconstructionOther); },
                "\"plane\":\"oblique\""},
        MprCase{"big_coronal_mip_10mm", "big",
                [](EngineHarness& e) {
                  return Do(e, msg::kStartReconstruction2) && Do(e, msg::kProjectionMaximum) &&
                         DragWith(e, msg::kMprThickness, 0, -20);
                },
                "\"plane\":\"coronal\",\"projection\":\"mip\",\"thickness\":10"},
        // pydicom's example CT slice made into a volume of 40 slices.
        MprCase{"example_axial", "example", [](EngineHarness& e) { return Do(e, msg::kStartReconstruction1); },
                "\"plane\":\"axial\""},
        MprCase{"example_coronal", "example", [](EngineHarness& e) { return Do(e, msg::kStartReconstruction2); },
                "\"plane\":\"coronal\""},
        MprCase{"example_sagittal", "example", [](EngineHarness& e) { return Do(e, msg::kStartReconstruction3); },
                "\"plane\":\"sagittal\""},
        MprCase{"example_oblique", "example", [](EngineHarness& e) { return Do(e, msg::kStartReconstructionOther); },
                "\"plane\":\"oblique\""},
        MprCase{"example_coronal_mip_10mm", "example",
                [](EngineHarness& e) {
                  return Do(e, msg::kStartReconstruction2) && Do(e, msg::kProjectionMaximum) &&
                         DragWith(e, msg::kMprThickness, 0, -20);
                },
                "\"plane\":\"coronal\",\"projection\":\"mip\",\"thickness\":10"}));

// The plane record the engine sent last.
msg::ImagePlaneRecord LastPlane(const EngineHarness& e) {
  msg::ImagePlaneRecord plane{};
  const Record* r = e.LastRecord(msg::kImagePlane);
  if (r != nullptr && r->Bytes.size() == sizeof plane) std::memcpy(&plane, r->Bytes.data(), sizeof plane);
  return plane;
}
bool SamePlane(const msg::ImagePlaneRecord& a, const msg::ImagePlaneRecord& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// In the mode the engine sends the plane record of the reconstructed plane each time it moves;
// another engine over the same volume (an axial image, 64 x 56 pixels, columns 0.8 mm and rows
// 0.7 mm apart from (-25, -20), in a 64 x 49 panel: zoom 1, its rows drawn 0.7 / 0.8 as tall as
// its columns are wide) draws where that plane cuts it.
TEST(EngineMprReferenceLines, ThePlaneShownCutsTheOtherFramesImages) {
  const std::vector<std::string> files = FilesOf("volume");
  EngineHarness source, other;
  ASSERT_TRUE(source.Open(files, kWidth, kHeight));
  ASSERT_TRUE(other.Open(files, 64, 49));
  ASSERT_NE(source.LastRecord(msg::kImagePlane), nullptr);
  const msg::ImagePlaneRecord image = LastPlane(source);
  const struct {
    const char* Name;
    std::function<bool(EngineHarness&)> Steps;
    bool Columns;  // the line runs down a column, else along a row
    int At;        // -1: no line
  } cases[] = {
      // The volume's centre lies at y = -0.75 mm: 27.5 rows below the first row's centre, image
      // row edge 28, screen row 28 x 0.875 = 24.5.
      {"coronal through the centre", [](EngineHarness& e) { return Do(e, msg::kStartReconstruction2); }, false, 24},
      // The position drag: 0.7 mm (the smallest spacing) along the normal (+y) a pixel: image
      // row edge 38, screen row 33.25.
      {"coronal moved 7 mm", [](EngineHarness& e) {
         return Do(e, msg::kStartReconstruction2) && DragWith(e, msg::kMprPosition, 0, 10);
       }, false, 33},
      // x = 0.2 mm: 31.5 columns right of the first column's centre.
      {"sagittal", [](EngineHarness& e) { return Do(e, msg::kStartReconstruction3); }, true, 32},
      {"axial: parallel to the image", [](EngineHarness& e) { return Do(e, msg::kStartReconstruction1); }, false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    source.Clear();
    ASSERT_TRUE(c.Steps(source));
    ASSERT_NE(source.LastRecord(msg::kImagePlane), nullptr);
    const msg::ImagePlaneRecord plane = LastPlane(source);
    // The volume's frame of reference and modality; no image of the stack.
    EXPECT_STREQ(plane.FrameOfReferenceUid, image.FrameOfReferenceUid);
    EXPECT_STREQ(plane.Modality, "CT");
    EXPECT_STREQ(plane.SopInstanceUid, "");
    EXPECT_EQ(plane.ImageIndex, -1);
    // Passed on unchanged, as the stack windows do.
    ASSERT_TRUE(other.SendRecord(msg::kImagePlane, &plane, sizeof plane));
    const std::map<int, int> yellow = YellowAt(other, c.Columns);
    if (c.At < 0) {
      EXPECT_TRUE(YellowAt(other, true).empty());
      continue;
    }
    int onLine = 0;
    for (const auto& [at, n] : yellow) {
      EXPECT_LE(std::abs(at - c.At), 1) << (c.Columns ? "column " : "row ") << at;
      onLine += n;
    }
    EXPECT_GE(onLine, c.Columns ? 45 : 60) << "the line crosses the whole image";
  }

  // A thicker slab, a zoom or a pan leave the plane where it is: no record; the frame's
  // activation (0x801B posted) sends the reconstructed plane again.
  ASSERT_TRUE(Do(source, msg::kStartReconstruction2));
  const msg::ImagePlaneRecord coronal = LastPlane(source);
  // (Plane records only: each settling round trip brings the window/level list as well.)
  const auto planes = [&source] {
    return std::count_if(source.Records().begin(), source.Records().end(),
                         [](const Record& r) { return r.Code == msg::kImagePlane; });
  };
  const auto records = planes();
  ASSERT_TRUE(DragWith(source, msg::kMprThickness, 0, -20) && DragWith(source, msg::kMprZoom, 0, -30) &&
              DragWith(source, msg::kMprPan, 5, 5));
  EXPECT_EQ(planes(), records);
  ASSERT_TRUE(Do(source, msg::kImagePlane));
  EXPECT_EQ(planes(), records + 1);
  EXPECT_TRUE(SamePlane(LastPlane(source), coronal));
  // Leaving the mode sends the current image's plane again.
  ASSERT_TRUE(Do(source, msg::kReconstructionAvailable));
  EXPECT_TRUE(SamePlane(LastPlane(source), image));
}

// 0x8013 tells whether the stack forms a volume; stacks that do not keep 0.
// A print of a reconstructed plane names the plane above the picture, as its title on the
// screen does, not the stack image the stack was at.
TEST(EngineMprPrint, APrintOfThePlaneNamesThePlaneNotAnImage) {
  EngineHarness e;
  ASSERT_TRUE(e.Open(FilesOf("volume"), kWidth, kHeight));
  ASSERT_TRUE(Do(e, msg::kStartReconstruction2));
  namespace fs = std::filesystem;
  const fs::path pdf = fs::temp_directory_path() / ("mpr-print-" + std::to_string(platform::CurrentProcessId()) + ".pdf");
  fs::remove(pdf);
  msg::PrintRecord record{};
  record.Copies = 1;
  std::strncpy(record.PrinterName, (platform::kPdfPrinterPrefix + pdf.string()).c_str(), sizeof record.PrinterName - 1);
  ASSERT_TRUE(e.SendRecord(msg::kPrintPicture, &record, sizeof record));
  const fs::path text = pdf.string() + ".txt";
  ASSERT_EQ(std::system(("pdftotext '" + pdf.string() + "' '" + text.string() + "'").c_str()), 0);
  std::ifstream in(text);
  const std::string words(std::istreambuf_iterator<char>(in), {});
  EXPECT_NE(words.find("MPR Loc:"), std::string::npos) << words;
  EXPECT_EQ(words.find("Image "), std::string::npos) << words;
  fs::remove(pdf);
  fs::remove(text);
}

// Only a stack that forms a volume offers reconstruction. A refused one sends its panel the
// protocol's codes and records only, no record of its own telling why (0x8013 travels as the
// posted availability alone).
TEST(EngineMprAvailability, OnlyVolumesOfferReconstruction) {
  const std::set<uint32_t> records = {msg::kPresentationStateList, msg::kIgnoredRecord, msg::kModalityText,
                                      msg::kImagePlane,            msg::kKeyImageData,  msg::kMprProjection};
  const struct {
    const char* Volume;
    int Expected;
  } cases[] = {{"volume", 1}, {"turned", 1}, {"tilted", 0}, {"gap", 0}, {"mixed", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Volume);
    EngineHarness engine;
    ASSERT_TRUE(engine.Open(FilesOf(c.Volume), 64, 64));
    ASSERT_NE(engine.Last(msg::kReconstructionAvailable), nullptr);
    EXPECT_EQ(engine.Last(msg::kReconstructionAvailable)->L, c.Expected);
    for (const Record& record : engine.Records())
      EXPECT_EQ(records.count(record.Code), 1u) << "a record of no protocol code: 0x" << std::hex << record.Code;
  }
  EngineHarness single;
  ASSERT_TRUE(single.Open({FilesOf("volume").front()}, 64, 64));
  EXPECT_EQ(single.Last(msg::kReconstructionAvailable)->L, 0);
}

// Outside a volume the reconstruction codes change nothing; leaving the mode brings the
// stack's own picture back.
TEST(EngineMprAvailability, CodesWithoutVolumeChangeNothingAndLeavingRestores) {
  EngineHarness gap;
  ASSERT_TRUE(gap.Open(FilesOf("gap"), 64, 64));
  const std::vector<uint32_t> before = gap.Pixels();
  for (uint32_t m : {msg::kStartReconstruction1, msg::kProjectionMaximum, msg::kMprFullRangeWindow})
    ASSERT_TRUE(gap.Request(m, 0, 0));
  EXPECT_EQ(gap.Pixels(), before);

  EngineHarness volume;
  ASSERT_TRUE(volume.Open(FilesOf("volume"), 64, 64));
  const std::vector<uint32_t> stack = volume.Pixels();
  ASSERT_TRUE(volume.Request(msg::kStartReconstruction2, 0, 0));
  EXPECT_NE(volume.Pixels(), stack);
  ASSERT_TRUE(volume.Request(msg::kReconstructionAvailable, 0, 0));
  EXPECT_EQ(volume.Pixels(), stack);
  // The mouse is the stack's again: the wheel steps to the next image.
  volume.Clear();
  ASSERT_TRUE(volume.Request(msg::kWmMouseWheel, platform::WParam(uint32_t(uint16_t(-120)) << 16), 0));
  ASSERT_NE(volume.Last(msg::kImageChanged), nullptr);
  EXPECT_EQ(volume.Last(msg::kImageChanged)->L, 1);
}

// The overlay of the reconstructed picture as the engine drew it (its debug dump): the texts
// by place, and the box of each drawn text.
struct DrawnOverlay {
  std::map<std::string, std::vector<std::string>> Lines;
  struct Box {
    int X = 0, Y = 0, W = 0, H = 0;
  };
  std::map<std::string, Box> Boxes;  // by text

  static DrawnOverlay Read(const std::string& path) {
    DrawnOverlay o;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("at ", 0) == 0) {
        std::istringstream fields(line.substr(3));
        std::string place;
        Box b;
        fields >> place >> b.X >> b.Y >> b.W >> b.H;
        const size_t colon = line.find(": ");
        if (colon != std::string::npos) o.Boxes[line.substr(colon + 2)] = b;
        continue;
      }
      const size_t colon = line.find(": ");
      if (colon != std::string::npos) o.Lines[line.substr(0, colon)].push_back(line.substr(colon + 2));
    }
    return o;
  }
  std::string One(const std::string& place, size_t line = 0) const {
    auto at = Lines.find(place);
    return at == Lines.end() || at->second.size() <= line ? "?" : at->second[line];
  }
  std::string Markers() const { return One("L") + " " + One("T") + " " + One("R") + " " + One("B"); }
  // The texts of a corner that start with `start`.
  std::string Starting(const std::string& place, const std::string& start) const {
    auto at = Lines.find(place);
    if (at != Lines.end())
      for (const auto& l : at->second)
        if (l.rfind(start, 0) == 0) return l;
    return "?";
  }
  // The middle of `title` in the drawn row of plane titles, in picture coordinates.
  bool TitlePoint(const std::string& title, int& x, int& y) const {
    const std::string row = One("TR");
    const size_t at = row.find(title);
    auto box = Boxes.find(row);
    if (at == std::string::npos || box == Boxes.end()) return false;
    x = box->second.X + (TextLineWidth(row.substr(0, at)) + TextLineWidth(row.substr(0, at + title.size()))) / 2;
    y = box->second.Y + box->second.H / 2;
    return true;
  }
};

// A click on a plane's title in the picture goes straight to that plane; each plane's overlay
// carries its patient directions, its position (the volume's centre, x 0.2, y -0.75, z 29.375),
// the slab's thickness and projection, window, zoom and the patient's and study's texts.
TEST(EngineMprPlanes, TitlesClickedShowEachPlaneWithItsOverlay) {
  const std::string dump = Stacks() + "/mpr_planes.overlay";
  std::filesystem::remove(dump);
  platform::SetEnvironmentVariable("PIXTRANE_OVERLAY_DUMP", dump);
  EngineHarness e;
  const bool opened = e.Open(FilesOf("volume"), 512, 400);
  platform::DeleteEnvironmentVariable("PIXTRANE_OVERLAY_DUMP");
  ASSERT_TRUE(opened && e.Request(msg::kInformationOverlay, 0, 1));
  // Entered by a projection: coronal across the axial stack; a 10 mm MIP slab.
  ASSERT_TRUE(e.Request(msg::kProjectionMaximum, 0, 0) && DragWith(e, msg::kMprThickness, 0, -20));
  DrawnOverlay o = DrawnOverlay::Read(dump);
  ASSERT_EQ(o.One("TR"), "AXIAL  [CORONAL]  SAGITTAL  OBLIQUE");
  ASSERT_TRUE(e.Request(msg::kMprWindowLevel, 0, msg::PackWindowValues(50, 800)));

  const struct {
    const char* Title;
    const char* Shown;
    const char* Markers;  // left, top, right, bottom
    double Position;
  } planes[] = {
      {"AXIAL", "[AXIAL]  CORONAL  SAGITTAL  OBLIQUE", "R A L P", 29.375},
      {"SAGITTAL", "AXIAL  CORONAL  [SAGITTAL]  OBLIQUE", "A H P F", 0.2},
      {"CORONAL", "AXIAL  [CORONAL]  SAGITTAL  OBLIQUE", "R H L F", -0.75},
      {"OBLIQUE", "AXIAL  CORONAL  SAGITTAL  [OBLIQUE]", "R AH L PF", 29.375 * std::sqrt(0.5) - 0.75 * std::sqrt(0.5)},
  };
  for (const auto& p : planes) {
    SCOPED_TRACE(p.Title);
    int x = 0, y = 0;
    ASSERT_TRUE(o.TitlePoint(p.Title, x, y)) << o.One("TR");
    const std::vector<uint32_t> before = e.Pixels();
    ASSERT_TRUE(e.Request(msg::kWmLButtonDown, msg::kMkLButton, msg::PackPoint(x, y)) &&
                e.Request(msg::kWmLButtonUp, 0, msg::PackPoint(x, y)));
    o = DrawnOverlay::Read(dump);
    EXPECT_EQ(o.One("TR"), p.Shown);
    EXPECT_NE(e.Pixels(), before);
    EXPECT_EQ(o.Markers(), p.Markers);
    const std::string loc = o.Starting("BL", "Loc: ");
    ASSERT_NE(loc, "?");
    EXPECT_NEAR(platform::ReadC(loc.c_str() + 5), p.Position, 0.006) << loc;
    EXPECT_EQ(o.Starting("BL", "Slab: "), "Slab: 10.0 mm MIP");
    EXPECT_EQ(o.Starting("BR", "W: "), "W: 800 C: 50");
    EXPECT_NE(o.Starting("BR", "Zoom: "), "?");
    EXPECT_NE(o.One("TL"), "?");  // the patient
  }
  // A notch moves the 10 mm slab by its thickness, so that slabs follow each other (a plane
  // alone by a slice spacing, and which way: the wheel tests below); a click beside the titles
  // is a tool's click, not a plane's.
  ASSERT_TRUE(e.Request(msg::kStartReconstruction1, 0, 0));
  ASSERT_TRUE(e.Request(msg::kWmMouseWheel, platform::WParam(uint32_t(uint16_t(-120)) << 16), 0));
  o = DrawnOverlay::Read(dump);
  const std::string loc = o.Starting("BL", "Loc: ");
  ASSERT_NE(loc, "?");
  EXPECT_NEAR(std::abs(platform::ReadC(loc.c_str() + 5) - 29.375), 10, 0.006) << loc;
  ASSERT_TRUE(e.Request(msg::kWmLButtonDown, msg::kMkLButton, msg::PackPoint(256, 200)) &&
              e.Request(msg::kWmLButtonUp, 0, msg::PackPoint(256, 200)));
  EXPECT_EQ(DrawnOverlay::Read(dump).One("TR"), "[AXIAL]  CORONAL  SAGITTAL  OBLIQUE");
}


// ---- What the reader sees and does on the plane

platform::WParam Notches(int n) { return platform::WParam(uint32_t(uint16_t(int16_t(-120 * n))) << 16); }

// pydicom's example CT made into 40 slices 2.5 mm apart (0.661 mm pixels), in the order of a
// stack that runs from the head to the feet, as scanners write it: its next image lies 2.5 mm
// lower.
std::vector<std::string> HeadFirst() {
  std::vector<std::string> files = FilesOf("example");
  std::reverse(files.begin(), files.end());
  return files;
}

// A wheel notch down moves the plane the way it moves the stack, by one slice spacing; a
// delta of ten notches (a fast wheel, the Page keys) ten at once; planes across the stack go
// towards the back and the patient's left.
TEST(EngineMprWheel, NotchesStepTheStacksWayByItsSliceSpacing) {
  EngineHarness e;
  ASSERT_TRUE(e.Open(HeadFirst(), kWidth, kHeight));
  const double top = LastPlane(e).Position[2];
  for (int k = 0; k < 10; ++k) ASSERT_TRUE(e.Request(msg::kWmMouseWheel, Notches(1), 0));
  const double stackAfterTen = LastPlane(e).Position[2];
  EXPECT_NEAR(stackAfterTen, top - 25, 1e-3) << "the stack: ten images towards the feet";

  ASSERT_TRUE(Do(e, msg::kStartReconstruction1));
  const double axial = LastPlane(e).Position[2];
  for (int k = 0; k < 10; ++k) ASSERT_TRUE(e.Request(msg::kWmMouseWheel, Notches(1), 0));
  EXPECT_NEAR(LastPlane(e).Position[2], axial - 25, 1e-3) << "the axial plane follows the stack";
  ASSERT_TRUE(e.Request(msg::kWmMouseWheel, Notches(-10), 0));
  EXPECT_NEAR(LastPlane(e).Position[2], axial, 1e-3) << "ten notches up at once";

  const struct {
    const char* Plane;
    uint32_t Code;
    int Axis;
    double Moved;  // mm along the axis for two notches down
  } across[] = {{"coronal: towards the back", msg::kStartReconstruction2, 1, 5},
                {"sagittal: towards the left", msg::kStartReconstruction3, 0, 5}};
  for (const auto& c : across) {
    SCOPED_TRACE(c.Plane);
    ASSERT_TRUE(Do(e, c.Code));
    const double before = LastPlane(e).Position[c.Axis];
    ASSERT_TRUE(e.Request(msg::kWmMouseWheel, Notches(2), 0));
    EXPECT_NEAR(LastPlane(e).Position[c.Axis], before + c.Moved, 1e-3);
  }
}

// The plane starts with the window the reader has on the stack (bone, 1800/400), not the
// file's 400/40.
TEST(EngineMprWindow, ThePlaneTakesTheWindowInForce) {
  EngineHarness e;
  ASSERT_TRUE(e.Open(HeadFirst(), kWidth, kHeight));
  ASSERT_TRUE(e.Request(msg::kWindowLevel, 0, msg::PackWindowValues(400, 1800)));
  ASSERT_TRUE(Do(e, msg::kStartReconstruction2));
  const Posted* reported = e.Last(msg::kWindowLevel);
  ASSERT_NE(reported, nullptr);
  EXPECT_EQ(int64_t(reported->W), 1800 * msg::kFixedPoint);
  EXPECT_EQ(reported->L, 400 * msg::kFixedPoint);
  // The picture is the bone window's.
  const std::vector<uint32_t> entered = e.Pixels();
  ASSERT_TRUE(Do(e, msg::kMprWindowLevel, msg::PackWindowValues(400, 1800)));
  EXPECT_EQ(e.Pixels(), entered);
  ASSERT_TRUE(Do(e, msg::kMprWindowLevel, msg::PackWindowValues(40, 400)));
  EXPECT_NE(e.Pixels(), entered);
}

// The measurement tool measures a distance on the plane with the plane's spacing and never
// zooms; another kind is refused with a word; the zoom drag keeps the picture.
TEST(EngineMprMeasure, DistanceOnThePlaneAndNoZoomAway) {
  const std::string dump = Stacks() + "/mpr_measure.overlay";
  std::filesystem::remove(dump);
  platform::SetEnvironmentVariable("PIXTRANE_OVERLAY_DUMP", dump);
  EngineHarness e;
  const bool opened = e.Open(HeadFirst(), 400, 300);
  platform::DeleteEnvironmentVariable("PIXTRANE_OVERLAY_DUMP");
  ASSERT_TRUE(opened && e.Request(msg::kInformationOverlay, 0, 1));
  ASSERT_TRUE(Do(e, msg::kStartReconstruction2) && Do(e, msg::kMprZoom));
  const double zoom = double(e.Last(msg::kZoom)->L) / msg::kFixedPoint;
  // The measurement button: 0x8011 with 1 after the zoom tool.
  ASSERT_TRUE(e.Request(msg::kResetTool, 0, 1));
  const size_t zooms = e.Count(msg::kZoom);
  ASSERT_TRUE(Drag(e, 120, 0));
  EXPECT_EQ(e.Count(msg::kZoom), zooms) << "the distance tool zoomed";
  const std::string distance = DrawnOverlay::Read(dump).One("distance");
  ASSERT_NE(distance, "?");
  // 120 screen pixels at `zoom` screen pixels per 0.661468 mm pixel.
  EXPECT_NEAR(platform::ReadC(distance.c_str()), 120 * 0.661468 / zoom, 0.01) << distance;
  EXPECT_EQ(DrawnOverlay::Read(dump).One("notice"), "?");

  ASSERT_TRUE(e.Request(msg::kMeasurementKind, 0, 3));  // the angle
  ASSERT_TRUE(Drag(e, 30, 30));
  EXPECT_EQ(DrawnOverlay::Read(dump).One("notice"), "Only distances are measured on a reconstruction");
  EXPECT_EQ(e.Count(msg::kZoom), zooms);

  // The zoom tool again: dragged far down, the picture keeps a quarter of its fitting size.
  ASSERT_TRUE(e.Request(msg::kResetTool, 0, 0) && Do(e, msg::kMprZoom));
  ASSERT_TRUE(Drag(e, 0, 2000));
  EXPECT_NEAR(double(e.Last(msg::kZoom)->L) / msg::kFixedPoint, zoom / 4, 1e-3);
}

// The magnifier on a plane, chosen as the stack window chooses it (0x800B, 0x8005 7 and the lens
// options): while the button is held the lens shows the plane enlarged about its centre, what
// the same plane zoomed twice as far shows there; outside the lens the picture stays, and the
// lens goes when the button comes up. The cell is odd-sized so that the lens's centre, the
// centre of the pixel under the mouse, is the cell's centre, about which the zoom enlarges.
TEST(EngineMprMagnifier, TheLensShowsThePlaneEnlarged) {
  constexpr int kW = 97, kH = 81, kX = 48, kY = 40, kSize = 32;
  EngineHarness e, twice;
  ASSERT_TRUE(e.Open(HeadFirst(), kW, kH) && twice.Open(HeadFirst(), kW, kH));
  ASSERT_TRUE(Do(e, msg::kStartReconstruction2) && Do(twice, msg::kStartReconstruction2));
  ASSERT_TRUE(Do(e, msg::kMprZoom));
  const platform::LParam fitting = e.Last(msg::kZoom)->L;
  ASSERT_GT(fitting, 0);
  ASSERT_TRUE(Do(e, msg::kZoom, fitting) && Do(twice, msg::kZoom, 2 * fitting));
  const std::vector<uint32_t> plain = e.Pixels(), enlarged = twice.Pixels();

  for (uint32_t m : {msg::kEndTool, msg::kMouseTool}) ASSERT_TRUE(e.Request(m, 0, m == msg::kEndTool ? 1 : msg::kToolMagnifier));
  ASSERT_TRUE(Do(e, msg::kMagnifierZoom, 200) && Do(e, msg::kMagnifierSize, kSize) && Do(e, msg::kMagnifierShape, 0) &&
              Do(e, msg::kMagnifierOptimized, 0));
  platform::PostMessage(e.Engine(), msg::kWmLButtonDown, msg::kMkLButton, msg::PackPoint(kX, kY));
  ASSERT_TRUE(e.Settle());
  const std::vector<uint32_t> lens = e.Pixels();
  int changed = 0, inner = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const size_t i = size_t(y) * kW + x;
      const double ax = std::abs(x + 0.5 - (kX + 0.5)), ay = std::abs(y + 0.5 - (kY + 0.5));
      if (ax > kSize / 2.0 || ay > kSize / 2.0) {
        ASSERT_EQ(lens[i], plain[i]) << "outside the lens " << x << "," << y;
      } else if (ax < kSize / 2.0 - 1.5 && ay < kSize / 2.0 - 1.5) {
        ++inner;
        changed += lens[i] != plain[i];
        // The same points of the plane, sampled along another path: one grey level apart at most.
        EXPECT_NEAR(int(lens[i] & 0xFF), int(enlarged[i] & 0xFF), 1) << x << "," << y;
      } else {
        EXPECT_EQ(lens[i], 0xFFFFFFFFu) << "the rim at " << x << "," << y;
      }
    }
  EXPECT_GT(changed, inner / 2) << "the lens shows the plane as it was";
  SavePng(e, "engine_mpr_magnifier");

  ASSERT_TRUE(e.Request(msg::kWmLButtonUp, 0, msg::PackPoint(kX, kY)));
  EXPECT_EQ(e.Pixels(), plain);
  // Another tool of the plane ends the magnifier: the button shows no lens.
  ASSERT_TRUE(Do(e, msg::kMprPan) && Do(e, msg::kMprZoom));
  platform::PostMessage(e.Engine(), msg::kWmLButtonDown, msg::kMkLButton, msg::PackPoint(kX, kY));
  ASSERT_TRUE(e.Settle());
  EXPECT_EQ(e.Pixels(), plain);
  ASSERT_TRUE(e.Request(msg::kWmLButtonUp, 0, msg::PackPoint(kX, kY)));
}

// The optimised lens on a plane through an even block (make_stacks.py's "evenvol": 600 HU
// throughout the middle of the volume, window C 500 W 1000) shows the grey the plane shows
// there, where it was drawn solid black.
TEST(EngineMprMagnifier, TheOptimizedLensOverAnEvenRegionKeepsThePlanesGrey) {
  constexpr int kW = 97, kH = 81, kX = 48, kY = 40, kSize = 24;
  std::vector<std::string> files;
  for (const auto& f : std::filesystem::directory_iterator(Stacks() + "/lens/evenvol"))
    files.push_back(f.path().string());
  std::sort(files.begin(), files.end());
  EngineHarness e;
  ASSERT_TRUE(e.Open(files, kW, kH));
  ASSERT_TRUE(Do(e, msg::kStartReconstruction2));
  const std::vector<uint32_t> plain = e.Pixels();
  const uint32_t grey = plain[size_t(kY) * kW + kX];
  ASSERT_NEAR(int(grey & 0xFF), 153, 1) << "the block's grey in the window";
  ASSERT_TRUE(e.Request(msg::kEndTool, 0, 1) && e.Request(msg::kMouseTool, 0, msg::kToolMagnifier));
  ASSERT_TRUE(Do(e, msg::kMagnifierZoom, 200) && Do(e, msg::kMagnifierSize, kSize) && Do(e, msg::kMagnifierShape, 1) &&
              Do(e, msg::kMagnifierOptimized, 1));
  platform::PostMessage(e.Engine(), msg::kWmLButtonDown, msg::kMkLButton, msg::PackPoint(kX, kY));
  ASSERT_TRUE(e.Settle());
  const std::vector<uint32_t> lens = e.Pixels();
  int inside = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (std::hypot(x + 0.5 - (kX + 0.5), y + 0.5 - (kY + 0.5)) < kSize / 2.0 - 2) {
        ++inside;
        ASSERT_EQ(lens[size_t(y) * kW + x], grey) << x << "," << y;
      }
  EXPECT_GT(inside, 200);
  SavePng(e, "engine_mpr_magnifier_even");
  ASSERT_TRUE(e.Request(msg::kWmLButtonUp, 0, msg::PackPoint(kX, kY)));
}

// A key image and a print of the view in the mode are the plane as shown, marked as a
// reconstruction, naming the slices it crosses, with the plane's spacing and directions.
TEST(EngineMprCaptures, KeyImageAndPrintAreThePlaneShown) {
  const std::vector<std::string> files = HeadFirst();
  EngineHarness e;
  ASSERT_TRUE(e.Open(files, 512, 512));
  ASSERT_TRUE(e.Request(msg::kWindowLevel, 0, msg::PackWindowValues(400, 1800)));
  ASSERT_TRUE(Do(e, msg::kStartReconstruction2));
  const double zoom = double(e.Last(msg::kZoom)->L) / msg::kFixedPoint;
  const auto check = [&](const std::vector<uint8_t>& b, bool bottomUp, size_t records) {
    ASSERT_GE(b.size(), 156u);
    int32_t v[10];
    std::memcpy(v, b.data(), sizeof v);
    EXPECT_EQ(v[0], 512);
    EXPECT_EQ(v[1], 512);
    EXPECT_EQ(v[9], 1) << "the reconstruction flag";
    double spacing[2];
    std::memcpy(spacing, b.data() + 112, 16);
    EXPECT_NEAR(spacing[0], 0.661468 / zoom, 1e-4);
    EXPECT_NEAR(spacing[1], 0.661468 / zoom, 1e-4);
    EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + 128), "L\\F");
    int32_t n = 0;
    std::memcpy(&n, b.data() + 152, 4);
    EXPECT_EQ(size_t(n), records);
    ASSERT_EQ(b.size(), 156u + 136u * size_t(n) + 512u * 512u * 3u);
    const uint8_t* pixels = b.data() + 156 + 136 * size_t(n);
    size_t differ = 0;
    for (int y = 0; y < 512; ++y)
      for (int x = 0; x < 512; ++x) {
        const uint32_t p = e.Pixels()[size_t(y) * 512 + x];
        const uint8_t* q = pixels + (size_t(bottomUp ? 511 - y : y) * 512 + x) * 3;
        const uint8_t red = bottomUp ? q[2] : q[0], blue = bottomUp ? q[0] : q[2];
        differ += red != uint8_t(p >> 16) || q[1] != uint8_t(p >> 8) || blue != uint8_t(p);
      }
    EXPECT_EQ(differ, 0u) << "the picture is what the panel shows";
  };
  ASSERT_TRUE(e.Request(msg::kKeyImageData, 0x02000200, platform::LParam(e.Panel())));
  const Record* key = e.LastRecord(msg::kKeyImageData);
  ASSERT_NE(key, nullptr);
  check(key->Bytes, true, files.size());  // a coronal plane crosses every slice

  const auto print = [&] {
    const std::filesystem::path folder = Stacks() + "/mpr_print";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    msg::PrintRenderRequest request{};
    request.First = request.Last = request.Skip = -1;
    EXPECT_TRUE(msg::CopyTextField(request.Folder, folder.string()));
    platform::CopyDataStruct record{msg::kPrintJob3, sizeof request, &request};
    EXPECT_NE(platform::SendMessage(e.Engine(), platform::kWmCopyData, 0, platform::LParam(&record)), 0);
    EXPECT_TRUE(platform::testing::PumpUntil([&] {
      return std::filesystem::exists(folder / "success") || std::filesystem::exists(folder / "error");
    }));
    EXPECT_TRUE(std::filesystem::exists(folder / "success"));
    std::ifstream in(folder / "00000000", std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  check(print(), false, files.size());
  // With the information overlay on the screen, the printed plane carries it as well.
  ASSERT_TRUE(e.Request(msg::kInformationOverlay, 0, 1));
  check(print(), false, files.size());
  ASSERT_TRUE(e.Request(msg::kInformationOverlay, 0, 0));

  // An axial plane through the centre lies between two slices: both are named.
  ASSERT_TRUE(Do(e, msg::kStartReconstruction1));
  ASSERT_TRUE(e.Request(msg::kKeyImageData, 0x02000200, platform::LParam(e.Panel())));
  int32_t n = 0;
  std::memcpy(&n, e.LastRecord(msg::kKeyImageData)->Bytes.data() + 152, 4);
  EXPECT_EQ(n, 2);

  // A stack shown 2 x 2 before the mode: the plane fills the whole panel, and so does its print.
  ASSERT_TRUE(e.Request(msg::kReconstructionAvailable, 0, 0));
  ASSERT_TRUE(e.Request(msg::kMatrix, 0, platform::LParam(2 | (2 << 16))));
  ASSERT_TRUE(Do(e, msg::kStartReconstruction2));
  check(print(), false, files.size());
}

// A key image and a Print Screen asked for together in the mode, each before the other's
// answer is read, and the print asked while the engine's key-image record waits for its
// answer, at a 1600 x 1000 panel and at one beyond the print's limit: the engine serves
// both and stays up.
TEST(EngineMprCaptures, KeyImageAndPrintInFlightTogetherKeepTheEngine) {
  enum Order { KeyImageFirst, PrintFirst, PrintWhileKeyImageWaits };
  struct Case {
    const char* Name;
    Order Asked;
    int Width, Height;
  } const cases[] = {{"key image, then print, 1600 x 1000", KeyImageFirst, 1600, 1000},
                     {"print, then key image, 1600 x 1000", PrintFirst, 1600, 1000},
                     {"print from inside the key image's send, 1600 x 1000", PrintWhileKeyImageWaits, 1600, 1000},
                     {"key image, then print, 2100 x 2100", KeyImageFirst, 2100, 2100},
                     {"print, then key image, 2100 x 2100", PrintFirst, 2100, 2100},
                     {"print from inside the key image's send, 2100 x 2100", PrintWhileKeyImageWaits, 2100, 2100}};
  const std::vector<std::string> files = HeadFirst();
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EngineHarness e;
    ASSERT_TRUE(e.Open(files, c.Width, c.Height));
    ASSERT_TRUE(Do(e, msg::kStartReconstruction2));
    const std::filesystem::path folder = Stacks() + "/mpr_print_together_" + std::to_string(round++);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    msg::PrintRenderRequest request{};
    request.First = request.Last = request.Skip = -1;
    ASSERT_TRUE(msg::CopyTextField(request.Folder, folder.string()));
    platform::CopyDataStruct record{msg::kPrintJob3, sizeof request, &request};
    const auto askKeyImage = [&] {
      // The stack window's request: 512 x 512, answered by a record sent to the panel.
      EXPECT_TRUE(platform::PostMessage(e.Engine(), msg::kKeyImageData, 0x02000200, platform::LParam(e.Panel())));
    };
    const auto askPrint = [&] {
      EXPECT_NE(platform::SendMessage(e.Engine(), platform::kWmCopyData, 0, platform::LParam(&record)), 0);
    };
    if (c.Asked == KeyImageFirst) askKeyImage(), askPrint();
    else if (c.Asked == PrintFirst) askPrint(), askKeyImage();
    else {
      // The panel asks for the print while the engine still waits for the key image's answer,
      // as a frame whose key-image handler runs a modal loop may.
      bool asked = false;
      e.OnRecord = [&](const Record& r) {
        if (r.Code != msg::kKeyImageData || asked) return;
        asked = true;
        askPrint();
      };
      askKeyImage();
      ASSERT_TRUE(platform::testing::PumpUntil([&] { return asked; }));
      e.OnRecord = nullptr;
    }
    ASSERT_TRUE(platform::testing::PumpUntil([&] {
      return e.LastRecord(msg::kKeyImageData) != nullptr &&
             (std::filesystem::exists(folder / "success") || std::filesystem::exists(folder / "error"));
    }));
    EXPECT_TRUE(std::filesystem::exists(folder / "success"));
    // Both answers whole: the key image at its asked size, the print at the panel's (the
    // limit kept).
    int32_t sides[2] = {0, 0};
    std::memcpy(sides, e.LastRecord(msg::kKeyImageData)->Bytes.data(), sizeof sides);
    EXPECT_EQ(sides[0], 512);
    EXPECT_EQ(sides[1], 512);
    std::ifstream in(folder / "00000000", std::ios::binary);
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(sides), sizeof sides));
    EXPECT_EQ(sides[0], std::min(c.Height, 2048)) << "rows";
    EXPECT_EQ(sides[1], std::min(c.Width, 2048)) << "columns";
    // Still serving: a round trip through the engine comes back and its process runs.
    EXPECT_TRUE(e.Settle());
    EXPECT_TRUE(e.Launcher().IsRunning());
    std::filesystem::remove_all(folder);
  }
}

}  // namespace
}  // namespace ORN_engine::testing
