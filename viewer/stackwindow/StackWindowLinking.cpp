// The link button and the linked changes the client area hands to every frame of the matrix.
#include <algorithm>
#include <cmath>

#include "platform/windows/Messages.h"
#include "viewer/stackwindow/TFrameStackWindow.h"

namespace msg = ORN_image::engine_msg;

// Builds the link button's hint texts and replays on this frame the changes another frame made,
// which arrive as the sending frame plus a step or ratio. KeepLinkedView copies the frame's
// current view into the FLinked values, and zoom, window, pan and navigation steps then accumulate
// in those values before a message goes to the engine. These four kinds pass ApplyLinkGuard first.
// Rotations and flips keep no running value and test their conditions themselves.
std::wstring TFrameStackWindow::LinkHint(bool down) const {
  std::wstring hint = L"link";
  if (!down) return hint;
  std::wstring kinds;
  const std::pair<bool, const wchar_t*> linked[] = {{FLinkOptions.LinkByZoom(), L"zoom"},
                                                    {FLinkOptions.LinkByVoi(), L"voi"},
                                                    {FLinkOptions.LinkByPan(), L"pan"},
                                                    {FLinkOptions.LinkBySpatialTransform(), L"st"},
                                                    {FLinkOptions.LinkByNavigation(), L"navigation"}};
  for (const auto& [on, name] : linked) {
    if (!on) continue;
    // The separator goes in only after a first kind, so voi and pan alone read "link:voi\pan".
    if (!kinds.empty()) kinds += L"\\";
    kinds += name;
  }
  if (!kinds.empty()) hint += L":" + kinds;
  return hint;
}

// Not LinkHint(true): the menu writes the separator before every kind but zoom, so a link
// without zoom reads "link:\pan\navigation".
std::wstring TFrameStackWindow::MenuLinkHint() const {
  std::wstring kinds;
  const std::pair<bool, const wchar_t*> linked[] = {{FLinkOptions.LinkByZoom(), L"zoom"},
                                                    {FLinkOptions.LinkByVoi(), L"\\voi"},
                                                    {FLinkOptions.LinkByPan(), L"\\pan"},
                                                    {FLinkOptions.LinkBySpatialTransform(), L"\\st"},
                                                    {FLinkOptions.LinkByNavigation(), L"\\navigation"}};
  for (const auto& [on, name] : linked)
    if (on) kinds += name;
  return kinds.empty() ? std::wstring(L"link") : L"link:" + kinds;
}

void TFrameStackWindow::tbLinkClick(TObject* Sender) {
  const std::wstring hint = LinkHint(tbLink->Down());
  tbLink->SetHint(hint);
  // A null Sender still refreshes the hint and the linked values but broadcasts nothing.
  if (Sender) Broadcast(tool_code::kLink);
  KeepLinkedView();
}

// Sets the starting point for later linked steps. With the frame at zoom 2 and an old FLinkedZoom
// of 1, a ratio of 1.1 would post 1.1 instead of 2.2.
void TFrameStackWindow::KeepLinkedView() {
  FLinkedZoom = FCurrentZoom;
  FLinkedCentre = FCentre;
  FLinkedWidth = FWidth;
  FLinkedPanX = FPanX;
  FLinkedPanY = FPanY;
  FLinkedImageIndex = FCurrentImageIndex;
  FLinkedPosition = FPosition;
  FLinkedTime = FTime;
}

// The callers return on false before they accumulate, so a refused step is lost to the FLinked
// values too, not caught up later.
bool TFrameStackWindow::ApplyLinkGuard(TFrameStackWindow* sender, bool kindLinked) const {
  return sender != this && FEngineReady && kindLinked && LinkDown() && !tbMPR->Down();
}

void TFrameStackWindow::ApplyLinkedZoom(TFrameStackWindow* sender, double ratio) {
  if (!ApplyLinkGuard(sender, FLinkOptions.LinkByZoom())) return;
  // The product runs on past the limits 0.1 and 10 while the posted zoom stops there: 8 times 2
  // keeps 16 and posts the upper limit, and a ratio of 0.5 then returns to 8. At a limit, nothing
  // is posted if the frame already stands there or beyond.
  FLinkedZoom *= ratio;
  if (FLinkedZoom >= 0.1 && FLinkedZoom <= 10)
    Post(msg::kZoom, 0, platform::LParam(FLinkedZoom * msg::kFixedPoint + 0.5));
  else if (FLinkedZoom < 0.1 && FCurrentZoom > 0.1)
    Post(msg::kZoom, 0, 1000);
  else if (FLinkedZoom > 10 && FCurrentZoom < 10)
    Post(msg::kZoom, 0, 100000);
}

void TFrameStackWindow::ApplyLinkedVoi(TFrameStackWindow* sender, double centreDelta, double widthDelta) {
  if (!ApplyLinkGuard(sender, FLinkOptions.LinkByVoi())) return;
  FLinkedCentre += centreDelta;
  // The running width is not clamped, only the posted one: width 10 with a delta of -20 keeps -10
  // and posts 2, and +20 brings back 10.
  FLinkedWidth += widthDelta;
  // Clamped into the 16-bit fields, never wrapped.
  Post(msg::kWindowLevel, 0, msg::PackWindowValues(FLinkedCentre, FLinkedWidth > 2 ? FLinkedWidth : 2));
}

void TFrameStackWindow::ApplyLinkedPan(TFrameStackWindow* sender, double dx, double dy) {
  if (!ApplyLinkGuard(sender, FLinkOptions.LinkByPan())) return;
  // Opposite pan: frames in cells of the other parity than the active cell (asked of the main
  // window) mirror x.
  if (KeyHeld()(0x10) || FPopupWrapper->IsItemChecked(L"imOppositePan")) {
    const int active = ActiveCellIndex ? ActiveCellIndex() : -1;
    // With cell 0 active, cell 1 mirrors x and cell 2 does not.
    if (active % 2 != FCellIndex % 2) dx = -dx;
  }
  FLinkedPanX += dx;
  FLinkedPanY += dy;
  // Steps travel in 16-bit fields: clamped in doubles first, never an out-of-range conversion.
  auto field = [](double v) { return uint16_t(int16_t(std::clamp(std::trunc(v), -32768.0, 32767.0))); };
  // Unlike zoom and window, the step is posted, not the total. A dx of -3.7 becomes -3 and travels
  // as 0xFFFD; the unsigned type keeps its sign bits out of y's upper half.
  const uint16_t x = field(dx), y = field(dy);
  Post(msg::kPan, 0, platform::LParam((uint32_t(y) << 16) | x));
}

// The sender is not compared, here and in the next three methods: a frame handed its own change
// posts it again.
void TFrameStackWindow::ApplyLinkedRotateLeft(TFrameStackWindow*) {
  if (FEngineReady && FLinkOptions.LinkBySpatialTransform() && LinkDown() && !tbMPR->Down())
    Post(msg::kRotateLeft, 0, 0);
}
void TFrameStackWindow::ApplyLinkedRotateRight(TFrameStackWindow*) {
  if (FEngineReady && FLinkOptions.LinkBySpatialTransform() && LinkDown() && !tbMPR->Down())
    Post(msg::kRotateRight, 0, 0);
}
void TFrameStackWindow::ApplyLinkedFlipHorizontal(TFrameStackWindow*) {
  if (FEngineReady && FLinkOptions.LinkBySpatialTransform() && LinkDown() && !tbMPR->Down())
    Post(msg::kFlipHorizontal, 0, 0);
}
void TFrameStackWindow::ApplyLinkedFlipVertical(TFrameStackWindow*) {
  if (FEngineReady && FLinkOptions.LinkBySpatialTransform() && LinkDown() && !tbMPR->Down())
    Post(msg::kFlipVertical, 0, 0);
}

void TFrameStackWindow::ApplyLinkedImageStep(TFrameStackWindow* sender, int32_t step) {
  if (!ApplyLinkGuard(sender, FLinkOptions.LinkByNavigation()) || tbForward->Down() || tbBack->Down()) return;
  if (!FLinkOptions.NavigateByIndex() || FLinkOptions.Automated() != 0) return;
  FLinkedImageIndex += step;
  // The inner max keeps the clamp's upper bound at 0 or more for an empty stack.
  const int32_t last = std::max(FFirstImageCount - 1, 0);
  const int32_t index = std::clamp(FLinkedImageIndex, 0, last);
  // The time follows the clamped index, so image 30 at 15 frames per second gives 2 seconds.
  if (KeepsLinkTimes(FCineFrameRate)) FLinkedTime = index / FCineFrameRate;
  Post(msg::kGoToImage, 1, index);
}

void TFrameStackWindow::ApplyLinkedPositionStep(TFrameStackWindow* sender, uint8_t kind, double step) {
  if (!ApplyLinkGuard(sender, FLinkOptions.LinkByNavigation()) || tbForward->Down() || tbBack->Down()) return;
  if (!FLinkOptions.NavigateByPosition() || FLinkOptions.Automated() != 0) return;
  // A spacing of 0 gives no image for a position (a division by zero); a NaN index neither.
  if (kind == 0 || kind != FPositionKind || FSpacing == 0) return;
  FLinkedPosition += step;
  const double last = std::max(FFirstImageCount - 1, 0);
  // Position 12.5 at spacing 5 gives 2.5, so index 2. The navigator counts from 1, hence the - 1
  // in the comparison below.
  const double at = std::trunc(FLinkedPosition / FSpacing);
  if (std::isnan(at)) return;
  if (at == trbarNavigator->Position() - 1) return;
  Post(msg::kGoToImage, 1, platform::LParam(std::clamp(at, 0.0, last)));
}

void TFrameStackWindow::ApplyLinkedTimeStep(TFrameStackWindow* sender, double step) {
  if (!ApplyLinkGuard(sender, FLinkOptions.LinkByNavigation()) || tbForward->Down() || tbBack->Down()) return;
  // A stack without a cine frame rate has no times: every step would send it to its first image.
  if (!FLinkOptions.NavigateByTime() || FLinkOptions.Automated() != 1 || FCineFrameRate <= 0) return;
  // Needs Automated() to be 1, where image and position steps need 0, so one setting never lets
  // both kinds through.
  FLinkedTime += step;
  // The engine's rounding of a time to a frame: + 0.5555555, not + 0.5.
  const double at = std::trunc(FLinkedTime * FCineFrameRate + 0.5555555);
  if (std::isnan(at) || at == trbarNavigator->Position() - 1) return;
  const auto index = int32_t(std::clamp(at, 0.0, double(std::max(FFirstImageCount - 1, 0))));
  FLinkedImageIndex = index;
  Post(msg::kGoToImage, 1, index);
}
