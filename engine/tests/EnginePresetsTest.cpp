// User window/level presets of real engines: read from the presets file, listed for the image's
// modality after the image's own windows, applied by tag and named in force by the answer to
// 0x8060.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <tuple>

#include "engine/UserPresets.h"
#include "engine/tests/EngineHarness.h"
#include "engine/tests/TestStacks.h"
#include "platform/process/Process.h"
#include "tests/tools/DesktopLocale.h"

namespace ORN_engine::testing {
namespace {

using platform::LParam;

LParam Window(int centre, int width) { return LParam((uint32_t(uint16_t(centre)) << 16) | uint16_t(width)); }

class EnginePresets : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::remove(file_);
    platform::SetEnvironmentVariable("PIXTRANE_USER_PRESETS", file_);
  }
  void TearDown() override { platform::DeleteEnvironmentVariable("PIXTRANE_USER_PRESETS"); }

  // Asks for the presets as the stack window does; the list text (empty without a record) and
  // the 0x8061 answer.
  static std::u16string Ask(EngineHarness& e, bool& user, LParam& index, LParam position = 0) {
    const size_t records = e.Records().size(), answers = e.Count(msg::kPresetInEffect);
    platform::PostMessage(e.Engine(), msg::kIgnoredRecord, platform::WParam(e.Panel()), position);
    EXPECT_TRUE(platform::testing::PumpUntil([&] { return e.Count(msg::kPresetInEffect) > answers; }));
    user = e.Last(msg::kPresetInEffect)->W != 0;
    index = e.Last(msg::kPresetInEffect)->L;
    std::u16string text;
    for (size_t i = records; i < e.Records().size(); ++i) {
      const auto& b = e.Records()[i].Bytes;
      text.assign(reinterpret_cast<const char16_t*>(b.data()), b.size() / 2);
    }
    return text;
  }

  std::string file_ = Stacks() + "/user-presets.txt";
};

TEST_F(EnginePresets, FilePresetsAreListedForTheirModalityAndApplied) {
  const std::vector<std::string> ct = {Stacks() + "/ct/ct000.dcm", Stacks() + "/ct/ct001.dcm"};
  bool user = true;
  LParam index = -1;
  {
    EngineHarness e;
    ASSERT_TRUE(e.Open(ct, 64, 64));
    EXPECT_EQ(Ask(e, user, index), u"0\n") << "no presets file: the slice's own window, unexplained";
    EXPECT_FALSE(user);
    EXPECT_EQ(index, 0);
  }
  std::ofstream(file_) << "CT\t40\t80\t0\tBrain \xC3\xA9troit\nCT\t300\t1500\t0\tBone\n";
  {
    EngineHarness e;
    ASSERT_TRUE(e.Open(ct, 64, 64));
    EXPECT_EQ(Ask(e, user, index), u"0\n0Brain \u00E9troit\n0Bone\n");
    EXPECT_FALSE(user) << "none applied yet";

    ASSERT_TRUE(e.Request(msg::kPresetInEffect, 0, 1));
    EXPECT_EQ(LParam(e.Last(msg::kWindowLevel)->W), 80 * msg::kFixedPoint);
    EXPECT_EQ(e.Last(msg::kWindowLevel)->L, 40 * msg::kFixedPoint);
    Ask(e, user, index);
    EXPECT_TRUE(user);
    EXPECT_EQ(index, 1) << "the real index of the preset applied";

    ASSERT_TRUE(e.Request(msg::kPresetInEffect, 0, 7));  // no such preset: nothing changes
    Ask(e, user, index);
    EXPECT_TRUE(user);
    EXPECT_EQ(index, 1);

    ASSERT_TRUE(e.Request(msg::kWindowLevel, 0, Window(10, 20)));
    Ask(e, user, index);
    EXPECT_FALSE(user) << "another window ends the preset";
    EXPECT_EQ(index, 0);
  }
  // A new engine on the stack lists them again, none in force.
  EngineHarness again;
  ASSERT_TRUE(again.Open(ct, 64, 64));
  EXPECT_EQ(Ask(again, user, index), u"0\n0Brain \u00E9troit\n0Bone\n");
  EXPECT_FALSE(user) << "none applied yet";
  ASSERT_TRUE(again.Request(msg::kPresetInEffect, 0, 2));
  EXPECT_EQ(LParam(again.Last(msg::kWindowLevel)->W), 1500 * msg::kFixedPoint);
  // Another modality lists none of them: only its own window.
  EngineHarness mr;
  ASSERT_TRUE(mr.Open({Stacks() + "/real/MR_small_RLE.dcm"}, 64, 64));
  EXPECT_EQ(Ask(mr, user, index), u"0\n");
}

// An MR with three windows: the menu's list offers each by its explanation (an unexplained one
// by an empty name), and choosing one after a drag brings that window back.
TEST_F(EnginePresets, TheFilesOwnWindowsAreOfferedByTheirExplanations) {
  EngineHarness e;
  ASSERT_TRUE(e.Open({Stacks() + "/mrwin/mr.dcm"}, 64, 64));
  bool user = true;
  LParam index = -1;
  EXPECT_EQ(Ask(e, user, index), u"0Brain\n0\n0Wide\n");
  ASSERT_TRUE(e.Request(msg::kWindowLevel, 0, Window(10, 20)));  // as a drag leaves it
  for (const auto& [tag, centre, width] : {std::tuple{0, 600, 1200}, std::tuple{2, 1000, 2000}, std::tuple{1, 300, 400}}) {
    SCOPED_TRACE(tag);
    ASSERT_TRUE(e.Request(msg::kPresetInEffect, 0, tag));
    EXPECT_EQ(LParam(e.Last(msg::kWindowLevel)->W), width * msg::kFixedPoint);
    EXPECT_EQ(e.Last(msg::kWindowLevel)->L, centre * msg::kFixedPoint);
    Ask(e, user, index);
    EXPECT_TRUE(user);
    EXPECT_EQ(index, tag);
  }
}

// Frames with windows of their own: the list of each frame offers its window by its
// explanation, or as "Frame window" without one.
TEST_F(EnginePresets, AFramesOwnWindowIsOfferedByItsExplanationOrAsFrameWindow) {
  const std::string mr = Stacks() + "/enhanced/windows.dcm";
  EngineHarness e;
  ASSERT_TRUE(e.Open({mr, mr, mr}, 64, 48, {"0", "1", "2"}));
  bool user = true;
  LParam index = -1;
  EXPECT_EQ(Ask(e, user, index, 0), u"0Frame window\n");
  EXPECT_EQ(Ask(e, user, index, 1), u"0Soft\n");
  EXPECT_EQ(Ask(e, user, index, 2), u"0Frame window\n");
  // Chosen from the list of frame 3, its window is set by the reader and stays on frame 1.
  ASSERT_TRUE(e.Request(msg::kPresetInEffect, 0, 0));
  EXPECT_EQ(LParam(e.Last(msg::kWindowLevel)->W), 2000 * msg::kFixedPoint);
  ASSERT_TRUE(e.Request(msg::kGoToImage, 0, 0));
  EXPECT_EQ(LParam(e.Last(msg::kWindowLevel)->W), 2000 * msg::kFixedPoint);
  EXPECT_EQ(e.Last(msg::kWindowLevel)->L, 1000 * msg::kFixedPoint);
}

TEST_F(EnginePresets, MalformedLinesOfTheFileAreSkipped) {
  std::ofstream(file_) << "CT\t40\t80\t0\tBrain\nbroken line\nCT\tx\t80\t0\tBad number\nCT\t1\t0\t0\tNo width\n"
                          "MR\t600\t1600\t2\tT1\n";
  UserPresetList list(file_);
  list.Load();
  ASSERT_EQ(list.ForModality("CT").size(), 1u) << "malformed lines are skipped";
  EXPECT_EQ(UserPresetListText(list.ForModality("MR")), u"2T1\n");
}

// The numbers of the file are in the C form: a desktop with a decimal comma reads "40.5" as 40.5,
// not 40, and a value that is no number still skips its line.
TEST_F(EnginePresets, NumbersAreReadInTheCFormUnderADecimalCommaDesktop) {
  std::ofstream(file_) << "CT\t40.5\t80.25\t1\tFine\nCT\t-1e2\t3.5e2\t0\tExponent\nCT\t40,5\t,\t0\tComma\n"
                          "CT\tinf\t80\t0\tInfinite\n";
  const vistrel_tests::DesktopLocale comma(vistrel_tests::kDecimalCommaLocale);
  ASSERT_TRUE(comma.Installed()) << "scripts/install-deps.sh makes " << vistrel_tests::kDecimalCommaLocale;
  UserPresetList list(file_);
  list.Load();
  const std::vector<UserPreset> ct = list.ForModality("CT");
  ASSERT_EQ(ct.size(), 2u);
  EXPECT_EQ(ct[0].Centre, 40.5);
  EXPECT_EQ(ct[0].Width, 80.25);
  EXPECT_EQ(ct[0].Code, 1);
  EXPECT_EQ(ct[1].Centre, -100);
  EXPECT_EQ(ct[1].Width, 350);
}

}  // namespace
}  // namespace ORN_engine::testing
