// Stack windows in the client area's matrix: the cell closures reach the real frames, a
// linked zoom of the active frame reaches the other frame's engine once, a double click
// maximizes the cell and a hidden frame's cine is paused.
#include <gtest/gtest.h>

#include <memory>

#include "platform/vcl/Forms.h"
#include "viewer/matrix/TFrameCleintArea.h"
#include "viewer/matrix/TanMatrixCell.h"
#include "viewer/stackwindow/TFrameStackWindow.h"
#include "viewer/stackwindow/tests/MessageRecorder.h"

namespace msg = ORN_image::engine_msg;

namespace {

class StackWindowInMatrixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_unique<TForm>(nullptr);
    form_->SetBounds(0, 0, 600, 400);
    area_ = new TFrameCleintArea<TFrameStackWindow>(form_.get());
    area_->SetParent(form_.get());
    area_->SetAlign(alClient);
    form_->Show();
    area_->SetMatrix(2, 1);
    for (int i = 0; i < 2; ++i) {
      frames_[i] = std::make_unique<TFrameStackWindow>(nullptr, -1, 0, main_.Handle(), tiles_[i].Handle());
      ASSERT_TRUE(area_->Cells(i)->AttachWindow(frames_[i].get()));
      frames_[i]->WorkAreaEngineWindow(engines_[i].Handle());
      frames_[i]->WorkAreaImageCount(20);
      frames_[i]->OnEngineReady();
    }
    main_.FreeReferenceLines = true;
    Settle();
  }
  void TearDown() override {
    area_->ReleaseAllWindows();
    for (auto& f : frames_) f.reset();
    form_.reset();
  }
  void Settle() {
    for (auto& e : engines_) {
      e.Settle();
      e.Clear();
    }
  }

  MessageRecorder main_, tiles_[2], engines_[2];
  std::unique_ptr<TForm> form_;
  TFrameCleintArea<TFrameStackWindow>* area_ = nullptr;
  std::unique_ptr<TFrameStackWindow> frames_[2];
};

TEST_F(StackWindowInMatrixTest, CellsGiveTheFramesTheirIndexesAndShowThem) {
  EXPECT_EQ(frames_[0]->CellIndex(), 0);
  EXPECT_EQ(frames_[1]->CellIndex(), 1);
  EXPECT_TRUE(frames_[0]->Visible());
  EXPECT_TRUE(frames_[1]->Visible());
  EXPECT_LT(frames_[0]->Left(), frames_[1]->Left());
}

TEST_F(StackWindowInMatrixTest, LinkedZoomOfTheActiveFrameReachesTheOtherEngineOnce) {
  for (auto& f : frames_) {
    f->OnEngineZoom(1.0);
    f->tbLink->SetDown(true);
    f->tbLinkClick(nullptr);
  }
  frames_[0]->tbZoom->SetDown(true);
  frames_[0]->Activate(0);
  Settle();
  frames_[0]->OnEngineZoom(2.0);  // the user zoomed in the first frame
  for (auto& e : engines_) e.Settle();
  EXPECT_TRUE(engines_[0].Of(msg::kZoom).empty()) << "the sender does not zoom twice";
  ASSERT_EQ(engines_[1].Of(msg::kZoom).size(), 1u);
  EXPECT_EQ(engines_[1].Of(msg::kZoom)[0].lParam, 20000);
}

// The wheel comes to the frame under the pointer, which need not be the active one: turned over
// the inactive one of two linked frames it makes that frame active, so that its step reaches
// the other frame too, as when the frame is clicked first.
TEST_F(StackWindowInMatrixTest, AWheelOverTheInactiveLinkedFrameStepsBoth) {
  for (auto& f : frames_) {
    // Linked by navigation, image by image.
    f->SetLinkAutomated(0);
    f->LinkOptions().SetNavigateByIndex(true);
    f->tbLink->SetDown(true);
    f->tbLinkClick(nullptr);
  }
  frames_[0]->Activate(0);
  ASSERT_FALSE(frames_[1]->IsActive());
  Settle();
  TgbWorkAreaPanel* panel = frames_[1]->WorkArea();
  panel->EngineWindow = engines_[1].Handle();
  const TPoint inside = panel->ClientToScreen(TPoint{panel->Width() / 2, panel->Height() / 2});
  panel->PanelProc(msg::kWmMouseWheel, platform::WParam(uint16_t(int16_t(-120))) << 16,
                   platform::LParam((uint32_t(uint16_t(inside.y)) << 16) | uint16_t(inside.x)));
  EXPECT_TRUE(frames_[1]->IsActive());
  engines_[1].Settle();
  ASSERT_EQ(engines_[1].Of(msg::kWmMouseWheel).size(), 1u);
  // The engine's answer: the second image. The other frame follows it.
  frames_[1]->WorkAreaImageChanged(1, 1);
  engines_[0].Settle();
  ASSERT_EQ(engines_[0].Of(msg::kGoToImage).size(), 1u);
  EXPECT_EQ(engines_[0].Of(msg::kGoToImage)[0].lParam, 1);
}

TEST_F(StackWindowInMatrixTest, DoubleClickMaximizesTheCellAndPausesTheHiddenCine) {
  frames_[1]->tbForward->Click();  // the second frame plays a cine
  Settle();
  frames_[0]->WorkAreaDoubleClick(0, 0);
  EXPECT_TRUE(frames_[0]->Visible());
  EXPECT_FALSE(frames_[1]->Visible());
  EXPECT_EQ(frames_[0]->tbOnOff->ImageIndex(), 1);
  EXPECT_TRUE(frames_[1]->CinePaused());
  EXPECT_FALSE(frames_[1]->CineStopped());
  frames_[1]->WorkAreaCineStopped(3);  // the engine's answer to the pause
  EXPECT_TRUE(frames_[1]->tbForward->Down());
  // The header button restores: the cine plays again.
  frames_[0]->tbOnOff->Click();
  EXPECT_TRUE(frames_[1]->Visible());
  EXPECT_EQ(frames_[0]->tbOnOff->ImageIndex(), 0);
  EXPECT_FALSE(frames_[1]->CinePaused());
  engines_[1].Settle();
  // The cell lays the window out more than once; what counts is that the engine plays at the end.
  uint32_t last = 0;
  for (uint32_t code : engines_[1].Codes())
    if (code == msg::kCineStarted || code == msg::kCineStopped) last = code;
  EXPECT_EQ(last, msg::kCineStarted);
}

}  // namespace
