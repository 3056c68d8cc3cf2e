#include "platform/process/ShellOpen.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "platform/process/CommandLine.h"
#include "platform/process/Process.h"

namespace platform {

namespace {

// The shell's number for how xdg-open ended, or success while it still runs after the bound
// (it has handed the file to a program that is still open).
int OpenerResult(Process& opener) {
  if (WaitForObject(&opener, kShellOpenerVerdictMs) != kWaitObject0) return kShellOpenSuccess;
  switch (opener.ExitCode()) {
    case 0: return kShellOpenSuccess;
    case 2: return kSeErrFileNotFound;
    case 3: return kSeErrNoAssociation;
    default: return kSeErrAssocIncomplete;
  }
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
    const std::string line = JoinCommandLine(program, arguments);
    if (line.empty()) return kSeErrFileNotFound;
    return Process::Start(line, {}) ? kShellOpenSuccess : kSeErrAccessDenied;
  }
  if (::access(file.c_str(), R_OK) != 0) return kSeErrAccessDenied;
  std::unique_ptr<Process> opener = Process::Start(JoinCommandLine("xdg-open", {file}), {});
  return opener ? OpenerResult(*opener) : kSeErrNoAssociation;
}

}  // namespace platform
