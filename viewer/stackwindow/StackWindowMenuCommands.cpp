// The context menu's commands: what each of the wrapper's events does to the engine, the tool
// buttons, the main window and linked frames; the marks, the palette table, the window/level
// hint, the matrix chooser and the image under a work-area point.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gui/startup/ColorsAndFonts.h"
#include "gui/startup/TResourceInitialization.h"
#include "platform/com/Library.h"
#include "platform/text/CForm.h"
#include "platform/windows/Messages.h"
#include "viewer/matrix/TMatrixControl.h"
#include "viewer/stackwindow/TFrameStackWindow.h"
#include "viewer/stackwindow/Utf16Field.h"

namespace msg = ORN_image::engine_msg;

namespace {

// Turns the context menu's events into engine messages, notices to the main window and calls of
// the tool buttons' own click handlers. WireContextMenu connects the events and BuildCommands the
// buttons, keys and header mouse. Handlers that need their menu item get it through ItemOf, whose
// cast gives null for any other sender, and then do nothing. Commands tied to a place use
// FPopupPoint in work-area coordinates or FPopupScreenPoint on the screen, which
// pmWorkareaPopupPopup keeps in step. Dialogs run through RunModalDialog, and after it returns
// false the frame's members must not be touched.
TTntMenuItem* ItemOf(TObject* sender) { return dynamic_cast<TTntMenuItem*>(sender); }

std::wstring Widen(const std::string& text) { return platform::Utf8ToWide(text); }

// One row ties a menu item to what choosing it sets. The item text must equal the menu item's Name
// exactly, or OnMenuMeasurementType finds no row and sends nothing. The code goes to both the
// engine and the main window, so it is a shared value and not the row's place in the table.
struct MeasurementType {
  const char* item;
  const wchar_t* hint;
  int cursor;
  int32_t code;
};
constexpr MeasurementType kMeasurementTypes[] = {
    {"imMeasurementDistance", L"measurement:distance", 5, 0},
    {"imMeasurementArrow", L"measurement:arrow", 28, 9},
    {"imMeasurementDensity", L"measurement:density", 31, 6},
    {"imMeasurementAngle", L"measurement:angle", 4, 3},
    {"imMeasurementAngleBtLines", L"measurement:angle between lines", 3, 4},
    {"imMeasurementEllipse", L"measurement:elliptical area", 2, 1},
    {"imMeasurementRectangle", L"measurement:rectangular area", 1, 2},
    {"imMeasurementText", L"measurement:text", 29, 8},
    {"imMeasurementCallout", L"measurement:callout", 30, 7},
    {"imMeasurementPolygon", L"measurement:polygon", 32, 10},
};

// Here the message itself carries the choice and goes out without parameters, so a new projection
// needs its own message as well as a row.
struct Projection {
  const char* item;
  const wchar_t* hint;
  uint32_t message;
};
constexpr Projection kProjections[] = {
    {"imMPRAverage", L"reconstruction:average", msg::kProjectionAverage},
    {"imMPRAverageWeighted", L"reconstruction:weighted average", msg::kProjectionWeightedAverage},
    {"imMPRMIP", L"reconstruction:MIP", msg::kProjectionMaximum},
    {"imMPRMIPWeighted", L"reconstruction:MIP weighted", msg::kProjectionWeightedMaximum},
};

}  // namespace

// ---- Construction of the commands: the context menu's events, the buttons, the keys ----

void TFrameStackWindow::WireContextMenu() {
  // The wrapper is dereferenced at once, so it must exist before this is called.
  TsgStackPopup& m = *FPopupWrapper;
  // Turns a member function into a callback that holds a bare pointer to this frame, so the
  // wrapper must not raise an event once the frame is gone. It fits only handlers that take a
  // single TObject*; events with other parameters get their own lambda below.
  auto bind = [this](void (TFrameStackWindow::*handler)(TObject*)) {
    return [this, handler](TObject* sender) { (this->*handler)(sender); };
  };
  m.OnMenuLink = bind(&TFrameStackWindow::OnMenuLink);
  m.OnMenuZoom = bind(&TFrameStackWindow::OnMenuZoom);
  m.OnMenuOppositePan = [this](bool checked) { OnMenuOppositePan(checked); };
  m.OnMenuMagnifier = bind(&TFrameStackWindow::OnMenuMagnifier);
  m.OnMenuMeasurementType = bind(&TFrameStackWindow::OnMenuMeasurementType);
  m.OnMenuMeasurementHide = bind(&TFrameStackWindow::OnMenuMeasurementHide);
  m.OnMenuMeasurementErase = bind(&TFrameStackWindow::OnMenuMeasurementErase);
  m.OnMenuMeasurementEraseAll = bind(&TFrameStackWindow::OnMenuMeasurementEraseAll);
  m.OnMenuCalibrate = bind(&TFrameStackWindow::OnMenuCalibrate);
  m.OnMenuEditText = bind(&TFrameStackWindow::OnMenuEditText);
  m.OnMenuStatistics = [this](bool a, bool b, bool c, bool d) { OnMenuStatistics(a, b, c, d); };
  m.OnMenuMpr = bind(&TFrameStackWindow::OnMenuMpr);
  m.OnMenuMprThickness = bind(&TFrameStackWindow::OnMenuMprThickness);
  m.OnMenuMprPosition = bind(&TFrameStackWindow::OnMenuMprPosition);
  m.OnMenuMprSlabPointing = bind(&TFrameStackWindow::OnMenuMprSlabPointing);
  m.OnMenuMprProjection = bind(&TFrameStackWindow::OnMenuMprProjection);
  m.OnMenuToolMode = bind(&TFrameStackWindow::OnMenuToolMode);
  m.OnMenuRotateFlip = bind(&TFrameStackWindow::OnMenuRotateFlip);
  m.OnMenuMatrix = bind(&TFrameStackWindow::OnMenuMatrix);
  m.OnMenuLocks = bind(&TFrameStackWindow::OnMenuLocks);
  m.OnMenuMarks = bind(&TFrameStackWindow::OnMenuMarks);
  m.OnMenuSetLossless = bind(&TFrameStackWindow::OnMenuSetLossless);
  m.OnMenuLossyAll = bind(&TFrameStackWindow::OnMenuLossyAll);
  m.OnMenuLossyStudy = bind(&TFrameStackWindow::OnMenuLossyStudy);
  m.OnMenuLossyStack = bind(&TFrameStackWindow::OnMenuLossyStack);
  m.OnMenuAddKeyImage = bind(&TFrameStackWindow::OnMenuAddKeyImage);
  m.OnMenuRemoveKeyImage = bind(&TFrameStackWindow::OnMenuRemoveKeyImage);
  m.OnMenuPresentationState = bind(&TFrameStackWindow::OnMenuPresentationState);
  m.OnMenuPresentationStateOriginal = bind(&TFrameStackWindow::OnMenuPresentationStateOriginal);
  m.OnMenuVoiUserPreset = bind(&TFrameStackWindow::OnMenuVoiUserPreset);
  m.OnMenuVoiDefaultPreset = bind(&TFrameStackWindow::OnMenuVoiDefaultPreset);
  m.OnMenuVoiFullRange = bind(&TFrameStackWindow::OnMenuVoiFullRange);
  m.OnMenuPalettePreset = bind(&TFrameStackWindow::OnMenuPalettePreset);
  m.OnMenuPrintScreen = bind(&TFrameStackWindow::OnMenuPrintScreen);
  m.OnMenuShowComposer = bind(&TFrameStackWindow::OnMenuShowComposer);
  m.OnMenuAddImage = bind(&TFrameStackWindow::OnMenuAddImage);
  m.OnMenuAddPage = bind(&TFrameStackWindow::OnMenuAddPage);
  m.OnMenuAddRange = bind(&TFrameStackWindow::OnMenuAddRange);
  m.OnMenuAddStack = bind(&TFrameStackWindow::OnMenuAddStack);
  m.OnMenuMarkFirstImageOfRange = bind(&TFrameStackWindow::OnMenuMarkFirstImageOfRange);
  m.OnMenuSecondaryMprSeries = bind(&TFrameStackWindow::OnMenuSecondaryMprSeries);
  m.OnMenuMeasureItem = [this](TObject* s, TCanvas* c, int& w, int& h) { OnMenuMeasureItem(s, c, w, h); };
  m.OnMenuDrawItem = [this](TObject* s, TCanvas* c, const TRect& r, TOwnerDrawState st) { OnMenuDrawItem(s, c, r, st); };
  pmWorkareaPopup->OnPopup = [this](TObject* s) { pmWorkareaPopupPopup(s); };
}

void TFrameStackWindow::BuildCommands() {
  WireContextMenu();
  FPopupWrapper->BuildMenu();
  ApplicationEvents1 = new TApplicationEvents(this);
  ApplicationEvents1->SetName("ApplicationEvents1");
  // RunModalDialog takes this handler off while a dialog is open and puts the saved copy back, so
  // a handler assigned here during a dialog would be overwritten.
  ApplicationEvents1->OnShortCut = [this](uint16_t key, TShiftState shift, bool& handled) {
    ApplicationEvents1ShortCut(key, shift, handled);
  };
  tbRotateLeft->OnClick = [this](TObject* s) { tbRotateLeftClick(s); };
  tbRotateRight->OnClick = [this](TObject* s) { tbRotateRightClick(s); };
  tbFlipHorizontal->OnClick = [this](TObject* s) { tbFlipHorizontalClick(s); };
  tbFlipVertical->OnClick = [this](TObject* s) { tbFlipVerticalClick(s); };
  tbBlending->OnClick = [this](TObject* s) { tbBlendingClick(s); };
  tbPS->OnClick = [this](TObject* s) { tbPSClick(s); };
  tbInfo->OnClick = [this](TObject* s) { tbInfoClick(s); };
  tbPaletteColor->OnClick = [this](TObject* s) { tbPaletteColorClick(s); };
  tbAddKeyImage->OnClick = [this](TObject* s) { tbAddKeyImageClick(s); };
  tbDicomPrint->OnClick = [this](TObject* s) { tbDicomPrintClick(s); };
  tbExportAVI->OnClick = [this](TObject* s) { tbExportAVIClick(s); };
  tbExportBMP->OnClick = [this](TObject* s) { tbExportBMPClick(s); };
  tbPrint->OnClick = [this](TObject* s) { tbPrintClick(s); };
  // Created without an owner because the unique_ptr frees it; an owner would free it a second
  // time.
  dlgPrint = std::make_unique<TPrintDialog>(nullptr);
  tbDICOMInfoGrid->OnClick = [this](TObject* s) { tbDICOMInfoGridClick(s); };
  pbChronologicalOrder->OnPaint = [this](TObject* s) { pbChronologicalOrderPaint(s); };
  pnlBase->OnResize = [this](TObject* s) { pnlBaseResize(s); };
  sptDICOMInfoGrid->SetAlign(alBottom);
  sptDICOMInfoGrid->SetHeight(5);
  sptDICOMInfoGrid->MinSize = 95;
  sptDICOMInfoGrid->OnMoved = [this](TObject* s) { sptDICOMInfoGridMoved(s); };
  psTools->OnResize = [this](TObject* s) { psToolsResize(s); };
  UpDownFPS->OnChangingEx = [this](TObject*, bool& allow, int value, TUpDownDirection d) {
    UpDownFPSChangingEx(allow, value, d);
  };
  pnlTop->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState, int x, int y) {
    // Comes before the button test, so a right click on the header also activates the frame.
    Activate(0);
    if (b == mbRight) {
      // The header's context request: the cell chooser instead of a menu.
      bool handled = false;
      pnlTopContextPopup(TPoint{x, y}, handled);
      return;
    }
    pnlTopMouseDown(b, x, y);
  };
  pnlTop->OnMouseMove = [this](TObject*, TShiftState s, int x, int y) { pnlTopMouseMove(s, x, y); };
  pnlTop->OnMouseUp = [this](TObject*, TMouseButton b, TShiftState, int x, int y) { pnlTopMouseUp(b, x, y); };
}

// Puts y in the upper and x in the lower 16 bits: the point (300, 200) gives 0x00C8012C. The casts
// to uint16_t keep the sign bits of a negative x from overwriting y.
platform::LParam TFrameStackWindow::PackedPopupPoint() const {
  return platform::LParam((uint32_t(uint16_t(FPopupPoint.y)) << 16) | uint16_t(FPopupPoint.x));
}

// Calls run, which must block until its dialog closes, and hands end to TStackWindowDialog as the
// means to close that dialog from outside. True means the window is still there and the caller may
// go on. After false the caller has to return at once without reading or writing the frame's
// fields, and the key handler stays off.
bool TFrameStackWindow::RunModalDialog(const std::function<void()>& run, std::function<void()> end) {
  // Every application-wide key handler (the main window's, each frame's) leaves the keys to
  // the dialog while it is open; the frame's own handler is also off and comes back however the
  // dialog ends, unless the window went meanwhile (then its objects are only kept, not used).
  TStackWindowDialog dialog(FLife, std::move(end));
  TApplicationEvents* events = ApplicationEvents1;
  const TShortCutEvent saved = events ? events->OnShortCut : TShortCutEvent();
  if (events) events->OnShortCut = nullptr;
  run();
  if (!dialog.WindowAlive()) return false;
  if (events) events->OnShortCut = saved;
  return true;
}

// ---- Link, zoom, pan, magnifier ----

void TFrameStackWindow::OnMenuLink(TObject* item) {
  if (!ItemOf(item)) return;
  // True when the cine was running on entry, so it is resumed at the end only if this method
  // stopped it.
  const bool paused = !FCineStopped && !FCinePaused;
  PauseCine();
  // Taken after the pause, so the values all come from a frame that is no longer moving on.
  KeepLinkedView();
  tbLink->SetHint(MenuLinkHint());
  // With the button up, the new choice changes only the hint, and the main window is told nothing.
  if (tbLink->Down()) PostToMain(stack_msg::kToolSwitch, platform::WParam(FLinkOptions.Automated()), tool_code::kLinkAutomated);
  if (paused) ResumeCine();
}

void TFrameStackWindow::OnMenuZoom(TObject* item) {
  TTntMenuItem* i = ItemOf(item);
  if (!i) return;
  // A positive Tag is a percentage: 150 posts 15000, on the scale where ApplyLinkedZoom posts 1000
  // for a zoom of 0.1, so a zoom of 1.5. A Tag of 0 or less asks for zoom to fit, which has its
  // own message in reconstruction mode.
  if (i->Tag > 0)
    Post(msg::kZoom, 0, platform::LParam(std::llround(double(i->Tag) * 100)));
  else
    Post(ReconstructionMode() ? msg::kMprZoomToFit : msg::kZoomToFit, 0, 0);
}

// The flag sits above the low 16 bits and the tool code in them, so a checked item sends 0x10000
// plus the code. Nothing is stored in the frame: ApplyLinkedPan reads the item's check mark from
// the menu when a step arrives.
void TFrameStackWindow::OnMenuOppositePan(bool checked) {
  PostToMain(stack_msg::kToolSwitch, platform::WParam(Handle()),
             (platform::LParam(checked ? 1 : 0) << 16) + tool_code::kPositionRelayLinked);
}

void TFrameStackWindow::OnMenuMagnifier(TObject* item) {
  if (!ItemOf(item)) return;
  // Rounded once, so the hint and the engine get the same whole number: 149.6 gives 150 in both.
  const long zoom = std::lround(FMagnifierOptions.GetZoom());
  tbMagnifier->SetHint(L"magnifier:" + std::to_wstring(zoom) + L"%");
  // With the tool off, the choice stays in FMagnifierOptions and in the hint, and the engine hears
  // nothing yet.
  if (!tbMagnifier->Down()) return;
  Post(msg::kMagnifierSize, 0, FMagnifierOptions.GetSize());
  Post(msg::kMagnifierShape, 0, FMagnifierOptions.GetShape());
  Post(msg::kMagnifierOptimized, 0, FMagnifierOptions.IsOptimized() ? 1 : 0);
  Post(msg::kMagnifierZoom, 0, zoom);
}

// ---- Measurements ----

void TFrameStackWindow::OnMenuMeasurementType(TObject* item) {
  TTntMenuItem* i = ItemOf(item);
  if (!i) return;
  if (i->Checked()) {
    // A checked item whose name is not in the table leaves the hint, the cursor and the engine's
    // kind as they were.
    for (const MeasurementType& t : kMeasurementTypes) {
      if (i->Name() != t.item) continue;
      tbMeasurement->SetHint(t.hint);
      SetWorkAreaCursor(t.cursor);
      Post(msg::kMeasurementKind, 0, t.code);
      PostToMain(stack_msg::kMeasurementKind, platform::WParam(Handle()), t.code);
      break;
    }
  } else {
    tbMeasurement->SetHint(L"measurement");
  }
  // Read back from the work area, so it has to stay below SetWorkAreaCursor to pick up the cursor
  // of the new kind.
  FMeasurementCursor = uint8_t(FWorkArea->Cursor());
  // Otherwise Esc would still reset the two-click tool that was pending before this choice, as
  // ApplicationEvents1ShortCut does while this value is not 0.
  FPendingTwoClickTool = 0;
}

void TFrameStackWindow::OnMenuMeasurementHide(TObject* item) {
  TTntMenuItem* i = ItemOf(item);
  if (!i) return;
  // A checked item means hidden, so the visible flag sent is its opposite.
  Post(msg::kMeasurementsVisible, 0, i->Checked() ? 0 : 1);
  tbMeasurement->SetHint(i->Checked() ? L"measurement:hidden" : L"measurement");
}

void TFrameStackWindow::OnMenuMeasurementErase(TObject*) { Post(msg::kEraseSelectedMeasurement, 0, 0); }

void TFrameStackWindow::OnMenuMeasurementEraseAll(TObject*) { Post(msg::kEraseAllMeasurements, 0, 0); }

void TFrameStackWindow::OnMenuCalibrate(TObject*) {
  const TPoint at = FPopupScreenPoint;
  double value = 0;
  // The value is written by the first lambda while the dialog runs. The second cancels the dialog
  // if it must close early; in that case FCalibration may have gone with the window, so not even
  // IsCancelled may be asked.
  if (!RunModalDialog([&] { value = FCalibration.Execute(at.x, at.y, 0.0); }, [this] { FCalibration.Cancel(); }))
    return;
  if (FCalibration.IsCancelled()) return;
  const CalibrationForEngine sent = ConvertCalibration(value, FCalibration.GetUnit());
  // Starts zeroed, so the part of the unit field that a short name does not fill holds no stray
  // stack bytes when the whole record is sent.
  msg::CalibrationRecord record{};
  record.Value = sent.value;
  // A unit name longer than the field is cut at a character, keeping the terminating zero.
  CopyUtf16Field(record.Unit, Widen(sent.unit));
  if (FEngineWindow == 0) return;
  platform::CopyDataStruct data{msg::kCalibration, sizeof(record), &record};
  // Sent and not posted: the record lives on this stack, and WM_COPYDATA data is valid only until
  // the call returns.
  platform::SendMessage(FEngineWindow, platform::kWmCopyData, platform::WParam(FWorkArea ? FWorkArea->Handle() : 0),
                        reinterpret_cast<platform::LParam>(&data));
}

void TFrameStackWindow::OnMenuEditText(TObject*) {
  // Tested before the dialog opens, because the editor is handed the engine's window.
  if (FEngineWindow == 0) return;
  const TPoint at = FPopupScreenPoint;
  System::WideString text;
  if (!RunModalDialog([&] { text = FAnnotationEditor.EditAt(at.x, at.y, FEngineWindow); },
                      [this] { FAnnotationEditor.Cancel(); }))
    return;
  // Only an accepted edit that left the text empty erases the annotation.
  if (FAnnotationEditor.ShouldEraseAfterEdit(text)) Post(msg::kEraseSelectedMeasurement, 0, 0);
}

void TFrameStackWindow::OnMenuStatistics(bool minimum, bool maximum, bool mean, bool deviation) {
  // The four fields are set before SendStatistics, which takes no arguments and so cannot be told
  // the new choice in any other way.
  FStatistics.ShowMinimum = minimum;
  FStatistics.ShowMaximum = maximum;
  FStatistics.ShowMean = mean;
  FStatistics.ShowDeviation = deviation;
  // One bit for each value: minimum and mean give 1 + 4 = 5, which then travels above the low 16
  // bits that hold the tool code.
  const int32_t flags = (minimum ? 1 : 0) | (maximum ? 2 : 0) | (mean ? 4 : 0) | (deviation ? 8 : 0);
  PostToMain(stack_msg::kToolSwitch, platform::WParam(Handle()), (platform::LParam(flags) << 16) + tool_code::kStatistics);
  SendStatistics();
}

// ---- Reconstruction ----

void TFrameStackWindow::OnMenuMpr(TObject* item) {
  TTntMenuItem* i = ItemOf(item);
  if (!i) return;
  // The button takes the item's state first, and its click handler is then called directly, so the
  // menu and the toolbar follow the same path.
  tbMPR->SetDown(i->Checked());
  tbMPRClick(tbMPR);
}

void TFrameStackWindow::OnMenuMprThickness(TObject*) {
  // Pressed whatever its state was, so choosing the item again does not switch the tool off. The
  // position and slab pointing commands below do the same.
  tbThickness->SetDown(true);
  tbThicknessClick(tbThickness);
}

void TFrameStackWindow::OnMenuMprPosition(TObject*) {
  tbPosition->SetDown(true);
  tbPositionClick(tbPosition);
}

void TFrameStackWindow::OnMenuMprSlabPointing(TObject*) {
  tbSlabPointing->SetDown(true);
  tbSlabPointingClick(tbSlabPointing);
}

void TFrameStackWindow::OnMenuMprProjection(TObject* item) {
  TTntMenuItem* i = ItemOf(item);
  if (!i) return;
  // The first matching name ends the search; an unknown name changes neither the hint nor the
  // engine. The item's check mark plays no part, unlike with the measurement kinds.
  for (const Projection& p : kProjections) {
    if (i->Name() != p.item) continue;
    tbMPR->SetHint(p.hint);
    Post(p.message, 0, 0);
    return;
  }
}

// ---- Tool modes, rotate and flip, matrix ----

void TFrameStackWindow::OnMenuToolMode(TObject* item) {
  TTntMenuItem* i = ItemOf(item);
  if (!i) return;
  const std::string& name = i->Name();
  // Pairs each item with its button and click handler. The buttons belong to this frame, so the
  // table is filled on each call and cannot be a shared constant like the two at the top of the
  // file.
  const std::pair<const char*, std::pair<TToolButton*, void (TFrameStackWindow::*)(TObject*)>> tools[] = {
      {"imVOIMode", {tbVOI, &TFrameStackWindow::tbVOIClick}},
      {"imZoomMode", {tbZoom, &TFrameStackWindow::tbZoomClick}},
      {"imPanMode", {tbPan, &TFrameStackWindow::tbPanClick}},
      {"imEdgeEnhancementMode", {tbEdgeEnhancement, &TFrameStackWindow::tbEdgeEnhancementClick}},
      {"imMeasurementMode", {tbMeasurement, &TFrameStackWindow::tbMeasurementClick}},
      {"imMagnifierMode", {tbMagnifier, &TFrameStackWindow::tbMagnifierClick}},
  };
  // These four names are handled apart because they do more than press a button: they follow a
  // check mark, reverse the button or depend on its state.
  if (name == "imInverse") {
    ApplyInverseOfItem(item);
  } else if (name == "imPaletteMode") {
    tbPaletteColor->SetDown(i->Checked());
    tbPaletteColorClick(tbPaletteColor);
  } else if (name == "imLinkMode") {
    ToggleLinkButton();
  } else if (name == "imNavigatorMode") {
    // A hidden or disabled navigator button ignores the command, so the menu cannot start what the
    // toolbar does not offer.
    if (tbNavigator->Visible() && tbNavigator->Enabled()) {
      tbNavigator->SetDown(true);
      tbNavigatorClick(tbNavigator);
    }
  } else {
    for (const auto& [itemName, tool] : tools) {
      if (name != itemName) continue;
      // The button goes down before its handler runs, so the handler finds it in the state a real
      // click would leave. A name that is not in the table falls through without effect.
      tool.first->SetDown(true);
      (this->*tool.second)(tool.first);
      return;
    }
  }
}

// Reverses the button itself and does not look at the menu item's check mark. The button is passed
// as a non-null sender, so tbLinkClick also broadcasts the change.
void TFrameStackWindow::ToggleLinkButton() {
  tbLink->SetDown(!tbLink->Down());
  tbLinkClick(tbLink);
}

void TFrameStackWindow::ApplyInverseOfItem(TObject* item) {
  // The item's check mark is the wanted state, not a request to reverse the current one.
  if (TTntMenuItem* i = ItemOf(item)) ApplyInverse(i->Checked());
}

// Uses the toolbar's click handlers, so a turn from the menu does just what the button does.
void TFrameStackWindow::OnMenuRotateFlip(TObject* item) {
  TTntMenuItem* i = ItemOf(item);
  if (!i) return;
  const std::string& name = i->Name();
  if (name == "imRotateLeft")
    tbRotateLeftClick(tbRotateLeft);
  else if (name == "imRotateRight")
    tbRotateRightClick(tbRotateRight);
  else if (name == "imFlipHorizontal")
    tbFlipHorizontalClick(tbFlipHorizontal);
  else if (name == "imFlipVertical")
    tbFlipVerticalClick(tbFlipVertical);
}

void TFrameStackWindow::OnMenuMatrix(TObject*) { ChooseImageMatrix(FPopupScreenPoint.x, FPopupScreenPoint.y, true); }

void TFrameStackWindow::ChooseImageMatrix(int x, int y, bool header) {
  // True when the cine was running on entry; only then does the last line start it again.
  const bool paused = !FCineStopped && !FCinePaused;
  PauseCine();
  {
    // Freed on every way out, a failing dialog included.
    auto chooser = std::make_unique<TMatrixControl>(nullptr, header, FChooserRows, FChooserColumns, FRows, FColumns,
                                                    FImageCount);
    if (FGuiRecord)
      chooser->ApplyGuiResources(FGuiRecord);
    else
      chooser->ApplyGuiResources(nullptr);
    TRect desktop{};
    if (FGuiRecord && FGuiRecord->GetDesktopRect(&desktop)) {
      // A chooser that would cross the right or bottom edge opens to the other side of the point:
      // x 1800 with width 300 on a desktop ending at 1920 moves to 1500. Without the desktop's
      // bounds the point is used as it is.
      if (x + chooser->Width() > desktop.Right) x -= chooser->Width();
      if (y + chooser->Height() > desktop.Bottom) y -= chooser->Height();
    }
    // Moving it left or up can go below 0, so the top left corner is held on the screen.
    chooser->SetBounds(std::max(x, 0), std::max(y, 0), chooser->Width(), chooser->Height());
    if (OnMatrixChooserShown) OnMatrixChooserShown(*chooser);
    int result = mrCancel;
    // This return skips ResumeCine on purpose of the contract: the frame is gone, while the
    // chooser is still freed by its unique_ptr.
    if (!RunModalDialog([&] { result = chooser->ShowModal(); }, [&] { chooser->SetModalResult(mrCancel); })) return;
    if (result == mrOk) {
      // Neither count may become 0, because pmWorkareaPopupPopup divides the work area by both.
      FColumns = std::max(chooser->GetColumns(), 1);
      FRows = std::max(chooser->GetRows(), 1);
      FChooserRows = chooser->GetGridRows();
      FChooserColumns = chooser->GetGridColumns();
      tbMatrix->SetHint(L"matrix:" + std::to_wstring(FColumns) + L"x" + std::to_wstring(FRows));
      tbMatrix->SetDown(FColumns * FRows > 1);
      // Only ever set here, so going back to a single cell leaves it true.
      if (FColumns * FRows > 1) FMatrixSet = true;
      // Columns go in the low 16 bits and rows above them: 3 columns by 2 rows give 0x20003.
      Post(msg::kMatrix, 0, platform::LParam(FColumns) | (platform::LParam(FRows) << 16));
    } else {
      // A cancelled choice keeps the old layout, so the button returns to match it, down for more
      // than one cell.
      tbMatrix->SetDown(FColumns * FRows > 1);
    }
  }
  if (paused) ResumeCine();
}

// Returns the index of the image whose cell holds the point, or -1 for none. With 3 columns and 2
// rows in a 600 x 400 area, cells are 200 x 200; with a first shown image of 4, the point (450,
// 250) falls in column 2, row 1, so 4 + 2 + 3 * 1 = 9.
int32_t TFrameStackWindow::ImageIndexAtPoint(int x, int y) const {
  // While only the marked images are shown, the engine counts positions among the shown
  // images: the first shown one's position is the base there too (a base of 0 would make
  // every click of a 1 x 1 layout designate the first mark).
  const int32_t base = FFirstShown;
  const bool cells = tbMatrix->Visible() && tbMatrix->Down() && !FMatrixOff;
  const int32_t columns = cells ? std::max(FColumns, 1) : 1;
  const int32_t rows = cells ? std::max(FRows, 1) : 1;
  // With a single cell neither the point nor the image count is looked at, so the base comes back
  // even for an empty stack.
  if (columns * rows <= 1) return base;
  // A work area narrower than its columns (or lower than its rows) has no cells to hit.
  const int32_t cellWidth = FWorkArea->Width() / columns, cellHeight = FWorkArea->Height() / rows;
  if (cellWidth <= 0 || cellHeight <= 0 || x < 0 || y < 0) return -1;
  const int32_t column = x / cellWidth, row = y / cellHeight;
  // The division leaves spare pixels at the edges: at width 602 with 3 columns a cell is 200 wide,
  // and x 601 would fall in a fourth column.
  if (column >= columns || row >= rows) return -1;
  const int32_t index = base + column + columns * row;
  // Cells after the stack's last image are empty and give -1.
  return index < FImageCount ? index : -1;
}

// ---- Locks and marks ----

void TFrameStackWindow::OnMenuLocks(TObject* item) {
  TTntMenuItem* i = ItemOf(item);
  if (!i) return;
  if (i->Name() == "imLock") {
    // The engine finds the image from the point by itself; no index is worked out here.
    Post(msg::kLockAtPoint, 0, PackedPopupPoint());
    Post(msg::kRedraw, 0, 0);
  } else if (i->Name() == "imReleaseLocks") {
    Post(msg::kReleaseLocks, 0, 0);
    Post(msg::kRedraw, 0, 0);
  }
}

void TFrameStackWindow::OnMenuMarks(TObject* item) {
  TTntMenuItem* i = ItemOf(item);
  if (!i) return;
  if (i->Name() == "imSetMark") {
    // The engine toggles the mark from the point, and the code below repeats the toggle in FMarks.
    // Both must resolve to the same image, or the list and the engine drift apart.
    Post(msg::kToggleMark, 0, PackedPopupPoint());
    const int32_t index = ImageIndexAtPoint(FPopupPoint.x, FPopupPoint.y);
    if (index == -1) return;
    if (FFirstImageCount > FImageCount) {
      // Only marked images are shown: the index counts the shown ones, so the list's entry there.
      if (index >= 0 && size_t(index) < FMarks.size()) FMarks.erase(FMarks.begin() + index);
      return;
    }
    // The search needs FMarks in ascending order, and inserting at the found place keeps it so
    // without duplicates: in 2, 5, 9 the index 5 is erased, while 6 goes in before 9.
    const auto at = std::lower_bound(FMarks.begin(), FMarks.end(), index);
    if (at != FMarks.end() && *at == index)
      FMarks.erase(at);
    else
      FMarks.insert(at, index);
  } else if (i->Name() == "imSelectMarks") {
    // The check mark is reversed first, and its new state then picks the message.
    i->SetChecked(!i->Checked());
    Post(i->Checked() ? msg::kShowMarkedOnly : msg::kShowAll, 0, 0);
  } else if (i->Name() == "imReleaseMarks") {
    Post(msg::kReleaseMarks, 0, 0);
    Post(msg::kRedraw, 0, 0);
    // The list is emptied together with the engine's marks, or the next toggle would erase entries
    // the engine no longer has.
    FMarks.clear();
  }
}

// ---- Lossy and key images ----

void TFrameStackWindow::OnMenuSetLossless(TObject*) {
  // Shares one callback with OnMenuLossyAll, told apart only by the flag; without a callback the
  // command does nothing.
  if (OnLossyModeRequest) OnLossyModeRequest(false);
}
void TFrameStackWindow::OnMenuLossyAll(TObject*) {
  if (OnLossyModeRequest) OnLossyModeRequest(true);
}
void TFrameStackWindow::OnMenuLossyStudy(TObject*) {
  if (OnLossyStudy) OnLossyStudy();
}
void TFrameStackWindow::OnMenuLossyStack(TObject*) {
  if (OnLossyStack) OnLossyStack();
}

// Runs the button's handler, so the optional question and the wait cursor apply here too.
void TFrameStackWindow::OnMenuAddKeyImage(TObject*) { tbAddKeyImageClick(tbAddKeyImage); }

void TFrameStackWindow::OnMenuRemoveKeyImage(TObject*) {
  // The engine answers with 0x801F kind 1 and the image's index; the frame then confirms.
  Post(msg::kKeyImageNotification, 1, PackedPopupPoint());
}

// ---- Presentation states and window presets ----

void TFrameStackWindow::OnMenuPresentationState(TObject* item) {
  if (TTntMenuItem* i = ItemOf(item)) Post(msg::kPresentationStateApplied, 0, platform::LParam(i->Tag));
}

// The same message as for a chosen state, with 0 in place of the item's Tag, so a state item with
// Tag 0 would act like this one.
void TFrameStackWindow::OnMenuPresentationStateOriginal(TObject*) { Post(msg::kPresentationStateApplied, 0, 0); }

void TFrameStackWindow::OnMenuVoiUserPreset(TObject* item) {
  TTntMenuItem* i = ItemOf(item);
  if (!i) return;
  Post(msg::kPresetInEffect, 0, platform::LParam(i->Tag));
  std::wstring caption = i->Caption();
  // Takes out the first ampersand, the menu's accelerator mark, so "&Lung" shows as "Lung" and
  // "Bone && Lung" as "Bone & Lung".
  if (const size_t amp = caption.find(L'&'); amp != std::wstring::npos) caption.erase(amp, 1);
  ShowWindowLevelHint(L" User preset: " + caption + L" ");
}

void TFrameStackWindow::OnMenuVoiDefaultPreset(TObject* item) {
  TTntMenuItem* i = ItemOf(item);
  const VOI_FORM_PRESETS* preset = i ? TsgStackPopup::PresetOf(i) : nullptr;
  // Covers both a sender that is no menu item and an item without a preset.
  if (!preset) return;
  // Reconstruction has its own window message, but the packed centre and width are the same in
  // both cases.
  Post(tbMPR->Down() ? msg::kMprWindowLevel : msg::kWindowLevel, 0,
       platform::LParam(msg::PackWindowValues(preset->WindowCenter, preset->WindowWidth)));
  ShowWindowLevelHint(L" Default preset: " + Widen(preset->Name) + L" ");
}

void TFrameStackWindow::OnMenuVoiFullRange(TObject*) {
  Post(tbMPR->Down() ? msg::kMprFullRangeWindow : msg::kFullRangeWindow, 0, 0);
  ShowWindowLevelHint(L" Full Range ");
}

void TFrameStackWindow::ShowWindowLevelHint(const std::wstring& text) {
  // Stops the timer of an earlier hint, which could otherwise fire against the new text. The timer
  // at the end does not cover this, because a delay of 0 or less starts none.
  platform::KillTimer(Handle(), stack_msg::kWindowLevelHintTimer);
  lblVOIHint->SetColor(pnlTools->Color());
  lblVOIHint->SetCaption(text);
  lblVOIHint->SetHint(text);
  pnlTools->SetHint(text);
  lblVOIHint->ShowHint = true;
  pnlTools->ShowHint = true;
  if (FHintDelay > 0) platform::SetTimer(Handle(), stack_msg::kWindowLevelHintTimer, uint32_t(FHintDelay));
}

// ---- Palette presets ----

void TFrameStackWindow::OnMenuPalettePreset(TObject* item) {
  const int32_t count = int32_t(FPalettePresets.GetCount());
  if (!FPaletteOptions.On || count < 1 || FEngineWindow == 0) return;
  if (TTntMenuItem* i = ItemOf(item)) {
    FPaletteOptions.PresetIndex = int32_t(i->Tag);
  } else {
    if (!FPaletteOptions.PresetName.empty()) {
      for (int32_t k = 0; k < count; ++k) {
        const std::string name = FPalettePresets.GetAt(uint32_t(k)).GetName();
        const std::string wanted = FPaletteOptions.PresetName;
        if (platform::SameAsciiText(name, wanted)) {
          // The name found sets only the default. If no preset bears it, the earlier default
          // stays.
          FPaletteOptions.DefaultPresetIndex = k;
          break;
        }
      }
    }
    // A valid index wins over the named default: with 5 presets and default 2, index 4 stays and
    // index -1 becomes 2.
    if (FPaletteOptions.PresetIndex < 0 || FPaletteOptions.PresetIndex >= count) FPaletteOptions.PresetIndex = FPaletteOptions.DefaultPresetIndex;
  }
  if (!FPalettePresets.IsLoaded()) return;
  // The table is sent, not posted, so the engine has received it before the message that follows
  // asks for its use and the redraw shows it.
  SendPaletteTable();
  Post(msg::kPaletteOnOff, 0, platform::LParam(FWorkArea->Handle()));
  Post(msg::kRedraw, 0, 0);
}

void TFrameStackWindow::SendPaletteTable() {
  // OnMenuPalettePreset takes an item's Tag unchecked, so the range is tested here before GetAt.
  if (FPaletteOptions.PresetIndex < 0 || FPaletteOptions.PresetIndex >= int32_t(FPalettePresets.GetCount()) || FEngineWindow == 0) return;
  std::vector<uint8_t> block = PaletteColorBlock(FPalettePresets.GetAt(uint32_t(FPaletteOptions.PresetIndex)));
  // The block is brought to exactly the record's size, cut or filled up with zeros, because that
  // size is announced to the engine.
  block.resize(sizeof(msg::PaletteRecord));
  platform::CopyDataStruct data{msg::kPalette, uint32_t(block.size()), block.data()};
  platform::SendMessage(FEngineWindow, platform::kWmCopyData, platform::WParam(Handle()),
                        reinterpret_cast<platform::LParam>(&data));
}

void TFrameStackWindow::OnMenuMeasureItem(TObject*, TCanvas*, int& width, int& height) {
  width = 256;
  height = 24;
}

void TFrameStackWindow::OnMenuDrawItem(TObject* item, TCanvas* canvas, const TRect& rect, TOwnerDrawState) {
  TTntMenuItem* i = ItemOf(item);
  if (!i || !canvas || !FPalettePresets.IsLoaded()) return;
  // The Tag is the preset's index, and an item outside the list is left undrawn.
  if (i->Tag < 0 || i->Tag >= intptr_t(FPalettePresets.GetCount())) return;
  // Leaves one pixel free on each side for the frame: a row 24 high gets a ramp 22 high.
  const int w = rect.Right - rect.Left - 2, h = rect.Bottom - rect.Top - 2;
  std::vector<uint32_t> ramp;
  if (!FPalettePresets.GetAt(uint32_t(i->Tag)).Resample(w, h, ramp)) return;
  // Keeps the copy below from reading past the end of a ramp shorter than w * h pixels.
  if (w > 0 && h > 0 && ramp.size() >= size_t(w) * size_t(h)) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(w, h);
    // Copied row by row, because a bitmap's scan lines need not follow each other in memory in
    // this order. The 4 bytes a pixel match pf32bit; at width 254, row 2 starts at element 508.
    for (int y = 0; y < h; ++y) std::memcpy(bitmap.ScanLine(y), &ramp[size_t(y) * w], size_t(w) * 4);
    canvas->Draw(rect.Left + 1, rect.Top + 1, bitmap);
  }
  // The clear brush makes the rectangles plain outlines, which would otherwise fill over the ramp
  // just drawn.
  canvas->Brush.Style = bsClear;
  canvas->Pen.Style = psSolid;
  canvas->Rectangle(rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1);
  // The preset in use gets two white rings and a black one inside them, so the mark shows on both
  // dark and bright ramps.
  if (i->Tag == FPaletteOptions.PresetIndex) {
    canvas->Pen.Color = 0xFFFFFF;
    canvas->Rectangle(rect.Left + 2, rect.Top + 2, rect.Right - 2, rect.Bottom - 2);
    canvas->Rectangle(rect.Left + 3, rect.Top + 3, rect.Right - 3, rect.Bottom - 3);
    canvas->Pen.Color = 0;
    canvas->Rectangle(rect.Left + 4, rect.Top + 4, rect.Right - 4, rect.Bottom - 4);
  }
  const std::wstring& text = i->Hint;
  // Centred by halving the space left over: a text 100 wide in a row 256 wide starts 78 from the
  // left. It is drawn last, so it lies over the ramp and the rings.
  const int tx = rect.Left + (rect.Right - rect.Left - canvas->TextWidth(text)) / 2;
  const int ty = rect.Top + (rect.Bottom - rect.Top - canvas->TextHeight(text)) / 2;
  canvas->TextOut(tx, ty, text);
}
