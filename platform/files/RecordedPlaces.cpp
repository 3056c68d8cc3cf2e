#include "platform/files/RecordedPlaces.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/files/DiskSteps.h"
#include "platform/files/WriterJournal.h"

namespace platform::writer_journal {

bool TUnreachableFolders::Covers(const std::vector<std::string>& parts, std::size_t count, Hindrance& why) const {
  std::string folder;
  for (std::size_t i = 0; i < count && !folders_.empty(); ++i) {
    folder += '/' + parts[i];
    if (const auto found = folders_.find(folder); found != folders_.end()) {
      why = found->second;
      return true;
    }
  }
  return false;
}

void TUnreachableFolders::Add(const std::vector<std::string>& parts, std::size_t count, const Hindrance& why) {
  std::string folder;
  for (std::size_t i = 0; i < count; ++i) folder += '/' + parts[i];
  folders_.emplace(folder, why);
}

namespace {

// Why a folder on the way did not open. A link at a folder's place (the folder moved and a link
// left at its name) or a file there is no sign that nothing of ours is left: the folder may be
// elsewhere and come back.
Hindrance WalkFailure(int error) {
  switch (error) {
    case ENOENT:
    case ENFILE:
    case EMFILE: return {Outcome::Unreachable, 0};
    case ELOOP:
    case ENOTDIR: return {Outcome::Replaced, 0};
    default: return {Outcome::Refused, error};
  }
}

// The folder recorded, also where its disk was mounted again under another device number
// (FileIdentity's comparison).
bool SameIdentity(int folder, const FileIdentity& expected) {
  struct stat st {};
  return ::fstat(folder, &st) == 0 &&
         FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), FileSystemId(folder)} ==
             expected;
}

// What a removal the system did not make means: nothing there, or a refusal.
Hindrance RemovalFailure(int error) {
  return error == ENOENT ? Hindrance{Outcome::Settled, 0} : Hindrance{Outcome::Refused, error};
}

}  // namespace

int OpenRecordedFolder(const std::string& path, std::string& leaf, Hindrance& failure,
                       TUnreachableFolders* unreachable, const FileIdentity& expected) {
  failure = {};
  if (path.empty() || path[0] != '/') return -1;
  std::vector<std::string> parts;
  for (std::size_t start = 1; start <= path.size();) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    const std::string part = path.substr(start, slash - start);
    if (part.empty() || part == "." || part == "..") return -1;
    parts.push_back(part);
    start = slash + 1;
  }
  if (parts.empty()) return -1;
  if (unreachable && unreachable->Covers(parts, parts.size() - 1, failure)) return -1;
  int folder = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  int error = folder < 0 ? errno : 0;
  const bool rootOpened = folder >= 0;
  std::size_t reached = 0;  // the parts opened
  for (std::size_t i = 0; i + 1 < parts.size() && folder >= 0; ++i) {
    const int next = ::openat(folder, parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    error = next < 0 ? errno : 0;
    ::close(folder);
    folder = next;
    if (next >= 0) reached = i + 1;
  }
  if (folder < 0) {
    failure = WalkFailure(error);
    // Noted is the folder that did not open, never for want of descriptors (which says nothing
    // of the folder).
    if (unreachable && rootOpened && error != ENFILE && error != EMFILE) unreachable->Add(parts, reached + 1, failure);
    return -1;
  }
  // Another folder at the recorded folder's path (the folder moved and another made, another
  // disk mounted there): none of the files of ours are in it.
  if (expected.Known() && !SameIdentity(folder, expected)) {
    ::close(folder);
    failure = {Outcome::Replaced, 0};
    return -1;
  }
  leaf = parts.back();
  return folder;
}

Outcome RemoveRecordedFile(const std::string& path, TUnreachableFolders& unreachable) {
  if (!HasWriterTemporaryToken(path.substr(path.find_last_of('/') + 1))) return Outcome::Settled;
  std::string leaf;
  Hindrance failure;
  const int folder = OpenRecordedFolder(path, leaf, failure, &unreachable);
  if (folder < 0) return failure.outcome;
  struct stat st {};
  Outcome outcome = Outcome::Settled;
  if (::fstatat(folder, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISREG(st.st_mode)) {
      DiskStepAhead(DiskStep::Remove);
      outcome = ::unlinkat(folder, leaf.c_str(), 0) == 0 ? Outcome::Removed : RemovalFailure(errno).outcome;
    }
  } else if (errno != ENOENT) {
    outcome = Outcome::Unreachable;
  }
  ::close(folder);
  return outcome;
}

namespace {
// The stamp of the plain file at `leaf`; unknown for nothing there, or anything else.
// `unreadable` gets the errno of a look the system refused (0 when it was made).
FileStamp StampAt(int folder, const std::string& leaf, int& unreadable) {
  struct stat st {};
  unreadable = 0;
  if (::fstatat(folder, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) unreadable = errno;
    return {};
  }
  if (!S_ISREG(st.st_mode)) return {};
  // The file is on its folder's file system, but where a file is mounted over its name.
  struct stat folderSt {};
  const bool onFolders = ::fstat(folder, &folderSt) == 0 && folderSt.st_dev == st.st_dev;
  FileStamp stamp;
  stamp.Identity = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                    onFolders ? FileSystemId(folder) : 0};
  stamp.Size = static_cast<uint64_t>(st.st_size);
  stamp.Modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return stamp;
}
}  // namespace

PlaceFolder::PlaceFolder(const std::string& path, const FileIdentity& expected) {
  fd_ = OpenRecordedFolder(path, leaf_, failure_, nullptr, expected);
}

PlaceFolder::~PlaceFolder() {
  if (fd_ >= 0) ::close(fd_);
}

Hindrance PlaceFolder::Failure() const {
  if (fd_ >= 0) return {};
  return Waits(failure_.outcome) ? failure_ : Hindrance{Outcome::Unreachable, 0};
}

FileStamp PlaceFolder::Look() const {
  int unreadable = 0;
  return fd_ < 0 ? FileStamp{} : StampAt(fd_, leaf_, unreadable);
}

Place::Place(std::string recorded, const FileIdentity& recordedFolder, TUnreachableFolders* known)
    : path(std::move(recorded)), folder(recordedFolder) {
  std::string leaf;
  const int fd = OpenRecordedFolder(path, leaf, hindrance, known, folder);
  if (fd < 0) return;  // Settled for a path where nothing of ours can be
  int unreadable = 0;
  stamp = StampAt(fd, leaf, unreadable);
  if (unreadable != 0) hindrance = {Outcome::Refused, unreadable};
  ::close(fd);
}

FileStamp Place::Look(bool& reached) const {
  const PlaceFolder at(path, folder);
  reached = at.Reached();
  return at.Look();
}

Hindrance Place::Remove() const {
  const PlaceFolder at(path, folder);
  if (!at.Reached()) return at.Failure();
  DiskStepAhead(DiskStep::Remove);
  if (::unlinkat(at.Fd(), at.Leaf().c_str(), 0) == 0) return {Outcome::Removed, 0};
  return RemovalFailure(errno);
}

}  // namespace platform::writer_journal
