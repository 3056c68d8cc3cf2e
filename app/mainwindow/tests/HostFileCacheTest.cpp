#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/mainwindow/HostFileCache.h"
#include "derived/keyimages/KeyImageFiles.h"
#include "derived/keyimages/tests/KeyImageFixtures.h"
#include "platform/files/OwnFolders.h"
#include "platform/files/tests/TempFolder.h"
#include "tests/tools/KillPoints.h"

using vistrel_main::THostFileCache;
namespace fs = std::filesystem;

namespace {

// A writer that counts its calls and writes `content`.
THostFileCache::TWriter Writing(const std::string& content, int* calls) {
  return [content, calls](std::ostream& out) {
    ++*calls;
    out << content;
    return true;
  };
}

// A run whose process id an earlier run had: that run's copies, under the same patient and
// file IDs in the folder the id once named, are never served; the run fetches its own.
TEST(HostFileCache, ARunNeverServesTheCopiesOfAnEarlierRun) {
  const vistrel_tests::OwnWriterJournals state;  // the run folders' records of this test
  vistrel_test::TempFolder temp;
  THostFileCache earlier(temp.Path());
  int calls = 0;
  const std::string old = earlier.CopyOf("1CT1", "CT\\CT0001", Writing("earlier run", &calls));
  ASSERT_FALSE(old.empty());
  // Left as a killed run leaves it: nothing removed.
  THostFileCache next(temp.Path());
  const std::string copy = next.CopyOf("1CT1", "CT\\CT0001", Writing("this run", &calls));
  ASSERT_FALSE(copy.empty());
  EXPECT_NE(next.Folder(), earlier.Folder());
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(vistrel_test::ReadAll(copy), "this run");
  EXPECT_EQ(vistrel_test::ReadAll(old), "earlier run");
}

// Within a run each file is fetched once, per patient; IDs that would lead out of the folder are
// refused without a fetch.
TEST(HostFileCache, EachCopyIsMadeOncePerPatientInsideTheFolder) {
  const vistrel_tests::OwnWriterJournals state;
  vistrel_test::TempFolder temp;
  THostFileCache cache(temp.Path());
  int calls = 0;
  const std::string first = cache.CopyOf("P/1", "CT\\CT0001", Writing("a", &calls));
  ASSERT_FALSE(first.empty());
  // The copy's name has an extension, so that the file proxies take it for a path on disk.
  EXPECT_EQ(first, cache.Folder() + "/P_1/CT/CT0001.dcm");
  EXPECT_EQ(cache.CopyOf("P/1", "CT/CT0001", Writing("again", &calls)), first);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(vistrel_test::ReadAll(first), "a");
  const std::string other = cache.CopyOf("P2", "CT\\CT0001", Writing("b", &calls));
  EXPECT_EQ(other, cache.Folder() + "/P2/CT/CT0001.dcm");
  EXPECT_EQ(calls, 2);
  for (const char* id : {"", "\\etc\\passwd", "/etc/passwd", "..\\..\\x", "CT\\..\\..\\x"})
    EXPECT_EQ(cache.CopyOf("P1", id, Writing("x", &calls)), "") << id;
  EXPECT_EQ(calls, 2);
}

// A file that cannot be had leaves nothing, and is asked for again next time.
TEST(HostFileCache, AFailedFetchLeavesNothingAndIsTriedAgain) {
  const vistrel_tests::OwnWriterJournals state;
  vistrel_test::TempFolder temp;
  THostFileCache cache(temp.Path());
  int calls = 0;
  EXPECT_EQ(cache.CopyOf("P1", "CT\\CT0001", [&](std::ostream& out) {
    ++calls;
    out << "part";
    return false;
  }), "");
  EXPECT_FALSE(fs::exists(cache.Folder() + "/P1/CT/CT0001"));
  EXPECT_TRUE(fs::is_empty(cache.Folder() + "/P1/CT"));
  EXPECT_EQ(vistrel_test::ReadAll(cache.CopyOf("P1", "CT\\CT0001", Writing("whole", &calls))), "whole");
  EXPECT_EQ(calls, 2);
}

// The copies are the patient's images: they go with the cache (the session's end), and with
// them the run's folder and its record; a later copy makes a new folder.
TEST(HostFileCache, TheCopiesGoWhenTheSessionEnds) {
  const vistrel_tests::OwnWriterJournals state;
  vistrel_test::TempFolder temp;
  int calls = 0;
  std::string copy, run;
  {
    THostFileCache cache(temp.Path());
    copy = cache.CopyOf("P1", "CT\\CT0001", Writing("a", &calls));
    ASSERT_FALSE(copy.empty());
    run = fs::path(cache.Folder()).parent_path().string();
    EXPECT_TRUE(ORN_key_images::IsRecordedProcessFolder(run));
    cache.RemoveCopies();
    EXPECT_FALSE(fs::exists(run));
    EXPECT_FALSE(ORN_key_images::IsRecordedProcessFolder(run));
    copy = cache.CopyOf("P1", "CT\\CT0001", Writing("b", &calls));
    EXPECT_EQ(vistrel_test::ReadAll(copy), "b");
  }
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(fs::exists(copy));
  for (const auto& entry : fs::recursive_directory_iterator(temp.Path()))
    EXPECT_FALSE(entry.is_regular_file()) << entry.path() << " outlived the session";
}

// A later start removes the folder a killed run left once its process has ended, with its
// copies; a live run's folder, and a folder named as a run's that the program never recorded
// (the user's), stay.
TEST(HostFileCache, ALaterStartRemovesOnlyWhatEndedRunsLeft) {
  const vistrel_tests::OwnWriterJournals state;
  vistrel_test::TempFolder temp;
  const fs::path root = fs::path(temp.Path()) / platform::PerUserName("vistrel-host-");
  ASSERT_TRUE(platform::MakeOwnFolder(root.string()));
  const std::string killed = key_image_fixtures::EndedRunFolder(root);
  ASSERT_FALSE(killed.empty());
  const fs::path killedCopy = fs::path(killed) / "copies-abcdef" / "P1" / "CT" / "CT0001";
  fs::create_directories(killedCopy.parent_path());
  std::ofstream(killedCopy) << "a killed run's copy";
  const fs::path users = root / key_image_fixtures::EndedProcessFolder();
  fs::create_directories(users);
  fs::permissions(users, fs::perms::owner_all);
  std::ofstream(users / "notes") << "the user's";
  int calls = 0;
  THostFileCache live(temp.Path());
  const std::string liveCopy = live.CopyOf("P1", "CT\\CT0001", Writing("this run's", &calls));
  ASSERT_FALSE(liveCopy.empty());

  EXPECT_EQ(THostFileCache::RemoveEndedRunsCopies(temp.Path()), 1);
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_FALSE(ORN_key_images::IsRecordedProcessFolder(killed));
  EXPECT_EQ(vistrel_test::ReadAll((users / "notes").string()), "the user's");
  EXPECT_EQ(vistrel_test::ReadAll(liveCopy), "this run's");
  EXPECT_EQ(THostFileCache::RemoveEndedRunsCopies(temp.Path()), 0);
}

// Another run of this user present on the folder of runs (a second instance, which took its
// presence at its start) may read copies in a folder that looks ended from here (a run in another
// PID namespace): a later start removes nothing while it is there, and removes what ended runs
// left once it has gone.
TEST(HostFileCache, NothingGoesWhileAnotherRunIsPresent) {
  const vistrel_tests::OwnWriterJournals state;
  vistrel_test::TempFolder temp;
  const fs::path root = fs::path(temp.Path()) / platform::PerUserName("vistrel-host-");
  ASSERT_TRUE(platform::MakeOwnFolder(root.string()));
  int started[2], hold[2];
  ASSERT_EQ(::pipe(started), 0);
  ASSERT_EQ(::pipe(hold), 0);
  const pid_t other = ::fork();
  if (other == 0) {
    ::close(started[0]);
    ::close(hold[1]);
    // The other run's start: its clean-up, which takes its presence for the whole run.
    THostFileCache::RemoveEndedRunsCopies(temp.Path());
    const char ready = 1;
    if (::write(started[1], &ready, 1) != 1) ::_exit(10);
    char end = 0;
    while (::read(hold[0], &end, 1) < 0 && errno == EINTR) {
    }
    ::_exit(0);
  }
  ASSERT_GT(other, 0);
  ::close(started[1]);
  ::close(hold[0]);
  char ready = 0;
  ASSERT_EQ(::read(started[0], &ready, 1), 1);
  ::close(started[0]);

  const std::string looksEnded = key_image_fixtures::EndedRunFolder(root);
  ASSERT_FALSE(looksEnded.empty());
  const fs::path copy = fs::path(looksEnded) / "copies-abcdef" / "P1" / "CT" / "CT0001";
  fs::create_directories(copy.parent_path());
  std::ofstream(copy) << "read by the other run";
  const int whileThere = THostFileCache::RemoveEndedRunsCopies(temp.Path());
  const bool kept = fs::exists(copy);
  ::close(hold[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(other, &status, 0), other);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(whileThere, 0);
  EXPECT_TRUE(kept);
  EXPECT_EQ(THostFileCache::RemoveEndedRunsCopies(temp.Path()), 1);
  EXPECT_FALSE(fs::exists(looksEnded));
}

}  // namespace
