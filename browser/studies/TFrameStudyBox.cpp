/*
 * Builds and runs one study's box: a header with title and tool buttons above a collapsible desk
 * that holds a navigator strip and the study's stack tiles. The tile set comes from a factory in
 * the host record and starts as placeholders, which are filled from the owner's stack
 * descriptions, one per timer tick after a click or in one go when the program expands the box.
 * Tile events pass through closures installed here and go on to the owner, some after the box has
 * updated its scrolling, navigator or tiles. The navigator's range follows the study's image
 * total, so code that adds or removes images also changes that range. Several handlers rely on
 * shared state: nextTile_ and tilesBuilt_ tell how far building has come, reversed_ how a stack
 * index maps to a tile position, and maxHeight_ how tall the frame may become.
 */
#include "browser/studies/TFrameStudyBox.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include "platform/text/CodePageConversion.h"
#include "platform/windows/Messages.h"

namespace ORN_browser {

namespace {

constexpr uint32_t kWmParentNotify = 0x0210;
constexpr int kWmCreate = 1, kWmDestroy = 2;

// Picture indexes of imlIcons.
enum : int {
  kIconCollapsed = 0,
  kIconExpanded = 1,
  kIconClose = 2,
  kIconReversed = 4,
  kIconForward = 5,
  kIconKeyImages = 6,
  kIconLossy = 7,
  // The highest picture index. DrawDesignedIcons loops up to and including it, so a picture with a
  // higher index also needs that loop's bound raised.
  kIconAttachments = 10,
};

// Separators pass an empty hint and image -1: the empty text switches ShowHint off and the
// negative index leaves the button's picture unset. The hint is read at its first character, so it
// must not be null.
TToolButton* MakeButton(TComponent* owner, TToolBar* bar, const char* name, TToolButtonStyle style,
                        const wchar_t* hint, int image) {
  auto* b = new TToolButton(owner);
  b->SetName(name);
  b->SetStyle(style);
  b->SetParent(bar);
  b->SetHint(hint);
  b->ShowHint = hint[0] != 0;
  if (image >= 0) b->SetImageIndex(image);
  return b;
}

}  // namespace

// A null host is accepted: the scale is then 1.0, there is no tile set and the built-in colours
// stay. Otherwise only the pointer is kept, so the host record must outlive the box. `lossyState`
// is -1 to hide the lossy button, 1 to show it pressed; other values show it released.
TFrameStudyBox::TFrameStudyBox(TComponent* owner, int lossyState, int stackCount, int studyKey,
                               const std::wstring& title, const TStudyBrowserHost* host)
    : TFrame(owner), host_(host), studyKey_(studyKey) {
  BuildComponents();
  WindowProc = [this](uint32_t message, platform::WParam w, platform::LParam l) { return WndProc(message, w, l); };
  // A negative stack count becomes 0, so the factory is not asked for fewer than no tiles.
  if (host_ && host_->MakeTileSet) tileSet_ = host_->MakeTileSet(std::max(stackCount, 0));

  const double scale = host_ ? host_->Gui.Scale : 1.0;
  app::ScaleControl(this, scale);

  if (host_ && host_->Gui.Colors) {
    const app::TvsColors* colors = host_->Gui.Colors;
    pnlHeaderInfo->SetColor(colors->GetColor(L"cInfo", pnlHeaderInfo->Color()));
    pscrolTitle->SetColor(colors->GetColor(L"cInfo", pscrolTitle->Color()));
    statictextTitle->Font.Color = colors->GetColor(L"cStudyBoxHeaderText", statictextTitle->Font.Color);
    statictextTitle->FontChanged();
  }

  statictextTitle->SetCaption(title);
  statictextTitle->SetHint(title);
  LayoutTitle();
  if (host_ && host_->SetDynamicHint) {
    // The hint's key is the title in the ANSI code page.
    std::string key;
    platform::WideToMultiByte(0, title, key);
    host_->SetDynamicHint(key, title);
  }

  // The box starts collapsed: the desk is hidden and the frame is cut to the header's height. The
  // tiles are filled on the first expansion.
  pnlBoxDesk->Hide();
  if (tileSet_) {
    tileSet_->Control()->SetParent(scrollboxStaudyBox);
    tileSet_->Control()->SetAlign(alTop);
  }
  SetHeight(pnlHeaderMain->Height());
  if (host_ && host_->Gui.Fonts) app::ApplyScaledFont(statictextTitle, host_->Gui.Fonts->Info, scale);
  statictextTitle->SetLayout(tlCenter);
  // The scaled font may have changed the label's width, and pnlTitle is sized from that width, so
  // the title is laid out a second time.
  LayoutTitle();
  // SetBounds limits the frame to this height. It counts the tiles although the desk is hidden, so
  // a later expansion has room; ReExpand computes it again when the number of tiles changes.
  maxHeight_ = (tileSet_ ? tileSet_->GetFullHeight() : 0) + pnlHeaderMain->Height();
  tbLossy->SetEnabled(host_ && host_->SessionMode);
  InstallTileSetHandlers();
  tbLossy->SetVisible(lossyState != -1);
  if (tbLossy->Visible()) tbLossy->SetDown(lossyState == 1);
  UpdateKeyImageSeparator();
  // Installed last, so resizes caused by the steps above do not run FrameResize.
  OnResize = [this](TObject* s) { FrameResize(s); };
}

// The flags are set and the timers stopped before messages are pumped, because handlers can still
// run inside ProcessMessages. tbDisableClick, for one, checks destroying_ after its own pumping
// and then leaves the owner untold.
TFrameStudyBox::~TFrameStudyBox() {
  destroying_ = true;
  navigatorBusy_ = true;
  changeDepth_ = 0;
  if (repeatDirection_ != 0) {
    KillRepeatTimer();
    repeatDirection_ = 0;
  }
  if (buildTimerArmed_) platform::KillTimer(Handle(), BuildTimerId());
  buildTimerArmed_ = false;
  {
    TTeardownMessages teardown;
    Application->ProcessMessages();
  }
  // The tiles stop their engines and destroy their stack windows before the frame goes.
  tileSet_.reset();
}

// Creates the controls with the frame as their owner; the destructor deletes none of them itself.
// The measures here are unscaled, since the constructor scales the whole frame once this method
// has returned.
void TFrameStudyBox::BuildComponents() {
  SetName("StudyBox");
  SetBounds(0, 0, 320, 200);
  SetColor(clSilver);

  imlIcons = new TImageList(this);
  imlIcons->SetName("imlIcons");
  ilNormal16x16 = new TImageList(this);
  ilNormal16x16->SetName("ilNormal16x16");
  ilStore16x16 = new TImageList(this);
  ilStore16x16->SetName("ilStore16x16");
  ilHot16x16 = new TImageList(this);
  ilHot16x16->SetName("ilHot16x16");
  ilDisabled16x16 = new TImageList(this);
  ilDisabled16x16->SetName("ilDisabled16x16");
  DrawDesignedIcons();

  pnlHeaderMain = new TPanel(this);
  pnlHeaderMain->SetName("pnlHeaderMain");
  pnlHeaderMain->BevelOuter = bvNone;
  pnlHeaderMain->SetParent(this);
  pnlHeaderMain->SetHeight(kHeaderHeight);
  pnlHeaderMain->SetAlign(alTop);

  pnlHederTools = new TPanel(this);
  pnlHederTools->SetName("pnlHederTools");
  pnlHederTools->BevelOuter = bvNone;
  pnlHederTools->SetColor(clSilver);
  pnlHederTools->SetParent(pnlHeaderMain);
  pnlHederTools->SetAlign(alRight);

  tbSystem = new TToolBar(this);
  tbSystem->SetName("tbSystem");
  tbSystem->Images = imlIcons;
  tbSystem->ButtonWidth = 24;
  tbSystem->ButtonHeight = 24;
  tbSystem->SetParent(pnlHederTools);
  tbOpenAttachments = MakeButton(this, tbSystem, "tbOpenAttachments", tbsButton, L"open attachments", kIconAttachments);
  ToolButton1 = MakeButton(this, tbSystem, "ToolButton1", tbsSeparator, L"", -1);
  tbKeyImagesStack = MakeButton(this, tbSystem, "tbKeyImagesStack", tbsButton, L"pop key images", kIconKeyImages);
  tbLossy = MakeButton(this, tbSystem, "tbLossy", tbsCheck, L"set lossy compression mode to study", kIconLossy);
  ToolButton5 = MakeButton(this, tbSystem, "ToolButton5", tbsSeparator, L"", -1);
  ToolButton2 = MakeButton(this, tbSystem, "ToolButton2", tbsSeparator, L"", -1);
  tbSortingForward = MakeButton(this, tbSystem, "tbSortingForward", tbsCheck, L"sort forward", kIconForward);
  ToolButton3 = MakeButton(this, tbSystem, "ToolButton3", tbsSeparator, L"", -1);
  tbDisable = MakeButton(this, tbSystem, "tbDisable", tbsCheck, L"close", kIconClose);
  tbOpenCollaps = MakeButton(this, tbSystem, "tbOpenCollaps", tbsCheck, L"collapse/expand", kIconCollapsed);
  // These buttons stay hidden until there is a use for them: FinishBuilding or an added key image
  // shows tbKeyImagesStack, and the constructor shows tbLossy according to its lossy state.
  tbOpenAttachments->Hide();
  ToolButton1->Hide();
  tbKeyImagesStack->Hide();
  tbLossy->Hide();
  tbLossy->SetEnabled(false);
  ToolButton2->Hide();
  tbOpenAttachments->OnClick = [this](TObject* s) { tbOpenAttachmentsClick(s); };
  tbKeyImagesStack->OnClick = [this](TObject* s) { tbKeyImagesStackClick(s); };
  tbLossy->OnClick = [this](TObject* s) { tbLossyClick(s); };
  tbSortingForward->OnClick = [this](TObject* s) { tbSortingForwardClick(s); };
  tbDisable->OnClick = [this](TObject* s) { tbDisableClick(s); };
  tbOpenCollaps->OnClick = [this](TObject* s) { tbOpenCollapsClick(s); };

  imgStudyStatus = new TImage(this);
  imgStudyStatus->SetName("imgStudyStatus");
  imgStudyStatus->SetBounds(0, 0, 22, 22);
  imgStudyStatus->Stretch = true;
  imgStudyStatus->Center = true;
  imgStudyStatus->Hide();
  imgStudyStatus->SetParent(pnlHeaderMain);
  bvStudyStatus = new TPanel(this);
  bvStudyStatus->SetName("bvStudyStatus");
  bvStudyStatus->BevelOuter = bvNone;
  bvStudyStatus->SetWidth(5);
  bvStudyStatus->Hide();
  bvStudyStatus->SetParent(pnlHeaderMain);

  pnlHeaderInfo = new TPanel(this);
  pnlHeaderInfo->SetName("pnlHeaderInfo");
  pnlHeaderInfo->BevelOuter = bvLowered;
  pnlHeaderInfo->SetColor(kOpenHeaderColor);
  pnlHeaderInfo->SetParent(pnlHeaderMain);
  pnlHeaderInfo->SetAlign(alClient);

  pscrolTitle = new TPageScroller(this);
  pscrolTitle->SetName("pscrolTitle");
  pscrolTitle->SetColor(kOpenHeaderColor);
  pscrolTitle->SetParent(pnlHeaderInfo);
  pscrolTitle->SetAlign(alClient);
  pnlTitle = new TPanel(this);
  pnlTitle->SetName("pnlTitle");
  pnlTitle->BevelOuter = bvNone;
  pnlTitle->SetColor(kOpenHeaderColor);
  pnlTitle->SetParent(pscrolTitle);
  bvLayout = new TPanel(this);
  bvLayout->SetName("bvLayout");
  bvLayout->BevelOuter = bvNone;
  bvLayout->SetColor(kOpenHeaderColor);
  bvLayout->SetWidth(5);
  bvLayout->SetParent(pnlTitle);
  bvLayout->SetAlign(alLeft);
  statictextTitle = new TLabel(this);
  statictextTitle->SetName("statictextTitle");
  statictextTitle->Font.Style = fsBold;
  statictextTitle->FontChanged();
  statictextTitle->SetTransparent(true);
  statictextTitle->SetParent(pnlTitle);
  statictextTitle->SetAlign(alLeft);

  // A click on the title, its panel or the scroller reaches pnlHeaderInfo as well (a mouse
  // release travels up to the parents here), so only the outermost takes it: one click, one
  // toggle.
  const auto toggle = [this](TObject* s) { pnlHeaderInfoClick(s); };
  pnlHeaderInfo->OnClick = toggle;
  imgStudyStatus->OnClick = toggle;

  pnlBoxDesk = new TPanel(this);
  pnlBoxDesk->SetName("pnlBoxDesk");
  pnlBoxDesk->BevelOuter = bvNone;
  pnlBoxDesk->SetColor(clGray);
  pnlBoxDesk->SetParent(this);
  pnlBoxDesk->SetAlign(alClient);

  pnlStudyNavigator = new TPanel(this);
  pnlStudyNavigator->SetName("pnlStudyNavigator");
  pnlStudyNavigator->BevelOuter = bvLowered;
  pnlStudyNavigator->SetColor(clSilver);
  pnlStudyNavigator->SetWidth(kNavigatorWidth);
  pnlStudyNavigator->Hide();
  pnlStudyNavigator->SetParent(pnlBoxDesk);
  pnlStudyNavigator->SetAlign(alLeft);
  sbForward = new TSpeedButton(this);
  sbForward->SetName("sbForward");
  // Both arrow buttons share group 1 and AllowAllUp, so at most one is down and pressing that one
  // again releases it. The navigator thus walks forward, walks back or rests.
  sbForward->GroupIndex = 1;
  sbForward->AllowAllUp = true;
  sbForward->Flat = true;
  sbForward->SetCaption(L"\u25BC");
  sbForward->SetBounds(0, 0, 27, 22);
  sbForward->SetParent(pnlStudyNavigator);
  sbForward->SetAlign(alTop);
  sbBack = new TSpeedButton(this);
  sbBack->SetName("sbBack");
  sbBack->GroupIndex = 1;
  sbBack->AllowAllUp = true;
  sbBack->Flat = true;
  sbBack->SetCaption(L"\u25B2");
  sbBack->SetBounds(0, 0, 27, 22);
  sbBack->SetParent(pnlStudyNavigator);
  sbBack->SetAlign(alBottom);
  sbForward->OnClick = [this](TObject* s) { sbForwardClick(s); };
  sbBack->OnClick = [this](TObject* s) { sbBackClick(s); };
  TrackBarStadyNavigator = new TTrackBar(this);
  TrackBarStadyNavigator->SetName("TrackBarStadyNavigator");
  TrackBarStadyNavigator->SetOrientation(trVertical);
  TrackBarStadyNavigator->SetMin(1);
  TrackBarStadyNavigator->SetMax(1);
  TrackBarStadyNavigator->SetPosition(1);
  TrackBarStadyNavigator->SetParent(pnlStudyNavigator);
  TrackBarStadyNavigator->SetAlign(alClient);
  // Kept in a member so that code which changes the track bar's range or position can set OnChange
  // to null and put the same handler back afterwards. Without the detachment, such a change would
  // count as a navigation.
  trackBarChange_ = [this](TObject* s) { TrackBarStadyNavigatorChange(s); };
  TrackBarStadyNavigator->OnChange = trackBarChange_;
  TrackBarStadyNavigator->OnEnter = [this](TObject* s) { TrackBarStadyNavigatorEnter(s); };

  scrollboxStaudyBox = new TScrollBox(this);
  scrollboxStaudyBox->SetName("scrollboxStaudyBox");
  scrollboxStaudyBox->SetColor(clSilver);
  scrollboxStaudyBox->SetVertScrollBarSize(20);
  scrollboxStaudyBox->SetBorderStyle(bsNone);
  scrollboxStaudyBox->SetParent(pnlBoxDesk);
  scrollboxStaudyBox->SetAlign(alClient);
}

void TFrameStudyBox::DrawDesignedIcons() {
  // The designed pictures of the header buttons, drawn once: 16 x 16 on a magenta ground that
  // the image list makes transparent.
  constexpr TColor ground = 0xFF00FF;
  // The loop counter is the picture's index in imlIcons. Values without a case, such as 3, 8 and
  // 9, still add a picture of bare ground; leaving them out would shift the later pictures away
  // from their enum values.
  for (int i = 0; i <= kIconAttachments; ++i) {
    TBitmap b;
    b.SetSize(16, 16);
    TCanvas* c = b.Canvas();
    c->Brush.Color = ground;
    c->FillRect(Rect(0, 0, 16, 16));
    c->Pen.Color = 0x404040;
    c->Brush.Color = 0x404040;
    switch (i) {
      case kIconCollapsed:
        c->Polygon({Point(4, 3), Point(12, 8), Point(4, 13)});
        break;
      case kIconExpanded:
        c->Polygon({Point(3, 5), Point(13, 5), Point(8, 12)});
        break;
      case kIconClose:
        c->Pen.Width = 2;
        c->MoveTo(4, 4);
        c->LineTo(12, 12);
        c->MoveTo(12, 4);
        c->LineTo(4, 12);
        break;
      case kIconReversed:
      case kIconForward: {
        // `down` is true for kIconReversed, whose arrow head points up to (8, 0); the head of
        // kIconForward points down to (8, 15).
        const bool down = i == kIconReversed;
        c->Pen.Width = 2;
        c->MoveTo(8, 2);
        c->LineTo(8, 13);
        if (down) c->Polygon({Point(4, 3), Point(12, 3), Point(8, 0)});
        else c->Polygon({Point(4, 11), Point(12, 11), Point(8, 15)});
        break;
      }
      case kIconKeyImages:
        // A TColor holds red in its lowest byte, so 0x00A0E0 is an amber and the 0x0000C0 of the
        // lossy picture a red.
        c->Brush.Color = 0x00A0E0;
        c->Ellipse(2, 3, 9, 10);
        c->Rectangle(8, 6, 15, 8);
        c->Rectangle(12, 8, 14, 11);
        break;
      case kIconLossy:
        c->Brush.Color = 0x0000C0;
        c->Pen.Color = 0x0000C0;
        c->Rectangle(2, 4, 14, 12);
        break;
      case kIconAttachments:
        c->Brush.Color = 0xFFFFFF;
        c->Rectangle(4, 2, 12, 14);
        c->MoveTo(6, 5);
        c->LineTo(10, 5);
        c->MoveTo(6, 8);
        c->LineTo(10, 8);
        break;
      default:
        break;
    }
    imlIcons->AddMasked(&b, ground);
  }
}

// The closures look up the box's own events when they run, not when they are installed, so the
// owner may set its events after constructing the box. An event that is not set answers false or
// does nothing. They capture `this`, which holds because the destructor destroys the tile set
// while the box still exists.
void TFrameStudyBox::InstallTileSetHandlers() {
  if (!tileSet_) return;
  iSTACK_TILE_SET& s = *tileSet_;
  s.OnTileSelected = [this](iSTACK_TILE* tile, bool sync) { HandleTileSelected(tile, sync); };
  s.OnMprSeriesRequest = [this](const void* r, iSTACK_TILE* tile) { return HandleMprSeriesRequest(r, tile); };
  s.OnSecondaryCaptureRequest = [this](const void* r, iSTACK_TILE* tile) {
    return OnSecondaryCaptureRequest ? OnSecondaryCaptureRequest(r, tile) : false;
  };
  s.OnKeyImageAdded = [this](const void* data, uint32_t size, iTILE_STACK_WINDOW* window, iSTACK_TILE* tile) {
    HandleKeyImageAdded(data, size, window, tile);
  };
  s.OnKeyImageRemoved = [this](const std::wstring& keyImage) { return HandleKeyImageRemoved(keyImage); };
  s.OnImageFileRequest = [this](int st, int se, int sk, int image, std::string& text, std::string& file) {
    return OnImageFileRequest ? OnImageFileRequest(st, se, sk, image, text, file) : false;
  };
  s.OnSaveKeyImages = [this](int st, int se, int sk) { return OnSaveKeyImages ? OnSaveKeyImages(st, se, sk) : false; };
  s.OnWorkAreaLeftDown = [this](iSTACK_TILE* t) { PauseNavigatorRepeat(t); };
  s.OnWorkAreaMiddleDown = [this](iSTACK_TILE* t) { PauseNavigatorRepeat(t); };
  s.OnWorkAreaLeftUp = [this](iSTACK_TILE* t) { ResumeNavigatorAt(t); };
  s.OnWorkAreaMiddleUp = [this](iSTACK_TILE* t) { ResumeNavigatorAt(t); };
  s.OnWorkAreaRightDown = [this](iSTACK_TILE* t) { HandleWorkAreaRightDown(t); };
  s.OnWorkAreaRightUp = [this](iSTACK_TILE* t) { SyncNavigatorToStack(t); };
  // Stepping to the neighbouring stack is passed on only while wheelNavigationAllowed_ holds,
  // which FillTile clears as soon as one stack's modality does not allow it.
  s.OnPreviousStack = [this] {
    if (wheelNavigationAllowed_ && OnPreviousStack) OnPreviousStack();
  };
  s.OnNextStack = [this] {
    if (wheelNavigationAllowed_ && OnNextStack) OnNextStack();
  };
  // The owner answers with a number, the tile set expects a yes or no: any value but 0 counts as
  // placed.
  s.OnPlaceStack = [this](int st, int se, int sk) { return OnPlaceStack ? OnPlaceStack(st, se, sk) != 0 : false; };
}

// These closures belong to the single tile, not to the tile set, so FillTile and InsertTile both
// call this for the tile they handle.
void TFrameStudyBox::InstallTileHandlers(iSTACK_TILE* tile) {
  tile->OnEngineFilesRequest = [this](int st, int se, int sk, bool lossy, std::ostream& a, std::ostream& b,
                                      std::ostream& c, std::string& args) {
    return OnEngineFilesRequest ? OnEngineFilesRequest(st, se, sk, lossy, a, b, c, args) : false;
  };
  tile->OnWindowCreated = [this](iTILE_STACK_WINDOW* w) { return OnWindowCreated ? OnWindowCreated(w) : false; };
  tile->OnWindowCreatedInCell = [this](iTILE_STACK_WINDOW* w, int cell) {
    return OnWindowCreatedInCell ? OnWindowCreatedInCell(w, cell) : false;
  };
  tile->OnStudyLossyRequest = [this](bool value) { return HandleStudyLossyRequest(value); };
  tile->OnWheelOutside = [this](int x, int y, uint16_t delta, uint16_t keys) {
    // The tile hands over the wheel turn as an unsigned word and the cast restores its sign: a
    // turn of -120 arrives as 65416 and becomes -120 again.
    HandleWheelOutside(x, y, static_cast<int16_t>(delta), static_cast<int16_t>(keys));
  };
}

// ---- Measures and queries ----

int TFrameStudyBox::GetStackCount() const { return IsEnabled() ? TileCount() : 0; }

int TFrameStudyBox::FindStackByWindow(platform::WindowHandle window) const {
  for (int i = 0; i < TileCount(); ++i) {
    const platform::WindowHandle h = tileSet_->Tile(i)->GetStackWindowHandle();
    // Tiles without a stack window answer 0, so the test against 0 keeps a search for handle 0
    // from matching the first of them.
    if (h != 0 && h == window) return i;
  }
  return -1;
}

bool TFrameStudyBox::HasShownStack() const {
  for (int i = 0; i < TileCount(); ++i)
    if (tileSet_->Tile(i)->IsShown()) return true;
  return false;
}

// The height with a single tile in view, against GetFullHeight with the whole set. With a header
// of 24, tiles of 100 and a set of 500, the expanded box gives 124 here and 524 there; collapsed,
// both give 24.
int TFrameStudyBox::GetCompactHeight() const {
  return pnlHeaderMain->Height() + (pnlBoxDesk->Visible() && tileSet_ ? tileSet_->GetTileHeight() : 0);
}

int TFrameStudyBox::GetFullHeight() const {
  return pnlHeaderMain->Height() + (pnlBoxDesk->Visible() && tileSet_ ? tileSet_->GetFullHeight() : 0);
}

// Computed from the controls as they stand, unlike preferredWidth_, which is gathered while the
// tiles are filled. A strip of 27, a tile base width of 200 and a visible scroll bar of 20 give
// 247.
int TFrameStudyBox::GetPreferredWidth() const {
  // The strip's width counts whether it shows or not.
  return pnlStudyNavigator->Width() + (tileSet_ ? tileSet_->GetBaseWidth() : 0) +
         (scrollboxStaudyBox->VertScrollBarVisible() ? scrollboxStaudyBox->VertScrollBarSize() : 0);
}

void TFrameStudyBox::SetBounds(int left, int top, int width, int height) {
  // The maximum height constraint: never taller than the header and every tile.
  if (maxHeight_ > 0) height = std::min(height, maxHeight_);
  TFrame::SetBounds(left, top, width, height);
}

// ---- Building the tiles ----

bool TFrameStudyBox::FillTile(int index) {
  if (!tileSet_ || index < 0 || index >= tileSet_->Count() || !OnGetStackInfo) return false;
  STACK_INFO_INIT_STRUCT info;
  if (!OnGetStackInfo(studyKey_, index, info)) return false;
  // Once false, this stays false: a single stack whose modality refuses wheel navigation turns it
  // off for the whole box.
  wheelNavigationAllowed_ = wheelNavigationAllowed_ && AllowsWheelNavigation(info.Modality);
  // Sums the images of the filled stacks for the navigator's range: stacks of 20, 30 and 1 images
  // give positions 1 to 51.
  navigatorTotal_ += info.ImageCount;
  iSTACK_TILE* tile = tileSet_->Tile(index);
  // Installed before Fill, so a request the tile makes while it is being filled already reaches
  // the owner.
  InstallTileHandlers(tile);
  tile->Fill(info);
  // The tile set places its tiles in its own order; the box only shows the filled one.
  tile->Control()->Show();
  // Keeps the width of the widest tile so far. A tile with its panel at 100, a margin of 5 and a
  // label of 140 wants 245, which replaces a stored 230 but not a stored 260.
  preferredWidth_ =
      std::max(preferredWidth_, tile->GetInfoPanelLeft() + tile->GetRightMargin() + tile->GetWidestLabelWidth());
  // The tile takes the mode of the header button: 1 when pressed, 0 when released, -1 when the
  // button is hidden.
  tile->SetLossy(tbLossy->Visible() ? (tbLossy->Down() ? 1 : 0) : -1);
  tile->SetKeyImageStackIndex(index);
  tile->Control()->Repaint();
  if (host_ && host_->TileShown) host_->TileShown(*this, index);
  return true;
}

// Fills the tiles in one go, for Expand. A nextTile_ of 0 or more means that building has begun,
// so a timed building that has already ticked is left to its timer. A tile that cannot be filled
// does not stop the loop, and nextTile_ ends at the tile count.
void TFrameStudyBox::BuildTiles() {
  if (nextTile_ >= 0) return;
  tbSortingForward->SetEnabled(false);
  Repaint();
  const int count = TileCount();
  for (nextTile_ = 0; nextTile_ < count; ++nextTile_) FillTile(nextTile_);
  FinishBuilding();
  Repaint();
}

// Begins the timed building used when the user expands the box, so the window stays responsive
// between tiles. If SetTimer fails, the flag stays false and the next expansion tries again.
void TFrameStudyBox::StartTileBuilding() {
  if (nextTile_ >= 0 || buildTimerArmed_) return;
  buildTimerArmed_ = platform::SetTimer(Handle(), BuildTimerId(), kBuildTickMs) != 0;
}

// The common end of both ways of building; it must run once per box, since a second run would
// reverse the tiles again and add the strip's width twice.
void TFrameStudyBox::FinishBuilding() {
  tilesBuilt_ = true;
  tbSortingForward->SetEnabled(true);
  // The order button may have been pressed before any tile existed: the tiles then follow it.
  if (reversed_ && tileSet_ && tileSet_->Count() > 1) tileSet_->ReverseOrder();
  tbKeyImagesStack->SetVisible(tileSet_ && tileSet_->GetKeyImageStackIndex() >= 0);
  UpdateKeyImageSeparator();
  if (navigatorTotal_ > 1) {
    // The handler is detached while the range is set, so placing the navigator at 1 does not
    // select a stack. A study with no more than one image gets no strip.
    TrackBarStadyNavigator->OnChange = nullptr;
    TrackBarStadyNavigator->SetMin(1);
    TrackBarStadyNavigator->SetMax(navigatorTotal_);
    TrackBarStadyNavigator->SetPosition(1);
    TrackBarStadyNavigator->OnChange = trackBarChange_;
    pnlStudyNavigator->Show();
    preferredWidth_ += pnlStudyNavigator->Width();
  }
  if (scrollboxStaudyBox->VertScrollBarVisible()) preferredWidth_ += scrollboxStaudyBox->VertScrollBarSize();
  if (host_ && host_->FitStudiesPanelWidth) host_->FitStudiesPanelWidth(preferredWidth_);
}

// ---- Collapse, expansion, closing, order ----

void TFrameStudyBox::tbOpenCollapsClick(TObject*) {
  // Read before the desk changes, so the host gets the state from before the owner's expand or
  // collapse handlers ran.
  const bool minimized = host_ && host_->IsMinimizeToIconsDown && host_->IsMinimizeToIconsDown();
  if (!tilesBuilt_ && tbOpenCollaps->Down()) StartTileBuilding();
  ShowDesk(tbOpenCollaps->Down());
  Repaint();
  if (host_ && host_->SetStudiesPanelWidth) host_->SetStudiesPanelWidth(minimized);
}

// Does nothing when the desk is already in the wanted state, so the owner hears of real changes
// only. Its handlers run before the parent lays its children out again, and a size they give the
// box is therefore part of that layout.
void TFrameStudyBox::ShowDesk(bool expanded) {
  if (pnlBoxDesk->Visible() == expanded) return;
  const bool locked = LockWindowUpdate(this);
  pnlBoxDesk->SetVisible(!pnlBoxDesk->Visible());
  // An owner without these handlers simply is not told.
  if (pnlBoxDesk->Visible()) {
    if (OnExpanded) OnExpanded();
  } else if (OnCollapsed) {
    OnCollapsed();
  }
  RelayoutParent();
  UpdateButtonPicture(tbOpenCollaps, expanded, kIconCollapsed, kIconExpanded);
  // Only a call that obtained the lock releases it. HandleMprSeriesRequest holds a lock of its own
  // while it collapses and expands the box through here.
  if (locked) LockWindowUpdate(nullptr);
}

void TFrameStudyBox::RelayoutParent() {
  // The VCL widens the parent by a pixel to make the panel lay its boxes out again; here the
  // parent re-aligns its children directly.
  if (Parent()) Parent()->AlignControls();
}

void TFrameStudyBox::pnlHeaderInfoClick(TObject*) {
  if (!pnlHeaderInfo->Enabled()) return;
  // Flips the button by hand, because a click on the header does not pass through it, and then
  // runs the button's own handler so both ways do the same work.
  tbOpenCollaps->SetDown(!tbOpenCollaps->Down());
  tbOpenCollapsClick(tbOpenCollaps);
}

bool TFrameStudyBox::Expand() {
  if (!IsEnabled()) return false;
  if (IsExpanded()) return true;
  // Builds the tiles at once, so they are there when this returns; tbOpenCollapsClick then finds
  // tilesBuilt_ set and starts no timer. If a timed building is already under way, the box opens
  // and the timer fills the rest.
  if (!tilesBuilt_) BuildTiles();
  tbOpenCollaps->SetDown(true);
  tbOpenCollapsClick(tbOpenCollaps);
  return true;
}

bool TFrameStudyBox::Collapse() {
  if (IsEnabled() && IsExpanded()) {
    tbOpenCollaps->SetDown(false);
    tbOpenCollapsClick(tbOpenCollaps);
  }
  // The answer tells whether the box is enabled, not whether this call collapsed anything.
  return IsEnabled();
}

// A pressed button means that the study is closed. The box is collapsed first, while its controls
// are still enabled, and its tiles are hidden. Opening the study again enables the header but
// neither expands the box nor shows the tiles here.
void TFrameStudyBox::tbDisableClick(TObject*) {
  const bool closed = tbDisable->Down();
  if (closed && IsExpanded()) {
    tbOpenCollaps->SetDown(false);
    tbOpenCollapsClick(tbOpenCollaps);
  }
  tbOpenCollaps->SetEnabled(!closed);
  tbSortingForward->SetEnabled(!closed);
  pnlHeaderInfo->SetEnabled(!closed);
  statictextTitle->SetEnabled(!closed);
  const TColor colour = closed ? kClosedHeaderColor : kOpenHeaderColor;
  pnlHeaderInfo->SetColor(colour);
  pscrolTitle->SetColor(colour);
  pnlTitle->SetColor(colour);
  bvLayout->SetColor(colour);
  if (closed && tileSet_) tileSet_->SetAllShown(false);
  RelayoutParent();
  Repaint();
  Application->ProcessMessages();
  // The destructor pumps messages too, and a click handled during that pumping ends here without
  // reporting to the owner.
  if (destroying_) return;
  if (OnStudyEnabledChanged) OnStudyEnabledChanged(!closed);
}

void TFrameStudyBox::tbSortingForwardClick(TObject*) {
  // Before the tiles are built there is nothing to turn round: only reversed_ is noted, and
  // FinishBuilding applies it.
  if (tilesBuilt_ && tileSet_) {
    tileSet_->ReverseOrder();
    if (OnStudyOrderChanged) OnStudyOrderChanged();
  }
  reversed_ = tbSortingForward->Down();
  tbSortingForward->SetHint(reversed_ ? L"sort back" : L"sort forward");
  UpdateButtonPicture(tbSortingForward, reversed_, kIconForward, kIconReversed);
}

void TFrameStudyBox::UpdateButtonPicture(TToolButton* button, bool down, int upIndex, int downIndex) {
  // A button without skin pictures simply switches between two indexes of imlIcons. A skinned one
  // keeps its index, and the picture behind that index is exchanged instead.
  auto skinned = skinned_.find(button);
  if (skinned == skinned_.end()) {
    button->SetImageIndex(down ? downIndex : upIndex);
    return;
  }
  // A skinned button swaps its normal picture for its pressed one from the store list.
  const TButtonImages& images = skinned->second;
  if (images.pressedIndex < 0 || images.normalIndex < 0) return;
  const std::shared_ptr<TBitmap> picture = ilStore16x16->Picture(down ? images.pressedIndex : images.normalIndex);
  const int index = button->ImageIndex();
  if (!picture || index < 0 || index >= ilNormal16x16->Count()) return;
  // The lists' own pictures are put back as they are: copied without their masks, every
  // picture of the header lost its transparent ground.
  std::vector<std::shared_ptr<TBitmap>> pictures;
  // The list is gathered first, then cleared and refilled in its old order with only this button's
  // picture replaced, so the indexes of the other buttons stay valid. Afterwards the whole bar
  // refreshes, because the shared list has changed under it.
  for (int i = 0; i < ilNormal16x16->Count(); ++i) pictures.push_back(i == index ? picture : ilNormal16x16->Picture(i));
  ilNormal16x16->Clear();
  for (auto& p : pictures) ilNormal16x16->AddPicture(p);
  for (int i = 0; i < tbSystem->ButtonCount(); ++i) tbSystem->Buttons(i)->UpdateLook();
}

void TFrameStudyBox::LayoutTitle() {
  // pnlTitle sizes itself to the spacer and the title; the scroller scrolls it when the
  // header is narrower.
  const int height = std::max(pnlHeaderInfo->Height() - 2, 1);
  pnlTitle->SetBounds(0, 0, bvLayout->Width() + statictextTitle->Width(), height);
  pscrolTitle->SetControl(pnlTitle);
}

void TFrameStudyBox::FrameResize(TObject*) {
  LayoutTitle();
  // The hint repeats the title only when part of it is cut off: a client width of 200 with a title
  // of 210 and a spacer of 5 needs 215, so the hint is on.
  statictextTitle->ShowHint = pscrolTitle->ClientWidth() < statictextTitle->Width() + bvLayout->Width();
}

// ---- Selection and insertions ----

void TFrameStudyBox::ScrollTileIntoView(iSTACK_TILE* tile) {
  if (!tile || !tileSet_) return;
  const int position = scrollboxStaudyBox->VertPosition();
  const int top = tile->Control()->Top() + tileSet_->Control()->Top() - position;
  const int height = tile->Control()->Height();
  if (top < 0) scrollboxStaudyBox->SetVertPosition(position + top);
  else if (scrollboxStaudyBox->Height() < top + height)
    scrollboxStaudyBox->SetVertPosition(position + top + height - scrollboxStaudyBox->Height());
}

// Also called by the insert and key-image handlers, with `synchronise` false, so the navigator
// stays where it is. While the navigator is repeating, the owner gets no navigator activity from
// here. A negative position means that there is nothing to move the navigator to.
void TFrameStudyBox::HandleTileSelected(iSTACK_TILE* tile, bool synchronise) {
  ScrollTileIntoView(tile);
  if (OnStackSelected) OnStackSelected(this, tile);
  if (repeatDirection_ == 0 && OnNavigatorActivity) OnNavigatorActivity(nullptr);
  if (synchronise) {
    const int position = GetNavigatorPosition(tile, repeatDirection_);
    if (position >= 0) SetNavigatorPositionDetached(position);
  }
}

// Maps a stack index to the tile position at which it goes in. With 4 tiles, stack index 1 goes to
// position 1, or to 3 when reversed; index 4, an append, goes to 4 or to 0. The count must be the
// one before the insertion.
int TFrameStudyBox::InsertionPosition(int stackIndex) const {
  return reversed_ ? TileCount() - stackIndex : stackIndex;
}

// The caller must have checked that there is a tile set and that the position lies from 0 to its
// count. The description text is cleared in the caller's record before the tile is filled from it.
iSTACK_TILE* TFrameStudyBox::InsertTile(int position, STACK_INFO_INIT_STRUCT& info) {
  const int stackIndex = info.StackIndex;
  (void)stackIndex;
  info.Description.clear();
  iSTACK_TILE* tile = tileSet_->InsertStack(position, info);
  tile->Control()->Show();
  InstallTileHandlers(tile);
  tile->SetLossy(tbLossy->Visible() ? (tbLossy->Down() ? 1 : 0) : -1);
  return tile;
}

// Collapses the box and renews its height limit; the callers then call Expand. Without the new
// limit SetBounds would cut off the added tile, and without the collapse Expand would return at
// once and the parent would not lay the boxes out again.
void TFrameStudyBox::ReExpand() {
  Collapse();
  maxHeight_ = (tileSet_ ? tileSet_->GetFullHeight() : 0) + pnlHeaderMain->Height();
}

// Returns false when the owner declines, gives no usable description, or the box cannot be opened.
// An accepted request with stack index -1 is a success that adds no tile.
bool TFrameStudyBox::HandleMprSeriesRequest(const void* request, iSTACK_TILE* tile) {
  int stackIndex = -1;
  if (!OnMprSeriesRequest || !OnMprSeriesRequest(request, tile, stackIndex)) return false;
  if (stackIndex < 0) return true;
  if (!tileSet_) return false;
  tbSortingForward->SetEnabled(false);
  STACK_INFO_INIT_STRUCT info;
  const int position = InsertionPosition(stackIndex);
  // The position is checked before the owner is asked for the description, so an index outside the
  // tiles leaves tiles, navigator and counter unchanged.
  if (!OnGetStackInfo || position < 0 || position > tileSet_->Count() || !OnGetStackInfo(studyKey_, stackIndex, info)) {
    tbSortingForward->SetEnabled(true);
    return false;
  }
  const bool locked = LockWindowUpdate(this);
  iSTACK_TILE* added = InsertTile(position, info);
  added->SetKeyImageStackIndex(nextTile_);
  TrackBarStadyNavigator->SetMax(TrackBarStadyNavigator->Max() + info.ImageCount);
  ++nextTile_;
  // The new series takes its place before the tiles below it (above it when reversed).
  if (!reversed_) {
    for (int i = position + 1; i < tileSet_->Count(); ++i)
      tileSet_->Tile(i)->SetSeriesIndex(tileSet_->Tile(i)->GetSeriesIndex() + 1);
  } else {
    for (int i = position - 1; i >= 0; --i)
      tileSet_->Tile(i)->SetSeriesIndex(tileSet_->Tile(i)->GetSeriesIndex() + 1);
  }
  ReExpand();
  const bool open = Expand();
  if (open) HandleTileSelected(tileSet_->Tile(position), false);
  if (locked) LockWindowUpdate(nullptr);
  Repaint();
  tbSortingForward->SetEnabled(true);
  return open;
}

// The owner stores the key image and says whether that made a new stack. If so, a tile is inserted
// and the box expanded; otherwise the existing key-image tile is filled again from the new
// description. One more image lengthens the navigator by one in both cases.
void TFrameStudyBox::HandleKeyImageAdded(const void* data, uint32_t size, iTILE_STACK_WINDOW* window,
                                         iSTACK_TILE* tile) {
  bool created = false;
  int stackIndex = -1;
  if (!OnKeyImageAdded || !OnKeyImageAdded(data, size, window, tile, created, stackIndex)) return;
  if (!tileSet_) return;
  STACK_INFO_INIT_STRUCT info;
  if (created) {
    tbSortingForward->SetEnabled(false);
    const int position = InsertionPosition(stackIndex);
    if (OnGetStackInfo && position >= 0 && position <= tileSet_->Count() && OnGetStackInfo(studyKey_, stackIndex, info)) {
      // The key-image tile takes the next-tile counter without advancing it.
      iSTACK_TILE* added = InsertTile(position, info);
      added->SetKeyImageStackIndex(nextTile_);
      TrackBarStadyNavigator->SetMax(TrackBarStadyNavigator->Max() + 1);
      ReExpand();
      Expand();
      tbKeyImagesStack->Show();
      UpdateKeyImageSeparator();
    }
    tbSortingForward->SetEnabled(true);
  } else if (OnGetStackInfo && OnGetStackInfo(studyKey_, stackIndex, info)) {
    TrackBarStadyNavigator->SetMax(TrackBarStadyNavigator->Max() + 1);
    if (tileSet_->GetKeyImageStackIndex() >= 0) {
      info.Description.clear();
      tileSet_->GetKeyImageStack()->Fill(info);
    }
  }
  // The owner may have reported a key-image stack without giving its description: then
  // there is no key-image tile to select.
  if (tileSet_->GetKeyImageStackIndex() >= 0) HandleTileSelected(tileSet_->GetKeyImageStack(), false);
}

// While the key-image stack still exists, its tile is refilled and the navigator shortened by one.
// The removal of the whole stack shows itself as an exception from the lookup, and the handler
// below then takes the tile away. The result is false only when the owner did not remove the
// image.
bool TFrameStudyBox::HandleKeyImageRemoved(const std::wstring& keyImage) {
  if (!OnKeyImageRemoved || !OnKeyImageRemoved(keyImage)) return false;
  if (!tileSet_) return true;
  try {
    const int stackIndex = tileSet_->GetKeyImageStackIndex();
    STACK_INFO_INIT_STRUCT info;
    if (OnGetStackInfo && OnGetStackInfo(studyKey_, stackIndex, info)) {
      info.Description.clear();
      iSTACK_TILE* keyTile = tileSet_->GetKeyImageStack();
      keyTile->Fill(info);
      // Range and position change with the handler detached, so the shorter navigator does not
      // start a navigation of its own.
      TrackBarStadyNavigator->OnChange = nullptr;
      if (TrackBarStadyNavigator->Max() > 0) TrackBarStadyNavigator->SetMax(TrackBarStadyNavigator->Max() - 1);
      TrackBarStadyNavigator->SetPosition(TrackBarStadyNavigator->Position() - 1);
      TrackBarStadyNavigator->OnChange = trackBarChange_;
      HandleTileSelected(keyTile, false);
    }
  } catch (...) {
    // The key-image stack is gone: its tile goes, looked for wherever it stands. A series
    // derived after the key images stands after their tile, and removing the last tile (the
    // first when reversed) took the derived series' tile away and left the key-image tile of
    // a stack that was gone.
    int keyIndex = -1;
    for (int i = 0; i < tileSet_->Count(); ++i)
      if (tileSet_->Tile(i)->IsKeyImageTile()) {
        keyIndex = i;
        break;
      }
    tbKeyImagesStack->Hide();
    UpdateKeyImageSeparator();
    if (keyIndex >= 0) {
      // Ordering stays disabled until the tile is gone and the box open again, because keyIndex is
      // valid only for the present order.
      tbSortingForward->SetEnabled(false);
      tileSet_->Tile(keyIndex)->SetShown(false);
      if (keyIndex == 0) tileSet_->RemoveFirstStack();
      else if (keyIndex == tileSet_->Count() - 1) tileSet_->RemoveLastStack();
      else tileSet_->RemoveStack(keyIndex);
      TrackBarStadyNavigator->OnChange = nullptr;
      if (TrackBarStadyNavigator->Max() >= 1) TrackBarStadyNavigator->SetMax(TrackBarStadyNavigator->Max() - 1);
      TrackBarStadyNavigator->OnChange = trackBarChange_;
      ReExpand();
      Expand();
      tbSortingForward->SetEnabled(true);
    }
  }
  return true;
}

// ---- Window procedure ----

platform::LResult TFrameStudyBox::WndProc(uint32_t message, platform::WParam wParam, platform::LParam) {
  if (message == platform::kWmTimer) {
    try {
      OnTimer(static_cast<uintptr_t>(wParam));
    } catch (const std::system_error&) {
      // A failing system call during a tick ends that tick; the timer is not armed again.
    }
    return 0;
  }
  // The low word of wParam names what happened to a child window. Creation and destruction are
  // passed over, since stack windows coming and going must not move the focus; other events, such
  // as a mouse press, give it to the scroll box of an open desk.
  if (message == kWmParentNotify) {
    const int event = static_cast<int>(wParam & 0xFFFF);
    if (event != kWmCreate && event != kWmDestroy && IsExpanded() && pnlBoxDesk->Visible())
      scrollboxStaudyBox->SetFocus();
    return 0;
  }
  return 0;
}

void TFrameStudyBox::OnTimer(uintptr_t timerId) {
  if (timerId == BuildTimerId()) {
    // The timer is stopped for the length of the tick and set again only after the tile is filled,
    // so slow tiles do not pile up ticks.
    platform::KillTimer(Handle(), BuildTimerId());
    buildTimerArmed_ = false;
    // A tick of a timed building that the box's expansion overtook (collapsed again before
    // its first tick, then expanded by the program, which builds every tile at once) finds
    // the tiles built: finishing again turned reversed tiles back and widened the panel.
    if (tilesBuilt_) return;
    // With nextTile_ at -1 and 3 tiles, three ticks fill tiles 0, 1 and 2; the fourth raises
    // nextTile_ to 3 and finishes the building.
    ++nextTile_;
    if (nextTile_ < TileCount()) {
      tbSortingForward->SetEnabled(false);
      FillTile(nextTile_);
      buildTimerArmed_ = platform::SetTimer(Handle(), BuildTimerId(), kBuildTickMs) != 0;
    } else {
      FinishBuilding();
    }
  } else if (timerId == RepeatTimerId()) {
    KillRepeatTimer();
    const int min = TrackBarStadyNavigator->Min(), max = TrackBarStadyNavigator->Max();
    const int position = TrackBarStadyNavigator->Position();
    if (repeatDirection_ == 1) {
      // Walks round the ends: in a range of 1 to 51, the step after 51 is 1, and the backward walk
      // goes from 1 to 51. SetPosition runs the track bar's change handler, which does the
      // navigation.
      if (!navigatorBusy_ && changeDepth_ == 0) TrackBarStadyNavigator->SetPosition(position >= max ? min : position + 1);
      // Tested again because the handlers run by SetPosition may have ended the repetition in the
      // meantime.
      if (repeatDirection_ != 0) ArmRepeatTimer();
    } else if (repeatDirection_ == -1) {
      // Like the forward walk, a tick that finds a change being handled skips its step and
      // keeps the repetition going.
      if (!navigatorBusy_ && changeDepth_ == 0) TrackBarStadyNavigator->SetPosition(position <= min ? max : position - 1);
      if (repeatDirection_ != 0) ArmRepeatTimer();
    } else {
      // With no direction set, the tick only clears the busy mark and the timer stays off.
      navigatorBusy_ = false;
    }
  }
}

}  // namespace ORN_browser
