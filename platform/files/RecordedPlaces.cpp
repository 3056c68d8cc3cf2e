#include "platform/files/RecordedPlaces.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/files/WriterJournal.h"

namespace platform::writer_journal {

bool TUnreachableFolders::Covers(const std::vector<std::string>& parts, std::size_t count) const {
  std::string folder;
  for (std::size_t i = 0; i < count && !folders_.empty(); ++i) {
    folder += '/' + parts[i];
    if (folders_.count(folder)) return true;
  }
  return false;
}

void TUnreachableFolders::Add(const std::vector<std::string>& parts, std::size_t count) {
  std::string folder;
  for (std::size_t i = 0; i < count; ++i) folder += '/' + parts[i];
  folders_.insert(folder);
}

int OpenRecordedFolder(const std::string& path, std::string& leaf, Outcome& failure,
                       TUnreachableFolders* unreachable) {
  failure = Outcome::Settled;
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
  if (unreachable && unreachable->Covers(parts, parts.size() - 1)) {
    failure = Outcome::Unreachable;
    return -1;
  }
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
    failure = error == ELOOP || error == ENOTDIR ? Outcome::Settled : Outcome::Unreachable;
    // Noted is the folder that did not open, never for want of descriptors (which says nothing
    // of the folder).
    if (failure == Outcome::Unreachable && unreachable && rootOpened && error != ENFILE && error != EMFILE)
      unreachable->Add(parts, reached + 1);
    return -1;
  }
  leaf = parts.back();
  return folder;
}

Outcome RemoveRecordedFile(const std::string& path, TUnreachableFolders& unreachable) {
  if (!HasWriterTemporaryToken(path.substr(path.find_last_of('/') + 1))) return Outcome::Settled;
  std::string leaf;
  Outcome failure;
  const int folder = OpenRecordedFolder(path, leaf, failure, &unreachable);
  if (folder < 0) return failure;
  struct stat st {};
  Outcome outcome = Outcome::Settled;
  if (::fstatat(folder, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISREG(st.st_mode))
      outcome = ::unlinkat(folder, leaf.c_str(), 0) == 0 ? Outcome::Removed
                : errno == ENOENT                       ? Outcome::Settled
                                                        : Outcome::Unreachable;
  } else if (errno != ENOENT) {
    outcome = Outcome::Unreachable;
  }
  ::close(folder);
  return outcome;
}

namespace {
// The stamp of the plain file at `leaf`; unknown for nothing there, or anything else.
FileStamp StampAt(int folder, const std::string& leaf, bool& unreadable) {
  struct stat st {};
  unreadable = false;
  if (::fstatat(folder, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    unreadable = errno != ENOENT;
    return {};
  }
  if (!S_ISREG(st.st_mode)) return {};
  FileStamp stamp;
  stamp.Identity = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  stamp.Size = static_cast<uint64_t>(st.st_size);
  stamp.Modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp.Changed = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return stamp;
}
}  // namespace

PlaceFolder::PlaceFolder(const std::string& path) {
  Outcome failure;
  fd_ = OpenRecordedFolder(path, leaf_, failure);
}

PlaceFolder::~PlaceFolder() {
  if (fd_ >= 0) ::close(fd_);
}

FileStamp PlaceFolder::Look() const {
  bool unreadable = false;
  return fd_ < 0 ? FileStamp{} : StampAt(fd_, leaf_, unreadable);
}

Place::Place(std::string recorded, TUnreachableFolders* known) : path(std::move(recorded)) {
  Outcome failure;
  std::string leaf;
  const int folder = OpenRecordedFolder(path, leaf, failure, known);
  if (folder < 0) {
    unreachable = failure == Outcome::Unreachable;
    return;
  }
  stamp = StampAt(folder, leaf, unreachable);
  ::close(folder);
}

FileStamp Place::Look(bool& reached) const {
  const PlaceFolder folder(path);
  reached = folder.Reached();
  return folder.Look();
}

Outcome Place::Remove() const {
  const PlaceFolder folder(path);
  if (!folder.Reached()) return Outcome::Unreachable;
  return ::unlinkat(folder.Fd(), folder.Leaf().c_str(), 0) == 0 ? Outcome::Removed : Outcome::Settled;
}

}  // namespace platform::writer_journal
