// Components, construction, destruction, the message map and the frame's window procedure.
#include "viewer/stackwindow/TFrameStackWindow.h"

#include <algorithm>
#include <cstring>

#include "gui/startup/ToolsIni.h"
#include "gui/widgets/DragDrop.h"
#include "platform/vcl/SysUtils.h"
#include "platform/windows/Messages.h"

namespace msg = ORN_image::engine_msg;

namespace {

// The reference to an array of 20 makes sizeof cover the whole field. Clearing it first and
// copying at most 19 units keeps the last one zero, so the text is terminated at any length:
// "std.dev." leaves 12 zeros behind it, and a text of 25 units keeps its first 19.
void CopyHeader(char16_t (&field)[20], const std::u16string& text) {
  std::memset(field, 0, sizeof(field));
  for (size_t i = 0; i < text.size() && i < 19; ++i) field[i] = text[i];
}

// The owner decides the lifetime and the parent decides where the panel is shown, so the two may
// differ. The parent is set before the alignment, so that the panel is placed among the siblings
// already there; a client-aligned panel takes what the others leave.
TPanel* NewPanel(TComponent* owner, TWinControl* parent, const char* name, TAlign align) {
  auto* panel = new TPanel(owner);
  panel->SetName(name);
  panel->BevelOuter = bvNone;
  panel->SetParent(parent);
  panel->SetAlign(align);
  return panel;
}

// A free function, because NewScrolledBar needs it as well as the frame; the frame's own buttons
// come through AddButton. The style is set once the button is on its bar.
TToolButton* NewButton(TComponent* owner, TToolBar* bar, const char* name, const wchar_t* hint,
                       TToolButtonStyle style) {
  auto* button = new TToolButton(owner);
  button->SetName(name);
  button->SetHint(hint);
  button->ShowHint = true;
  button->SetParent(bar);
  button->SetStyle(style);
  return button;
}

// The tool bar and the navigator bar are built alike: an auto-hidden bar of 28 pixels with its
// pin on a small system bar at the left and a page scroller over the rest.
struct ScrolledBarNames {
  // Filled from brace lists by position, so a change of the order here must be repeated in both
  // calls in BuildComponents.
  const char *bar, *system, *systemBar, *pin, *scroller;
};
// Plain pointers for BuildComponents to copy into the frame's fields. The components belong to the
// owner given to NewScrolledBar, so this struct may go out of scope freely.
struct ScrolledBar {
  TPanel* bar;
  TPanel* system;
  TToolBar* systemBar;
  TToolButton* pin;
  TPageScroller* scroller;
};

// The bar itself is not aligned but anchored, which lets it float over the desk instead of taking
// space from it. Inside it the system panel takes 28 pixels at the left, and the scroller, aligned
// to the client area, gets what remains. The caller still has to give the scroller its content.
ScrolledBar NewScrolledBar(TComponent* owner, TWinControl* parent, const ScrolledBarNames& names, TAnchors anchors) {
  ScrolledBar b{};
  b.bar = NewPanel(owner, parent, names.bar, alNone);
  b.bar->SetHeight(28);
  b.bar->Anchors = anchors;
  b.system = NewPanel(owner, b.bar, names.system, alLeft);
  b.system->SetWidth(28);
  b.systemBar = new TToolBar(owner);
  b.systemBar->SetName(names.systemBar);
  b.systemBar->SetParent(b.system);
  b.systemBar->SetAlign(alClient);
  b.pin = NewButton(owner, b.systemBar, names.pin, L"fix toolbar", tbsCheck);
  b.pin->SetCaption(L"\u2020");
  b.scroller = new TPageScroller(owner);
  b.scroller->SetName(names.scroller);
  b.scroller->SetParent(b.bar);
  b.scroller->SetAlign(alClient);
  return b;
}

// Sets only the picture size; the list starts without pictures.
TImageList* NewImageList(TComponent* owner, const char* name, int width, int height) {
  auto* list = new TImageList(owner);
  list->SetName(name);
  list->Width = width;
  list->Height = height;
  return list;
}

}  // namespace

// Returns a reference to one static value, so a caller can change the bound, and the change holds
// for all frames of the process.
uint32_t& TFrameStackWindow::EngineWaitBound() {
  // Ends only the wait for an engine that hangs: a slow start on a loaded machine never meets it.
  static uint32_t bound = 240000;
  return bound;
}

// One code shared by all frames of the process, 0 until a caller writes another through the
// reference.
uint8_t& TFrameStackWindow::MprToolCode() {
  static uint8_t code = 0;
  return code;
}

// Makes the frame the owner of the button, whatever bar shows it.
TToolButton* TFrameStackWindow::AddButton(TToolBar* bar, const char* name, const wchar_t* hint,
                                          TToolButtonStyle style) {
  return NewButton(this, bar, name, hint, style);
}

// Creates the component tree and its starting looks but connects no handlers; the constructor does
// that afterwards. The popup menu must exist already, since the last line only names it. The order
// of creation matters where panels share a parent: it decides how they are aligned and which one
// lies over another.
void TFrameStackWindow::BuildComponents() {
  pnlMain = NewPanel(this, this, "pnlMain", alClient);
  pnlTop = NewPanel(this, pnlMain, "pnlTop", alTop);
  pnlTop->SetHeight(15);
  pnlTop->SetCursor(crHandPoint);
  pnlTop->SetColor(0x303030);
  // The hint here is only a first text; the constructor fills the colour and text tables and then
  // calls RefreshChronologicalOrder.
  pbChronologicalOrder = new TPaintBox(this);
  pbChronologicalOrder->SetName("pbChronologicalOrder");
  pbChronologicalOrder->SetParent(pnlTop);
  pbChronologicalOrder->SetAlign(alLeft);
  pbChronologicalOrder->SetWidth(30);
  pbChronologicalOrder->SetHint(L"earlier study");
  pbChronologicalOrder->ShowHint = true;
  tbrHeaderTools = new TToolBar(this);
  tbrHeaderTools->SetName("tbrHeaderTools");
  tbrHeaderTools->SetParent(pnlTop);
  tbrHeaderTools->SetAlign(alRight);
  tbrHeaderTools->SetWidth(60);
  // The buttons fill the 15-pixel strip, with no edge above them: the glyphs that stand in for
  // pictures the GUI page does not give are centred in the button and would be cut below.
  tbrHeaderTools->TopEdge = false;
  tbrHeaderTools->ButtonHeight = 15;
  tbOnOff = AddButton(tbrHeaderTools, "tbOnOff", L"restore/maximize");
  tbOnOff->SetCaption(L"\u25a1");
  tbHide = AddButton(tbrHeaderTools, "tbHide", L"close");
  tbHide->SetCaption(L"\u00d7");
  pnlBottom = NewPanel(this, pnlMain, "pnlBottom", alBottom);
  pnlLeft = NewPanel(this, pnlMain, "pnlLeft", alLeft);
  pnlRight = NewPanel(this, pnlMain, "pnlRight", alRight);
  // These three strips of 2 pixels, with the header strip above, surround the desk, which is made
  // after them and fills the rest.
  pnlBottom->SetHeight(2);
  pnlLeft->SetWidth(2);
  pnlRight->SetWidth(2);
  pnlDesk = NewPanel(this, pnlMain, "pnlDesk", alClient);
  pnlDesk->SetColor(0);

  // The base with the work area first, so the auto-hidden bars lie over it.
  pnlBase = NewPanel(this, pnlDesk, "pnlBase", alClient);
  sptDICOMInfoGrid = new TSplitter(this);
  sptDICOMInfoGrid->SetName("sptDICOMInfoGrid");
  sptDICOMInfoGrid->SetParent(pnlBase);
  sptDICOMInfoGrid->SetAlign(alRight);
  // Made hidden, so at first the work area has the whole base to itself.
  sptDICOMInfoGrid->SetVisible(false);
  pnlWorkArea = NewPanel(this, pnlBase, "pnlWorkArea", alClient);
  pnlWorkArea->SetColor(0);

  // Anchored to the top and both sides, so the bar stays at the upper edge of the desk and follows
  // its width. The struct is then unpacked into the frame's fields, which the rest of the class
  // uses.
  const ScrolledBar tools =
      NewScrolledBar(this, pnlDesk, {"pnlTools", "pnlToolsSystem", "tbSystem", "tbPin", "psTools"}, akLeft | akTop | akRight);
  pnlTools = tools.bar;
  pnlToolsSystem = tools.system;
  tbSystem = tools.systemBar;
  tbPin = tools.pin;
  psTools = tools.scroller;
  // The hint label shares the bar with the scroller and is aligned to the right, so its width is
  // taken from the space for the buttons. That is why FitScrolledBars ends its work on this bar
  // with psToolsResize.
  lblVOIHint = new TLabel(this);
  lblVOIHint->SetName("lblVOIHint");
  lblVOIHint->SetParent(pnlTools);
  lblVOIHint->SetAlign(alRight);
  lblVOIHint->Font.Color = 0x00FFFF;
  tbTools = new TToolBar(this);
  tbTools->SetName("tbTools");
  tbTools->SetParent(psTools);
  tbTools->SetAlign(alNone);  // sized to its buttons inside the scroller

  tbMenu = AddButton(tbTools, "tbMenu", L"menu");
  tbSeparator1 = AddButton(tbTools, "tbSeparator1", L"", tbsSeparator);
  tbMatrix = AddButton(tbTools, "tbMatrix", L"matrix", tbsCheck);
  tbLink = AddButton(tbTools, "tbLink", L"link", tbsCheck);
  tbSeparator2 = AddButton(tbTools, "tbSeparator2", L"", tbsSeparator);
  tbZoom = AddButton(tbTools, "tbZoom", L"zoom", tbsCheck);
  tbVOI = AddButton(tbTools, "tbVOI", L"VOI", tbsCheck);
  tbPan = AddButton(tbTools, "tbPan", L"pan", tbsCheck);
  tbNavigator = AddButton(tbTools, "tbNavigator", L"navigator", tbsCheck);
  tbMagnifier = AddButton(tbTools, "tbMagnifier", L"magnifier", tbsCheck);
  tbMeasurement = AddButton(tbTools, "tbMeasurement", L"measurement", tbsCheck);
  tbEdgeEnhancement = AddButton(tbTools, "tbEdgeEnhancement", L"enhancement", tbsCheck);
  tbPosition = AddButton(tbTools, "tbPosition", L"position", tbsCheck);
  tbThickness = AddButton(tbTools, "tbThickness", L"thickness", tbsCheck);
  tbSlabPointing = AddButton(tbTools, "tbSlabPointing", L"triangulation", tbsCheck);
  tbBlending = AddButton(tbTools, "tbBlending", L"blending", tbsCheck);
  tbSeparator3 = AddButton(tbTools, "tbSeparator3", L"", tbsSeparator);
  tbInverse = AddButton(tbTools, "tbInverse", L"inverse", tbsCheck);
  tbPaletteColor = AddButton(tbTools, "tbPaletteColor", L"palette color", tbsCheck);
  tbReset = AddButton(tbTools, "tbReset", L"reset");
  tbRotateLeft = AddButton(tbTools, "tbRotateLeft", L"rotate to left");
  tbRotateRight = AddButton(tbTools, "tbRotateRight", L"rotate to right");
  tbFlipHorizontal = AddButton(tbTools, "tbFlipHorizontal", L"horizontal flip");
  tbFlipVertical = AddButton(tbTools, "tbFlipVertical", L"vertical flip");
  tbMPR = AddButton(tbTools, "tbMPR", L"reconstruction", tbsCheck);
  tbPS = AddButton(tbTools, "tbPS", L"presentation state", tbsCheck);
  tbInfo = AddButton(tbTools, "tbInfo", L"information", tbsCheck);
  tbSeparator4 = AddButton(tbTools, "tbSeparator4", L"", tbsSeparator);
  tbPrint = AddButton(tbTools, "tbPrint", L"print");
  tbDicomPrint = AddButton(tbTools, "tbDicomPrint", L"DICOM print", tbsDropDown);
  ToolButton1 = AddButton(tbTools, "ToolButton1", L"", tbsSeparator);
  tbAddKeyImage = AddButton(tbTools, "tbAddKeyImage", L"add key image");
  tbExportAVI = AddButton(tbTools, "tbExportAVI", L"export to AVI");
  tbExportBMP = AddButton(tbTools, "tbExportBMP", L"export to image");
  tbDICOMInfoGrid = AddButton(tbTools, "tbDICOMInfoGrid", L"show DICOM info", tbsCheck);
  // The mouse tools release each other; one of them is always down.
  for (TToolButton* b : {tbZoom, tbVOI, tbPan, tbNavigator, tbMagnifier, tbMeasurement, tbEdgeEnhancement,
                         tbPosition, tbThickness, tbSlabPointing, tbBlending})
    b->Grouped = true;
  // Built-in pictures: short texts, replaced by the page's bitmaps when it names them.
  const std::pair<TToolButton*, const wchar_t*> captions[] = {
      {tbMenu, L"\u2261"}, {tbMatrix, L"\u25a6"}, {tbLink, L"\u221e"}, {tbZoom, L"Z"},  {tbVOI, L"W"},
      {tbPan, L"\u2725"},  {tbNavigator, L"\u2195"}, {tbMagnifier, L"M"}, {tbMeasurement, L"\u2221"},
      {tbEdgeEnhancement, L"E"}, {tbPosition, L"P"}, {tbThickness, L"T"}, {tbSlabPointing, L"\u25b3"},
      {tbBlending, L"B"}, {tbInverse, L"\u25d1"}, {tbPaletteColor, L"C"}, {tbReset, L"\u21ba"},
      {tbRotateLeft, L"\u27f2"}, {tbRotateRight, L"\u27f3"}, {tbFlipHorizontal, L"\u2194"},
      {tbFlipVertical, L"\u2195"}, {tbMPR, L"3D"}, {tbPS, L"PS"}, {tbInfo, L"i"}, {tbPrint, L"Pr"},
      {tbDicomPrint, L"DP"}, {tbAddKeyImage, L"K"}, {tbExportAVI, L"AVI"}, {tbExportBMP, L"BMP"},
      {tbDICOMInfoGrid, L"Tag"}};
  // The captions also matter for the layout: a text can widen its button, so ToolBarWidth has to
  // measure after this loop, not before it.
  for (const auto& [button, text] : captions) button->SetCaption(text);
  // ToolBarWidth skips hidden buttons. One of these shown later is not part of a width that
  // FitScrolledBars set earlier, until the bar is measured again.
  for (TToolButton* b : {tbPosition, tbThickness, tbSlabPointing, tbBlending, tbMPR, tbPS}) b->SetVisible(false);

  // The same construction as the tool bar, but anchored to the bottom, so it stays at the lower
  // edge of the desk.
  const ScrolledBar navigator =
      NewScrolledBar(this, pnlDesk, {"pnlNavigator", "pnlNavigatorSystem", "tbNavigatorSistem", "tbNavigatorPin", "pscrolNavigator"},
                     akLeft | akRight | akBottom);
  pnlNavigator = navigator.bar;
  pnlNavigatorSystem = navigator.system;
  tbNavigatorSistem = navigator.systemBar;
  tbNavigatorPin = navigator.pin;
  pscrolNavigator = navigator.scroller;
  // One panel carries the buttons, the frame-rate box and the track bar side by side, because the
  // scroller moves a single control. Its size is not set here; FitScrolledBars computes it from
  // the widths of the three.
  pnlServicesNavigatorServices = NewPanel(this, pscrolNavigator, "pnlServicesNavigatorServices", alNone);
  tbNavigatorServices = new TToolBar(this);
  tbNavigatorServices->SetName("tbNavigatorServices");
  tbNavigatorServices->SetParent(pnlServicesNavigatorServices);
  tbNavigatorServices->SetAlign(alLeft);
  tbNext = AddButton(tbNavigatorServices, "tbNext", L"next");
  tbNextPage = AddButton(tbNavigatorServices, "tbNextPage", L"next page");
  tbLast = AddButton(tbNavigatorServices, "tbLast", L"goto last");
  tbFirst = AddButton(tbNavigatorServices, "tbFirst", L"goto first");
  tbPrevPage = AddButton(tbNavigatorServices, "tbPrevPage", L"previous page");
  tbPrev = AddButton(tbNavigatorServices, "tbPrev", L"previous");
  ToolButton7 = AddButton(tbNavigatorServices, "ToolButton7", L"", tbsSeparator);
  tbForward = AddButton(tbNavigatorServices, "tbForward", L"run forward", tbsCheck);
  tbLoot = AddButton(tbNavigatorServices, "tbLoot", L"loop", tbsCheck);
  tbBack = AddButton(tbNavigatorServices, "tbBack", L"run back", tbsCheck);
  const std::pair<TToolButton*, const wchar_t*> navCaptions[] = {
      {tbNext, L"\u203a"},  {tbNextPage, L"\u00bb"}, {tbLast, L"\u21e5"}, {tbFirst, L"\u21e4"},
      {tbPrevPage, L"\u00ab"}, {tbPrev, L"\u2039"}, {tbForward, L"\u25b6"}, {tbLoot, L"\u27f3"},
      {tbBack, L"\u25c0"}};
  for (const auto& [button, text] : navCaptions) button->SetCaption(text);
  pnlFRS = NewPanel(this, pnlServicesNavigatorServices, "pnlFRS", alLeft);
  // The controls inside are placed by hand: the label from 4 to 30, the edit from 30 to 66 and the
  // arrows from 66 to 82, which leaves 8 pixels free at the right.
  pnlFRS->SetWidth(90);
  lblFPS = new TLabel(this);
  lblFPS->SetName("lblFPS");
  lblFPS->SetParent(pnlFRS);
  lblFPS->SetCaption(L"FPS");
  lblFPS->SetBounds(4, 6, 26, 16);
  eFPS = new TEdit(this);
  eFPS->SetName("eFPS");
  eFPS->SetParent(pnlFRS);
  eFPS->SetBounds(30, 3, 36, 22);
  UpDownFPS = new TUpDown(this);
  UpDownFPS->SetName("UpDownFPS");
  UpDownFPS->SetParent(pnlFRS);
  UpDownFPS->SetBounds(66, 3, 16, 22);
  UpDownFPS->Min = 0;
  UpDownFPS->Max = 100;
  // One click on an arrow moves the rate by 5, for example from 20 to 25, within 0 to 100.
  UpDownFPS->Increment = 5;
  UpDownFPS->SetPosition(20);
  // No handler links the edit and the arrows yet, so the text must be given the same starting
  // value as the position.
  eFPS->SetText(L"20");
  pnlTrackbar = NewPanel(this, pnlServicesNavigatorServices, "pnlTrackbar", alLeft);
  pnlTrackbar->SetWidth(160);
  trbarNavigator = new TTrackBar(this);
  trbarNavigator->SetName("trbarNavigator");
  trbarNavigator->SetParent(pnlTrackbar);
  trbarNavigator->SetAlign(alClient);
  trbarNavigator->SetOrientation(trHorizontal);
  trbarNavigator->Frequency = 1;

  // The lists are made with their sizes only, 16 x 16 or 28 x 10; until they are filled the
  // buttons show their captions.
  imlTools = NewImageList(this, "imlTools", 16, 16);
  imlSystem = NewImageList(this, "imlSystem", 16, 16);
  imlNavigator = NewImageList(this, "imlNavigator", 16, 16);
  ilNormal16x16 = NewImageList(this, "ilNormal16x16", 16, 16);
  ilStore16x16 = NewImageList(this, "ilStore16x16", 16, 16);
  ilHot16x16 = NewImageList(this, "ilHot16x16", 16, 16);
  ilDisabled16x16 = NewImageList(this, "ilDisabled16x16", 16, 16);
  ilHeaderToolsHot = NewImageList(this, "ilHeaderToolsHot", 28, 10);
  ilHeaderToolsDisabled = NewImageList(this, "ilHeaderToolsDisabled", 28, 10);
  ilHeaderToolsNormal = NewImageList(this, "ilHeaderToolsNormal", 28, 10);
  ilNormal28x10 = NewImageList(this, "ilNormal28x10", 28, 10);
  ilStore28x10 = NewImageList(this, "ilStore28x10", 28, 10);
  ilHot28x10 = NewImageList(this, "ilHot28x10", 28, 10);
  ilDisabled28x10 = NewImageList(this, "ilDisabled28x10", 28, 10);
  pmWorkareaPopup->SetName("pmWorkareaPopup");  // made first, with the context menu over it
}

namespace {
// The width the bar's visible buttons take, as the bar lays them out (a text standing in for
// a missing picture can make a button wider than the bar's button width).
int ToolBarWidth(TToolBar* bar) {
  // The layout is forced first, since the positions read below would otherwise be those from
  // before the last change of a caption or of visibility.
  bar->AlignControls();
  int width = 0;
  for (int i = 0; i < bar->ButtonCount(); ++i) {
    TToolButton* b = bar->Buttons(i);
    // The result is the right edge of the farthest visible button, not a sum of widths, so gaps
    // count too: buttons at 0 to 23 and at 30 to 60 give 60. A bar with no visible button gives 0.
    if (b->Visible()) width = std::max(width, b->Left() + b->Width());
  }
  return width;
}
}  // namespace

// Sizes the contents of both scrollers to their visible buttons. It reads captions and visibility
// as they are at the call, so it belongs after any change to them. The bar is sized before it is
// handed to its scroller.
void TFrameStackWindow::FitScrolledBars() {
  tbTools->SetBounds(0, 0, ToolBarWidth(tbTools), tbTools->ButtonHeight + 2);
  psTools->SetControl(tbTools);
  psToolsResize(psTools);  // the hint label gives the buttons the width they need now
  // Set before the panel's bounds, because they read this width again: 200 for the buttons with 90
  // and 160 for the two panels gives 450.
  tbNavigatorServices->SetWidth(ToolBarWidth(tbNavigatorServices));
  pnlServicesNavigatorServices->SetBounds(
      0, 0, tbNavigatorServices->Width() + pnlFRS->Width() + pnlTrackbar->Width(), pnlNavigator->Height());
  pscrolNavigator->SetControl(pnlServicesNavigatorServices);
}

// Routes the events of the work-area panel to methods of this frame. The closures hold a bare
// pointer to the frame, so the panel must not raise events once the frame is gone. FWorkArea has
// to be created before this call. Most closures only drop the sender; the ones that do more are
// those for projections, mouse buttons and the wheel.
void TFrameStackWindow::ConnectWorkArea() {
  TgbWorkAreaPanel* w = FWorkArea;
  w->OnInitProgress = [this](TObject*, platform::WParam a, platform::LParam b) { OnEngineProgress(a, b); };
  w->OnZoomChanged = [this](TObject*, double z) { OnEngineZoom(z); };
  w->OnWindowLevelChanged = [this](TObject*, double c, double wd) { WorkAreaWindowLevelChanged(c, wd); };
  w->OnPanChanged = [this](TObject*, double x, double y) { WorkAreaPanChanged(x, y); };
  w->OnImageChanged = [this](TObject*, int32_t first, int32_t current) { WorkAreaImageChanged(first, current); };
  w->OnReconstructionCursor = [this](TObject*, bool on) { WorkAreaReconstructionCursor(on); };
  w->OnEngineWindow = [this](TObject*, platform::WindowHandle h) { WorkAreaEngineWindow(h); };
  w->OnEngineMatrix = [this](TObject*, int32_t c, int32_t r) { WorkAreaEngineMatrix(c, r); };
  w->OnImageCount = [this](TObject*, int32_t n) { WorkAreaImageCount(n); };
  w->OnMeasurementHover = [this](TObject*, bool on) { WorkAreaMeasurementHover(on); };
  w->OnReconstructionAvailable = [this](TObject*, bool on) { WorkAreaReconstructionAvailable(on); };
  w->OnEngineReady = [this](TObject*) { OnEngineReady(); };
  w->OnPresentationStatesAvailable = [this](TObject*, bool on) { WorkAreaPresentationStatesAvailable(on); };
  w->OnPresentationStateList = [this](TObject*, const void* d, uint32_t n) { WorkAreaPresentationStateList(d, n); };
  w->OnPresentationStateApplied = [this](TObject*, int32_t i) { WorkAreaPresentationStateApplied(i); };
  w->OnCineStopped = [this](TObject*, int32_t i) { WorkAreaCineStopped(i); };
  // The number that comes with the event is dropped; the handler is told only that the cine has
  // started.
  w->OnCineStarted = [this](TObject*, int32_t) { WorkAreaCineStarted(); };
  w->OnFrameRate = [this](TObject*, int32_t fps) { WorkAreaFrameRate(fps); };
  // The engine's state is a number, and any value but zero counts as true; the selection event
  // below is treated the same way.
  w->OnMeasurementDone = [this](TObject*, int32_t s) { WorkAreaMeasurementDone(s != 0); };
  w->OnMenuItemState = [this](TObject*, bool s) { WorkAreaMenuItemState(s); };
  w->OnTextAnnotation = [this](TObject*, bool s, bool edit) { WorkAreaTextAnnotation(s, edit); };
  w->OnMeasurementSelection = [this](TObject*, int32_t s) { WorkAreaMeasurementSelection(s != 0); };
  w->OnBlendingAvailable = [this](TObject*, bool on) { WorkAreaBlendingAvailable(on); };
  w->OnVoiPresets = [this](TObject*, const char* modality) { WorkAreaVoiPresets(modality); };
  w->OnImagePlane = [this](TObject*, const void* d, uint32_t n) { WorkAreaImagePlane(d, n); };
  w->OnPositionFactor = [this](TObject*, uint8_t kind, double spacing) { WorkAreaPositionFactor(kind, spacing); };
  w->OnPositionReport = [this](TObject*, int32_t a, int32_t b) { WorkAreaPositionReport(a, b); };
  w->OnKeyImageData = [this](TObject*, const void* d, uint32_t n) { OnEngineKeyImageData(d, n); };
  w->OnMprProjection = [this](TObject*, const void* d, uint32_t n) {
    // The frame does not use the projection itself. It hands the data to its owner with its own
    // pointer, so the owner can tell which frame sent it; with no callback set the data is
    // dropped.
    if (OnSecondaryMprProjection) OnSecondaryMprProjection(d, n, this);
  };
  w->OnWheelOutside = [this](TObject*, const TPoint& p, uint16_t d, uint16_t k) { WorkAreaWheelOutside(p, d, k); };
  w->OnKeyImageNotification = [this](TObject*, int32_t kind, int32_t i) { WorkAreaKeyImageNotification(kind, i); };
  w->OnWorkAreaDoubleClick = [this](TObject*, platform::WParam a, platform::LParam b) { WorkAreaDoubleClick(a, b); };
  w->OnWorkAreaLeftDown = [this](TObject*, int32_t x, int32_t y) { WorkAreaLeftDown(x, y); };
  w->OnWorkAreaLeftUp = [this](TObject*) { WorkAreaLeftUp(); };
  w->OnInverseChanged = [this](TObject*, bool s) { WorkAreaInverseChanged(s); };
  w->OnLinkStateChanged = [this](TObject*, int32_t v, int32_t s) { WorkAreaLinkStateChanged(v, s); };
  w->OnReconstructionStep = [this](TObject*, bool prev) { WorkAreaReconstructionStep(prev); };
  // A click in the work area activates the frame (what WM_PARENTNOTIFY does on Windows).
  w->OnWorkAreaRightDown = [this](TObject*, int32_t x, int32_t y) {
    // Activation comes before the owner's callback, so the callback already runs with the
    // activation of this frame requested. The same order holds for the middle button.
    Activate(0);
    if (OnPanelRightDown) OnPanelRightDown(x, y);
  };
  // The release does not activate the frame, since the press before it has done so.
  w->OnWorkAreaRightUp = [this](TObject*) {
    if (OnPanelRightUp) OnPanelRightUp();
  };
  w->OnWorkAreaMiddleDown = [this](TObject*, int32_t x, int32_t y) {
    Activate(0);
    if (OnPanelMiddleDown) OnPanelMiddleDown(x, y);
  };
  w->OnWorkAreaMiddleUp = [this](TObject*) {
    if (OnPanelMiddleUp) OnPanelMiddleUp();
  };
  // The wheel comes to the frame under the pointer, where a desktop gives it to the focused
  // (active) frame: the frame turned is made the active one first, so that the frames linked to
  // it follow its steps as they follow a click's (a wheel over the inactive one of two linked
  // frames moved it alone, and they drifted apart).
  w->OnWorkAreaWheelTaken = [this](TObject*) {
    // Asked first, so a series of wheel steps over the frame does not activate it again at each
    // step.
    if (!FActive) Activate(0);
  };
  w->OnWorkAreaWheel = [this](TObject*, bool forward) { WorkAreaWheel(forward); };
  w->OnWorkAreaPopupAllowed = [this](TObject*, bool suppress) { WorkAreaPopupAllowed(suppress); };
}

// The popup menu is created inside the initializer of FPopupWrapper, because the wrapper needs it
// at once, and the two option members are then read from the wrapper. Members are initialized in
// the order the class declares them, not in the order of this list, so FPopupWrapper must stay
// declared before FLinkOptions and FMagnifierOptions. The body then builds the components, sets
// their starting values, connects the handlers and only at the end measures the bars and takes
// messages.
TFrameStackWindow::TFrameStackWindow(TComponent* AOwner, int32_t cellIndex, int32_t reserved,
                                     platform::WindowHandle mainWindow, platform::WindowHandle tileWindow)
    : TFrame(AOwner),
      FTileWindow(tileWindow),
      FMainWindow(mainWindow),
      FReserved(reserved),
      FPopupWrapper(std::make_unique<TsgStackPopup>(pmWorkareaPopup = new TPopupMenu(this))),
      FLinkOptions(FPopupWrapper->GetLinkOptions()),
      FMagnifierOptions(FPopupWrapper->GetMagnifierOptions()),
      FCellIndex(cellIndex) {
  SetName("FrameStackWindow");
  // Must run before the rest of the body, which uses the buttons, panels and track bar without
  // testing for null.
  BuildComponents();
  // The work-area panel: the engine draws into it.
  FWorkArea = new TgbWorkAreaPanel(this);
  FWorkArea->SetName("WorkArea");
  // The list starts with one entry, the full-range preset at index 0.
  FPresets.resize(1);
  FPresets[0].Name = kFullRangePresetName;
  FPresets[0].Reserved = 0;
  FMessages[0] = L"Confirmation";
  FMessages[1] = L"Warning";
  FMessages[2] = L"Error";
  FMessages[3] = L"Shall the image be exported to Key Image Series?";
  FMessages[4] = L"The transient image is to be removed from the Key Image Series!";
  FMessages[5] = L"The image cannot be removed from the Key Image Series.";
  FMessages[6] = L"The persistent image is not supposed to be removed from the Key Image Series.";
  SetColor(0);

  // Timer ids: the addresses of the two bars (pointer-sized), and both together.
  FToolsTimerId = reinterpret_cast<uintptr_t>(pnlTools);
  FNavigatorTimerId = reinterpret_cast<uintptr_t>(pnlNavigator);
  // All three ids come from the panels' addresses, so they can be computed only after
  // BuildComponents. FrameProc compares a timer's id with the window/level hint timer first and
  // passes other ids to OnFrameTimer.
  FDialogTimerId = FToolsTimerId | FNavigatorTimerId;

  // The handler is connected before the range is set, so it must cope with calls made while the
  // frame is still being built.
  trbarNavigator->OnChange = [this](TObject* s) { trbarNavigatorChange(s); };
  // Track bar positions count from 1 while image indexes count from 0; code that passes a position
  // on as an index subtracts 1.
  trbarNavigator->SetMin(1);
  trbarNavigator->SetMax(10);
  trbarNavigator->SetPosition(1);
  trbarNavigator->Tag = 0;
  // Called directly, so the handler has run once for the first position even if none of the
  // settings above raised a change.
  trbarNavigatorChange(trbarNavigator);

  // Keeps the button's state before its click handler is connected, as the starting value.
  FInverseAtStart = tbInverse->Down();
  // Two columns and three rows read "matrix:2x3".
  tbMatrix->SetHint(L"matrix:" + std::to_wstring(FColumns) + L"x" + std::to_wstring(FRows));
  // Taken from the arrows, not written as a second constant, so the rate agrees with the 20 shown
  // in the edit.
  FFrameRate = UpDownFPS->Position();

  const orn_ini::TanMeasurementStatisticsIni statistics;
  FStatistics.Factor = 2.0;
  // With valid settings each of the four values is switched on its own; without them only the
  // standard deviation is shown.
  if (statistics.IsValid()) {
    FStatistics.ShowMinimum = statistics.ShowMin();
    FStatistics.ShowMaximum = statistics.ShowMax();
    FStatistics.ShowMean = statistics.ShowMean();
    FStatistics.ShowDeviation = statistics.ShowStdDev();
  } else {
    FStatistics.ShowMinimum = FStatistics.ShowMaximum = FStatistics.ShowMean = 0;
    FStatistics.ShowDeviation = 1;
  }
  CopyHeader(FStatistics.MinimumHeader, u"min");
  CopyHeader(FStatistics.MaximumHeader, u"max");
  CopyHeader(FStatistics.MeanHeader, u"mean");
  CopyHeader(FStatistics.DeviationHeader, u"std.dev.");

  FWorkArea->SetParent(pnlWorkArea);
  FWorkArea->SetAlign(alClient);
  ConnectWorkArea();
  // Neither panel carries a popup menu of its own; the question whether a popup may open reaches
  // the frame through OnWorkAreaPopupAllowed.
  pnlWorkArea->PopupMenu = nullptr;
  FWorkArea->PopupMenu = nullptr;

  pnlNavigator->SetVisible(false);
  // Hiding the bar and disabling its controls are separate states: making the bar visible does not
  // by itself enable the buttons on it.
  pnlServicesNavigatorServices->SetEnabled(false);

  // The key-image and DICOM print buttons stay hidden until the owner that has their settings
  // shows them (ShowSessionButtons).
  tbAddKeyImage->SetVisible(false);
  tbDicomPrint->SetVisible(false);
  // Keeps the strip with the pin above its siblings on the tool bar, so the pin stays within
  // reach.
  pnlToolsSystem->BringToFront();

  // Handlers of the buttons and controls.
  tbZoom->OnClick = [this](TObject* s) { tbZoomClick(s); };
  tbVOI->OnClick = [this](TObject* s) { tbVOIClick(s); };
  tbPan->OnClick = [this](TObject* s) { tbPanClick(s); };
  tbNavigator->OnClick = [this](TObject* s) { tbNavigatorClick(s); };
  tbMagnifier->OnClick = [this](TObject* s) { tbMagnifierClick(s); };
  tbMeasurement->OnClick = [this](TObject* s) { tbMeasurementClick(s); };
  tbEdgeEnhancement->OnClick = [this](TObject* s) { tbEdgeEnhancementClick(s); };
  tbPosition->OnClick = [this](TObject* s) { tbPositionClick(s); };
  tbThickness->OnClick = [this](TObject* s) { tbThicknessClick(s); };
  tbSlabPointing->OnClick = [this](TObject* s) { tbSlabPointingClick(s); };
  tbInverse->OnClick = [this](TObject* s) { tbInverseClick(s); };
  tbReset->OnClick = [this](TObject* s) { tbResetClick(s); };
  tbLink->OnClick = [this](TObject* s) { tbLinkClick(s); };
  tbMPR->OnClick = [this](TObject* s) { tbMPRClick(s); };
  tbMatrix->OnClick = [this](TObject* s) { tbMatrixClick(s); };
  tbHide->OnClick = [this](TObject* s) { tbCloseClick(s); };
  // The button and a double click on the header strip share one handler, so both switch between
  // restored and maximized in the same way. The first press of a double click also activates the
  // frame, through the mouse-down handler below.
  tbOnOff->OnClick = [this](TObject* s) { tbScreenOnOffClick(s); };
  pnlTop->OnDblClick = [this](TObject* s) { tbScreenOnOffClick(s); };
  pnlWorkArea->OnClick = [this](TObject* s) { pnlWorkAreaClick(s); };
  pnlTop->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { Activate(0); };
  tbPin->OnClick = [this](TObject* s) { tbPinClick(s); };
  tbNavigatorPin->OnClick = [this](TObject* s) { tbNavigatorPinClick(s); };
  tbFirst->OnClick = [this](TObject* s) { tbFirstClick(s); };
  tbPrev->OnClick = [this](TObject* s) { tbPrevClick(s); };
  tbPrevPage->OnClick = [this](TObject* s) { tbPrevPageClick(s); };
  tbNext->OnClick = [this](TObject* s) { tbNextClick(s); };
  tbNextPage->OnClick = [this](TObject* s) { tbNextPageClick(s); };
  tbLast->OnClick = [this](TObject* s) { tbLastClick(s); };
  tbForward->OnClick = [this](TObject* s) { tbForwardClick(s); };
  tbBack->OnClick = [this](TObject* s) { tbBackClick(s); };
  tbLoot->OnClick = [this](TObject* s) { tbLootClick(s); };
  eFPS->OnChange = [this](TObject* s) {
    const std::wstring text = eFPS->Text();
    // The text is copied character by character, which is enough for digits. A text that is no
    // number, such as an empty one while the user is typing, falls back to the present position:
    // with 20 set, "25" gives 25 and "" leaves 20. The position is set before eFPSChange, so that
    // method finds the new value.
    UpDownFPS->SetPosition(StrToIntDef(std::string(text.begin(), text.end()), UpDownFPS->Position()));
    eFPSChange(s);
  };
  // Writes only the text; the rest is left to the change handler of the edit, so typing and
  // clicking take the same path.
  UpDownFPS->OnClick = [this](TObject*, TUDBtnType) { eFPS->SetText(std::to_wstring(UpDownFPS->Position())); };
  pscrolNavigator->OnResize = [this](TObject* s) { pscrolNavigatorResize(s); };

  BuildCommands();
  // Comes after the captions are set and the key-image and DICOM print buttons are hidden, since
  // both affect the measured widths.
  FitScrolledBars();
  // The track bar stands at 1 here, so the menu is matched to image index 0.
  SyncContextMenu(trbarNavigator->Position() - 1);
  // Owned by the frame, so it needs no release in the destructor; it is made hidden.
  FDragForm = new app::TfrmDragDrop(this);
  FDragForm->SetVisible(false);

  // The keys are the chronological order, 0 for the latest study; the shades go from white to
  // black as the study gets older. Both tables must be filled before RefreshChronologicalOrder is
  // called.
  FChronoColors = {{0, 0xFFFFFF}, {1, 0xC0C0C0}, {2, 0x808080}, {3, 0}};
  FChronoTexts = {{0, L"latest study"}, {1, L"previous study"}, {2, L"previous to previous study"},
                  {3, L"earlier study"}};
  RefreshChronologicalOrder();
  SetBorderColor(FInactiveColor);

  // Installed last, so a message that comes through this hook finds the components, tables and
  // handlers complete.
  WindowProc = [this](uint32_t m, platform::WParam w, platform::LParam l) { return FrameProc(m, w, l); };
}

// The frame leaves its cell while its components still exist. The handle is tested first because
// asking a VCL control for its handle can create the window, here only to stop timers on it.
// WindowProc is cleared at the end, so messages raised while the components are torn down no
// longer reach FrameProc.
TFrameStackWindow::~TFrameStackWindow() {
  FLife.End();
  if (Visible() && Parent()) DetachFromCell();
  if (HandleAllocated()) {
    platform::KillTimer(Handle(), FToolsTimerId);
    platform::KillTimer(Handle(), FNavigatorTimerId);
    platform::KillTimer(Handle(), FDialogTimerId);
    platform::KillTimer(Handle(), stack_msg::kWindowLevelHintTimer);
  }
  // The panel's closures point into this frame; the components go with the frame.
  WindowProc = nullptr;
}

// An order outside the table gives 0, black, the same colour as entry 3.
TColor TFrameStackWindow::ChronologicalColor(uint8_t order) const {
  const auto it = FChronoColors.find(order);
  return it == FChronoColors.end() ? 0 : it->second;
}

// The leading :: selects the free function; without it the name would find this method again and
// the call would never end.
const ToolButtonPictures* TFrameStackWindow::PicturesOf(TToolButton* button) const { return ::PicturesOf(button); }

// The owner gets the data with this frame's pointer, so it can tell which frame asked. The cursor
// is restored after that, whether or not a callback is set.
void TFrameStackWindow::OnEngineKeyImageData(const void* data, uint32_t size) {
  if (OnKeyImageDataReceived) OnKeyImageDataReceived(data, size, this);
  SetCursor(TCursor(FSavedCursor));  // the hour-glass of the key-image request ends
}

// Gives an empty string while no file can be named: the engine is not ready or has failed, no
// image is current (index -1), no callback is set, or the callback returns false. The callback
// fills two strings, and the second one is the result.
System::AnsiString TFrameStackWindow::GetCurrentImageFile() {
  if (!FEngineReady || FEngineFailed || FCurrentImageIndex == -1 || !GetImageFile) return {};
  System::AnsiString first, file;
  if (!GetImageFile(FCurrentImageIndex, first, file)) return {};
  return file;
}

// The message is queued, so true means only that it was posted, not that the engine has acted on
// it. The test for 0 matters: on Windows a post to a null window goes to the calling thread's own
// queue. It also lets callers use this before the engine's window is known; they get false.
bool TFrameStackWindow::Post(uint32_t message, platform::WParam wParam, platform::LParam lParam) {
  return FEngineWindow != 0 && platform::PostMessage(FEngineWindow, message, wParam, lParam);
}

// The same rule as Post, for the main window: false when there is none or when the post fails.
bool TFrameStackWindow::PostToMain(uint32_t message, platform::WParam wParam, platform::LParam lParam) {
  return FMainWindow != 0 && platform::PostMessage(FMainWindow, message, wParam, lParam);
}

// Receives messages from the engine, from timers, from child windows and from the program's own
// windows, and hands each to the method that does the work. Each path returns 0, also for a
// message it does not know, so a sender learns nothing from the result.
platform::LResult TFrameStackWindow::FrameProc(uint32_t message, platform::WParam wParam, platform::LParam lParam) {
  switch (message) {
    case platform::kWmCopyData: {
      // The engine's user window/level presets, read only while no cine runs and one image
      // is shown.
      const auto* record = reinterpret_cast<const platform::CopyDataStruct*>(lParam);
      // The data of this message is valid only while it is being handled, so it goes to the
      // wrapper at once. Outside the stated conditions, or with a null record, it is ignored and
      // the menu keeps its presets.
      if (record && FCineStopped && !ShowsImageMatrix()) {
        FPopupWrapper->SetUserVOIPresets(record);
        FPopupWrapper->RefreshUserVOIPresetItems();  // into the menu being opened
      }
      return 0;
    }
    case msg::kPresetInEffect:
      // wParam tells whether a preset is in effect and lParam which one. The fixed presets are
      // then checked against the present width and centre. The reply flag is set last, so code
      // that sees it set finds the menu's checks already updated.
      FPopupWrapper->CheckVOIPreset(wParam != 0, int32_t(lParam), false);
      FPopupWrapper->SetFixedVOIPresetChecks(FWidth, FCentre);
      FVoiReplyReceived = true;
      return 0;
    case platform::kWmTimer:
      if (wParam == stack_msg::kWindowLevelHintTimer) {
        // A timer repeats until it is stopped, so it is stopped first; this makes the hint vanish
        // once. The hints of the label and of the bar are switched off together with the text.
        platform::KillTimer(Handle(), stack_msg::kWindowLevelHintTimer);
        lblVOIHint->SetCaption(L"");
        lblVOIHint->ShowHint = false;
        pnlTools->ShowHint = false;
      } else {
        OnFrameTimer(wParam);
      }
      return 0;
    case stack_msg::kWmDestroy:
      SetShown(false);
      return 0;
    case stack_msg::kWmParentNotify: {
      // The low word carries the child's event. Creation and destruction of child windows are left
      // out, because otherwise a child window made while the frame is in the background would
      // activate it; other events, such as a mouse press, do activate it.
      const uint32_t event = uint32_t(wParam & 0xFFFF);
      if (event != stack_msg::kWmCreate && event != stack_msg::kWmDestroy) Activate(0);
      return 0;
    }
    case stack_msg::kActivate:
      // wParam carries a window handle, which is passed on; activations that start in the frame
      // itself pass 0.
      Activate(platform::WindowHandle(wParam));
      return 0;
    case stack_msg::kDeactivate:
      Deactivate(platform::WindowHandle(wParam));
      return 0;
    case stack_msg::kHide:
      SetShown(false);
      // The frame is hidden in any case, but the main window is told only when the request names
      // the tile window. The second test is needed for a frame without one: there a wParam of 0
      // would equal FTileWindow and be passed on.
      if (platform::WindowHandle(wParam) == FTileWindow && FTileWindow != 0)
        PostToMain(stack_msg::kHide, platform::WParam(Handle()), 0);
      return 0;
    case stack_msg::kMeasurementKind:
      // Both parameters go on unread, here and for the tool switch below; their meaning is settled
      // in the called methods.
      OnMeasurementTypeChosen(wParam, lParam);
      return 0;
    case stack_msg::kToolSwitch:
      SwitchTool(wParam, lParam);
      return 0;
    default:
      return 0;
  }
}
