#include "platform/process/ShellOpen.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/process/CommandLine.h"
#include "platform/process/Process.h"

namespace platform {

namespace {

// Each argument quoted so that the split in Process::Start gives it back unchanged.
std::string JoinArguments(const std::string& program, const std::vector<std::string>& arguments) {
  std::string line = QuoteArgument(program);
  for (const std::string& argument : arguments) line += " " + QuoteArgument(argument);
  return line;
}

}  // namespace

int ShellOpen(const std::string& file, const std::vector<std::string>& arguments) {
  if (file.empty()) return kSeErrFileNotFound;
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) {
    const auto slash = file.rfind('/');
    struct stat folder {};
    if (slash != std::string::npos && slash > 0 && ::stat(file.substr(0, slash).c_str(), &folder) != 0)
      return kSeErrPathNotFound;
    return kSeErrFileNotFound;
  }
  if (S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0) {
    // A program: a name without a folder would be looked for on PATH, so it gets "./".
    const std::string program = file.find('/') == std::string::npos ? "./" + file : file;
    return Process::Start(JoinArguments(program, arguments), {}) ? kShellOpenSuccess : kSeErrAccessDenied;
  }
  if (::access(file.c_str(), R_OK) != 0) return kSeErrAccessDenied;
  return Process::Start(JoinArguments("xdg-open", {file}), {}) ? kShellOpenSuccess : kSeErrNoAssociation;
}

}  // namespace platform
