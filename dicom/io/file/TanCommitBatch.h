// Temporaries that replace their targets together: each is written and closed, then the batch
// flushes them to the disk in one pass (one sync of each file system instead of a flush per
// file), swaps each with its target and flushes each folder the swaps went into. A crash
// or a full disk at any point leaves every target either as it was or wholly replaced; a
// killed writer's named temporaries are recorded and removed by the next start's clean-up
// (platform/files/WriterJournal.h). Temporaries that are never committed are removed with the
// batch.
// The old files of an all-or-none commit are removed behind it once it has returned
// (platform/files/LaterRemoval.h, WaitForOldFiles): the save is whole without them. Until each
// is gone the batch's record names it, so one left by an ended process goes at the next start.
// The old files of the other commits, once the swaps are on the disk, are kept as spares that the next
// temporaries are written over (TakeSpare): freeing a file's blocks and making a new file are
// what replacing costs most on some file systems (ext4 mounted with `discard` waits for the
// disk on every free; without a journal it passes over each recently freed inode whenever it
// makes a new one). Spares left over are removed with the batch.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/OwnFolders.h"
#include "platform/files/SafeFileWrite.h"

namespace ORN_dicom {

class TanCommitBatch {
 public:
  // A batch holds at most this many files or bytes: the space the pending temporaries take
  // beside their targets stays bounded, and so do the signal handler's slots.
  static constexpr std::size_t kMaxFiles = 1024;
  static constexpr uint64_t kMaxBytes = 512ull << 20;
  // The threads that rename a batch's temporaries over their targets.
  static constexpr std::size_t kRenameThreads = 32;
  // The folders a batch holds open from its temporaries' first writes to the end of its commit
  // (the first ones it writes in): their files are put back, and the batch's own removed,
  // wherever such a folder is moved meanwhile, before the first swap too. A batch of more
  // folders (a tree of a thousand series) reaches each of the others again at each step, by its
  // path without following a link and only while it is the folder of the first write, or, to
  // put back and remove, renamed in the folder it was in; the descriptors stay this few
  // whatever the number of folders.
  static constexpr std::size_t kHeldFolders = 16;

  TanCommitBatch() = default;
  ~TanCommitBatch() { DropSpares(); }  // uncommitted temporaries are removed
  TanCommitBatch(const TanCommitBatch&) = delete;
  TanCommitBatch& operator=(const TanCommitBatch&) = delete;

  // A written, closed temporary of `bytes` bytes. `readAs`, when known, is the stamp its target
  // had when it was read: CommitAllOrNone writes over nothing else.
  void Add(std::unique_ptr<platform::SafeFileWrite> temporary, uint64_t bytes, const platform::FileStamp& readAs = {});
  bool IsFull() const { return FPending.size() >= FFileLimit || FBytes >= kMaxBytes; }
  bool IsEmpty() const { return FPending.empty(); }
  // Publishes every pending temporary; true when each one replaced its target and every folder
  // was flushed. The targets that kept their old content are appended to `failed`.
  bool Commit(std::vector<std::string>* failed = nullptr);
  // All or nothing: every pending temporary is flushed first, then each replaces its target,
  // or every target keeps (or gets back) its old content, and a target the batch made where
  // there was none is removed again (while it holds what the batch put there). The targets'
  // old files are kept until every swap and its folder are on the disk; then the batch is
  // recorded as done and they are handed to the removal behind the commit (WaitForOldFiles; a
  // batch whose done record cannot be written removes them before it returns); no spare is
  // kept. On failure `reason` names the target the failing call concerned and its system
  // text. A target that cannot be put back (its name could only be renamed over, not swapped,
  // or another program changed it meanwhile) is named in `notRestored`, with where the file it
  // held before is kept now.
  // The batch is recorded in the writers' journal before its first swap, and each swap right
  // after it, so that a kill part-way is completed or put back by the next start
  // (platform::RecordWriterExchanges); a swap whose record cannot be written (a full state
  // folder) stops the batch, which is undone, as one whose first record cannot be written
  // never begins. A target that is no longer the file it was read as (rewritten, or a link or
  // FIFO put at its name) stops the batch, which is undone, and is named in `reason`. The
  // folders swapped in stay the folders of the first writes while the batch commits (kHeldFolders):
  // one moved away or replaced meanwhile stops the batch (`reason` says where it is now, where
  // the batch can find it), and its files are put back in that folder; where it cannot be
  // found, its files are named in `notRestored` and the journal keeps them for the next start.
  // `progress`, when given, is told on the calling thread after each of the commit's steps:
  // (steps done, all steps), kStepsPerFile for each pending temporary: its bytes on the disk
  // and its swap (a failing commit ends short of all steps).
  static constexpr std::size_t kStepsPerFile = 2;
  using Progress = std::function<void(std::size_t done, std::size_t steps)>;
  struct NotRestored {
    std::string target;
    std::string kept;  // where the file the target held before is kept now; empty for nowhere, or
                       // in a folder moved where the batch cannot find it
  };
  bool CommitAllOrNone(std::string& reason, std::vector<NotRestored>& notRestored, const Progress& progress = {});
  // Waits until every old file that complete commits of this process handed over is removed,
  // at most `limit`; true when none is left. A process that ends before leaves the rest to
  // the next start's clean-up.
  static bool WaitForOldFiles(std::chrono::milliseconds limit);
  // The old file of a target that an earlier commit replaced, for a new temporary to fill
  // (platform::SafeFileWrite::OfferSpare); nullptr when none is left.
  std::unique_ptr<platform::SafeFileWrite> TakeSpare();
  bool HoldsSpares() const { return !FSpares.empty(); }
  // Removes the spares, freeing their space (a writer that ran out of it tries again then).
  void DropSpares();

  // Test hook: called before each rename of a commit, from the thread that renames.
  static std::function<void()> FBeforeRename;
  // Test hook: called in CommitAllOrNone for a target read before, after its last look and right
  // before its swap, with the target's path.
  static std::function<void(const std::string&)> FBeforeExchange;
  // Test hook: called once every swap of CommitAllOrNone is made, before the old files go.
  static std::function<void()> FAfterExchanges;
  // Test hook: called on the removal's thread before it removes the old files of a commit.
  static std::function<void()> FBeforeOldFilesRemoved;
  // Test hook: the files a batch holds (at most kMaxFiles), lowered so that a few images make
  // several batches.
  static inline std::size_t FFileLimit = kMaxFiles;

 private:
  std::vector<std::unique_ptr<platform::SafeFileWrite>> FPending;
  std::vector<platform::FileStamp> FReadAs;  // one for each pending temporary
  // The folders held, by identity (nullptr where one could not be held).
  std::map<std::pair<uint64_t, uint64_t>, std::shared_ptr<platform::SafeFileWrite::HeldFolder>> FHeld;
  std::vector<std::unique_ptr<platform::SafeFileWrite>> FSpares;
  uint64_t FBytes = 0;
};

}  // namespace ORN_dicom
