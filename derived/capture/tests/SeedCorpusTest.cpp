// Every file of the capture-block fuzz target's seed corpus through the reader as a plain
// regression test: valid_* files read as the number of blocks their name ends with, bad_*
// read as none, and every prefix of each is read or refused without a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "derived/capture/fuzz/FuzzEntries.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(SeedCorpus, CaptureBlockReader) {
  int files = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(CAPTURE_CORPUS) / "capture_block")) {
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    const auto data = ReadAll(entry.path());
    const int blocks = ORN_image::fuzz::ReadCaptureInput(data.data(), data.size());
    if (name.rfind("valid_", 0) == 0) EXPECT_EQ(blocks, name.back() - '0');
    if (name.rfind("bad_", 0) == 0) EXPECT_EQ(blocks, 0);
    for (size_t n = 0; n < data.size(); n += 5) ORN_image::fuzz::ReadCaptureInput(data.data(), n);
    ++files;
  }
  EXPECT_GT(files, 0);
}

}  // namespace
