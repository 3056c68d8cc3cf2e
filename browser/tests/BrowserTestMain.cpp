// The browser tests run with an application object, so that windows, timers and messages work.
#include <gtest/gtest.h>

#include <string>

#include "platform/process/Process.h"
#include "platform/windows/Application.h"
#include "tests/tools/Eventually.h"

int main(int argc, char** argv) {
  platform::SetEnvironmentVariable("QT_QPA_PLATFORM", "offscreen");
  // A stack's engine may take long to start on a loaded machine: the tests wait for it under
  // their one generous bound, not under the program's own start time-out.
  platform::SetEnvironmentVariable("VISTREL_ENGINE_START_MS", std::to_string(vistrel_tests::kWaitBoundMs));
  platform::Application app(argc, argv, true);
  // The tests change the environment: the font configuration's loading, which reads it, ends first.
  platform::Application::AwaitFontConfiguration();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
