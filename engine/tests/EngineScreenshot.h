// A test engine's last picture saved as a PNG screenshot, for a person to look at.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/tests/EngineHarness.h"
#include "platform/vcl/tests/DibPng.h"

namespace ORN_engine::testing {

// The engine's last picture as screenshots/<name>.png.
inline void SavePng(const EngineHarness& e, const std::string& name) {
  std::filesystem::create_directories("screenshots");
  platform::HBITMAP bitmap = platform::CreateDibSection24(e.Width(), e.Height());
  ASSERT_NE(bitmap, nullptr);
  for (int y = 0; y < e.Height(); ++y) {
    uint8_t* row = bitmap->StoredRow(e.Height() - 1 - y);
    for (int x = 0; x < e.Width(); ++x) {
      const uint32_t p = e.Pixels()[size_t(y) * e.Width() + x];
      row[3 * x] = uint8_t(p);
      row[3 * x + 1] = uint8_t(p >> 8);
      row[3 * x + 2] = uint8_t(p >> 16);
    }
  }
  EXPECT_TRUE(platform::SaveDibAsPng(*bitmap, "screenshots/" + name + ".png"));
  platform::DeleteBitmap(bitmap);
}

}  // namespace ORN_engine::testing
