// The test main of every GUI test program of app/: the program's application object, on the
// offscreen platform unless the environment names another.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/process/Process.h"
#include "platform/windows/Application.h"
#include "tests/tools/Eventually.h"

int main(int argc, char** argv) {
  // A stack's engine may take long to start on a loaded machine: the tests wait for it under
  // their one generous bound, not under the program's own start time-out.
  platform::SetEnvironmentVariable("VISTREL_ENGINE_START_MS", std::to_string(vistrel_tests::kWaitBoundMs));
  ::testing::InitGoogleTest(&argc, argv);
  std::vector<char*> args(argv, argv + argc);
  char platformOption[] = "-platform";
  char offscreen[] = "offscreen";
  if (!std::getenv("QT_QPA_PLATFORM")) {
    args.push_back(platformOption);
    args.push_back(offscreen);
  }
  args.push_back(nullptr);
  int count = static_cast<int>(args.size()) - 1;
  platform::Application app(count, args.data(), true);
  // The tests change the environment: the font configuration's loading, which reads it, ends first.
  platform::Application::AwaitFontConfiguration();
  return RUN_ALL_TESTS();
}
