#include "platform/files/WriterJournal.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/files/DiskSteps.h"
#include "platform/files/KilledBatchSettling.h"
#include "platform/files/Lock.h"
#include "platform/files/OwnFolders.h"
#include "platform/files/RecordedPlaces.h"
#include "platform/files/StateHome.h"
#include "platform/files/WriterJournalFormat.h"
#include "platform/files/WriterJournalParser.h"
#include "platform/files/WriterNotices.h"

namespace platform {

namespace {

using namespace writer_journal;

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
    DiskStepAhead(DiskStep::Record);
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

  bool Record(const std::string& path, FileFailure* failure) {
    std::lock_guard<std::mutex> lock(mutex_);
    if ((fd_ < 0 && !Open()) || !Append(TemporaryRecord(path))) {
      Refused(failure);
      return false;
    }
    ++outstanding_;
    return true;
  }

  // Whether records can be written: the journal is open, or opened now.
  bool Available(FileFailure* failure) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ >= 0 || Open()) return true;
    Refused(failure);
    return false;
  }

  // A batch's record: written whole in one go, read only when whole, and on the disk before
  // the batch's first exchange can be (one flush for all of its exchanges). Its number in the
  // journal, 0 when it cannot be written or flushed.
  uint64_t RecordBatch(Batch& batch) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ < 0 && !Open()) return 0;
    batch.serial = ++serials_;
    std::string text;
    return BatchRecord(batch, text) && Append(text) && Flush() ? batch.serial : 0;
  }

  // A record of a batch already recorded, flushed to the disk where the step it allows (the
  // removal of the batch's old files) must not be seen before it; false when it cannot be
  // written (or flushed).
  bool RecordOfBatch(const std::string& text, bool flush) {
    std::lock_guard<std::mutex> lock(mutex_);
    return fd_ >= 0 && Append(text) && (!flush || Flush());
  }

  void Forget(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ < 0 || outstanding_ == 0) return;
    --outstanding_;
    // Nothing outstanding: the journal is emptied instead of growing with every write.
    if (outstanding_ == 0) DiskStepAhead(DiskStep::Truncate);
    if (outstanding_ == 0 && ::ftruncate(fd_, 0) == 0) {
      cutShort_ = false;
      return;
    }
    Append(ForgottenRecord(path));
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
    cutShort_ = false;
    mutex_.unlock();
  }

  // Told as the writers' folder's failure: the file written and its folder may be fine.
  static void Refused(FileFailure* failure) {
    const int error = errno != 0 ? errno : EIO;
    const std::string home = UserStateHome();
    if (failure != nullptr)
      *failure = FileFailure::System(FileFailure::Kind::RecordRefused,
                                     (home.empty() ? std::string("~/.local/state") : home) + "/vistrel/writers", error);
  }

  // One record at the journal's end; one that cannot be written whole (a full state folder) is
  // cut off again, so that the records after it still read.
  // Where even that is refused, the journal ends with a record cut short, which is read as
  // one a kill cut (none of it counts), and no record follows it until the journal is emptied.
  bool Append(const std::string& text) {
    struct stat st {};
    if (cutShort_) {
      errno = EIO;
      return false;
    }
    if (::fstat(fd_, &st) != 0) return false;
    if (WriteAll(fd_, Framed(text))) return true;
    const int error = errno != 0 ? errno : EIO;
    DiskStepAhead(DiskStep::Truncate);
    cutShort_ = ::ftruncate(fd_, st.st_size) != 0;
    errno = error;
    return false;
  }

  // The journal's data on the disk (its size with it): what a record allows may follow.
  bool Flush() {
    DiskStepAhead(DiskStep::RecordFlush);
    return ::fdatasync(fd_) == 0 || errno == EINVAL;  // EINVAL: a file system that does not flush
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
    // The journal's name is on the disk before any record in it is relied on.
    if (fd_ >= 0) {
      DiskStepAhead(DiskStep::RecordFlush);
      ::fsync(folder);
    }
    ::close(folder);
    return fd_ >= 0;
  }

  std::mutex mutex_;
  int fd_ = -1;
  Lock lock_;
  std::size_t outstanding_ = 0;
  uint64_t serials_ = 0;  // the batches recorded
  bool cutShort_ = false;  // a record that could not be cut off ends the journal
};

// The bytes of a journal, read whole; false when they cannot be read now (a failed read is
// never taken for a journal with fewer records) or pass the limit.
bool ReadJournalBytes(int fd, std::string& bytes) {
  char buffer[65536];
  for (ssize_t n; (n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(bytes.size()))) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > static_cast<std::size_t>(kMaxJournalBytes)) return false;
  }
  return true;
}

// An ended writer's journal, held by this clean-up while it settles.
struct EndedJournal {
  std::string name;
  int fd = -1;
  Lock held;
  JournalContent content;
  bool keep = false;  // a path out of reach or refused, unread, or a notice not left: kept for a later clean-up
  bool torn = false;  // its end is not yet cut back to its last whole record

  std::string Token() const { return name.substr(0, name.size() - kJournalSuffixLength); }
  // Appends a record of this clean-up (it holds the journal's lock), in the journal's own form;
  // a torn end is cut back first, so that the record follows the last whole one. One that cannot
  // be written whole is cut off again. False when it is not there.
  bool Append(const std::string& text) {
    if (torn) {
      DiskStepAhead(DiskStep::Truncate);
      if (::ftruncate(fd, static_cast<off_t>(content.whole)) != 0) return false;
      torn = false;
    }
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0) return false;
    if (WriteAll(fd, content.framed ? Framed(text) : text)) return true;
    // Where that is refused too, the journal ends with a record cut short, as a kill leaves one.
    DiskStepAhead(DiskStep::Truncate);
    [[maybe_unused]] const bool cutOff = ::ftruncate(fd, end) == 0;
    return false;
  }
};

// A journal with a record that does not read: set aside whole under another name, which no
// clean-up reads, with nothing it names touched, and told once (the notice is left first, under
// a name of the journal's own, so that a clean-up killed in between does not tell it twice).
void SetAside(int folder, const EndedJournal& journal, const std::string& reason) {
  const std::string setAside = journal.Token() + kSetAsideSuffix;
  const std::string path = UserStateHome() + "/vistrel/writers/" + setAside;
  if (!LeaveWriterNotice(journal.Token() + "-unreadable", SetAsideNotice(path, reason))) return;
  ::renameat2(folder, journal.name.c_str(), folder, setAside.c_str(), RENAME_NOREPLACE);
}

}  // namespace

bool RecordWriterTemporary(const std::string& path, FileFailure* failure) {
  return Journal::Instance().Record(path, failure);
}

bool WriterJournalAvailable(FileFailure* failure) { return Journal::Instance().Available(failure); }

uint64_t RecordWriterExchanges(const std::string& label, const std::vector<WriterExchange>& batch) {
  Batch record;
  record.label = label;
  timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  record.madeAt = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
  for (const WriterExchange& exchange : batch) {
    Exchange& recorded = record.exchanges.emplace_back();
    recorded.target = exchange.Target;
    recorded.temporary = exchange.Temporary;
    recorded.made = exchange.New;
    recorded.old = exchange.Old;
    recorded.folder = exchange.Folder;
  }
  return Journal::Instance().RecordBatch(record);
}

bool RecordWriterExchangeMade(uint64_t serial, std::size_t index, const FileStamp& target, const FileStamp& temporary) {
  return Journal::Instance().RecordOfBatch(ExchangeMadeRecord(serial, index, target, temporary), false);
}

bool RecordWriterBatchDone(uint64_t serial) { return Journal::Instance().RecordOfBatch(DoneRecord(serial), true); }

bool RecordWriterBatchUndone(uint64_t serial) {
  return Journal::Instance().RecordOfBatch(UndoneRecord(serial), true);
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
  std::vector<EndedJournal> ended;
  for (const std::string& name : journals) {
    EndedJournal journal;
    journal.name = name;
    journal.fd = ::openat(folder, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (journal.fd < 0) continue;
    struct stat st {};
    // A running writer holds its journal's lock (a writer of an earlier version its flock); a
    // journal another clean-up removed meanwhile has no name left and was already dealt with.
    // Only the user's own journals are read.
    if (::fstat(journal.fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        (journal.held = Lock::Descriptor(journal.fd, Lock::Mode::Exclusive, 0, name, Lock::EarlierVersions::Flock))
            .Held() &&
        ::fstat(journal.fd, &st) == 0 && st.st_nlink > 0) {
      std::string bytes;
      if (st.st_size > kMaxJournalBytes) {
        SetAside(folder, journal, "it is larger than " + std::to_string(kMaxJournalBytes >> 20) + " MiB");
      } else if (!ReadJournalBytes(journal.fd, bytes)) {
        // Unread now: kept for a later clean-up.
      } else if (journal.content = ParseJournal(bytes); !journal.content.unreadable.empty()) {
        SetAside(folder, journal, journal.content.unreadable);
      } else {
        journal.torn = journal.content.whole < bytes.size();
        ended.push_back(std::move(journal));
        continue;
      }
    }
    ::close(journal.fd);
  }

  int removed = 0;
  TUnreachableFolders unreachableFolders;
  TPutBackFiles putBack;
  // The batches, the latest first: one made over the leftovers of another on the same files
  // (a second instance saving the folder after the first was killed) is undone before it.
  std::vector<std::pair<EndedJournal*, const Batch*>> batches;
  for (EndedJournal& journal : ended)
    for (const Batch& batch : journal.content.batches) batches.emplace_back(&journal, &batch);
  std::stable_sort(batches.begin(), batches.end(), [](const auto& a, const auto& b) {
    return a.second->madeAt != b.second->madeAt ? a.second->madeAt > b.second->madeAt : a.first->name > b.first->name;
  });
  for (auto& [journal, batch] : batches) {
    SettledBatch settled;
    const Outcome outcome =
        SettleBatch(*batch, journal->content.outstanding, removed, unreachableFolders, putBack, settled);
    if (Waits(outcome)) {
      journal->keep = true;
      // Told at every start while it waits (a folder out of reach, another folder or a link at
      // its place, a step refused), with what the user can do: the files were left as they
      // are, some of them new and some old, until the user makes it possible. A save told as
      // done waits silently: only its old files are left to remove.
      if (!batch->done)
        LeaveWriterNotice(journal->Token() + "-" + std::to_string(batch->serial) + "-waits", WaitingNotice(settled));
      continue;
    }
    // Told once: under a name of the batch's own, and recorded as told. A notice that cannot
    // be left now (a full state folder) keeps the journal for a later start to tell it; the
    // journal had gone without it, and the user was never told.
    if (settled.Tells() && !batch->told) {
      if (LeaveWriterNotice(journal->Token() + "-" + std::to_string(batch->serial), SettledBatchNotice(settled)))
        journal->Append(ToldRecord(batch->serial));
      else
        journal->keep = true;
    }
  }
  for (EndedJournal& journal : ended) {
    for (const std::string& path : journal.content.outstanding) {
      const Outcome outcome = RemoveRecordedFile(path, unreachableFolders);
      if (outcome == Outcome::Removed) ++removed;
      if (Waits(outcome)) journal.keep = true;
    }
    // A journal with a path out of reach stays, whole, for a later clean-up: the temporary
    // may be there once its disk is back.
    if (!journal.keep) {
      DiskStepAhead(DiskStep::Remove);
      ::unlinkat(folder, journal.name.c_str(), 0);
    }
    ::close(journal.fd);
  }
  ::close(folder);
  return removed;
}

}  // namespace platform
