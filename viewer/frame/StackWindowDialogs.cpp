#include "viewer/frame/StackWindowDialogs.h"

#include <algorithm>
#include <vector>

#include "platform/vcl/ExtCtrls.h"

struct TStackWindowLifeState {
  bool alive = true;
  std::vector<TStackWindowDialog*> open;
  uint64_t lastDialog = 0;  // the id of the newest dialog
  std::vector<std::function<void()>> atEnd;
  std::vector<std::function<void()>> whenClosed;
};

namespace {

int& OpenDialogs() {
  static int count = 0;
  return count;
}

// Work that must wait until the handler on the stack has returned to the message loop: a
// zero-interval timer of the process, never freed (a timer must not free itself in its event).
void RunFromLoop(std::function<void()> run) {
  static std::vector<std::function<void()>> queue;
  static TTimer* timer = [] {
    auto* t = new TTimer(nullptr);
    t->SetEnabled(false);
    t->SetInterval(0);
    t->OnTimer = [t](TObject*) {
      t->SetEnabled(false);
      std::vector<std::function<void()>> due;
      due.swap(queue);
      for (auto& f : due) {
        f();
        f = nullptr;  // what the closure holds goes now
      }
    };
    return t;
  }();
  queue.push_back(std::move(run));
  timer->SetEnabled(true);
}

}  // namespace

TStackWindowLife::TStackWindowLife() : state_(std::make_shared<TStackWindowLifeState>()) {}

TStackWindowLife::~TStackWindowLife() { End(); }

void TStackWindowLife::End() {
  if (!state_->alive) return;
  state_->alive = false;
  // An end may close other dialogs of the window, or its own, before it returns: each dialog
  // open now is looked up by its id before its turn, and its end runs from a copy.
  std::vector<uint64_t> ids;
  for (const TStackWindowDialog* dialog : state_->open) ids.push_back(dialog->id_);
  for (const uint64_t id : ids) {
    const auto& open = state_->open;
    const auto dialog =
        std::find_if(open.begin(), open.end(), [id](const TStackWindowDialog* d) { return d->id_ == id; });
    if (dialog == open.end()) continue;
    const std::function<void()> end = (*dialog)->end_;
    if (end) end();
  }
  std::vector<std::function<void()>> atEnd;
  atEnd.swap(state_->atEnd);
  for (auto& f : atEnd) f();
}

bool TStackWindowLife::Alive() const { return state_->alive; }

bool TStackWindowLife::HasOpenDialog() const { return !state_->open.empty(); }

void TStackWindowLife::AtEnd(std::function<void()> run) {
  if (run) state_->atEnd.push_back(std::move(run));
}

void TStackWindowLife::WhenDialogsClosed(std::function<void()> done) {
  if (!done) return;
  if (state_->open.empty())
    RunFromLoop(std::move(done));
  else
    state_->whenClosed.push_back(std::move(done));
}

bool TStackWindowLife::Watch::Alive() const { return state_ && state_->alive; }

TStackWindowDialog::TStackWindowDialog(TStackWindowLife& life, std::function<void()> end)
    : state_(life.state_), id_(++state_->lastDialog), end_(std::move(end)) {
  state_->open.push_back(this);
  ++OpenDialogs();
  // A dialog opened for a window that has gone already ends at once.
  if (!state_->alive && end_) end_();
}

TStackWindowDialog::~TStackWindowDialog() {
  --OpenDialogs();
  auto& open = state_->open;
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
  if (!open.empty()) return;
  std::vector<std::function<void()>> done;
  done.swap(state_->whenClosed);
  for (auto& f : done) RunFromLoop(std::move(f));
}

bool TStackWindowDialog::WindowAlive() const { return state_->alive; }

bool TStackWindowDialog::AnyOpen() { return OpenDialogs() > 0; }
