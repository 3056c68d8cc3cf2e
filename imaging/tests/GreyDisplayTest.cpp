// The display steps the picture and the icon share (VOI LUT Function, the polarity of
// MONOCHROME1 and Presentation LUT Shape) and the expansion of segmented palette tables,
// against pydicom's expansion and against hostile data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/GreyDisplay.h"
#include "imaging/SegmentedLut.h"

using namespace ORN_image;

namespace {

// The grey levels of the standard's formulas, the numbers of the windows of the cases.
TEST(GreyDisplay, WindowFunctionsFollowTheStandardsFormulas) {
  struct Case {
    const char* function;
    double x, centre, width, level;
  };
  const Case cases[] = {
      {"SIGMOID", 300, 500, 400, 255.0 / (1 + std::exp(2.0))},  // 30.4
      {"SIGMOID", 700, 500, 400, 255.0 / (1 + std::exp(-2.0))},  // 224.6
      {"SIGMOID", 500, 500, 400, 127.5},
      {"SIGMOID ", 500, 500, 0, 0},  // no width: a threshold at the centre
      {"LINEAR_EXACT", 100, 100, 10, 127.5},
      {"LINEAR_EXACT", 104, 100, 10, 229.5},
      {"LINEAR_EXACT", 95, 100, 10, 0},
      {"LINEAR_EXACT", 95.01, 100, 10, (95.01 - 95) / 10 * 255},
      {"LINEAR_EXACT", 105, 100, 10, 255},
      {"LINEAR_EXACT", 105.01, 100, 10, 255},
      {"LINEAR", 100, 100, 10, (0.5 / 9 + 0.5) * 255},  // 141.7: the LINEAR formula
      {"", 104, 100, 10, 255},
      {"linear_exact", 100, 100, 10, (0.5 / 9 + 0.5) * 255},  // defined terms are upper case
  };
  for (const Case& c : cases)
    EXPECT_NEAR(WindowLevel(c.x, c.centre, c.width, VoiFunctionOf(c.function)), c.level, 1e-9)
        << c.function << " " << c.x;
}

// The shape makes the VOI's output P-values (as dcmtk's dcm2pnm draws the four pairs); without
// one, MONOCHROME1 inverts.
TEST(GreyDisplay, Monochrome1AndInverseNameOneInversion) {
  EXPECT_FALSE(ShownInverted("MONOCHROME2", ""));
  EXPECT_FALSE(ShownInverted("MONOCHROME2", "IDENTITY"));
  EXPECT_TRUE(ShownInverted("MONOCHROME2", "INVERSE "));
  EXPECT_TRUE(ShownInverted("MONOCHROME1", ""));
  EXPECT_TRUE(ShownInverted("MONOCHROME1", "INVERSE"));
  EXPECT_FALSE(ShownInverted("MONOCHROME1", "IDENTITY"));
  EXPECT_TRUE(ShownInverted("MONOCHROME1", "inverse")) << "not a defined shape: the photometric decides";
}

// pydicom's expansion of the values (kind "B" for byte entries, "H" for words).
std::vector<uint16_t> Pydicom(const std::vector<uint16_t>& values, bool bytes) {
  const std::string out = (std::filesystem::temp_directory_path() /
                           ("segmented-" + std::to_string(std::rand()) + ".txt")).string();
  std::string command = std::string("/usr/bin/python3 ") + VISTREL_SOURCE_DIR + "/imaging/tests/segmented_lut.py " +
                        (bytes ? "B" : "H");
  for (uint16_t v : values) command += " " + std::to_string(v);
  command += " >" + out;
  std::vector<uint16_t> table;
  if (std::system(command.c_str()) != 0) return table;
  std::ifstream in(out);
  for (int v = 0; in >> v;) table.push_back(uint16_t(v));
  std::filesystem::remove(out);
  return table;
}

TEST(SegmentedLut, ExpandsAsPydicomDoes) {
  struct Case {
    const char* what;
    std::vector<uint16_t> values;
    bool bytes;
  };
  const Case cases[] = {
      {"discrete, linear, discrete", {0, 3, 10, 20, 30, 1, 4, 70, 0, 1, 5}, false},
      {"linear steps rounded half to even", {0, 1, 0, 1, 4, 2, 1, 3, 0, 1, 7, 65535}, false},
      {"a falling linear segment of one value", {0, 1, 900, 1, 1, 3}, false},
      {"an indirect copy of two segments", {0, 2, 100, 200, 1, 2, 300, 2, 2, 0, 0}, false},
      {"an indirect copy at a 32-bit offset, then a linear from its last entry",
       {0, 1, 7, 0, 2, 50, 60, 2, 1, 3, 0, 1, 3, 0}, false},
      {"byte entries: a four-byte offset", {0, 2, 10, 20, 1, 3, 41, 2, 1, 0, 0, 0, 0, 1, 5, 0}, true},
      {"a trailing pad value", {0, 2, 5, 6, 0}, false},
      {"zero-length segments", {0, 0, 0, 1, 9, 1, 0, 9, 1, 2, 11}, false},
  };
  for (const Case& c : cases) {
    const std::vector<uint16_t> expected = Pydicom(c.values, c.bytes);
    ASSERT_FALSE(expected.empty()) << c.what;
    std::vector<uint16_t> table;
    std::string reason;
    ASSERT_TRUE(ExpandSegmentedLut(c.values, c.bytes, uint32_t(expected.size()), table, reason)) << c.what << ": " << reason;
    EXPECT_EQ(table, expected) << c.what;
    // A longer expansion is cut to the descriptor's entries, as pydicom looks up only those.
    if (expected.size() > 1) {
      ASSERT_TRUE(ExpandSegmentedLut(c.values, c.bytes, uint32_t(expected.size() - 1), table, reason)) << c.what;
      EXPECT_EQ(table, std::vector<uint16_t>(expected.begin(), expected.end() - 1)) << c.what;
    }
  }
}

TEST(SegmentedLut, HostileDataIsRefusedWithTheReason) {
  // Ten thousand segments, then seven levels of two indirect segments each, every one copying
  // the level below: every level doubles the work, 255 readings of the ten thousand in all.
  std::vector<uint16_t> bomb = {0, 1, 5};
  while (bomb.size() < 30000) bomb.insert(bomb.end(), {1, 0, 5});
  size_t below = 0, count = bomb.size() / 3;
  for (int level = 0; level < 7; ++level) {
    const size_t at = bomb.size();
    for (int twice = 0; twice < 2; ++twice)
      bomb.insert(bomb.end(), {2, uint16_t(count), uint16_t(below & 0xFFFF), uint16_t(below >> 16)});
    below = at;
    count = 2;
  }
  struct Case {
    const char* what;
    std::vector<uint16_t> values;
    uint32_t entries;
    const char* reason;
  };
  const Case cases[] = {
      {"a linear segment first", {1, 4, 70}, 4, "the segment at value 0 (linear or indirect) has no entry before it"},
      {"an indirect segment first", {2, 1, 0, 0}, 1, "the segment at value 0 (linear or indirect) has no entry before it"},
      {"an unknown type", {0, 1, 5, 7, 1, 1}, 2, "the segment at value 3 has the unknown type 7"},
      {"a discrete segment past the end", {0, 9, 1, 2}, 9, "the segment at value 0 runs past the data's end"},
      {"a linear segment without its value", {0, 1, 1, 1, 4}, 5, "the segment at value 3 runs past the data's end"},
      {"an indirect segment without its offset", {0, 1, 1, 2, 1, 0}, 2, "the segment at value 3 runs past the data's end"},
      {"an offset past the end", {0, 1, 1, 2, 1, 50, 0}, 2, "the segment at value 3 copies from past the data's end"},
      {"an indirect segment copying itself", {0, 1, 1, 2, 2, 0, 0}, 3,
       "the segment at value 3 copies indirect segments nested more than 8 deep"},
      {"more entries than a table holds", {0, 1, 1, 1, 65535, 9, 1, 65535, 9}, 65535,
       "it expands to more than 65536 entries"},
      {"fewer entries than the descriptor says", {0, 2, 1, 2}, 3,
       "it expands to 2 entries, fewer than the descriptor's 3"},
      {"copies of copies", bomb, 1, "it has more than 1048576 segments"},
      {"no entries", {0, 1, 1}, 0, "its descriptor gives 0 entries"},
  };
  for (const Case& c : cases) {
    std::vector<uint16_t> table = {1, 2, 3};
    std::string reason;
    EXPECT_FALSE(ExpandSegmentedLut(c.values, false, c.entries, table, reason)) << c.what;
    EXPECT_EQ(reason, c.reason) << c.what;
    EXPECT_TRUE(table.empty()) << c.what;
  }
}

}  // namespace
