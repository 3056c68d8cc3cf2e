// The files a finished write lets go of are removed behind it: they stay until the removal's
// turn comes, the wait ends once they are gone, and a forked child neither removes its parent's
// files nor waits for the parent's removal.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/LaterRemoval.h"
#include "platform/files/SafeFileWrite.h"
#include "platform/files/tests/TempFolder.h"
#include "tests/tools/Hold.h"
#include "tests/tools/InChild.h"
#include "tests/tools/KillPoints.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A closed temporary beside `target`: a named file, removed when its writer goes.
std::unique_ptr<platform::SafeFileWrite> ClosedTemporary(const std::string& target) {
  auto write = std::make_unique<platform::SafeFileWrite>(target);
  if (write->Create() != platform::kInvalidFileHandle && write->Write("old")) write->Close();
  return write;
}

// Holds the removal on its thread until let go; once let go (at the latest when the hold goes)
// the removal is waited for.
struct Hold : vistrel_tests::Hold {
  ~Hold() {
    LetGo();
    platform::WaitForLaterRemovals(1min);
  }
};

TEST(LaterRemoval, FilesStayUntilTheirTurnAndTheWaitEndsWhenTheyAreGone) {
  const vistrel_tests::OwnWriterJournals journals;
  vistrel_test::TempFolder folder;
  std::vector<std::unique_ptr<platform::SafeFileWrite>> files;
  std::vector<std::string> names;
  for (const char* name : {"a.dcm", "b.dcm", "c.dcm"}) {
    files.push_back(ClosedTemporary(folder / name));
    names.push_back(files.back()->Name());
    ASSERT_TRUE(fs::exists(names.back())) << names.back();
  }
  Hold hold;
  platform::RemoveLater(std::move(files), 2, hold.Before());
  EXPECT_FALSE(platform::WaitForLaterRemovals(50ms)) << "the removal is held";
  for (const std::string& name : names) EXPECT_TRUE(fs::exists(name)) << name;
  hold.LetGo();
  ASSERT_TRUE(platform::WaitForLaterRemovals(1min));
  for (const std::string& name : names) EXPECT_FALSE(fs::exists(name)) << name;
  EXPECT_TRUE(platform::WaitForLaterRemovals(0ms)) << "nothing is left to wait for";
}

TEST(LaterRemoval, AForkedChildLeavesItsParentsFilesAndRemovesItsOwn) {
  const vistrel_tests::OwnWriterJournals journals;
  vistrel_test::TempFolder folder;
  std::vector<std::unique_ptr<platform::SafeFileWrite>> files;
  files.push_back(ClosedTemporary(folder / "parent.dcm"));
  const std::string parents = files.back()->Name();
  Hold hold;
  platform::RemoveLater(std::move(files), 1, hold.Before());
  // Forked only once the parent's removal thread waits: a thread caught mid-allocation at the
  // fork leaves the sanitizer's allocator locked in the child.
  ASSERT_TRUE(hold.WaitReached());
  const int status = vistrel_tests::InChild([&] {
    // The parent's removal is not the child's to wait for.
    if (!platform::WaitForLaterRemovals(0ms)) return 1;
    std::vector<std::unique_ptr<platform::SafeFileWrite>> own;
    own.push_back(ClosedTemporary(folder / "child.dcm"));
    const std::string child = own.back()->Name();
    if (!fs::exists(child)) return 2;
    platform::RemoveLater(std::move(own), 1);
    if (!platform::WaitForLaterRemovals(1min)) return 3;
    return fs::exists(child) ? 4 : fs::exists(parents) ? 0 : 5;
  });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: waited for the parent, 2-4: its own file, 5: removed the parent's";
  EXPECT_TRUE(fs::exists(parents));
  hold.LetGo();
  ASSERT_TRUE(platform::WaitForLaterRemovals(1min));
  EXPECT_FALSE(fs::exists(parents));
}

}  // namespace
