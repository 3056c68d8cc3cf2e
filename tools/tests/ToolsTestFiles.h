// Scratch files for the tools tests: a folder of its own per test, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <fstream>
#include <string>

namespace app::test {

class ScratchFolder {
 public:
  // Must run while a test is active, in its body or fixture, because current_test_info is null
  // otherwise. The random number keeps parallel runs of the same test apart.
  ScratchFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() /
            ("vistrel_tools_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
             std::to_string(std::random_device{}()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() { std::filesystem::remove_all(path_); }

  std::string Write(const std::string& name, const std::string& text) const {
    const auto file = path_ / name;
    // The stream is a temporary, so it is flushed and closed before the path is returned. Binary
    // mode keeps the line ends as given.
    std::ofstream(file, std::ios::binary) << text;
    return file.string();
  }
  std::string Path(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace app::test
