#include "platform/files/Lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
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
    EXPECT_NE(waiter.Failure().find(path), std::string::npos) << waiter.Failure();
    EXPECT_NE(waiter.Failure().find("held by another program"), std::string::npos) << waiter.Failure();
  }
  const Lock folderHolder = Lock::Folder(temp.Path(), 0);
  const Lock folderWaiter = Lock::Folder(temp.Path(), 100);
  EXPECT_FALSE(folderWaiter.Held());
  EXPECT_EQ(platform::GetLastError(), platform::err::Timeout);
  EXPECT_NE(folderWaiter.Failure().find(temp.Path()), std::string::npos) << folderWaiter.Failure();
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
      EXPECT_NE(lock.Failure().find(temp / name), std::string::npos) << lock.Failure();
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
      ASSERT_TRUE(held.Held()) << held.Failure();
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

}  // namespace
