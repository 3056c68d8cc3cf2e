// Every file of the fuzz target's seed corpus goes through the job document reader as a plain
// regression test: the valid seeds must read, the broken ones must be refused with a reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "outside/snapsheaf/fuzz/FuzzEntries.h"

namespace fs = std::filesystem;

namespace {

TEST(SeedCorpus, JobDocumentReader) {
  int files = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(SNAPSHEAF_CORPUS) / "export_job")) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const bool read = snapsheaf::fuzz::ReadJobInput(data.data(), data.size());
    if (name.rfind("valid_", 0) == 0) EXPECT_TRUE(read);
    if (name.rfind("bad_", 0) == 0) EXPECT_FALSE(read);
    ++files;
  }
  EXPECT_GT(files, 0);
}

}  // namespace
