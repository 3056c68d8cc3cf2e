#include "platform/files/WriterJournal.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/files/Lock.h"
#include "platform/files/OwnFolders.h"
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

  // A batch's record: written whole in one go, read only when whole.
  bool RecordBatch(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ < 0 && !Open()) return false;
    return WriteAll(fd_, text);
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
    lock_ = Lock();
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
      // it: the lock counts only on a journal that still has its name. The journal is flocked
      // too: the clean-up of an earlier version of our programs, still running beside this one
      // in the same state folder, knows only flock, and would take a journal held with the lock
      // alone for an ended writer's and remove this process's temporaries while it writes them.
      struct stat st {};
      Lock lock = Lock::Descriptor(fd, Lock::Mode::Exclusive, 0, name, Lock::EarlierVersions::Flock);
      if (lock.Held() && ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
        fd_ = fd;
        lock_ = std::move(lock);
      } else {
        ::close(fd);
      }
    }
    ::close(folder);
    return fd_ >= 0;
  }

  std::mutex mutex_;
  int fd_ = -1;
  Lock lock_;
  std::size_t outstanding_ = 0;
};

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
  bool Covers(const std::vector<std::string>& parts, std::size_t count) const {
    std::string folder;
    for (std::size_t i = 0; i < count && !folders_.empty(); ++i) {
      folder += '/' + parts[i];
      if (folders_.count(folder)) return true;
    }
    return false;
  }
  void Add(const std::vector<std::string>& parts, std::size_t count) {
    std::string folder;
    for (std::size_t i = 0; i < count; ++i) folder += '/' + parts[i];
    folders_.insert(folder);
  }

 private:
  std::set<std::string> folders_;
};

// The folder of an absolute path, reached from the root folder one part at a time without
// following a symbolic link on the way, and the path's last part. -1 with `failure`: Settled
// for a path with "." or ".." parts or a link or file on the way (nothing of ours is there),
// Unreachable for any other failure (it may pass: a disk mounted again). `unreachable`, when
// given, holds the folders this clean-up already found out of reach and gets those it finds.
int OpenRecordedFolder(const std::string& path, std::string& leaf, Outcome& failure,
                       TUnreachableFolders* unreachable = nullptr) {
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

// The file of an absolute path, reached without following a symbolic link; removed when it is
// a regular file with a temporary's name (a link, a folder or anything else is left).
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

// ---- batches of exchanges: "X<label>\0<count>\0" and, for each exchange, "<target>\0<temporary>\0
// <new device>:<inode>\0<old device>:<inode>\0".

struct Exchange {
  std::string target, temporary;
  FileIdentity made, old;
};
struct Batch {
  std::string label;
  std::vector<Exchange> exchanges;
};
struct JournalContent {
  std::set<std::string> outstanding;
  std::vector<Batch> batches;
};

std::string IdentityText(const FileIdentity& id) { return std::to_string(id.Device) + ":" + std::to_string(id.Inode); }

bool ParseIdentity(const std::string& text, FileIdentity& id) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size() || text.size() > 41 ||
      text.find_first_not_of("0123456789:") != std::string::npos || text.find(':', colon + 1) != std::string::npos)
    return false;
  id.Device = std::stoull(text.substr(0, colon));
  id.Inode = std::stoull(text.substr(colon + 1));
  return true;
}

// What a journal's records leave outstanding, and its whole batches; a record cut short by a
// kill is ignored (a batch is recorded before its first exchange: none of it was made).
JournalContent ReadJournal(int fd) {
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
  JournalContent content;
  std::size_t at = 0;
  // The next field, up to its NUL; false when the bytes end first.
  auto field = [&](std::string& text) {
    const std::size_t end = bytes.find('\0', at);
    if (end == std::string::npos) return false;
    text = bytes.substr(at, end - at);
    at = end + 1;
    return true;
  };
  for (std::string first; at < bytes.size() && field(first);) {
    if (first.empty()) break;
    const char kind = first[0];
    const std::string rest = first.substr(1);
    if (kind == '+') {
      content.outstanding.insert(rest);
    } else if (kind == '-') {
      content.outstanding.erase(rest);
    } else if (kind == 'X') {
      Batch batch;
      batch.label = rest;
      std::string count;
      if (!field(count) || count.empty() || count.size() > 9 || count.find_first_not_of("0123456789") != std::string::npos)
        break;
      bool whole = true;
      for (unsigned long i = std::stoul(count); i > 0 && whole; --i) {
        Exchange exchange;
        std::string made, old;
        whole = field(exchange.target) && field(exchange.temporary) && field(made) && field(old) &&
                ParseIdentity(made, exchange.made) && ParseIdentity(old, exchange.old);
        if (whole) batch.exchanges.push_back(std::move(exchange));
      }
      if (!whole) break;
      content.batches.push_back(std::move(batch));
    } else {
      break;
    }
  }
  return content;
}

// A recorded path's entry, reached without following a link: its folder (-1 when out of reach
// or a link on the way) and the identity of the plain file at its name (unknown for none).
struct Place {
  int folder = -1;
  std::string leaf;
  FileIdentity id;
  bool unreachable = false;

  explicit Place(const std::string& path, TUnreachableFolders* known = nullptr) {
    Outcome failure;
    folder = OpenRecordedFolder(path, leaf, failure, known);
    if (folder < 0) {
      unreachable = failure == Outcome::Unreachable;
      return;
    }
    struct stat st {};
    if (::fstatat(folder, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISREG(st.st_mode)) id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    } else if (errno != ENOENT) {
      unreachable = true;
    }
  }
  ~Place() {
    if (folder >= 0) ::close(folder);
  }
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;
  bool Remove() const { return folder >= 0 && ::unlinkat(folder, leaf.c_str(), 0) == 0; }
};

void LeaveNotice(const std::string& text) {
  const std::string folder = UserStateSubfolder("notices");
  if (!folder.empty()) WriteRecord(folder, NewWriterTemporaryToken(), text);
}

// Settles an ended writer's batch whose temporaries are still outstanding (RecordWriterExchanges)
// and takes them out of `outstanding`: none of them is removed as a plain leftover. Unreachable,
// and nothing touched, while any of its paths cannot be reached.
Outcome SettleBatch(const Batch& batch, std::set<std::string>& outstanding, int& removed,
                    TUnreachableFolders& unreachable) {
  std::vector<const Exchange*> open;
  for (const Exchange& exchange : batch.exchanges)
    if (outstanding.count(exchange.temporary)) open.push_back(&exchange);
  if (open.empty()) return Outcome::Settled;
  std::vector<std::unique_ptr<Place>> targets, temporaries;
  for (const Exchange* exchange : open) {
    targets.push_back(std::make_unique<Place>(exchange->target, &unreachable));
    temporaries.push_back(std::make_unique<Place>(exchange->temporary, &unreachable));
    if (targets.back()->unreachable || temporaries.back()->unreachable) return Outcome::Unreachable;
  }
  for (const Exchange* exchange : open) outstanding.erase(exchange->temporary);
  std::size_t replaced = 0, left = 0;
  for (std::size_t i = 0; i < open.size(); ++i) replaced += targets[i]->id == open[i]->made;
  if (replaced == open.size()) {
    // Every target holds its new file: the save is complete once the old files go.
    for (std::size_t i = 0; i < open.size(); ++i)
      if (temporaries[i]->id.Known() && temporaries[i]->id == open[i]->old && temporaries[i]->Remove()) ++removed;
    LeaveNotice("A save into \"" + batch.label + "\" was cut short after it had replaced all of its files; it is complete now.");
    return Outcome::Settled;
  }
  // A mix: each target that holds its new file gets its old one back, and the new files go.
  for (std::size_t i = 0; i < open.size(); ++i) {
    const Place& target = *targets[i];
    const Place& temporary = *temporaries[i];
    if (target.id == open[i]->made && temporary.id.Known() && temporary.id == open[i]->old) {
      if (::renameat2(temporary.folder, temporary.leaf.c_str(), target.folder, target.leaf.c_str(), RENAME_EXCHANGE) == 0) {
        if (Place(open[i]->temporary).id == open[i]->made && temporary.Remove()) ++removed;
      } else {
        ++left;
      }
    } else if (temporary.id.Known() && temporary.id == open[i]->made) {
      if (temporary.Remove()) ++removed;
    } else {
      ++left;  // changed by another program since: left as it is
    }
  }
  if (replaced > 0)
    LeaveNotice("A save into \"" + batch.label + "\" was cut short after it had replaced " + std::to_string(replaced) +
                " of its " + std::to_string(batch.exchanges.size()) + " files; they were put back as they were before it" +
                (left == 0 ? std::string(".")
                           : "; " + std::to_string(left) + " files that had changed since were left as they are."));
  return Outcome::Settled;
}

}  // namespace

bool RecordWriterTemporary(const std::string& path) { return Journal::Instance().Record(path); }

bool RecordWriterExchanges(const std::string& label, const std::vector<WriterExchange>& batch) {
  std::string text = "X" + label + '\0' + std::to_string(batch.size()) + '\0';
  for (const WriterExchange& exchange : batch) {
    for (const std::string* path : {&label, &exchange.Target, &exchange.Temporary})
      if (path->find('\0') != std::string::npos) return false;
    text += exchange.Target + '\0' + exchange.Temporary + '\0' + IdentityText(exchange.New) + '\0' +
            IdentityText(exchange.Old) + '\0';
  }
  return Journal::Instance().RecordBatch(text);
}

std::vector<std::string> TakeWriterNotices() {
  std::vector<std::string> notices;
  const std::string folder = UserStateSubfolder("notices");
  if (folder.empty()) return notices;
  std::vector<std::string> names = RecordNames(folder);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::string text;
    // Given out by the one caller whose removal took it.
    if (!ReadRecord(folder, name, text) || !RemoveRecord(folder, name)) continue;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    notices.push_back(text);
  }
  return notices;
}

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
  TUnreachableFolders unreachableFolders;
  for (const std::string& name : journals) {
    const int fd = ::openat(folder, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    Lock held;
    // A running writer holds its journal's lock (a writer of an earlier version its flock); a
    // journal another clean-up removed meanwhile has no name left and was already dealt with.
    // Only the user's own journals are read.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_size <= kMaxJournalBytes &&
        (held = Lock::Descriptor(fd, Lock::Mode::Exclusive, 0, name, Lock::EarlierVersions::Flock)).Held() &&
        ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
      bool unreachable = false;
      JournalContent content = ReadJournal(fd);
      for (const Batch& batch : content.batches)
        if (SettleBatch(batch, content.outstanding, removed, unreachableFolders) == Outcome::Unreachable)
          unreachable = true;
      for (const std::string& path : content.outstanding) {
        const Outcome outcome = RemoveRecordedFile(path, unreachableFolders);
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
