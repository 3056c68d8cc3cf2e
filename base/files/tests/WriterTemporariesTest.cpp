/*
 * Checks how temporary names are built, recognised and read back, and which files a folder
 * cleaning deletes. The naming test touches no files; the cleaning test fills a temporary folder
 * with names that carry either the id of an ended process or that of the running test. Cleaning
 * remembers which folders it has done, so that test clears the memory before its first call and
 * again at its end.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/files/WriterTemporaries.h"
#include "platform/files/tests/TempFolder.h"

namespace ORN_std {
namespace {

namespace fs = std::filesystem;
using vistrel_test::TempFolder;

// The id of a process that has ended.
uint32_t EndedProcess() {
  // The child leaves through _exit, so exit handlers and stream buffers copied from the test
  // program do not run a second time. Waiting reaps it; until then its id would still belong to a
  // zombie.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return static_cast<uint32_t>(child);
}

TEST(WriterTemporaries, NamesAreKnownAndFitOneFileNameLength) {
  const std::string own = std::to_string(getpid());
  EXPECT_EQ(WriterTemporaryName("a/b/IM1", 7), "a/b/.IM1." + own + ".7.part");
  EXPECT_EQ(WriterTemporaryName("IM1.dcm", 7), ".IM1.dcm." + own + ".7.part");
  for (const std::size_t length : {200u, 240u, 241u, 250u, 255u}) {
    SCOPED_TRACE(length);
    const std::string target = "folder/" + std::string(length, 'x');
    // The largest 32-bit number has ten digits, which gives the longest ending the target's name
    // has to make room for.
    const std::string name = WriterTemporaryName(target, 4294967295u);
    ASSERT_EQ(name.rfind("folder/.", 0), 0u);  // in the target's folder
    // "folder/" is 7 characters long; the limit holds for the file name alone, not for the path.
    EXPECT_LE(name.size() - 7, kMaxFileNameLength);
    EXPECT_TRUE(IsWriterTemporaryName(name.substr(7)));
    EXPECT_EQ(WriterTemporaryProcess(name.substr(7)), static_cast<uint32_t>(getpid()));
  }

  struct Case {
    const char* name;
    bool temporary;
    // 0 when no process can be read from the name.
    uint32_t process;
  };
  // The numbers count from the right: in ".IM1.4242.17.part" 17 is the number given to the naming
  // call and 4242 the process.
  const Case cases[] = {
      {".IM1.123456.part", true, 0},  // an earlier naming: known, but no process in it
      {".IM1.4242.17.part", true, 4242},
      {".a.b.c.99.1.part", true, 99},
      {".vt.5.6.part", true, 5},
      {"IM1.5.6.part", false, 0},  // no leading dot
      {".IM1.part", false, 0},     // no number
      {".5.6.part", true, 0},      // the name "5" and one number
      {"..1.part", false, 0},      // no name
      {".IM1.x1.part", false, 0},
      {".IM1.1.part.dcm", false, 0},
      {".IM1.99999999999.1.part", true, 0},  // not a number of 10 digits at most
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsWriterTemporaryName(c.name), c.temporary);
    EXPECT_EQ(WriterTemporaryProcess(c.name), c.process);
  }
}

TEST(WriterTemporaries, CleaningRemovesOnlyTemporariesOfEndedWriters) {
  TempFolder folder;
  const fs::path root = folder.Path();
  const std::string dead = std::to_string(EndedProcess());
  const std::string alive = std::to_string(getpid());
  // The unnamed stream closes at the end of the statement, so the file is complete on disk before
  // the cleaning runs.
  const auto put = [&](const std::string& name) { std::ofstream(root / name) << "x"; };
  for (const std::string& name : std::vector<std::string>{"IM1", ".IM1." + dead + ".3.part", ".IM1." + alive + ".4.part", ".IM1.123456.part",
                                  "." + dead + ".part", "notes." + dead + ".1.part", ".vt." + dead + ".9.part"})
    put(name);
  fs::create_directories(root / "sub");
  put("sub/.IM2." + dead + ".1.part");

  ForgetCleanedFolders();
  EXPECT_EQ(CleanStaleWriterTemporaries(root.string()), 2);
  EXPECT_FALSE(fs::exists(root / (".IM1." + dead + ".3.part")));
  EXPECT_FALSE(fs::exists(root / (".vt." + dead + ".9.part")));
  // A running writer's, an earlier naming's, the user's files and other folders stay.
  for (const std::string& name : std::vector<std::string>{"IM1", ".IM1." + alive + ".4.part", ".IM1.123456.part", "." + dead + ".part",
                                  "notes." + dead + ".1.part", "sub/.IM2." + dead + ".1.part"})
    EXPECT_TRUE(fs::exists(root / name)) << name;
  // A folder once a minute at most.
  put(".IM1." + dead + ".5.part");
  // The same folder with a trailing slash must count as already cleaned, so the new file of the
  // ended process is not removed and the result is 0.
  EXPECT_EQ(CleanStaleWriterTemporaries(root.string() + "/"), 0);
  ForgetCleanedFolders();
}

}  // namespace
}  // namespace ORN_std
