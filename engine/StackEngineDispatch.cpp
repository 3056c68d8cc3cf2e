// The engine window's message procedure: each message of the window protocol
// (protocol/EngineMessages.h), of Win32 and of the engine's own posts is bound, in one of two
// tables, to the code that serves it. Those served at any time (closing, timers, records, the
// start-up's own steps, pause and resume, size) come first; the requests of the picture find
// nothing to act on before the engine is ready, and while a reconstruction is on it takes the
// messages it handles first.
#include "engine/StackEngine.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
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

// What serves one message of a table, in one of three forms:
// - a handler `On...` of the engine, which gets the message with its parameters and gives the
//   reply;
// - a member that does the work without parameters, such as &StackEngine::Draw: the reply is 0;
// - a lambda (engine e, wParam w, lParam l) that takes the parameters apart for the member doing
//   the work, or sets a field: the reply is 0.
class Serving {
 public:
  using Handler = LResult (StackEngine::*)(uint32_t, WParam, LParam);
  using Work = void (StackEngine::*)();
  using Step = void (*)(StackEngine&, WParam, LParam);

  Serving(Handler handler) : handler_(handler) {}
  Serving(Work work) : work_(work) {}
  template <typename Lambda>
    requires std::is_convertible_v<Lambda, Step>
  Serving(Lambda step) : step_(step) {}

  LResult operator()(StackEngine& engine, uint32_t message, WParam wParam, LParam lParam) const {
    if (handler_) return (engine.*handler_)(message, wParam, lParam);
    if (work_) (engine.*work_)();
    else step_(engine, wParam, lParam);
    return 0;
  }

 private:
  Handler handler_ = nullptr;
  Work work_ = nullptr;
  Step step_ = nullptr;
};

using Table = std::unordered_map<uint32_t, Serving>;

}  // namespace

LResult StackEngine::Procedure(uint32_t message, WParam wParam, LParam lParam) {
  // To serve a new message: its code in protocol/EngineMessages.h and one row in the table for
  // when it is served. The row names the member doing the work, or a short lambda that takes the
  // parameters apart for it (or sets a field); longer work is a handler `On...` below, declared
  // in StackEngine.h, which gives the reply.
  static const Table kAlwaysServed = {
      {platform::kWmClose, [](StackEngine&, WParam, LParam) { platform::PostQuitMessage(0); }},
      {platform::kWmTimer, &StackEngine::OnTimer},
      {platform::kWmCopyData, &StackEngine::OnCopyData},
      {msg::kPrintTransfer, &StackEngine::StopPrint},
      {kReadHeaders, &StackEngine::ReadHeaders},
      {kReadAhead, &StackEngine::OnReadAhead},
      {kFilmNextFrame, &StackEngine::FilmNextFrame},
      {msg::kCancelAviExport, &StackEngine::CancelFilm},
      {msg::kPicture, [](StackEngine& e, WParam, LParam l) { e.SendPicture(platform::WindowHandle(l)); }},
      {msg::kPauseInitialisation, [](StackEngine& e, WParam, LParam) { e.paused_ = true; }},
      // A display switch, not a request: the stack window sends it as soon as it knows the
      // engine's window, often before the stack is read, and the first picture must honour it.
      {msg::kInformationOverlay, [](StackEngine& e, WParam, LParam l) { e.overlay_ = l != 0; e.Draw(); }},
      {msg::kResumeInitialisation, &StackEngine::OnResumeInitialisation},
      {msg::kSize,
       [](StackEngine& e, WParam w, LParam) { e.Resize(int(w & 0xFFFF) + 1, int((w >> 16) & 0xFFFF) + 1); e.Draw(); }},
      {msg::kReinitialise, &StackEngine::Reinitialise},
      // The user presets for the image at lParam, and the one in force, to the window in wParam;
      // answered before readiness too, so that no wait hangs.
      {msg::kIgnoredRecord,
       [](StackEngine& e, WParam w, LParam l) { e.AnswerPresets(platform::WindowHandle(w), int(l)); }},
  };
  static const Table kServedWhenReady = {
      // A repaint of the panel: it may have been resized before this engine's window was known.
      {msg::kPaint, [](StackEngine& e, WParam, LParam) { e.TakePanelSize(); e.Draw(); }},
      {msg::kRedraw, &StackEngine::Draw},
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
      {msg::kCineStarted,
       [](StackEngine& e, WParam, LParam l) {
         e.StartCine(int(l & 0xFFFF), int((l >> 16) & 0xFF), ((l >> 24) & 0xFF) != 0);
       }},
      {msg::kCineStopped, &StackEngine::StopCine},
      {msg::kCineLoop, [](StackEngine& e, WParam, LParam l) { e.cineLoop_ = l != 0; }},
      {msg::kFrameRate, &StackEngine::OnFrameRate},
      {msg::kMouseTool, &StackEngine::OnMouseTool},
      {msg::kWmLButtonDown, &StackEngine::OnLeftButtonDown},
      {msg::kWmMouseMove, &StackEngine::OnMouseMove},
      {msg::kWmLButtonUp, &StackEngine::OnLeftButtonUp},
      {msg::kWmLButtonDblClk, &StackEngine::OnLeftButtonDoubleClick},
      {msg::kEndTool, [](StackEngine& e, WParam, LParam) { e.HideLens(); e.dragging_ = false; }},
      {msg::kMeasurementKind, &StackEngine::OnMeasurementKind},
      {msg::kEraseAllMeasurements, &StackEngine::EraseAll},
      {msg::kEraseSelectedMeasurement, &StackEngine::EraseSelected},
      {msg::kMeasurementsVisible, &StackEngine::OnMeasurementsVisible},
      {msg::kCancelMeasurement, &StackEngine::CancelDrawing},
      {msg::kMagnifierZoom,
       [](StackEngine& e, WParam, LParam l) { if (l >= 10 && l <= 10000) e.magnifierZoom_ = double(l); }},
      {msg::kMagnifierSize, [](StackEngine& e, WParam, LParam l) { if (l >= 16 && l <= 2048) e.lensSize_ = int(l); }},
      {msg::kMagnifierShape, [](StackEngine& e, WParam, LParam l) { e.lensShape_ = l != 0 ? 1 : 0; }},
      {msg::kMagnifierOptimized, [](StackEngine& e, WParam, LParam l) { e.lensOptimized_ = l != 0; }},
      {msg::kShowMarkedOnly, [](StackEngine& e, WParam, LParam) { e.ShowMarkedOnly(true); }},
      {msg::kShowAll, [](StackEngine& e, WParam, LParam) { e.ShowMarkedOnly(false); }},
      {msg::kToggleMark, [](StackEngine& e, WParam, LParam l) { e.ToggleMarkAt(msg::PointX(l), msg::PointY(l)); }},
      {msg::kReleaseMarks, &StackEngine::ReleaseMarks},
      {msg::kLockAtPoint, [](StackEngine& e, WParam, LParam l) { e.LockAt(msg::PointX(l), msg::PointY(l)); }},
      {msg::kReleaseLocks, &StackEngine::OnReleaseLocks},
      {msg::kKeyImageData,
       [](StackEngine& e, WParam w, LParam l) { e.SendKeyImage(platform::WindowHandle(l), uint32_t(w)); }},
      {msg::kKeyImageNotification,
       [](StackEngine& e, WParam w, LParam l) { e.KeyImageNotification(int(w), msg::PointX(l), msg::PointY(l)); }},
      {msg::kWmMouseWheel, &StackEngine::OnMouseWheel},
      {msg::kResetTool, &StackEngine::OnResetTool},
      {msg::kLinkState, &StackEngine::OnReset},
      // The stack window applies a user preset: lParam its tag.
      {msg::kPresetInEffect, [](StackEngine& e, WParam, LParam l) { e.ApplyUserPreset(int(l)); }},
      {msg::kPresentationStateList, &StackEngine::SendPresentationStateList},
      {msg::kPresentationStateApplied,
       [](StackEngine& e, WParam, LParam l) { e.ApplyPresentationState(uint32_t(l)); }},
      {msg::kRequestAnnotationText,
       [](StackEngine& e, WParam, LParam l) { e.SendAnnotationText(platform::WindowHandle(l)); }},
      // This frame became active.
      {msg::kImagePlane, [](StackEngine& e, WParam, LParam) { e.SendImagePlane(); }},
      {msg::kMprProjection, [](StackEngine& e, WParam w, LParam l) { e.SendProjectionRecord(w, l); }},
      {msg::kReconstructionSeriesCreated, &StackEngine::CancelSeries},  // stops the series
      {kSeriesNextSlice, &StackEngine::SeriesStep},
      // The reconstruction's picture, unless a drawing came in between.
      {kReconstructionDraw, [](StackEngine& e, WParam, LParam) { if (e.reconstructionDrawPending_) e.Draw(); }},
  };
  if (const auto row = kAlwaysServed.find(message); row != kAlwaysServed.end())
    return row->second(*this, message, wParam, lParam);
  if (!ready_) return 0;  // requests before readiness find nothing to act on
  if (ReconstructionTakes(message, wParam, lParam)) return 0;
  if (const auto row = kServedWhenReady.find(message); row != kServedWhenReady.end())
    return row->second(*this, message, wParam, lParam);
  return 0;  // every other request: see engine/StackEngine.md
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

LResult StackEngine::OnResumeInitialisation(uint32_t, WParam, LParam) {
  if (paused_) {
    paused_ = false;
    if (!ready_) platform::PostMessage(window_->Handle(), kReadHeaders, 0, 0);
  }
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

LResult StackEngine::OnMeasurementKind(uint32_t, WParam, LParam lParam) {
  if (IsMeasureKind(int(lParam))) {
    CancelDrawing();
    kind_ = int(lParam);
    measuring_ = true;
    HideLens();
  }
  return 0;
}

LResult StackEngine::OnMeasurementsVisible(uint32_t, WParam, LParam lParam) {
  measurementsVisible_ = lParam != 0;
  if (!measurementsVisible_) CancelDrawing();
  Draw();
  return 0;
}

LResult StackEngine::OnReleaseLocks(uint32_t, WParam, LParam) {
  for (Measurement& m : measurements_) m.Locked = false;
  Draw();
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

}  // namespace ORN_engine
