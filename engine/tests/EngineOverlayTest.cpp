// The information overlay of real engines: the texts the engine draws (read from its debug
// dump, PIXTRANE_OVERLAY_DUMP) against the values pydicom reads from the same files, and the
// orientation markers for axial, coronal and sagittal images and after flips and turns.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/tests/EngineHarness.h"
#include "engine/tests/TestStacks.h"
#include "platform/process/Process.h"

namespace ORN_engine::testing {
namespace {

// An engine whose overlay texts go to a dump file of its own.
class DumpingEngine {
 public:
  explicit DumpingEngine(const std::string& name) : dump_(Stacks() + "/" + name + ".overlay") {}
  bool Open(const std::vector<std::string>& files, int width = 512, int height = 512,
            const std::vector<std::string>& frames = {}) {
    std::filesystem::remove(dump_);
    platform::SetEnvironmentVariable("PIXTRANE_OVERLAY_DUMP", dump_);
    const bool started = engine.Start(files, frames);
    platform::DeleteEnvironmentVariable("PIXTRANE_OVERLAY_DUMP");
    return started && engine.WaitReady() &&
           engine.Request(msg::kSize, platform::WParam((width - 1) | ((height - 1) << 16)), 0) &&
           engine.Request(msg::kInformationOverlay, 0, 1);
  }
  // The dump's lines by their key ("TL", "L", ...).
  std::map<std::string, std::vector<std::string>> Read() const {
    std::map<std::string, std::vector<std::string>> out;
    std::ifstream in(dump_);
    for (std::string line; std::getline(in, line);) {
      const size_t colon = line.find(": ");
      if (colon != std::string::npos) out[line.substr(0, colon)].push_back(line.substr(colon + 2));
    }
    return out;
  }
  std::string Markers() const {
    auto d = Read();
    auto one = [&](const char* k) { return d[k].empty() ? std::string("?") : d[k][0]; };
    return one("L") + " " + one("T") + " " + one("R") + " " + one("B");
  }
  const std::string& Dump() const { return dump_; }
  EngineHarness engine;

 private:
  std::string dump_;
};

int Check(const std::string& dump, const std::string& file, int position, int count) {
  const std::string command = "/usr/bin/python3 " + std::string(ENGINE_TEST_DIR) + "/overlay_check.py check " + dump +
                              " " + file + " " + std::to_string(position) + " " + std::to_string(count);
  return std::system(command.c_str());
}

TEST(EngineOverlay, CornerTextsAreTheFilesValues) {
  std::vector<std::string> files = {Stacks() + "/real/CT_small.dcm", Stacks() + "/real/MR_small_RLE.dcm",
                                    Stacks() + "/ct/ct001.dcm", Stacks() + "/jpegbase/jpegbase.dcm",
                                    Stacks() + "/sag/sag000.dcm"};
  const std::string brain = "/usr/share/doc/dicom3tools/examples/0051.dcm";  // a real brain MR
  if (std::filesystem::exists(brain)) files.push_back(brain);
  DumpingEngine e("corners");
  ASSERT_TRUE(e.Open(files));
  for (int k = 0; k < int(files.size()); ++k) {
    ASSERT_TRUE(e.engine.Request(msg::kGoToImage, 0, k));
    // Each image's own first window: the window stays when stepping, so set it back.
    ASSERT_TRUE(e.engine.Request(msg::kLinkState, 0, 0));
    EXPECT_EQ(Check(e.Dump(), files[size_t(k)], k, int(files.size())), 0) << files[size_t(k)];
  }
}

TEST(EngineOverlay, MarkersForThePlanesAndAfterFlipsAndTurns) {
  const std::string coronal = Stacks() + "/coronal.dcm";
  const std::string make = "/usr/bin/python3 " + std::string(ENGINE_TEST_DIR) + "/overlay_check.py orient " +
                           Stacks() + "/real/CT_small.dcm " + coronal + " 1,0,0,0,0,-1";
  ASSERT_EQ(std::system(make.c_str()), 0);
  DumpingEngine e("markers");
  ASSERT_TRUE(e.Open({Stacks() + "/real/CT_small.dcm", coronal, Stacks() + "/sag/sag000.dcm"}));
  EXPECT_EQ(e.Markers(), "R A L P") << "axial";
  ASSERT_TRUE(e.engine.Request(msg::kGoToImage, 0, 1));
  EXPECT_EQ(e.Markers(), "R H L F") << "coronal";
  ASSERT_TRUE(e.engine.Request(msg::kGoToImage, 0, 2));
  EXPECT_EQ(e.Markers(), "A H P F") << "sagittal";
  ASSERT_EQ(Check(e.Dump(), Stacks() + "/sag/sag000.dcm", 2, 3), 0);

  ASSERT_TRUE(e.engine.Request(msg::kGoToImage, 0, 0));
  ASSERT_TRUE(e.engine.Request(msg::kFlipHorizontal, 0, 0));
  EXPECT_EQ(e.Markers(), "L A R P") << "axial mirrored left to right";
  ASSERT_TRUE(e.engine.Request(msg::kFlipHorizontal, 0, 0));
  ASSERT_TRUE(e.engine.Request(msg::kFlipVertical, 0, 0));
  EXPECT_EQ(e.Markers(), "R P L A") << "axial upside down";
  ASSERT_TRUE(e.engine.Request(msg::kFlipVertical, 0, 0));
  ASSERT_TRUE(e.engine.Request(msg::kRotateRight, 0, 0));
  EXPECT_EQ(e.Markers(), "P R A L") << "axial turned right";
  ASSERT_TRUE(e.engine.Request(msg::kGoToImage, 0, 2));
  EXPECT_EQ(e.Markers(), "F A H P") << "sagittal turned right: the turn stays when stepping";
  ASSERT_TRUE(e.engine.Request(msg::kRotateLeft, 0, 0));
  ASSERT_TRUE(e.engine.Request(msg::kRotateLeft, 0, 0));
  EXPECT_EQ(e.Markers(), "H P F A") << "sagittal turned left";
}

// An image the engine refuses to draw says why in its cell (and the dump names the reason); an
// image that can be drawn has no such text. Segmented palette tables whose indirect segment
// copies itself are refused.
TEST(EngineOverlay, ARefusedImageSaysWhyInItsCell) {
  const std::vector<std::string> files = {Stacks() + "/segmented/hostile.dcm", Stacks() + "/ct/ct000.dcm"};
  DumpingEngine e("refused");
  ASSERT_TRUE(e.Open(files, 400, 300));
  const std::string reason =
      "The Segmented Red Palette Color Lookup Table Data cannot be expanded: the segment at value 3 copies indirect "
      "segments nested more than 8 deep.";
  ASSERT_EQ(e.Read()["refused"], std::vector<std::string>{reason});
  auto reddish = [&] {
    int n = 0;
    for (uint32_t px : e.engine.Pixels()) n += ((px >> 16) & 0xFF) > 200 && ((px >> 8) & 0xFF) < 120 ? 1 : 0;
    return n;
  };
  EXPECT_GT(reddish(), 100) << "the reason is drawn";
  ASSERT_TRUE(e.engine.Request(msg::kGoToImage, 0, 1));
  EXPECT_TRUE(e.Read()["refused"].empty());
  EXPECT_EQ(reddish(), 0);
}

// An orientation turned by a degree, written by pydicom with every digit of its doubles (18
// characters a value, over a DS's 16): read as it stands, it gives the markers of an axial
// plane turned a little (each edge's main direction and the next one).
TEST(EngineOverlay, MarkersOfAnOrientationWrittenWithEveryDigit) {
  const std::string turned = Stacks() + "/turned_long_ds.dcm";
  const std::string make = "/usr/bin/python3 " + std::string(ENGINE_TEST_DIR) + "/overlay_check.py orient " +
                           Stacks() + "/real/CT_small.dcm " + turned +
                           " 0.9998476951563913,0.0174524064372835,0,-0.0174524064372835,0.9998476951563913,0";
  ASSERT_EQ(std::system(make.c_str()), 0);
  std::ifstream in(turned, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_NE(bytes.find("0.9998476951563913\\0.0174524064372835"), std::string::npos) << "the values as written";
  DumpingEngine e("turned_long_ds");
  ASSERT_TRUE(e.Open({turned}));
  EXPECT_EQ(e.Markers(), "RA AL LP PR");
}

TEST(EngineOverlay, EnhancedFramesShowTheirFunctionalGroups) {
  // Coronal frames whose orientation, position, thickness and window stand only in the
  // functional groups: markers, Loc/Th and the first window of each frame.
  const std::string mr = Stacks() + "/enhanced/mr.dcm";
  DumpingEngine e("enhanced");
  ASSERT_TRUE(e.Open({mr, mr, mr}, 512, 512, {"0", "1", "2"}));
  EXPECT_EQ(e.Markers(), "R H L F");
  auto bottom = [&] {
    auto d = e.Read();
    std::string all;
    for (const auto& line : d["BL"]) all += line + "|";
    for (const auto& line : d["BR"]) all += line + "|";
    return all;
  };
  EXPECT_NE(bottom().find("Loc: 0.00 mm  Th: 3 mm|Fr: 1/3|W: 1000 C: 500|"), std::string::npos) << bottom();
  // Each frame shows its own window when stepped to.
  ASSERT_TRUE(e.engine.Request(msg::kGoToImage, 0, 2));
  EXPECT_NE(bottom().find("Loc: 20.00 mm  Th: 3 mm|Fr: 3/3|W: 600 C: 400|"), std::string::npos) << bottom();
  EXPECT_EQ(e.engine.Last(msg::kWindowLevel)->L, 400 * msg::kFixedPoint) << "the window is reported";
  // A window the reader sets stays on every frame.
  ASSERT_TRUE(e.engine.Request(msg::kWindowLevel, 0, msg::PackWindowValues(700, 900)));
  ASSERT_TRUE(e.engine.Request(msg::kGoToImage, 0, 1));
  EXPECT_NE(bottom().find("Fr: 2/3|W: 900 C: 700|"), std::string::npos) << bottom();
}

// A projection image without a plane: its markers from Patient Orientation L\F (rows toward
// the patient's left, columns toward the feet), after flips and turns too.
TEST(EngineOverlay, ProjectionMarkersComeFromPatientOrientation) {
  DumpingEngine e("projection");
  ASSERT_TRUE(e.Open({Stacks() + "/cr/cr.dcm"}));
  EXPECT_EQ(e.Markers(), "R H L F");
  ASSERT_TRUE(e.engine.Request(msg::kFlipHorizontal, 0, 0));
  EXPECT_EQ(e.Markers(), "L H R F") << "mirrored left to right";
  ASSERT_TRUE(e.engine.Request(msg::kFlipHorizontal, 0, 0));
  ASSERT_TRUE(e.engine.Request(msg::kRotateRight, 0, 0));
  EXPECT_EQ(e.Markers(), "F R H L") << "turned right";
}

// A drawn text from the dump's "at <place> <x> <y> <width> <height>: <text>" line.
struct DrawnText {
  std::string Place, Text;
  int X = 0, Y = 0, Width = 0, Height = 0;
};

std::vector<DrawnText> DrawnTexts(const std::map<std::string, std::vector<std::string>>& dump) {
  std::vector<DrawnText> out;
  for (const auto& [key, texts] : dump) {
    if (key.rfind("at ", 0) != 0) continue;
    DrawnText d;
    std::istringstream(key.substr(3)) >> d.Place >> d.X >> d.Y >> d.Width >> d.Height;
    for (const std::string& text : texts) {
      d.Text = text;
      out.push_back(d);
    }
  }
  return out;
}

TEST(EngineOverlay, LongCornerTextsInANarrowWindowAreShortenedNotDrawnOverEachOther) {
  const std::string source = Stacks() + "/real/CT_small.dcm", file = Stacks() + "/long_texts.dcm";
  const std::string make = "/usr/bin/python3 " + std::string(ENGINE_TEST_DIR) + "/overlay_check.py long " + source +
                           " " + file;
  ASSERT_EQ(std::system(make.c_str()), 0);
  DumpingEngine e("long_texts");
  ASSERT_TRUE(e.Open({file}, 360, 360));
  const std::string ellipsis = "\xE2\x80\xA6";
  for (const auto& [width, height] : {std::pair{360, 360}, {200, 150}, {120, 400}, {1000, 120}, {360, 60}}) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    ASSERT_TRUE(e.engine.Request(msg::kSize, platform::WParam((width - 1) | ((height - 1) << 16)), 0));
    const std::vector<DrawnText> drawn = DrawnTexts(e.Read());
    ASSERT_FALSE(drawn.empty()) << size;
    int shortened = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
      const DrawnText& a = drawn[i];
      EXPECT_TRUE(a.X >= 0 && a.Y >= 0 && a.X + a.Width <= width && a.Y + a.Height <= height) << size << " " << a.Text;
      shortened += a.Text.size() >= 3 && a.Text.compare(a.Text.size() - 3, 3, ellipsis) == 0;
      for (size_t j = i + 1; j < drawn.size(); ++j) {
        const DrawnText& b = drawn[j];
        const bool apart = a.X + a.Width + 2 <= b.X || b.X + b.Width + 2 <= a.X || a.Y + a.Height <= b.Y ||
                           b.Y + b.Height <= a.Y;
        EXPECT_TRUE(apart) << size << ": \"" << a.Text << "\" over \"" << b.Text << "\"";
      }
    }
    // A low window leaves out the rows it has no room for; a narrow one shortens.
    if (width <= 360) {
      EXPECT_GT(shortened, 0) << size << ": long texts in a narrow window";
    }
    if (width >= 360) {
      // The patient stays whole: name, ID and birth date.
      auto dump = e.Read();
      EXPECT_EQ(dump["TL"], (std::vector<std::string>{"Longfamilyname-Doublebarrel, Givenname Middlename",
                                                      "ID: ID0123456789ABCDEFGH", "DOB: 1969-01-01  Sex: M"}))
          << size;
    }
  }
  // Wide enough, every text whole as the file gives it.
  ASSERT_TRUE(e.engine.Request(msg::kSize, platform::WParam((1400 - 1) | ((700 - 1) << 16)), 0));
  EXPECT_EQ(Check(e.Dump(), file, 0, 1), 0);
}

// Texts in ISO 2022 IR 87 (the kanji and kana between escape sequences) are decoded as the
// main window decodes them: the overlay reads and draws them as it does the same texts in
// UTF-8 (it drew the bytes: "$B$d$^$@(B, $B$?$m$&(B" and "$BF,It(B").
TEST(EngineOverlay, JapaneseTextsInIso2022DrawAsInUtf8) {
  DumpingEngine jis("japanese_jis"), utf8("japanese_utf8");
  ASSERT_TRUE(jis.Open({Stacks() + "/japanese/jis.dcm"}, 300, 200));
  ASSERT_TRUE(utf8.Open({Stacks() + "/japanese/utf8.dcm"}, 300, 200));
  auto dump = jis.Read();
  ASSERT_FALSE(dump["TL"].empty());
  EXPECT_EQ(dump["TL"][0], "\u3084\u307E\u3060, \u305F\u308D\u3046");  // やまだ, たろう
  EXPECT_EQ(dump["TR"], (std::vector<std::string>{"\u5C71\u7530\u75C5\u9662", "\u982D\u90E8"}))
      << "山田病院, 頭部";
  EXPECT_EQ(dump, utf8.Read());
  EXPECT_EQ(jis.engine.Pixels(), utf8.engine.Pixels()) << "the picture of the ISO 2022 texts is that of UTF-8";
}

TEST(EngineOverlay, TextsOutlinedInTheCornersOnlyAndGoneWhenOff) {
  EngineHarness e;
  ASSERT_TRUE(e.Open({Stacks() + "/real/CT_small.dcm"}, 400, 400));
  const std::vector<uint32_t> plain = e.Pixels();
  ASSERT_TRUE(e.Request(msg::kInformationOverlay, 0, 1));
  const std::vector<uint32_t> with = e.Pixels();
  int whiteTopLeft = 0, darkTopLeft = 0, changedMiddle = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 400; ++x) {
      const size_t i = size_t(y) * 400 + x;
      if (with[i] == plain[i]) continue;
      if (y >= 60 && y < 340 && x >= 40 && x < 360) ++changedMiddle;
      if (y < 50 && x < 150) {
        whiteTopLeft += (with[i] & 0xFF) > 200;
        darkTopLeft += (with[i] & 0xFF) < 40;
      }
    }
  EXPECT_GT(whiteTopLeft, 40) << "the patient's lines";
  EXPECT_GT(darkTopLeft, 40) << "their outline";
  EXPECT_EQ(changedMiddle, 0) << "the anatomy between the corners and the markers is left alone";
  ASSERT_TRUE(e.Request(msg::kInformationOverlay, 0, 0));
  EXPECT_EQ(e.Pixels(), plain);
}

}  // namespace
}  // namespace ORN_engine::testing
