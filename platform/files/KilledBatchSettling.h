// The settling of a batch of exchanges (RecordWriterExchanges) whose writer was killed part-way:
// completed when every target holds its new file (unless its writer had begun to put it back),
// else put back as it was before the batch. A name is changed only where what is there is
// provably what the save left: the file's identity,
// size and modification time, as the batch's record has them for its new and old files (what a
// rewrite changes; never the change time, which a mode change, a hard link of a snapshot backup
// or the save's own handing on of access moves). Anything else is left as it is, both files
// kept, and named for the user.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/RecordedPlaces.h"
#include "platform/files/WriterJournalFormat.h"

namespace platform::writer_journal {

// A target changed by another program since the save, left as it is, and what is kept beside
// it under the temporary's name.
struct ChangedTarget {
  enum class Beside {
    Nothing,    // nothing of the save's is left there
    Original,   // the file the target held before the save: the user's original
    SavesFile,  // the save's new file, never published (or taken back)
    Other,      // what another program put at the target's name meanwhile
    Unknown,    // a file there that is neither as recorded
  };
  std::string target, temporary;
  Beside beside = Beside::Nothing;
};

// What a settling did, for the user's notice (WriterNotices.h).
struct SettledBatch {
  std::string label;
  std::size_t files = 0;     // the exchanges of the batch
  std::size_t replaced = 0;  // the targets the save had replaced
  std::size_t putBack = 0;   // of those, the ones that hold their old file again
  bool completed = false;    // every target held its new file: the old files were removed
  bool done = false;         // the writer had told the save as done: nothing to tell
  // Targets that hold their new file while their old one is not there to go back.
  std::vector<std::string> notPutBack;
  std::vector<ChangedTarget> changed;
  // Why a settling that waits for a later start does (Unreachable, Replaced, Refused), and the
  // path concerned (the folder, where it is out of reach or another).
  Hindrance waiting;
  std::string waitingPath;
  bool Tells() const { return !done && (completed || replaced > 0 || !notPutBack.empty() || !changed.empty()); }
};

// What one clean-up did to the files of the batches it settled, the latest first, for an older
// batch of the same files settled after: a later batch completed over the older one's new file
// supersedes that file.
class TPutBackFiles {
 public:
  void NoteCompleted(const std::string& path, const FileStamp& over, const FileStamp& now) {
    completed_[path] = {over, now};
  }
  // Whether `now` is a later save's completed over `expected`.
  bool Supersedes(const std::string& path, const FileStamp& now, const FileStamp& expected) const;

 private:
  std::map<std::string, std::pair<FileStamp, FileStamp>> completed_;
};

// Settles an ended writer's batch whose temporaries are still outstanding and takes them out
// of `outstanding`: none of them is removed as a plain leftover, whatever comes of it.
// Unreachable while any of its paths cannot be reached (its folder gone, or no descriptor to be
// had), Replaced while a link or another folder than the one recorded stands at a folder's
// path, Refused when the system refuses a step (a rename or a removal on a read-only disk, in
// a folder closed to the user, an I/O error): nothing touched when so at the first look, else
// stopped at that step, with `settled.waiting` and the path concerned; the caller keeps the
// journal, and a later clean-up takes the batch up from there. Only a rename that was made and
// took another file than the save's from a name is a change by another program. A batch its
// writer told as done (RecordWriterBatchDone) only has its old files removed, whatever its
// targets hold now. It holds at most two folder descriptors at a time, whatever the batch's
// size, and records nothing: what the names hold tells a later settling where this one stopped.
// `removed` counts the files removed.
Outcome SettleBatch(const Batch& batch, std::set<std::string>& outstanding, int& removed,
                    TUnreachableFolders& unreachable, TPutBackFiles& putBack, SettledBatch& settled);

// Test hook: called before each rename or removal of a settling, and between a swap (or move)
// back and the look at what it took from the target's name.
std::function<void()>& BeforeSettlingStep();

}  // namespace platform::writer_journal
