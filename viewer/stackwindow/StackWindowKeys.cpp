// The context menu's opening, the frame's keys, adding and removing key images, and the
// DICOM print and reconstruction-series hand-offs.
#include <algorithm>
#include <cctype>
#include <functional>

#include "platform/com/Library.h"
#include "platform/files/FileAttributes.h"
#include "platform/windows/Messages.h"
#include "viewer/stackwindow/TFrameStackWindow.h"

namespace msg = ORN_image::engine_msg;

std::function<bool(int)>& TFrameStackWindow::KeyHeld() {
  static std::function<bool(int)> held = [](int key) { return GetKeyState(key) < 0; };
  return held;
}

void TFrameStackWindow::pmWorkareaPopupPopup(TObject* Sender) {
  // A real opening takes the point where the menu opens; a programmatic one the point set.
  if (Sender) FPopupScreenPoint = pmWorkareaPopup->PopupPoint;
  FPopupPoint = FWorkArea->ScreenToClient(FPopupScreenPoint);
  int32_t image = trbarNavigator->Position() - 1;
  // The cell under the point counts only while the matrix shows images: with its button up (a
  // stack of one image in a matrix a protocol set) the other cells hold none, and counting them
  // named an image past the stack's end.
  if (ShowsImageMatrix()) {
    const int32_t cellWidth = FWorkArea->Width() / FColumns, cellHeight = FWorkArea->Height() / FRows;
    // A work area smaller than its cells has none under the point: the current image.
    if (cellWidth > 0 && cellHeight > 0 && FPopupPoint.x >= 0 && FPopupPoint.y >= 0)
      image += FPopupPoint.x / cellWidth + FColumns * (FPopupPoint.y / cellHeight);
  }
  SyncContextMenu(image);
}

int32_t& TFrameStackWindow::PresetKeyCounter() {
  static int32_t counter = 1;
  return counter;
}

void TFrameStackWindow::ApplicationEvents1ShortCut(uint16_t key, TShiftState shift, bool& handled) {
  // The keys belong to a stack window's open dialog (this window's or another's).
  if (!FActive || TStackWindowDialog::AnyOpen()) return;
  const bool mpr = tbMPR->Down();
  switch (key) {
    case 27:  // Esc
      if (tbMatrix->Down() && FColumns * FRows > 1) return;
      if (FPendingTwoClickTool != 0) {
        Post(msg::kResetTool, FPendingTwoClickTool, 1);
        Post(msg::kCancelMeasurement, 0, 0);
        FPendingTwoClickTool = 0;
        handled = true;
      } else if (tbMeasurement->Down()) {
        Post(msg::kCancelMeasurement, 0, 0);
        for (TToolButton* b : {tbForward, tbBack})
          if (b->Visible() && !b->Enabled()) b->SetEnabled(true);
        handled = true;
      }
      return;
    case 37:  // Left
    case 38:  // Up
      if (tbNavigator->Visible()) {
        if (KeyHeld()(0x11)) {
          if (tbPrevPage->Enabled()) tbPrevPageClick(tbPrevPage);
        } else if (trbarNavigator->Position() > trbarNavigator->Min()) {
          tbPrevClick(tbPrev);
        } else if (OnStackBefore) {
          OnStackBefore();
        }
      } else if (OnStackBefore) {
        OnStackBefore();
      }
      handled = true;
      return;
    case 39:  // Right
    case 40:  // Down
      if (tbNavigator->Visible()) {
        if (KeyHeld()(0x11)) {
          if (tbNextPage->Enabled()) tbNextPageClick(tbNextPage);
        } else if (trbarNavigator->Position() < trbarNavigator->Max()) {
          tbNextClick(tbNext);
        } else if (OnStackAfter) {
          OnStackAfter();
        }
      } else if (OnStackAfter) {
        OnStackAfter();
      }
      handled = true;
      return;
    case 46:  // Del
      if (tbMeasurement->Down()) {
        Post(msg::kEraseSelectedMeasurement, 0, 0);
        handled = true;
      }
      return;
    case 116:  // F5
      Post(mpr ? msg::kMprFullRangeWindow : msg::kFullRangeWindow, 0, 0);
      ShowWindowLevelHint(L" Full Range ");
      return;
    case 117: {  // F6: the preset at the counter shared by all frames, never the first ("Full Range")
      int32_t& counter = PresetKeyCounter();
      const int32_t count = int32_t(FPresets.size());
      if (counter < 1 || counter >= count) return;
      const VOI_FORM_PRESETS& preset = FPresets[size_t(counter)];
      Post(mpr ? msg::kMprFullRangeWindow : msg::kFullRangeWindow, 0, 0);
      Post(mpr ? msg::kMprWindowLevel : msg::kWindowLevel, 0,
           platform::LParam(msg::PackWindowValues(preset.WindowCenter, preset.WindowWidth)));
      ShowWindowLevelHint(L" Default preset: " + platform::Utf8ToWide(preset.Name) + L" ");
      if (++counter >= count) counter = 1;
      return;
    }
    default: return;
  }
}

void TFrameStackWindow::tbAddKeyImageClick(TObject*) {
  if (FPromptAddKeyImage) {
    // The question goes with its window (an engine that died takes the window): it must not
    // stay over the window that replaces it.
    int answer = IDNO;
    std::function<void()> end;
    const bool stays = RunModalDialog(
        [&] { answer = Application->MessageBox(FMessages[3], FMessages[0], MB_YESNO | MB_ICONQUESTION, &end); },
        [&] {
          if (end) end();
        });
    if (!stays || answer != IDYES) return;
  }
  FSavedCursor = Cursor();
  SetCursor(-11);
  Post(msg::kKeyImageData, 0x02000200, platform::LParam(FWorkArea->Handle()));
}

void TFrameStackWindow::ConfirmKeyImageRemoval(int32_t index) {
  if (!GetImageFile) return;
  auto error = [this](const std::wstring& text) { Application->MessageBox(text, FMessages[2], MB_OK | MB_ICONERROR); };
  System::AnsiString key, file;
  if (!GetImageFile(index, key, file)) {
    error(FMessages[5]);
    return;
  }
  std::string extension;
  if (const size_t dot = file.find_last_of('.'); dot != std::string::npos && file.find('/', dot) == std::string::npos)
    extension = file.substr(dot);
  while (!extension.empty() && std::isspace(static_cast<unsigned char>(extension.back()))) extension.pop_back();
  const uint32_t attributes = platform::GetFileAttributes(file);
  const bool transient = extension == ".ornkitmp" && attributes != platform::kInvalidFileAttributes &&
                         (attributes & platform::attr::Hidden) &&
                         !(attributes & platform::attr::ReadOnly) &&
                         !(attributes & platform::attr::Offline);
  if (!transient) {
    error(FMessages[6]);
    return;
  }
  int answer = IDCANCEL;
  std::function<void()> end;
  const bool stays = RunModalDialog(
      [&] { answer = Application->MessageBox(FMessages[4], FMessages[1], MB_OKCANCEL | MB_ICONQUESTION, &end); },
      [&] {
        if (end) end();
      });
  if (!stays || answer != IDOK) return;
  if (!OnKeepKeyImage || !OnKeepKeyImage(index, false)) error(FMessages[5]);
}

void TFrameStackWindow::tbDicomPrintClick(TObject*) {
  if (OnDicomPrintDialog) OnDicomPrintDialog(this);
}

namespace {
void Hand(TFrameStackWindow* frame, TFrameStackWindow::TDicomPrintCommand command) {
  if (frame->OnDicomPrintCommand) frame->OnDicomPrintCommand(command, frame);
}
}  // namespace

void TFrameStackWindow::OnMenuPrintScreen(TObject*) { Hand(this, TDicomPrintCommand::PrintScreen); }
void TFrameStackWindow::OnMenuShowComposer(TObject*) { Hand(this, TDicomPrintCommand::ShowComposer); }
void TFrameStackWindow::OnMenuAddImage(TObject*) { Hand(this, TDicomPrintCommand::AddImage); }
void TFrameStackWindow::OnMenuAddPage(TObject*) { Hand(this, TDicomPrintCommand::AddPage); }
void TFrameStackWindow::OnMenuAddRange(TObject*) { Hand(this, TDicomPrintCommand::AddRange); }
void TFrameStackWindow::OnMenuAddStack(TObject*) { Hand(this, TDicomPrintCommand::AddStack); }
void TFrameStackWindow::OnMenuMarkFirstImageOfRange(TObject*) { Hand(this, TDicomPrintCommand::MarkFirstOfRange); }

void TFrameStackWindow::OnMenuSecondaryMprSeries(TObject*) {
  int width = 0, height = 0;
  if (!GetSecondaryMprPictureSize || !GetSecondaryMprPictureSize(this, width, height)) return;
  Post(msg::kMprProjection, platform::WParam(PackedPopupPoint()),
       platform::LParam((uint32_t(uint16_t(height)) << 16) | uint16_t(width)));
}
