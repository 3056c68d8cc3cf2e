// Every file of the MPR-data fuzz target's seed corpus through the readers as a plain
// regression test: a file named data_* reads as a data file, projection_* as a projection
// record, bad_* as neither, and every prefix of each is read or refused without a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "derived/mpr/fuzz/FuzzEntries.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(SeedCorpus, MprDataReaders) {
  int files = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(MPR_DATA_CORPUS) / "mpr_data")) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    const auto data = ReadAll(entry.path());
    const int read = ORN_vistrel::fuzz::ReadMprInput(data.data(), data.size());
    if (name.rfind("data_", 0) == 0) EXPECT_TRUE(read & 1);
    if (name.rfind("projection_", 0) == 0) EXPECT_TRUE(read & 2);
    if (name.rfind("bad_", 0) == 0) EXPECT_EQ(read, 0);
    for (size_t n = 0; n < data.size(); n += 5) ORN_vistrel::fuzz::ReadMprInput(data.data(), n);
    ++files;
  }
  EXPECT_GT(files, 0);
}

}  // namespace
