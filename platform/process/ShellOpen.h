// The shell's "open": a program is started with its arguments, any other file is handed to
// the desktop's opener (xdg-open, found on PATH) as one argument. Nothing goes through a
// shell: every argument reaches the program as it stands. The result follows ShellExecute:
// above 32 on success, else one of its error numbers.
#pragma once

#include <string>
#include <vector>

namespace platform {

constexpr int kSeErrFileNotFound = 2;
constexpr int kSeErrPathNotFound = 3;
constexpr int kSeErrAccessDenied = 5;
constexpr int kSeErrNoAssociation = 31;
constexpr int kShellOpenSuccess = 42;

int ShellOpen(const std::string& file, const std::vector<std::string>& arguments);

}  // namespace platform
