// The one home of writing a file and of removing what killed writers left: user files named
// like any temporary our programs ever made survive every write and every clean-up, links are
// never followed, a killed writer leaves nothing after the clean-up, and a failed write keeps
// the old file byte for byte with the system's reason.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/files/tests/WriterJournalFolder.h"
#include "platform/core/LastError.h"
#include "platform/files/SafeFileWrite.h"
#include "platform/files/WriterJournal.h"
#include "platform/files/tests/TempFolder.h"
#include "platform/text/CForm.h"
#include "tests/tools/InChild.h"

namespace fs = std::filesystem;
using platform::SafeFileWrite;
using vistrel_test::ReadAll;
using vistrel_test::TempFolder;
using vistrel_tests::InChild;

namespace {

// Files a user may keep beside any target: named like every temporary our writers made, of
// this naming and earlier ones, with process ids of ended and running processes.
const std::map<std::string, std::string> kUserFiles = {
    {".x.123.1.part", "user 1"},
    {".vt.123.1.part", "user 2"},
    {"a.pdf.99.part", "user 3"},
    {"report.pdf.part", "user 4"},
    {".notes.txt.99999.1.part", "user 5"},
    {".holiday.jpg.4000000.1.part", "user 6"},
    {".target.vtmp-0123456789abcdef", "user 7"},
    {".vtmp-fedcba9876543210", "user 8"},
    {"target.new", "user 9"},
    {"target.~tmp1", "user 10"},
    {".target." + std::to_string(getpid()) + ".1.part", "user 11"},
};

std::map<std::string, std::string> Contents(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder))
    files[entry.path().filename().string()] =
        entry.is_symlink() ? "-> " + fs::read_symlink(entry.path()).string() : ReadAll(entry.path().string());
  return files;
}

// Each test keeps the writers' journals in a state folder of its own.
class SafeFileWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_STATE_HOME", state_.Path().c_str(), 1);
    SafeFileWrite::NameEveryTemporary() = false;
  }
  void TearDown() override { SafeFileWrite::NameEveryTemporary() = false; }


  TempFolder state_, files_;
};

TEST_F(SafeFileWriteTest, UserFilesNamedLikeTemporariesSurviveEveryWriteAndCleanUp) {
  struct Case {
    const char* name;
    bool named;  // as on a file system without O_TMPFILE
    SafeFileWrite::Existing existing;
    bool targetThere;
  };
  const Case cases[] = {
      {"unnamed replace", false, SafeFileWrite::Existing::Replace, true},
      {"unnamed new", false, SafeFileWrite::Existing::NeverReplace, false},
      {"named replace", true, SafeFileWrite::Existing::Replace, true},
      {"named new", true, SafeFileWrite::Existing::NeverReplace, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    for (const auto& [name, content] : kUserFiles) folder.Write(name, content);
    if (c.targetThere) folder.Write("target", "old");
    SafeFileWrite::NameEveryTemporary() = c.named;
    platform::FileFailure failure;
    ASSERT_TRUE(platform::WriteFileSafely(folder / "target", "new", &failure, c.existing)) << failure.Text();
    // A killed writer's journal is cleaned too; another writer's files are none of its business.
    InChild([&] {
      SafeFileWrite writer(folder / "target");
      if (writer.Create() != platform::kInvalidFileHandle && writer.Write("half", 4)) writer.Close();
      ::kill(::getpid(), SIGKILL);
      return 1;
    });
    platform::RemoveEndedWritersTemporaries();
    std::map<std::string, std::string> expected = kUserFiles;
    expected["target"] = "new";
    EXPECT_EQ(Contents(folder.Path()), expected);
  }
}

TEST_F(SafeFileWriteTest, NeverReplaceKeepsWhatIsThereAndMayTakeTheNextName) {
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named" : "unnamed");
    SafeFileWrite::NameEveryTemporary() = named;
    TempFolder folder;
    folder.Write("a.pdf", "earlier");
    fs::create_symlink(folder / "elsewhere", folder / "a-2.pdf");  // dangling: still a name
    SafeFileWrite pdf(folder / "a.pdf", SafeFileWrite::Existing::NeverReplace);
    ASSERT_NE(pdf.Create(), platform::kInvalidFileHandle);
    ASSERT_TRUE(pdf.Write("document", 8));
    EXPECT_FALSE(pdf.Commit());
    EXPECT_EQ(platform::GetLastError(), platform::err::FileExists);
    ASSERT_TRUE(pdf.Retarget(folder / "a-2.pdf"));
    EXPECT_FALSE(pdf.Commit());
    EXPECT_FALSE(pdf.Retarget(files_ / "a-3.pdf"));  // another folder
    ASSERT_TRUE(pdf.Retarget(folder / "a-3.pdf"));
    EXPECT_TRUE(pdf.Commit());
    EXPECT_EQ(Contents(folder.Path()), (std::map<std::string, std::string>{
                                           {"a.pdf", "earlier"},
                                           {"a-2.pdf", "-> " + (folder / "elsewhere")},
                                           {"a-3.pdf", "document"}}));
    EXPECT_FALSE(fs::exists(folder / "elsewhere"));
  }
}

TEST_F(SafeFileWriteTest, ALinkAtTheTargetIsReplacedNeverWrittenThrough) {
  TempFolder folder;
  folder.Write("kept", "link target");
  fs::create_symlink(folder / "kept", folder / "target");
  ASSERT_TRUE(platform::WriteFileSafely(folder / "target", "new"));
  EXPECT_FALSE(fs::is_symlink(folder / "target"));
  EXPECT_EQ(ReadAll(folder / "target"), "new");
  EXPECT_EQ(ReadAll(folder / "kept"), "link target");
}

// A writer killed between any two of its steps leaves no partial file under the target's name,
// and after the clean-up nothing of it at all.
TEST_F(SafeFileWriteTest, AKilledWriterLeavesNothingAfterTheCleanUp) {
  enum Step { kCreated, kWritten, kNamedForABatch, kSwappedKeepingOld, kCommitted };
  for (const bool named : {false, true}) {
    for (int step = kCreated; step <= kCommitted; ++step) {
      SCOPED_TRACE(std::string(named ? "named " : "unnamed ") + std::to_string(step));
      TempFolder folder;
      for (const auto& [name, content] : kUserFiles) folder.Write(name, content);
      folder.Write("target", "old");
      SafeFileWrite::NameEveryTemporary() = named;
      const int status = InChild([&] {
        SafeFileWrite writer(folder / "target");
        auto stop = [&](int at) {
          if (at == step) ::kill(::getpid(), SIGKILL);
        };
        if (writer.Create() == platform::kInvalidFileHandle) return 1;
        stop(kCreated);
        if (!writer.Write("new", 3)) return 1;
        stop(kWritten);
        writer.Close();
        stop(kNamedForABatch);
        if (!writer.PublishKeepingOld()) return 1;
        stop(kSwappedKeepingOld);
        writer.Discard();
        return 0;
      });
      if (step != kCommitted) {
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
      }
      const std::string now = ReadAll(folder / "target");
      EXPECT_TRUE(now == "old" || now == "new") << now;
      platform::RemoveEndedWritersTemporaries();
      std::map<std::string, std::string> expected = kUserFiles;
      expected["target"] = step >= kSwappedKeepingOld ? "new" : "old";
      EXPECT_EQ(Contents(folder.Path()), expected);
    }
  }
}

// The clean-up takes a path only from an ended writer's journal, reaches it without following
// a link, and removes only a regular file with a temporary's name. A folder link on the way is
// no sign that nothing of ours is left (the folder may have moved, the link left at its name):
// that path is out of reach, and its journal stays for a later clean-up.
TEST_F(SafeFileWriteTest, CleanUpFollowsNoLinkAndRemovesOnlyRecordedTemporaries) {
  TempFolder folder, elsewhere;
  const std::string token = ".vtmp-00112233445566ff";
  elsewhere.Write("f" + token, "behind a folder link");
  elsewhere.Write("g", "behind a file link");
  folder.Write("plain", "recorded, but no temporary's name");
  folder.Write("t" + token, "a leftover");
  folder.Write("u" + token, "never recorded");
  fs::create_symlink(elsewhere.Path(), folder / "linked");
  fs::create_symlink(elsewhere / "g", folder / ("l" + token));
  fs::create_directory(folder / ("d" + token));
  const std::string resolved = fs::canonical(folder.Path()).string();
  InChild([&] {
    for (const std::string& name : {std::string("plain"), "t" + token, "l" + token, "d" + token, "linked/f" + token, "../" + token})
      if (!platform::RecordWriterTemporary(resolved + "/" + name)) return 1;
    return 0;
  });
  EXPECT_EQ(platform::RemoveEndedWritersTemporaries(), 1);
  EXPECT_FALSE(fs::exists(folder / ("t" + token)));
  EXPECT_EQ(ReadAll(folder / "plain"), "recorded, but no temporary's name");
  EXPECT_EQ(ReadAll(folder / ("u" + token)), "never recorded");
  EXPECT_TRUE(fs::is_symlink(folder / ("l" + token)));
  EXPECT_EQ(ReadAll(elsewhere / "g"), "behind a file link");
  EXPECT_EQ(ReadAll(elsewhere / ("f" + token)), "behind a folder link");
  EXPECT_TRUE(fs::is_directory(folder / ("d" + token)));
  EXPECT_EQ(Contents(platform::WriterJournalFolder()).size(), 1u) << "kept for the path behind the link";
  // A folder in the link's place, without the temporary: nothing of ours is there, and the
  // journal goes with its clean-up; a running writer's stays and is not touched.
  fs::remove(folder / "linked");
  fs::create_directory(folder / "linked");
  EXPECT_EQ(platform::RemoveEndedWritersTemporaries(), 0);
  EXPECT_TRUE(fs::is_empty(platform::WriterJournalFolder()));
  folder.Write("v" + token, "a running writer's");
  ASSERT_TRUE(platform::RecordWriterTemporary(resolved + "/v" + token));
  EXPECT_EQ(platform::RemoveEndedWritersTemporaries(), 0);
  EXPECT_EQ(ReadAll(folder / ("v" + token)), "a running writer's");
  platform::ForgetWriterTemporary(resolved + "/v" + token);
}

TEST_F(SafeFileWriteTest, TheJournalIsEmptiedWhenNoTemporaryIsOutstanding) {
  SafeFileWrite::NameEveryTemporary() = true;
  TempFolder folder;
  const int status = InChild([&] {
    for (int i = 0; i < 50; ++i)
      if (!platform::WriteFileSafely(folder / "target", std::string(100, char('a' + i % 26)))) return 1;
    for (const auto& entry : fs::directory_iterator(platform::WriterJournalFolder()))
      if (fs::file_size(entry.path()) != 0) return 2;
    return 0;
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A write that the system refuses part-way (the file-size limit here, a full disk alike) keeps
// the old file byte for byte, leaves no temporary and tells the system's reason.
TEST_F(SafeFileWriteTest, AFailedWriteKeepsTheOldFileAndTellsWhy) {
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named" : "unnamed");
    TempFolder folder;
    const std::string old(5000, 'o');
    folder.Write("target", old);
    int reasons[2];
    ASSERT_EQ(::pipe(reasons), 0);
    InChild([&] {
      SafeFileWrite::NameEveryTemporary() = named;
      const rlimit limit{4096, 4096};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      platform::FileFailure failure;
      const bool written = platform::WriteFileSafely(folder / "target", std::string(100000, 'n'), &failure);
      const std::string reason = failure.Text();
      if (::write(reasons[1], reason.data(), reason.size()) < 0) return 2;
      return written ? 1 : 0;
    });
    ::close(reasons[1]);
    char text[256] = {};
    const ssize_t n = ::read(reasons[0], text, sizeof text - 1);
    ::close(reasons[0]);
    EXPECT_EQ(std::string(text, n > 0 ? size_t(n) : 0), "File too large");
    platform::RemoveEndedWritersTemporaries();
    EXPECT_EQ(Contents(folder.Path()), (std::map<std::string, std::string>{{"target", old}}));
  }
}

// An access list as the kernel keeps it (system.posix_acl_*): version 2, then tag, permission
// and id of each entry.
std::string AccessList(std::initializer_list<std::array<uint32_t, 3>> entries) {
  std::string bytes("\x02\0\0\0", 4);
  for (const auto& [tag, perm, id] : entries) {
    const uint16_t t = uint16_t(tag), p = uint16_t(perm);
    bytes.append(reinterpret_cast<const char*>(&t), 2).append(reinterpret_cast<const char*>(&p), 2);
    bytes.append(reinterpret_cast<const char*>(&id), 4);
  }
  return bytes;
}
constexpr uint32_t kUserObj = 1, kUser = 2, kGroupObj = 4, kMask = 0x10, kOther = 0x20, kAny = 0xFFFFFFFFu;
constexpr uid_t kNobody = 65534;
// Owner rw, the user nobody r, owning group nothing, others nothing: mode 0640 (the mask).
const std::string kNarrowList =
    AccessList({{kUserObj, 6, kAny}, {kUser, 4, kNobody}, {kGroupObj, 0, kAny}, {kMask, 4, kAny}, {kOther, 0, kAny}});

std::string Attribute(const std::string& path, const char* name) {
  char value[512];
  const ssize_t n = ::lgetxattr(path.c_str(), name, value, sizeof value);
  return n < 0 ? std::string() : std::string(value, size_t(n));
}

struct Access {
  mode_t mode;
  uid_t uid;
  gid_t gid;
  std::string note, list;
  bool operator==(const Access&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Access& a) {
  return out << std::oct << a.mode << std::dec << " " << a.uid << ":" << a.gid << " note '" << a.note << "' list "
             << a.list.size() << " bytes";
}
Access AccessOf(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return {st.st_mode & 07777, st.st_uid, st.st_gid, Attribute(path, "user.note"),
          Attribute(path, "system.posix_acl_access")};
}

// Every way of writing (a whole buffer, a handle, named temporaries, a batch, a batch keeping the
// old file): a rewritten file keeps its mode, owner, group, extended attributes and access list,
// also where its folder's default list would give a new file more; a new file gets the umask's
// mode and the folder's default list. A writer that cannot keep the group takes the group's bits
// away rather than hand them to its own group.
TEST_F(SafeFileWriteTest, ARewrittenFileKeepsItsAccessANewOneTakesTheFolders) {
  if (::geteuid() != 0) GTEST_SKIP() << "gives files to another user and writes as another";
  const std::vector<std::pair<const char*, std::function<bool(const std::string&)>>> writers = {
      {"whole buffer", [](const std::string& target) { return platform::WriteFileSafely(target, "new"); }},
      {"handle",
       [](const std::string& target) {
         SafeFileWrite file(target);
         return file.Create() != platform::kInvalidFileHandle && file.Write("new") && file.Commit();
       }},
      {"named",
       [](const std::string& target) {
         SafeFileWrite::NameEveryTemporary() = true;
         const bool ok = platform::WriteFileSafely(target, "new");
         SafeFileWrite::NameEveryTemporary() = false;
         return ok;
       }},
      {"batch",
       [](const std::string& target) {
         SafeFileWrite file(target);
         if (!file.CreateClosed() || !file.Write("new")) return false;
         file.Close();
         return file.Publish();
       }},
      {"batch keeping the old file",
       [](const std::string& target) {
         SafeFileWrite file(target);
         if (!file.CreateClosed() || !file.Write("new")) return false;
         file.Close();
         return file.PublishKeepingOld();
       }},
  };
  const mode_t oldMask = ::umask(027);
  // The folder's default list gives nobody rw on every new file.
  const std::string wide =
      AccessList({{kUserObj, 6, kAny}, {kUser, 6, kNobody}, {kGroupObj, 4, kAny}, {kMask, 6, kAny}, {kOther, 0, kAny}});
  for (const auto& [name, write] : writers) {
    SCOPED_TRACE(name);
    for (const bool folderList : {false, true}) {
      SCOPED_TRACE(folderList ? "folder with a default list" : "plain folder");
      TempFolder folder;
      if (folderList && ::setxattr(folder.Path().c_str(), "system.posix_acl_default", wide.data(), wide.size(), 0) != 0) {
        GTEST_SKIP() << "no access lists here";
      }
      const struct {
        const char* file;  // an image, a DICOMDIR, an ini
        mode_t mode;
        bool owned;  // given to nobody:nogroup
        bool list;   // the narrow access list
      } cases[] = {
          {"IM000001.dcm", 0600, false, false}, {"DICOMDIR", 0640, true, false}, {"Vistrel.ini", 0660, true, false},
          {"IM000002.dcm", 0640, false, true},  {"IM000003.dcm", 0444 | 0200, false, false},
      };
      for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = folder.Write(c.file, "old");
        ASSERT_EQ(::lsetxattr(path.c_str(), "user.note", "kept", 4, 0), 0);
        if (c.list) {
          ASSERT_EQ(::lsetxattr(path.c_str(), "system.posix_acl_access", kNarrowList.data(), kNarrowList.size(), 0), 0);
        } else {
          ::lremovexattr(path.c_str(), "system.posix_acl_access");  // what the folder's list gave it
        }
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        if (c.owned) {
          ASSERT_EQ(::lchown(path.c_str(), kNobody, kNobody), 0);
        }
        const Access before = AccessOf(path);
        ASSERT_TRUE(write(path));
        EXPECT_EQ(ReadAll(path), "new");
        EXPECT_EQ(AccessOf(path), before);
      }
      // A new file: the umask, and the folder's list where it has one.
      const std::string fresh = folder / "new.dcm";
      ASSERT_TRUE(write(fresh));
      const Access made = AccessOf(fresh);
      EXPECT_EQ(made.mode, folderList ? 0660u : 0640u);
      EXPECT_EQ(made.list.empty(), !folderList);
      EXPECT_EQ(made.uid, ::geteuid());
    }
  }
  // A writer that is not root keeps the mode but cannot give its file a group it is not in:
  // the group's bits go rather than come to the writer's own group.
  TempFolder folder;
  ASSERT_EQ(::chown(folder.Path().c_str(), kNobody, kNobody), 0);
  // The writer's journals go into a state folder of its own, as any user's do.
  TempFolder state;
  ASSERT_EQ(::chown(state.Path().c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod(state.Path().c_str(), 0700), 0);
  const std::string path = folder.Write("IM000001.dcm", "old");
  ASSERT_EQ(::chown(path.c_str(), kNobody, 0), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0660), 0);
  const int status = InChild([&] {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
        ::setresuid(kNobody, kNobody, kNobody) != 0)
      return 2;
    ::setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
    return platform::WriteFileSafely(path, "new") ? 0 : 1;
  });
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const Access after = AccessOf(path);
  EXPECT_EQ(after.mode, 0600u);
  EXPECT_EQ(after.uid, kNobody);
  EXPECT_EQ(ReadAll(path), "new");
  ::umask(oldMask);
}

// Two batches of 1,100 closed temporaries each, under the usual soft limit of 1,024 open files:
// a closed temporary holds no descriptor, of its file or of its folder. Each is published
// keeping its target's old file as a spare, which holds none either, and the spares are written
// over by the second batch: every target is replaced and nothing else is left.
TEST_F(SafeFileWriteTest, ClosedTemporariesAndTheirSparesHoldNoDescriptors) {
  constexpr int kFiles = 1100;
  std::vector<std::string> targets;
  for (int i = 0; i < kFiles; ++i) targets.push_back(files_.Write("set/" + std::to_string(i), "old"));
  const int status = vistrel_tests::InChild([&] {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min<rlim_t>(1024, limit.rlim_max);
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 1;
    std::vector<std::unique_ptr<SafeFileWrite>> spares;
    for (const char* content : {"first", "second"}) {
      std::vector<std::unique_ptr<SafeFileWrite>> batch;
      for (const std::string& target : targets) {
        auto write = std::make_unique<SafeFileWrite>(target);
        if (!spares.empty()) {
          write->OfferSpare(std::move(spares.back()));
          spares.pop_back();
        }
        if (!write->CreateClosed()) return 2;
        std::ofstream out(write->Name(), std::ios::binary | std::ios::trunc);  // as a stream writer fills it
        if (!(out << content) || (out.close(), !out)) return 3;
        write->Close();
        batch.push_back(std::move(write));
      }
      for (auto& write : batch)
        if (!write->PublishKeepingOld() || !write->HoldsFile()) return 4;
      spares = std::move(batch);
    }
    spares.clear();  // the old files go
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::map<std::string, std::string> second;
  for (int i = 0; i < kFiles; ++i) second[std::to_string(i)] = "second";
  EXPECT_TRUE(Contents(files_ / "set") == second) << "a target not replaced, or a file left";
}

TEST_F(SafeFileWriteTest, AMissingFolderOrNameFailsAsCreatingFails) {
  EXPECT_FALSE(platform::WriteFileSafely(files_ / "missing/target", "x"));
  SafeFileWrite none("");
  EXPECT_EQ(none.Create(), platform::kInvalidFileHandle);
  EXPECT_EQ(platform::GetLastError(), platform::err::PathNotFound);
  SafeFileWrite folder(files_.Path() + "/");
  EXPECT_EQ(folder.Create(), platform::kInvalidFileHandle);
  EXPECT_TRUE(fs::is_empty(files_.Path()));
}

}  // namespace

// The folder cannot be flushed after the new file took the name (a failing disk answers EIO):
// the commit fails with that reason, the old file is back under its name as it was, and nothing
// of the write is left; once the disk answers, the same write succeeds.
TEST_F(SafeFileWriteTest, AFolderThatCannotBeFlushedFailsTheCommitAndKeepsTheOldFile) {
  const std::string target = files_.Write("DICOMDIR", "old");
  ::chmod(target.c_str(), 0640);
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named" : "unnamed");
    SafeFileWrite::NameEveryTemporary() = named;
    SafeFileWrite::FolderFlushFault() = EIO;
    platform::FileFailure failure;
    EXPECT_FALSE(platform::WriteFileSafely(target, "new", &failure));
    const uint32_t lastError = platform::GetLastError();
    SafeFileWrite::FolderFlushFault() = 0;
    EXPECT_EQ(failure.Text(), platform::ErrorTextC(EIO));
    EXPECT_EQ(failure.code, lastError);
    EXPECT_EQ(failure.path, target);
    EXPECT_EQ(ReadAll(target), "old");
    EXPECT_EQ(Contents(files_.Path()), (std::map<std::string, std::string>{{"DICOMDIR", "old"}}));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
  }
  SafeFileWrite::NameEveryTemporary() = false;
  EXPECT_TRUE(platform::WriteFileSafely(target, "new"));
  EXPECT_EQ(ReadAll(target), "new");
  EXPECT_EQ(Contents(files_.Path()), (std::map<std::string, std::string>{{"DICOMDIR", "new"}}));
}
