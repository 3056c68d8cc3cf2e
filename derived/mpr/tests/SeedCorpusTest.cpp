// Every file of the MPR-data fuzz target's seed corpus through the readers as a plain
// regression test: a file named data_* reads as a data file, projection_* as a projection
// record, bad_* as neither, and every prefix of each is read or refused without a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "derived/mpr/fuzz/FuzzEntries.h"
#include "tests/tools/SeedCorpus.h"

namespace {

TEST(SeedCorpus, MprDataReaders) {
  vistrel_tests::ForEachSeed(std::filesystem::path(MPR_DATA_CORPUS) / "mpr_data",
                             [](const std::filesystem::path& path, const std::vector<uint8_t>& data) {
                               const std::string name = path.filename().string();
                               const int read = ORN_vistrel::fuzz::ReadMprInput(data.data(), data.size());
                               if (name.rfind("data_", 0) == 0) {
                                 EXPECT_TRUE(read & 1);
                               }
                               if (name.rfind("projection_", 0) == 0) {
                                 EXPECT_TRUE(read & 2);
                               }
                               if (name.rfind("bad_", 0) == 0) {
                                 EXPECT_EQ(read, 0);
                               }
                               vistrel_tests::ReadPrefixes(data, 5, ORN_vistrel::fuzz::ReadMprInput);
                             });
}

}  // namespace
