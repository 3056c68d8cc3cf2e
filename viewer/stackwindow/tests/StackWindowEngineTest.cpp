// The stack window with the real engine (Pixtrane.exe) on a generated CT stack: the engine's
// picture reaches the window, the wheel steps images and moves the track bar, a drag with
// the VOI tool changes the window values, and no engine outlives the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/vcl/tests/PanelFrame.h"
#include "viewer/stackwindow/tests/RealEngine.h"

namespace msg = ORN_image::engine_msg;
using platform::testing::PumpUntil;

namespace {

using real_engine::Drag;
using real_engine::Picture;

// The mean brightness of the centre of the last picture the panel took.
double CentreBrightness(TgbWorkAreaPanel* panel) {
  int w = 0, h = 0;
  std::vector<uint32_t> pixels;
  if (!PanelFrame(panel, w, h, pixels) || w < 8 || h < 8) return -1;
  double sum = 0;
  int n = 0;
  for (int y = h / 4; y < 3 * h / 4; ++y)
    for (int x = w / 4; x < 3 * w / 4; ++x) {
      const uint32_t p = pixels[size_t(y) * w + x];
      sum += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
      ++n;
    }
  return sum / (3.0 * n);
}

class StackWindowEngineTest : public real_engine::StackWindowWithEngine {
 protected:
  void SetUp() override {
    StackWindowWithEngine::SetUp();
    platform::testing::PumpUntil([] { return false; }, 100);
  }
  // A real wheel turn over the panel, as the system delivers it (screen point, delta).
  void Wheel(int delta) {
    TgbWorkAreaPanel* panel = frame_->WorkArea();
    const TPoint p = panel->ClientToScreen(TPoint{panel->Width() / 2, panel->Height() / 2});
    platform::SendMessage(panel->Handle(), msg::kWmMouseWheel, platform::WParam(uint16_t(int16_t(delta))) << 16,
                          msg::PackPoint(p.x, p.y));
  }
};

TEST_F(StackWindowEngineTest, ShowsTheEnginesPictureStepsWithTheWheelAndChangesTheWindowByDrag) {
  ASSERT_TRUE(StartEngine(40));
  ASSERT_TRUE(frame_->WaitForEngine());
  EXPECT_TRUE(frame_->InitialisationComplete());
  EXPECT_EQ(frame_->ImageCount(), 40);
  EXPECT_EQ(frame_->trbarNavigator->Max(), 40);
  EXPECT_EQ(frame_->trbarNavigator->Position(), 1);
  EXPECT_EQ(frame_->WindowLevelPresets()[0].Name, "Full Range");
  // The first picture: the chest phantom, not a black panel.
  ASSERT_TRUE(PumpUntil([&] { return CentreBrightness(frame_->WorkArea()) > 5; }));
  const std::vector<uint32_t> first = Picture(frame_->WorkArea());

  // The wheel turned towards the user steps one image forward; the track bar follows the
  // engine's report without sending it back.
  Wheel(-120);
  ASSERT_TRUE(PumpUntil([&] { return frame_->CurrentImageIndex() == 1; }));
  EXPECT_EQ(frame_->trbarNavigator->Position(), 2);
  Wheel(-120);
  Wheel(-120);
  ASSERT_TRUE(PumpUntil([&] { return frame_->CurrentImageIndex() == 3; }));
  EXPECT_EQ(frame_->trbarNavigator->Position(), 4);
  ASSERT_TRUE(PumpUntil([&] { return Picture(frame_->WorkArea()) != first; })) << "the slice did not change";

  // The track bar moved by the user asks the engine for that image.
  frame_->tbLastClick(nullptr);
  ASSERT_TRUE(PumpUntil([&] { return frame_->CurrentImageIndex() == 39; }));

  // A drag with the VOI tool: the engine reports new window values and the picture changes.
  frame_->tbVOI->Click();
  const double widthBefore = frame_->WindowWidth();
  const double brightnessBefore = CentreBrightness(frame_->WorkArea());
  TgbWorkAreaPanel* panel = frame_->WorkArea();
  PumpUntil([] { return false; }, 100);
  Drag(*frame_, 80, 60);
  ASSERT_TRUE(PumpUntil([&] { return frame_->WindowWidth() > widthBefore; }));
  EXPECT_TRUE(PumpUntil([&] { return std::abs(CentreBrightness(panel) - brightnessBefore) > 1; }));
}

TEST_F(StackWindowEngineTest, GoToImageWaitsForTheEngineAndMovesThere) {
  ASSERT_TRUE(StartEngine(12));
  EXPECT_TRUE(frame_->GoToImage(7));
  EXPECT_TRUE(PumpUntil([&] { return frame_->CurrentImageIndex() == 7; }));
  EXPECT_FALSE(frame_->GoToImage(12));
}

TEST_F(StackWindowEngineTest, AKilledEngineEndsTheWaitWithFailure) {
  ASSERT_TRUE(StartEngine(40));
  ASSERT_TRUE(PumpUntil([&] { return frame_->EngineWindow() != 0; }));
  ASSERT_TRUE(frame_->WaitForEngine());
  platform::PostMessage(frame_->EngineWindow(), platform::kWmClose, 0, 0);  // the engine ends
  ASSERT_TRUE(PumpUntil([&] { return !platform::IsWindow(frame_->EngineWindow()); }));
  frame_->ReinitializeEngine();
  EXPECT_FALSE(frame_->WaitForEngine());
  EXPECT_TRUE(frame_->EngineFailed());
}

}  // namespace
