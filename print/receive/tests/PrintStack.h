// The generated CT stack of the print tests (make_print_stack.py), written once per program.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/process/Process.h"

namespace print_test {

// Passed to the script as slice count and side; kSlices also bounds the name loop below.
constexpr int kSlices = 12, kSide = 64;

// The static's initializer runs the script on the first call; later calls return the same vector.
inline const std::vector<std::string>& StackFiles() {
  static const std::vector<std::string> files = [] {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("print-stack-" + std::to_string(platform::CurrentProcessId()));
    const std::string command = "/usr/bin/python3 " PRINT_TEST_DIR "/receive/tests/make_print_stack.py " +
                                folder.string() + " " + std::to_string(kSlices) + " " + std::to_string(kSide);
    // A failed script ends the program, so no test runs against missing images.
    if (std::system(command.c_str()) != 0) std::abort();
    std::vector<std::string> out;
    for (int i = 0; i < kSlices; ++i) {
      // Slice 7 gives "ct007.dcm", nine characters plus the terminator.
      char name[16];
      std::snprintf(name, sizeof name, "ct%03d.dcm", i);
      out.push_back((folder / name).string());
    }
    return out;
  }();
  return files;
}

}  // namespace print_test
