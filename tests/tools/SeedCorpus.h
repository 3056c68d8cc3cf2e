// The seed corpus of a fuzz target as a plain regression test: every file of its folder goes
// through the target's reader, and the outcome is checked by the file's name.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/tools/ReadAll.h"

namespace vistrel_tests {

// Calls check(path, bytes) for every file of the folder; a folder without files fails.
template <class Check>
void ForEachSeed(const std::filesystem::path& folder, Check check) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    SCOPED_TRACE(entry.path().filename().string());
    check(entry.path(), ReadAllBytes(entry.path()));
    ++files;
  }
  EXPECT_GT(files, 0) << folder;
}

// Every prefix of the bytes, `step` apart, through the reader: none may crash.
template <class Read>
void ReadPrefixes(const std::vector<uint8_t>& data, size_t step, Read read) {
  for (size_t n = 0; n < data.size(); n += step) read(data.data(), n);
}

// Files named valid_* must be read, bad_* refused; with a step, their prefixes are read too.
inline void RunCorpus(const std::filesystem::path& folder, bool (*read)(const uint8_t*, size_t),
                      size_t prefixStep = 0) {
  ForEachSeed(folder, [&](const std::filesystem::path& path, const std::vector<uint8_t>& data) {
    const std::string name = path.filename().string();
    const bool wasRead = read(data.data(), data.size());
    if (name.rfind("valid_", 0) == 0) {
      EXPECT_TRUE(wasRead);
    }
    if (name.rfind("bad_", 0) == 0) {
      EXPECT_FALSE(wasRead);
    }
    if (prefixStep > 0) ReadPrefixes(data, prefixStep, read);
  });
}

}  // namespace vistrel_tests
