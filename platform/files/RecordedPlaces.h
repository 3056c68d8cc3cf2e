// Reaching the paths a writer's journal names, for the clean-up after an ended writer: from the
// root folder one part at a time, never following a symbolic link, and telling a folder out of
// reach now (a disk unmounted), a link or another folder standing at a recorded folder's path,
// and a step the system refuses (a read-only disk) from a path where nothing of ours can be.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/files/OwnFolders.h"

namespace platform::writer_journal {

// What became of a recorded path at a clean-up.
enum class Outcome {
  Removed,      // the temporary was there and is removed
  Settled,      // nothing of ours is there (gone, a link or a folder at its name, no temporary's name)
  Unreachable,  // its folder cannot be reached now (a disk unmounted, a folder gone, no descriptor)
  Replaced,     // a symbolic link, something else than a folder, or another folder than the one
                // recorded stands at the path of its folder or of one above it
  Refused,      // the system refused the step (a read-only disk, no access, an I/O error)
};

// Whether what became of a path leaves it, and its journal, for a later clean-up. A link or
// another folder at a recorded folder's path is never taken for "nothing of ours is there":
// the folder recorded, with the files of ours, may be elsewhere and come back.
inline bool Waits(Outcome outcome) {
  return outcome == Outcome::Unreachable || outcome == Outcome::Replaced || outcome == Outcome::Refused;
}

// Why a path was not reached, or a step on it not made: the outcome and, where the system
// refused, its errno.
struct Hindrance {
  Outcome outcome = Outcome::Settled;
  int error = 0;
};

// The folders one clean-up found out of reach ("/a/b" when "b" could not be opened in "/a"),
// each with why: each path below one of them is out of reach too, without its walk from the
// root. A killed run's journal names each of its paths, often dozens in one folder that is
// gone, and a few dozen such journals were thousands of lookups at every start. A folder that
// comes back meanwhile keeps its journals for the next clean-up, as an unreachable one does.
class TUnreachableFolders {
 public:
  // Whether the folder of `parts[0 .. count)` or one above it is known to be out of reach, and
  // why.
  bool Covers(const std::vector<std::string>& parts, std::size_t count, Hindrance& why) const;
  void Add(const std::vector<std::string>& parts, std::size_t count, const Hindrance& why);

 private:
  std::map<std::string, Hindrance> folders_;
};

// The folder of an absolute path, reached from the root folder one part at a time without
// following a symbolic link on the way, and the path's last part; when `expected` is known,
// only the folder of that identity. -1 with `failure`: Settled for a path with "." or ".."
// parts (nothing of ours is there); Replaced for a link, something else than a folder, or
// another folder than the one expected, on the way; Unreachable for a part that is not there
// or no descriptor to be had; Refused, with its errno, for any other refusal (it may pass: a
// disk mounted again, a link taken away). `unreachable`, when given, holds the folders this
// clean-up already found out of reach and gets those it finds.
int OpenRecordedFolder(const std::string& path, std::string& leaf, Hindrance& failure,
                       TUnreachableFolders* unreachable = nullptr, const FileIdentity& expected = {});

// The file of an absolute path, reached without following a symbolic link; removed when it is
// a regular file with a temporary's name (a link, a folder or anything else is left). Refused
// where the system refuses the removal.
Outcome RemoveRecordedFile(const std::string& path, TUnreachableFolders& unreachable);

// A recorded path's folder (of the identity expected, when known), opened from the root for one
// step (a look, a rename, a removal) and closed after it. Not reached when out of reach now,
// or a link or another folder is on the way (Failure tells which); the folders found out of
// reach are not noted here (the place looked at first noted them).
class PlaceFolder {
 public:
  explicit PlaceFolder(const std::string& path, const FileIdentity& expected = {});
  ~PlaceFolder();
  PlaceFolder(const PlaceFolder&) = delete;
  PlaceFolder& operator=(const PlaceFolder&) = delete;
  bool Reached() const { return fd_ >= 0; }
  // Why it was not reached (Unreachable for a path where nothing of ours can be).
  Hindrance Failure() const;
  int Fd() const { return fd_; }
  const std::string& Leaf() const { return leaf_; }
  // The stamp of what is at the name now (unknown for nothing, or anything but a plain file).
  FileStamp Look() const;

 private:
  int fd_ = -1;
  std::string leaf_;
  Hindrance failure_;
};

// A recorded path's entry, reached without following a link, and the stamp of the plain file
// at its name when it was looked at (unknown for none). It holds no descriptor: each later step
// opens its folder again (PlaceFolder), so that settling a batch of any size needs two
// descriptors at a time, never two for each of its files. Only the folder of `folder`'s
// identity counts, where it is known.
struct Place {
  std::string path;
  FileIdentity folder;
  FileStamp stamp;
  Hindrance hindrance;  // Settled when looked at; else why it cannot be now

  Place(std::string path, const FileIdentity& folder, TUnreachableFolders* known = nullptr);
  bool Reached() const { return !Waits(hindrance.outcome); }
  // The stamp at the name now; `reached` false when its folder cannot be reached now.
  FileStamp Look(bool& reached) const;
  // Removes the entry: Removed, Settled (nothing there), or why not (the folder cannot be
  // reached, is another, or the system refused the removal).
  Hindrance Remove() const;
};

}  // namespace platform::writer_journal
