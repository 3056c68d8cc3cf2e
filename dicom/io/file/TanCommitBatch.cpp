#include "dicom/io/file/TanCommitBatch.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <utility>

#include "platform/core/LastError.h"
#include "platform/core/SystemMessage.h"
#include "platform/core/OnThreads.h"
#include "platform/files/FileAttributes.h"
#include "platform/files/FileOperations.h"
#include "platform/files/LaterRemoval.h"
#include "platform/files/WriterJournal.h"

namespace ORN_dicom {

namespace {
// The indexes of the temporaries whose targets are in one folder, one folder after another in
// each round: the first of every folder, then the second of every folder, and so on.
std::vector<std::size_t> FoldersInTurn(const std::vector<std::unique_ptr<platform::SafeFileWrite>>& pending) {
  std::map<std::string, std::vector<std::size_t>> byFolder;
  for (std::size_t i = 0; i < pending.size(); ++i)
    if (pending[i]) byFolder[platform::FolderOf(pending[i]->Target())].push_back(i);
  std::vector<std::size_t> order;
  for (std::size_t round = 0; order.size() < pending.size(); ++round) {
    const std::size_t before = order.size();
    for (const auto& [folder, indexes] : byFolder)
      if (round < indexes.size()) order.push_back(indexes[round]);
    if (order.size() == before) break;  // the dropped temporaries are left out
  }
  return order;
}

// Runs task(i) for every i below count from up to kRenameThreads threads (platform::OnThreads):
// each task may wait for the disk, and the waits overlap.
template <class Task, class Done>
void FromThreads(std::size_t count, Task task, Done done) {
  platform::OnThreads(count, TanCommitBatch::kRenameThreads, task, done);
}

template <class Task>
void FromThreads(std::size_t count, Task task) {
  FromThreads(count, task, [] {});
}

// Brings every temporary to the disk, by file system: one sync writes all of a file system's.
// Before it each temporary's bytes are waited for in turn (each was set on its way when it was
// closed), `step` told after each, so that the wait shows file by file. Where a temporary's
// bytes are refused, or a file system's sync fails and then a temporary's own flush, that
// temporary goes to `fail` (which may drop it).
// A batch that tells no progress leaves it all to the sync: waiting file by file would only open
// every temporary once more.
template <class Fail, class Step>
void FlushToDisk(std::vector<std::unique_ptr<platform::SafeFileWrite>>& pending, Fail fail, Step step,
                 bool fileByFile) {
  for (auto& temporary : pending) {
    if (!fileByFile) break;
    if (temporary && !temporary->WriteDataOut()) fail(temporary);
    step();
  }
  std::map<std::string, platform::FileId> folderIds;
  std::map<uint64_t, std::vector<std::unique_ptr<platform::SafeFileWrite>*>> byDevice;
  for (auto& temporary : pending) {
    if (!temporary) continue;
    const std::string folder = platform::FolderOf(temporary->Target());
    auto found = folderIds.find(folder);
    if (found == folderIds.end()) {
      platform::FileId id;
      if (!platform::GetFileId(folder, &id)) id.device = ~0ull;  // flushed file by file
      found = folderIds.emplace(folder, id).first;
    }
    byDevice[found->second.device].push_back(&temporary);
  }
  for (auto& [device, temporaries] : byDevice) {
    const bool synced =
        device != ~0ull && platform::FlushFileSystem(platform::FolderOf((*temporaries.front())->Target()));
    if (synced) continue;
    for (auto* temporary : temporaries)
      if (*temporary && !platform::FlushFileData((*temporary)->Name())) fail(*temporary);
  }
}

std::string LeafOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The exchanges of a batch as the journal records them, in each folder by its path as resolved
// at the first write (as the temporaries' own records name them). Temporaries without a recorded
// name (no exchange can be made with them) are left out: `exchangeOf` gives each temporary its
// exchange's index, or -1. `label` gets the last target's folder.
void BatchExchanges(const std::vector<std::unique_ptr<platform::SafeFileWrite>>& pending,
                    std::vector<platform::WriterExchange>& exchanges, std::vector<long>& exchangeOf,
                    std::string& label) {
  exchangeOf.assign(pending.size(), -1);
  for (std::size_t i = 0; i < pending.size(); ++i) {
    const auto& temporary = pending[i];
    const std::string& folder = temporary->FolderPath();
    label = folder.empty() ? std::string("/") : folder;
    const std::string& base = folder;  // empty for the root
    if (!platform::HasWriterTemporaryToken(LeafOf(temporary->Name()))) continue;
    platform::WriterExchange exchange;
    exchange.Target = base + "/" + LeafOf(temporary->Target());
    exchange.Temporary = base + "/" + LeafOf(temporary->Name());
    exchange.New = platform::PlainFileStamp(temporary->Name());
    exchange.Old = platform::PlainFileStamp(temporary->Target());
    exchange.Folder = temporary->FolderIdentity();
    if (!exchange.New.Known()) continue;
    exchangeOf[i] = static_cast<long>(exchanges.size());
    exchanges.push_back(std::move(exchange));
  }
}

std::string RecordRefused(const std::string& target) {
  return "\"" + target + "\": the save's record cannot be written.";
}

// Whether nothing at all is at the path (not even a link): a file the batch puts there is its own.
bool NothingAt(const std::string& path) {
  return platform::GetFileTypeAttributes(path) == platform::kInvalidFileAttributes &&
         platform::GetLastError() == platform::err::FileNotFound;
}

std::string ChangedSinceRead(const std::string& target) {
  return "\"" + target + "\" was changed by another program since it was read.";
}

// A file system that cannot exchange two names (FAT, exFAT, some network and FUSE ones) cannot
// keep a target's old file while the new one takes its name: no save there is all or none.
std::string CannotExchange(const std::string& target) {
  return "\"" + target + "\": the disk it is on cannot exchange two files' names, which a save of all files or none needs.";
}

// A folder of the save no longer at its path (moved away, or another folder or a link put there)
// stops the save; where it is now is named where the save can find it.
std::string FolderMoved(platform::SafeFileWrite& temporary) {
  const std::string now = temporary.FolderNow();
  return "\"" + temporary.Target() + "\": its folder was " +
         (now.empty() ? std::string("moved away or replaced") : "moved to \"" + now + "\"") + " during the save.";
}

// The system's text of the last error, after the target it concerns.
std::string FailureOn(const std::string& target) {
  const uint32_t code = platform::GetLastError();
  const std::string text = code == 0 ? std::string() : platform::SystemMessage(code);
  return "\"" + target + "\"" + (text.empty() ? std::string(".") : ": " + text);
}
}  // namespace

std::function<void()> TanCommitBatch::FBeforeRename;
std::function<void()> TanCommitBatch::FAfterExchanges;
std::function<void()> TanCommitBatch::FBeforeOldFilesRemoved;
std::function<void(const std::string&)> TanCommitBatch::FBeforeExchange;

bool TanCommitBatch::WaitForOldFiles(std::chrono::milliseconds limit) {
  return platform::WaitForLaterRemovals(limit);
}

std::unique_ptr<platform::SafeFileWrite> TanCommitBatch::TakeSpare() {
  if (FSpares.empty()) return nullptr;
  std::unique_ptr<platform::SafeFileWrite> spare = std::move(FSpares.back());
  FSpares.pop_back();
  return spare;
}

void TanCommitBatch::DropSpares() {
  std::vector<std::unique_ptr<platform::SafeFileWrite>> spares;
  spares.swap(FSpares);
  FromThreads(spares.size(), [&](std::size_t i) { spares[i].reset(); });
}

void TanCommitBatch::Add(std::unique_ptr<platform::SafeFileWrite> temporary, uint64_t bytes,
                         const platform::FileStamp& readAs) {
  // Held before the temporary lets go of its folder: the folder of its first write, whatever
  // stands at that folder's path by the time the batch commits.
  const platform::FileIdentity folder = temporary->FolderIdentity();
  const auto key = std::make_pair(folder.Device, folder.Inode);
  if (const auto found = FHeld.find(key); found != FHeld.end()) {
    if (found->second) temporary->UseHeldFolder(found->second);
  } else if (FHeld.size() < kHeldFolders) {
    FHeld.emplace(key, temporary->HoldFolder());  // none where it cannot be had: not tried again
  }
  temporary->Close();
  FPending.push_back(std::move(temporary));
  FReadAs.push_back(readAs);
  FBytes += bytes;
}

bool TanCommitBatch::Commit(std::vector<std::string>* failed) {
  std::vector<std::unique_ptr<platform::SafeFileWrite>> pending;
  pending.swap(FPending);
  FReadAs.clear();
  FBytes = 0;
  FHeld.clear();  // each write keeps its own share of its folder's hold
  if (pending.empty()) return true;
  bool ok = true;
  auto fail = [&](std::unique_ptr<platform::SafeFileWrite>& temporary) {
    if (failed != nullptr) failed->push_back(temporary->Target());
    temporary.reset();  // removes the temporary: the target keeps its old content
    ok = false;
  };

  FlushToDisk(pending, fail, [] {}, false);

  // Every temporary left is on the disk: each swap now replaces a whole file. Several threads
  // swap, as one that frees blocks (a target's old file that is not kept) can wait for the
  // disk; a swap holds its folder's lock, so the threads take the folders in turn instead of
  // queueing on one folder's lock.
  const std::vector<std::size_t> order = FoldersInTurn(pending);
  std::vector<char> published(pending.size(), 0);
  FromThreads(order.size(), [&](std::size_t k) {
    const std::size_t i = order[k];
    if (FBeforeRename) FBeforeRename();
    published[i] = pending[i]->PublishKeepingOld() ? 1 : 0;
  });
  std::set<std::string> folders;
  for (std::size_t i = 0; i < pending.size(); ++i) {
    if (!pending[i]) continue;
    if (published[i])
      folders.insert(platform::FolderOf(pending[i]->Target()));
    else
      fail(pending[i]);
  }
  bool flushed = true;
  for (const std::string& folder : folders)
    if (!platform::FlushFolder(folder)) flushed = false;
  // Only an old file whose swap is on the disk may be written over; up to a batch of them are
  // kept, the others removed.
  std::vector<std::unique_ptr<platform::SafeFileWrite>> removed;
  for (std::size_t i = 0; i < pending.size(); ++i)
    if (pending[i] && pending[i]->HoldsFile())
      (flushed && FSpares.size() < kMaxFiles ? FSpares : removed).push_back(std::move(pending[i]));
  FromThreads(removed.size(), [&](std::size_t i) { removed[i].reset(); });
  return ok && flushed;
}

bool TanCommitBatch::CommitAllOrNone(std::string& reason, std::vector<NotRestored>& notRestored,
                                     const Progress& progress) {
  std::vector<std::unique_ptr<platform::SafeFileWrite>> pending;
  pending.swap(FPending);
  std::vector<platform::FileStamp> readAs;
  readAs.swap(FReadAs);
  FBytes = 0;
  FHeld.clear();  // each write keeps its own share of its folder's hold
  DropSpares();
  // A temporary whose record was refused (no state folder: a read-only home) has no name to be
  // swapped under: the save is refused before its first step, with the record's folder and
  // reason. Found only at its swap, it was told with that swap's later error ("The parameter is
  // incorrect"), which named neither.
  for (const auto& temporary : pending)
    if (temporary->Failure().kind == platform::FileFailure::Kind::RecordRefused &&
        !platform::HasWriterTemporaryToken(LeafOf(temporary->Name()))) {
      reason = "\"" + temporary->Target() + "\": " + temporary->Failure().Text();
      return false;  // the temporaries go with `pending`
    }
  const std::size_t steps = kStepsPerFile * pending.size();
  std::size_t done = 0;
  const auto step = [&] {
    ++done;
    if (progress) progress(done, steps);
  };
  // Nothing is replaced before every temporary is on the disk.
  bool flushed = true;
  FlushToDisk(
      pending,
      [&](std::unique_ptr<platform::SafeFileWrite>& temporary) {
        if (flushed) reason = FailureOn(temporary->Target());
        flushed = false;
      },
      step, static_cast<bool>(progress));
  if (!flushed) return false;  // the temporaries go with `pending`

  // One write of each folder, to reach that folder by (the first of its targets).
  std::map<std::string, std::size_t> folders;
  for (std::size_t i = 0; i < pending.size(); ++i) folders.emplace(platform::FolderOf(pending[i]->Target()), i);
  // Every folder is the folder of its first write, at its path, before anything is recorded.
  for (const auto& [folder, i] : folders)
    if (!pending[i]->FolderInPlace()) {
      reason = FolderMoved(*pending[i]);
      return false;  // the temporaries go with `pending`, from their folders wherever they are
    }

  // Recorded before the first swap: a kill among the swaps is completed or put back by the
  // next start from this record, never left a mix of old and new files.
  std::vector<platform::WriterExchange> exchanges;
  std::vector<long> exchangeOf;
  std::string label;
  uint64_t serial = 0;
  BatchExchanges(pending, exchanges, exchangeOf, label);
  if (!exchanges.empty() && (serial = platform::RecordWriterExchanges(label, exchanges)) == 0) {
    reason = RecordRefused(pending.empty() ? label : pending.back()->Target());
    return false;
  }

  // Each folder stays the folder of its temporaries' first writes (Add) to the commit's end:
  // held, or reached again at each step and checked. A folder moved away (or another put at
  // its path) meanwhile stops the swaps, and what was swapped in it goes back there, its
  // temporaries removed, wherever it is now (where it can be found; else what is left there
  // stays in the journal for the next start).

  // One after another, so that the first failure stops the swaps and names its own reason. A
  // target read before (readAs) is swapped only as it was read: the swap is looked at after it
  // and undone at once when it took anything else from the name (ExchangeIfUnchanged), so a
  // change, a link or a FIFO put at the name even in the moment before the swap is never
  // written over. Each new file's stamp is kept for the undo, which swaps back only a target
  // that still holds it.
  std::vector<platform::FileStamp> newStamps(pending.size());
  // The targets the batch made where nothing was: an undo removes them again.
  std::vector<char> created(pending.size(), 0);
  // Each exchange made is recorded right away with what the two names hold now, which is all
  // the next start's clean-up takes for this save's files after a kill. False when the record
  // cannot be written: the swap is undone with the others.
  const auto recordMade = [&](std::size_t i, const std::string& temporaryName) {
    if (exchangeOf[i] < 0) return true;
    platform::SafeFileWrite& made = *pending[i];
    return platform::RecordWriterExchangeMade(
        serial, static_cast<std::size_t>(exchangeOf[i]), platform::PlainFileStamp(made.Target()),
        made.HoldsFile() ? platform::PlainFileStamp(temporaryName) : platform::FileStamp{});
  };
  std::size_t swapped = 0;
  bool unrecorded = false;  // a swap made whose record could not be written stopped the batch
  for (; swapped < pending.size(); ++swapped) {
    if (FBeforeRename) FBeforeRename();
    platform::SafeFileWrite& temporary = *pending[swapped];
    const std::string temporaryName = temporary.Name();
    const platform::FileStamp& read = readAs[swapped];
    // Its folder moved or replaced: no look at its path says anything of the target.
    if (!temporary.FolderInPlace()) {
      reason = FolderMoved(temporary);
      break;
    }
    if (!read.Known()) {
      newStamps[swapped] = platform::PlainFileStamp(temporary.Name());
      created[swapped] = NothingAt(temporary.Target());
      if (!temporary.PublishKeepingOld(true)) {
        reason = temporary.CannotExchange()   ? CannotExchange(temporary.Target())
                 : temporary.FolderInPlace() ? FailureOn(temporary.Target())
                                              : FolderMoved(temporary);
        break;
      }
      created[swapped] = created[swapped] && !temporary.HoldsFile();
      if (!recordMade(swapped, temporaryName)) {
        reason = RecordRefused(temporary.Target());
        ++swapped;  // made: undone with the others
        unrecorded = true;
        break;
      }
      step();
      continue;
    }
    // A target another program changed since it was read is not written over.
    if (!(platform::PlainFileStamp(temporary.Target()) == read)) {
      reason = ChangedSinceRead(temporary.Target());
      break;
    }
    newStamps[swapped] = platform::PlainFileStamp(temporary.Name());
    if (FBeforeExchange) FBeforeExchange(temporary.Target());
    const platform::SafeFileWrite::Exchange exchange = temporary.ExchangeIfUnchanged(read);
    if (exchange == platform::SafeFileWrite::Exchange::Swapped) {
      if (!recordMade(swapped, temporaryName)) {
        reason = RecordRefused(temporary.Target());
        ++swapped;  // made: undone with the others
        unrecorded = true;
        break;
      }
      step();
      continue;
    }
    reason = exchange != platform::SafeFileWrite::Exchange::Failed ? ChangedSinceRead(temporary.Target())
             : temporary.CannotExchange()                           ? CannotExchange(temporary.Target())
             : temporary.FolderInPlace()                            ? FailureOn(temporary.Target())
                                                                    : FolderMoved(temporary);
    if (exchange == platform::SafeFileWrite::Exchange::ChangedNotRestored)
      notRestored.push_back({temporary.Target(), std::string()});
    break;
  }
  bool complete = !unrecorded && swapped == pending.size();
  if (complete && FAfterExchanges) FAfterExchanges();
  // The new names reach the disk before the old files go, each folder flushed as the folder of
  // its first write while it is still at its path. A folder that cannot be flushed (a failing
  // disk), or that was moved since its swaps, fails the save, and every file is put back, as a
  // single write keeps its old file: the old files were removed and the save told as done
  // before.
  if (complete)
    for (const auto& [folder, i] : folders)
      if (!pending[i]->FlushItsFolder(false)) {
        reason = pending[i]->FolderInPlace() ? FailureOn(pending[i]->Target()) : FolderMoved(*pending[i]);
        complete = false;
        break;
      }
  if (!complete) {
    // Recorded first: where a file cannot be put back now (its folder moved where it cannot be
    // found), the next start puts it back from the journal, and never takes the files left
    // outstanding there, all new, for a complete save.
    const bool undoRecorded = serial == 0 || swapped == 0 || platform::RecordWriterBatchUndone(serial);
    // Each swap done is undone: the old file, kept under the temporary's name, goes back (where
    // the target was read before, only while the target still holds the new file; an old file
    // that cannot go back stays under the temporary's name, never removed, and is named), and a
    // file the batch made where there was none goes while it is still the batch's.
    for (std::size_t i = 0; i < swapped; ++i) {
      platform::SafeFileWrite& done = *pending[i];
      bool back = false;
      if (created[i]) {
        back = done.RemovePublished(newStamps[i]);
      } else if (!readAs[i].Known()) {
        back = done.HoldsFile() && done.PublishKeepingOld();
      } else if (done.HoldsFile()) {
        back = done.ExchangeIfUnchanged(newStamps[i]) == platform::SafeFileWrite::Exchange::Swapped;
      }
      if (back) continue;
      notRestored.push_back({done.Target(), done.KeptPath()});
      done.Keep();
    }
    // Where that record could not be written (a full state folder) and a file is left, every
    // temporary's record stays: the next start finds the targets put back among them, and puts
    // back the rest.
    if (!undoRecorded && !notRestored.empty())
      for (const auto& temporary : pending) temporary->LeaveRecorded();
    // The names as they now are reach the disk before the new files under the temporaries'
    // names go.
    for (const auto& [folder, i] : folders) pending[i]->FlushItsFolder(true);
  }
  // The old files of a complete save go behind it: every new file and name is on the disk, and
  // the record names each old file until it is gone. The batch is recorded as done first, so
  // that a program ended before they are gone (a logout's SIGTERM) has them removed at the
  // next start without a word: the save was told as done. Where that record cannot be written
  // they go before the save is told as done. The new files of one undone go at once.
  if (complete) {
    for (const auto& temporary : pending) temporary->LetGoOfHeldFolder();
    if (serial == 0 || platform::RecordWriterBatchDone(serial))
      platform::RemoveLater(std::move(pending), kRenameThreads, FBeforeOldFilesRemoved);
    else
      FromThreads(pending.size(), [&](std::size_t i) { pending[i].reset(); });
  } else {
    FromThreads(pending.size(), [&](std::size_t i) { pending[i].reset(); });
  }
  return complete;
}

}  // namespace ORN_dicom
