// An engine started ahead of need: it serves the stack it is handed as one started for it,
// and one started in standby by anyone but the launcher ends at once.
#include <gtest/gtest.h>

#include "engine/tests/EngineHarness.h"
#include "engine/tests/TestStacks.h"
#include "platform/process/CommandLine.h"
#include "tests/tools/Eventually.h"

namespace ORN_engine::testing {
namespace {

TEST(EngineStandby, ASpareEngineServesTheStackItIsHanded) {
  using ORN_image::TgbStackEngineProcess;
  const std::string program = platform::testing::OutProgram("Pixtrane.exe");
  ASSERT_TRUE(TgbStackEngineProcess::StartSpareEngine(program));
  const uint32_t spare = TgbStackEngineProcess::SpareEngineId();
  ASSERT_NE(spare, 0u);
  EngineHarness e;
  ASSERT_TRUE(e.Start({Stacks() + "/ct/ct000.dcm", Stacks() + "/ct/ct001.dcm"}));
  EXPECT_EQ(e.Launcher().ChildProcessId(), spare);
  ASSERT_TRUE(e.WaitReady());
  ASSERT_TRUE(e.Settle());
  bool counted = false;
  for (const auto& post : e.Posts())
    if (post.Message == msg::kImageCount) counted = post.L == 2;
  EXPECT_TRUE(counted);
  e.Stop();
}

// A spare told of a stack reads it ahead while it waits; the stack it is then handed is the one
// it shows, whether it was told of that one, of another or of the same files in another order.
TEST(EngineStandby, ASpareToldOfAStackShowsTheStackItIsHanded) {
  using ORN_image::TgbStackEngineProcess;
  const std::string program = platform::testing::OutProgram("Pixtrane.exe");
  const std::vector<std::string> ct = {Stacks() + "/ct/ct000.dcm", Stacks() + "/ct/ct001.dcm",
                                       Stacks() + "/ct/ct002.dcm"};
  auto lines = [](const std::vector<std::string>& list) {
    std::string text;
    for (const auto& l : list) text += l + "\n";
    return text;
  };
  // The picture and reports of an engine started for the stack, told of nothing.
  std::vector<uint32_t> shown;
  {
    EngineHarness e;
    ASSERT_TRUE(e.Open(ct, 96, 80));
    ASSERT_TRUE(e.Settle());
    shown = e.Pixels();
  }
  ASSERT_FALSE(shown.empty());
  struct Case {
    const char* what;
    std::string images, frames;
  };
  const Case cases[] = {
      {"the same stack", lines(ct), "0\n0\n0\n"},
      {"another stack", lines({Stacks() + "/sag/sag000.dcm", Stacks() + "/sag/sag001.dcm"}), ""},
      {"the same files in another order", lines({ct[2], ct[1], ct[0]}), ""},
      {"the same files at other frames", lines(ct), "1\n1\n1\n"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(TgbStackEngineProcess::StartSpareEngine(program)) << c.what;
    const uint32_t spare = TgbStackEngineProcess::SpareEngineId();
    EXPECT_TRUE(TgbStackEngineProcess::PrepareSpareEngine(program, c.images, c.frames)) << c.what;
    EngineHarness e;
    ASSERT_TRUE(e.Open(ct, 96, 80)) << c.what;
    EXPECT_EQ(e.Launcher().ChildProcessId(), spare) << c.what;
    ASSERT_TRUE(e.Settle()) << c.what;
    const Posted* count = e.Last(msg::kImageCount);
    ASSERT_NE(count, nullptr) << c.what;
    EXPECT_EQ(count->L, 3) << c.what;
    const Posted* progress = e.Last(msg::kInitProgress);
    ASSERT_NE(progress, nullptr) << c.what;
    EXPECT_EQ(progress->L, (3 << 16) | 3) << c.what;
    EXPECT_EQ(e.Pixels(), shown) << c.what;
    e.Stop();
  }
  // Told of nothing when there is no spare of that program.
  EXPECT_FALSE(TgbStackEngineProcess::PrepareSpareEngine(program + ".other", lines(ct), ""));
}

TEST(EngineStandby, WithoutALauncherItEndsAtOnce) {
  auto engine = platform::Process::Start(
      platform::QuoteArgument(platform::testing::OutProgram("Pixtrane.exe")) + " --standby", {.hidden = true});
  ASSERT_TRUE(engine);
  EXPECT_EQ(platform::WaitForObject(engine.get(), vistrel_tests::kWaitBoundMs), platform::kWaitObject0);
  EXPECT_EQ(engine->ExitCode(), 0u);
}

}  // namespace
}  // namespace ORN_engine::testing
