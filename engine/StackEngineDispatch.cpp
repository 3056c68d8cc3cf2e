// The engine window's message procedure: each message of the window protocol
// (protocol/EngineMessages.h), of Win32 and of the engine's own posts goes to a handler named
// for what it does, found in one of two tables. Those served at any time (closing, timers,
// records, the start-up's own steps, pause and resume, size) come first; the requests of the
// picture find nothing to act on before the engine is ready, and while a reconstruction is on
// it takes the messages it handles first.
#include "engine/StackEngine.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "engine/mpr/ReconstructionOverlay.h"
#include "platform/process/Process.h"
#include "platform/windows/Messages.h"
#include "platform/windows/Window.h"
#include "protocol/EngineMessages.h"

namespace ORN_engine {

namespace msg = ORN_image::engine_msg;
using platform::LParam;
using platform::LResult;
using platform::WParam;

namespace {
using Handler = LResult (StackEngine::*)(uint32_t, WParam, LParam);
using HandlerTable = std::unordered_map<uint32_t, Handler>;
}  // namespace

LResult StackEngine::Procedure(uint32_t message, WParam wParam, LParam lParam) {
  static const HandlerTable kAlwaysServed = {
      {platform::kWmClose, &StackEngine::OnClose},
      {platform::kWmTimer, &StackEngine::OnTimer},
      {platform::kWmCopyData, &StackEngine::OnCopyData},
      {msg::kPrintTransfer, &StackEngine::OnStopPrint},
      {kReadHeaders, &StackEngine::OnReadHeaders},
      {kReadAhead, &StackEngine::OnReadAhead},
      {kFilmNextFrame, &StackEngine::OnFilmNextFrame},
      {msg::kCancelAviExport, &StackEngine::OnCancelFilm},
      {msg::kPicture, &StackEngine::OnPictureRequest},
      {msg::kPauseInitialisation, &StackEngine::OnPauseInitialisation},
      {msg::kInformationOverlay, &StackEngine::OnInformationOverlay},
      {msg::kResumeInitialisation, &StackEngine::OnResumeInitialisation},
      {msg::kSize, &StackEngine::OnSize},
      {msg::kReinitialise, &StackEngine::OnReinitialise},
      {msg::kIgnoredRecord, &StackEngine::OnPresetsRequest},
  };
  static const HandlerTable kServedWhenReady = {
      {msg::kPaint, &StackEngine::OnPaint},
      {msg::kRedraw, &StackEngine::OnPaint},
      {msg::kMatrix, &StackEngine::OnMatrix},
      {msg::kZoom, &StackEngine::OnZoom},
      {msg::kZoomToFit, &StackEngine::OnZoomToFit},
      {msg::kPan, &StackEngine::OnPan},
      {msg::kFlipHorizontal, &StackEngine::OnFlipHorizontal},
      {msg::kFlipVertical, &StackEngine::OnFlipVertical},
      {msg::kRotateRight, &StackEngine::OnRotate},
      {msg::kRotateLeft, &StackEngine::OnRotate},
      {msg::kInverse, &StackEngine::OnInverse},
      {msg::kFullRangeWindow, &StackEngine::OnFullRangeWindow},
      {msg::kWindowLevel, &StackEngine::OnWindowLevel},
      {msg::kPaletteOnOff, &StackEngine::OnPaletteOnOff},
      {msg::kGoToImage, &StackEngine::OnGoToImage},
      {msg::kCineStarted, &StackEngine::OnStartCine},
      {msg::kCineStopped, &StackEngine::OnStopCine},
      {msg::kCineLoop, &StackEngine::OnCineLoop},
      {msg::kFrameRate, &StackEngine::OnFrameRate},
      {msg::kMouseTool, &StackEngine::OnMouseTool},
      {msg::kWmLButtonDown, &StackEngine::OnLeftButtonDown},
      {msg::kWmMouseMove, &StackEngine::OnMouseMove},
      {msg::kWmLButtonUp, &StackEngine::OnLeftButtonUp},
      {msg::kWmLButtonDblClk, &StackEngine::OnLeftButtonDoubleClick},
      {msg::kEndTool, &StackEngine::OnEndTool},
      {msg::kMeasurementKind, &StackEngine::OnMeasurementKind},
      {msg::kEraseAllMeasurements, &StackEngine::OnEraseAllMeasurements},
      {msg::kEraseSelectedMeasurement, &StackEngine::OnEraseSelectedMeasurement},
      {msg::kMeasurementsVisible, &StackEngine::OnMeasurementsVisible},
      {msg::kCancelMeasurement, &StackEngine::OnCancelMeasurement},
      {msg::kMagnifierZoom, &StackEngine::OnMagnifierZoom},
      {msg::kMagnifierSize, &StackEngine::OnMagnifierSize},
      {msg::kMagnifierShape, &StackEngine::OnMagnifierShape},
      {msg::kMagnifierOptimized, &StackEngine::OnMagnifierOptimized},
      {msg::kShowMarkedOnly, &StackEngine::OnShowMarkedOnly},
      {msg::kShowAll, &StackEngine::OnShowAll},
      {msg::kToggleMark, &StackEngine::OnToggleMark},
      {msg::kReleaseMarks, &StackEngine::OnReleaseMarks},
      {msg::kLockAtPoint, &StackEngine::OnLockAtPoint},
      {msg::kReleaseLocks, &StackEngine::OnReleaseLocks},
      {msg::kKeyImageData, &StackEngine::OnKeyImageRequest},
      {msg::kKeyImageNotification, &StackEngine::OnKeyImageNotification},
      {msg::kWmMouseWheel, &StackEngine::OnMouseWheel},
      {msg::kResetTool, &StackEngine::OnResetTool},
      {msg::kLinkState, &StackEngine::OnReset},
      {msg::kPresetInEffect, &StackEngine::OnApplyUserPreset},
      {msg::kPresentationStateList, &StackEngine::OnPresentationStateList},
      {msg::kPresentationStateApplied, &StackEngine::OnApplyPresentationState},
      {msg::kRequestAnnotationText, &StackEngine::OnAnnotationTextRequest},
      {msg::kImagePlane, &StackEngine::OnFocus},
      {msg::kMprProjection, &StackEngine::OnProjectionRecordRequest},
      {msg::kReconstructionSeriesCreated, &StackEngine::OnStopSeries},
      {kSeriesNextSlice, &StackEngine::OnSeriesNextSlice},
      {kReconstructionDraw, &StackEngine::OnReconstructionDraw},
  };
  if (const auto handler = kAlwaysServed.find(message); handler != kAlwaysServed.end())
    return (this->*handler->second)(message, wParam, lParam);
  if (!ready_) return 0;  // requests before readiness find nothing to act on
  if (ReconstructionTakes(message, wParam, lParam)) return 0;
  if (const auto handler = kServedWhenReady.find(message); handler != kServedWhenReady.end())
    return (this->*handler->second)(message, wParam, lParam);
  return 0;  // every other request: see engine/README.md
}

// While a reconstruction is on it handles the mouse and its own codes; a click on a plane's
// title shows that plane. True when the message was the reconstruction's.
bool StackEngine::ReconstructionTakes(uint32_t message, WParam wParam, LParam lParam) {
  bool redraw = false;
  const bool reconstructing = mpr_.Active();
  if (reconstructing && message == msg::kWmLButtonDown) {
    if (const auto kind = mpr::PlaneTitleAt(reconstructionOverlay_, msg::PointX(lParam), msg::PointY(lParam))) {
      mpr_.ShowPlane(*kind, width_, height_);
      if (!reconstructionDrawPending_) {
        reconstructionDrawPending_ = true;
        platform::PostMessage(window_->Handle(), kReconstructionDraw, 0, 0);
      }
      return true;
    }
  }
  // The magnifier chosen on the plane is the stack's tool too: the measurement tool ends, and
  // the stack keeps the magnifier when the mode is left.
  if (reconstructing && message == msg::kMouseTool && lParam == msg::kToolMagnifier) OnMouseTool(message, wParam, lParam);
  // The plane starts with the reader's window of the stack; it measures with the stack's tool.
  if (!reconstructing && mpr::ReconstructionMode::EntersMode(message)) {
    double centre = 0, width = 0;
    if (!ShownWindow(centre, width)) width = 0;
    mpr_.SetStackWindow(centre, width);
  }
  mpr_.SetMeasuring(!measuring_           ? mpr::ReconstructionMode::Measuring::Off
                    : kind_ == kDistance ? mpr::ReconstructionMode::Measuring::Distance
                                         : mpr::ReconstructionMode::Measuring::OtherKind);
  if (mpr_.Handle(message, wParam, lParam, width_, height_, headers_, Decoder(), redraw)) {
    if (reconstructing && !mpr_.Active()) SendImagePlane();  // the current image's plane again
    // A drag's moves come faster than slabs are drawn: one drawing follows the moves queued.
    if (redraw && !reconstructionDrawPending_) {
      reconstructionDrawPending_ = true;
      platform::PostMessage(window_->Handle(), kReconstructionDraw, 0, 0);
    }
    return true;
  }
  return false;
}

LResult StackEngine::OnClose(uint32_t, WParam, LParam) {
  platform::PostQuitMessage(0);
  return 0;
}

LResult StackEngine::OnTimer(uint32_t, WParam wParam, LParam) {
  if (wParam == kPanelWatchTimer && !platform::IsWindow(panel_)) platform::PostQuitMessage(0);
  if (wParam == kCineTimer) CineTick();
  if (wParam == kPrintTimer) PrintNext();
  if (wParam == kReconstructionRestTimer) {
    platform::KillTimer(window_->Handle(), kReconstructionRestTimer);
    // A move whose picture is still to be drawn is no rest: that drawing arms the timer again.
    if (!reconstructionDrawPending_ && mpr_.Settle()) {
      reconstructionDrawPending_ = true;
      platform::PostMessage(window_->Handle(), kReconstructionDraw, 0, 0);
    }
  }
  return 0;
}

LResult StackEngine::OnCopyData(uint32_t, WParam wParam, LParam lParam) {
  if (lParam != 0) {
    const auto& record = *reinterpret_cast<const platform::CopyDataStruct*>(lParam);
    if (record.dwData == msg::kPrintRange || record.dwData == msg::kPrintMarks || record.dwData == msg::kPrintJob3)
      return StartPrint(wParam, record) ? 1 : 0;
    // The series request is answered: non-zero when the engine took it.
    if (record.dwData == msg::kReconstructionSeries) return StartSeries(record);
    CopyData(wParam, record);
  }
  return 1;
}

LResult StackEngine::OnStopPrint(uint32_t, WParam, LParam) {
  StopPrint();
  return 0;
}

LResult StackEngine::OnReadHeaders(uint32_t, WParam, LParam) {
  ReadHeaders();
  return 0;
}

LResult StackEngine::OnReadAhead(uint32_t, WParam, LParam) {
  // One image per message, so requests are served between them.
  for (int k = 1; k <= 2; ++k) {
    const int p = current_ + k * step_;
    const int i = p >= 0 && p < Count() ? Stack(p) : -1;
    if (i >= 0 && cache_.find(i) == cache_.end() && headers_[size_t(i)].Error.empty()) {
      Image(i);
      Image(Stack(current_));  // the shown image stays the most recent
      platform::PostMessage(window_->Handle(), kReadAhead, 0, 0);
      break;
    }
  }
  return 0;
}

LResult StackEngine::OnFilmNextFrame(uint32_t, WParam, LParam) {
  FilmNextFrame();
  return 0;
}

LResult StackEngine::OnCancelFilm(uint32_t, WParam, LParam) {
  CancelFilm();
  return 0;
}

LResult StackEngine::OnPictureRequest(uint32_t, WParam, LParam lParam) {
  SendPicture(platform::WindowHandle(lParam));
  return 0;
}

LResult StackEngine::OnPauseInitialisation(uint32_t, WParam, LParam) {
  paused_ = true;
  return 0;
}

LResult StackEngine::OnInformationOverlay(uint32_t, WParam, LParam lParam) {
  // A display switch, not a request: the stack window sends it as soon as it knows the
  // engine's window, often before the stack is read, and the first picture must honour it.
  overlay_ = lParam != 0;
  Draw();
  return 0;
}

LResult StackEngine::OnResumeInitialisation(uint32_t, WParam, LParam) {
  if (paused_) {
    paused_ = false;
    if (!ready_) platform::PostMessage(window_->Handle(), kReadHeaders, 0, 0);
  }
  return 0;
}

LResult StackEngine::OnSize(uint32_t, WParam wParam, LParam) {
  Resize(int(wParam & 0xFFFF) + 1, int((wParam >> 16) & 0xFFFF) + 1);
  Draw();
  return 0;
}

LResult StackEngine::OnReinitialise(uint32_t, WParam, LParam) {
  Reinitialise();
  return 0;
}

// 0x8060: the user presets for the image at lParam, and the one in force
LResult StackEngine::OnPresetsRequest(uint32_t, WParam wParam, LParam lParam) {
  // Answered before readiness too, so that no wait hangs.
  AnswerPresets(platform::WindowHandle(wParam), int(lParam));
  return 0;
}

LResult StackEngine::OnPaint(uint32_t, WParam, LParam) {
  Draw();
  return 0;
}

LResult StackEngine::OnMatrix(uint32_t, WParam, LParam lParam) {
  const int columns = std::clamp(int(lParam & 0xFFFF), 1, 16), rows = std::clamp(int((lParam >> 16) & 0xFFFF), 1, 16);
  view_.MatrixColumns = columns;
  view_.MatrixRows = rows;
  Draw();
  Post(msg::kMatrix, 0, LParam(columns | (rows << 16)));
  ReportZoom();
  ReportImage();
  return 0;
}

LResult StackEngine::OnZoom(uint32_t, WParam, LParam lParam) {
  if (lParam > 0) {
    TakeShownView();
    userArea_ = true;
    view_.ZoomFits = false;
    view_.Zoom = std::clamp(double(lParam) / msg::kFixedPoint, 0.01, 100.0);
    Draw();
  }
  ReportZoom();
  return 0;
}

LResult StackEngine::OnZoomToFit(uint32_t, WParam, LParam) {
  // The stack window asks for its zoom as its engine becomes ready: a view that fits
  // already is not drawn again (every other change draws as it comes).
  const ViewState before = view_;
  TakeShownView();
  userArea_ = true;
  view_.ZoomFits = true;
  view_.PanX = view_.PanY = 0;
  if (before != view_) Draw();
  ReportZoom();
  ReportPan();
  return 0;
}

LResult StackEngine::OnPan(uint32_t, WParam, LParam lParam) {
  TakeShownView();
  userArea_ = true;
  view_.PanX += msg::PointX(lParam);
  view_.PanY += msg::PointY(lParam);
  Draw();
  ReportPan();
  return 0;
}

LResult StackEngine::OnFlipHorizontal(uint32_t, WParam, LParam) {
  TakeShownView();
  userTurn_ = true;
  view_.FlipHorizontal = !view_.FlipHorizontal;
  Draw();
  return 0;
}

LResult StackEngine::OnFlipVertical(uint32_t, WParam, LParam) {
  TakeShownView();
  userTurn_ = true;
  view_.FlipVertical = !view_.FlipVertical;
  Draw();
  return 0;
}

LResult StackEngine::OnRotate(uint32_t message, WParam, LParam) {
  TakeShownView();
  userTurn_ = true;
  view_.Rotation = (view_.Rotation + (message == msg::kRotateRight ? 1 : 3)) & 3;
  Draw();
  if (view_.ZoomFits) ReportZoom();
  return 0;
}

LResult StackEngine::OnInverse(uint32_t, WParam, LParam lParam) {
  // Likewise its inverse: the same one draws nothing new.
  if (view_.Inverse != (lParam != 0)) {
    view_.Inverse = lParam != 0;
    Draw();
  }
  Post(msg::kInverse, 0, view_.Inverse ? 1 : 0);
  return 0;
}

LResult StackEngine::OnFullRangeWindow(uint32_t, WParam, LParam) {
  if (auto image = Image(Stack(current_)); image && !image->Colour) {
    TakeShownView();
    userWindow_ = true;
    view_.FrameWindows = false;
    userPresetInForce_ = -1;
    view_.WindowSet = true;
    FullRangeWindow(image->NativeMinimum, image->NativeMaximum, view_.Centre, view_.Width);
    Draw();
  }
  ReportWindow();
  return 0;
}

LResult StackEngine::OnWindowLevel(uint32_t, WParam, LParam lParam) {
  TakeShownView();
  userWindow_ = true;
  view_.FrameWindows = false;
  userPresetInForce_ = -1;
  view_.WindowSet = true;
  view_.Centre = msg::WindowCentreOf(lParam);
  view_.Width = std::max(1, msg::WindowWidthOf(lParam));
  Draw();
  ReportWindow();
  return 0;
}

LResult StackEngine::OnPaletteOnOff(uint32_t, WParam, LParam lParam) {
  // Without a palette received there is nothing to colour with: the picture stays grey.
  paletteWanted_ = lParam != 0;
  view_.PaletteOn = paletteWanted_ && havePalette_;
  return 0;
}

LResult StackEngine::OnGoToImage(uint32_t, WParam wParam, LParam lParam) {
  if (wParam == 1 || (lParam >= 0 && lParam < Count())) GoTo(int(std::clamp<LParam>(lParam, 0, std::max(0, Count() - 1))), true);
  return 0;
}

LResult StackEngine::OnStartCine(uint32_t, WParam, LParam lParam) {
  StartCine(int(lParam & 0xFFFF), int((lParam >> 16) & 0xFF), ((lParam >> 24) & 0xFF) != 0);
  return 0;
}

LResult StackEngine::OnStopCine(uint32_t, WParam, LParam) {
  StopCine();
  return 0;
}

LResult StackEngine::OnCineLoop(uint32_t, WParam, LParam lParam) {
  cineLoop_ = lParam != 0;
  return 0;
}

LResult StackEngine::OnFrameRate(uint32_t, WParam, LParam lParam) {
  if (lParam > 0) {
    cineFps_ = std::clamp(int(lParam), 1, 1000);
    if (cineRunning_) platform::SetTimer(window_->Handle(), kCineTimer, uint32_t(std::max(1, 1000 / cineFps_)));
    Post(msg::kFrameRate, 0, cineFps_);
  }
  return 0;
}

LResult StackEngine::OnMouseTool(uint32_t, WParam, LParam lParam) {
  tool_ = int(lParam);
  dragging_ = false;
  measuring_ = false;
  CancelDrawing();
  HideLens();
  return 0;
}

LResult StackEngine::OnLeftButtonDown(uint32_t, WParam, LParam lParam) {
  if (measuring_) MeasureDown(msg::PointX(lParam), msg::PointY(lParam));
  else if (tool_ == msg::kToolMagnifier) ShowLens(msg::PointX(lParam), msg::PointY(lParam));
  else MouseDown(msg::PointX(lParam), msg::PointY(lParam));
  return 0;
}

LResult StackEngine::OnMouseMove(uint32_t, WParam wParam, LParam lParam) {
  if (measuring_) MeasureMove(msg::PointX(lParam), msg::PointY(lParam), (wParam & msg::kMkLButton) != 0);
  else if (lensShown_ && (wParam & msg::kMkLButton) != 0) ShowLens(msg::PointX(lParam), msg::PointY(lParam));
  else if (dragging_ && (wParam & msg::kMkLButton) != 0) MouseMove(msg::PointX(lParam), msg::PointY(lParam));
  return 0;
}

LResult StackEngine::OnLeftButtonUp(uint32_t, WParam, LParam lParam) {
  if (measuring_) MeasureUp(msg::PointX(lParam), msg::PointY(lParam));
  HideLens();
  dragging_ = false;
  return 0;
}

LResult StackEngine::OnLeftButtonDoubleClick(uint32_t, WParam, LParam) {
  // A double click ends a polygon being drawn.
  if (measuring_ && drawing_ >= 0 && measurements_[size_t(drawing_)].Kind == kPolygon) FinishDrawing();
  return 0;
}

LResult StackEngine::OnEndTool(uint32_t, WParam, LParam) {
  HideLens();
  dragging_ = false;
  return 0;
}

LResult StackEngine::OnMeasurementKind(uint32_t, WParam, LParam lParam) {
  if (IsMeasureKind(int(lParam))) {
    CancelDrawing();
    kind_ = int(lParam);
    measuring_ = true;
    HideLens();
  }
  return 0;
}

LResult StackEngine::OnEraseAllMeasurements(uint32_t, WParam, LParam) {
  EraseAll();
  return 0;
}

LResult StackEngine::OnEraseSelectedMeasurement(uint32_t, WParam, LParam) {
  EraseSelected();
  return 0;
}

LResult StackEngine::OnMeasurementsVisible(uint32_t, WParam, LParam lParam) {
  measurementsVisible_ = lParam != 0;
  if (!measurementsVisible_) CancelDrawing();
  Draw();
  return 0;
}

LResult StackEngine::OnCancelMeasurement(uint32_t, WParam, LParam) {
  CancelDrawing();
  return 0;
}

LResult StackEngine::OnMagnifierZoom(uint32_t, WParam, LParam lParam) {
  if (lParam >= 10 && lParam <= 10000) magnifierZoom_ = double(lParam);
  return 0;
}

LResult StackEngine::OnMagnifierSize(uint32_t, WParam, LParam lParam) {
  if (lParam >= 16 && lParam <= 2048) lensSize_ = int(lParam);
  return 0;
}

LResult StackEngine::OnMagnifierShape(uint32_t, WParam, LParam lParam) {
  lensShape_ = lParam != 0 ? 1 : 0;
  return 0;
}

LResult StackEngine::OnMagnifierOptimized(uint32_t, WParam, LParam lParam) {
  lensOptimized_ = lParam != 0;
  return 0;
}

LResult StackEngine::OnShowMarkedOnly(uint32_t, WParam, LParam) {
  ShowMarkedOnly(true);
  return 0;
}

LResult StackEngine::OnShowAll(uint32_t, WParam, LParam) {
  ShowMarkedOnly(false);
  return 0;
}

LResult StackEngine::OnToggleMark(uint32_t, WParam, LParam lParam) {
  ToggleMarkAt(msg::PointX(lParam), msg::PointY(lParam));
  return 0;
}

LResult StackEngine::OnReleaseMarks(uint32_t, WParam, LParam) {
  ReleaseMarks();
  return 0;
}

LResult StackEngine::OnLockAtPoint(uint32_t, WParam, LParam lParam) {
  LockAt(msg::PointX(lParam), msg::PointY(lParam));
  return 0;
}

LResult StackEngine::OnReleaseLocks(uint32_t, WParam, LParam) {
  for (Measurement& m : measurements_) m.Locked = false;
  Draw();
  return 0;
}

LResult StackEngine::OnKeyImageRequest(uint32_t, WParam wParam, LParam lParam) {
  SendKeyImage(platform::WindowHandle(lParam), uint32_t(wParam));
  return 0;
}

LResult StackEngine::OnKeyImageNotification(uint32_t, WParam wParam, LParam lParam) {
  KeyImageNotification(int(wParam), msg::PointX(lParam), msg::PointY(lParam));
  return 0;
}

LResult StackEngine::OnMouseWheel(uint32_t, WParam wParam, LParam) {
  const auto delta = int16_t(uint16_t((wParam >> 16) & 0xFFFF));
  if (delta != 0) GoTo(current_ + (delta > 0 ? -1 : 1), true);
  return 0;
}

LResult StackEngine::OnResetTool(uint32_t, WParam wParam, LParam lParam) {
  // wParam: the pending two-click tool (a polygon), ended by lParam 1; wParam 0: lParam
  // 1 turns the measurement tool on, 0 off (another tool follows with 0x8005).
  dragging_ = false;
  if (wParam != 0) {
    if (lParam != 0 && drawing_ >= 0) FinishDrawing();
  } else {
    CancelDrawing();
    measuring_ = lParam != 0;
    HideLens();
  }
  return 0;
}

LResult StackEngine::OnReset(uint32_t, WParam, LParam lParam) {
  // Reset: the view as it was at the start; the link state goes back to the panel.
  const int columns = view_.MatrixColumns, rows = view_.MatrixRows;
  bool paletteOn = view_.PaletteOn;
  uint8_t palette[3][256];
  std::memcpy(palette, view_.Palette, sizeof palette);
  view_ = ViewState{};
  userPresetInForce_ = -1;
  if (activeState_ != 0) {
    activeState_ = 0;
    Post(msg::kPresentationStateApplied, 0, 0);
  }
  view_.MatrixColumns = columns;
  view_.MatrixRows = rows;
  view_.PaletteOn = paletteOn;
  std::memcpy(view_.Palette, palette, sizeof palette);
  SetDefaultWindow();
  Draw();
  ReportZoom();
  ReportWindow();
  ReportPan();
  Post(msg::kInverse, 0, 0);
  Post(msg::kLinkState, 0, LParam((uint32_t(lParam) & 0xFFFF0000u) | (uint32_t(lParam) & 1u)));
  return 0;
}

// the stack window applies a user preset: lParam its tag
LResult StackEngine::OnApplyUserPreset(uint32_t, WParam, LParam lParam) {
  ApplyUserPreset(int(lParam));
  return 0;
}

LResult StackEngine::OnPresentationStateList(uint32_t, WParam, LParam) {
  SendPresentationStateList();
  return 0;
}

LResult StackEngine::OnApplyPresentationState(uint32_t, WParam, LParam lParam) {
  ApplyPresentationState(uint32_t(lParam));
  return 0;
}

LResult StackEngine::OnAnnotationTextRequest(uint32_t, WParam, LParam lParam) {
  SendAnnotationText(platform::WindowHandle(lParam));
  return 0;
}

// this frame became active
LResult StackEngine::OnFocus(uint32_t, WParam, LParam) {
  SendImagePlane();
  return 0;
}

LResult StackEngine::OnProjectionRecordRequest(uint32_t, WParam wParam, LParam lParam) {
  SendProjectionRecord(wParam, lParam);
  return 0;
}

// 0x80D5: stop the series
LResult StackEngine::OnStopSeries(uint32_t, WParam, LParam) {
  CancelSeries();
  return 0;
}

LResult StackEngine::OnSeriesNextSlice(uint32_t, WParam, LParam) {
  SeriesStep();
  return 0;
}

LResult StackEngine::OnReconstructionDraw(uint32_t, WParam, LParam) {
  if (reconstructionDrawPending_) Draw();  // unless a drawing came in between
  return 0;
}

}  // namespace ORN_engine
