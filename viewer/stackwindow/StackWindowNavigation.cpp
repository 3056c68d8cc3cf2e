// The navigator bar: stepping, the track-bar protocol with the engine, the image matrix and
// the cine.
#include <algorithm>

#include "platform/windows/Messages.h"
#include "viewer/stackwindow/TFrameStackWindow.h"

namespace msg = ORN_image::engine_msg;

// Turns button clicks into messages for the engine. The stepping buttons just set the track bar's
// position, and its change handler refreshes the buttons and posts the image request. Starting a
// cine hides the track bar and greys the stepping buttons, and StopCine brings both back. The
// matrix button posts a columns-by-rows layout, or one by one when it is released.
void TFrameStackWindow::tbFirstClick(TObject*) { trbarNavigator->SetPosition(trbarNavigator->Min()); }
void TFrameStackWindow::tbLastClick(TObject*) { trbarNavigator->SetPosition(trbarNavigator->Max()); }
void TFrameStackWindow::tbPrevClick(TObject*) { trbarNavigator->SetPosition(trbarNavigator->Position() - 1); }
void TFrameStackWindow::tbNextClick(TObject*) { trbarNavigator->SetPosition(trbarNavigator->Position() + 1); }
void TFrameStackWindow::tbPrevPageClick(TObject*) {
  trbarNavigator->SetPosition(trbarNavigator->Position() - PageSize());
}
void TFrameStackWindow::tbNextPageClick(TObject*) {
  trbarNavigator->SetPosition(trbarNavigator->Position() + PageSize());
}

void TFrameStackWindow::UpdateSteppingButtons() {
  const int pos = trbarNavigator->Position(), min = trbarNavigator->Min(), max = trbarNavigator->Max();
  tbFirst->SetEnabled(pos > min);
  tbPrev->SetEnabled(pos > min);
  // A page button needs a whole page in its direction. With a minimum of 1 and a page of 4,
  // position 4 leaves it grey (3 < 4) and position 5 enables it.
  tbPrevPage->SetEnabled(pos - min >= PageSize());
  tbLast->SetEnabled(pos < max);
  tbNext->SetEnabled(pos < max);
  tbNextPage->SetEnabled(max - pos >= PageSize());
}

void TFrameStackWindow::trbarNavigatorChange(TObject*) {
  UpdateSteppingButtons();
  // A position the frame set on the engine's own report is not echoed back.
  if (trbarNavigator->Tag == 0) Post(msg::kGoToImage, 0, trbarNavigator->Position() - 1);
  // The mark counts for one change only; left set, it would swallow the user's next step.
  trbarNavigator->Tag = 0;
}

void TFrameStackWindow::pscrolNavigatorResize(TObject*) {
  pnlTrackbar->SetWidth(std::max(72, pscrolNavigator->Width() - tbNavigatorServices->Width() - pnlFRS->Width()));
  FitScrolledBars();
}

// Shows the stop picture on the running button and the play picture on the other; nullptr gives
// both their play pictures.
void TFrameStackWindow::ShowPlayPictures(TToolButton* running) {
  TImageList& store = GetSharedImageList("ilStore16x16");
  for (TToolButton* b : {tbForward, tbBack}) {
    const bool stop = b == running;
    if (::PicturesOf(b) && tbNavigatorServices->Images)
      ShowButtonPicture(b, *tbNavigatorServices->Images, store, stop);
    else
      b->SetImageIndex(stop ? 9 : (b == tbForward ? 6 : 8));
  }
}

void TFrameStackWindow::StartCine() {
  pnlTrackbar->SetVisible(false);
  for (TToolButton* b : {tbNext, tbNextPage, tbLast, tbFirst, tbPrevPage, tbPrev}) b->SetEnabled(false);
  ShowPlayPictures(FCineDirection == 1 ? tbBack : tbForward);
  // Zero-based index of the last image, sent in the high word: 120 images give 119, posted as
  // 0x00770000.
  const uint32_t last = uint32_t(FImageCount - 1) & 0xFFFF;
  // Rate in bits 0-15, direction in bits 16-23, loop flag in bit 24. Backwards at 20 with loop on
  // gives 0x01010014.
  const platform::LParam rate = platform::LParam(UpDownFPS->Position() & 0xFFFF) |
                                (platform::LParam(FCineDirection & 0xFF) << 16) |
                                (platform::LParam(tbLoot->Down() ? 1 : 0) << 24);
  Post(msg::kCineStarted, platform::WParam(last << 16), rate);
}

void TFrameStackWindow::StopCine() {
  pnlTrackbar->SetVisible(true);
  Post(msg::kCineStopped, 0, 0);
  // StartCine disabled the stepping buttons whatever the position, so their state is worked out
  // again here.
  UpdateSteppingButtons();
  if (tbMPR->Visible()) tbMPR->SetEnabled(true);
  ShowPlayPictures(nullptr);
}

void TFrameStackWindow::tbForwardClick(TObject*) {
  if (tbForward->Down()) {
    tbBack->SetDown(false);
    FCineStopped = false;
    FCinePaused = false;
    FCineDirection = 0;
    // A hidden frame records the direction and the running state but posts nothing to the engine.
    if (Visible()) StartCine();
  } else {
    StopCine();
    FCineStopped = true;
  }
}

void TFrameStackWindow::tbBackClick(TObject*) {
  if (tbBack->Down()) {
    tbForward->SetDown(false);
    FCineStopped = false;
    FCinePaused = false;
    FCineDirection = 1;
    if (Visible()) StartCine();
  } else {
    StopCine();
    FCineStopped = true;
  }
}

void TFrameStackWindow::tbLootClick(TObject*) { Post(msg::kCineLoop, 0, tbLoot->Down() ? 1 : 0); }

void TFrameStackWindow::eFPSChange(TObject*) {
  FFrameRate = UpDownFPS->Position();
  // While stopped, a new rate needs no message, because StartCine reads the rate afresh.
  if (!FCineStopped) Post(msg::kFrameRate, 0, UpDownFPS->Position());
}

void TFrameStackWindow::tbMatrixClick(TObject*) {
  if (tbMatrix->Down() && FColumns * FRows == 1) {
    // A single image has no matrix to switch on: the chooser opens below the button instead.
    const TPoint corner = tbMatrix->ClientToScreen(Point(0, tbMatrix->Height()));
    ChooseImageMatrix(corner.x, corner.y, false);
    return;
  }
  // One column in the low word, one row in the high word; 3 columns by 2 rows would be 0x00020003.
  platform::LParam value = 0x00010001;
  if (tbMatrix->Down()) {
    value = platform::LParam(FColumns & 0xFFFF) | (platform::LParam(FRows & 0xFFFF) << 16);
    FMatrixSet = true;
  }
  if (FColumns * FRows > 1) {
    Post(msg::kMatrix, 0, value);
    FMatrixSet = false;
  }
}
