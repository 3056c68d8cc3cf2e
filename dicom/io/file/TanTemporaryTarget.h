// The temporary file a writer fills in place of its target: made new in the target's folder,
// renamed over the target by Commit, and removed again when the write does not get that far.
// Only the temporary this object created is ever deleted, and the stale temporaries of writers
// that have ended (base/files/WriterTemporaries.h), cleaned from the folder before the first
// write into it.
#pragma once

#include <memory>
#include <string>

#include "platform/files/FileHandle.h"

namespace ORN_dicom {

class TanTemporaryTarget {
 public:
  explicit TanTemporaryTarget(std::string target) : FTarget(std::move(target)) {}
  ~TanTemporaryTarget() { Discard(); }
  TanTemporaryTarget(const TanTemporaryTarget&) = delete;
  TanTemporaryTarget& operator=(const TanTemporaryTarget&) = delete;

  // Creates the temporary with the access and flags given; kInvalidFileHandle with the last
  // error on failure (an empty target fails as the system fails an empty name).
  platform::FileHandle Create(uint32_t access, uint32_t flags);
  // The temporary exists and its handle, if any, is closed: creates it for a writer that
  // opens it by name. With a spare offered, the spare's file is taken instead where it can be
  // (Reused); else the spare is removed and a new file made.
  bool CreateClosed();
  // A temporary holding the old file of a target it replaced (PublishKeepingOld), whose file
  // CreateClosed may fill again: writing over blocks a file already has frees none and makes no
  // new file, both slow on some file systems (one that discards freed blocks waits for the
  // disk; ext4 without a journal passes over recently freed inodes for every new one).
  void OfferSpare(std::unique_ptr<TanTemporaryTarget> spare) { FSpare = std::move(spare); }
  // The temporary is a spare's file: its old bytes past the new end are the writer's to cut.
  bool Reused() const { return FReused; }
  const std::string& Name() const { return FName; }
  const std::string& Target() const { return FTarget; }
  // Flushes the temporary to the disk and closes it, then renames the temporary over the
  // target; false with the last error when any step fails (the temporary is then removed).
  bool Commit();
  // For a writer that flushes many temporaries in one pass (TanCommitBatch): Close closes the
  // handle and keeps the temporary; Publish renames the temporary, which the caller has made
  // durable, over the target (false with the last error; the temporary is then removed).
  void Close();
  bool Publish();
  // As Publish, but the two files swap names: the target's old file stays under the
  // temporary's name (HoldsFile), a spare for another temporary, and is removed with this
  // object. Where they cannot be swapped, the temporary is renamed over the target.
  bool PublishKeepingOld();
  bool HoldsFile() const { return FCreated; }
  // Closes the handle and deletes the temporary unless it was committed.
  void Discard();

 private:
  std::string FTarget;
  std::string FName;
  bool TakeOver(TanTemporaryTarget& spare);

  platform::FileHandle FHandle = platform::kInvalidFileHandle;
  bool FCreated = false;
  bool FReused = false;
  std::unique_ptr<TanTemporaryTarget> FSpare;
  int FInterruptSlot = -1;  // removed if SIGINT, SIGTERM or SIGHUP ends the process meanwhile
};

}  // namespace ORN_dicom
