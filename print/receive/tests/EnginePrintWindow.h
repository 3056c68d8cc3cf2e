// The stack window's side of a print over a real engine (EngineHarness): the engine's window,
// marks, the overlay button, cells and matrix as the test sets them; the secondary capture keeps
// the picture bytes as the file (the real writer is the derived library's).
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/tests/EngineHarness.h"
#include "print/receive/PrintWindow.h"

namespace print_test {

class EnginePrintWindow : public vistrel::print::iPRINT_WINDOW {
 public:
  explicit EnginePrintWindow(ORN_engine::testing::EngineHarness& engine) : engine_(engine) {}
  platform::WindowHandle EngineWindow() const override { return engine_.Engine(); }
  int32_t MarkedImageCount() const override { return marked; }
  bool InfoShown() const override { return info; }
  bool SecondaryCapture(const uint8_t* picture, int64_t count, const std::string& output) override {
    pictures[output] = std::vector<uint8_t>(picture, picture + count);
    std::ofstream(output, std::ios::binary).write(reinterpret_cast<const char*>(picture), count);
    return true;
  }
  // With cells: the window stands in row 1, column 0 of its page; the page has cellLimit cells.
  bool GetCellPosition(int32_t, int32_t& limit, int32_t& row, int32_t& column) override {
    if (!cells) return false;
    limit = cellLimit;
    row = 1;
    column = 0;
    return true;
  }
  void GetImageMatrix(int32_t& c, int32_t& r) const override {
    c = columns;
    r = rows;
  }

  int32_t marked = 0;
  bool info = true, cells = false;
  int32_t cellLimit = 4;
  int32_t columns = 1, rows = 1;
  std::map<std::string, std::vector<uint8_t>> pictures;

 private:
  ORN_engine::testing::EngineHarness& engine_;
};

}  // namespace print_test
