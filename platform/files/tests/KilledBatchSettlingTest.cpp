// The settling of a killed writer's batch (files replaced all or none) at the next start: all
// old or all new whatever the batch's size and the limit of open files, and a batch that cannot
// be settled now keeps every file and its record until it can.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/KilledBatchSettling.h"
#include "platform/files/OwnFolders.h"
#include "platform/files/SafeFileWrite.h"
#include "platform/files/WriterJournal.h"
#include "platform/files/WriterNotices.h"
#include "platform/files/tests/TempFolder.h"
#include "platform/files/tests/WriterJournalFolder.h"
#include "platform/text/CForm.h"
#include "tests/tools/DesktopLocale.h"
#include "tests/tools/InChild.h"
#include "tests/tools/ReadOnlyMount.h"

namespace fs = std::filesystem;
using platform::SafeFileWrite;
using vistrel_test::Contents;
using vistrel_test::ReadAll;
using vistrel_test::TempFolder;
using vistrel_tests::InChild;

namespace {

// The usual soft limit of open files of a desktop session.
constexpr rlim_t kUsualOpenFiles = 1024;

class KilledBatchSettling : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_STATE_HOME", state_.Path().c_str(), 1);
    root_ = fs::canonical(files_.Path()).string();
  }

  // Each target holds "old <name>" before the save, which writes "new <name>".
  std::vector<std::string> Targets(const std::string& folder, std::size_t count) {
    std::vector<std::string> targets;
    for (std::size_t i = 0; i < count; ++i) {
      const std::string name = folder + "/im" + std::to_string(i);
      files_.Write(name, "old " + name);
      targets.push_back(root_ + "/" + name);
    }
    return targets;
  }

  // A save of the targets all or none, as the DICOM writers make one (each temporary written
  // and closed, the batch recorded, then each exchange made and recorded), killed with SIGKILL
  // right before its exchange `killAt` (from 0; the batch's size for after its last one).
  // `recorded`, when given, changes what the batch's record says of each exchange.
  void SaveKilledAt(const std::vector<std::string>& targets, std::size_t killAt,
                    const std::function<void(platform::WriterExchange&)>& recorded = nullptr) {
    const int status = InChild([&] {
      std::vector<std::unique_ptr<SafeFileWrite>> writes;
      std::vector<platform::WriterExchange> exchanges;
      for (const std::string& target : targets) {
        auto& write = writes.emplace_back(std::make_unique<SafeFileWrite>(target));
        if (!write->CreateClosed() || !write->Write("new " + target.substr(root_.size() + 1))) return 1;
        write->Close();
        platform::WriterExchange& exchange = exchanges.emplace_back();
        exchange.Target = target;
        exchange.Temporary = write->Name();
        exchange.New = platform::PlainFileStamp(write->Name());
        exchange.Old = platform::PlainFileStamp(target);
        exchange.Folder = write->FolderIdentity();
        if (recorded) recorded(exchange);
      }
      const uint64_t serial = platform::RecordWriterExchanges(root_, exchanges);
      if (serial == 0) return 2;
      for (std::size_t i = 0; i < writes.size(); ++i) {
        if (i == killAt) ::kill(::getpid(), SIGKILL);
        const std::string temporary = writes[i]->Name();
        if (!writes[i]->PublishKeepingOld()) return 3;
        platform::RecordWriterExchangeMade(serial, i, platform::PlainFileStamp(targets[i]),
                                           platform::PlainFileStamp(temporary));
      }
      ::kill(::getpid(), SIGKILL);
      return 4;
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  }

  // The next start's clean-up, in a process whose soft limit of open files is `openFiles`;
  // `before` runs first there.
  static void NextStartUnder(rlim_t openFiles, const std::function<void()>& before = nullptr) {
    const int status = InChild([&] {
      if (before) before();
      rlimit limit{};
      ::getrlimit(RLIMIT_NOFILE, &limit);
      limit.rlim_cur = std::min(openFiles, limit.rlim_max);
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 1;
      platform::RemoveEndedWritersTemporaries();
      return 0;
    });
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }

  // The folder's files as the save found them, or as it made them.
  std::map<std::string, std::string> AllOf(const std::string& folder, std::size_t count, const char* content) {
    std::map<std::string, std::string> files;
    for (std::size_t i = 0; i < count; ++i) {
      const std::string name = folder + "/im" + std::to_string(i);
      files[name] = std::string(content) + " " + name;
    }
    return files;
  }

  // The one notice left since the last look (told once), or "" for none.
  static std::string TheNotice() {
    const std::vector<std::string> told = platform::TakeWriterNotices();
    EXPECT_LE(told.size(), 1u);
    return told.empty() ? std::string() : told[0];
  }

  static std::vector<std::string> JournalPaths() {
    std::vector<std::string> paths;
    for (const auto& entry : fs::directory_iterator(platform::WriterJournalFolder()))
      if (entry.path().extension() == ".journal") paths.push_back(entry.path().string());
    return paths;
  }

  std::size_t Journals() const {
    const std::string folder = platform::WriterJournalFolder();
    return fs::exists(folder) ? Contents(folder).size() : 0;
  }

  TempFolder state_, files_;
  std::string root_;
};

// A killed save of 1,100 files, settled by a start whose soft limit is 1,024 open files: every
// file ends old (killed part-way) or new (killed after its last exchange), none is lost, no
// temporary is left, and the user is told once.
TEST_F(KilledBatchSettling, ABatchLargerThanTheLimitOfOpenFilesEndsAllOldOrAllNew) {
  constexpr std::size_t kFiles = 1100;
  const struct {
    const char* what;
    std::size_t killAt;
    const char* content;
    const char* told;
  } cases[] = {
      {"killed at half", kFiles / 2, "old", "after it had replaced 550 of its 1100 files; they were put back"},
      {"killed after its last exchange", kFiles, "new", "it is complete now."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(files_ / "study");
    const std::vector<std::string> targets = Targets("study", kFiles);
    SaveKilledAt(targets, c.killAt);
    NextStartUnder(kUsualOpenFiles);
    EXPECT_TRUE(Contents(files_.Path()) == AllOf("study", kFiles, c.content))
        << "a mix of old and new files, a file lost or a temporary left";
    EXPECT_EQ(Journals(), 0u);
    const std::vector<std::string> told = platform::TakeWriterNotices();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(c.told), std::string::npos) << told[0];
  }
}

// A writer that stopped its save was putting its files back when it was killed: it had put back
// those of one folder (their records forgotten), not yet those of the other. What it left
// outstanding all holds the new files, and yet the next start puts it back, as the writer was
// doing: it never takes those files alone for a complete save over the folder put back.
TEST_F(KilledBatchSettling, ABatchItsWriterWasPuttingBackIsPutBack) {
  std::vector<std::string> targets = Targets("a", 2);
  for (const std::string& target : Targets("b", 2)) targets.push_back(target);
  const int status = InChild([&] {
    std::vector<std::unique_ptr<SafeFileWrite>> writes;
    std::vector<platform::WriterExchange> exchanges;
    for (const std::string& target : targets) {
      auto& write = writes.emplace_back(std::make_unique<SafeFileWrite>(target));
      if (!write->CreateClosed() || !write->Write("new " + target.substr(root_.size() + 1))) return 1;
      write->Close();
      exchanges.push_back({target, write->Name(), platform::PlainFileStamp(write->Name()),
                           platform::PlainFileStamp(target), write->FolderIdentity()});
    }
    const uint64_t serial = platform::RecordWriterExchanges(root_, exchanges);
    if (serial == 0) return 2;
    for (std::size_t i = 0; i < writes.size(); ++i) {
      const std::string temporary = writes[i]->Name();
      if (!writes[i]->PublishKeepingOld()) return 3;
      platform::RecordWriterExchangeMade(serial, i, platform::PlainFileStamp(targets[i]),
                                         platform::PlainFileStamp(temporary));
    }
    if (!platform::RecordWriterBatchUndone(serial)) return 4;
    for (std::size_t i = 0; i < 2; ++i) {  // the folder "a" put back, its new files removed
      if (!writes[i]->PublishKeepingOld()) return 5;
      writes[i].reset();
    }
    ::kill(::getpid(), SIGKILL);
    return 6;
  });
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  NextStartUnder(kUsualOpenFiles);
  std::map<std::string, std::string> old = AllOf("a", 2, "old");
  old.merge(AllOf("b", 2, "old"));
  EXPECT_TRUE(Contents(files_.Path()) == old) << "a mix of old and new files, or an original left hidden";
  EXPECT_EQ(Journals(), 0u);
  const std::string notice = TheNotice();
  EXPECT_NE(notice.find("they were put back"), std::string::npos) << notice;
}

// Between the kill and the next start something moves the change time of every file and nothing
// else: a snapshot backup links the folder's files into its own folder (cp -al), or the user
// changes every image's mode. What a rewrite changes (identity, size, modification time) is as
// the save left it, so the settling ends every file all old (killed part-way) or all new
// (killed after its last exchange), keeps no original hidden and tells no change by another
// program.
TEST_F(KilledBatchSettling, AChangeOfEveryFilesChangeTimeSettlesAsIfNothingHappened) {
  constexpr std::size_t kFiles = 6;
  const struct {
    const char* what;
    std::function<void(const fs::path&)> disturb;
  } disturbances[] = {
      {"a hard-link snapshot of the folder",
       [&](const fs::path& folder) {
         const fs::path snapshot = state_ / "snapshot";
         fs::create_directories(snapshot);
         for (const auto& entry : fs::directory_iterator(folder))
           fs::create_hard_link(entry.path(), snapshot / entry.path().filename());
       }},
      {"a mode change of every file",
       [](const fs::path& folder) {
         for (const auto& entry : fs::directory_iterator(folder))
           fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
       }},
  };
  const struct {
    std::size_t killAt;
    const char* content;
    const char* told;
  } kills[] = {{3, "old", "after it had replaced 3 of its 6 files; they were put back"},
               {kFiles, "new", "it is complete now."}};
  for (const auto& disturbance : disturbances)
    for (const auto& kill : kills) {
      SCOPED_TRACE(std::string(disturbance.what) + ", killed before exchange " + std::to_string(kill.killAt));
      fs::remove_all(files_ / "study");
      fs::remove_all(state_ / "snapshot");
      SaveKilledAt(Targets("study", kFiles), kill.killAt);
      disturbance.disturb(files_ / "study");
      NextStartUnder(kUsualOpenFiles);
      EXPECT_TRUE(Contents(files_.Path()) == AllOf("study", kFiles, kill.content))
          << "a mix of old and new files, a file lost or an original left hidden";
      EXPECT_EQ(Journals(), 0u);
      const std::string notice = TheNotice();
      EXPECT_NE(notice.find(kill.told), std::string::npos) << notice;
      EXPECT_EQ(notice.find("another program"), std::string::npos) << notice;
    }
}

// The journal of a killed save with its end torn as a power cut or a kill leaves it: its last
// record cut short, zeros to the end of its 4 KiB block, or bytes of nothing after its last
// record. The torn end is the journal's end: the next start settles the batch all old, and
// nothing is set aside.
TEST_F(KilledBatchSettling, AJournalWithATornEndIsReadToItsLastWholeRecord) {
  const struct {
    const char* what;
    std::function<void(const std::string&)> tear;
  } tears[] = {
      {"its last record cut 10 bytes short", [](const std::string& journal) { fs::resize_file(journal, fs::file_size(journal) - 10); }},
      {"zeros to the end of its block",
       [](const std::string& journal) { fs::resize_file(journal, (fs::file_size(journal) / 4096 + 1) * 4096); }},
      {"bytes of nothing after its last record",
       [](const std::string& journal) { std::ofstream(journal, std::ios::binary | std::ios::app) << "\x07garb"; }},
  };
  for (const auto& tear : tears) {
    SCOPED_TRACE(tear.what);
    fs::remove_all(files_ / "study");
    SaveKilledAt(Targets("study", 6), 3);
    const std::vector<std::string> journals = JournalPaths();
    ASSERT_EQ(journals.size(), 1u);
    tear.tear(journals[0]);
    NextStartUnder(kUsualOpenFiles);
    EXPECT_TRUE(Contents(files_.Path()) == AllOf("study", 6, "old")) << "a mix of old and new files, or a temporary left";
    EXPECT_EQ(Journals(), 0u) << "nothing set aside";
    EXPECT_NE(TheNotice().find("after it had replaced 3 of its 6 files; they were put back"), std::string::npos);
  }
}

// A journal cut short is kept by a start that cannot settle it yet (a link stands at its folder's
// path): the record that start appends (that the user was told the save waits) goes after the
// last whole record, not after the torn bytes, so that the start after reads the whole journal
// and puts every file back, and never sets it aside as one that does not read.
TEST_F(KilledBatchSettling, ARecordAppendedToATornJournalFollowsItsLastWholeRecord) {
  SaveKilledAt(Targets("study", 6), 3);
  const std::vector<std::string> journals = JournalPaths();
  ASSERT_EQ(journals.size(), 1u);
  fs::resize_file(journals[0], fs::file_size(journals[0]) - 10);
  fs::rename(files_ / "study", files_ / "moved");
  fs::create_directory_symlink(files_ / "moved", files_ / "study");
  NextStartUnder(kUsualOpenFiles);
  EXPECT_NE(TheNotice().find("is not the folder it saved into now"), std::string::npos);
  fs::remove(files_ / "study");
  fs::rename(files_ / "moved", files_ / "study");
  NextStartUnder(kUsualOpenFiles);
  EXPECT_TRUE(Contents(files_.Path()) == AllOf("study", 6, "old")) << "a mix of old and new files, or a temporary left";
  EXPECT_EQ(Journals(), 0u) << "nothing set aside";
  EXPECT_NE(TheNotice().find("after it had replaced 3 of its 6 files; they were put back"), std::string::npos);
}

// A killed save over two folders, one of them out of reach at the next starts (its disk
// unmounted: renamed away here): nothing of the batch is touched and its record stays, the
// other folder's old files among its temporaries, and each start tells the user so; once the
// folder is back, the next start puts every file back.
TEST_F(KilledBatchSettling, ABatchWithAFolderOutOfReachKeepsEveryFileUntilItIsBack) {
  std::vector<std::string> targets = Targets("a", 3);
  for (const std::string& target : Targets("b", 3)) targets.push_back(target);
  SaveKilledAt(targets, 4);  // the three of "a" and one of "b" replaced
  const std::map<std::string, std::string> killed = Contents(files_.Path());
  ASSERT_EQ(killed.size(), 12u) << "six targets and their temporaries, four of them holding old files";

  // Told at each start while it waits, with what lets a later start settle it.
  fs::rename(files_ / "b", files_ / "elsewhere");
  for (int start = 1; start <= 3; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    NextStartUnder(kUsualOpenFiles);
    const std::string notice = TheNotice();
    EXPECT_NE(notice.find("\"" + root_ + "/b\" cannot be reached now."), std::string::npos) << notice;
    EXPECT_NE(notice.find("a later start completes the save or puts them back as they were before it, once it can "
                          "be reached again (its disk mounted, or the folder back at its place)."),
              std::string::npos)
        << notice;
    EXPECT_EQ(notice.find("another program"), std::string::npos) << notice;
  }
  fs::rename(files_ / "elsewhere", files_ / "b");
  EXPECT_TRUE(Contents(files_.Path()) == killed) << "nothing of the batch touched";
  EXPECT_EQ(Journals(), 1u) << "the record is kept";

  NextStartUnder(kUsualOpenFiles);
  std::map<std::string, std::string> old = AllOf("a", 3, "old");
  old.merge(AllOf("b", 3, "old"));
  EXPECT_TRUE(Contents(files_.Path()) == old) << "every file put back, no temporary left";
  EXPECT_EQ(Journals(), 0u);
  const std::vector<std::string> told = platform::TakeWriterNotices();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("after it had replaced 4 of its 6 files; they were put back"), std::string::npos) << told[0];
}

// The disk of a killed save's folder is mounted again under another device number before the
// next start (a stick plugged into another port): the folder and its files keep their inodes
// and their file system's own identifier, and only the device number differs from the one the
// batch recorded (given here to the record). The folder is the save's: the next start puts
// every file back. A record of an earlier version, which has no file system's identifier, is
// compared by its device number: the folder then waits, nothing touched, until that number is
// back.
TEST_F(KilledBatchSettling, AFolderOnADiskMountedAgainUnderAnotherDeviceNumberIsTheSaves) {
  files_.Write("probe", "");
  const bool identified = platform::PlainFileIdentity(files_ / "probe").FileSystem != 0;
  fs::remove(files_ / "probe");
  if (!identified) GTEST_SKIP() << "the test's folder is on a file system without an identifier";
  const auto renumbered = [](bool withFileSystem) {
    return [withFileSystem](platform::WriterExchange& exchange) {
      for (platform::FileIdentity* identity : {&exchange.Folder, &exchange.New.Identity, &exchange.Old.Identity}) {
        identity->Device += 1;
        if (!withFileSystem) identity->FileSystem = 0;
      }
    };
  };

  SaveKilledAt(Targets("study", 6), 3, renumbered(true));
  NextStartUnder(kUsualOpenFiles);
  EXPECT_TRUE(Contents(files_.Path()) == AllOf("study", 6, "old")) << "every file put back, no temporary left";
  EXPECT_EQ(Journals(), 0u);
  EXPECT_NE(TheNotice().find("after it had replaced 3 of its 6 files; they were put back"), std::string::npos);

  fs::remove_all(files_ / "study");
  SaveKilledAt(Targets("study", 6), 3, renumbered(false));
  const std::map<std::string, std::string> killed = Contents(files_.Path());
  NextStartUnder(kUsualOpenFiles);
  EXPECT_TRUE(Contents(files_.Path()) == killed) << "an earlier version's record: nothing touched";
  EXPECT_EQ(Journals(), 1u);
  EXPECT_NE(TheNotice().find("is not the folder it saved into now"), std::string::npos);
}

// The notice of a settled batch cannot be left (a full state folder): the files are put back and
// the journal stays; the next start, which can leave the notice, tells it once and removes the
// journal, the files as they were.
TEST_F(KilledBatchSettling, ANoticeThatCannotBeLeftKeepsTheJournalUntilItIs) {
  SaveKilledAt(Targets("study", 4), 2);
  NextStartUnder(kUsualOpenFiles, [] { platform::writer_journal::NoticesCannotBeLeft() = true; });
  EXPECT_TRUE(Contents(files_.Path()) == AllOf("study", 4, "old"));
  EXPECT_EQ(Journals(), 1u) << "kept for the notice";
  EXPECT_TRUE(platform::TakeWriterNotices().empty());

  NextStartUnder(kUsualOpenFiles);
  EXPECT_TRUE(Contents(files_.Path()) == AllOf("study", 4, "old"));
  EXPECT_EQ(Journals(), 0u);
  const std::vector<std::string> told = platform::TakeWriterNotices();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("after it had replaced 2 of its 4 files; they were put back"), std::string::npos) << told[0];
}

// A killed save's folder is moved away before the next start, and a symbolic link to it left at
// its name, or another folder with copies of its files put there (another disk of the same
// layout mounted at that path); or the same happens midway through the settling. The folder at
// the path is not the save's: nothing there is touched, the batch and its record stay, and the
// user is told at each start that the folder is not the one the save went into, never that
// another program changed the files. Once the folder is back, the next start puts every file back.
TEST_F(KilledBatchSettling, ALinkOrAnotherFolderAtTheFoldersPathLeavesTheBatchForLater) {
  const struct {
    const char* what;
    bool link;
    int atStep;  // the settling step before which the folder is replaced; 0 before the start
  } cases[] = {
      {"a link at the folder's name", true, 0},
      {"another folder of the same files", false, 0},
      {"a link put there midway", true, 2},
      {"another folder put there midway", false, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* folder : {"study", "moved", "stranger"}) fs::remove_all(files_ / folder);
    SaveKilledAt(Targets("study", 6), 3);
    const std::map<std::string, std::string> killed = Contents(files_ / "study");
    // The other folder: the same names, the killed save's temporaries among them, other files.
    if (!c.link) fs::copy(files_ / "study", files_ / "stranger", fs::copy_options::recursive);
    const std::map<std::string, std::string> stranger = c.link ? killed : Contents(files_ / "stranger");
    const auto replace = [&] {
      fs::rename(files_ / "study", files_ / "moved");
      if (c.link) fs::create_directory_symlink(files_ / "moved", files_ / "study");
      else fs::rename(files_ / "stranger", files_ / "study");
    };
    if (c.atStep == 0) replace();
    NextStartUnder(kUsualOpenFiles, [&] {
      if (c.atStep != 0)
        platform::writer_journal::BeforeSettlingStep() = [&, step = 0]() mutable {
          if (++step == c.atStep) replace();
        };
    });
    ASSERT_TRUE(fs::exists(files_ / "moved")) << "replaced";
    if (c.atStep == 0) {
      EXPECT_TRUE(Contents(files_ / "moved") == killed) << "nothing of the batch touched";
    }
    if (!c.link) {
      EXPECT_TRUE(Contents(files_ / "study") == stranger) << "nothing of the other folder touched";
    }
    EXPECT_EQ(Journals(), 1u) << "the record is kept";
    const std::string notice = TheNotice();
    EXPECT_NE(notice.find("\"" + root_ + "/study\" is not the folder it saved into now"), std::string::npos) << notice;
    EXPECT_EQ(notice.find("another program"), std::string::npos) << notice;

    NextStartUnder(kUsualOpenFiles);
    EXPECT_EQ(Journals(), 1u);
    EXPECT_EQ(TheNotice(), notice) << "told again at the next start";
    EXPECT_NE(notice.find("once the folder it saved into is back at its place."), std::string::npos) << notice;

    fs::remove_all(files_ / "study");
    fs::rename(files_ / "moved", files_ / "study");
    NextStartUnder(kUsualOpenFiles);
    EXPECT_TRUE(Contents(files_.Path()) == AllOf("study", 6, "old")) << "every file put back, no temporary left";
    EXPECT_EQ(Journals(), 0u);
    EXPECT_NE(TheNotice().find("after it had replaced 3 of its 6 files; they were put back"), std::string::npos);
  }
}

// The disk of a killed save's folder is read-only at the next start (a write-protected stick, a
// file system remounted read-only after errors), or turns so midway through the settling: the
// renames and removals the system refuses stop the settling, nothing is taken for another
// program's change, the record stays and the user is told once why. The next start with the
// disk writable again ends every file old, or, the save having made every exchange, new.
TEST_F(KilledBatchSettling, AStepTheSystemRefusesLeavesTheBatchForLater) {
  if (!vistrel_tests::ReadOnlyMountsWork(files_.Path()))
    GTEST_SKIP() << "no mount namespace of the test's own to make a folder read-only in (needs root)";
  const struct {
    const char* what;
    std::size_t killAt;
    int atStep;  // the settling step before which the disk turns read-only; 0 before the start
    const char* content;
    const char* told;
  } cases[] = {
      {"read-only at the start", 3, 0, "old", "after it had replaced 3 of its 6 files; they were put back"},
      {"read-only midway through the swaps back", 3, 2, "old",
       "after it had replaced 3 of its 6 files; they were put back"},
      {"read-only, every exchange made", 6, 0, "new", "it is complete now."},
      {"read-only midway through the removals", 6, 2, "new", "it is complete now."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(files_ / "study");
    SaveKilledAt(Targets("study", 6), c.killAt);
    const std::map<std::string, std::string> killed = Contents(files_.Path());
    const std::string study = files_ / "study";
    NextStartUnder(kUsualOpenFiles, [&] {
      if (!vistrel_tests::PrivateMounts()) ::_exit(20);
      if (c.atStep == 0 && !vistrel_tests::MountReadOnly(study)) ::_exit(21);
      if (c.atStep != 0)
        platform::writer_journal::BeforeSettlingStep() = [&, step = 0]() mutable {
          if (++step == c.atStep && !vistrel_tests::MountReadOnly(study)) ::_exit(22);
        };
    });
    if (c.atStep == 0) {
      EXPECT_TRUE(Contents(files_.Path()) == killed) << "nothing changed";
    }
    EXPECT_EQ(Journals(), 1u) << "the record is kept";
    const std::string notice = TheNotice();
    EXPECT_NE(notice.find("The system refused to change"), std::string::npos) << notice;
    EXPECT_NE(notice.find(platform::ErrorTextC(EROFS)), std::string::npos) << notice;
    EXPECT_EQ(notice.find("another program"), std::string::npos) << notice;

    NextStartUnder(kUsualOpenFiles);
    EXPECT_TRUE(Contents(files_.Path()) == AllOf("study", 6, c.content))
        << "a mix of old and new files, a file lost or a temporary left";
    EXPECT_EQ(Journals(), 0u);
    EXPECT_NE(TheNotice().find(c.told), std::string::npos);
  }
}

// The system's texts are English: the reason of a refused step is the C library's English one
// under a desktop in another language too ("Dateisystem nur lesbar" under de_DE).
TEST(WriterNotices, ARefusedStepIsToldWithTheSystemsEnglishReason) {
  const vistrel_tests::DesktopLocale german(vistrel_tests::kDecimalCommaLocale);
  ASSERT_TRUE(german.Installed()) << "scripts/install-deps.sh makes the locale";
  platform::writer_journal::SettledBatch settled;
  settled.label = "study";
  settled.waiting = {platform::writer_journal::Outcome::Refused, EROFS};
  settled.waitingPath = "/media/stick/study";
  const std::string notice = platform::writer_journal::WaitingNotice(settled);
  EXPECT_NE(notice.find("The system refused to change \"/media/stick/study\": Read-only file system."),
            std::string::npos)
      << notice;
}

// A new file the save made, where there was none, is to go back to its temporary's name (the
// writer was killed right after that exchange, before it let go of the temporary's record), and
// another program writes the target twice meanwhile: before the move (its file is moved, seen
// not to be the save's, and is to go back) and between the move and the look (the target's name
// is taken again). The first program's file then stays under the temporary's name, and the
// notice names it there.
TEST_F(KilledBatchSettling, AFileLeftUnderATemporarysNameIsNamedInTheNotice) {
  const std::vector<std::string> targets = {root_ + "/fresh/im0", root_ + "/fresh/im1"};
  fs::create_directories(files_ / "fresh");
  const int status = InChild([&] {
    std::vector<std::unique_ptr<SafeFileWrite>> writes;
    std::vector<platform::WriterExchange> exchanges;
    for (const std::string& target : targets) {
      auto& write = writes.emplace_back(std::make_unique<SafeFileWrite>(target));
      if (!write->CreateClosed() || !write->Write("the save's")) return 1;
      write->Close();
      exchanges.push_back({target, write->Name(), platform::PlainFileStamp(write->Name()), {}, {}});
    }
    const uint64_t serial = platform::RecordWriterExchanges(root_, exchanges);
    if (serial == 0 || ::rename(writes[0]->Name().c_str(), targets[0].c_str()) != 0) return 2;
    platform::RecordWriterExchangeMade(serial, 0, platform::PlainFileStamp(targets[0]), {});
    ::kill(::getpid(), SIGKILL);
    return 3;
  });
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  const auto anotherProgramWrites = [&](const std::string& content) {
    std::ofstream(files_ / "fresh/written", std::ios::binary) << content;
    fs::rename(files_ / "fresh/written", targets[0]);
  };
  NextStartUnder(kUsualOpenFiles, [&] {
    platform::writer_journal::BeforeSettlingStep() = [&, step = 0]() mutable {
      ++step;
      if (step == 1) anotherProgramWrites("another program's");
      if (step == 2) anotherProgramWrites("a third write");
    };
  });
  EXPECT_EQ(ReadAll(targets[0]), "a third write");
  std::string kept;
  for (const auto& [name, content] : Contents(files_ / "fresh"))
    if (content == "another program's") kept = root_ + "/fresh/" + name;
  ASSERT_FALSE(kept.empty()) << "the other program's file is kept";
  EXPECT_TRUE(platform::HasWriterTemporaryToken(kept.substr(kept.find_last_of('/') + 1)));
  const std::vector<std::string> told = platform::TakeWriterNotices();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("\"" + targets[0] + "\" (another program's file that was at its name kept beside it as \"" +
                         kept + "\")"),
            std::string::npos)
      << told[0];
}

}  // namespace
