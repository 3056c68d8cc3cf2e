// What the tests of derived files share: a scratch folder whose in/ holds source images made by
// a python script, the file set built over them, an empty out/ for what the writers make, and the
// check of a written file with the DICOM tools (check_capture.py: dciodvfy, dcmdump, gdcmdump,
// pydicom, and its pixels against the expected bytes).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fileset/set/TanDicomFileSet.h"
#include "platform/process/Process.h"

namespace derived_testing {

class DerivedFilesTest : public ::testing::Test {
 protected:
  using Bytes = std::vector<uint8_t>;

  // Makes <temp>/<name>_<pid> with in/ filled by the script (a path below derived/) and out/,
  // then builds the file set over in/.
  void MakeSources(const std::string& name, const std::string& script) {
    folder_ = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(platform::CurrentProcessId()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "in");
    std::filesystem::create_directories(folder_ / "out");
    const std::string command =
        "/usr/bin/python3 " + std::string(DERIVED_TEST_DIR) + "/" + script + " " + (folder_ / "in").string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    BuildSet();
  }

  // (Re)builds the file set over in/ with its stacks.
  void BuildSet() {
    set_ = std::make_unique<ORN_dicom::TanDicomFileSet>();
    ASSERT_TRUE(set_->BuildFromFolder((folder_ / "in").string(), false)) << set_->GetLastError();
    ASSERT_TRUE(set_->BuildStacks(true)) << set_->GetLastError();
  }

  void TearDown() override { std::filesystem::remove_all(folder_); }

  // The written file passes the tools and holds the expected pixel bytes.
  // `tolerance`: for a lossy picture, the largest mean difference from the expected samples.
  void ExpectChecked(const std::filesystem::path& written, const Bytes& expected, const std::string& tolerance = "") {
    const std::filesystem::path raw = written.string() + ".expected";
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(expected.data()), std::streamsize(expected.size()));
    const std::string command = "/usr/bin/python3 " + std::string(DERIVED_TEST_DIR) +
                                "/capture/tests/check_capture.py " + written.string() + " " + raw.string() +
                                (tolerance.empty() ? "" : " " + tolerance);
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }

  std::filesystem::path folder_;
  std::unique_ptr<ORN_dicom::TanDicomFileSet> set_;
};

}  // namespace derived_testing
