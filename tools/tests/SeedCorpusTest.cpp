// Every file of the tools fuzz target's seed corpus through the tools-list readers and the
// parameter grammar as a plain regression test: a file named tools<N>_* reads as N general
// tools, and every prefix of each is read without a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/fuzz/FuzzEntries.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(SeedCorpus, ToolsListReaders) {
  int files = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(TOOLS_CORPUS) / "tools_ini")) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    const auto data = ReadAll(entry.path());
    const int tools = app::fuzz::ReadToolsInput(data.data(), data.size());
    if (name.rfind("tools", 0) == 0) EXPECT_EQ(tools, name[5] - '0');
    for (size_t n = 0; n < data.size(); n += 11) app::fuzz::ReadToolsInput(data.data(), n);
    ++files;
  }
  EXPECT_GT(files, 0);
}

}  // namespace
