// The preview panel with real widgets offscreen: the picture's first row at the bottom in its
// colours, the guide lines where their geometry puts them (a vertical one from the top down to
// y = the panel's width), dragging a boundary within its limits with the range
// reported, and a panel without lines that ignores the mouse.
#include <gtest/gtest.h>

#include <vector>

#include "derived/mpr/TanCanvasPanel.h"
#include "platform/process/Process.h"
#include "platform/windows/Application.h"

using vistrel::TanCanvasPanel;

namespace {

constexpr int kW = 120, kH = 60;

// Red in the first (bottom) row, blue elsewhere.
std::vector<uint8_t> Picture(int w = kW, int h = kH) {
  std::vector<uint8_t> rgb(size_t(w) * h * 3, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) rgb[(size_t(y) * w + x) * 3 + (y == 0 ? 0 : 2)] = 200;
  return rgb;
}

struct Bgr {
  int b, g, r;
};
Bgr At(TBitmap& bitmap, int x, int y) {
  const uint8_t* p = bitmap.ScanLine(y) + 3 * x;
  return {p[0], p[1], p[2]};
}
bool Green(TBitmap& bitmap, int x, int y) {
  const Bgr c = At(bitmap, x, y);
  return c.g > 200 && c.r < 60 && c.b < 60;
}

TEST(MprCanvasPanel, ShowsThePictureBottomUpWithItsLines) {
  const auto rgb = Picture();
  // A vertical centre line at x = 60, data 40 pixels to the left and 30 to the right.
  TanCanvasPanel panel(nullptr, 60, 0, 60, 10, -40, 30, kW, kH, rgb.data());
  EXPECT_EQ(panel.Width(), kW);
  EXPECT_EQ(panel.Height(), kH);
  EXPECT_DOUBLE_EQ(panel.GetRange(), 70);
  TBitmap shown;
  panel.RenderTo(shown);
  const Bgr bottom = At(shown, 5, kH - 1), top = At(shown, 5, 0);
  EXPECT_GT(bottom.r, 150);
  EXPECT_LT(bottom.b, 50);
  EXPECT_GT(top.b, 150);
  // The boundaries are green from the top edge down to the bottom edge (they run on to y = 120).
  for (int y : {0, kH / 2, kH - 2}) {
    EXPECT_TRUE(Green(shown, 20, y)) << y;
    EXPECT_TRUE(Green(shown, 90, y)) << y;
  }
  EXPECT_FALSE(Green(shown, 60, kH / 2));

  // A preview higher than wide: the vertical lines end at y = its width (line-to leaves the
  // end point itself unpainted); below that the picture shows.
  const int w = 50, h = 150;
  const auto tall = Picture(w, h);
  TanCanvasPanel upright(nullptr, 25, 0, 25, 10, -15, 15, w, h, tall.data());
  upright.RenderTo(shown);
  for (int y : {0, w / 2, w - 2}) {
    EXPECT_TRUE(Green(shown, 10, y)) << y;
    EXPECT_TRUE(Green(shown, 40, y)) << y;
  }
  for (int y : {w + 1, w + 10, h - 2}) {
    EXPECT_FALSE(Green(shown, 10, y)) << y;
    EXPECT_FALSE(Green(shown, 40, y)) << y;
  }
}

TEST(MprCanvasPanel, ABoundaryIsDraggedWithinItsSideAndReportsTheRange) {
  const auto rgb = Picture();
  TanCanvasPanel panel(nullptr, 0, 30, 10, 30, -20, 25, kW, kH, rgb.data());  // horizontal at y = 30
  std::vector<double> ranges;
  panel.OnRange = [&](double r) { ranges.push_back(r); };
  EXPECT_DOUBLE_EQ(panel.FirstBoundary().y1, 10);
  EXPECT_DOUBLE_EQ(panel.SecondBoundary().y1, 55);

  panel.MouseDown(50, 15);  // 5 pixels off the first boundary: not grabbed
  EXPECT_FALSE(panel.DraggingFirst() || panel.DraggingSecond());
  panel.MouseUp();
  panel.MouseDown(50, 14);
  ASSERT_TRUE(panel.DraggingFirst());
  panel.MouseMove(50, 22);
  EXPECT_DOUBLE_EQ(panel.GetFirstOffset(), 8);
  panel.MouseMove(50, 45);  // across the centre: stops on it
  EXPECT_DOUBLE_EQ(panel.GetFirstOffset(), 0);
  panel.MouseMove(50, 0);  // beyond the data: stops at its edge
  EXPECT_DOUBLE_EQ(panel.GetFirstOffset(), 20);
  panel.MouseMove(80, 10);  // along the line: nothing changes, nothing reported
  panel.MouseUp();
  EXPECT_EQ(ranges, (std::vector<double>{33, 25, 45}));
  EXPECT_FALSE(panel.DraggingFirst());

  panel.SetFirstOffset(100);
  panel.SetSecondOffset(5);
  EXPECT_DOUBLE_EQ(panel.GetRange(), 25);
  EXPECT_EQ(ranges.size(), 3u);  // offsets set by the page are not reported
}

TEST(MprCanvasPanel, APanelWithoutLinesOnlyShowsThePicture) {
  const auto rgb = Picture();
  TanCanvasPanel panel(nullptr, kW, kH, rgb.data());
  bool reported = false;
  panel.OnRange = [&](double) { reported = true; };
  panel.MouseDown(0, 0);
  panel.MouseMove(5, 5);
  EXPECT_FALSE(reported);
  EXPECT_EQ(panel.Cursor(), crDefault);
  TBitmap shown;
  panel.RenderTo(shown);
  EXPECT_GT(At(shown, 0, 0).b, 150);

  TanCanvasPanel empty(nullptr, 0, 30, nullptr);  // no picture: an empty preview
  empty.RenderTo(shown);
  EXPECT_TRUE(shown.Empty());
}

}  // namespace

int main(int argc, char** argv) {
  platform::SetEnvironmentVariable("QT_QPA_PLATFORM", "offscreen");
  platform::Application app(argc, argv, true);
  // The tests change the environment: the font configuration's loading, which reads it, ends first.
  platform::Application::AwaitFontConfiguration();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
