/*
 * Keeps timed text messages by id and shows them as rows in a modal window. A message object owns
 * its row even while no window exists; ShowMessages lends the rows to the window's scroll box and
 * takes them back before the window is destroyed. Clicks travel the other way, from the row
 * through its message to the list, which changes the map and the selection under its lock. Ids
 * come from one growing counter, so walking the map gives the order of arrival.
 */
#include "gui/widgets/MessageList.h"

#include "platform/vcl/SysUtils.h"

namespace app {

namespace {
int nextMessageId = 0;  // process-wide: ids grow with the order of arrival
}

// ---- TfrmMessageFrame ----

TfrmMessageFrame::TfrmMessageFrame(TComponent* owner) : TFrame(owner) {
  SetBounds(0, 0, 320, 28);
  bvMessage = new TPanel(this);
  bvMessage->BevelOuter = bvNone;
  bvMessage->SetParent(this);
  bvMessage->SetWidth(28);
  bvMessage->SetAlign(alLeft);
  spbDelete = new TSpeedButton(this);
  spbDelete->SetParent(this);
  spbDelete->Flat = true;
  spbDelete->SetCaption(L"x");  // stands in for the designed picture, which the form carries no copy of
  spbDelete->SetBounds(2, 2, 24, 24);
  lblTime = new TLabel(this);
  lblTime->SetParent(this);
  lblTime->AutoSize = false;
  lblTime->SetWidth(80);
  lblTime->SetAlign(alRight);
  lblTime->SetAlignment(taCenter);
  lblTime->SetLayout(tlCenter);
  lblTime->SetTransparent(true);
  lblTime->SetCaption(L"00:00:00");
  lblMessage = new TLabel(this);
  lblMessage->SetParent(this);
  lblMessage->AutoSize = false;
  lblMessage->SetWordWrap(true);
  lblMessage->SetTransparent(true);
  lblMessage->SetAlign(alClient);
  // The button is a child of the frame, not of the panel, and overlaps it: the panel spans 0 to 28
  // across, the button 2 to 26.
  spbDelete->BringToFront();
  // The labels fill the row to the right of the panel and take the clicks that fall there, so they
  // lead to the same handler as the frame.
  for (TLabel* label : {lblMessage, lblTime}) {
    label->Font.Color = clWhite;
    label->FontChanged();
    label->OnClick = [this](TObject* s) { FrameClick(s); };
  }
  spbDelete->OnClick = [this](TObject* s) { spbDeleteClick(s); };
  OnClick = [this](TObject* s) { FrameClick(s); };
  OnResize = [this](TObject* s) { FrameResize(s); };
  SetColor(normalColor_);
}

void TfrmMessageFrame::SetNormalColors() {
  SetColor(normalColor_);
  for (TLabel* label : {lblMessage, lblTime}) {
    label->Font.Color = normalFontColor_;
    label->FontChanged();
  }
}

void TfrmMessageFrame::SetSelectedColors() {
  SetColor(selectedColor_);
  for (TLabel* label : {lblMessage, lblTime}) {
    label->Font.Color = selectedFontColor_;
    label->FontChanged();
  }
}

// DT_CALCRECT draws nothing and only extends the rectangle down to the end of the wrapped text.
// The label's font is copied so that the lines break as they do in the label. In a row 320 wide
// the label gets 320 - 28 - 80 = 212 and the text is measured in 211; a text 39 high makes the row
// 39, one 13 high leaves it at 28.
void TfrmMessageFrame::FitHeight(int width) {
  TCanvas canvas;
  canvas.Font.Assign(lblMessage->Font);
  TRect r = Rect(0, 0, width - 1, 0);
  DrawText(canvas, lblMessage->Caption(), r, DT_CALCRECT | DT_WORDBREAK);
  const int height = std::max(28, r.Height());
  // Setting the height can raise OnResize, which leads back here; comparing first ends that round
  // once the height fits.
  if (height != Height()) SetHeight(height);
}

void TfrmMessageFrame::spbDeleteClick(TObject*) {
  // This call normally destroys the message object behind owner_. The message lets go of the row
  // first, so the row itself lives on, but nothing below may use owner_.
  if (owner_) owner_->OnDelete();
  Hide();
  // The row is inside its own click: it goes with its parent, not now.
  if (TWinControl* parent = Parent()) {
    // Rows made by TsgMessageObject have no owner. Once inserted here, the row is freed together
    // with the scroll box when the window goes.
    if (Owner()) Owner()->RemoveComponent(this);
    parent->InsertComponent(this);
    parent->AlignControls();
    parent->Refresh();
  }
}

void TfrmMessageFrame::FrameClick(TObject*) {
  if (owner_) owner_->OnClick();
}

void TfrmMessageFrame::FrameResize(TObject*) { FitHeight(lblMessage->ClientWidth()); }

// ---- TsgMessageObject ----

template <class TId, class TText, class TFrameT>
TsgMessageObject<TId, TText, TFrameT>::TsgMessageObject(TId id) : row_(new TFrameT(nullptr)), id_(id) {
  row_->SetCallback(this);
  row_->lblMessage->SetCaption(L"New message");
  // The time is taken once, at construction; no later method writes this label, so GetTime reads
  // back the same text.
  const std::string time = TimeToStr(Now());
  row_->lblTime->SetCaption(std::wstring(time.begin(), time.end()));
}

// row_ is cleared first because RemoveMessage destroys this object, and the destructor would
// otherwise delete the frame whose click is still running. No member may be touched after that
// call.
template <class TId, class TText, class TFrameT>
void TsgMessageObject<TId, TText, TFrameT>::OnDelete() {
  row_ = nullptr;
  if (list_) list_->RemoveMessage(id_);
}

template <class TId, class TText, class TFrameT>
void TsgMessageObject<TId, TText, TFrameT>::OnClick() {
  if (list_) list_->SelectMessage(id_);
}

// A null row_ means that OnDelete has handed the frame to its window. Otherwise the frame is
// unlinked from parent and callback before it is deleted, so it cannot call into a message that is
// going away.
template <class TId, class TText, class TFrameT>
TsgMessageObject<TId, TText, TFrameT>::~TsgMessageObject() {
  if (!row_) return;
  row_->SetParent(nullptr);
  row_->SetCallback(nullptr);
  delete row_;
}

// The label's caption is the only store of the text: once the row is gone, the result is empty and
// SetText has no effect.
template <class TId, class TText, class TFrameT>
TText TsgMessageObject<TId, TText, TFrameT>::GetText() const {
  return row_ ? row_->lblMessage->Caption() : TText();
}

template <class TId, class TText, class TFrameT>
TText TsgMessageObject<TId, TText, TFrameT>::GetTime() const {
  return row_ ? row_->lblTime->Caption() : TText();
}

template <class TId, class TText, class TFrameT>
void TsgMessageObject<TId, TText, TFrameT>::SetText(const TText& text) {
  if (row_) row_->lblMessage->SetCaption(text);
}

template <class TId, class TText, class TFrameT>
void TsgMessageObject<TId, TText, TFrameT>::ShowNormal() {
  if (row_) row_->SetNormalColors();
}

template <class TId, class TText, class TFrameT>
void TsgMessageObject<TId, TText, TFrameT>::ShowSelected() {
  if (row_) row_->SetSelectedColors();
}

template class TsgMessageObject<int, std::wstring, TfrmMessageFrame>;

// ---- TfmMessageManager ----

TfmMessageManager::TfmMessageManager(TComponent* owner) : TForm(owner) {
  SetCaption(L"Messages");
  SetColor(clWhite);
  SetBounds(0, 0, 330, 427);
  Position = poScreenCenter;
  pnlMessageManager = new TPanel(this);
  pnlMessageManager->SetParent(this);
  pnlMessageManager->SetColor(clGray);
  pnlMessageManager->BevelOuter = bvNone;
  pnlMessageManager->SetBounds(2, 2, 326, 423);
  pnlMessageManager->SetAlign(alClient);
  scrListBox = new TScrollBox(this);
  scrListBox->SetParent(pnlMessageManager);
  scrListBox->SetBounds(21, 60, 266, 231);
  // Without akBottom the box follows the window's width but keeps its height of 231.
  scrListBox->Anchors = akLeft | akTop | akRight;
  aeMessages = new TApplicationEvents(this);
  aeMessages->OnShortCut = [this](uint16_t key, TShiftState shift, bool& handled) {
    aeMessagesShortCut(key, shift, handled);
  };
}

// Enter (13) and Escape (27) both close the window: setting the modal result ends the ShowModal
// call in ShowMessages.
void TfmMessageManager::aeMessagesShortCut(uint16_t key, TShiftState, bool& handled) {
  if (key == 13 || key == 27) {
    SetModalResult(mrOk);
    handled = true;
  }
}

// ---- TsgListManager ----

template <class TWindow, class TMessage>
TsgListManager<TWindow, TMessage>::~TsgListManager() {
  // Cleared before the lock is taken, so that methods testing active_ turn back from here on.
  active_ = false;
  platform::CriticalSectionLock hold(lock_);
  messages_.clear();
}

template <class TWindow, class TMessage>
int TsgListManager<TWindow, TMessage>::AddMessage() {
  if (!active_) return -1;
  platform::CriticalSectionLock hold(lock_);
  const int id = nextMessageId++;
  auto message = std::make_unique<TMessage>(id);
  message->SetOwner(this);
  TMessage* added = message.get();
  messages_[id] = std::move(message);
  if (window_ && !added->HasNoFrame()) {
    auto* row = added->GetFrame();
    row->SetParent(window_->scrListBox);
    // Controls aligned to the top stack by their Top, so it is set before the alignment. After
    // three rows of 28, rowsHeight_ is 84 and the new row lands below them.
    row->SetTop(rowsHeight_);
    row->SetAlign(alTop);
    rowsHeight_ += row->Height();
  }
  return id;
}

template <class TWindow, class TMessage>
void TsgListManager<TWindow, TMessage>::RemoveMessage(int id) {
  if (!active_) return;
  platform::CriticalSectionLock hold(lock_);
  auto it = messages_.find(id);
  if (it == messages_.end()) return;
  // The message leaves the map before it is destroyed, so its destructor never runs while the map
  // still holds its entry.
  std::unique_ptr<TMessage> removed = std::move(it->second);
  messages_.erase(it);
  removed.reset();
  // The selection moves to the next higher id, never back. With 3, 5 and 8, removing a selected 5
  // selects 8; removing a selected 8 leaves -1, no selection.
  if (id == selected_) {
    auto next = messages_.upper_bound(id);
    selected_ = next == messages_.end() ? -1 : next->first;
    if (next != messages_.end()) next->second->ShowSelected();
  }
}

template <class TWindow, class TMessage>
void TsgListManager<TWindow, TMessage>::SelectMessage(int id) {
  if (!active_) return;
  platform::CriticalSectionLock hold(lock_);
  auto it = messages_.find(id);
  if (it == messages_.end()) return;
  // The old row is reset before the new one is coloured; the other way round, selecting the same
  // id twice would leave its row in normal colours.
  if (selected_ != -1)
    if (auto old = messages_.find(selected_); old != messages_.end()) old->second->ShowNormal();
  it->second->ShowSelected();
  selected_ = id;
}

template <class TWindow, class TMessage>
bool TsgListManager<TWindow, TMessage>::IsEmpty() {
  if (!active_) return false;
  platform::CriticalSectionLock hold(lock_);
  return messages_.empty();
}

template <class TWindow, class TMessage>
void TsgListManager<TWindow, TMessage>::ShowMessages() {
  // A call made while the window is up, say from one of its own handlers, does nothing.
  if (!active_ || window_) return;
  auto window = std::make_unique<TWindow>(nullptr);
  window_ = window.get();
  // The lock is held while the window is up: another thread that adds, removes or reads a
  // message waits until it closes; the GUI thread may take the lock again meanwhile.
  {
    platform::CriticalSectionLock hold(lock_);
    rowsHeight_ = 0;
    for (auto& [id, message] : messages_) {
      if (message->HasNoFrame()) continue;
      auto* row = message->GetFrame();
      row->SetParent(window_->scrListBox);
      row->SetTop(rowsHeight_);
      row->SetAlign(alTop);
      rowsHeight_ += row->Height();
    }
    if (OnWindowShown) window_->OnShow = [this](TObject*) { OnWindowShown(window_); };
    window_->ShowModal();
    // Destroying a window control destroys its child controls too, so the rows must be detached
    // before window.reset() or the messages would point to dead frames. The map is walked afresh
    // because rows may have come or gone during ShowModal.
    for (auto& [id, message] : messages_) {
      if (message->HasNoFrame()) continue;
      auto* row = message->GetFrame();
      row->SetParent(nullptr);
      row->SetAlign(alNone);
      row->SetTop(0);
    }
  }
  window.reset();
  window_ = nullptr;
}

template class TsgListManager<TfmMessageManager, TMessageObject>;

// ---- TsgMessageManager ----

template <class TWindow>
std::wstring TsgMessageManager<TWindow>::GetMessageText(int id) {
  // The members are reached through this-> because the base class depends on a template parameter,
  // and plain names would not be looked up in it.
  if (!this->active_) return L"";
  platform::CriticalSectionLock hold(this->lock_);
  auto it = this->messages_.find(id);
  return it == this->messages_.end() ? L"" : it->second->GetText();
}

template <class TWindow>
std::wstring TsgMessageManager<TWindow>::GetMessageTime(int id) {
  if (!this->active_) return L"";
  platform::CriticalSectionLock hold(this->lock_);
  auto it = this->messages_.find(id);
  return it == this->messages_.end() ? L"" : it->second->GetTime();
}

template <class TWindow>
void TsgMessageManager<TWindow>::SetMessageText(int id, const std::wstring& text) {
  if (!this->active_) return;
  platform::CriticalSectionLock hold(this->lock_);
  auto it = this->messages_.find(id);
  if (it != this->messages_.end()) it->second->SetText(text);
}

template <class TWindow>
int TsgMessageManager<TWindow>::GetSelectedId() {
  platform::CriticalSectionLock hold(this->lock_);
  return this->selected_;
}

// Reading the id and removing the message take the lock separately; if the message goes in
// between, RemoveMessage finds no entry and returns. With 1, 2, 3 and 2 selected, two calls remove
// 2 and 3.
template <class TWindow>
void TsgMessageManager<TWindow>::RemoveSelected() {
  const int id = GetSelectedId();
  if (id != -1) this->RemoveMessage(id);
}

template class TsgMessageManager<TfmMessageManager>;

}  // namespace app
