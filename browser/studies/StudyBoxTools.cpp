// The study box's header tools (lossy switch, key images, attachments, status picture), the
// wheel-navigation block, the study navigator with its auto-repeat, and the GUI settings.
#include <algorithm>

#include "gui/startup/TResourceInitialization.h"
#include "gui/support/PropertiesPage.h"
#include "browser/studies/TFrameStudyBox.h"
#include "platform/vcl/SysUtils.h"
#include "platform/windows/Messages.h"

namespace ORN_browser {

namespace {

// Any one of these characters ends an entry in the list of blocked modalities. Blanks are not
// among them, as AllowsWheelNavigation trims each entry itself.
constexpr char kModalitySeparators[] = "\\,.:;";

}  // namespace

// ---- Lossy switch ----

void TFrameStudyBox::SetLossyState(int state) {
  // State -1 hides the switch and leaves its pressed look alone; 0 shows it up and any other value
  // shows it down. The separator is worked out after this, because it depends on the switch's
  // visibility.
  tbLossy->SetVisible(state != -1);
  if (state != -1) tbLossy->SetDown(state != 0);
  UpdateKeyImageSeparator();
  if (tileSet_) tileSet_->SetAllLossy(state);
}

// With the prompt turned off the switch counts as confirmed. Otherwise only OK confirms; Cancel or
// closing the box does not.
bool TFrameStudyBox::ConfirmLossySwitch() {
  if (!promptLossySwitch_) return true;
  return Application->MessageBox(reinitializeText_ + L"\n" + confirmText_, captionText_, MB_ICONQUESTION | MB_OKCANCEL) ==
         IDOK;
}

void TFrameStudyBox::tbLossyClick(TObject*) {
  if (!tileSet_) return;
  if (!ConfirmLossySwitch()) {
    // The button has already changed its state when its click arrives, so a refusal flips it back
    // to match the mode the stacks still use.
    tbLossy->SetDown(!tbLossy->Down());
    return;
  }
  const int mode = tbLossy->Down() ? 1 : 0;
  // The message box runs its own message loop, in which the tile set can change, so the pointer is
  // tested again after it.
  if (tileSet_) tileSet_->SetAllLossy(mode);
}

// Answers 1 when the mode was applied and 0 when there is no tile set or the user refused. The
// button is set only after the consent, so a refusal has nothing to undo.
int TFrameStudyBox::HandleStudyLossyRequest(bool value) {
  if (!tileSet_ || !ConfirmLossySwitch()) return 0;
  tbLossy->SetDown(value);
  if (tileSet_) tileSet_->SetAllLossy(value ? 1 : 0);
  return 1;
}

void TFrameStudyBox::UpdateKeyImageSeparator() {
  // The separator shows while at least one of the two buttons does, so this has to run after
  // either one's visibility changes.
  ToolButton5->SetVisible(tbKeyImagesStack->Visible() || tbLossy->Visible());
}

// ---- Key images and attachments ----

void TFrameStudyBox::tbKeyImagesStackClick(TObject*) {
  // A negative index means that the study has no key-image stack to select.
  if (!tileSet_ || tileSet_->GetKeyImageStackIndex() < 0) return;
  HandleTileSelected(tileSet_->GetKeyImageStack(), true);
}

void TFrameStudyBox::SaveTransientKeyImages() {
  for (int i = 0; i < TileCount(); ++i) {
    iSTACK_TILE* tile = tileSet_->Tile(i);
    if (tile->IsKeyImageTile()) {
      tile->SaveTransientKeyImages();
      // Only the first key-image tile is asked to save.
      return;
    }
  }
}

// Gives the first count that is not zero rather than a sum over the tiles, and 0 if no key-image
// tile has one.
int TFrameStudyBox::GetTransientKeyImageCount() const {
  for (int i = 0; i < TileCount(); ++i) {
    iSTACK_TILE* tile = tileSet_->Tile(i);
    if (tile->IsKeyImageTile() && tile->GetTransientKeyImageCount() != 0) return tile->GetTransientKeyImageCount();
  }
  return 0;
}

void TFrameStudyBox::SetAttachments(const System::AnsiString& text) {
  attachments_ = text;
  // The button and the separator beside it appear and vanish together, and empty text hides both.
  tbOpenAttachments->SetVisible(!text.empty());
  ToolButton1->SetVisible(!text.empty());
}

void TFrameStudyBox::tbOpenAttachmentsClick(TObject*) {
  if (OnOpenAttachments && !attachments_.empty()) OnOpenAttachments(attachments_);
}

// ---- Study status ----

void TFrameStudyBox::SetStatusImage(bool visible, TBitmap* bitmap) {
  if (visible) {
    // Both controls leave the alignment before they are shown and join it again once visible, with
    // the child order set last, so the places they end up in do not depend on where they stood
    // before.
    bvStudyStatus->SetAlign(alNone);
    imgStudyStatus->SetAlign(alNone);
  }
  bvStudyStatus->SetVisible(visible);
  imgStudyStatus->SetVisible(visible);
  if (visible) {
    // The picture at the header's right edge, the bevel left of it.
    imgStudyStatus->SetAlign(alRight);
    bvStudyStatus->SetAlign(alRight);
    pnlHeaderMain->SetChildIndex(pnlHederTools, 0);
    pnlHeaderMain->SetChildIndex(imgStudyStatus, 1);
    pnlHeaderMain->SetChildIndex(bvStudyStatus, 2);
  }
  // A null bitmap keeps the present picture, so a caller can change the visibility alone.
  if (bitmap) {
    imgStudyStatus->Picture()->Assign(*bitmap);
    imgStudyStatus->Invalidate();
  }
}

void TFrameStudyBox::SetStatusHint(const std::wstring& text) {
  // Empty text keeps the earlier hint instead of clearing it.
  if (text.empty()) return;
  imgStudyStatus->SetHint(text);
  imgStudyStatus->ShowHint = true;
}

// ---- Wheel ----

bool TFrameStudyBox::AllowsWheelNavigation(const System::AnsiString& modality) const {
  if (blockedModalities_.empty()) return true;
  const System::AnsiString wanted = ::Trim(modality);
  System::AnsiString text = ::Trim(blockedModalities_);
  while (!text.empty()) {
    const size_t cut = text.find_last_of(kModalitySeparators);
    const System::AnsiString token = cut == System::AnsiString::npos ? text : text.substr(cut + 1);
    if (::Trim(token) == wanted) return false;
    text = cut == System::AnsiString::npos ? System::AnsiString() : text.substr(0, cut);
  }
  return true;
}

// Offers the wheel turn to the tiles in order until one takes it, so at most one tile scrolls.
// False means that none did.
bool TFrameStudyBox::HandleWheelOutside(int x, int y, int delta, int keyState) {
  bool taken = false;
  for (int i = 0; i < TileCount(); ++i) {
    taken = tileSet_->Tile(i)->ForwardMouseWheel(x, y, static_cast<int16_t>(delta), static_cast<int16_t>(keyState));
    if (taken) break;
  }
  return taken;
}

// ---- Study navigator ----

bool TFrameStudyBox::LocateNavigatorPosition(int index, int& tile, int& image) const {
  for (int i = 0; i < TileCount(); ++i) {
    const int count = tileSet_->Tile(i)->GetImageCount();
    if (index < count) {
      if (index < 0) return false;
      tile = i;
      image = index;
      return true;
    }
    index -= count;
  }
  return false;
}

// The way back from LocateNavigatorPosition, but counted from 1 as the track bar does. With tiles
// of 3 and 5 images, image 1 of the second tile is 3 + 1 + 1 = 5 in mode 0. A negative mode gives
// the tile's last image, 8, and a positive mode its first, 4. A tile with no current image also
// gives its first place.
int TFrameStudyBox::GetNavigatorPosition(iSTACK_TILE* tile, int mode) const {
  int sum = 0, i = 0;
  for (; i < TileCount(); ++i) {
    if (tileSet_->Tile(i) == tile) break;
    sum += tileSet_->Tile(i)->GetImageCount();
  }
  // A null tile or one that is not in this box has no position.
  if (!tile || i == TileCount()) return -1;
  const int current = tile->GetCurrentImage();
  if (current < 0) return sum + 1;
  if (mode == 0) return sum + current + 1;
  if (mode < 0) return sum + tile->GetImageCount();
  return sum + 1;
}

iSTACK_TILE* TFrameStudyBox::GetSelectedStack() const {
  for (int i = 0; i < TileCount(); ++i)
    if (tileSet_->Tile(i)->IsSelected()) return tileSet_->Tile(i);
  return nullptr;
}

void TFrameStudyBox::SyncNavigatorToSelection(int mode) {
  iSTACK_TILE* tile = GetSelectedStack();
  if (!tile) return;
  const int position = GetNavigatorPosition(tile, mode);
  // Moving the bar runs its change handler, which may in turn show the image at that place.
  if (position >= 0) TrackBarStadyNavigator->SetPosition(position);
}

// Moves the bar without showing an image: the handler is taken off for the move and put back from
// trackBarChange_.
void TFrameStudyBox::SetNavigatorPositionDetached(int position) {
  TrackBarStadyNavigator->OnChange = nullptr;
  TrackBarStadyNavigator->SetPosition(position);
  TrackBarStadyNavigator->OnChange = trackBarChange_;
}

// True means that the bar already points into a selected tile and nothing was done. Otherwise the
// change handler is run directly, since setting the bar to the place it already has would not
// bring a change.
bool TFrameStudyBox::EnsureNavigatorShowsPosition() {
  if (!tileSet_) return false;
  int tile = -1, image = -1;
  if (LocateNavigatorPosition(TrackBarStadyNavigator->Position() - 1, tile, image) &&
      tileSet_->Tile(tile)->IsSelected())
    return true;
  TrackBarStadyNavigatorChange(TrackBarStadyNavigator);
  return false;
}

void TFrameStudyBox::TrackBarStadyNavigatorChange(TObject*) {
  if (destroying_) return;
  // Counts nested calls. ProcessMessages below can deliver another change while this one is still
  // at work; that inner call finds a depth of 2 and does nothing but count.
  ++changeDepth_;
  if (changeDepth_ == 1 && !navigatorBusy_) {
    try {
      int p = 0;
      do {
        p = TrackBarStadyNavigator->Position();
        int tile = -1, image = -1;
        if (LocateNavigatorPosition(p - 1, tile, image)) {
          iSTACK_TILE* t = tileSet_->Tile(tile);
          t->SetShown(true);
          t->NotifyActivation(true);
          t->GoToImage(image);
          lastNavigatorStack_ = tile;
          lastNavigatorImage_ = image;
        }
        // Lets painting and further bar moves through. If the bar went from 5 to 9 meanwhile, the
        // loop runs again for 9 and the places between are skipped. During a repeat there is one
        // pass per change.
        Application->ProcessMessages();
      } while (!destroying_ && changeDepth_ != 0 && repeatDirection_ == 0 && TrackBarStadyNavigator->Position() != p);
    } catch (...) {
      // A stack that cannot show its image ends the walk; the next change starts afresh.
    }
  }
  // The depth may have been reset to 0 by StartRepeat, StopRepeat or the enter handler while
  // messages were processed, so it must not be lowered below that.
  if (changeDepth_ > 0) --changeDepth_;
  if (changeDepth_ < 0) changeDepth_ = 0;
}

void TFrameStudyBox::TrackBarStadyNavigatorEnter(TObject*) {
  if (OnNavigatorActivity) OnNavigatorActivity(nullptr);
  // A count left over from a nested change would keep the handler from showing anything, so it is
  // cleared before the bar is moved.
  changeDepth_ = 0;
  SyncNavigatorToSelection(0);
}

void TFrameStudyBox::DrainTimerMessages() {
  // Window timers here call the window procedure directly when they fire and never queue a
  // tick, so a killed timer leaves no stale tick behind: nothing to remove.
}

void TFrameStudyBox::ArmRepeatTimer() {
  // Remembers whether the timer really started, so KillRepeatTimer ends only a timer that exists.
  repeatTimerArmed_ = platform::SetTimer(Handle(), RepeatTimerId(), kRepeatTickMs) != 0;
}

void TFrameStudyBox::KillRepeatTimer() {
  if (repeatTimerArmed_) platform::KillTimer(Handle(), RepeatTimerId());
  repeatTimerArmed_ = false;
}

void TFrameStudyBox::StartRepeat(int direction) {
  DrainTimerMessages();
  // The direction is set before the calls below, so the change handler they can reach makes a
  // single pass instead of following the bar.
  repeatDirection_ = direction;
  navigatorBusy_ = false;
  changeDepth_ = 0;
  if (OnNavigatorActivity) OnNavigatorActivity(this);
  SyncNavigatorToSelection(0);
  EnsureNavigatorShowsPosition();
  // The calls above can process messages, and with them a click that stops or reverses the repeat.
  // The timer starts only if this direction still holds.
  if (repeatDirection_ == direction) ArmRepeatTimer();
}

// The timer goes first, so no tick arrives while the state is cleared. The depth is reset between
// the two rounds of messages: changes in the first may still count as nested, those in the second
// are shown.
void TFrameStudyBox::StopRepeat(bool processMessages) {
  KillRepeatTimer();
  DrainTimerMessages();
  repeatDirection_ = 0;
  navigatorBusy_ = false;
  if (processMessages) Application->ProcessMessages();
  changeDepth_ = 0;
  if (processMessages) Application->ProcessMessages();
}

// Chooses by the running direction and the button's new state. Releasing the button of the running
// direction stops it, and pressing it during the opposite one turns the repeat around. A release
// while the other direction runs does nothing.
void TFrameStudyBox::sbForwardClick(TObject*) {
  if (repeatDirection_ == 1) {
    if (!sbForward->Down()) StopRepeat(false);
  } else if (repeatDirection_ == -1) {
    if (sbForward->Down()) {
      // The old timer has to end here, because StartRepeat may return without arming a new one.
      KillRepeatTimer();
      StartRepeat(1);
    }
  } else if (sbForward->Down()) {
    StartRepeat(1);
  }
}

void TFrameStudyBox::sbBackClick(TObject*) {
  if (repeatDirection_ == -1) {
    // Going back, the stop also processes waiting messages, which the forward stop does not.
    if (!sbBack->Down()) StopRepeat(true);
  } else if (repeatDirection_ == 1) {
    if (sbBack->Down()) {
      KillRepeatTimer();
      StartRepeat(-1);
    }
  } else if (sbBack->Down()) {
    StartRepeat(-1);
  }
}

void TFrameStudyBox::StartNavigatorForward() {
  if (sbForward->Down()) return;
  // The click handler reads the button's state to decide, so the button is pressed before the
  // handler is called.
  sbForward->SetDown(true);
  sbForwardClick(sbForward);
}

// Releases whichever button is down and lets its click handler end the repeat. With both up
// nothing happens.
void TFrameStudyBox::StopNavigator() {
  if (sbForward->Down()) {
    sbForward->SetDown(false);
    sbForwardClick(sbForward);
  } else if (sbBack->Down()) {
    sbBack->SetDown(false);
    sbBackClick(sbBack);
  }
}

void TFrameStudyBox::PauseNavigatorRepeat(iSTACK_TILE*) {
  // The timer and the direction stay as they are. The flag only keeps the change handler from
  // moving the stacks, and it is set only while a repeat runs.
  if (repeatDirection_ != 0 && !navigatorBusy_) navigatorBusy_ = true;
}

void TFrameStudyBox::ResumeNavigatorAt(iSTACK_TILE* tile) {
  const int position = GetNavigatorPosition(tile, 0);
  // After a pause the flag is still set here, so the bar follows the tile without the change
  // handler showing the image a second time. Clearing the flag first would undo that.
  if (position >= 0) TrackBarStadyNavigator->SetPosition(position);
  navigatorBusy_ = false;
}

void TFrameStudyBox::HandleWorkAreaRightDown(iSTACK_TILE*) { StopNavigator(); }

// Unlike ResumeNavigatorAt, this leaves the busy flag alone, so the change handler acts on the
// move unless a pause is on.
void TFrameStudyBox::SyncNavigatorToStack(iSTACK_TILE* tile) {
  const int position = GetNavigatorPosition(tile, 0);
  if (position >= 0) TrackBarStadyNavigator->SetPosition(position);
}

// ---- GUI settings ----

namespace {

// A picture from the images module, sized to the list (cropped or padded), transparent at the
// pixel of column 0 of its bottom row.
int AddResourcePicture(platform::ResourceModuleHandle module, const std::wstring& name, TImageList* list) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.Transparent = true;
  b.LoadFromResourceName(module, name);
  // The colour is read before the resize, since cropping or padding can change what the bottom row
  // holds. A picture that did not load counts as black.
  const TColor transparent = b.Empty() ? clBlack : b.Canvas()->Pixel(0, b.Height() - 1);
  b.SetSize(list->Width, list->Height);
  return list->AddMasked(&b, transparent);
}

}  // namespace

void TFrameStudyBox::ApplyGuiSettingsAhead(app::TResourceInitialization* resources) {
  ApplyGuiSettings(resources);
  // Set after the call, because ApplyGuiSettings clears it.
  appliedAhead_ = resources;
}

void TFrameStudyBox::ApplyGuiSettings(app::TResourceInitialization* resources) {
  // Settings applied ahead are not applied twice: the next call with the same resources is
  // skipped. The mark is used up by it, so a later call does the full work again.
  if (resources && resources == appliedAhead_) {
    appliedAhead_ = nullptr;
    return;
  }
  appliedAhead_ = nullptr;
  if (!resources) return;
  const std::wstring pageText = resources->GetText(L"GUI_STUDY_BOX");
  promptLossySwitch_ = resources->GetGuiDefaultBool(L"PromptLossySwitch", promptLossySwitch_);
  // A file without this entry empties the list, and wheel navigation is then open to every
  // modality. Without a base file the earlier list stays.
  if (auto* base = resources->GetBaseIniCache())
    blockedModalities_ = base->ReadString("GUI CONFIG", "BlockWheelNavigationThroughStudy", "");
  if (tileSet_) tileSet_->ApplyGuiResources(resources);

  app::TsgPropertiesPage page;
  if (!pageText.empty() && page.Init(pageText, -1) && !page.PopErrorFlag() && page.SeekChild(L"tbSystem")) {
    // The tool bar's section: button size and the four lists (this box's own).
    app::TsgPropertiesPage section;
    if (section.Init(page.GetSectionXML(L"tbSystem", -1), -1) && !section.PopErrorFlag()) {
      const int height = section.GetAttribute<int>(L"button_height", 24, -1);
      const int width = section.GetAttribute<int>(L"button_width", 24, -1);
      // The old pictures go before the lists get their new size, so the indexes handed out below
      // start afresh.
      ilNormal16x16->Clear();
      ilStore16x16->Clear();
      ilHot16x16->Clear();
      ilDisabled16x16->Clear();
      for (TImageList* list : {ilNormal16x16, ilStore16x16, ilHot16x16, ilDisabled16x16}) {
        // Pictures are 8 pixels smaller than the button, 16 for the default 24, and at least 1 for
        // very small buttons.
        list->Height = std::max(height - 8, 1);
        list->Width = std::max(width - 8, 1);
      }
      tbSystem->ButtonWidth = width;
      tbSystem->ButtonHeight = height;
      const platform::ResourceModuleHandle module = resources->GetImagesModule();
      for (int i = 0; i < tbSystem->ControlCount(); ++i) {
        auto* button = dynamic_cast<TToolButton*>(tbSystem->Controls(i));
        if (!button || button->Style() == tbsSeparator) continue;
        TButtonImages images;
        if (section.SeekChild(std::wstring(button->Name().begin(), button->Name().end()))) {
          const std::wstring image = section.GetChildAttribute<std::wstring>(L"image", L"", -1);
          const std::wstring pressed = section.GetChildAttribute<std::wstring>(L"pressed", L"", -1);
          const std::wstring hot = section.GetChildAttribute<std::wstring>(L"hot", L"", -1);
          const std::wstring disabled = section.GetChildAttribute<std::wstring>(L"disabled", L"", -1);
          if (!image.empty()) {
            // The same picture goes into two lists. The button's own index refers to
            // ilNormal16x16, while normalIndex and pressedIndex refer to ilStore16x16.
            button->SetImageIndex(AddResourcePicture(module, image, ilNormal16x16));
            images.normalIndex = AddResourcePicture(module, image, ilStore16x16);
          }
          // A pressed picture counts only when the normal one is stored too, as the button needs
          // both to change between them.
          if (!pressed.empty() && images.normalIndex >= 0) {
            images.pressedIndex = AddResourcePicture(module, pressed, ilStore16x16);
            // A button that is down already shows its pressed picture at once.
            skinned_[button] = images;
            UpdateButtonPicture(button, button->Down(), button->ImageIndex(), button->ImageIndex());
          }
          // Hot and disabled pictures have lists and indexes of their own and do not depend on the
          // normal one.
          if (!hot.empty()) images.hotIndex = AddResourcePicture(module, hot, ilHot16x16);
          if (!disabled.empty()) images.disabledIndex = AddResourcePicture(module, disabled, ilDisabled16x16);
        } else {
          // A button the page does not name keeps its designed picture, sized (cropped or
          // padded) to the lists, transparent where its bottom-left pixel's colour is.
          TBitmap designed;
          if (imlIcons->GetBitmap(button->ImageIndex(), &designed)) {
            const TColor transparent = designed.Empty() ? clBlack : designed.Canvas()->Pixel(0, designed.Height() - 1);
            designed.SetSize(ilNormal16x16->Width, ilNormal16x16->Height);
            button->SetImageIndex(ilNormal16x16->AddMasked(&designed, transparent));
            images.hotIndex = ilHot16x16->AddMasked(&designed, transparent);
            images.disabledIndex = ilDisabled16x16->AddMasked(&designed, transparent);
            images.normalIndex = ilStore16x16->AddMasked(&designed, transparent);
          }
        }
        // Stored once more at the end, since the hot and disabled indexes were not yet known at
        // the earlier store.
        skinned_[button] = images;
        button->UpdateLook();
      }
      // A list that got no picture is not attached, so the bar keeps the one it had.
      if (ilNormal16x16->Count() > 0) tbSystem->Images = ilNormal16x16;
      if (ilHot16x16->Count() > 0) tbSystem->HotImages = ilHot16x16;
      if (ilDisabled16x16->Count() > 0) tbSystem->DisabledImages = ilDisabled16x16;
      // The buttons were updated before the bar had its new lists, so they are brought up to date
      // again.
      for (int i = 0; i < tbSystem->ControlCount(); ++i)
        if (auto* b = dynamic_cast<TToolButton*>(tbSystem->Controls(i))) b->UpdateLook();
      const int header = height + 4;
      pnlHeaderMain->SetHeight(header);
      // For a button height of 24 the header is 28 high and the box 30; the full height adds that
      // 30 to the height of the tiles.
      maxHeight_ = (tileSet_ ? tileSet_->GetFullHeight() : 0) + height + 6;
      SetHeight(height + 6);
      LayoutTitle();
    }
  }

  // The texts are read even if the tool bar's section was missing or unreadable.
  const std::wstring strings = resources->GetText(L"GUI_STRINGS");
  app::TsgPropertiesPage texts;
  if (!strings.empty() && texts.Init(strings, -1) && !texts.PopErrorFlag()) {
    // The present text is passed as the default, so a missing entry or value leaves it as it was.
    // These three texts make up the question in ConfirmLossySwitch.
    const auto read = [&texts](const wchar_t* name, std::wstring& text) {
      if (texts.SeekChild(name)) text = texts.GetChildAttribute<std::wstring>(L"value", text, -1);
    };
    read(L"msgWarningCaption", captionText_);
    read(L"msgQueryReinitializeStacks", reinitializeText_);
    read(L"msgQueryToConfirm", confirmText_);
  }
}

}  // namespace ORN_browser
