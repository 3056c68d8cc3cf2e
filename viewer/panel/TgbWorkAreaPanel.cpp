/*
 * Implements the window procedure that stands between a stack window and its engine's window.
 * PanelProc runs in three stages: raw input events and middle-button handling, then Dispatch,
 * which turns engine messages into events, and last the posts of mouse, size and paint to the
 * engine and the hand-over of records to CopyData. Posts go to EngineWindow, which stays 0 until
 * the engine reports its window with a non-zero lParam. Wheel turns are handled apart, under a
 * guard shared by all panels of the process. Each event is tested before it is called, so an owner
 * may leave any of them empty.
 */
#include "viewer/panel/TgbWorkAreaPanel.h"

#include <string>

#include "platform/windows/Messages.h"
#include "protocol/EngineMessages.h"

namespace msg = ORN_image::engine_msg;
using platform::LParam;
using platform::LResult;
using platform::WParam;

namespace {
// The engine sends fractions as whole numbers of ten-thousandths: 25000 stands for 2.5.
constexpr double kFixed = 0.0001;
// Both halves come back zero-extended, 0 to 65535. A coordinate that can be negative has to be
// narrowed to int16_t by the caller, as Wheel does: 65531 becomes -5.
int32_t Low(LParam v) { return int32_t(uint32_t(v) & 0xFFFF); }
int32_t High(LParam v) { return int32_t((uint32_t(v) >> 16) & 0xFFFF); }
}  // namespace

// One counter for the whole process, created at first use. A turn handled in one panel thus also
// blocks turns that reach another.
std::atomic<int32_t>& TgbWorkAreaPanel::WheelGuard() {
  static std::atomic<int32_t> guard{0};
  return guard;
}

TgbWorkAreaPanel::TgbWorkAreaPanel(TComponent* AOwner) : TSurfacePanel(AOwner) {
  SetAlign(alClient);
  SetColor(clBlack);
  Font.Color = clWhite;
  FontChanged();
  BevelOuter = bvNone;
  // The caption and the hourglass mark the wait for the engine. kEngineWindow clears the caption,
  // and kEngineReady also restores the cursor.
  SetCaption(L"initializing");
  SetCursor(crHourGlass);
  Handle();  // the engine gets this handle on its command line
}

TgbWorkAreaPanel::~TgbWorkAreaPanel() = default;

// Sends the last pixel column and row rather than the size: 200 x 100 is packed as 199 and 99. An
// empty side counts as 1, because 0 - 1 would wrap to 65535 in its word.
void TgbWorkAreaPanel::PostSize() {
  const int w = Width() > 0 ? Width() : 1, h = Height() > 0 ? Height() : 1;
  platform::PostMessage(EngineWindow, msg::kSize, WParam(uint32_t(w - 1) & 0xFFFF) | (WParam(uint32_t(h - 1) & 0xFFFF) << 16), 0);
}

// The order matters: the owner first learns that this panel took the turn, then gets its
// direction, and pending messages run before the panel's place is measured. The hit test therefore
// uses the layout as the handlers left it.
void TgbWorkAreaPanel::Wheel(WParam wParam, LParam lParam) {
  // A turn that arrives while one is handled (its handler lets messages run) is dropped.
  if (WheelGuard().exchange(1) != 0) return;
  // Releases the guard on every way out, even when a handler throws. It is built only after the
  // guard was won, so a dropped turn cannot release the guard of the turn in progress.
  struct Clear {
    ~Clear() { WheelGuard().exchange(0); }
  } clear;
  // Wheel messages carry screen coordinates, which are negative on a monitor to the left of or
  // above the main one, hence the signed narrowing.
  const TPoint point{int16_t(Low(lParam)), int16_t(High(lParam))};
  const auto delta = int16_t(uint16_t(High(LParam(wParam))));
  const auto keys = uint16_t(Low(LParam(wParam)));
  if (OnWorkAreaWheelTaken) OnWorkAreaWheelTaken(this);
  // With Ctrl held the owner gets no direction event, but the turn is still passed on below.
  if ((keys & msg::kMkControl) == 0 && OnWorkAreaWheel) OnWorkAreaWheel(this, delta > 0);
  platform::ProcessMessages();
  const TPoint topLeft = ClientToScreen(TPoint{0, 0});
  const bool inside = point.x >= topLeft.x && point.y >= topLeft.y && point.x < topLeft.x + Width() &&
                      point.y < topLeft.y + Height();
  // Outside the panel the owner gets the delta as an unsigned word: -120 arrives as 65416 and has
  // to be narrowed to int16_t again.
  if (inside)
    platform::PostMessage(EngineWindow, msg::kWmMouseWheel, wParam, lParam);
  else if (OnWheelOutside)
    OnWheelOutside(this, point, uint16_t(delta), keys);
}

LResult TgbWorkAreaPanel::PanelProc(uint32_t message, WParam wParam, LParam lParam) {
  // These bits mean held buttons only in mouse messages. For other messages wParam holds something
  // else, and the flags are computed but not used.
  const bool held[3] = {(wParam & msg::kMkLButton) != 0, (wParam & msg::kMkRButton) != 0,
                        (wParam & msg::kMkMButton) != 0};
  // The popup is allowed only for right and middle together without left; the right button alone
  // reports false.
  const bool popupAllowed = !held[0] && held[1] && held[2];
  // Before the message map.
  switch (message) {
    case msg::kWmLButtonDown:
      if (OnWorkAreaPopupAllowed) OnWorkAreaPopupAllowed(this, false);
      if (OnWorkAreaLeftDown) OnWorkAreaLeftDown(this, Low(lParam), High(lParam));
      break;
    case msg::kWmLButtonUp:
    case msg::kWmRButtonUp:
      // Letting go of the left or right button ends a middle drag. The engine gets the middle
      // release first, since the message itself is posted only in the last stage.
      if (held[2]) {
        platform::PostMessage(EngineWindow, msg::kWmMButtonUp, wParam, lParam);
        SetMouseCapture(false);
      }
      if (message == msg::kWmLButtonUp) {
        if (OnWorkAreaLeftUp) OnWorkAreaLeftUp(this);
      } else if (OnWorkAreaRightUp) {
        OnWorkAreaRightUp(this);
      }
      break;
    case msg::kWmRButtonDown:
      if (OnWorkAreaPopupAllowed) OnWorkAreaPopupAllowed(this, popupAllowed);
      if (OnWorkAreaRightDown) OnWorkAreaRightDown(this, Low(lParam), High(lParam));
      break;
    case msg::kWmMButtonDown:
      if (OnWorkAreaPopupAllowed) OnWorkAreaPopupAllowed(this, popupAllowed);
      // With the mouse captured the panel keeps getting moves when the drag leaves its area. Each
      // release path for the middle button has to give the capture back.
      SetMouseCapture(true);
      if (OnWorkAreaMiddleDown) OnWorkAreaMiddleDown(this, Low(lParam), High(lParam));
      // Middle-button messages are posted here and are absent from the last stage; adding them
      // there would send them twice.
      platform::PostMessage(EngineWindow, msg::kWmMButtonDown, wParam, lParam);
      break;
    case msg::kWmMButtonUp:
      if (OnWorkAreaMiddleUp) OnWorkAreaMiddleUp(this);
      platform::PostMessage(EngineWindow, msg::kWmMButtonUp, wParam, lParam);
      SetMouseCapture(false);
      break;
    case msg::kWmMouseWheel:
      Wheel(wParam, lParam);
      break;
    default:
      break;
  }
  // The message map.
  Dispatch(message, wParam, lParam);
  // After it.
  switch (message) {
    // Posted after the events above, so the owner's handlers have run before the engine can
    // receive the input.
    case msg::kWmMouseMove:
    case msg::kWmLButtonDown:
    case msg::kWmLButtonUp:
    case msg::kWmRButtonDown:
    case msg::kWmRButtonUp:
      platform::PostMessage(EngineWindow, message, wParam, lParam);
      break;
    case msg::kWmSize:
      PostSize();
      break;
    case platform::kWmPaint:
      platform::PostMessage(EngineWindow, msg::kPaint, 0, 0);
      break;
    case platform::kWmCopyData:
      // The record belongs to the sender and is valid only while this message is handled, so a
      // handler must copy whatever it wants to keep.
      if (lParam != 0) CopyData(*reinterpret_cast<const platform::CopyDataStruct*>(lParam));
      break;
    default:
      break;
  }
  return 0;
}

void TgbWorkAreaPanel::CopyData(const platform::CopyDataStruct& record) {
  switch (record.dwData) {
    case msg::kPresentationStateList:
      if (OnPresentationStateList) OnPresentationStateList(this, record.lpData, record.cbData);
      break;
    case msg::kIgnoredRecord:
      if (FOnIgnoredRecord) FOnIgnoredRecord(this, record.lpData, record.cbData);
      break;
    case msg::kModalityText:
      // The text is read within the record: one without a NUL ends at its last byte.
      if (OnVoiPresets) {
        // The string lives until the handler returns, so the pointer passed on must not be stored.
        const std::string text = msg::TextWithin(record.lpData, record.cbData);
        OnVoiPresets(this, text.c_str());
      }
      break;
    case msg::kImagePlane:
      if (OnImagePlane) OnImagePlane(this, record.lpData, record.cbData);
      break;
    case msg::kKeyImageData:
      if (OnKeyImageData) OnKeyImageData(this, record.lpData, record.cbData);
      break;
    case msg::kMprProjection:
      if (OnMprProjection) OnMprProjection(this, record.lpData, record.cbData);
      break;
    default:
      break;
  }
}

bool TgbWorkAreaPanel::Dispatch(uint32_t message, WParam wParam, LParam lParam) {
  // Narrowing to 32 signed bits keeps negative values sent in either parameter: a wParam made from
  // -4 reads as -4 again.
  const auto l32 = int32_t(lParam), w32 = int32_t(LParam(wParam));
  switch (message) {
    case msg::kInitProgress:
      if (OnInitProgress) OnInitProgress(this, wParam, lParam);
      return true;
    case msg::kEngineWindow:
      // A zero lParam means the engine failed to start. EngineWindow then keeps its former value
      // and no event is raised; only the colour and caption tell the user.
      if (lParam != 0) {
        SetCaption(L"");
        // Stored before the event, so the handler can already post to the engine through this
        // panel.
        EngineWindow = platform::WindowHandle(wParam);
        if (OnEngineWindow) OnEngineWindow(this, EngineWindow);
      } else {
        SetColor(clWhite);
        SetCaption(L"Pixtrane Initialization Error");
      }
      return true;
    case msg::kEngineReady:
      SetCaption(L"");
      SetCursor(crDefault);
      if (OnEngineReady) OnEngineReady(this);
      return true;
    case msg::kZoom:
      if (OnZoomChanged) OnZoomChanged(this, l32 * kFixed);
      return true;
    case msg::kWindowLevel:
      if (OnWindowLevelChanged) OnWindowLevelChanged(this, l32 * kFixed, w32 * kFixed);
      return true;
    case msg::kPan:
      // Pan offsets are passed on unscaled, unlike zoom and window level.
      if (OnPanChanged) OnPanChanged(this, double(l32), double(w32));
      return true;
    case msg::kImageChanged:
      // Here wParam comes first, as it does for key image notifications; the other pairs made from
      // both parameters start with lParam.
      if (OnImageChanged) OnImageChanged(this, w32, l32);
      return true;
    case msg::kImageCount:
      if (OnImageCount) OnImageCount(this, l32);
      return true;
    case msg::kMatrix:
      if (OnEngineMatrix) OnEngineMatrix(this, Low(lParam), High(lParam));
      return true;
    case msg::kReconstructionCursor:
      if (OnReconstructionCursor) OnReconstructionCursor(this, lParam != 0);
      return true;
    case msg::kMeasurementHover:
      if (OnMeasurementHover) OnMeasurementHover(this, lParam != 0);
      return true;
    case msg::kReconstructionAvailable:
      if (OnReconstructionAvailable) OnReconstructionAvailable(this, lParam != 0);
      return true;
    case msg::kPresentationStatesAvailable:
      if (OnPresentationStatesAvailable) OnPresentationStatesAvailable(this, lParam != 0);
      // The list is requested after the event has run. The engine's wParam goes back to it as
      // lParam, so a report carrying 77 is answered with 77.
      if (lParam != 0) platform::PostMessage(EngineWindow, msg::kPresentationStateList, 0, LParam(wParam));
      return true;
    case msg::kPresentationStateApplied:
      if (OnPresentationStateApplied) OnPresentationStateApplied(this, l32);
      return true;
    case msg::kCineStarted:
      if (OnCineStarted) OnCineStarted(this, l32);
      return true;
    case msg::kCineStopped:
      if (OnCineStopped) OnCineStopped(this, l32);
      return true;
    case msg::kFrameRate:
      if (OnFrameRate) OnFrameRate(this, l32);
      return true;
    case msg::kMeasurementDone:
      if (OnMeasurementDone) OnMeasurementDone(this, l32);
      return true;
    case msg::kMeasurementSelection:
      if (OnMeasurementSelection) OnMeasurementSelection(this, l32);
      return true;
    case msg::kMenuItemState:
      if (OnMenuItemState) OnMenuItemState(this, lParam != 0);
      return true;
    case msg::kTextAnnotation:
      if (OnTextAnnotation) OnTextAnnotation(this, lParam != 0, wParam != 0);
      return true;
    case msg::kBlendingAvailable:
      if (OnBlendingAvailable) OnBlendingAvailable(this, lParam != 0);
      return true;
    case msg::kPositionFactor:
      // Only the low byte is the flag; 0x301 yields 1.
      if (OnPositionFactor) OnPositionFactor(this, uint8_t(wParam & 0xFF), l32 * kFixed);
      return true;
    case msg::kPositionReport:
      if (OnPositionReport) OnPositionReport(this, l32, w32);
      return true;
    case msg::kKeyImageNotification:
      if (OnKeyImageNotification) OnKeyImageNotification(this, w32, l32);
      return true;
    case msg::kInverse:
      if (OnInverseChanged) OnInverseChanged(this, lParam != 0);
      return true;
    case msg::kLinkState:
      if (OnLinkStateChanged) OnLinkStateChanged(this, High(lParam), Low(lParam));
      return true;
    case msg::kReconstructionStep:
      if (OnReconstructionStep) OnReconstructionStep(this, l32 > 0);
      return true;
    // The double click becomes an event only: the last stage has no case for it, so it is not
    // posted to the engine.
    case msg::kWmLButtonDblClk:
      if (OnWorkAreaDoubleClick) OnWorkAreaDoubleClick(this, wParam, lParam);
      return true;
    default:
      return false;
  }
}
