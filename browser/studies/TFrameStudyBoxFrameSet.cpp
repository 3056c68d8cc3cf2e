#include "browser/studies/TFrameStudyBoxFrameSet.h"

#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "browser/supervisor/ReleaseOldestHiddenStack.h"
#include "platform/com/Library.h"

namespace ORN_browser {

namespace {

constexpr uint32_t kWmParentNotify = 0x0210;
// ExpandStudy gives up when a box's building makes no progress for this long.
constexpr auto kExpandStallLimit = std::chrono::seconds(30);

// Strictly inside the control's rectangle on the screen.
bool StrictlyInside(TControl* control, int x, int y) {
  const TPoint origin = control->ClientToScreen(Point(0, 0));
  return origin.x < x && x < origin.x + control->Width() && origin.y < y && y < origin.y + control->Height();
}

// The box's event calls the panel's closure of the same event as it stands at the time of the
// call, so the main window may install it after the boxes are made; an empty one answers false,
// 0 or nothing.
template <typename R, typename... A>
void ForwardEvent(TStudyOwnerEvents& box, const TStudyOwnerEvents& panel,
                  std::function<R(A...)> TStudyOwnerEvents::*event) {
  box.*event = [&panel, event](A... a) -> R {
    const std::function<R(A...)>& handler = panel.*event;
    if (!handler) return R();
    return handler(std::forward<A>(a)...);
  };
}

bool ShownOnScreen(TControl* control) {
  for (TControl* c = control; c; c = c->Parent())
    if (!c->Visible()) return false;
  return true;
}

}  // namespace

TFrameStudyBoxFrameSet::TFrameStudyBoxFrameSet(TComponent* owner, const TStudyBrowserHost* host)
    : TFrame(owner), host_(host) {
  SetName("StudyBoxFrameSet");
  SetColor(clSilver);
  SetAlign(alClient);
  ScrollBox = new TScrollBox(this);
  ScrollBox->SetName("ScrollBox");
  ScrollBox->SetColor(clSilver);
  ScrollBox->SetVertScrollBarSize(kScrollBarSize);
  ScrollBox->SetBorderStyle(bsNone);
  ScrollBox->SetParent(this);
  ScrollBox->SetAlign(alClient);
  ScrollBox->OnResize = [this](TObject*) { OnStudyBoxResized(); };
  ScrollBox->OnMouseWheel = [this](TObject*, int delta) { ScrollBoxMouseWheel(delta); };
  WindowProc = [this](uint32_t message, platform::WParam w, platform::LParam l) { return WndProc(message, w, l); };
  StartMemorySupervisor();
}

TFrameStudyBoxFrameSet::~TFrameStudyBoxFrameSet() {
  destroying_ = true;
  // The supervisor's thread has ended once this returns, so no handler call can reach a box
  // that is being destroyed.
  StopMemorySupervisor();
  // Each box leaves the deque before it is destroyed: its destructor lets pending messages
  // run, and whatever they reach of the panel sees only boxes that are whole.
  while (!boxes_.empty()) {
    std::unique_ptr<TFrameStudyBox> box = std::move(boxes_.front());
    boxes_.pop_front();
    box.reset();
  }
  prepared_.box.reset();
}

TFrameStudyBox* TFrameStudyBoxFrameSet::Box(int index) const {
  if (index < 0 || index >= BoxCount()) throw std::out_of_range("deque");
  return boxes_[static_cast<size_t>(index)].get();
}

// ---- Adding and ordering ----

void TFrameStudyBoxFrameSet::PrepareStudy(const std::wstring& title, int studyKey, int stackCount,
                                          app::TResourceInitialization* resources) {
  // A box already made ahead stays (it goes with the panel): destroying one lets pending
  // messages run, which must not happen in the middle of adding boxes.
  if (prepared_.box) return;
  prepared_.box = std::make_unique<TFrameStudyBox>(nullptr, -1, stackCount, studyKey, title, host_);
  prepared_.title = title;
  prepared_.studyKey = studyKey;
  prepared_.stackCount = stackCount;
  if (resources) prepared_.box->ApplyGuiSettingsAhead(resources);
}

TFrameStudyBox* TFrameStudyBoxFrameSet::MakeBox(const std::wstring& title, int studyKey, int stackCount) {
  TFrameStudyBox* box = nullptr;
  if (prepared_.box && prepared_.studyKey == studyKey && prepared_.stackCount == stackCount && prepared_.title == title)
    box = prepared_.box.release();
  else
    box = new TFrameStudyBox(nullptr, -1, stackCount, studyKey, title, host_);
  InstallBoxHandlers(box);
  // Placed in the scroll box before it shows: a box shown without a parent was a window of its
  // own on the screen (made and then taken apart again by the move into the scroll box).
  box->SetParent(ScrollBox);
  box->Show();
  return box;
}

TFrameStudyBox* TFrameStudyBoxFrameSet::AddStudyFirst(const std::wstring& title, int studyKey, int stackCount) {
  TFrameStudyBox* box = MakeBox(title, studyKey, stackCount);
  boxes_.emplace_front(box);
  box->SetAlign(alTop);
  ScrollBox->SetChildIndex(box, 0);
  return box;
}

TFrameStudyBox* TFrameStudyBoxFrameSet::AddStudyLast(const std::wstring& title, int studyKey, int stackCount) {
  TFrameStudyBox* box = MakeBox(title, studyKey, stackCount);
  boxes_.emplace_back(box);
  box->SetAlign(alTop);
  ScrollBox->SetChildIndex(box, ScrollBox->ControlCount());
  return box;
}

void TFrameStudyBoxFrameSet::ReverseStudyOrder() {
  std::reverse(boxes_.begin(), boxes_.end());
  // The screen order follows the new order of the boxes.
  for (int i = 0; i < BoxCount(); ++i) ScrollBox->SetChildIndex(Box(i), i);
}

void TFrameStudyBoxFrameSet::InstallBoxHandlers(TFrameStudyBox* box) {
  box->OnExpanded = [this] { FitStudyBoxes(ScrollBox->ClientHeight()); };
  box->OnCollapsed = [this] { FitStudyBoxes(ScrollBox->ClientHeight()); };
  box->OnStackSelected = [this](TFrameStudyBox* b, iSTACK_TILE* tile) {
    BringIntoView(b);
    selectedStudyKey_ = b->StudyKey();
    if (OnStackSelected) OnStackSelected(b, tile);
  };
  box->OnNavigatorActivity = [this](TFrameStudyBox* spare) {
    for (auto& b : boxes_)
      if (b.get() != spare) b->StopNavigator();
  };
  ForwardEvent(*box, *this, &TStudyOwnerEvents::OnStudyEnabledChanged);
  ForwardEvent(*box, *this, &TStudyOwnerEvents::OnStudyOrderChanged);
  ForwardEvent(*box, *this, &TStudyOwnerEvents::OnMprSeriesRequest);
  ForwardEvent(*box, *this, &TStudyOwnerEvents::OnSecondaryCaptureRequest);
  ForwardEvent(*box, *this, &TStudyOwnerEvents::OnKeyImageAdded);
  ForwardEvent(*box, *this, &TStudyOwnerEvents::OnKeyImageRemoved);
  ForwardEvent(*box, *this, &TStudyOwnerEvents::OnImageFileRequest);
  ForwardEvent(*box, *this, &TStudyOwnerEvents::OnSaveKeyImages);
  ForwardEvent(*box, *this, &TStudyOwnerEvents::OnPreviousStack);
  ForwardEvent(*box, *this, &TStudyOwnerEvents::OnNextStack);
  ForwardEvent(*box, *this, &TStudyOwnerEvents::OnPlaceStack);
}

// ---- Global stack index ----

int TFrameStudyBoxFrameSet::GetStackCount() const {
  int sum = 0;
  for (const auto& box : boxes_) sum += box->GetStackCount();
  return sum;
}

int TFrameStudyBoxFrameSet::CheckEnabledStudy() const {
  for (const auto& box : boxes_)
    if (box->IsEnabled()) return 0;
  return -1;
}

int TFrameStudyBoxFrameSet::FindStudyByStackIndex(int index) const {
  int sum = 0;
  for (int i = 0; i < BoxCount(); ++i) {
    if (!Box(i)->IsEnabled()) continue;
    sum += Box(i)->TileCount();
    if (index < sum) return i;
  }
  return -1;
}

iSTACK_TILE* TFrameStudyBoxFrameSet::GetStackInfo(int index, bool expand) {
  int sum = 0;
  for (int i = 0; i < BoxCount(); ++i) {
    TFrameStudyBox* box = Box(i);
    if (!box->IsEnabled()) continue;
    const int count = box->TileCount();
    if (sum + count - 1 >= index) {
      if (expand) box->Expand();
      if (!box->TileSet()) throw std::out_of_range("deque");
      return box->TileSet()->Tile(index - sum);
    }
    sum += count;
  }
  return nullptr;
}

int TFrameStudyBoxFrameSet::GetFirstExpandedStackIndex() const {
  int sum = 0;
  for (const auto& box : boxes_) {
    if (!box->IsEnabled()) continue;
    if (box->IsExpanded()) return sum;
    sum += box->TileCount();
  }
  return -1;
}

int TFrameStudyBoxFrameSet::FindFirstExpandedStudy() const {
  for (int i = 0; i < BoxCount(); ++i)
    if (Box(i)->IsExpanded() && Box(i)->IsEnabled()) return i;
  return -1;
}

int TFrameStudyBoxFrameSet::FindStudyByWindow(platform::WindowHandle window) const {
  for (int i = 0; i < BoxCount(); ++i)
    if (Box(i)->FindStackByWindow(window) >= 0) return i;
  return -1;
}

int TFrameStudyBoxFrameSet::GetStackIndexByWindow(platform::WindowHandle window, int first) const {
  // The enabled boxes before `first` are counted; from `first` on a box holding the window
  // gives the count so far plus the tile's index, also a closed box (which adds nothing to
  // the count).
  int sum = 0;
  for (int i = 0; i < BoxCount(); ++i) {
    TFrameStudyBox* box = Box(i);
    if (i >= first) {
      const int tile = box->FindStackByWindow(window);
      if (tile >= 0) return sum + tile;
    }
    if (box->IsEnabled()) sum += box->TileCount();
  }
  return -1;
}

// ---- Identity and state ----

iSTACK_TILE* TFrameStudyBoxFrameSet::FindStackInfo(int study, int series, int stack) const {
  for (const auto& box : boxes_) {
    if (box->StudyKey() != study || !box->AreTilesBuilt() || !box->TileSet()) continue;
    try {
      return box->TileSet()->FindStackInfo(study, series, stack);
    } catch (const std::out_of_range&) {
      // Not in this box.
    }
  }
  return nullptr;
}

bool TFrameStudyBoxFrameSet::ExpandStudy(int studyKey) {
  TFrameStudyBox* box = nullptr;
  for (const auto& b : boxes_)
    if (b->StudyKey() == studyKey) {
      box = b.get();
      break;
    }
  if (!box) return false;
  const bool result = box->IsExpanded() ? true : box->Expand();
  // A box that refused to expand and never started building would wait for ever.
  if (!result && box->NextTile() < 0) return false;
  auto lastProgress = std::chrono::steady_clock::now();
  int lastTile = box->NextTile();
  while (!box->AreTilesBuilt()) {
    if (destroying_ || box->IsDestroying()) return false;
    Application->ProcessMessages();
    if (box->NextTile() != lastTile) {
      lastTile = box->NextTile();
      lastProgress = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - lastProgress > kExpandStallLimit) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return result;
}

bool TFrameStudyBoxFrameSet::AreAllStacksLossy() const {
  if (boxes_.empty()) return false;
  for (const auto& box : boxes_)
    if (!box->TileSet() || !box->TileSet()->AreAllStacksLossy()) return false;
  return true;
}

bool TFrameStudyBoxFrameSet::HasLossyStack() const {
  for (const auto& box : boxes_)
    if (box->TileSet() && box->TileSet()->HasLossyStack()) return true;
  return false;
}

int TFrameStudyBoxFrameSet::GetTransientKeyImageCount() const {
  int sum = 0;
  for (const auto& box : boxes_) sum += box->GetTransientKeyImageCount();
  return sum;
}

int TFrameStudyBoxFrameSet::GetPreferredWidth() const {
  int width = 0;
  for (const auto& box : boxes_)
    if (box->IsExpanded()) width = std::max(width, box->GetPreferredWidth());
  if (width == 0)
    for (const auto& box : boxes_) width = std::max(width, box->GetPreferredWidth());
  return width + (ScrollBox->VertScrollBarVisible() ? kScrollBarSize : 0);
}

// ---- Commands ----

void TFrameStudyBoxFrameSet::ExpandStudiesWithOpenStacks() {
  for (int i = 0; i < BoxCount(); ++i) {
    TFrameStudyBox* box = Box(i);
    if (!box->IsEnabled()) continue;
    const bool shown = box->HasShownStack();
    if (shown && !box->IsExpanded()) box->Expand();
    else if (!shown && box->IsExpanded()) box->Collapse();
  }
}

void TFrameStudyBoxFrameSet::StopStudyNavigators() {
  for (int i = 0; i < BoxCount(); ++i) Box(i)->StopNavigator();
}

void TFrameStudyBoxFrameSet::FitStudyBoxes(int available) {
  int n = 0;
  for (const auto& box : boxes_) {
    if (box->IsExpanded()) {
      ++n;
      continue;
    }
    const int compact = box->GetCompactHeight();
    box->SetHeight(compact);
    available -= compact;
  }
  if (available <= 0 || n == 0) return;
  int share = available / n;
  for (;;) {
    int k = n, rest = available;
    bool changed = false;
    for (const auto& box : boxes_) {
      if (!box->IsExpanded()) continue;
      const int need = box->GetFullHeight();
      if (need < share && k > 0) {
        rest -= need;
        --k;
        changed = true;
      }
    }
    if (!changed || k == 0 || rest <= 0) break;
    const int next = rest / k;
    if (next == share) break;
    share = next;
  }
  for (const auto& box : boxes_)
    if (box->IsExpanded()) box->SetHeight(std::min(share, box->GetFullHeight()));
}

void TFrameStudyBoxFrameSet::OnStudyBoxResized() {
  // Nothing: the boxes are fitted when one of them opens or closes.
}

void TFrameStudyBoxFrameSet::BringIntoView(TFrameStudyBox* box) {
  const int position = ScrollBox->VertPosition();
  const int top = box->Top() - position;
  const int bottom = top + box->Height();
  if (top < 0) ScrollBox->SetVertPosition(position + top);
  else if (bottom > ScrollBox->Height()) ScrollBox->SetVertPosition(position + bottom - ScrollBox->Height());
}

// ---- Wheel ----

bool TFrameStudyBoxFrameSet::HandleMouseWheel(int delta, int x, int y, bool& handled) {
  handled = HandleWheelOverBoxes(delta, x, y);
  return handled;
}

bool TFrameStudyBoxFrameSet::HandleWheelOverBoxes(int delta, int x, int y) {
  for (const auto& box : boxes_) {
    // Only areas on the screen take a turn: a collapsed box's hidden tile area keeps its last
    // place, where the boxes below it now lie, and took their turns for its hidden tiles.
    TScrollBox* tiles = box->scrollboxStaudyBox;
    if (ShownOnScreen(tiles) && StrictlyInside(tiles, x, y)) {
      tiles->SetVertPosition(tiles->VertPosition() - delta);
      return true;
    }
    TTrackBar* navigator = box->TrackBarStadyNavigator;
    if (ShownOnScreen(navigator) && StrictlyInside(navigator, x, y)) navigator->SetFocus();
  }
  return false;
}

void TFrameStudyBoxFrameSet::ScrollBoxMouseWheel(int delta) { ScrollBox->SetVertPosition(ScrollBox->VertPosition() - delta); }

// ---- Memory supervisor ----

void TFrameStudyBoxFrameSet::StartMemorySupervisor() {
  const std::string path = host_ && !host_->ProgramPath.empty() ? host_->ProgramPath : platform::ModuleFileName();
  supervisor_ = ORN_browser::StartMemorySupervisor(path, [this](int limit, int load) {
    return ReleaseOldestHiddenStack(limit, load);
  });
}

void TFrameStudyBoxFrameSet::StopMemorySupervisor() {
  if (!supervisor_) return;
  supervisor_->Stop();
  supervisor_.reset();
}

bool TFrameStudyBoxFrameSet::ReleaseOldestHiddenStack(int, int) {
  if (destroying_) return false;
  std::vector<std::vector<iSUPERVISED_STACK*>> tiles;
  for (const auto& box : boxes_) {
    std::vector<iSUPERVISED_STACK*> row;
    // A tile not made yet runs no engine: it is not made for the look.
    for (int i = 0; i < box->TileCount(); ++i)
      row.push_back(box->TileSet()->IsTileMade(i) ? box->TileSet()->Tile(i) : nullptr);
    tiles.push_back(std::move(row));
  }
  return ORN_browser::ReleaseOldestHiddenStack(tiles, LocalTimeStamp());
}

platform::LResult TFrameStudyBoxFrameSet::WndProc(uint32_t message, platform::WParam, platform::LParam) {
  // A child window created or destroyed (WM_PARENTNOTIFY) needs nothing of the panel.
  if (message == kWmParentNotify) return 0;
  return 0;
}

}  // namespace ORN_browser
