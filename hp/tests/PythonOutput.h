// The hanging-protocol tests take their reference answers from python (datetime, pydicom): this
// runs the system's python3 with a script and its arguments and returns what it printed.
#pragma once

#include <cstdio>
#include <string>

namespace hp_testing {

constexpr const char kPython[] = "/usr/bin/python3";

// Empty when python cannot be started; the arguments are one command-line text.
inline std::string PythonOutput(const std::string& arguments) {
  const std::string command = std::string(kPython) + " " + arguments;
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[65536];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    pclose(pipe);
  }
  return output;
}

}  // namespace hp_testing
