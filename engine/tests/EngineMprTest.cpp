// Reconstruction mode through the real engine: volumes of known geometry written by
// make_volume.py (small ones, 200 slices of 512 x 512, and pydicom's example CT made into a
// volume); the engine's axial, coronal, sagittal and oblique pictures and its slabs are
// compared by mpr_check.py with a numpy/scipy reformat of the same files (within 1 grey level);
// the plane shown is sent as a plane record that another engine draws as its reference line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>

#include "engine/TextDrawing.h"
#include "engine/tests/EngineHarness.h"
#include "engine/tests/TestStacks.h"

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
// another engine over the same volume (an axial image, 64 x 56 pixels of 0.8 x 0.7 mm from
// (-25, -20), in a panel of its size) draws where that plane cuts it.
TEST(EngineMprReferenceLines, ThePlaneShownCutsTheOtherFramesImages) {
  const std::vector<std::string> files = FilesOf("volume");
  EngineHarness source, other;
  ASSERT_TRUE(source.Open(files, kWidth, kHeight));
  ASSERT_TRUE(other.Open(files, 64, 56));
  ASSERT_NE(source.LastRecord(msg::kImagePlane), nullptr);
  const msg::ImagePlaneRecord image = LastPlane(source);
  const struct {
    const char* Name;
    std::function<bool(EngineHarness&)> Steps;
    bool Columns;  // the line runs down a column, else along a row
    int At;        // -1: no line
  } cases[] = {
      // The volume's centre lies at y = -0.75 mm: 27.5 rows below the first row's centre.
      {"coronal through the centre", [](EngineHarness& e) { return Do(e, msg::kStartReconstruction2); }, false, 28},
      // The position drag: 0.7 mm (the smallest spacing) along the normal (+y) a pixel.
      {"coronal moved 7 mm", [](EngineHarness& e) {
         return Do(e, msg::kStartReconstruction2) && DragWith(e, msg::kMprPosition, 0, 10);
       }, false, 38},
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
    EXPECT_GE(onLine, c.Columns ? 52 : 60) << "the line crosses the whole image";
  }

  // A thicker slab, a zoom or a pan leave the plane where it is: no record; the frame's
  // activation (0x801B posted) sends the reconstructed plane again.
  ASSERT_TRUE(Do(source, msg::kStartReconstruction2));
  const msg::ImagePlaneRecord coronal = LastPlane(source);
  const size_t records = source.Records().size();
  ASSERT_TRUE(DragWith(source, msg::kMprThickness, 0, -20) && DragWith(source, msg::kMprZoom, 0, -30) &&
              DragWith(source, msg::kMprPan, 5, 5));
  EXPECT_EQ(source.Records().size(), records);
  ASSERT_TRUE(Do(source, msg::kImagePlane));
  EXPECT_EQ(source.Records().size(), records + 1);
  EXPECT_TRUE(SamePlane(LastPlane(source), coronal));
  // Leaving the mode sends the current image's plane again.
  ASSERT_TRUE(Do(source, msg::kReconstructionAvailable));
  EXPECT_TRUE(SamePlane(LastPlane(source), image));
}

// 0x8013 tells whether the stack forms a volume; stacks that do not keep 0.
TEST(EngineMprAvailability, OnlyVolumesOfferReconstruction) {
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
    EXPECT_NEAR(std::stod(loc.substr(5)), p.Position, 0.006) << loc;
    EXPECT_EQ(o.Starting("BL", "Slab: "), "Slab: 10.0 mm MIP");
    EXPECT_EQ(o.Starting("BR", "W: "), "W: 800 C: 50");
    EXPECT_NE(o.Starting("BR", "Zoom: "), "?");
    EXPECT_NE(o.One("TL"), "?");  // the patient
  }
  // The wheel moves the plane one step (0.7 mm, the smallest spacing) towards the viewer; a
  // click beside the titles is a tool's click, not a plane's.
  ASSERT_TRUE(e.Request(msg::kStartReconstruction1, 0, 0));
  ASSERT_TRUE(e.Request(msg::kWmMouseWheel, platform::WParam(uint32_t(uint16_t(-120)) << 16), 0));
  o = DrawnOverlay::Read(dump);
  const std::string loc = o.Starting("BL", "Loc: ");
  ASSERT_NE(loc, "?");
  EXPECT_NEAR(std::stod(loc.substr(5)), 29.375 + 0.7, 0.006) << loc;
  ASSERT_TRUE(e.Request(msg::kWmLButtonDown, msg::kMkLButton, msg::PackPoint(256, 200)) &&
              e.Request(msg::kWmLButtonUp, 0, msg::PackPoint(256, 200)));
  EXPECT_EQ(DrawnOverlay::Read(dump).One("TR"), "[AXIAL]  CORONAL  SAGITTAL  OBLIQUE");
}

}  // namespace
}  // namespace ORN_engine::testing
