// Every file of the capture-block fuzz target's seed corpus through the reader as a plain
// regression test: valid_* files read as the number of blocks their name ends with, bad_*
// read as none, and every prefix of each is read or refused without a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "derived/capture/fuzz/FuzzEntries.h"
#include "tests/tools/SeedCorpus.h"

namespace {

TEST(SeedCorpus, CaptureBlockReader) {
  vistrel_tests::ForEachSeed(std::filesystem::path(CAPTURE_CORPUS) / "capture_block",
                             [](const std::filesystem::path& path, const std::vector<uint8_t>& data) {
                               const std::string name = path.stem().string();
                               const int blocks = ORN_image::fuzz::ReadCaptureInput(data.data(), data.size());
                               if (name.rfind("valid_", 0) == 0) {
                                 EXPECT_EQ(blocks, name.back() - '0');
                               }
                               if (name.rfind("bad_", 0) == 0) {
                                 EXPECT_EQ(blocks, 0);
                               }
                               vistrel_tests::ReadPrefixes(data, 5, ORN_image::fuzz::ReadCaptureInput);
                             });
}

}  // namespace
