/*
 * Holds the status definitions and the status of each study, and works out which status the button
 * would set next. ReadOpenCloseStatus has to run before LoadStatuses, which matches the configured
 * names against the definitions. A button click, a menu choice or the opening rule ends in
 * ApplyStatus, which moves next_ on and notifies the owner but leaves the study's state alone;
 * SetStudyStatus is what records a status. Methods that take a study UID find its state through
 * State and do nothing or return an empty result when it is unknown.
 */
#include "gui/widgets/StudyStatusControl.h"

#include "gui/support/PropertiesPage.h"
#include "platform/text/CodePageConversion.h"
#include "platform/vcl/Menus.h"

namespace app {

namespace {

// Study UIDs arrive as 8-bit texts of the ANSI code page.
std::wstring WideUid(const std::string& uid) {
  std::wstring wide;
  // If the conversion fails, the bytes are widened one by one, which is enough for a UID of digits
  // and dots.
  if (!platform::MultiByteToWide(0, uid, wide)) wide.assign(uid.begin(), uid.end());
  return wide;
}

// A page with at least one child element, read from a text; false when there is none.
bool OpenPage(TsgPropertiesPage& page, const std::wstring& text) {
  if (text.empty()) return false;
  if (!page.Init(text, -1) || page.PopErrorFlag()) return false;
  // The page now stands on its first child, so callers read first and call NextChild afterwards,
  // in a do-while loop.
  return page.FirstChild();
}

// The state pictures of a status: its icon under "checked", "normal" and "hot", and a grey
// copy under "disabled". False when the icon cannot be read.
bool MakeStatusPictures(const std::wstring& iconFile, TVCLBitmapSet& set) {
  std::string path;
  // 65001 is the UTF-8 code page.
  if (!platform::WideToMultiByte(65001, iconFile, path)) return false;
  TBitmap icon;
  if (!LoadIconFile(path, icon)) return false;
  TBitmap bitmap;
  // The grey loop below steps 3 bytes per pixel and relies on this format.
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(icon.Width(), icon.Height());
  bitmap.Canvas()->Draw(0, 0, icon);
  // The coloured pictures are added first because the loop then turns this same bitmap grey in
  // place.
  set.AddBitmap("checked", &bitmap);
  set.AddBitmap("normal", &bitmap);
  set.AddBitmap("hot", &bitmap);
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      uint8_t* p = row + 3 * x;  // B, G, R
      // The weights add up to 1, so grey stays within a byte. Red 200, green 100, blue 50 give 60
      // + 59 + 5.5 = 124.5, cut to 124.
      const auto grey = static_cast<uint8_t>(0.3 * p[2] + 0.59 * p[1] + 0.11 * p[0]);
      p[0] = p[1] = p[2] = grey;
    }
  }
  set.AddBitmap("disabled", &bitmap);
  return true;
}

}  // namespace

template <class TButton, class TText>
TsgStudyStatusControl<TButton, TText>::TsgStudyStatusControl() : popup_(this) {}

template <class TButton, class TText>
TsgStudyStatusControl<TButton, TText>::~TsgStudyStatusControl() = default;

template <class TButton, class TText>
void TsgStudyStatusControl<TButton, TText>::OnCheckItem(const std::string&, int, bool) {}

// The tag of a menu item is its status id; -1 marks an item without one.
template <class TButton, class TText>
void TsgStudyStatusControl<TButton, TText>::OnRadioItem(const std::string&, int tag, bool) {
  if (tag != -1) ApplyStatus(ValidateStatusId(tag));
}

template <class TButton, class TText>
void TsgStudyStatusControl<TButton, TText>::OnMenuItem(const std::string&, int) {}

template <class TButton, class TText>
bool TsgStudyStatusControl<TButton, TText>::AttachButton(TButton* button) {
  if (!button) return false;
  button_ = button;
  if (button->DropdownMenu) popup_.AttachTo(button->DropdownMenu->Items());
  // The earlier handler is saved before it is replaced, and OnButtonClick calls it after its own
  // work. The new handler captures this object, which must therefore outlive the button's clicks.
  savedOnClick_ = button->OnClick;
  button->OnClick = [this](TObject* sender) { OnButtonClick(sender); };
  UpdateButton();
  return true;
}

template <class TButton, class TText>
bool TsgStudyStatusControl<TButton, TText>::LoadStatuses(const TText& definitions, const TText& iconFolder) {
  TsgPropertiesPage page;
  // Unreadable definitions keep the table and the menu built from it: the items are named by
  // the popup, so building them again would show every status twice.
  if (!OpenPage(page, definitions)) return !statuses_.empty();
  {
    // The menu is emptied but statuses_ is not: a definition with a known id replaces the old one,
    // the others stay, and the menu is rebuilt from the whole table.
    popup_.Clear();
    TText folder = iconFolder;
    do {
      const enSTATUSES_ID id = ValidateStatusId(page.GetChildAttribute<int32_t>(L"StatusID", -1, -1));
      const TText statusName = page.GetChildAttribute<std::wstring>(L"StatusName", L"", -1);
      const TText displayName = page.GetChildAttribute<std::wstring>(L"DisplayName", L"", -1);
      TText iconFile = page.GetChildAttribute<std::wstring>(L"IconFileName", L"", -1);
      const bool manual = page.GetChildAttribute<bool>(L"Manual", true, -1);
      // The match is on StatusName, not on the displayed name. Without a match the id stays as it
      // was, at first -1, which selects the built-in rules in SelectStudy and ApplyStatusOnClose.
      if (statusName == openingName_) onOpen_ = id;
      if (statusName == closingName_) onClose_ = id;
      // The separator is added to the folder once and found in place by later rounds: "icons" and
      // "a.ico" give "icons/a.ico". Without a folder the file name is used as it stands.
      if (!iconFile.empty() && !folder.empty()) {
        if (folder.back() != L'/') folder += L'/';  // the path separator here
        iconFile = folder + iconFile;
      }
      statuses_[id] = std::make_unique<TsgStudyStatus>(id, statusName, displayName, iconFile, manual);
    } while (page.NextChild());
  }

  // One group for all the items makes them exclude each other. The map puts them in the menu by
  // ascending id, whatever the order of the definitions.
  const int group = popup_.NextGroupIndex();
  for (const auto& [id, status] : statuses_) {
    // Menu items get names of the popup's own making: a status name need not be an
    // identifier, and two definitions may share one.
    if (!status->GetIconFileName().empty()) {
      TVCLBitmapSet pictures;
      // A status with an unreadable icon gets no menu item, yet stays in the table and can still
      // be the button's next status.
      if (!MakeStatusPictures(status->GetIconFileName(), pictures)) continue;
      // A status that is not manual gets no item, only pictures under its id, where
      // GetStudyStatusIcon looks for them.
      if (status->IsManual())
        popup_.AddRadioItem("", status->GetDisplayName(), status->GetDisplayName(), id, &pictures, 0, true, false,
                            static_cast<uint8_t>(group));
      else
        popup_.SetItemBitmaps(id, &pictures);
    } else if (status->IsManual()) {
      popup_.AddRadioItem("", status->GetDisplayName(), status->GetDisplayName(), id, nullptr, 0, true, false,
                          static_cast<uint8_t>(group));
    }
  }
  return true;
}

// Entries without a UID or a valid status are skipped. A study already known gets a fresh,
// unopened state, which ends the life of any pointer State gave out for it; studies not named in
// the text keep theirs.
template <class TButton, class TText>
bool TsgStudyStatusControl<TButton, TText>::LoadStudyStates(const TText& text) {
  TsgPropertiesPage page;
  if (!OpenPage(page, text)) return false;
  do {
    const std::wstring uid = page.GetChildAttribute<std::wstring>(L"StudyUID", L"", -1);
    const enSTATUSES_ID id = ValidateStatusId(page.GetChildAttribute<int32_t>(L"StatusID", -1, -1));
    if (!uid.empty() && id != -1) states_[uid] = std::make_unique<TsgStudyState>(id);
  } while (page.NextChild());
  return true;
}

template <class TButton, class TText>
TsgStudyState* TsgStudyStatusControl<TButton, TText>::State(const std::string& studyUid) const {
  if (studyUid.empty()) return nullptr;
  auto it = states_.find(WideUid(studyUid));
  return it == states_.end() ? nullptr : it->second.get();
}

// The id is narrowed to 8 bits for the lookup, so callers must pass a value that fits.
template <class TButton, class TText>
const TsgStudyStatus* TsgStudyStatusControl<TButton, TText>::Definition(int id) const {
  auto it = statuses_.find(static_cast<enSTATUSES_ID>(id));
  return it == statuses_.end() ? nullptr : it->second.get();
}

template <class TButton, class TText>
bool TsgStudyStatusControl<TButton, TText>::IsStudyOpened(const std::string& studyUid) const {
  const TsgStudyState* state = State(studyUid);
  return state && state->IsOpened();
}

template <class TButton, class TText>
bool TsgStudyStatusControl<TButton, TText>::SelectStudy(const std::string& studyUid) {
  TsgStudyState* state = State(studyUid);
  if (!state) return false;
  const enSTATUSES_ID current = state->GetStatus();
  // Opening only raises a status: with onOpen_ at 5, a study at 3 gets 5 and one at 7 keeps 7. The
  // state is not opened here; once the owner records 5 through SetStudyStatus, selecting the study
  // again passes this test by.
  if (onOpen_ >= 1 && onOpen_ <= 17 && current < onOpen_) {
    ApplyStatus(onOpen_);
    return true;
  }
  // With no opening status configured, 4 becomes 6; ApplyStatusOnClose has the reverse step.
  if (onOpen_ == -1 && current == 4) {
    ApplyStatus(6);
    return true;
  }
  // A study is opened once, so that its opening status survives later selections and IsChanged
  // keeps its meaning.
  if (!state->IsOpened()) state->Open(current);
  next_ = NextManualStatus(current);
  UpdateButton();
  popup_.CheckItemsWithTag(current);
  return true;
}

template <class TButton, class TText>
TText TsgStudyStatusControl<TButton, TText>::GetStudyStatusText(const std::string& studyUid) const {
  const TsgStudyState* state = State(studyUid);
  const TsgStudyStatus* status = state ? Definition(state->GetStatus()) : nullptr;
  return status ? status->GetDisplayName() : TText();
}

template <class TButton, class TText>
TText TsgStudyStatusControl<TButton, TText>::GetStudyStatusIconFileName(const std::string& studyUid) const {
  const TsgStudyState* state = State(studyUid);
  const TsgStudyStatus* status = state ? Definition(state->GetStatus()) : nullptr;
  return status ? status->GetIconFileName() : TText();
}

template <class TButton, class TText>
TText TsgStudyStatusControl<TButton, TText>::GetButtonIconFileName() const {
  const TsgStudyStatus* status = next_ > 0 ? Definition(next_) : nullptr;
  return status ? status->GetIconFileName() : TText();
}

template <class TButton, class TText>
bool TsgStudyStatusControl<TButton, TText>::GetStudyStatusIcon(const std::string& studyUid, TBitmap* bitmap,
                                                              const std::string& stateName) const {
  const TsgStudyState* state = State(studyUid);
  if (!state) return false;
  return popup_.GetItemBitmap(state->GetStatus(), stateName, bitmap);
}

template <class TButton, class TText>
bool TsgStudyStatusControl<TButton, TText>::GetButtonIcon(TBitmap* bitmap, const std::string& stateName) const {
  if (stateName.empty() || next_ <= 0) return false;
  return popup_.GetItemBitmap(next_, stateName, bitmap);
}

// The hint names the status a click would set, not the one the study has.
template <class TButton, class TText>
TText TsgStudyStatusControl<TButton, TText>::GetHint() const {
  const TsgStudyStatus* status = next_ > 0 ? Definition(next_) : nullptr;
  return status ? status->GetDisplayName() : TText();
}

template <class TButton, class TText>
int TsgStudyStatusControl<TButton, TText>::GetStudyStatus(const std::string& studyUid) const {
  const TsgStudyState* state = State(studyUid);
  return state ? state->GetStatus() : -1;
}

// The first status opens the study and counts as its opening status, so IsChanged stays false; a
// different one later makes it true, and the closing rule then skips the study. Opened at 4 and
// set to 9, it keeps 9 on closing. No notification is sent, so the owner can call this from its
// handler without a loop.
template <class TButton, class TText>
void TsgStudyStatusControl<TButton, TText>::SetStudyStatus(const std::string& studyUid, int status) {
  TsgStudyState* state = State(studyUid);
  if (!state) return;
  const auto id = static_cast<enSTATUSES_ID>(status);
  if (state->IsOpened())
    state->SetStatus(id);
  else
    state->Open(id);
  next_ = NextManualStatus(id);
  UpdateButton();
  popup_.CheckItemsWithTag(id);
}

template <class TButton, class TText>
void TsgStudyStatusControl<TButton, TText>::ReadOpenCloseStatus(iWIDGET_RESOURCES* resources) {
  if (!resources) return;
  resources_ = resources;
  closingName_ = resources->GetStudyStatusSetting(L"StatusOnClose", L"");
  openingName_ = resources->GetStudyStatusSetting(L"StatusOnOpen", L"");
  popup_.SetResources(resources);
}

template <class TButton, class TText>
void TsgStudyStatusControl<TButton, TText>::ApplyStatusOnClose() {
  // The new statuses are decided first, then recorded and handed on with their study.
  std::vector<std::pair<std::wstring, enSTATUSES_ID>> changes;
  for (const auto& [uid, state] : states_) {
    // Only studies that were opened and still have their opening status are touched.
    if (!state->IsOpened() || state->IsChanged()) continue;
    const enSTATUSES_ID current = state->GetStatus();
    // Closing by configuration also only raises: with onClose_ at 8, a study at 6 gets 8 and one
    // at 9 stays. With none configured, 6 goes back to 4.
    if (onClose_ >= 1 && onClose_ <= 17 && onClose_ > current)
      changes.emplace_back(uid, onClose_);
    else if (onClose_ == -1 && current == 6)
      changes.emplace_back(uid, 4);
  }
  for (const auto& [uid, status] : changes) {
    std::string narrow;
    if (!platform::WideToMultiByte(0, uid, narrow)) narrow.assign(uid.begin(), uid.end());
    // Recorded before the handler runs, so a handler that asks for the study's status gets the new
    // one.
    states_[uid]->SetStatus(status);
    if (closeNotification) closeNotification(closeNotificationData, narrow, status);
  }
}

// Walks up the ids from just above the given one. With 2 and 6 manual and 4 not, 2 leads to 6, 6
// to -1, and -1 to 2.
template <class TButton, class TText>
enSTATUSES_ID TsgStudyStatusControl<TButton, TText>::NextManualStatus(int status) const {
  auto s = static_cast<enSTATUSES_ID>(status);
  for (;;) {
    auto it = statuses_.upper_bound(s);
    if (it == statuses_.end()) return -1;
    if (it->second->IsManual()) return it->first;
    s = it->first;
  }
}

// next_ changes before the owner is told, so a handler that calls SetStudyStatus has the last word
// on it. The status comes by value, which lets OnButtonClick pass next_ itself.
template <class TButton, class TText>
void TsgStudyStatusControl<TButton, TText>::ApplyStatus(int status) {
  next_ = NextManualStatus(status);
  UpdateButton();
  if (notification) notification(notificationData, status);
}

template <class TButton, class TText>
void TsgStudyStatusControl<TButton, TText>::UpdateButton() {
  if (!button_) return;
  button_->SetEnabled(next_ != -1);
  // Repainted even if the enabled state is unchanged, since the next status and its icon may
  // differ.
  button_->Invalidate();
}

template <class TButton, class TText>
void TsgStudyStatusControl<TButton, TText>::OnButtonClick(TObject* sender) {
  // With no next status the click ends here, and the button's earlier handler is not called
  // either.
  if (next_ == -1) return;
  ApplyStatus(next_);
  if (savedOnClick_) savedOnClick_(sender);
}

// The header declares this instantiation extern, so the members are generated here for every user
// of it.
template class TsgStudyStatusControl<TToolButton, std::wstring>;

}  // namespace app
