#include "platform/files/KilledBatchSettling.h"

#include <fcntl.h>
#include <stdio.h>

#include <memory>

namespace platform::writer_journal {

namespace {

// One file with one content: what the live swap looks at after its own swap
// (SafeFileWrite::ExchangeIfUnchanged), where a rename has moved the change time.
bool SameContent(const FileStamp& now, const FileStamp& expected) {
  return now.Known() && now.Identity == expected.Identity && now.Size == expected.Size &&
         now.Modified == expected.Modified;
}

void Step() {
  if (BeforeSettlingStep()) BeforeSettlingStep()();
}

enum class State {
  Made,     // the target holds the new file the save left there
  Apart,    // the target holds its old file (or, where it had none, nothing)
  Changed,  // anything else: another program's since
};

// Puts back one exchange found made, whose old file is under the temporary's name: the two
// swap names, and what left the target's name, looked at under the temporary's, must be the
// new file found there (else both go back at once). True when the target holds its old file.
bool SwapBack(const Place& target, const Place& temporary, const FileStamp& found) {
  if (::renameat2(temporary.folder, temporary.leaf.c_str(), target.folder, target.leaf.c_str(), RENAME_EXCHANGE) != 0)
    return false;
  if (SameContent(temporary.Look(), found)) return true;
  ::renameat2(temporary.folder, temporary.leaf.c_str(), target.folder, target.leaf.c_str(), RENAME_EXCHANGE);
  return false;
}

// The new file of a target that had none before goes back to the temporary's name, looked at
// there as SwapBack does. True when the target's name is free again.
bool MoveBack(const Place& target, const Place& temporary, const FileStamp& found) {
  if (::renameat2(target.folder, target.leaf.c_str(), temporary.folder, temporary.leaf.c_str(), RENAME_NOREPLACE) != 0)
    return false;
  if (SameContent(temporary.Look(), found)) return true;
  ::renameat2(temporary.folder, temporary.leaf.c_str(), target.folder, target.leaf.c_str(), RENAME_NOREPLACE);
  return false;
}

}  // namespace

std::function<void()>& BeforeSettlingStep() {
  static std::function<void()> hook;
  return hook;
}

bool TPutBackFiles::Holds(const std::string& path, const FileStamp& now, const FileStamp& expected) const {
  if (!expected.Known()) return false;
  if (now == expected) return true;
  const auto found = files_.find(path);
  return found != files_.end() && found->second.first == expected && found->second.second == now;
}

bool TPutBackFiles::Supersedes(const std::string& path, const FileStamp& now, const FileStamp& expected) const {
  const auto found = completed_.find(path);
  return expected.Known() && found != completed_.end() && found->second.first == expected && found->second.second == now;
}

Outcome SettleBatch(const Batch& batch, std::set<std::string>& outstanding, int& removed,
                    TUnreachableFolders& unreachable, TPutBackFiles& putBack,
                    const std::function<void(const std::string&)>& record, SettledBatch& settled) {
  settled = SettledBatch();
  settled.label = batch.label;
  settled.files = batch.exchanges.size();
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < batch.exchanges.size(); ++i)
    if (outstanding.count(batch.exchanges[i].temporary)) open.push_back(i);
  if (open.empty()) return Outcome::Settled;
  std::vector<std::unique_ptr<Place>> targets, temporaries;
  for (const std::size_t i : open) {
    targets.push_back(std::make_unique<Place>(batch.exchanges[i].target, &unreachable));
    temporaries.push_back(std::make_unique<Place>(batch.exchanges[i].temporary, &unreachable));
    if (targets.back()->unreachable || temporaries.back()->unreachable) return Outcome::Unreachable;
  }
  for (const std::size_t i : open) outstanding.erase(batch.exchanges[i].temporary);

  // The exchanges are made one after another, each recorded right after it: only the first one
  // not recorded can have been made without its record.
  std::size_t unrecorded = batch.exchanges.size();
  for (std::size_t i = 0; i < batch.exchanges.size() && unrecorded == batch.exchanges.size(); ++i)
    if (!batch.exchanges[i].exchanged) unrecorded = i;

  std::vector<State> states(open.size());
  std::vector<char> oldKept(open.size());
  bool allMade = true;
  bool superseded = false;  // a later save completed over one of the new files
  for (std::size_t k = 0; k < open.size(); ++k) {
    const Exchange& exchange = batch.exchanges[open[k]];
    const FileStamp& target = targets[k]->stamp;
    const FileStamp& temporary = temporaries[k]->stamp;
    const bool made = exchange.exchanged ? putBack.Holds(exchange.target, target, exchange.exchangedTarget)
                                         : open[k] == unrecorded && SameContent(target, exchange.made);
    const bool apart = exchange.old.Known() ? SameContent(target, exchange.old) : !target.Known();
    const bool over = !made && exchange.exchanged && putBack.Supersedes(exchange.target, target, exchange.exchangedTarget);
    superseded = superseded || over;
    states[k] = made ? State::Made : apart ? State::Apart : State::Changed;
    oldKept[k] = exchange.exchanged ? exchange.exchangedTemporary.Known() && temporary == exchange.exchangedTemporary
                                    : exchange.old.Known() && SameContent(temporary, exchange.old);
    allMade = allMade && (made || over);
    if (made || exchange.exchanged) ++settled.replaced;
    if (exchange.exchanged && apart) ++settled.putBack;  // by the writer's own undo, or a clean-up before
    // Found made without its record: recorded now, so that a later clean-up knows it as made.
    if (made && !exchange.exchanged) record(ExchangeMadeRecord(batch.serial, open[k], target, temporary));
  }

  if (allMade) {
    // Every target holds its new file: the save is complete once the old files go.
    for (std::size_t k = 0; k < open.size(); ++k) {
      if (states[k] == State::Made)
        putBack.NoteCompleted(batch.exchanges[open[k]].target, batch.exchanges[open[k]].old, targets[k]->stamp);
      if (!oldKept[k]) continue;
      Step();
      if (temporaries[k]->Remove()) ++removed;
    }
    settled.completed = true;
    return Outcome::Settled;
  }
  // A mix: each target that holds its new file gets its old one back, and the new files go.
  for (std::size_t k = 0; k < open.size(); ++k) {
    const Exchange& exchange = batch.exchanges[open[k]];
    const Place& target = *targets[k];
    const Place& temporary = *temporaries[k];
    switch (states[k]) {
      case State::Made: {
        const bool noOldFile = !exchange.old.Known() && !temporary.stamp.Known();
        if (!oldKept[k] && !noOldFile) {
          settled.notPutBack.push_back(exchange.target);  // its old file is gone
          break;
        }
        Step();
        if (!(oldKept[k] ? SwapBack(target, temporary, target.stamp) : MoveBack(target, temporary, target.stamp))) {
          settled.changed.emplace_back(exchange.target, oldKept[k] ? exchange.temporary : std::string());
          break;
        }
        ++settled.putBack;
        if (oldKept[k]) putBack.Note(exchange.target, exchange.old, target.Look());
        Step();
        if (temporary.Remove()) ++removed;
        break;
      }
      case State::Apart:
        // The save's new file, never published (or published and put back since), goes.
        if (SameContent(temporary.stamp, exchange.made)) {
          Step();
          if (temporary.Remove()) ++removed;
        }
        break;
      case State::Changed:
        if (temporary.stamp.Known() || exchange.exchanged)
          settled.changed.emplace_back(exchange.target, temporary.stamp.Known() ? exchange.temporary : std::string());
        break;
    }
  }
  return Outcome::Settled;
}

}  // namespace platform::writer_journal
