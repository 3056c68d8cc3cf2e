// The whole of a file as a test compares it: its bytes, or nothing when it cannot be opened (a
// test that must tell a missing file from an empty one checks for the file first).
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vistrel_tests {

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();  // a block at a time: files of many MiB are read here too
  return bytes.str();
}

inline std::vector<uint8_t> ReadAllBytes(const std::filesystem::path& path) {
  const std::string bytes = ReadAll(path);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace vistrel_tests
