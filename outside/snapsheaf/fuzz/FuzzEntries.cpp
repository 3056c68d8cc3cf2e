/*
 * Feeds raw bytes to the job document reader and turns a refusal without a proper one-line reason
 * into a crash.
 */
#include "outside/snapsheaf/fuzz/FuzzEntries.h"

#include <cstdio>
#include <string>

#include "outside/snapsheaf/JobDocumentReader.h"

namespace snapsheaf::fuzz {

bool ReadJobInput(const uint8_t* data, size_t size) {
  ORN_xml::TanJobInfo job;
  std::string error;
  // Built with its length, the string keeps zero bytes inside the input.
  const bool read = ReadJobDocumentText(std::string(reinterpret_cast<const char*>(data), size), "fuzz", job, error);
  // A refusal always says why, on one line.
  if (!read && (error.empty() || error.find_first_of("\r\n") != std::string::npos)) {
    std::fprintf(stderr, "the reason is not one line: [%s]\n", error.c_str());
    // Returning false would not do: that is an ordinary refusal, and the libFuzzer target ignores
    // the result.
    __builtin_trap();
  }
  return read;
}

}  // namespace snapsheaf::fuzz
