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

TEST(EngineStandby, WithoutALauncherItEndsAtOnce) {
  auto engine = platform::Process::Start(
      platform::QuoteArgument(platform::testing::OutProgram("Pixtrane.exe")) + " --standby", {.hidden = true});
  ASSERT_TRUE(engine);
  EXPECT_EQ(platform::WaitForObject(engine.get(), vistrel_tests::kWaitBoundMs), platform::kWaitObject0);
  EXPECT_EQ(engine->ExitCode(), 0u);
}

}  // namespace
}  // namespace ORN_engine::testing
