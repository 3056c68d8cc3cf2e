#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/mainwindow/FirstStackHandOver.h"

namespace {

// Lists offered before the window shows wait for it; once it shows they go on at once, each
// offer once, and showing again hands nothing twice.
TEST(FirstStackHandOver, ListsWaitForTheWindowThenGoOnAsTheyCome) {
  std::vector<std::string> handed;
  vistrel_main::TFirstStackHandOver handOver(
      [&handed](const std::string& images, const std::string& frames) { handed.push_back(images + "|" + frames); });
  handOver.Offer("a\n", "0\n");
  EXPECT_TRUE(handed.empty());
  handOver.Open();
  EXPECT_EQ(handed, (std::vector<std::string>{"a\n|0\n"}));
  handOver.Open();
  handOver.Offer("b\n", "1\n");
  EXPECT_EQ(handed, (std::vector<std::string>{"a\n|0\n", "b\n|1\n"}));

  std::vector<std::string> none;
  vistrel_main::TFirstStackHandOver nothingOffered(
      [&none](const std::string& images, const std::string&) { none.push_back(images); });
  nothingOffered.Open();
  EXPECT_TRUE(none.empty());
}

}  // namespace
