// The desktop's opener stood in for by scripts on PATH alone: xdg-mime gives every file a type
// with a default program, xdg-open writes down the file it was given. What the main window
// hands to the shell's "open" is then read back without a real program starting.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vistrel_main::testing {

class StandInOpener {
 public:
  StandInOpener() : root_(std::filesystem::temp_directory_path() / ("vistrel_opener_" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "bin");
    Script("xdg-mime",
           "case \"$1 $2\" in\n"
           "  'query filetype') echo text/plain ;;\n"
           "  'query default') echo viewer.desktop ;;\n"
           "esac\n");
    Script("xdg-open", "echo \"$1\" >>'" + (root_ / "opened").string() + "'\n");
    const char* path = std::getenv("PATH");
    oldPath_ = path ? path : "";
    ::setenv("PATH", (root_ / "bin").c_str(), 1);
  }
  ~StandInOpener() {
    ::setenv("PATH", oldPath_.c_str(), 1);
    std::error_code error;
    std::filesystem::remove_all(root_, error);
  }
  StandInOpener(const StandInOpener&) = delete;
  StandInOpener& operator=(const StandInOpener&) = delete;

  // The files handed to the opener, in order.
  std::vector<std::string> Opened() const {
    std::vector<std::string> lines;
    std::ifstream in(root_ / "opened");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  void Script(const std::string& name, const std::string& body) {
    const std::filesystem::path file = root_ / "bin" / name;
    std::ofstream(file) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
  }

  std::filesystem::path root_;
  std::string oldPath_;
};

}  // namespace vistrel_main::testing
