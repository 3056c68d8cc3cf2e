#include "platform/files/Lock.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "platform/core/LastError.h"
#include "platform/files/OwnFolders.h"
#include "platform/files/tests/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using platform::Lock;

// A generous limit for a wait that is meant to end by the holder letting go.
constexpr uint32_t kLongWaitMs = 120000;

TEST(Lock, PresenceCountsEveryOtherHolder) {
  vistrel_test::TempFolder temp;
  ASSERT_TRUE(platform::MakeOwnFolder(temp / "runs"));
  const std::string path = temp / "runs/set.lock";
  const Lock first = Lock::File(path, Lock::Mode::Shared, 0);
  ASSERT_TRUE(first.Held());
  EXPECT_FALSE(first.OthersPresent());
  {
    const Lock second = Lock::File(path, Lock::Mode::Shared, 0);
    EXPECT_TRUE(first.OthersPresent());
    EXPECT_TRUE(second.OthersPresent());
  }
  EXPECT_FALSE(first.OthersPresent());
  const Lock elsewhere = Lock::File(temp / "runs/other.lock", Lock::Mode::Shared, 0);
  EXPECT_FALSE(elsewhere.OthersPresent());
  EXPECT_TRUE(Lock().OthersPresent()) << "a lock not held cannot tell: others are taken to be there";
}

TEST(Lock, AFolderLockExcludesAndNeverFollowsALink) {
  vistrel_test::TempFolder temp;
  fs::create_directory(temp / "set");
  fs::create_directory_symlink(temp / "set", temp / "link");
  const Lock held = Lock::Folder(temp / "set", 0);
  EXPECT_TRUE(held.Held());
  EXPECT_FALSE(held.OnLockFile());
  EXPECT_FALSE(Lock::Folder(temp / "set", 0).Held());
  EXPECT_FALSE(Lock::Folder(temp / "link", 0).Held());
  EXPECT_FALSE(fs::exists(temp / (std::string("set/") + platform::kFolderLockFile))) << "a folder that locks gets no lock file";
}

// A lock another holder keeps is given up once the wait is over, with a reason naming it; shared
// holders keep an exclusive one out and the other way round.
TEST(Lock, AWaitEndsWithAReasonWhenTheHolderKeepsIt) {
  vistrel_test::TempFolder temp;
  const std::string path = temp / "store.lock";
  struct Case {
    const char* name;
    Lock::Mode held, wanted;
  } cases[] = {
      {"exclusive held, exclusive wanted", Lock::Mode::Exclusive, Lock::Mode::Exclusive},
      {"shared held, exclusive wanted", Lock::Mode::Shared, Lock::Mode::Exclusive},
      {"exclusive held, shared wanted", Lock::Mode::Exclusive, Lock::Mode::Shared},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Lock holder = Lock::File(path, c.held, 0);
    ASSERT_TRUE(holder.Held());
    const Lock waiter = Lock::File(path, c.wanted, 100);
    EXPECT_FALSE(waiter.Held());
    EXPECT_EQ(platform::GetLastError(), platform::err::Timeout);
    EXPECT_EQ(waiter.Failure().code, platform::err::Timeout);
    EXPECT_NE(waiter.Failure().Text().find(path), std::string::npos) << waiter.Failure().Text();
    EXPECT_NE(waiter.Failure().Text().find("held by another program"), std::string::npos) << waiter.Failure().Text();
  }
  const Lock folderHolder = Lock::Folder(temp.Path(), 0);
  const Lock folderWaiter = Lock::Folder(temp.Path(), 100);
  EXPECT_FALSE(folderWaiter.Held());
  EXPECT_EQ(platform::GetLastError(), platform::err::Timeout);
  EXPECT_NE(folderWaiter.Failure().Text().find(temp.Path()), std::string::npos) << folderWaiter.Failure().Text();
}

// A lock let go during the wait is had then.
TEST(Lock, ALockLetGoDuringTheWaitIsHad) {
  vistrel_test::TempFolder temp;
  for (const bool folder : {false, true}) {
    SCOPED_TRACE(folder ? "folder" : "file");
    auto take = [&](uint32_t waitMs) {
      return folder ? Lock::Folder(temp.Path(), waitMs) : Lock::File(temp / "a.lock", Lock::Mode::Exclusive, waitMs);
    };
    Lock holder = take(0);
    ASSERT_TRUE(holder.Held());
    std::promise<void> waiting;
    auto waiter = std::async(std::launch::async, [&] {
      waiting.set_value();
      return take(kLongWaitMs).Held();
    });
    waiting.get_future().wait();
    holder = Lock();
    EXPECT_TRUE(waiter.get());
  }
}

// Nothing but a plain file is a lock file: a link at its name is not followed (nothing is made
// where it points), a FIFO is refused at once, never waited on, and a folder too.
TEST(Lock, ALockFileIsAPlainFileNeverFollowed) {
  vistrel_test::TempFolder temp;
  fs::create_symlink(temp / "elsewhere", temp / "link.lock");
  ASSERT_EQ(::mkfifo((temp / "fifo.lock").c_str(), 0600), 0);
  fs::create_directory(temp / "folder.lock");
  for (const char* name : {"link.lock", "fifo.lock", "folder.lock"}) {
    SCOPED_TRACE(name);
    for (const Lock::Mode mode : {Lock::Mode::Exclusive, Lock::Mode::Shared}) {
      const Lock lock = Lock::File(temp / name, mode, kLongWaitMs);
      EXPECT_FALSE(lock.Held());
      EXPECT_NE(lock.Failure().Text().find(temp / name), std::string::npos) << lock.Failure().Text();
    }
  }
  EXPECT_FALSE(fs::exists(temp / "elsewhere"));
}

int RefusedAsNfsDoes(int, int) {
  errno = EBADF;
  return -1;
}
int RefusedWithoutLocks(int, int) {
  errno = ENOLCK;
  return -1;
}

class FolderLockRefused {
 public:
  explicit FolderLockRefused(platform::lock_detail::FolderLockCall call) {
    platform::lock_detail::FolderLockCallSlot().store(call);
  }
  ~FolderLockRefused() { platform::lock_detail::FolderLockCallSlot().store(nullptr); }
};

// NFS locks no folder opened read-only (EBADF: only a file open for writing), nor, over NFS 4,
// any folder (ENOLCK). NFS cannot be mounted here: the folder's lock call stands for it, answering
// as NFS does. The folder is then locked through its lock file: the lock is had, keeps a second
// one out, and is let go with its object; the lock file is never followed when a link is put at
// its name.
TEST(Lock, AFolderWhoseFileSystemRefusesItsLockIsLockedThroughItsLockFile) {
  for (const auto call : {&RefusedAsNfsDoes, &RefusedWithoutLocks}) {
    SCOPED_TRACE(call == &RefusedAsNfsDoes ? "EBADF" : "ENOLCK");
    vistrel_test::TempFolder temp;
    fs::create_directory(temp / "set");
    const FolderLockRefused refused(call);
    {
      const Lock held = Lock::Folder(temp / "set", 0);
      ASSERT_TRUE(held.Held()) << held.Failure().Text();
      EXPECT_TRUE(held.OnLockFile());
      EXPECT_TRUE(fs::is_regular_file(temp / (std::string("set/") + platform::kFolderLockFile)));
      const Lock second = Lock::Folder(temp / "set/.", 100);
      EXPECT_FALSE(second.Held());
      EXPECT_EQ(platform::GetLastError(), platform::err::Timeout);
    }
    EXPECT_TRUE(Lock::Folder(temp / "set", 0).Held()) << "the lock goes with its object";

    fs::create_directory(temp / "linked");
    fs::create_symlink(temp / "target", temp / (std::string("linked/") + platform::kFolderLockFile));
    EXPECT_FALSE(Lock::Folder(temp / "linked", 0).Held());
    EXPECT_FALSE(fs::exists(temp / "target"));
  }
}

// Two users of a shared folder whose file system refuses the folder's lock: the first user's
// lock file is never removed, so it must let every user who may write in the folder lock it
// (group and others as the folder gives them write), also one an earlier version made 0600. Where
// the folder gives another user no write, that user is refused with the system's reason, never
// told that another program holds the lock. The other user is a child process that takes the
// unprivileged ids 65534 (nobody, nogroup).
TEST(Lock, AFolderLockFileIsSharedAsItsFolderIs) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
  constexpr uid_t kOther = 65534;
  constexpr gid_t kOtherGroup = 65534;
  const FolderLockRefused refused(&RefusedAsNfsDoes);
  const struct {
    const char* what;
    mode_t folderMode;
    gid_t folderGroup;
    bool earlierLockFile;  // a 0600 lock file of the first user is there before
    bool otherLocks;
  } cases[] = {
      {"open to all", 0777, 0, false, true},
      {"open to all, sticky", 01777, 0, false, true},
      {"open to its group, the other user in it", 0770, kOtherGroup, false, true},
      {"open to its group, setgid", 02770, kOtherGroup, false, true},
      {"open to all, a 0600 lock file made before", 0777, 0, true, true},
      {"written by its owner alone", 0755, 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vistrel_test::TempFolder temp;
    ASSERT_EQ(::chmod(temp.Path().c_str(), 0755), 0);
    const std::string set = temp.MakeFolder("set");
    ASSERT_EQ(::chown(set.c_str(), 0, c.folderGroup), 0);
    ASSERT_EQ(::chmod(set.c_str(), c.folderMode), 0);
    const std::string lockFile = set + "/" + platform::kFolderLockFile;
    if (c.earlierLockFile) {
      std::ofstream{lockFile};
      ASSERT_EQ(::chmod(lockFile.c_str(), 0600), 0);
    }
    const mode_t oldMask = ::umask(077);  // the most closed umask: the sharing is the folder's alone
    {
      const Lock first = Lock::Folder(set, 0);
      ASSERT_TRUE(first.Held()) << first.Failure().Text();
      ASSERT_TRUE(first.OnLockFile());
    }
    ::umask(oldMask);
    struct stat st {};
    ASSERT_EQ(::stat(lockFile.c_str(), &st), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherGroup) != 0 || ::setuid(kOther) != 0) ::_exit(10);
      const Lock second = Lock::Folder(set, 0);
      if (second.Held()) ::_exit(second.OnLockFile() ? 0 : 11);
      if (platform::GetLastError() == platform::err::Timeout) ::_exit(12);
      if (second.Failure().Text().find("Permission denied") == std::string::npos) ::_exit(13);
      ::_exit(20);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), c.otherLocks ? 0 : 20)
        << "lock file mode " << std::oct << (st.st_mode & 07777) << std::dec << ", group " << st.st_gid
        << "; 0: locked; 10: no second user; 11: not through the lock file; 12: refused as held by another; "
           "13: refused without the system's reason; 20: refused for want of access";
    if (!c.otherLocks) {
      EXPECT_EQ(st.st_mode & 077, 0u) << "nothing is opened that the folder does not open";
    }
  }
}

}  // namespace
