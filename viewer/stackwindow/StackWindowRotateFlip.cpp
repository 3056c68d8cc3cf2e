// Rotate and flip (sender and receiver of linked spatial transforms), the blending tool and
// the main window's link operation.
#include "platform/windows/Messages.h"
#include "viewer/stackwindow/TFrameStackWindow.h"

namespace msg = ORN_image::engine_msg;

void TFrameStackWindow::RunLinkedOrPost(bool propagate, const std::function<bool(TFrameStackWindow*)>& closure,
                                        void (TFrameStackWindow::*apply)(TFrameStackWindow*), uint32_t message) {
  const bool linked = FEngineReady && LinkDown() && !tbMPR->Down();
  if (linked && closure && FLinkOptions.LinkBySpatialTransform()) {
    // The client area runs the apply operation on every frame, this one included, so each
    // linked frame turns exactly once.
    if (propagate)
      closure(this);
    else
      (this->*apply)(this);
    return;
  }
  Post(message, 0, 0);
}

void TFrameStackWindow::RotateLeft(bool propagate) {
  RunLinkedOrPost(propagate, OnLinkedRotateLeft, &TFrameStackWindow::ApplyLinkedRotateLeft, msg::kRotateLeft);
}
void TFrameStackWindow::RotateRight(bool propagate) {
  RunLinkedOrPost(propagate, OnLinkedRotateRight, &TFrameStackWindow::ApplyLinkedRotateRight, msg::kRotateRight);
}
void TFrameStackWindow::FlipHorizontal(bool propagate) {
  RunLinkedOrPost(propagate, OnLinkedFlipHorizontal, &TFrameStackWindow::ApplyLinkedFlipHorizontal,
                  msg::kFlipHorizontal);
}
void TFrameStackWindow::FlipVertical(bool propagate) {
  RunLinkedOrPost(propagate, OnLinkedFlipVertical, &TFrameStackWindow::ApplyLinkedFlipVertical, msg::kFlipVertical);
}

void TFrameStackWindow::tbRotateLeftClick(TObject*) { RotateLeft(true); }
void TFrameStackWindow::tbRotateRightClick(TObject*) { RotateRight(true); }
void TFrameStackWindow::tbFlipHorizontalClick(TObject*) { FlipHorizontal(true); }
void TFrameStackWindow::tbFlipVerticalClick(TObject*) { FlipVertical(true); }

void TFrameStackWindow::tbBlendingClick(TObject*) {
  // The ordinary tools' order (end, then reset); no broadcast and no reconstruction tool code.
  Post(msg::kEndTool, 0, 0);
  Post(msg::kResetTool, 0, 0);
  Post(msg::kMouseTool, 0, msg::kToolBlending);
  SetWorkAreaCursor(cursor_id::kBlendingUp);
}

bool TFrameStackWindow::SetLinked(bool value) {
  if (tbMPR->Down()) return false;
  if (tbLink->Down() != value) {
    tbLink->SetDown(value);
    tbLinkClick(nullptr);
  }
  return true;
}
