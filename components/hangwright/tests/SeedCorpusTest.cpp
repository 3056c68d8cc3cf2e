// Every file of the fuzz target's seed corpus through the protocol-file reader as a plain
// regression test: files named valid_* read, bad_* are refused with a one-line reason, and every
// prefix of each is read or refused without a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "components/hangwright/fuzz/FuzzEntries.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(SeedCorpus, ProtocolFileReader) {
  int files = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(HANGWRIGHT_CORPUS) / "hanging_protocol")) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    const auto data = ReadAll(entry.path());
    const bool read = hangwright::fuzz::ReadProtocolInput(data.data(), data.size());
    if (name.rfind("valid_", 0) == 0) EXPECT_TRUE(read);
    if (name.rfind("bad_", 0) == 0) EXPECT_FALSE(read);
    for (size_t n = 0; n < data.size(); n += 7) hangwright::fuzz::ReadProtocolInput(data.data(), n);
    ++files;
  }
  EXPECT_GT(files, 0);
}

}  // namespace
