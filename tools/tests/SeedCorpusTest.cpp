// Every file of the tools fuzz target's seed corpus through the tools-list readers and the
// parameter grammar as a plain regression test: a file named tools<N>_* reads as N general
// tools, and every prefix of each is read without a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/SeedCorpus.h"
#include "tools/fuzz/FuzzEntries.h"

namespace {

TEST(SeedCorpus, ToolsListReaders) {
  vistrel_tests::ForEachSeed(std::filesystem::path(TOOLS_CORPUS) / "tools_ini",
                             [](const std::filesystem::path& path, const std::vector<uint8_t>& data) {
                               const std::string name = path.filename().string();
                               const int tools = app::fuzz::ReadToolsInput(data.data(), data.size());
                               if (name.rfind("tools", 0) == 0) {
                                 EXPECT_EQ(tools, name[5] - '0');
                               }
                               vistrel_tests::ReadPrefixes(data, 11, app::fuzz::ReadToolsInput);
                             });
}

}  // namespace
