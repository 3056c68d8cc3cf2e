// The one way our programs write a file: the new content goes into a temporary in the target's
// folder, is flushed to the disk, and only then takes the target's name, after which the folder
// is flushed too. A failed or abandoned write leaves the old file as it was and nothing of its
// own behind.
//
// - The temporary is made unnamed (O_TMPFILE) where the file system can: a writer killed at
//   any point leaves nothing.
// - Commit gives it its name. A target that must never be replaced is linked straight to its
//   name (linkat), which fails with ERROR_FILE_EXISTS when anything is there. A target that is
//   replaced is first linked to a named temporary beside it, ".<name>.vtmp-<16 random hex>"
//   (".vtmp-<16 random hex>" where that would pass the name length), then renamed over it.
// - Where a name cannot be avoided (that window, a file system without O_TMPFILE, a writer's
//   batch of temporaries), the full path is recorded in this process's journal before the file
//   is made (WriterJournal.h), so that the clean-up at each program's start can remove it after
//   a kill, and nothing else. A name that cannot be recorded (no usable state folder) is never
//   made: that write fails instead of risking a leftover nobody could remove.
// - A replaced file's owner, group, extended attributes (its access list among them) and
//   permission bits go to the temporary before it takes the name, where the process may give
//   them, never leaving it open to more than the old file (KeepAccess.h): the temporary is made
//   closed to others and given them before it holds a byte, and again before it takes the name
//   (the old file may have changed meanwhile); a new file is made as any: the umask and the
//   folder's default access list apply.
// - A file named like a temporary but not recorded by its own writer is never removed: no name
//   pattern alone decides what is ours.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files/FileFailure.h"
#include "platform/files/FileHandle.h"

namespace platform {

struct FileIdentity;
struct FileStamp;

class SafeFileWrite {
 public:
  enum class Existing {
    Replace,       // the target is replaced as a whole
    NeverReplace,  // Commit fails with ERROR_FILE_EXISTS when anything is at the name
  };

  explicit SafeFileWrite(std::string target, Existing existing = Existing::Replace);
  ~SafeFileWrite();  // without a commit nothing of the write is left
  SafeFileWrite(const SafeFileWrite&) = delete;
  SafeFileWrite& operator=(const SafeFileWrite&) = delete;

  // Makes a new, empty temporary and a handle to write it through, with the access and flags
  // CreateFile takes (the handle is this object's: Commit and Discard close it);
  // kInvalidFileHandle with the last error when it cannot be made.
  FileHandle Create(uint32_t access = access::GenericWrite, uint32_t flags = 0);
  // Makes the temporary without a handle, for a writer that opens it by name (Name). With a
  // spare offered, the spare's file is taken where it can be (Reused).
  bool CreateClosed();
  // Writes through the temporary's own descriptor; false with the last error (kept in Failure).
  bool Write(const void* data, std::size_t size);
  bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }

  // A name that opens the temporary ("/proc/self/fd/N" while it is unnamed), for streams and
  // libraries that open files by name; empty before Create.
  const std::string& Name() const { return name_; }
  const std::string& Target() const { return target_; }
  // The temporary's descriptor, for libraries that write to one (it stays this object's).
  int Descriptor() const { return fd_; }
  FileHandle Handle() const { return handle_; }

  // Flushes the temporary to the disk, gives it the target's name and flushes the folder;
  // false with the last error when any step fails (the temporary is then removed and the
  // target is as it was; a folder that cannot be flushed gives a replaced target its old file
  // back), except that a NeverReplace target met at its name keeps the
  // temporary (ERROR_FILE_EXISTS), so that it may take another name (Retarget, Commit again).
  bool Commit();
  // Another name for the target, in the same folder (false, and nothing changed, for a path in
  // another folder).
  bool Retarget(const std::string& target);
  // The last failure: its code is the last error the failing call left, its Text the system's
  // wording ("No space left on device").
  const FileFailure& Failure() const { return failure_; }
  // Closes the handle and removes the temporary unless it was committed.
  void Discard();

  // For a writer that flushes many temporaries in one pass (a batch): Close gives the
  // temporary its recorded name and closes every descriptor, the folder's too, so that a batch
  // (and the spares it keeps) holds no descriptors; each later step opens the folder again by
  // its resolved path, and only that folder (a folder moved or replaced meanwhile fails the
  // step). The caller makes it durable and then publishes it (Publish, false with the last
  // error; the temporary is then removed). Close also sets the temporary's bytes on their way
  // to the disk, without waiting: the disk writes them while the batch's next temporaries are
  // filled.
  void Close();
  // Waits until a closed temporary's bytes are written to the disk (written out first where
  // they are not yet); false with the last error when the disk refused them. Not a flush: the
  // disk's cache and the file's metadata are left to the batch's flush of the file system,
  // which follows; a file system that cannot write one file's range out leaves it all to that
  // flush. A batch waits for its temporaries one by one so that its progress can follow them.
  bool WriteDataOut();
  // (A temporary that holds the target's old file after a swap is kept where Publish fails.)
  bool Publish();
  // As Publish, but the two files swap names: the target's old file stays under the
  // temporary's recorded name (HoldsFile), a spare for another temporary, removed with this
  // object. Where they cannot be swapped, the temporary is renamed over the target, unless
  // `orNothing` (a save all or none): a file at the target's name that cannot be swapped then
  // fails the publish and stays as it is.
  bool PublishKeepingOld(bool orNothing = false);
  // For a target that may be replaced only as it was found (a file read earlier, or a batch's
  // own new file when its swap is undone): the two entries swap names, whatever is at the
  // target's name (a link or a FIFO moves as the entry it is, never followed nor opened), and
  // what the swap took from the name is looked at under the temporary's recorded name; unless it
  // is a plain file of `expected`'s identity, size and modification time, the two swap back at
  // once. Nothing is ever renamed over the target.
  enum class Exchange {
    Swapped,             // the target holds the new file, the old one is under the recorded name
    Changed,             // not the file expected (or nothing at the name): the names are as they were
    ChangedNotRestored,  // not the file expected, and another program's entry could not go back
                         // to the target's name: it stays under the recorded name, never removed
    Failed,              // the swap could not be made (the last error tells why): nothing changed
  };
  Exchange ExchangeIfUnchanged(const FileStamp& expected);
  // Lets go of the file under the recorded name without removing it (an old file that could not
  // go back to its name stays where it is). Where its folder cannot be reached (moved where it
  // cannot be found) it stays recorded: the journal keeps it, and its batch, for the next start.
  void Keep();
  // Where the file under the recorded name is now: in its folder as the system tells that
  // folder's path now (it may have been moved), empty when there is none or the folder cannot be
  // reached.
  std::string KeptPath();
  // The temporary's recorded name stays in the journal whatever becomes of its file (removed,
  // or gone back to its target): the next start's clean-up settles its batch from it.
  void LeaveRecorded() { leaveRecorded_ = true; }
  // Removes the file this write gave the target's name where there was none (a batch's undo),
  // while the name still holds it (`made`: its identity, size and modification time); false
  // with the last error when it does not (nothing removed).
  bool RemovePublished(const FileStamp& made);
  bool HoldsFile() const { return fd_ >= 0 || !named_.empty(); }
  // The last swap failed for the file system cannot exchange two names (EINVAL from
  // renameat2 with RENAME_EXCHANGE: FAT, exFAT, some network and FUSE file systems).
  bool CannotExchange() const { return cannotExchange_; }
  // A spare whose file CreateClosed may fill again: writing over blocks a file already has
  // frees none and makes no new file, both slow on some file systems.
  void OfferSpare(std::unique_ptr<SafeFileWrite> spare) { spare_ = std::move(spare); }
  // The temporary is a spare's file: its old bytes past the new end are the writer's to cut.
  bool Reused() const { return reused_; }

  // The identity of the target's folder (unknown before Create), and its path as resolved at the
  // first write (the journal names the write's files by it).
  FileIdentity FolderIdentity() const;
  const std::string& FolderPath() const { return folderPath_; }
  // Whether the folder's path, followed without links, still leads to the folder of the first
  // write (a step that gives the target a new file is made only then).
  bool FolderInPlace();
  // Where the folder of the first write is now (its path as the system tells it): found at its
  // path, through the batch's hold, or renamed in the folder it was in; empty when it cannot be
  // found.
  std::string FolderNow();
  // Flushes the folder's entries (the names the write gave) in the folder of the first write:
  // only while its path leads to it, unless `anywhere` (after an undo); false with the last
  // error.
  bool FlushItsFolder(bool anywhere);

  // A batch's hold of a folder for as long as it commits (HoldFolder, nullptr where it cannot
  // be had), shared by its writes in that folder (UseHeldFolder, false for a hold of another
  // folder): their steps go through it instead of opening the folder again. Taken before Close,
  // it is the folder the temporary was made in, by the descriptor of its first write. A folder
  // not held is opened again for each step by its resolved path, following no link, and only
  // the folder of the first write's identity counts. A step that gives the target a new file is
  // made only while the folder's path still leads to that folder (no link followed); one that
  // puts the target's old file back, removes the write's own file or the file it published
  // (RemovePublished) is made in that folder wherever it was moved meanwhile: held, or, not
  // held, renamed in the folder it was in (found there by its identity). So a batch whose folder
  // was moved away, or replaced by another, leaves the folder it wrote into as it was and
  // nothing of its own in it; where the folder cannot be found, what is left in it stays in the
  // journal.
  class HeldFolder;
  std::shared_ptr<HeldFolder> HoldFolder();
  bool UseHeldFolder(std::shared_ptr<HeldFolder> held);
  void LetGoOfHeldFolder();

  // The writer gives the temporary its access itself (a copy takes its source's): the replaced
  // file's owner, group, extended attributes and mode are not handed on.
  void KeepReplacedAccess(bool keep) { keepAccess_ = keep; }

  // When set, every temporary is named and recorded, as on a file system without O_TMPFILE.
  // Only tests set it.
  static std::atomic<bool>& NameEveryTemporary();
  // When not 0, the errno every folder's flush fails with, as on a failing disk. Only tests
  // set it.
  static std::atomic<int>& FolderFlushFault();
  // When not 0, the errno every flush of files' data fails with (WriteDataOut, Commit's flush,
  // FlushFileSystem and FlushFileData), as on a failing disk. Only tests set it.
  static std::atomic<int>& DataFlushFault();
  // When not 0, the errno every exchange of two names fails with, as on a file system that
  // cannot make one. Only tests set it.
  static std::atomic<int>& ExchangeFault();

 private:
  class FolderForStep;
  bool OpenFolder();
  bool ReachFolder(bool anywhere);
  bool PathLeadsToFolder() const;
  int FindMovedFolder(bool& readable);
  void LetGoOfFolder();
  bool ReplacesAFile() const;
  bool MakeTemporary();
  std::string NewTemporaryName() const;
  std::string Record(const std::string& name);
  void Unrecord(const std::string& full);
  void Named(const std::string& name, const std::string& full);
  bool MakeNamed();
  bool GiveReplacedAccess();
  bool TakeTargetName();
  bool TakeOver(SafeFileWrite& spare);
  bool Fail();
  bool Fail(int systemError, uint32_t code);
  bool LetGoOfInterrupt();
  bool FlushFolder();
  bool ExchangeNames();
  void StartWriteBack(int fd);
  bool WaitForData(int fd);
  void Forget();

  std::string target_;
  Existing existing_;
  std::string leaf_;          // the target's name in its folder
  std::string folderPath_;    // the folder's resolved path, for the journal
  int folder_ = -1;           // the target's folder
  int fd_ = -1;               // the temporary, while this object holds it open
  std::string named_;         // the temporary's recorded name in the folder, if it has one
  std::string name_;          // what opens the temporary (Name)
  FileHandle handle_ = kInvalidFileHandle;
  int interruptSlot_ = -1;    // removed if SIGINT, SIGTERM or SIGHUP ends the process meanwhile
  FileFailure failure_;       // the last failure
  bool recorded_ = false;     // named_ is in the journal
  bool leaveRecorded_ = false;  // and stays there (LeaveRecorded)
  bool reused_ = false;
  bool keepAccess_ = true;
  bool folderReadable_ = false;  // folder_ can be flushed
  uint64_t folderDevice_ = 0, folderInode_ = 0;  // the folder's identity, checked when reopened
  uint64_t folderFileSystem_ = 0;                 // and its file system's, for the journal
  uint64_t parentDevice_ = 0, parentInode_ = 0;   // the folder it was in, where a rename is looked for
  std::string movedName_;     // the folder's name there, once it was found renamed
  bool closed_ = false;       // Close let go of the descriptors: each step reopens the folder
  int steps_ = 0;             // the steps under way that hold the folder (FolderForStep)
  std::shared_ptr<HeldFolder> held_;  // the batch's hold of the folder, while it commits
  bool folderIsHeld_ = false;  // folder_ is the hold's, for the step under way
  bool holdsOld_ = false;     // the recorded name holds the target's old file (a swap made)
  bool cannotExchange_ = false;  // the last swap found the file system without exchanges
  std::unique_ptr<SafeFileWrite> spare_;
};

// Writes the bytes as the whole content of the target through a SafeFileWrite; false with the
// failure (Text: the system's words) when the target kept its old content.
bool WriteFileSafely(const std::string& target, std::string_view bytes, FileFailure* failure = nullptr,
                     SafeFileWrite::Existing existing = SafeFileWrite::Existing::Replace);

}  // namespace platform
