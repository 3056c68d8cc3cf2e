// The environment changed while the widgets' application starts, as the program's start does
// (the parent process's variables, a test's settings): no thread the application started may read
// the environment meanwhile (getenv reads an array setenv frees). Each start runs in a child
// process of its own, so that the font configuration is loaded afresh every time.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>

#include "platform/process/Process.h"
#include "platform/windows/Application.h"
#include "tests/tools/InChild.h"

namespace {

int StartChangingTheEnvironment() {
  int argc = 3;
  char name[] = "start_environment_test";
  char platformOption[] = "-platform";
  char offscreen[] = "offscreen";
  char* argv[] = {name, platformOption, offscreen, nullptr};
  platform::Application application(argc, argv, true);
  // New names, each one growing the environment's array (set again and again, so moved).
  for (int i = 0; i < 2000; ++i) {
    const std::string variable = "VISTREL_START_ENVIRONMENT_" + std::to_string(i);
    if (!platform::SetEnvironmentVariable(variable, std::string(64, 'x'))) return 2;
    if (i % 3 == 0 && !platform::DeleteEnvironmentVariable(variable)) return 3;
  }
  platform::Application::AwaitFontConfiguration();
  return 0;
}

TEST(StartEnvironmentTest, TheEnvironmentChangedWhileTheApplicationStartsMeetsNoReader) {
  for (int run = 0; run < 20; ++run) {
    const int status = vistrel_tests::InChild(StartChangingTheEnvironment);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run " << run << ", wait status " << status;
  }
}

}  // namespace
