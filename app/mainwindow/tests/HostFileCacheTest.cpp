#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/mainwindow/HostFileCache.h"
#include "platform/files/tests/TempFolder.h"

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
  vistrel_test::TempFolder temp;
  THostFileCache cache(temp.Path());
  int calls = 0;
  const std::string first = cache.CopyOf("P/1", "CT\\CT0001", Writing("a", &calls));
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, cache.Folder() + "/P_1/CT/CT0001");
  EXPECT_EQ(cache.CopyOf("P/1", "CT/CT0001", Writing("again", &calls)), first);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(vistrel_test::ReadAll(first), "a");
  const std::string other = cache.CopyOf("P2", "CT\\CT0001", Writing("b", &calls));
  EXPECT_EQ(other, cache.Folder() + "/P2/CT/CT0001");
  EXPECT_EQ(calls, 2);
  for (const char* id : {"", "\\etc\\passwd", "/etc/passwd", "..\\..\\x", "CT\\..\\..\\x"})
    EXPECT_EQ(cache.CopyOf("P1", id, Writing("x", &calls)), "") << id;
  EXPECT_EQ(calls, 2);
}

// A file that cannot be had leaves nothing, and is asked for again next time.
TEST(HostFileCache, AFailedFetchLeavesNothingAndIsTriedAgain) {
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

}  // namespace
