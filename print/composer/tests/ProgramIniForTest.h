// The program's ini as a test writes it: whatever the program had there before (or nothing) is
// put back when the object goes, also when the test failed part way.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "viewer/contextmenu/MenuSettingsIni.h"

namespace print_test {

class ProgramIniForTest {
 public:
  explicit ProgramIniForTest(const std::string& text) : path_(orn_ini::ProgramIniPath()) {
    if (std::ifstream before{path_, std::ios::binary}) {
      had_ = true;
      before_.assign(std::istreambuf_iterator<char>(before), std::istreambuf_iterator<char>());
    }
    std::ofstream(path_, std::ios::binary) << text;
  }
  ~ProgramIniForTest() {
    if (had_)
      std::ofstream(path_, std::ios::binary) << before_;
    else
      std::filesystem::remove(path_);
  }
  ProgramIniForTest(const ProgramIniForTest&) = delete;
  ProgramIniForTest& operator=(const ProgramIniForTest&) = delete;

 private:
  const std::string path_;
  bool had_ = false;
  std::string before_;
};

}  // namespace print_test
