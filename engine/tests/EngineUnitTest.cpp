// The engine's pieces that need no process: input lists, command line, window formula,
// packed values and record texts, geometry.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/CommandLine.h"
#include "engine/InputLists.h"
#include "engine/Renderer.h"
#include "protocol/EngineMessages.h"

namespace ORN_engine {
namespace {

namespace msg = ORN_image::engine_msg;

// Each buffer holding a NUL is built with an explicit byte count, because a std::string made from
// a plain literal would stop at the first NUL and the case would lose its terminator. "/a/b.dcm\n"
// is 9 bytes and "/c d/e.dcm\n" is 11, so with the NUL the count is 21. Adjust the count when
// editing a literal.
TEST(InputLists, LinesUpToTheNul) {
  const struct {
    const char* Name;
    std::string Bytes;
    std::vector<std::string> Lines;
  } cases[] = {
      {"empty list", std::string("\0", 1), {}},
      {"two lines", std::string("/a/b.dcm\n/c d/e.dcm\n\0", 21), {"/a/b.dcm", "/c d/e.dcm"}},
      {"nothing past the NUL", std::string("a\n\0b\n", 5), {"a"}},
      {"no NUL: the length ends it", "a\nb", {"a", "b"}},
      {"CR before LF dropped, empty lines skipped", std::string("a\r\n\n\nb\n\0", 8), {"a", "b"}},
      {"no bytes", "", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParseList(reinterpret_cast<const uint8_t*>(c.Bytes.data()), c.Bytes.size()), c.Lines) << c.Name;
  // A null pointer gives an empty list even when the length claims 5 bytes, so the pointer has to
  // be tested before anything is read.
  EXPECT_TRUE(ParseList(nullptr, 5).empty());
}

// The second argument fixes the length of the result: missing entries are filled with 0 and
// surplus ones dropped. A word that is empty, negative or not a number becomes 0 in its own place,
// so later numbers keep their index.
TEST(InputLists, FrameNumbersDefaultToZero) {
  EXPECT_EQ(FrameNumbers({"3", "x", "-2", "", "12"}, 7), (std::vector<int32_t>{3, 0, 0, 0, 12, 0, 0}));
  EXPECT_EQ(FrameNumbers({"1", "2", "3"}, 2), (std::vector<int32_t>{1, 2}));
  // 99999999999 is above the int32_t maximum of 2147483647 and gives 0, not a wrapped or clamped
  // number.
  EXPECT_EQ(FrameNumbers({"99999999999"}, 1), (std::vector<int32_t>{0}));
}

// The launcher writes the argument text, then the session number only in a session without
// sharing, then "end".
TEST(CommandLineTest, FormsTheLauncherWrites) {
  const char* key = "0f8fad5b-d9cb-469f-a165-70867728950e";
  // The word before "end" counts as the session only if it is all digits, fits in 64 bits and
  // leaves at least one word of argument text before it. Otherwise it is joined to the text with a
  // space. The value 2^64 - 1 is read as a session number yet yields kNoSession.
  const struct {
    const char* Name;
    std::vector<const char*> Args;
    bool Valid;
    int64_t Pid, Panel;
    std::string ArgumentText;
    uint64_t Session;
  } cases[] = {
      {"stand-alone", {"Pixtrane.exe", "123", "4567", key, "end"}, true, 123, 4567, key, kNoSession},
      {"session", {"Pixtrane.exe", "123", "4567", key, "4244", "end"}, true, 123, 4567, key, 4244},
      {"session -5 as the launcher writes it (unsigned)",
       {"Pixtrane.exe", "123", "4567", key, "18446744073709551611", "end"}, true, 123, 4567, key,
       uint64_t(-5)},
      {"all bits set means none", {"Pixtrane.exe", "1", "2", key, "18446744073709551615", "end"}, true, 1, 2, key,
       kNoSession},
      {"argument text of several words", {"Pixtrane.exe", "1", "2", "a", "b", "77", "end"}, true, 1, 2, "a b", 77},
      {"a number past 64 bits stays argument text", {"Pixtrane.exe", "1", "2", key, "18446744073709551616", "end"},
       true, 1, 2, std::string(key) + " 18446744073709551616", kNoSession},
      {"a signed or mixed last word stays argument text", {"Pixtrane.exe", "1", "2", key, "-5", "end"}, true, 1, 2,
       std::string(key) + " -5", kNoSession},
      {"a lone number is the argument text", {"Pixtrane.exe", "1", "2", "4244", "end"}, true, 1, 2, "4244",
       kNoSession},
      {"an empty argument text", {"Pixtrane.exe", "-5", "9", "end"}, true, -5, 9, "", kNoSession},
      {"no end", {"Pixtrane.exe", "123", "4567", key, "4244"}, false, 0, 0, "", kNoSession},
      {"a pid that is no number", {"Pixtrane.exe", "12x", "4567", key, "end"}, false, 0, 0, "", kNoSession},
      {"nothing", {"Pixtrane.exe"}, false, 0, 0, "", kNoSession},
  };
  for (const auto& c : cases) {
    const CommandLine line = ParseCommandLine(int(c.Args.size()), c.Args.data());
    EXPECT_EQ(line.Valid, c.Valid) << c.Name;
    // For a rejected line only the presence of an error text is checked; the zeros and empty text
    // in those rows are fillers that are never compared.
    if (!c.Valid) {
      EXPECT_FALSE(line.Error.empty()) << c.Name;
      continue;
    }
    EXPECT_EQ(line.OwnerPid, c.Pid) << c.Name;
    EXPECT_EQ(line.Panel, c.Panel) << c.Name;
    EXPECT_EQ(line.ArgumentText, c.ArgumentText) << c.Name;
    EXPECT_EQ(line.SessionNumber, c.Session) << c.Name;
  }
}

// The window runs from c - 0.5 - (w - 1) / 2 to c - 0.5 + (w - 1) / 2, and values outside it clamp
// to 0 or 255. Centre 40 and width 400 give 39.5 ± 199.5, that is -160 to 239. At width 1 the
// divisor w - 1 is zero, so that width needs its own branch.
TEST(Window, LinearFormula) {
  const struct {
    double X, C, W, Y;
  } cases[] = {
      {40 - 0.5 - 199.5, 40, 400, 0},     // the lower edge itself is still black
      {40 - 0.5 + 199.5 + 0.01, 40, 400, 255},
      {39.5, 40, 400, 127.5},             // the middle of the window
      {-1000, 40, 400, 0},
      {3000, 40, 400, 255},
      {10, 10, 1, 255},                   // width 1: a threshold at c - 0.5
      {9.5, 10, 1, 0},
  };
  for (const auto& c : cases) EXPECT_NEAR(LinearWindow(c.X, c.C, c.W), c.Y, 1e-9) << c.X << " " << c.C << " " << c.W;
  double centre = 0, width = 0;
  // Both ends of the range must land exactly on black and white. Centre 1024 and width 4096 do
  // this: 1023.5 ± 2047.5 gives -1024 and 3071.
  FullRangeWindow(-1024, 3071, centre, width);
  EXPECT_DOUBLE_EQ(LinearWindow(-1024, centre, width), 0.0);
  EXPECT_DOUBLE_EQ(LinearWindow(3071, centre, width), 255.0);
}

// Centres are limited to -32768..32767 and widths to 0..65535, after rounding to the nearest
// integer. Cut to 16 bits without the clamp, a centre of 40000 would come back as -25536 and a
// width of 70000 as 4464.
TEST(PackedValues, WindowValuesClampInsteadOfWrapping) {
  const struct {
    double Centre, Width;
    int32_t C, W;
  } cases[] = {
      {40, 400, 40, 400},         {-1000, 2000, -1000, 2000}, {40000, 400, 32767, 400},
      {-40000, 400, -32768, 400}, {40, 70000, 40, 65535},     {40, 0, 40, 0},
      {40.4, 399.6, 40, 400},     {-0.6, 1.2, -1, 1},
  };
  for (const auto& c : cases) {
    const int64_t packed = msg::PackWindowValues(c.Centre, c.Width);
    EXPECT_EQ(msg::WindowCentreOf(packed), c.C) << c.Centre;
    EXPECT_EQ(msg::WindowWidthOf(packed), c.W) << c.Width;
  }
  // A negative x shows that its sign survives packing and that its sign bits do not spill into y.
  EXPECT_EQ(msg::PointX(msg::PackPoint(-3, 700)), -3);
  EXPECT_EQ(msg::PointY(msg::PackPoint(-3, 700)), 700);
}

TEST(RecordTexts, ReadWithinTheirLength) {
  // The array has no terminator, so a read that relied on one would run past its end.
  const char unterminated[4] = {'C', 'T', 'X', 'Y'};
  EXPECT_EQ(msg::TextWithin(unterminated, 2), "CT");
  EXPECT_EQ(msg::TextWithin(unterminated, 4), "CTXY");
  EXPECT_EQ(msg::TextWithin("MR\0junk", 7), "MR");
  EXPECT_EQ(msg::TextWithin(nullptr, 3), "");
  // Two bytes per character, low byte first. The length is counted in bytes, so 4 covers "mm" and
  // 5 ends halfway through the X.
  const uint8_t wide[6] = {'m', 0, 'm', 0, 'X', 0};
  EXPECT_EQ(msg::WideTextWithin(wide, 4), u"mm");
  EXPECT_EQ(msg::WideTextWithin(wide, 5), u"mm") << "an odd last byte is no character";
}

TEST(Geometry, ScreenPixelsMapToImagePixels) {
  ViewState view;
  int x = 0, y = 0;
  // Fit: a 10x20 image in a 40x40 cell has zoom 2, centred: columns 10..29 show it.
  ASSERT_TRUE(ImagePointOf(10, 0, 40, 40, 10, 20, view, x, y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  // The image is 20 pixels wide on screen, leaving a margin of (40 - 20) / 2 = 10, so column 9
  // lies just outside it.
  EXPECT_FALSE(ImagePointOf(9, 0, 40, 40, 10, 20, view, x, y));
  // The last covered pixel maps to the last image pixel: (29 - 10) / 2 = 9 and 39 / 2 = 19, both
  // rounded down.
  ASSERT_TRUE(ImagePointOf(29, 39, 40, 40, 10, 20, view, x, y));
  EXPECT_EQ(x, 9);
  EXPECT_EQ(y, 19);
  // A quarter turn right puts the image's bottom-left corner at the top left.
  view.Rotation = 1;
  // With fitting off, Zoom is what sets the scale. At zoom 1 the turned 10x20 image fills the
  // 20x10 cell exactly, so no margin enters the result.
  view.ZoomFits = false;
  view.Zoom = 1;
  ASSERT_TRUE(ImagePointOf(0, 0, 20, 10, 10, 20, view, x, y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 19);
  // The rotation is undone so that the flip is tested alone: screen column 0 then shows image
  // column 10 - 1 - 0 = 9, and rows are unchanged.
  view.Rotation = 0;
  view.FlipHorizontal = true;
  ASSERT_TRUE(ImagePointOf(0, 0, 10, 20, 10, 20, view, x, y));
  EXPECT_EQ(x, 9);
  EXPECT_EQ(y, 0);
}

// A changed field type, an added field or different padding that alters a record's size fails
// here. Swapping fields without changing the size does not, so field order needs separate care.
TEST(RecordLayouts, FixedSizes) {
  msg::StatisticsSettings s{};
  EXPECT_EQ(sizeof s, 176u);
  EXPECT_EQ(sizeof(msg::PaletteRecord), 768u);
  EXPECT_EQ(sizeof(msg::CalibrationRecord), 528u);
  EXPECT_EQ(sizeof(msg::ImagePlaneRecord), 384u);
}

}  // namespace
}  // namespace ORN_engine
