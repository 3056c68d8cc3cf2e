#include "platform/files/KilledBatchSettling.h"

#include <fcntl.h>
#include <stdio.h>

#include <algorithm>
#include <vector>

#include "platform/files/DiskSteps.h"

namespace platform::writer_journal {

namespace {

// One file with one content: the same identity, size and modification time, what a rewrite
// changes (FileStamp); unknown matches nothing.
bool SameContent(const FileStamp& now, const FileStamp& expected) { return now.Known() && now == expected; }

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
  Changed,  // made, and it took another file than the save's from the target's name: undone
  Stopped,  // not made: a folder cannot be reached now or is another, or the system refused it
};

// Where a step that was not made stopped, and why.
struct Stop {
  Hindrance why;
  std::string path;
};

// The folders of the two names of a step, each the one recorded; false with where and why not.
bool Reach(const PlaceFolder& to, const Place& target, const PlaceFolder& from, const Place& temporary, Stop& stop) {
  if (!to.Reached()) stop = {to.Failure(), target.path};
  else if (!from.Reached()) stop = {from.Failure(), temporary.path};
  return to.Reached() && from.Reached();
}

// Puts back one exchange found made, whose old file is under the temporary's name: the two
// swap names, and what left the target's name, looked at under the temporary's, must be the
// new file found there (else both go back at once, and `beside` tells what the temporary's
// name holds then: the old file, or, where they could not go back, another program's). Done
// when the target holds its old file. A swap the system refuses stops the settling: it says
// nothing of what the names hold.
StepResult SwapBack(const Place& target, const Place& temporary, const FileStamp& found, ChangedTarget::Beside& beside,
                    Stop& stop) {
  const PlaceFolder to(target.path, target.folder), from(temporary.path, temporary.folder);
  if (!Reach(to, target, from, temporary, stop)) return StepResult::Stopped;
  DiskStepAhead(DiskStep::Exchange);
  if (::renameat2(from.Fd(), from.Leaf().c_str(), to.Fd(), to.Leaf().c_str(), RENAME_EXCHANGE) != 0) {
    stop = {{Outcome::Refused, errno}, target.path};
    return StepResult::Stopped;
  }
  Step();
  if (SameContent(from.Look(), found)) return StepResult::Done;
  DiskStepAhead(DiskStep::Exchange);
  const bool back = ::renameat2(from.Fd(), from.Leaf().c_str(), to.Fd(), to.Leaf().c_str(), RENAME_EXCHANGE) == 0;
  beside = back ? ChangedTarget::Beside::Original : ChangedTarget::Beside::Other;
  return StepResult::Changed;
}

// The new file of a target that had none before goes back to the temporary's name, looked at
// there as SwapBack does. Done when the target's name is free again.
StepResult MoveBack(const Place& target, const Place& temporary, const FileStamp& found, ChangedTarget::Beside& beside,
                    Stop& stop) {
  const PlaceFolder to(target.path, target.folder), from(temporary.path, temporary.folder);
  if (!Reach(to, target, from, temporary, stop)) return StepResult::Stopped;
  DiskStepAhead(DiskStep::Rename);
  if (::renameat2(to.Fd(), to.Leaf().c_str(), from.Fd(), from.Leaf().c_str(), RENAME_NOREPLACE) != 0) {
    stop = {{Outcome::Refused, errno}, target.path};
    return StepResult::Stopped;
  }
  Step();
  if (SameContent(from.Look(), found)) return StepResult::Done;
  // Not the new file: another program's, which goes back to the target's name unless something
  // took that name meanwhile; then it stays under the temporary's, and the notice names it.
  DiskStepAhead(DiskStep::Rename);
  const bool back = ::renameat2(from.Fd(), from.Leaf().c_str(), to.Fd(), to.Leaf().c_str(), RENAME_NOREPLACE) == 0;
  beside = back ? ChangedTarget::Beside::Nothing : ChangedTarget::Beside::Other;
  return StepResult::Changed;
}

std::string FolderOfPath(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

}  // namespace

std::function<void()>& BeforeSettlingStep() {
  static std::function<void()> hook;
  return hook;
}

bool TPutBackFiles::Supersedes(const std::string& path, const FileStamp& now, const FileStamp& expected) const {
  const auto found = completed_.find(path);
  return found != completed_.end() && SameContent(expected, found->second.first) && SameContent(now, found->second.second);
}

Outcome SettleBatch(const Batch& batch, std::set<std::string>& outstanding, int& removed,
                    TUnreachableFolders& unreachable, TPutBackFiles& putBack, SettledBatch& settled) {
  settled = SettledBatch();
  settled.label = batch.label;
  settled.files = batch.exchanges.size();
  settled.done = batch.done;
  const auto isOutstanding = [&](const Exchange& exchange) { return outstanding.count(exchange.temporary) > 0; };
  if (std::none_of(batch.exchanges.begin(), batch.exchanges.end(), isOutstanding)) return Outcome::Settled;
  // A file the batch made where there was none took its temporary's name with it (no record
  // stays outstanding for it): it is settled with the others all the same, so that a batch put
  // back removes it while it is the batch's.
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < batch.exchanges.size(); ++i)
    if (isOutstanding(batch.exchanges[i]) || !batch.exchanges[i].old.Known()) open.push_back(i);
  // Taken out first, whatever comes of the settling: a batch that cannot be settled now keeps
  // every temporary for a later start, where a plain leftover's removal would have taken the
  // old files of the targets it had replaced.
  for (const std::size_t i : open) outstanding.erase(batch.exchanges[i].temporary);
  // Stops the settling where it is, for a later start: a link or another folder where a
  // folder was is never "nothing of ours", nor a step the system refused "another program's".
  const auto wait = [&](const Hindrance& why, const std::string& path) {
    settled.waiting = why;
    settled.waitingPath = why.outcome == Outcome::Refused ? path : FolderOfPath(path);
    return why.outcome;
  };
  // Each place is looked at and let go of: its folder is opened again for each step.
  std::vector<Place> targets, temporaries;
  targets.reserve(open.size());
  temporaries.reserve(open.size());
  for (const std::size_t i : open) {
    const Exchange& exchange = batch.exchanges[i];
    targets.emplace_back(exchange.target, exchange.folder, &unreachable);
    if (!targets.back().Reached()) return wait(targets.back().hindrance, exchange.target);
    temporaries.emplace_back(exchange.temporary, exchange.folder, &unreachable);
    if (!temporaries.back().Reached()) return wait(temporaries.back().hindrance, exchange.temporary);
  }

  // Each name is told by the file at it now, against the batch's record written before its first
  // exchange: the new file there (exchanged), the old one (not), or neither (another program's).
  // A file keeps its identity, size and modification time through the renames, a change of its
  // mode or owner, a hard link made to it (a snapshot backup), and the access the save's own
  // steps hand on: no record after an exchange is needed to know it was made.
  std::vector<State> states(open.size());
  std::vector<char> oldKept(open.size());
  bool allMade = true;
  for (std::size_t k = 0; k < open.size(); ++k) {
    const Exchange& exchange = batch.exchanges[open[k]];
    const FileStamp& target = targets[k].stamp;
    const FileStamp& temporary = temporaries[k].stamp;
    const bool made = SameContent(target, exchange.made);
    const bool apart = exchange.old.Known() ? SameContent(target, exchange.old) : !target.Known();
    const bool over = !made && putBack.Supersedes(exchange.target, target, exchange.made);
    states[k] = made ? State::Made : apart ? State::Apart : State::Changed;
    oldKept[k] = SameContent(temporary, exchange.old);
    allMade = allMade && (made || over);
    if (made || exchange.exchanged) ++settled.replaced;
    if (exchange.exchanged && apart) ++settled.putBack;  // by the writer's own undo, or a clean-up before
  }

  if ((allMade && !batch.undone) || batch.done) {
    // Every target holds its new file: the save is complete once the old files go. A save told
    // as done is complete whatever its targets hold since: its old files go all the same. One
    // its writer was putting back is not, whatever is left of it: the files it put back and
    // forgot are no longer outstanding here.
    for (std::size_t k = 0; k < open.size(); ++k) {
      if (states[k] == State::Made)
        putBack.NoteCompleted(batch.exchanges[open[k]].target, batch.exchanges[open[k]].old, targets[k].stamp);
      if (!oldKept[k]) continue;
      Step();
      const Hindrance removal = temporaries[k].Remove();
      // A folder gone meanwhile, or a removal refused: the next start completes the save from
      // where it stopped.
      if (Waits(removal.outcome)) return wait(removal, temporaries[k].path);
      if (removal.outcome == Outcome::Removed) ++removed;
    }
    settled.completed = true;
    return Outcome::Settled;
  }
  // A mix: each target that holds its new file gets its old one back, and the new files go. A
  // folder gone meanwhile, or a step refused, stops the settling: the next start takes it up
  // where it stopped.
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
        ChangedTarget::Beside beside = ChangedTarget::Beside::Nothing;
        Stop stop;
        const StepResult back = oldKept[k] ? SwapBack(target, temporary, target.stamp, beside, stop)
                                           : MoveBack(target, temporary, target.stamp, beside, stop);
        if (back == StepResult::Stopped) return wait(stop.why, stop.path);
        if (back == StepResult::Changed) {
          // Rewritten meanwhile: whatever the temporary's name holds now is named for the user.
          const bool kept = beside != ChangedTarget::Beside::Nothing;
          settled.changed.push_back({exchange.target, kept ? exchange.temporary : std::string(), beside});
          break;
        }
        ++settled.putBack;
        Step();
        const Hindrance removal = temporary.Remove();
        if (Waits(removal.outcome)) return wait(removal, temporary.path);
        if (removal.outcome == Outcome::Removed) ++removed;
        break;
      }
      case State::Apart:
        // The save's new file, never published (or published and put back since), goes.
        if (SameContent(temporary.stamp, exchange.made)) {
          Step();
          const Hindrance removal = temporary.Remove();
          if (Waits(removal.outcome)) return wait(removal, temporary.path);
          if (removal.outcome == Outcome::Removed) ++removed;
        }
        break;
      case State::Changed:
        if (temporary.stamp.Known() || exchange.exchanged) {
          // What the temporary's name holds: the target's old file where the exchange was made
          // (the user's original), the save's new file where it never was.
          using Beside = ChangedTarget::Beside;
          const FileStamp& kept = temporary.stamp;
          const Beside beside = !kept.Known() ? Beside::Nothing
                                : oldKept[k] ? Beside::Original
                                : SameContent(kept, exchange.made) ? Beside::SavesFile
                                                                   : Beside::Unknown;
          settled.changed.push_back({exchange.target, kept.Known() ? exchange.temporary : std::string(), beside});
        }
        break;
    }
  }
  return Outcome::Settled;
}

}  // namespace platform::writer_journal
