// The fixture of the stack window's tests without an engine: one frame on a shown 400 x 400
// host form, as a tile owns it, with recording windows standing for the engine, the main
// window and the tile.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/vcl/Forms.h"
#include "viewer/stackwindow/TFrameStackWindow.h"
#include "viewer/stackwindow/tests/MessageRecorder.h"

class RecordedStackWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = std::make_unique<TForm>(nullptr);
    host_->SetBounds(0, 0, 400, 400);
    frame_ = new TFrameStackWindow(nullptr, -1, 0, main_.Handle(), tile_.Handle());
    frame_->SetParent(host_.get());
    frame_->SetBounds(0, 0, 400, 400);
    host_->Show();
    frame_->SetShown(true);
  }
  void TearDown() override {
    delete frame_;
    host_.reset();
  }
  // Serves what was posted so far and forgets what the recorders received.
  void Settle() {
    engine_.Settle();
    engine_.Clear();
    main_.Clear();
    tile_.Clear();
  }
  // The engine's window is known and it reported a stack of `count` images, then readiness.
  void EngineReady(int count) {
    frame_->WorkAreaEngineWindow(engine_.Handle());
    frame_->WorkAreaImageCount(count);
    frame_->WorkAreaEngineMatrix(1, 1);
    frame_->OnEngineReady();
    Settle();
  }

  MessageRecorder engine_, main_, tile_;
  std::unique_ptr<TForm> host_;
  TFrameStackWindow* frame_ = nullptr;
};
