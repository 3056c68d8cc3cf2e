// Reaching the paths a writer's journal names, for the clean-up after an ended writer: from the
// root folder one part at a time, never following a symbolic link, and telling a folder out of
// reach now (a disk unmounted) from a path where nothing of ours can be.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/files/OwnFolders.h"

namespace platform::writer_journal {

// What became of a recorded path at a clean-up.
enum class Outcome {
  Removed,      // the temporary was there and is removed
  Settled,      // nothing of ours is there (gone, a link, a folder, no temporary's name)
  Unreachable,  // its folder cannot be reached now (a disk unmounted, a folder out of reach)
};

// The folders one clean-up found out of reach ("/a/b" when "b" could not be opened in "/a"):
// each path below one of them is out of reach too, without its walk from the root. A killed
// run's journal names each of its paths, often dozens in one folder that is gone, and a few
// dozen such journals were thousands of lookups at every start. A folder that comes back
// meanwhile keeps its journals for the next clean-up, as an unreachable one does.
class TUnreachableFolders {
 public:
  // Whether the folder of `parts[0 .. count)` or one above it is known to be out of reach.
  bool Covers(const std::vector<std::string>& parts, std::size_t count) const;
  void Add(const std::vector<std::string>& parts, std::size_t count);

 private:
  std::set<std::string> folders_;
};

// The folder of an absolute path, reached from the root folder one part at a time without
// following a symbolic link on the way, and the path's last part. -1 with `failure`: Settled
// for a path with "." or ".." parts or a link or file on the way (nothing of ours is there),
// Unreachable for any other failure (it may pass: a disk mounted again). `unreachable`, when
// given, holds the folders this clean-up already found out of reach and gets those it finds.
int OpenRecordedFolder(const std::string& path, std::string& leaf, Outcome& failure,
                       TUnreachableFolders* unreachable = nullptr);

// The file of an absolute path, reached without following a symbolic link; removed when it is
// a regular file with a temporary's name (a link, a folder or anything else is left).
Outcome RemoveRecordedFile(const std::string& path, TUnreachableFolders& unreachable);

// A recorded path's folder, opened from the root for one step (a look, a rename, a removal)
// and closed after it. Not reached when out of reach now or a link is on the way; the folders
// found out of reach are not noted here (the place looked at first noted them).
class PlaceFolder {
 public:
  explicit PlaceFolder(const std::string& path);
  ~PlaceFolder();
  PlaceFolder(const PlaceFolder&) = delete;
  PlaceFolder& operator=(const PlaceFolder&) = delete;
  bool Reached() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  const std::string& Leaf() const { return leaf_; }
  // The stamp of what is at the name now (unknown for nothing, or anything but a plain file).
  FileStamp Look() const;

 private:
  int fd_ = -1;
  std::string leaf_;
};

// A recorded path's entry, reached without following a link, and the stamp of the plain file
// at its name when it was looked at (unknown for none). It holds no descriptor: each later step
// opens its folder again (PlaceFolder), so that settling a batch of any size needs two
// descriptors at a time, never two for each of its files.
struct Place {
  std::string path;
  FileStamp stamp;
  bool unreachable = false;  // its folder out of reach (or no descriptor to be had) now

  explicit Place(std::string path, TUnreachableFolders* known = nullptr);
  // The stamp at the name now; `reached` false when its folder cannot be reached now.
  FileStamp Look(bool& reached) const;
  // Removes the entry; Unreachable when its folder cannot be reached now, else Removed or
  // Settled (nothing removed).
  Outcome Remove() const;
};

}  // namespace platform::writer_journal
