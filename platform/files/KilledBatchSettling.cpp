#include "platform/files/KilledBatchSettling.h"

#include <fcntl.h>
#include <stdio.h>

#include <vector>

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

// What became of one step of a settling.
enum class StepResult {
  Done,
  Refused,     // not made (the files as they were), or undone at once
  OutOfReach,  // a folder cannot be reached now: nothing done, the batch waits for a later start
};

// Puts back one exchange found made, whose old file is under the temporary's name: the two
// swap names, and what left the target's name, looked at under the temporary's, must be the
// new file found there (else both go back at once). Done when the target holds its old file.
// A step refused leaves `kept` true when the temporary's name still holds a file: the old one,
// or what another program put at the target's name meanwhile, which is the user's to have.
StepResult SwapBack(const Place& target, const Place& temporary, const FileStamp& found, bool& kept) {
  const PlaceFolder to(target.path), from(temporary.path);
  if (!to.Reached() || !from.Reached()) return StepResult::OutOfReach;
  kept = true;
  if (::renameat2(from.Fd(), from.Leaf().c_str(), to.Fd(), to.Leaf().c_str(), RENAME_EXCHANGE) != 0)
    return StepResult::Refused;
  Step();
  if (SameContent(from.Look(), found)) return StepResult::Done;
  ::renameat2(from.Fd(), from.Leaf().c_str(), to.Fd(), to.Leaf().c_str(), RENAME_EXCHANGE);
  return StepResult::Refused;
}

// The new file of a target that had none before goes back to the temporary's name, looked at
// there as SwapBack does. Done when the target's name is free again.
StepResult MoveBack(const Place& target, const Place& temporary, const FileStamp& found, bool& kept) {
  const PlaceFolder to(target.path), from(temporary.path);
  if (!to.Reached() || !from.Reached()) return StepResult::OutOfReach;
  kept = false;
  if (::renameat2(to.Fd(), to.Leaf().c_str(), from.Fd(), from.Leaf().c_str(), RENAME_NOREPLACE) != 0)
    return StepResult::Refused;
  Step();
  if (SameContent(from.Look(), found)) return StepResult::Done;
  // Not the new file: another program's, which goes back to the target's name unless something
  // took that name meanwhile; then it stays under the temporary's, and the notice names it.
  kept = ::renameat2(from.Fd(), from.Leaf().c_str(), to.Fd(), to.Leaf().c_str(), RENAME_NOREPLACE) != 0;
  return StepResult::Refused;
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
  // Taken out first, whatever comes of the settling: a batch that cannot be settled now keeps
  // every temporary for a later start, where a plain leftover's removal would have taken the
  // old files of the targets it had replaced.
  for (const std::size_t i : open) outstanding.erase(batch.exchanges[i].temporary);
  // Each place is looked at and let go of: its folder is opened again for each step.
  std::vector<Place> targets, temporaries;
  targets.reserve(open.size());
  temporaries.reserve(open.size());
  for (const std::size_t i : open) {
    targets.emplace_back(batch.exchanges[i].target, &unreachable);
    temporaries.emplace_back(batch.exchanges[i].temporary, &unreachable);
    if (targets.back().unreachable || temporaries.back().unreachable) return Outcome::Unreachable;
  }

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
    const FileStamp& target = targets[k].stamp;
    const FileStamp& temporary = temporaries[k].stamp;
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
        putBack.NoteCompleted(batch.exchanges[open[k]].target, batch.exchanges[open[k]].old, targets[k].stamp);
      if (!oldKept[k]) continue;
      Step();
      const Outcome outcome = temporaries[k].Remove();
      // A folder gone meanwhile: the next start completes the save from where it stopped.
      if (outcome == Outcome::Unreachable) return Outcome::Unreachable;
      if (outcome == Outcome::Removed) ++removed;
    }
    settled.completed = true;
    return Outcome::Settled;
  }
  // A mix: each target that holds its new file gets its old one back, and the new files go. A
  // folder gone meanwhile stops the settling: the next start takes it up where it stopped.
  for (std::size_t k = 0; k < open.size(); ++k) {
    const Exchange& exchange = batch.exchanges[open[k]];
    const Place& target = targets[k];
    const Place& temporary = temporaries[k];
    switch (states[k]) {
      case State::Made: {
        const bool noOldFile = !exchange.old.Known() && !temporary.stamp.Known();
        if (!oldKept[k] && !noOldFile) {
          settled.notPutBack.push_back(exchange.target);  // its old file is gone
          break;
        }
        Step();
        bool kept = false;
        const StepResult back = oldKept[k] ? SwapBack(target, temporary, target.stamp, kept)
                                           : MoveBack(target, temporary, target.stamp, kept);
        if (back == StepResult::OutOfReach) return Outcome::Unreachable;
        if (back == StepResult::Refused) {
          // Rewritten meanwhile: whatever the temporary's name holds now is named for the user.
          settled.changed.emplace_back(exchange.target, kept ? exchange.temporary : std::string());
          break;
        }
        ++settled.putBack;
        if (oldKept[k]) {
          bool reached = false;
          putBack.Note(exchange.target, exchange.old, target.Look(reached));
        }
        Step();
        const Outcome removal = temporary.Remove();
        if (removal == Outcome::Unreachable) return Outcome::Unreachable;
        if (removal == Outcome::Removed) ++removed;
        break;
      }
      case State::Apart:
        // The save's new file, never published (or published and put back since), goes.
        if (SameContent(temporary.stamp, exchange.made)) {
          Step();
          const Outcome removal = temporary.Remove();
          if (removal == Outcome::Unreachable) return Outcome::Unreachable;
          if (removal == Outcome::Removed) ++removed;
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
