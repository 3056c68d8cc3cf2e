// A desktop of stand-in scripts on PATH alone, for the shell's "open": xdg-mime and xdg-open are
// scripts the test writes; the opener writes down each file it was given. PATH is put back and
// the folder removed at the end.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace platform::testing {

class StandInDesktop {
 public:
  StandInDesktop() : root_(std::filesystem::temp_directory_path() / ("vistrel_desktop_" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "bin");
    const char* path = std::getenv("PATH");
    oldPath_ = path ? path : "";
    ::setenv("PATH", (root_ / "bin").c_str(), 1);
  }
  ~StandInDesktop() {
    ::setenv("PATH", oldPath_.c_str(), 1);
    std::error_code error;
    std::filesystem::remove_all(root_, error);
  }
  StandInDesktop(const StandInDesktop&) = delete;
  StandInDesktop& operator=(const StandInDesktop&) = delete;

  const std::filesystem::path& Root() const { return root_; }

  // A program of that name on PATH running the shell text.
  void Script(const std::string& name, const std::string& body) const {
    const std::filesystem::path file = root_ / "bin" / name;
    std::ofstream(file) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
  }
  // xdg-mime giving every file a type with a default program.
  void EveryTypeHasAProgram() const {
    Script("xdg-mime",
           "case \"$1 $2\" in\n"
           "  'query filetype') echo text/plain ;;\n"
           "  'query default') echo viewer.desktop ;;\n"
           "esac\n");
  }
  // xdg-open writing down the file it was given and exiting with the code.
  void Opener(int exitCode) const {
    Script("xdg-open", "echo \"$1\" >>'" + (root_ / "opened").string() + "'\nexit " + std::to_string(exitCode) + "\n");
  }
  bool OpenerRan() const { return std::filesystem::exists(root_ / "opened"); }
  // The files handed to the opener, in order.
  std::vector<std::string> Opened() const {
    std::vector<std::string> lines;
    std::ifstream in(root_ / "opened");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  std::filesystem::path root_;
  std::string oldPath_;
};

}  // namespace platform::testing
