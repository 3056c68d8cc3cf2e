/*
 * Shows one image stack as a tile and runs the window and the engine process that display it. Fill
 * stores the description and makes the tile usable; a click then goes through ShowOrPlace, which
 * has CreateWindowFor make or reuse the stack window and StartEngine start the engine in that
 * window's panel, and ends in Select. Closures set by the owner decide on placement and supply the
 * engine's input, while messages from the window, the engine's exit callback and timers come back
 * through Dispatch. The flags usable_, shown_ and selected_ gate these steps, and lossyWanted_
 * against lossyApplied_ tells whether a running engine is out of date.
 */
#include "browser/tiles/TFrameStackInfo.h"

#include <cstdlib>
#include <sstream>

#include "gui/startup/TResourceInitialization.h"
#include "gui/support/PropertiesPage.h"
#include "gui/widgets/StartupResources.h"
#include "browser/tiles/StackIcon.h"
#include "platform/com/Library.h"
#include "platform/core/Clock.h"
#include "platform/files/FileAttributes.h"
#include "platform/process/Process.h"
#include "platform/windows/Messages.h"

namespace ORN_browser {

namespace {

constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kUnselectedText = 0xC0C0C0;

// The control is made with its parent as owner as well, and nothing below deletes it.
TPanel* MakeShape(TWinControl* parent, const char* name, int l, int t, int w, int h, TColor color) {
  auto* shape = new TPanel(parent);
  shape->SetName(name);
  shape->BevelOuter = bvNone;
  shape->SetColor(color);
  shape->SetParent(parent);
  shape->SetBounds(l, t, w, h);
  return shape;
}

TLabel* MakeLabel(TWinControl* parent, const char* name, int l, int t) {
  auto* label = new TLabel(parent);
  label->SetName(name);
  label->SetParent(parent);
  label->SetTransparent(true);
  label->SetLeft(l);
  label->SetTop(t);
  return label;
}

std::wstring Widen(const std::string& text) { return platform::Utf8ToWide(text); }

}  // namespace

// Without a host the tile starts with stack initialisation off, so a first click does not ask
// OnPlaceStack.
TFrameStackInfo::TFrameStackInfo(TComponent* owner)
    : TFrameStackInfo(owner, TileHost() && TileHost()->StackInitialization()) {}

// BuildForm has to come first, because ApplyHostLook and UpdateLossyMark work on the controls it
// makes. The init order made here has the modes' initial values; SetInitModes replaces it once the
// settings are known.
TFrameStackInfo::TFrameStackInfo(TComponent* owner, bool stackInitialisation) : TFrame(owner) {
  BuildForm();
  stackInitialisation_ = stackInitialisation;
  placementAsked_ = false;
  WindowProc = [this](uint32_t m, platform::WParam w, platform::LParam l) { return Dispatch(m, w, l); };
  initOrder_ = std::make_unique<TsgEngineInitOrder>(*this, asynchronous_, gaugeVisible_);
  ApplyHostLook();
  UpdateLossyMark();
}

// Keeps the handle from its first use. While the destructor runs, a tile that had no handle yet
// gets null here.
platform::WindowHandle TFrameStackInfo::OwnHandle() {
  // A tile on its way out makes no window any more.
  if (!ownHandle_ && *alive_) ownHandle_ = Handle();
  return ownHandle_;
}

app::TfrmDragDrop& TFrameStackInfo::DragPicture() {
  if (!dragPicture_) dragPicture_ = std::make_unique<app::TfrmDragDrop>(nullptr);
  return *dragPicture_;
}

app::TfrmInfoToolbar& TFrameStackInfo::InfoStrip() {
  if (infoStrip_) return *infoStrip_;
  // Made at the first hover (or lossy request): with the tile's scale, the record's colours
  // and glyphs, and the tile's lossy mode.
  infoStrip_ = std::make_unique<app::TfrmInfoToolbar>(nullptr);
  // The member is already set at this point, so the UpdateLossyMark call below finds the strip and
  // puts the tile's lossy mode on its button.
  app::TfrmInfoToolbar& strip = *infoStrip_;
  strip.cbLossyMode->SetEnabled(ORN_image::TgbStackEngineProcess::SessionNumber() != ~uint64_t(0));
  if (TileHost()) strip.Scale(TileHost()->GuiResources().Scale);
  strip.sbFreeMatrix->OnClick = [this](TObject* s) { OnStripFreeMatrixClick(s); };
  strip.pnlTools->OnClick = [this](TObject* s) { lblMouseScreenClick(s); };
  strip.UpdateLossyHint();
  strip.SetWidth(imIcon->Width());
  // The lambda captures nothing and gets the tile back from keepOpenData, so that pointer has to
  // be this tile for as long as keepOpen is set; the destructor clears keepOpen first.
  strip.keepOpen = [](void* self, TPoint p) { return static_cast<TFrameStackInfo*>(self)->StripContainsPoint(p); };
  strip.keepOpenData = this;
  if (record_) {
    app::TStartupResources resources(record_);
    strip.ApplyGuiResources(&resources);
  }
  UpdateLossyMark();
  // Installed last, so setting up the button's state cannot reach StripLossyClick, which could
  // restart the engine.
  strip.cbLossyMode->OnClick = [this](TObject* s) { StripLossyClick(s); };
  return strip;
}

TFrameStackInfo::~TFrameStackInfo() {
  *alive_ = false;
  // From here on the teardown cannot call back into the owner. The flag cleared just before also
  // tells a WaitForEngine still on the call stack to leave without touching the tile.
  ClearClosures();
  if (infoStrip_) {
    infoStrip_->sbFreeMatrix->OnClick = nullptr;
    infoStrip_->cbLossyMode->OnClick = nullptr;
    infoStrip_->pnlTools->OnClick = nullptr;
    infoStrip_->keepOpen = nullptr;
  }
  // The engine goes first, so its watcher can no longer post to this tile.
  engine_.SetExitCallback(nullptr);
  // The engine was started in the stack window's panel, so it is stopped while that window still
  // exists; the window is let go at the very end.
  engine_.Stop();
  initOrder_->Release();
  WindowProc = nullptr;
  infoStrip_.reset();
  dragPicture_.reset();
  stackWindow_.reset();
}

// Lays out everything at the design size; ApplyHostLook scales it afterwards. The order of
// creation matters, because controls made later are meant to lie over earlier ones.
void TFrameStackInfo::BuildForm() {
  SetName("FrameStackInfo");
  Constraints.MinHeight = kDesignHeight;
  SetBounds(0, 0, kDesignWidth, kDesignHeight);
  SetColor(clSilver);
  Font.Name = "MS Sans Serif";
  Font.SetHeight(-12);
  Font.Style = fsBold;
  FontChanged();

  shapeMain = MakeShape(this, "shapeMain", 0, 0, 411, 142, clGray);
  shapeMain->Anchors = akLeft | akTop | akRight;
  Shape2 = MakeShape(this, "Shape2", 5, 5, 132, 132, clWhite);
  ShapeForLossy = MakeShape(this, "ShapeForLossy", 5, 5, 132, 132, clWhite);
  ShapeForLossy->Hide();  // a clear brush: only its geometry counts
  imIcon = new TImage(this);
  imIcon->SetName("imIcon");
  imIcon->SetParent(this);
  imIcon->SetBounds(7, 7, 128, 128);
  imIcon->Stretch = true;
  // The picture gets its 128 x 128 when the tile is filled: a tile is shown only then.
  shapeInfo = MakeShape(this, "shapeInfo", 141, 5, 265, 132, clWhite);
  shapeInfo->Anchors = akLeft | akTop | akRight;
  shapeInfo->Constraints.MinWidth = 10;

  lblLossy = MakeLabel(this, "lblLossy", 7, 7);
  lblLossy->SetCaption(L" LOSSY ");
  lblLossy->SetTransparent(false);
  lblLossy->SetColor(clWhite);
  lblLossy->Font.Color = clRed;
  lblLossy->Font.Style = fsBold;
  lblLossy->FontChanged();
  lblNoIicon = MakeLabel(this, "lblNoIicon", 9, 64);
  lblNoIicon->AutoSize = false;
  lblNoIicon->SetBounds(9, 64, 124, 15);
  lblNoIicon->SetAlignment(taCenter);
  lblNoIicon->SetCaption(L"No Icon");
  lblNoIicon->Font.Name = "Arial";
  lblNoIicon->Font.Style = fsBold;
  lblNoIicon->Font.Color = clGray;
  lblNoIicon->FontChanged();

  CGaugeInit = new TCGauge(this);
  CGaugeInit->SetName("CGaugeInit");
  CGaugeInit->SetParent(this);
  CGaugeInit->SetBounds(7, 119, 128, 16);
  CGaugeInit->Hide();

  infPanel = new TPanel(this);
  infPanel->SetName("infPanel");
  infPanel->BevelOuter = bvNone;
  infPanel->SetParent(this);
  infPanel->SetBounds(153, 6, 239, 130);
  infPanel->Anchors = akLeft | akTop | akRight | akBottom;
  infPanel->SetColor(clWhite);
  // Each row ties a label member to its name and its top inside infPanel, so a new text line needs
  // one row here and an entry in the colour lists of ApplyHostLook and SetTextColor.
  const struct {
    TLabel** label;
    const char* name;
    int top;
  } lines[] = {{&lblSeriesNum, "lblSeriesNum", 8},   {&lblNumOfImages, "lblNumOfImages", 25},
               {&lblProtocol, "lblProtocol", 42},     {&lblDateTime, "lblDateTime", 58},
               {&lblModality, "lblModality", 75},     {&lblPartOfBody, "lblPartOfBody", 92},
               {&lblDescription, "lblDescription", 108}};
  for (const auto& line : lines) *line.label = MakeLabel(infPanel, line.name, 0, line.top);
  lblPanelMouseScreen = MakeLabel(infPanel, "lblPanelMouseScreen", 0, 0);
  lblPanelMouseScreen->AutoSize = false;
  lblPanelMouseScreen->SetAlign(alClient);

  // The mouse surface lies over everything but the view check box.
  lblMouseScreen = MakeLabel(this, "lblMouseScreen", 0, 0);
  lblMouseScreen->AutoSize = false;
  lblMouseScreen->SetAlign(alClient);
  pnlTool = new TPanel(this);
  pnlTool->SetName("pnlTool");
  pnlTool->BorderStyle = bsSingle;
  pnlTool->SetParent(this);
  pnlTool->SetBounds(113, 7, 19, 19);
  chbView = new TCheckBox(pnlTool);
  chbView->SetName("chbView");
  chbView->SetParent(pnlTool);
  chbView->SetBounds(2, 1, 15, 17);
  chbView->OnClick = [this](TObject* s) { chbViewClick(s); };

  // Two surfaces are needed because infPanel has children of its own: one label covers the frame
  // and the other the inside of that panel. Both get the same handlers, so the tile reacts alike
  // wherever it is hit.
  for (TLabel* surface : {lblMouseScreen, lblPanelMouseScreen}) {
    surface->OnClick = [this](TObject* s) { lblMouseScreenClick(s); };
    surface->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { lblMouseScreenMouseMove(s, sh, x, y); };
    surface->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
      lblMouseScreenMouseDown(s, b, sh, x, y);
    };
    surface->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
      lblMouseScreenMouseUp(s, b, sh, x, y);
      // The right button opens the context popup, which the chooser takes over.
      if (b == mbRight) {
        bool handled = false;
        lblPanelMouseScreenContextPopup(s, TPoint{x, y}, handled);
      }
    };
  }
}

// Returns the fallback when there is no host or the host has no colour table. Callers pass the
// control's current colour, so in those cases the control keeps its look.
TColor TFrameStackInfo::HostColor(const wchar_t* name, TColor fallback) const {
  iTILE_HOST* host = TileHost();
  if (!host) return fallback;
  const app::TGuiResources gui = host->GuiResources();
  return gui.Colors ? gui.Colors->GetColor(name, fallback) : fallback;
}

// Multiplies the constraints and sizes in place, so a second call would scale what is already
// scaled. Without a host the design size and colours stay.
void TFrameStackInfo::ApplyHostLook() {
  iTILE_HOST* host = TileHost();
  if (!host) return;
  const app::TGuiResources gui = host->GuiResources();
  const double scale = gui.Scale;
  // The minimum sizes scale first, so a scale below 1 can make the tile smaller.
  Constraints.MinHeight = static_cast<int>(Constraints.MinHeight * scale);
  Constraints.MinWidth = static_cast<int>(Constraints.MinWidth * scale);
  app::ScaleControl(this, scale);
  SetHeight(static_cast<int>(kDesignHeight * scale));
  if (gui.Fonts) {
    Font.Name = gui.Fonts->Info.Name;
    Font.Size = static_cast<int>(gui.Fonts->Info.Size * scale);
    FontChanged();
    app::ApplyScaledFont(CGaugeInit, gui.Fonts->Info, scale);
  }
  for (TControl* c : std::initializer_list<TControl*>{shapeInfo, Shape2, ShapeForLossy, shapeMain, imIcon, infPanel})
    app::ScaleControl(c, scale);
  if (scale != 1.0) {
    // The gauge is scaled by hand, with fractions cut: 16 high and 128 wide at a scale of 1.25
    // become 20 and 160.
    CGaugeInit->SetHeight(static_cast<int>(CGaugeInit->Height() * scale));
    CGaugeInit->SetWidth(static_cast<int>(CGaugeInit->Width() * scale));
  }
  for (TControl* c : std::initializer_list<TControl*>{lblProtocol, lblDescription, lblDateTime, lblModality,
                                                      lblMouseScreen, lblNoIicon, lblNumOfImages, lblPartOfBody,
                                                      lblSeriesNum})
    app::ScaleControl(c, scale);
  // Puts the check box panel flush with the icon's top right corner, which is why it follows the
  // scaling of imIcon. With the sizes from BuildForm the left edge is 7 + 128 - 19 = 116.
  pnlTool->SetBounds(imIcon->Left() + imIcon->Width() - pnlTool->Width(), imIcon->Top(), pnlTool->Width(),
                     pnlTool->Height());

  shapeMain->SetColor(HostColor(L"cBackgraund", shapeMain->Color()));
  shapeInfo->SetColor(HostColor(L"cDefault", shapeInfo->Color()));
  infPanel->SetColor(HostColor(L"cDefault", infPanel->Color()));
  CGaugeInit->BackColor = HostColor(L"cInfo", CGaugeInit->BackColor);
  CGaugeInit->ForeColor = HostColor(L"cSelected", CGaugeInit->ForeColor);
  for (TLabel* l : {lblDateTime, lblModality, lblNumOfImages, lblPartOfBody, lblProtocol, lblSeriesNum, lblDescription}) {
    l->Font.Color = HostColor(L"cInfoText", l->Font.Color);
    l->FontChanged();
  }
  lblLossy->Font.Color = HostColor(L"cInfoLossyText", lblLossy->Font.Color);
  lblLossy->FontChanged();
  lblNoIicon->Font.Color = HostColor(L"cInfoNoIconText", lblNoIicon->Font.Color);
  lblNoIicon->FontChanged();
}

// Turns the record into plain values that can be applied to a tile later. A null record gives the
// defaults, and PageRead becomes true only when the text is not empty, the page accepts it and no
// error is flagged.
TTileResources ReadTileResources(TResourceInitialization* record) {
  TTileResources r;
  if (!record) return r;
  const std::wstring text = record->GetText(L"GUI_STRINGS");
  app::TsgPropertiesPage page;
  if (!text.empty() && page.Init(text, -1) && !page.PopErrorFlag()) {
    r.PageRead = true;
    // SeekChild has to succeed before the attribute is read, since the read applies to the child
    // it found. The current text is passed as the default.
    auto take = [&page](const wchar_t* key, std::wstring& value) {
      if (!page.SeekChild(key)) return false;
      value = page.GetChildAttribute<std::wstring>(L"value", value, -1);
      return true;
    };
    // Remembered apart from the text because the label already has a caption from BuildForm, which
    // ApplyGuiResources replaces only when the page really had this entry.
    r.HasLossyCaption = take(L"lossy_caption", r.LossyCaption);
    take(L"noicon_caption", r.KeyImageCaption);
    take(L"msgSaveError", r.SaveError);
    take(L"msgEngineError", r.EngineDiedQuestion);
    take(L"msgErrorCaption", r.ErrorCaption);
  }
  // Both switches are read even when the text page was empty or refused, and they default to true.
  r.Asynchronous = record->GetGuiDefaultBool(L"PixtraneAsynchronousMode", true);
  r.GaugeVisible = record->GetGuiDefaultBool(L"StackInitProgressBarVisible", true);
  return r;
}

void TFrameStackInfo::ApplyGuiResources(TResourceInitialization* record) {
  ApplyGuiResources(record, ReadTileResources(record));
}

// The pointer is kept, not the contents: InfoStrip reads the record again when it makes the strip,
// so the record has to exist until then. A null record is stored too, but changes nothing else.
void TFrameStackInfo::ApplyGuiResources(TResourceInitialization* record, const TTileResources& resources) {
  record_ = record;
  if (!record) return;
  if (resources.PageRead) {
    if (resources.HasLossyCaption) lblLossy->SetCaption(resources.LossyCaption);
    // Taken over only from a page that was read, so a failed read leaves the earlier messages in
    // place.
    texts_ = resources;
  }
  // A strip not made yet takes the record when it is.
  if (infoStrip_) {
    app::TStartupResources startup(record);
    infoStrip_->ApplyGuiResources(&startup);
  }
  SetInitModes(resources.Asynchronous, resources.GaugeVisible);
}

void TFrameStackInfo::SetInitModes(bool asynchronous, bool gaugeVisible) {
  asynchronous_ = asynchronous;
  gaugeVisible_ = gaugeVisible;
  // The order keeps the modes it was made with; a new one takes the settings (and the old
  // one gives back whatever it held).
  auto observer = initOrder_ ? initOrder_->OnEngineMessage : nullptr;
  // The new order is built before the assignment destroys the old one, so both exist for a moment.
  // The observer was copied out beforehand because it would have gone with the old order.
  initOrder_ = std::make_unique<TsgEngineInitOrder>(*this, asynchronous_, gaugeVisible_);
  initOrder_->OnEngineMessage = std::move(observer);
}

void TFrameStackInfo::SetTextColor(TColor color) {
  textColor_ = color;
  Font.Color = color;
  FontChanged();
  for (TLabel* l : {lblDateTime, lblModality, lblNumOfImages, lblPartOfBody, lblProtocol, lblSeriesNum, lblDescription}) {
    l->Font.Color = color;
    l->FontChanged();
  }
}

// Takes over the icon handle in the description: it is deleted below whether it was used or not,
// so the caller must not use it again although the description still holds it.
void TFrameStackInfo::Fill(const TStackDescription& d) {
  TBitmap& picture = *imIcon->Picture();
  TCanvas* canvas = picture.Canvas();
  canvas->Brush.Color = HostColor(L"cBackgraund", canvas->Brush.Color);
  canvas->Brush.Style = bsSolid;
  if (picture.Width() == 0) picture.SetSize(128, 128);
  // Painted before the icon is tried, because a refused icon leaves the picture as it is; the tile
  // then shows plain background instead of an earlier icon.
  canvas->FillRect(Rect(0, 0, picture.Width(), picture.Height()));
  const bool keyImages = d.Protocol == kKeyImageProtocol;
  // A key-image series shows its caption, never an icon; an icon that can be read replaces
  // the whole picture.
  const bool iconCopied = !keyImages && d.Icon && CopyIconBitmap(d.Icon, picture);

  // widestLabel_ only grows here, so filling the tile again with shorter texts does not make it
  // smaller.
  auto setLine = [this](TLabel* label, const std::wstring& text) {
    label->SetCaption(text);
    widestLabel_ = std::max(widestLabel_, label->Width());
  };
  setLine(lblSeriesNum, L"SE #" + std::to_wstring(d.SeriesNumber));
  setLine(lblNumOfImages, L"IM: " + std::to_wstring(d.ImageCount));
  setLine(lblProtocol, d.Protocol);
  setLine(lblDateTime, Widen(d.Date) + L" " + Widen(d.Time));
  setLine(lblModality, Widen(d.Modality));
  setLine(lblPartOfBody, Widen(d.BodyPart));
  setLine(lblDescription, d.Description);

  // The indexes and the image count have to be stored before CountTransientKeyImages runs below,
  // since it asks for each image's file with them.
  study_ = d.Study;
  series_ = d.Series;
  stack_ = d.Stack;
  imageCount_ = d.ImageCount;

  if (keyImages) {
    lblNoIicon->SetCaption(texts_.KeyImageCaption);
    lblNoIicon->Font.Color = kWhite;
    lblNoIicon->FontChanged();
    keyImageTile_ = true;
    transientKeyImages_ = CountTransientKeyImages();
  } else if (iconCopied) {
    lblNoIicon->SetCaption(L"");
  }
  // The tile owns the handle it was given, used or not (a bitmap whose rows cannot all be
  // read is refused, and the tile keeps its "No Icon").
  if (d.Icon) platform::DeleteBitmap(d.Icon);
  Repaint();
  // Until this is set, showing, hiding, selecting and clicking return at once.
  usable_ = true;
  // A running engine still works on the lists of the earlier description; the restart asks the
  // owner for files with the new indexes.
  if (engine_.IsRunning()) RestartEngine();
}

// ---------------------------------------------------------------- showing and selecting

void TFrameStackInfo::Show() { ShowOrPlace(-1); }
void TFrameStackInfo::ShowInCell(int cell) { ShowOrPlace(cell); }

// Common path of Show and ShowInCell: a negative cell leaves the place to OnWindowCreated, any
// other goes to OnWindowCreatedInCell. Does nothing for a tile that is not filled yet or is
// already shown.
void TFrameStackInfo::ShowOrPlace(int cell) {
  if (!usable_ || shown_) return;
  lastActivity_ = LocalTimeStamp();
  // The lossy mode can change while the tile is hidden and its engine runs on. That engine has to
  // be stopped here, because StartEngine below accepts a running engine as it is.
  if (lossyWanted_ != lossyApplied_) {
    UpdateLossyMark();
    if (engine_.IsRunning()) StopEngine();
  }
  const bool created = cell < 0 ? CreateStackWindow() : CreateStackWindowInCell(cell);
  // If the engine does not start, the window stays but the tile counts as hidden, so the next
  // click offers the same window for placing again and retries the engine.
  shown_ = created && StartEngine();
  SetViewChecked(shown_);
  if (shown_) {
    shapeInfo->SetColor(HostColor(L"cSelected", shapeInfo->Color()));
    infPanel->SetColor(HostColor(L"cSelected", infPanel->Color()));
    SetTextColor(kWhite);
  }
}

// Hiding leaves the engine running, so a later Show can use it again; CloseStack is the way to end
// it. With detach false the stack window is not told, neither of the hiding nor of the lost
// selection.
void TFrameStackInfo::Hide(bool detach) {
  if (!usable_ || !shown_) return;
  lastActivity_ = LocalTimeStamp();
  // Cleared before any message goes out, so a Hide that comes back while Unselect is sending
  // returns at its first test.
  shown_ = false;
  Unselect(detach);
  if (detach && stackWindow_)
    platform::PostMessage(stackWindow_->Handle(), tile_msg::kHide, platform::WParam(OwnHandle()), 0);
  CGaugeInit->Hide();
  SetViewChecked(false);
  shapeInfo->SetColor(HostColor(L"cDefault", shapeInfo->Color()));
  infPanel->SetColor(HostColor(L"cDefault", infPanel->Color()));
  // Has to follow Unselect, which sets the colour of a tile that is shown but not selected.
  SetTextColor(0);
}

void TFrameStackInfo::SetShown(bool shown) {
  if (shown)
    Show();
  else
    Hide(true);
}

// The handler is taken off while the state changes, so a change made by the code cannot come back
// through chbViewClick as a user's click and show or hide the tile. It is moved back afterwards.
void TFrameStackInfo::SetViewChecked(bool checked) {
  auto handler = std::move(chbView->OnClick);
  chbView->OnClick = nullptr;
  chbView->SetChecked(checked);
  chbView->OnClick = std::move(handler);
}

void TFrameStackInfo::Select(bool notify) {
  if (!usable_ || selected_ || !shown_) return;
  shapeMain->SetColor(HostColor(L"cActive", shapeMain->Color()));
  shapeInfo->SetColor(HostColor(L"cSelected", shapeInfo->Color()));
  infPanel->SetColor(HostColor(L"cSelected", infPanel->Color()));
  SetTextColor(kWhite);
  // Set before the owner and the stack window hear of it, so a Select they trigger in turn finds
  // the tile selected and stops.
  selected_ = true;
  if (OnTileSelected) OnTileSelected(this, notify);
  if (notify && stackWindow_)
    platform::SendMessage(stackWindow_->Handle(), tile_msg::kSelect, platform::WParam(OwnHandle()), 0);
}

void TFrameStackInfo::Unselect(bool notify) {
  if (!usable_ || !selected_) return;
  shapeMain->SetColor(HostColor(L"cUnActive", shapeMain->Color()));
  SetTextColor(kUnselectedText);
  selected_ = false;
  if (notify && stackWindow_)
    platform::SendMessage(stackWindow_->Handle(), tile_msg::kUnselect, platform::WParam(OwnHandle()), 0);
}

// Called with the window's side of an activation. The message goes to the tile itself with lParam
// 1, so Dispatch runs Select or Unselect with notify set, and the stack window is informed as
// well.
void TFrameStackInfo::NotifyActivation(bool activate) {
  if (!stackWindow_) return;
  platform::SendMessage(OwnHandle(), activate ? tile_msg::kSelect : tile_msg::kUnselect,
                        platform::WParam(stackWindow_->Handle()), 1);
}

void TFrameStackInfo::lblMouseScreenClick(TObject*) {
  if (!usable_) return;
  if (!shown_) {
    bool placed = false;
    // The owner is asked for a place once; after that clicks go straight to Show, until CloseStack
    // clears placementAsked_. When the owner reports the stack as placed, Show is skipped.
    if (!placementAsked_ && stackInitialisation_) {
      placed = OnPlaceStack && OnPlaceStack(study_, series_, stack_);
      placementAsked_ = true;
    }
    if (!placed) Show();
  }
  // Takes effect only if the tile is shown by now, so a failed Show leaves the selection where it
  // was.
  Select(true);
}

void TFrameStackInfo::chbViewClick(TObject* sender) {
  if (chbView->Checked())
    lblMouseScreenClick(sender);
  else
    Hide(true);
}

// The engine is stopped explicitly because Hide would leave it running. The window goes after
// Hide, since Unselect still sends to it.
void TFrameStackInfo::CloseStack() {
  StopEngine();
  Hide(true);
  DestroyStackWindow();
  placementAsked_ = false;
}

// ---------------------------------------------------------------- engine and window

bool TFrameStackInfo::CreateStackWindow() { return CreateWindowFor(-1); }
bool TFrameStackInfo::CreateStackWindowInCell(int cell) { return CreateWindowFor(cell); }

bool TFrameStackInfo::CreateWindowFor(int cell) {
  // Only the closure for the chosen way of placing has to be set; without it no window is made.
  if (cell < 0 ? !OnWindowCreated : !OnWindowCreatedInCell) return false;
  // A window kept from an earlier showing is used again and merely offered for placing once more.
  // Requests are installed on a new one before the owner sees it, so it can already ask the tile
  // during placement.
  if (!stackWindow_) {
    iTILE_HOST* host = TileHost();
    if (!host) return false;
    stackWindow_ = host->CreateStackWindow(cell, OwnHandle());
    if (!stackWindow_) return false;
    InstallRequests(stackWindow_.get());
    stackWindow_->SetKeyImageSeries(keyImageTile_);
  }
  const bool placed = cell < 0 ? OnWindowCreated(stackWindow_.get()) : OnWindowCreatedInCell(stackWindow_.get(), cell);
  if (placed) {
    stackWindow_->SetDragIcon(imIcon->Picture());
    stackWindow_->SetSeriesCaption(lblProtocol->Caption());
  } else {
    // A refused placement drops the window, including one that was kept from before.
    DestroyStackWindow();
  }
  return placed;
}

// The closures hold a plain pointer to the tile, so the window must not outlive it. They look up
// the owner's closure at the time of the call; one that is not set answers false or 0, or does
// nothing.
void TFrameStackInfo::InstallRequests(iTILE_STACK_WINDOW* window) {
  TStackWindowRequests r;
  r.MprSeries = [this](const void* request) { return OnMprSeriesRequest && OnMprSeriesRequest(request, this); };
  r.SecondaryCapture = [this](const void* request) {
    return OnSecondaryCaptureRequest && OnSecondaryCaptureRequest(request, this);
  };
  r.KeyImageAdded = [this](const void* data, uint32_t size, iTILE_STACK_WINDOW* w) {
    if (OnKeyImageAdded) OnKeyImageAdded(data, size, w, this);
  };
  r.KeyImageRemoved = [this](const std::wstring& text) { return OnKeyImageRemoved && OnKeyImageRemoved(text); };
  r.ImageFile = [this](int index, std::string& text, std::string& file) {
    return OnImageFileRequest && OnImageFileRequest(study_, series_, stack_, index, text, file);
  };
  r.StackLossy = [this](bool lossy) {
    // StripLossyClick takes the wanted mode from the button, so the button is set first. InfoStrip
    // makes the strip here if no hover has done so yet.
    InfoStrip().cbLossyMode->SetDown(lossy);
    StripLossyClick(InfoStrip().cbLossyMode);
    return true;
  };
  r.StudyLossy = [this](bool lossy) { return OnStudyLossyRequest ? OnStudyLossyRequest(lossy) : 0; };
  r.StackIndexes = [this](int& study, int& series, int& stack) {
    study = study_;
    series = series_;
    stack = stack_;
  };
  r.WheelOutside = [this](int x, int y, uint16_t delta, uint16_t keys) {
    if (OnWheelOutside) OnWheelOutside(x, y, delta, keys);
  };
  // Captures which member to call, not its present value, so a mouse closure that the owner sets
  // or clears after the window was made still counts.
  auto relay = [this](std::function<void(TFrameStackInfo*)> TFrameStackInfo::*closure) {
    return [this, closure] {
      if (this->*closure) (this->*closure)(this);
    };
  };
  r.LeftDown = relay(&TFrameStackInfo::OnWorkAreaLeftDown);
  r.LeftUp = relay(&TFrameStackInfo::OnWorkAreaLeftUp);
  r.RightDown = relay(&TFrameStackInfo::OnWorkAreaRightDown);
  r.RightUp = relay(&TFrameStackInfo::OnWorkAreaRightUp);
  r.MiddleDown = relay(&TFrameStackInfo::OnWorkAreaMiddleDown);
  r.MiddleUp = relay(&TFrameStackInfo::OnWorkAreaMiddleUp);
  r.BeforeFirstImage = [this] {
    if (OnPreviousStack) OnPreviousStack();
  };
  r.PastLastImage = [this] {
    if (OnNextStack) OnNextStack();
  };
  window->SetRequests(r);
}

// The engine's start time-out, 10000 ms unless the environment sets it: on a heavily loaded
// machine (the test runs) an engine slower than 10 s to take its lists was taken for failed
// and its stack left blank.
uint32_t TFrameStackInfo::EngineStartTimeoutMs() {
  std::string text;
  if (!platform::GetEnvironmentVariable("VISTREL_ENGINE_START_MS", text)) return kEngineStartTimeoutMs;
  // Text without leading digits gives 0 and so the default, as does anything above an hour: "abc"
  // and "7200000" are both refused, while "5000x" counts as 5000.
  const unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
  return value > 0 && value <= 3600000 ? static_cast<uint32_t>(value) : kEngineStartTimeoutMs;
}

bool TFrameStackInfo::StartEngine() {
  // A running engine is accepted whatever mode or lists it was started with, so a caller that
  // needs new ones has to stop it first.
  if (engine_.IsRunning()) return true;
  if (!stackWindow_) return false;
  const std::string path = platform::ProgramFolder() + "Pixtrane.exe";
  std::stringstream images, presentationStates, frames;
  std::string arguments;
  // A window left without an engine says so: the waits for it (a protocol's commands on its
  // stack) end at once instead of at their bound.
  if (!OnEngineFilesRequest ||
      !OnEngineFilesRequest(study_, series_, stack_, lossyWanted_, images, presentationStates, frames, arguments)) {
    if (stackWindow_) stackWindow_->SetEngineStarted(false);
    return false;
  }
  // The callback is installed again before every start: a stop clears it, and an engine that
  // ends by itself must always be reported.
  const platform::WindowHandle tile = OwnHandle();
  // The callback holds the window handle and not the tile, and it only posts, so the death is
  // dealt with later in the tile's own message handling. An end caused by Stop is not reported.
  engine_.SetExitCallback([tile](bool stopped) {
    if (!stopped) platform::PostMessage(tile, tile_msg::kEngineDied, 0, 0);
  });
  const bool started = engine_.Start(images, presentationStates, frames, arguments, path,
                                     stackWindow_->PanelHandle(), EngineStartTimeoutMs());
  // Records the mode this engine really has; later changes are compared with it to decide on a
  // restart. A failed start leaves the old value.
  if (started) lossyApplied_ = lossyWanted_;
  if (stackWindow_) stackWindow_->SetEngineStarted(started);
  return started;
}

void TFrameStackInfo::StopEngine() {
  engine_.Stop();
  // A stopped engine never completes its initialisation: the slots go back to the others, and
  // a waiting tile stops retrying. Kept by a stopped engine, the slots held every other
  // unselected stack's engine paused, its stack blank, until a selected stack completed.
  initOrder_->Release();
  CGaugeInit->Hide();
}

// Keeps the stack window and replaces only the engine in it.
void TFrameStackInfo::RestartEngine() {
  StopEngine();
  StartEngine();
}

void TFrameStackInfo::DestroyStackWindow() { stackWindow_.reset(); }

platform::WindowHandle TFrameStackInfo::EngineWindow() { return engine_.FindEngineWindow(); }

// Waits while still serving messages, so the window can learn that its engine is ready. Gives
// false when the engine failed or ended, the time is up, or the tile or window went away.
bool TFrameStackInfo::WaitForEngine(iTILE_STACK_WINDOW* window) {
  // A copy of the shared flag outlives the tile. After messages were served it is tested before
  // any member, because the tile may have been destroyed by one of them.
  const std::shared_ptr<bool> alive = alive_;
  const uint32_t start = platform::TickCount();
  for (;;) {
    if (window->IsEngineReady()) return true;
    if (window->IsEngineFailed() || !engine_.IsRunning()) return false;
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32 ms.
    if (platform::TickCount() - start >= kEngineWaitTimeoutMs) return false;
    platform::ProcessMessages();
    // The tile or its window may have gone while messages were served.
    if (!*alive || stackWindow_.get() != window) return false;
    platform::Sleep(5);
  }
}

bool TFrameStackInfo::GoToImage(int index) {
  if (!stackWindow_) return false;
  // An image already on show in a working engine counts as reached, and no request goes to the
  // window.
  if (stackWindow_->IsEngineReady() && !stackWindow_->IsEngineFailed() && stackWindow_->CurrentImage() == index)
    return true;
  return stackWindow_->GoToImage(index);
}

int TFrameStackInfo::GetCurrentImage() const {
  // -1 stands for no current image: there is no window, or its engine is not ready or has failed.
  if (!stackWindow_ || !stackWindow_->IsEngineReady() || stackWindow_->IsEngineFailed()) return -1;
  return stackWindow_->CurrentImage();
}

// ---------------------------------------------------------------- lossy mode and key images

void TFrameStackInfo::SetLossy(int mode) {
  lossyWanted_ = mode > 0;
  // A hidden tile is not restarted here; its engine keeps the old mode until ShowOrPlace sees the
  // difference. StripLossyClick, in contrast, restarts a hidden tile's engine too.
  if (lossyWanted_ != lossyApplied_ && shown_ && engine_.IsRunning()) RestartEngine();
  UpdateLossyMark();
}

// Brings the label and, if it exists, the strip's button in line with lossyWanted_, without making
// a strip for it. The click handler is off meanwhile, so SetDown cannot start another round
// through StripLossyClick.
void TFrameStackInfo::UpdateLossyMark() {
  if (infoStrip_) {
    auto handler = std::move(infoStrip_->cbLossyMode->OnClick);
    infoStrip_->cbLossyMode->OnClick = nullptr;
    infoStrip_->cbLossyMode->SetDown(lossyWanted_);
    infoStrip_->cbLossyMode->OnClick = std::move(handler);
    infoStrip_->UpdateLossyHint();
  }
  lblLossy->SetVisible(lossyWanted_);
}

void TFrameStackInfo::StripLossyClick(TObject*) {
  lossyWanted_ = InfoStrip().cbLossyMode->Down();
  if (lossyWanted_ != lossyApplied_ && engine_.IsRunning()) RestartEngine();
  UpdateLossyMark();
  InfoStrip().UpdateLossyHint();
}

// Counts the series' key images that are held in temporary files. An image the owner has no file
// for, a file with another extension and one whose attributes cannot be read are passed over.
int TFrameStackInfo::CountTransientKeyImages() {
  int count = 0;
  for (int i = 0; i < imageCount_; ++i) {
    std::string text, file;
    if (!OnImageFileRequest || !OnImageFileRequest(study_, series_, stack_, i, text, file)) continue;
    // The last dot decides: "a.b.ornkitmp" passes, while in "dir.x/file" the rest is ".x/file",
    // which fails the comparison.
    const size_t dot = file.rfind('.');
    if (dot == std::string::npos || file.substr(dot) != ".ornkitmp") continue;
    const uint32_t a = platform::GetFileAttributes(file);
    if (a == platform::kInvalidFileAttributes) continue;
    // A file that is hidden counts, but one that is hidden and also read-only, archive or offline
    // does not.
    if ((a & platform::attr::Hidden) &&
        !(a & (platform::attr::ReadOnly | platform::attr::Archive | platform::attr::Offline)))
      ++count;
  }
  return count;
}

// The count is cleared only after the owner reports success; on failure the user sees a message
// and the count stays, so a later call tries again.
void TFrameStackInfo::SaveTransientKeyImages() {
  if (transientKeyImages_ == 0) return;
  if (OnSaveKeyImages && OnSaveKeyImages(study_, series_, stack_)) {
    transientKeyImages_ = 0;
    return;
  }
  Application->MessageBox(texts_.SaveError, texts_.ErrorCaption, MB_OK | MB_ICONERROR);
}

// ---------------------------------------------------------------- messages

platform::LResult TFrameStackInfo::Dispatch(uint32_t message, platform::WParam wParam, platform::LParam lParam) {
  switch (message) {
    case platform::kWmTimer:
      try {
        OnTimer(static_cast<uintptr_t>(wParam));
      } catch (const std::system_error&) {
        // An operating-system error of the retry does not reach the message loop.
      }
      return 0;
    case tile_msg::kInitProgress:
      OnInitProgress(lParam);
      return 0;
    case tile_msg::kSelect:
      // lParam is the notify flag. With 0 the stack window gets no message back, so a window that
      // reports its own selection is not told about it again.
      Select(lParam != 0);
      return 0;
    case tile_msg::kUnselect:
      Unselect(lParam != 0);
      return 0;
    case tile_msg::kShow:
      if (!shown_) Show();
      return 0;
    case tile_msg::kHide:
      Hide(lParam != 0);
      return 0;
    case tile_msg::kEngineDied:
      OnEngineDied();
      return 0;
    default:
      return 0;
  }
}

void TFrameStackInfo::OnInitProgress(platform::LParam lParam) {
  // The order has to take in the progress first, because the gauge values copied below are its
  // results.
  initOrder_->OnInitProgress(lParam);
  CGaugeInit->MinValue = initOrder_->GaugeMin();
  CGaugeInit->MaxValue = initOrder_->GaugeMax();
  CGaugeInit->SetProgress(initOrder_->GaugeProgress());
  CGaugeInit->SetVisible(initOrder_->GaugeShown());
}

void TFrameStackInfo::OnTimer(uintptr_t timerId) { initOrder_->OnTimer(timerId); }

void TFrameStackInfo::OnEngineDied() {
  // Noted before Hide clears shown_, as the question below is only for a stack the user was
  // looking at.
  const bool wasShown = usable_ && shown_;
  StopEngine();
  Hide(true);
  DestroyStackWindow();
  if (!wasShown) return;
  if (Application->MessageBox(texts_.EngineDiedQuestion, texts_.ErrorCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // The message box serves messages while it is open, so the tile may have been shown again before
  // the answer. Show makes a new window and starts a new engine, since both were dropped above.
  if (!shown_) Show();
  Select(true);
}

// Lets go of what the owner installed, so the destructor can stop the engine and drop the window
// without reaching it. A closure added to the tile belongs in this list too.
void TFrameStackInfo::ClearClosures() {
  OnTileSelected = nullptr;
  OnEngineFilesRequest = nullptr;
  OnWindowCreated = nullptr;
  OnWindowCreatedInCell = nullptr;
  OnMprSeriesRequest = nullptr;
  OnSecondaryCaptureRequest = nullptr;
  OnKeyImageAdded = nullptr;
  OnKeyImageRemoved = nullptr;
  OnImageFileRequest = nullptr;
  OnSaveKeyImages = nullptr;
  OnStudyLossyRequest = nullptr;
  OnWheelOutside = nullptr;
  OnWorkAreaLeftDown = OnWorkAreaLeftUp = OnWorkAreaRightDown = nullptr;
  OnWorkAreaRightUp = OnWorkAreaMiddleDown = OnWorkAreaMiddleUp = nullptr;
  OnPreviousStack = OnNextStack = nullptr;
  OnPlaceStack = nullptr;
}

// ---------------------------------------------------------------- host

namespace {
// Not owned and null until SetTileHost is called. Tiles read it at each use instead of keeping a
// copy, so a host has to be replaced or set to null here before it is destroyed.
iTILE_HOST* g_host = nullptr;
}

void SetTileHost(iTILE_HOST* host) { g_host = host; }
iTILE_HOST* TileHost() { return g_host; }

}  // namespace ORN_browser
