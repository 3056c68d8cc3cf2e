// The writers' journals: kept only in a folder of the user's own, closed to others; no named
// temporary without a record; a journal whose paths cannot be reached now stays for later.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/files/tests/WriterJournalFolder.h"
#include "platform/core/LastError.h"
#include "platform/files/Lock.h"
#include "platform/files/SafeFileWrite.h"
#include "platform/files/WriterJournal.h"
#include "platform/files/tests/TempFolder.h"
#include "platform/text/CForm.h"
#include "tests/tools/InChild.h"

namespace fs = std::filesystem;
using platform::SafeFileWrite;
using vistrel_test::Contents;
using vistrel_test::ReadAll;
using vistrel_test::TempFolder;
using vistrel_tests::InChild;

namespace {

constexpr uid_t kOtherUser = 4242;
constexpr char kToken[] = ".vtmp-0123456789abcdef";

class WriterJournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_STATE_HOME", state_.Path().c_str(), 1);
    SafeFileWrite::NameEveryTemporary() = false;
  }
  void TearDown() override { SafeFileWrite::NameEveryTemporary() = false; }

  static bool Exited(int status, int code = 0) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

  TempFolder state_, files_;
};

// Another user's "vistrel/writers" (or one open to others) holds a journal naming the user's own
// temporary-named file: the clean-up reads nothing there and removes nothing, and a writer keeps
// no journal there (its write needing a named temporary fails, the old file kept whole).
TEST_F(WriterJournalTest, AJournalFolderNotTheUsersOwnIsNeitherReadNorUsed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
  const struct {
    const char* what;
    uid_t stateOwner, writersOwner;
    mode_t writersMode;
  } cases[] = {
      {"another user's folders, open to all", kOtherUser, kOtherUser, 0777},
      {"own state folder, another user's writers", ::geteuid(), kOtherUser, 0700},
      {"own folders, writers open to all", ::geteuid(), ::geteuid(), 0777},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder state, files;
    ::setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
    const std::string writers = state.MakeFolder("vistrel/writers");
    const std::string users = files.Write(std::string(".DICOMDIR") + kToken, "the user's file");
    files.Write("DICOMDIR", "old");
    const std::string journal = writers + "/fedcba9876543210.journal";
    {
      std::ofstream out(journal, std::ios::binary);
      out << "+" << fs::canonical(users).string() << '\0';
    }
    ASSERT_EQ(::chown(journal.c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(::chown(writers.c_str(), c.writersOwner, c.writersOwner), 0);
    ASSERT_EQ(::chmod(writers.c_str(), c.writersMode), 0);
    ASSERT_EQ(::chown((state / "vistrel").c_str(), c.stateOwner, c.stateOwner), 0);
    ASSERT_EQ(::chmod((state / "vistrel").c_str(), c.stateOwner == ::geteuid() ? 0700 : 0777), 0);

    EXPECT_TRUE(Exited(InChild([] { return platform::RemoveEndedWritersTemporaries(); })));
    EXPECT_EQ(ReadAll(users), "the user's file");
    const int status = InChild([&] {
      for (const bool named : {false, true}) {
        SafeFileWrite::NameEveryTemporary() = named;
        if (platform::WriteFileSafely(files / "DICOMDIR", "new")) return 1;
      }
      return 0;
    });
    EXPECT_TRUE(Exited(status)) << status;
    EXPECT_EQ(Contents(files.Path()), (std::map<std::string, std::string>{
                                          {std::string(".DICOMDIR") + kToken, "the user's file"}, {"DICOMDIR", "old"}}));
    EXPECT_EQ(Contents(writers).size(), 1u) << "no journal of ours in that folder";
  }
}

// Without a usable state folder no named temporary is made: the write fails and keeps the old
// file; a writer killed while it would have held one leaves nothing. A write that needs no name
// (a new file, linked to its name once whole) still succeeds.
TEST_F(WriterJournalTest, NoNamedTemporaryIsMadeThatCannotBeRecorded) {
  const std::string notAFolder = state_.Write("a-file", "");
  ::setenv("XDG_STATE_HOME", notAFolder.c_str(), 1);
  files_.Write("target", "old");
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named" : "unnamed");
    InChild([&] {
      SafeFileWrite::NameEveryTemporary() = named;
      SafeFileWrite writer(files_ / "target");
      if (writer.CreateClosed() && writer.Write("new", 3)) {
        writer.Close();  // a batch's temporary takes its name here
        ::kill(::getpid(), SIGKILL);
      }
      return 0;
    });
    for (const auto& [name, content] : Contents(files_.Path()))
      EXPECT_TRUE(name == "target" || name == "fresh") << name << " left by the killed writer";
    const int status = InChild([&] {
      SafeFileWrite::NameEveryTemporary() = named;
      if (platform::WriteFileSafely(files_ / "target", "new")) return 1;
      if (!named && !platform::WriteFileSafely(files_ / "fresh", "made", nullptr, SafeFileWrite::Existing::NeverReplace))
        return 2;
      return 0;
    });
    EXPECT_TRUE(Exited(status)) << status;
  }
  EXPECT_EQ(Contents(files_.Path()), (std::map<std::string, std::string>{{"target", "old"}, {"fresh", "made"}}));
}

// Without a usable state folder a write that needs a named temporary fails, and says why: the
// writers' folder that cannot be had and the system's reason, not the file written, whose
// folder may be written.
TEST_F(WriterJournalTest, AWriteWithoutARecordNamesTheStateFolder) {
  const std::string notAFolder = state_.Write("a-file", "");
  ::setenv("XDG_STATE_HOME", notAFolder.c_str(), 1);
  const std::string target = files_.Write("Vistrel.ini", "old");
  const int status = InChild([&] {
    platform::FileFailure failure;
    if (platform::WriteFileSafely(target, "new", &failure)) return 1;
    const std::string expected = "The record of files being written cannot be kept in \"" + notAFolder +
                                 "/vistrel/writers\": " + platform::ErrorTextC(ENOTDIR) + ".";
    return failure.Text() == expected && failure.code == platform::GetLastError() ? 0 : 2;
  });
  EXPECT_TRUE(Exited(status)) << status;
  EXPECT_EQ(ReadAll(target), "old");
}

// A killed writer's temporary on a disk that is then unmounted (its folder moved away here): the
// clean-up keeps the journal; once the disk is back, the next clean-up removes the temporary.
TEST_F(WriterJournalTest, AJournalWhosePathsCannotBeReachedIsKeptForALaterCleanUp) {
  files_.Write("disk/set/DICOMDIR", "old");
  const int status = InChild([&] {
    SafeFileWrite::NameEveryTemporary() = true;
    SafeFileWrite writer(files_ / "disk/set/DICOMDIR");
    if (writer.CreateClosed() && writer.Write("new", 3)) ::kill(::getpid(), SIGKILL);
    return 1;
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  ASSERT_EQ(Contents(files_.Path()).size(), 2u) << "the temporary beside the DICOMDIR";
  fs::rename(files_ / "disk", files_ / "elsewhere");  // unmounted

  EXPECT_EQ(platform::RemoveEndedWritersTemporaries(), 0);
  EXPECT_EQ(Contents(platform::WriterJournalFolder()).size(), 1u) << "the journal is kept";
  EXPECT_EQ(platform::RemoveEndedWritersTemporaries(), 0);

  fs::rename(files_ / "elsewhere", files_ / "disk");  // mounted again
  EXPECT_EQ(platform::RemoveEndedWritersTemporaries(), 1);
  EXPECT_EQ(Contents(files_.Path()), (std::map<std::string, std::string>{{"disk/set/DICOMDIR", "old"}}));
  EXPECT_TRUE(fs::is_empty(platform::WriterJournalFolder()));
}

// Killed writers in a folder that is then out of reach ("set") and in one whose name starts
// alike ("set2"): each journal of the folder out of reach is kept, though the clean-up looks
// at that folder once; the other folder's temporary goes. Back in reach, every one goes.
TEST_F(WriterJournalTest, JournalsInAFolderOutOfReachAreKeptAndTheOthersSettled) {
  const auto killedWriter = [&](const std::string& name) {
    files_.Write(name, "old");
    const int status = InChild([&] {
      SafeFileWrite::NameEveryTemporary() = true;
      SafeFileWrite writer(files_ / name);
      if (writer.CreateClosed() && writer.Write("new", 3)) ::kill(::getpid(), SIGKILL);
      return 1;
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
  };
  for (const char* name : {"disk/set/A", "disk/set/B", "disk/set2/C", "disk/set/deeper/D"}) {
    SCOPED_TRACE(name);
    killedWriter(name);
  }
  ASSERT_EQ(Contents(platform::WriterJournalFolder()).size(), 4u);
  fs::rename(files_ / "disk/set", files_ / "elsewhere");  // unmounted

  EXPECT_EQ(platform::RemoveEndedWritersTemporaries(), 1);
  EXPECT_EQ(Contents(platform::WriterJournalFolder()).size(), 3u) << "the journals of \"set\" are kept";
  EXPECT_EQ(Contents(files_.Path() + "/disk"), (std::map<std::string, std::string>{{"set2/C", "old"}}));

  fs::rename(files_ / "elsewhere", files_ / "disk/set");  // mounted again
  EXPECT_EQ(platform::RemoveEndedWritersTemporaries(), 3);
  EXPECT_EQ(Contents(files_.Path() + "/disk"),
            (std::map<std::string, std::string>{
                {"set/A", "old"}, {"set/B", "old"}, {"set/deeper/D", "old"}, {"set2/C", "old"}}));
  EXPECT_TRUE(fs::is_empty(platform::WriterJournalFolder()));
}

// A journal whose writer still runs is left alone: its writer holds its lock, or, a writer of an
// earlier version, a flock of it. One nobody holds is a dead writer's: its temporary goes.
TEST_F(WriterJournalTest, AJournalHeldByARunningWriterIsLeftAlone) {
  const std::string writers = state_.MakeFolder("vistrel/writers");
  ASSERT_EQ(::chmod((state_ / "vistrel").c_str(), 0700), 0);
  ASSERT_EQ(::chmod(writers.c_str(), 0700), 0);
  enum class Hold { Lock, Flock, Nobody };
  const struct {
    const char* what;
    Hold hold;
    bool removed;
  } cases[] = {
      {"held with its lock", Hold::Lock, false},
      {"held with flock, as an earlier version does", Hold::Flock, false},
      {"held by nobody", Hold::Nobody, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string temporary = files_.Write(std::string(".DICOMDIR") + kToken, "a writer's temporary");
    const std::string journal = writers + "/0123456789abcdef.journal";
    {
      std::ofstream out(journal, std::ios::binary);
      out << "+" << fs::canonical(temporary).string() << '\0';
    }
    const int held = c.hold == Hold::Nobody ? -1 : ::open(journal.c_str(), O_RDWR | O_CLOEXEC);
    platform::Lock lock;
    if (c.hold == Hold::Lock) {
      lock = platform::Lock::Descriptor(held, platform::Lock::Mode::Exclusive, 0, journal);
      ASSERT_TRUE(lock.Held()) << lock.Failure().Text();
    }
    if (c.hold == Hold::Flock) {
      ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    }
    EXPECT_EQ(platform::RemoveEndedWritersTemporaries(), c.removed ? 1 : 0);
    EXPECT_EQ(fs::exists(temporary), !c.removed);
    EXPECT_EQ(fs::exists(journal), !c.removed);
    lock = platform::Lock();
    if (held >= 0) ::close(held);
    fs::remove(journal);
    fs::remove(temporary);
  }
}

// A running writer's journal is held for the clean-up of an earlier version too, which takes a
// journal whose flock it can get for an ended writer's and removes its temporaries: the writer
// holds the flock as well as its lock while it writes.
TEST_F(WriterJournalTest, ARunningWritersJournalIsHeldForAnEarlierVersionsCleanUp) {
  files_.Write("DICOMDIR", "old");
  const int status = InChild([&] {
    SafeFileWrite::NameEveryTemporary() = true;
    SafeFileWrite writer(files_ / "DICOMDIR");
    if (!writer.CreateClosed() || !writer.Write("new", 3)) return 1;
    int journals = 0;
    for (const auto& entry : fs::directory_iterator(platform::WriterJournalFolder())) {
      ++journals;
      const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return 2;
      // What that clean-up tries before it reads the journal.
      const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
      ::close(fd);
      if (taken) return 3;
    }
    if (journals != 1) return 4;
    return writer.Commit() ? 0 : 5;
  });
  EXPECT_TRUE(Exited(status)) << status;
  EXPECT_EQ(Contents(files_.Path()), (std::map<std::string, std::string>{{"DICOMDIR", "new"}}));
}

}  // namespace

namespace {

// A journal of an ended writer, written as the bytes given, in the user's journal folder.
std::string EndedJournal(const std::string& token, const std::string& bytes) {
  const std::string writers = platform::WriterJournalFolder();
  fs::create_directories(writers);
  fs::permissions(fs::path(writers).parent_path(), fs::perms::owner_all, fs::perm_options::replace);
  fs::permissions(writers, fs::perms::owner_all, fs::perm_options::replace);
  const std::string path = writers + "/" + token + ".journal";
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string StampText(const std::string& path) {
  const platform::FileStamp s = platform::PlainFileStamp(path);
  return std::to_string(s.Identity.Device) + ":" + std::to_string(s.Identity.Inode) + ":" + std::to_string(s.Size) +
         ":" + std::to_string(s.Modified);
}

}  // namespace

// A journal with a record that does not read (a number of 21 digits, a kind no writer writes, a
// batch of an earlier version): the clean-up neither crashes nor touches what it names; the
// journal is set aside and the user told once, naming it.
TEST_F(WriterJournalTest, AJournalThatDoesNotReadIsSetAsideAndToldOnce) {
  using namespace std::string_literals;
  const std::string temporary = fs::canonical(files_.Write(std::string(".IM1") + kToken, "a writer's temporary"));
  const std::string target = fs::canonical(files_.Write("IM1", "the image"));
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"a device of 21 digits",
       "+" + temporary + '\0' + "B/set\0" "1\0" "0\0" "1\0"s + target + '\0' + temporary + '\0' +
           "999999999999999999999:1:1:1:1\0" "1:1:1:1:1\0"s},
      {"an identity of 41 digits, as the earlier form wrote it",
       "+" + temporary + '\0' + "X/set\0" "1\0"s + target + '\0' + temporary + '\0' + std::string(20, '9') + ":" +
           std::string(20, '9') + '\0' + "1:1\0"s},
      {"a kind no writer writes", "+" + temporary + '\0' + "Q\0"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string journal = EndedJournal("0123456789abcdef", c.bytes);
    EXPECT_TRUE(Exited(InChild([] { return platform::RemoveEndedWritersTemporaries(); }))) << "no crash";
    EXPECT_EQ(ReadAll(temporary), "a writer's temporary");
    EXPECT_EQ(ReadAll(target), "the image");
    EXPECT_FALSE(fs::exists(journal));
    const std::string setAside = platform::WriterJournalFolder() + "/0123456789abcdef.unreadable";
    EXPECT_EQ(ReadAll(setAside), c.bytes) << "kept as it was";
    platform::RemoveEndedWritersTemporaries();
    const std::vector<std::string> told = platform::TakeWriterNotices();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(setAside), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("cannot be read"), std::string::npos) << told[0];
    fs::remove(setAside);
  }
}

// A batch record forged in the user's own journal names a file that is no temporary of ours as
// the old file of an exchange (with its true identity and stamp): nothing is removed.
TEST_F(WriterJournalTest, ABatchRecordNamingNoTemporaryRemovesNothing) {
  using namespace std::string_literals;
  const std::string victim = fs::canonical(files_.Write("victim.txt", "the user's file"));
  const std::string target = fs::canonical(files_.Write("other", "another file"));
  const platform::FileStamp v = platform::PlainFileStamp(victim);
  const std::string identity = std::to_string(v.Identity.Device) + ":" + std::to_string(v.Identity.Inode);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"of the earlier form", "+" + victim + '\0' + "X/set\0" "1\0"s + target + '\0' + victim + '\0' + identity + '\0' +
                                  identity + '\0'},
      {"of this form", "+" + victim + '\0' + "B/set\0" "1\0" "0\0" "1\0"s + target + '\0' + victim + '\0' +
                           StampText(victim) + '\0' + StampText(target) + '\0'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EndedJournal("fedcba9876543210", c.bytes);
    platform::RemoveEndedWritersTemporaries();
    EXPECT_EQ(ReadAll(victim), "the user's file");
    EXPECT_EQ(ReadAll(target), "another file");
    fs::remove(platform::WriterJournalFolder() + "/fedcba9876543210.unreadable");
    platform::TakeWriterNotices();
  }
}
