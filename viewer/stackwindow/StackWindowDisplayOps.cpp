// The display operations the main window calls when a hanging protocol lays out, resets,
// plays, reconstructs, colours, windows, zooms or rotates the stack of this frame. They act
// through the same messages and buttons as the user, and answer whether they acted.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "platform/com/Library.h"
#include "platform/text/CForm.h"
#include "platform/windows/Messages.h"
#include "viewer/stackwindow/TFrameStackWindow.h"

namespace msg = ORN_image::engine_msg;

namespace {

// The frame's command handlers (rotate, palette button, window hint, full-range window) are
// used when the frame has them; otherwise the same messages they send go out from here.
template <class F>
void RotateOnce(F& f, bool right, bool handOn) {
  if constexpr (requires { f.RotateRight(handOn); f.RotateLeft(handOn); }) {
    if (right)
      f.RotateRight(handOn);
    else
      f.RotateLeft(handOn);
  } else {
    const bool linked = f.tbLink->Enabled() && f.tbLink->Down() && f.LinkOptions().LinkBySpatialTransform();
    const auto& closure = right ? f.OnLinkedRotateRight : f.OnLinkedRotateLeft;
    if (linked && closure) {
      if (handOn)
        closure(&f);
      else if (right)
        f.ApplyLinkedRotateRight(&f);
      else
        f.ApplyLinkedRotateLeft(&f);
    } else if (f.EngineWindow() != 0) {
      platform::PostMessage(f.EngineWindow(), right ? msg::kRotateRight : msg::kRotateLeft, 0, 0);
    }
  }
}

template <class F>
void ShowLevelHint(F& f, const std::wstring& text) {
  if constexpr (requires { f.ShowWindowLevelHint(text); }) {
    f.ShowWindowLevelHint(text);
  } else {
    platform::KillTimer(f.Handle(), stack_msg::kWindowLevelHintTimer);
    f.lblVOIHint->SetColor(f.pnlTools->Color());
    f.lblVOIHint->SetCaption(text);
    f.lblVOIHint->SetHint(text);
    f.pnlTools->SetHint(text);
    f.lblVOIHint->ShowHint = true;
    f.pnlTools->ShowHint = true;
    if (f.WindowLevelHintDelay() > 0)
      platform::SetTimer(f.Handle(), stack_msg::kWindowLevelHintTimer, uint32_t(f.WindowLevelHintDelay()));
  }
}

template <class F>
void FullRangeWindow(F& f) {
  if constexpr (requires { f.OnMenuVoiFullRange(nullptr); }) {
    f.OnMenuVoiFullRange(nullptr);
  } else {
    if (f.EngineWindow() != 0)
      platform::PostMessage(f.EngineWindow(), f.tbMPR->Down() ? msg::kMprFullRangeWindow : msg::kFullRangeWindow, 0,
                            0);
    ShowLevelHint(f, L" Full Range ");
  }
}

// The palette-colour button's handler after the button changed (no sender: nothing is
// broadcast). Without the handler: what it posts for a button that went up; a button that
// went down has had its table and messages sent by the caller already.
template <class F>
void RunPaletteButton(F& f) {
  if constexpr (requires { f.tbPaletteColorClick(nullptr); }) {
    f.tbPaletteColorClick(nullptr);
  } else if (!f.tbPaletteColor->Down() && f.EngineWindow() != 0) {
    platform::PostMessage(f.EngineWindow(), msg::kPaletteOnOff, 0, 0);
    platform::PostMessage(f.EngineWindow(), msg::kRedraw, 0, 0);
  }
}

// The layout of n images: the nearest square, widened by columns until every image has a
// cell (2 gives 2 x 1, 3 gives 2 x 2, 5 gives 3 x 2, 7 gives 3 x 3, 10 gives 4 x 3).
void NearSquareLayout(int32_t n, int32_t& rows, int32_t& columns) {
  const auto s = int32_t(std::lround(std::sqrt(double(n))));
  rows = columns = s;
  for (int32_t e = n - s * s; e > 0; e -= rows) ++columns;
}

}  // namespace

ORN_gui_impl::TanPaletteColorPresetSet<256>& TFrameStackWindow::DisplayPalettePresets() { return FPalettePresets; }

bool TFrameStackWindow::SetImageMatrix(int32_t rows, int32_t columns) {
  if (columns == 0 || (rows == 0 && FFirstImageCount != 0)) {
    const int32_t n = rows != 0 ? rows : (columns != 0 ? columns : FFirstImageCount);
    // No layout holds fewer than one image: a negative or empty count is refused.
    if (n < 1) return false;
    NearSquareLayout(n, rows, columns);
  }
  return ApplyImageMatrix(rows, columns);
}

bool TFrameStackWindow::ApplyImageMatrix(int32_t rows, int32_t columns) {
  tbMPR->SetDown(false);
  LeaveReconstructionMode();
  if (FEngineWindow == 0 || rows < 1 || columns < 1) return false;
  const bool single = rows == 1 && columns == 1;
  if (!(tbMatrix->Visible() && tbMatrix->Enabled()) && !single) return false;
  FColumns = columns;
  FRows = rows;
  tbMatrix->SetHint(L"matrix:" + std::to_wstring(columns) + L"x" + std::to_wstring(rows));
  tbMatrix->SetDown(FImageCount > 1);
  if (tbMatrix->Down()) FMatrixSet = true;
  Post(msg::kMatrix, 0, platform::LParam(columns & 0xFFFF) | (platform::LParam(rows & 0xFFFF) << 16));
  return true;
}

bool TFrameStackWindow::ResetView() {
  if (FEngineWindow == 0) return false;
  tbMPR->SetDown(false);
  LeaveReconstructionMode();
  StopPlayback();
  FCineStopped = true;
  tbMatrix->SetDown(false);
  FColumns = FRows = 1;
  Post(msg::kMatrix, 0, 0x10001);
  FMatrixSet = false;
  return true;
}

bool TFrameStackWindow::PlayCine(int32_t loopMode, int32_t framesPerSecond) {
  if ((tbMPR->Down() && tbMPR->Visible()) || FImageCount < 2) return false;
  StopPlayback();
  FCineDirection = 0;
  if (framesPerSecond > 0) UpDownFPS->SetPosition(framesPerSecond);
  tbLoot->SetDown(loopMode == 0 || loopMode == 1);
  tbForward->SetDown(true);
  tbForwardClick(nullptr);
  FCineStopped = false;
  FCinePaused = false;
  return true;
}

bool TFrameStackWindow::StartMpr(int32_t kind) {
  const TStackWindowLife::Watch alive = FLife.Watcher();
  // Bounded: the engine's death, the frame's destruction or the time bound ends the wait.
  if (!WaitUntil([this] { return FInitComplete.load() != 0; }) || !alive.Alive()) return false;
  if (FEngineWindow == 0) return false;
  // A stack that cannot show a reconstruction answers no: answered yes without acting, the
  // hanging protocol took a reconstruction for shown that never was.
  if (!tbMPR->Enabled() || !tbMPR->Visible()) return false;
  StopPlayback();
  FCineStopped = true;
  tbMPR->SetDown(true);
  EnterReconstructionMode();
  const uint32_t message = kind == 1   ? msg::kStartReconstruction1
                           : kind == 2 ? msg::kStartReconstruction2
                           : kind == 3 ? msg::kStartReconstruction3
                                       : msg::kStartReconstructionOther;
  Post(message);
  return true;
}

bool TFrameStackWindow::ApplyChosenPresentationState(const std::function<int()>& choose) {
  // A stack without presentation states (button hidden) answers no: answered yes without
  // acting, the hanging protocol took a state for applied that never was.
  if (FEngineWindow == 0 || !tbPS->Visible()) return false;
  // The list may still be on its way; a refused list hides the button and ends the wait.
  const TStackWindowLife::Watch alive = FLife.Watcher();
  WaitUntil([this] { return !FPresentationStatesPending || !tbPS->Visible(); });
  if (!alive.Alive() || !tbPS->Visible()) return false;
  const int index = choose();
  if (index < 0) return false;
  tbPS->SetDown(index > 0);
  Post(msg::kPresentationStateApplied, 0, index);
  return true;
}

bool TFrameStackWindow::SelectPresentationState(const std::wstring& name) {
  return ApplyChosenPresentationState([&] {
    int index = -1;
    if (OnSelectPresentationStateItem) {
      index = OnSelectPresentationStateItem(name);
    } else {
      [&](auto& self) {
        if constexpr (requires { self.PopupWrapper()->SelectPresentationStateItem(name.c_str()); })
          if (self.PopupWrapper()) index = self.PopupWrapper()->SelectPresentationStateItem(name.c_str());
      }(*this);
    }
    return index;
  });
}

// The hanging-protocol engine names a state by its number in the list (its interface hands
// no name).
bool TFrameStackWindow::SelectPresentationState(int32_t number) {
  return ApplyChosenPresentationState([&] {
    // The menu's items carry their list entry as tag (the original item is 0).
    const TsgStackPopup* menu = PopupWrapper();
    if (!menu || number < 0) return -1;
    const auto& items = menu->PresentationStateItems();
    const bool listed = std::any_of(items.begin(), items.end(), [&](auto* item) { return item->Tag == number; });
    if (!listed) return -1;
    for (auto* item : items) item->SetChecked(item->Tag == number);
    return int(number);
  });
}

bool TFrameStackWindow::ClearPresentationState() {
  if (FEngineWindow == 0) return false;
  if (tbPS->Visible() && tbPS->Enabled()) {
    tbPS->SetDown(false);
    Post(msg::kPresentationStateApplied, 0, 0);
  }
  return true;
}

bool TFrameStackWindow::SelectPaletteColorPreset(const std::wstring& name) {
  auto& presets = DisplayPalettePresets();
  const bool loaded = presets.IsLoaded() || presets.LoadFromFile(platform::ProgramFolder() + kPaletteColorPresetsFileName);
  if (!loaded) return false;
  const uint32_t count = presets.GetCount();
  if (!name.empty()) {
    // The names in the file are UTF-8, as the menu shows them.
    const std::string wanted = platform::WideToUtf8(name);
    FPaletteOptions.PresetIndex = -1;
    for (uint32_t i = 0; i < count; ++i) {
      const std::string own = presets.GetAt(i).GetName();
      if (!own.empty() && own == wanted) {
        FPaletteOptions.PresetIndex = int32_t(i);
        break;
      }
    }
  }
  if (FPaletteOptions.PresetIndex < 0) {
    if (!FPaletteOptions.PresetName.empty()) {
      const std::string configured = FPaletteOptions.PresetName.c_str();
      for (uint32_t i = 0; i < count; ++i) {
        const std::string own = presets.GetAt(i).GetName();
        if (platform::SameAsciiText(own, configured)) {
          FPaletteOptions.DefaultPresetIndex = int32_t(i);
          break;
        }
      }
    } else {
      FPaletteOptions.PresetName = presets.GetAt(0).GetName();
      FPaletteOptions.DefaultPresetIndex = 0;
    }
    FPaletteOptions.PresetIndex = FPaletteOptions.DefaultPresetIndex;
  }
  // A configured index outside the file's presets names no preset: reading it would throw an
  // out-of-range error out of the display operation.
  if (FPaletteOptions.PresetIndex < 0 || uint32_t(FPaletteOptions.PresetIndex) >= count) {
    FPaletteOptions.PresetIndex = -1;
    return false;
  }
  if (FEngineWindow != 0) {
    std::vector<uint8_t> table = PaletteColorBlock(presets.GetAt(uint32_t(FPaletteOptions.PresetIndex)));
    platform::CopyDataStruct record{msg::kPalette, uint32_t(table.size()), table.data()};
    platform::SendMessage(FEngineWindow, platform::kWmCopyData, platform::WParam(Handle()),
                          reinterpret_cast<platform::LParam>(&record));
  }
  Post(msg::kPaletteOnOff, 0, platform::LParam(FWorkArea->Handle()));
  Post(msg::kRedraw);
  FPaletteOptions.On = true;
  tbPaletteColor->SetDown(true);
  RunPaletteButton(*this);
  return true;
}

bool TFrameStackWindow::ResetPaletteColor() {
  if (FEngineWindow == 0) return false;
  FPaletteOptions.On = false;
  tbPaletteColor->SetDown(false);
  RunPaletteButton(*this);
  return true;
}

bool TFrameStackWindow::SelectVoiPreset(const std::wstring& name) {
  if (!name.empty()) {
    for (const VOI_FORM_PRESETS& preset : FPresets) {
      // The names in the presets file are UTF-8, as the menu shows them.
      if (platform::Utf8ToWide(preset.Name) != name || preset.WindowWidth <= 1) continue;
      const bool mpr = tbMPR->Down();
      Post(mpr ? msg::kMprFullRangeWindow : msg::kFullRangeWindow);
      Post(mpr ? msg::kMprWindowLevel : msg::kWindowLevel, 0,
           msg::PackWindowValues(preset.WindowCenter, preset.WindowWidth));
      ShowLevelHint(*this, L" Default preset: " + name + L" ");
      return true;
    }
  }
  // No preset of that name: the full-range window.
  FullRangeWindow(*this);
  return true;
}

void TFrameStackWindow::SetZoomFactor(double factor, bool linkSource) {
  if (tbMPR->Down()) return;
  FZoomKnown = linkSource;
  if (factor > 0)
    Post(msg::kZoom, 0, platform::LParam(std::llround(factor * msg::kFixedPoint)));
  else
    Post(msg::kZoomToFit);
}

void TFrameStackWindow::SetWindowLevel(double centre, double width, bool linkSource) {
  if (tbMPR->Down() || !(width > 0)) return;
  FWindowKnown = linkSource;
  // Rounded and clamped into the 16-bit fields, never wrapped.
  Post(msg::kWindowLevel, 0, msg::PackWindowValues(centre, width));
}

void TFrameStackWindow::Rotate(int32_t count, bool handOn) {
  // Four quarter turns leave the picture as it was: a huge count never floods the engine.
  count %= 4;
  for (int32_t i = 0; i < count; ++i) RotateOnce(*this, true, handOn);
  for (int32_t i = 0; i > count; --i) RotateOnce(*this, false, handOn);
}
