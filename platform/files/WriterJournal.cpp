#include "platform/files/WriterJournal.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <vector>

#include "platform/files/StateHome.h"

namespace platform {

namespace {

constexpr char kTokenMark[] = ".vtmp-";
constexpr std::size_t kTokenMarkLength = sizeof kTokenMark - 1;
constexpr std::size_t kTokenLength = 16;
constexpr char kJournalSuffix[] = ".journal";
constexpr std::size_t kJournalSuffixLength = sizeof kJournalSuffix - 1;
// A journal larger than this is not read whole: it is no journal of ours.
constexpr off_t kMaxJournalBytes = 64 << 20;

bool EndsWith(const std::string& text, const char* suffix, std::size_t length) {
  return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

// A folder of the user's own, closed to everyone else (as every record folder of the program):
// no other user can have put a journal in it, nor read or remove ours.
bool IsOwnOpenFolder(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// Opens (and with `create` makes, 0700) "vistrel/writers" below the state home; the two folders
// of our own are opened without following a symbolic link, and used only when they are the
// user's own and closed to others (else EACCES). -1 with errno on failure.
int OpenJournalFolder(bool create) {
  const std::string home = UserStateHome();
  if (home.empty()) {
    errno = ENOENT;
    return -1;
  }
  if (create) {
    // The state home itself may be missing: its parts are made as `mkdir -p` makes them.
    for (std::size_t slash = home.find('/', 1); ; slash = home.find('/', slash + 1)) {
      const std::string part = slash == std::string::npos ? home : home.substr(0, slash);
      if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return -1;
      if (slash == std::string::npos) break;
    }
  }
  int fd = ::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (const char* part : {"vistrel", "writers"}) {
    if (fd < 0) return -1;
    if (create && ::mkdirat(fd, part, 0700) != 0 && errno != EEXIST) {
      const int error = errno;
      ::close(fd);
      errno = error;
      return -1;
    }
    int next = ::openat(fd, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int error = errno;
    if (next >= 0 && !IsOwnOpenFolder(next)) {
      ::close(next);
      next = -1;
      error = EACCES;
    }
    ::close(fd);
    errno = error;
    fd = next;
  }
  return fd;
}

bool WriteAll(int fd, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// This process's journal. Held open and locked from the first record to the process's end.
class Journal {
 public:
  static Journal& Instance() {
    static Journal* journal = new Journal;  // never destroyed: writers may run during exit
    return *journal;
  }

  bool Record(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ < 0 && !Open()) return false;
    if (!WriteAll(fd_, "+" + path + '\0')) return false;
    ++outstanding_;
    return true;
  }

  void Forget(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ < 0 || outstanding_ == 0) return;
    --outstanding_;
    // Nothing outstanding: the journal is emptied instead of growing with every write.
    if (outstanding_ == 0 && ::ftruncate(fd_, 0) == 0) return;
    WriteAll(fd_, "-" + path + '\0');
  }

 private:
  Journal() {
    pthread_atfork([] { Instance().mutex_.lock(); }, [] { Instance().mutex_.unlock(); }, [] { Instance().ForkedChild(); });
  }

  // The child of a fork shares the parent's journal and lock: it lets go of both and starts
  // its own on its first record, so that its leftovers are cleaned once it ends.
  void ForkedChild() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    outstanding_ = 0;
    mutex_.unlock();
  }

  bool Open() {
    const int folder = OpenJournalFolder(true);
    if (folder < 0) return false;
    for (int attempt = 0; attempt < 8 && fd_ < 0; ++attempt) {
      const std::string name = NewWriterTemporaryToken() + kJournalSuffix;
      const int fd = ::openat(folder, name.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd < 0) {
        if (errno == EEXIST) continue;
        break;
      }
      // A clean-up may have taken the new, unlocked journal for an ended writer's and removed
      // it: the lock counts only on a journal that still has its name.
      struct stat st {};
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
        fd_ = fd;
      } else {
        ::close(fd);
      }
    }
    ::close(folder);
    return fd_ >= 0;
  }

  std::mutex mutex_;
  int fd_ = -1;
  std::size_t outstanding_ = 0;
};

// What became of a recorded path at a clean-up.
enum class Outcome {
  Removed,      // the temporary was there and is removed
  Settled,      // nothing of ours is there (gone, a link, a folder, no temporary's name)
  Unreachable,  // its folder cannot be reached now (a disk unmounted, a folder out of reach)
};

// The file of an absolute path, reached from the root folder one part at a time without
// following a symbolic link on the way; removed when it is a regular file (a link, a folder or
// anything else is left). Paths with "." or ".." parts are refused.
Outcome RemoveRecordedFile(const std::string& path) {
  if (path.empty() || path[0] != '/') return Outcome::Settled;
  std::vector<std::string> parts;
  for (std::size_t start = 1; start <= path.size();) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    const std::string part = path.substr(start, slash - start);
    if (part.empty() || part == "." || part == "..") return Outcome::Settled;
    parts.push_back(part);
    start = slash + 1;
  }
  if (parts.empty() || !HasWriterTemporaryToken(parts.back())) return Outcome::Settled;
  int folder = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  int error = folder < 0 ? errno : 0;
  for (std::size_t i = 0; i + 1 < parts.size() && folder >= 0; ++i) {
    const int next = ::openat(folder, parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    error = next < 0 ? errno : 0;
    ::close(folder);
    folder = next;
  }
  // A link or a file on the way: nothing of ours is there. Any other failure may pass (a disk
  // mounted again): the path is kept for a later clean-up.
  if (folder < 0) return error == ELOOP || error == ENOTDIR ? Outcome::Settled : Outcome::Unreachable;
  struct stat st {};
  Outcome outcome = Outcome::Settled;
  if (::fstatat(folder, parts.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISREG(st.st_mode))
      outcome = ::unlinkat(folder, parts.back().c_str(), 0) == 0 ? Outcome::Removed
                : errno == ENOENT                                ? Outcome::Settled
                                                                 : Outcome::Unreachable;
  } else if (errno != ENOENT) {
    outcome = Outcome::Unreachable;
  }
  ::close(folder);
  return outcome;
}

// The paths a journal's records leave outstanding; a record cut short by a kill is ignored.
std::set<std::string> OutstandingPaths(int fd) {
  std::string bytes;
  char buffer[65536];
  for (ssize_t n; (n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(bytes.size()))) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > static_cast<std::size_t>(kMaxJournalBytes)) return {};
  }
  std::set<std::string> outstanding;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t end = bytes.find('\0', start);
    if (end == std::string::npos) break;
    const std::string path = bytes.substr(start + 1, end - start - 1);
    if (bytes[start] == '+') outstanding.insert(path);
    else if (bytes[start] == '-') outstanding.erase(path);
    start = end + 1;
  }
  return outstanding;
}

}  // namespace

std::string WriterJournalFolder() {
  const std::string home = UserStateHome();
  return home.empty() ? std::string() : home + "/vistrel/writers";
}

bool RecordWriterTemporary(const std::string& path) { return Journal::Instance().Record(path); }

void ForgetWriterTemporary(const std::string& path) { Journal::Instance().Forget(path); }

int RemoveEndedWritersTemporaries() {
  const int folder = OpenJournalFolder(false);
  if (folder < 0) return 0;
  std::vector<std::string> journals;
  if (const int listing = ::dup(folder); listing >= 0) {
    if (DIR* dir = ::fdopendir(listing)) {
      while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (EndsWith(name, kJournalSuffix, kJournalSuffixLength)) journals.push_back(name);
      }
      ::closedir(dir);
    } else {
      ::close(listing);
    }
  }
  int removed = 0;
  for (const std::string& name : journals) {
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    // A running writer holds its journal's lock; a journal another clean-up removed meanwhile
    // has no name left and was already dealt with. Only the user's own journals are read.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_size <= kMaxJournalBytes &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
      bool unreachable = false;
      for (const std::string& path : OutstandingPaths(fd)) {
        const Outcome outcome = RemoveRecordedFile(path);
        if (outcome == Outcome::Removed) ++removed;
        if (outcome == Outcome::Unreachable) unreachable = true;
      }
      // A journal with a path out of reach stays, whole, for a later clean-up: the temporary
      // may be there once its disk is back.
      if (!unreachable) ::unlinkat(folder, name.c_str(), 0);
    }
    ::close(fd);
  }
  ::close(folder);
  return removed;
}

bool HasWriterTemporaryToken(const std::string& fileName) {
  if (fileName.size() < kTokenMarkLength + kTokenLength) return false;
  const std::size_t mark = fileName.size() - kTokenLength - kTokenMarkLength;
  if (fileName.compare(mark, kTokenMarkLength, kTokenMark) != 0) return false;
  for (std::size_t i = mark + kTokenMarkLength; i < fileName.size(); ++i) {
    const char c = fileName[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string NewWriterTemporaryToken() {
  unsigned char bytes[kTokenLength / 2];
  for (std::size_t got = 0; got < sizeof bytes;) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
    else if (errno != EINTR) std::abort();  // no randomness: a guessable name is worse than none
  }
  static const char kHex[] = "0123456789abcdef";
  std::string token;
  for (const unsigned char b : bytes) {
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

}  // namespace platform
