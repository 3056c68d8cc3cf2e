// How the main window calls the image frames' TFrameStackWindow: the frame's own operations
// behind the main window's stack-window interface. The palette keeps to the button's state
// here: the frame's own switch first announces the tool to the main window, which is what
// this call comes from.
#pragma once

#include <concepts>
#include <string>

#include "app/mainwindow/ClientAreaOf.h"
#include "gui/startup/TResourceInitialization.h"
#include "platform/windows/Messages.h"
#include "viewer/stackwindow/TFrameStackWindow.h"

namespace vistrel_main {

template <>
struct TStackWindowOps<TFrameStackWindow> : TStackWindowCommonOps<TFrameStackWindow> {
  using W = TFrameStackWindow;
  // --- Display operations for hanging protocols ---
  static bool WaitForEngine(W* w) { return w->WaitForEngine(); }
  static bool MakeActive(W* w) {
    if (!w->IsActive()) w->Activate(0);
    return w->IsActive();
  }
  static bool SetImageMatrix(W* w, int rows, int columns) { return w->SetImageMatrix(rows, columns); }
  static bool ResetView(W* w) { return w->ResetView(); }
  static bool PlayCine(W* w, int loopMode, int fps) { return w->PlayCine(loopMode, fps); }
  static bool StartMpr(W* w, int kind) { return w->StartMpr(kind); }
  static bool SelectPresentationState(W* w, int32_t number) { return w->SelectPresentationState(number); }
  static bool ClearPresentationState(W* w) { return w->ClearPresentationState(); }
  static bool SelectPaletteColorPreset(W* w, const std::wstring& name) { return w->SelectPaletteColorPreset(name); }
  static bool ResetPaletteColor(W* w) { return w->ResetPaletteColor(); }
  static bool SelectVoiPreset(W* w, const std::wstring& name) { return w->SelectVoiPreset(name); }
  static void SetWindowLevel(W* w, double centre, double width, bool handOn) {
    w->SetWindowLevel(centre, width, handOn);
  }
  static void SetZoomFactor(W* w, double factor, bool handOn) { w->SetZoomFactor(factor, handOn); }
  static void Rotate(W* w, int quarterTurns, bool handOn) { w->Rotate(quarterTurns, handOn); }
  // The frame's own information, inverse, link and flip commands when it has them; until then
  // the same buttons and messages from here.
  template <class F = W>
  static bool ShowInformation(F* w, bool on) {
    if constexpr (requires { { w->SetInfoShown(on) } -> std::convertible_to<bool>; }) {
      return w->SetInfoShown(on);
    } else {
      const bool before = w->tbInfo->Down();
      w->tbInfo->SetDown(on);
      if (w->EngineWindow() != 0)
        platform::PostMessage(w->EngineWindow(), ORN_image::engine_msg::kInformationOverlay, 0, on ? 1 : 0);
      return before != on;
    }
  }
  template <class F = W>
  static bool SetInverseState(F* w, bool on) {
    if constexpr (requires { { w->SetInverse(on) } -> std::convertible_to<bool>; })
      return w->SetInverse(on);
    else
      return w->ApplyInverse(on), true;
  }
  template <class F = W>
  static bool SetLinkedState(F* w, bool on) {
    if constexpr (requires { { w->SetLinked(on) } -> std::convertible_to<bool>; }) {
      return w->SetLinked(on);
    } else {
      if (w->tbMPR->Down()) return false;
      if (w->tbLink->Down() != on) {
        w->tbLink->SetDown(on);
        w->tbLinkClick(nullptr);
      }
      return true;
    }
  }
  template <class F = W>
  static void FlipVertical(F* w, bool handOn) {
    if constexpr (requires { w->FlipVertical(handOn); })
      w->FlipVertical(handOn);
    else
      Flip(w, false, handOn);
  }
  template <class F = W>
  static void FlipHorizontal(F* w, bool handOn) {
    if constexpr (requires { w->FlipHorizontal(handOn); })
      w->FlipHorizontal(handOn);
    else
      Flip(w, true, handOn);
  }
  // A flip goes to the frames linked by spatial transform, or to the frame's own engine.
  static void Flip(W* w, bool horizontal, bool handOn) {
    const auto& linked = horizontal ? w->OnLinkedFlipHorizontal : w->OnLinkedFlipVertical;
    if (w->tbLink->Enabled() && w->tbLink->Down() && w->LinkOptions().LinkBySpatialTransform() && linked) {
      if (handOn)
        linked(w);
      else if (horizontal)
        w->ApplyLinkedFlipHorizontal(w);
      else
        w->ApplyLinkedFlipVertical(w);
    } else if (w->EngineWindow() != 0) {
      namespace msg = ORN_image::engine_msg;
      platform::PostMessage(w->EngineWindow(), horizontal ? msg::kFlipHorizontal : msg::kFlipVertical, 0, 0);
    }
  }

  // The choice lives in the opposite-pan item of the frame's context menu, which its linked pan reads.
  static void SetOppositePan(W* w, bool on) {
    if (TsgStackPopup* menu = w->PopupWrapper()) menu->SetOppositePanChecked(on);
  }
  static void SetInfoShown(W* w, bool on) { w->SetInfoShown(on); }
  static void SetLinked(W* w, bool on) { w->SetLinked(on); }
  static void SetInverse(W* w, bool on) {
    if (w->IsInverse() != on) w->ApplyInverse(on);
  }
  static void SetPaletteColor(W* w, bool on) { w->tbPaletteColor->SetDown(on); }
  static void SetStatisticsOptions(W* w, bool minimum, bool maximum, bool mean, bool deviation) {
    w->SetStatisticsOptions(minimum, maximum, mean, deviation);
  }
  static void SetChronologicalClass(W* w, int value) {
    w->SetOrderValue(uint8_t(value));
    w->RefreshChronologicalOrder();
  }
  static bool GetIdentity(W* w, int& study, int& series, int& stack) {
    if (!w->GetStackNumbers) return false;
    int32_t a = study, b = series, c = stack;
    w->GetStackNumbers(a, b, c);
    study = a, series = b, stack = c;
    return true;
  }
  static void SetEmbeddedObject(W* w, const TEmbeddedObjectTexts& t) {
    auto* d = w->GetEmbeddedObject();
    d->PatientName = t.PatientName;
    d->PatientId = t.PatientID;
    d->AccessionNumber = t.AccessionNumber;
    d->StudyId = t.StudyID;
    d->ModalitiesInStudy = t.Modalities;
    d->SeriesInstanceUid = t.SeriesInstanceUID;
    d->SeriesNumber = t.SeriesNumber;
  }
  static int ImageCount(W* w) { return w->FirstImageCount(); }
};

}  // namespace vistrel_main
