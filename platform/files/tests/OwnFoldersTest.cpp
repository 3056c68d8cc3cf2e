#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "platform/files/OwnFolders.h"
#include "platform/files/StateHome.h"
#include "platform/files/tests/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Only a real folder of this user, closed to others, counts as the program's own; a link to
// such a folder never does.
TEST(OwnFolders, OnlyARealClosedFolderIsOwn) {
  vistrel_test::TempFolder temp;
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    bool own;
  } cases[] = {
      {"made here", [](const std::string&) {}, true},
      {"open to others", [](const std::string& p) { ::mkdir(p.c_str(), 0755); ::chmod(p.c_str(), 0755); }, false},
      {"a link to an own folder",
       [&](const std::string& p) {
         ::mkdir((temp / "real").c_str(), 0700);
         fs::create_directory_symlink(temp / "real", p);
       },
       false},
      {"a file", [](const std::string& p) { std::ofstream(p) << "x"; }, false},
  };
  for (const Case& c : cases) {
    const std::string path = temp / (std::string("f-") + c.name);
    c.make(path);
    EXPECT_EQ(platform::MakeOwnFolder(path), c.own) << c.name;
  }
}

// Each new folder is one no entry had before: an earlier one of the same prefix is never
// handed out again.
TEST(OwnFolders, ANewFolderIsNeverOneThatWasThere) {
  vistrel_test::TempFolder temp;
  const std::string first = platform::MakeNewOwnFolder(temp.Path(), "run-");
  const std::string second = platform::MakeNewOwnFolder(temp.Path(), "run-");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first, second);
  EXPECT_EQ(fs::path(first).parent_path(), fs::path(temp.Path()));
  EXPECT_EQ(fs::path(first).filename().string().rfind("run-", 0), 0u);
  EXPECT_TRUE(platform::IsOwnFolder(first));
  EXPECT_TRUE(platform::IsOwnFolder(second));
  EXPECT_EQ(platform::MakeNewOwnFolder(temp / "missing", "run-"), "");
}

TEST(OwnFolders, RecordsAreWholeOrNone) {
  vistrel_test::TempFolder temp;
  const std::string folder = temp / "records";
  ASSERT_TRUE(platform::MakeOwnFolder(folder));
  EXPECT_TRUE(platform::WriteRecord(folder, "a", "one\ntwo"));
  EXPECT_FALSE(platform::WriteRecord(folder, "a", "again"));  // never replaced
  std::string text;
  ASSERT_TRUE(platform::ReadRecord(folder, "a", text));
  EXPECT_EQ(text, "one\ntwo\n");
  std::ofstream(folder + "/torn") << "one\ntw";
  EXPECT_FALSE(platform::ReadRecord(folder, "torn", text));
  std::ofstream(temp / "outside") << "one\nend\n";
  fs::create_symlink(temp / "outside", folder + "/linked");
  EXPECT_FALSE(platform::ReadRecord(folder, "linked", text));
  EXPECT_FALSE(platform::WriteRecord(folder, "linked", "x"));
  EXPECT_FALSE(platform::RemoveRecord(folder, "linked"));
  EXPECT_TRUE(fs::exists(temp / "outside"));
  // A name never reaches out of the folder, and a folder that is not own gives nothing up.
  EXPECT_FALSE(platform::RemoveRecord(folder, "../outside"));
  EXPECT_FALSE(platform::RemoveRecord(folder, ""));
  EXPECT_TRUE(fs::exists(temp / "outside"));
  // A folder that is not own takes no record.
  ::mkdir((temp / "open").c_str(), 0755);
  EXPECT_FALSE(platform::WriteRecord(temp / "open", "a", "x"));
  std::ofstream(temp / "open/kept") << "one\nend\n";
  EXPECT_FALSE(platform::RemoveRecord(temp / "open", "kept"));
  EXPECT_TRUE(fs::exists(temp / "open/kept"));
  EXPECT_TRUE(platform::RemoveRecord(folder, "a"));
  EXPECT_FALSE(fs::exists(folder + "/a"));
}

// A file is removed by its identity only: the same file moved to another name goes; another
// file, a link to the file (its target stays) and a folder do not.
TEST(OwnFolders, OnlyTheSameFileIsRemovedByItsIdentity) {
  vistrel_test::TempFolder temp;
  std::ofstream(temp / "ours") << "ours";
  const platform::FileIdentity ours = platform::PlainFileIdentity(temp / "ours");
  ASSERT_TRUE(ours.Known());
  fs::rename(temp / "ours", temp / "moved");
  std::ofstream(temp / "users") << "users";
  std::ofstream(temp / "target") << "target";
  const platform::FileIdentity target = platform::PlainFileIdentity(temp / "target");
  fs::create_symlink(temp / "target", temp / "link");
  fs::create_directory(temp / "folder");
  EXPECT_FALSE(platform::PlainFileIdentity(temp / "link").Known());
  EXPECT_FALSE(platform::PlainFileIdentity(temp / "folder").Known());
  EXPECT_FALSE(platform::PlainFileIdentity(temp / "missing").Known());
  struct Case {
    const char* name;
    platform::FileIdentity identity;
    bool removed;
  } cases[] = {
      {"moved", ours, true},
      {"users", ours, false},
      {"link", target, false},
      {"folder", ours, false},
      {"users", platform::FileIdentity{}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::RemoveSameFile(temp / c.name, c.identity), c.removed) << c.name;
    EXPECT_EQ(fs::exists(fs::symlink_status(temp / c.name)), !c.removed) << c.name;
  }
  EXPECT_TRUE(fs::is_regular_file(temp / "target"));
}

// An open handle keeps telling the file it holds, also once another file took its name.
TEST(OwnFolders, AHandlesIdentityIsTheFileItHolds) {
  vistrel_test::TempFolder temp;
  const std::string path = temp / "made";
  const platform::FileHandle made =
      platform::CreateFile(path, platform::access::GenericWrite, 0, platform::Disposition::CreateNew, 0);
  ASSERT_NE(made, platform::kInvalidFileHandle);
  const platform::FileIdentity ours = platform::PlainFileIdentity(path);
  ASSERT_TRUE(ours.Known());
  EXPECT_EQ(platform::OpenFileIdentity(made), ours);
  fs::rename(path, temp / "aside");
  std::ofstream(path) << "another";
  EXPECT_EQ(platform::OpenFileIdentity(made), ours);
  EXPECT_NE(platform::PlainFileIdentity(path), ours);
  platform::CloseFile(made);
  EXPECT_FALSE(platform::OpenFileIdentity(made).Known());
  EXPECT_FALSE(platform::OpenFileIdentity(platform::kInvalidFileHandle).Known());
}

}  // namespace

namespace {

// The temporary folder as the C library's temporary files take it: TMPDIR only when it names an
// existing folder by an absolute path, else /tmp; a TMPDIR naming a folder that is gone breaks
// nothing.
TEST(OwnFolders, TheTemporaryFolderFallsBackToTmpAsTheCLibraryDoes) {
  vistrel_test::TempFolder temp;
  std::ofstream(temp / "file") << "x";
  const char* kept = std::getenv("TMPDIR");
  const std::string keptValue = kept != nullptr ? kept : "";
  const struct {
    const char* what;
    std::optional<std::string> tmpdir;
    std::string expected;
  } cases[] = {
      {"unset", std::nullopt, "/tmp"},
      {"an existing folder", temp.Path(), temp.Path()},
      {"with trailing separators", temp.Path() + "//", temp.Path()},
      {"a folder that is gone", temp / "gone", "/tmp"},
      {"a file", temp / "file", "/tmp"},
      {"relative", "relative", "/tmp"},
      {"empty", "", "/tmp"},
  };
  for (const auto& c : cases) {
    if (c.tmpdir) ::setenv("TMPDIR", c.tmpdir->c_str(), 1);
    else ::unsetenv("TMPDIR");
    EXPECT_EQ(platform::TemporaryFolder(), c.expected) << c.what;
  }
  if (kept != nullptr) ::setenv("TMPDIR", keptValue.c_str(), 1);
  else ::unsetenv("TMPDIR");
}

}  // namespace

// A file is the same file on a disk mounted again under another device number (a stick
// plugged into another port): its file system's own identifier and its inode tell it. Where
// either side has no such identifier (a file system without one, an identity recorded by an
// earlier version), the device number tells it, as before.
TEST(OwnFolders, AnIdentityIsTheFileSystemsAndTheInodeWhateverTheDeviceNumber) {
  using platform::FileIdentity;
  const FileIdentity recorded{2049, 131, 0x1acef9efabbe9d54ull};
  const struct {
    const char* what;
    FileIdentity now;
    bool same;
  } cases[] = {
      {"as recorded", {2049, 131, 0x1acef9efabbe9d54ull}, true},
      {"the disk mounted again under another number", {2065, 131, 0x1acef9efabbe9d54ull}, true},
      {"another inode", {2049, 132, 0x1acef9efabbe9d54ull}, false},
      {"another file system under the same number", {2049, 131, 0x77ull}, false},
      {"no identifier now, the same number", {2049, 131, 0}, true},
      {"no identifier now, another number", {2065, 131, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.now == recorded, c.same);
    EXPECT_EQ(recorded == c.now, c.same);
  }
  const FileIdentity earlierVersions{2049, 131, 0};
  EXPECT_TRUE((FileIdentity{2049, 131, 0x1acef9efabbe9d54ull} == earlierVersions));
  EXPECT_FALSE((FileIdentity{2065, 131, 0x1acef9efabbe9d54ull} == earlierVersions))
      << "an earlier version's identity is compared by its device number";
}

// A plain file's identity and an open handle's carry the identifier of its file system, where
// it has one, the same both ways.
TEST(OwnFolders, AFilesIdentityCarriesItsFileSystemsIdentifier) {
  vistrel_test::TempFolder temp;
  const std::string path = temp / "made";
  const platform::FileHandle made =
      platform::CreateFile(path, platform::access::GenericWrite, 0, platform::Disposition::CreateNew, 0);
  ASSERT_NE(made, platform::kInvalidFileHandle);
  const platform::FileIdentity byName = platform::PlainFileIdentity(path);
  const platform::FileIdentity byHandle = platform::OpenFileIdentity(made);
  platform::CloseFile(made);
  if (byName.FileSystem == 0) GTEST_SKIP() << "the test's folder is on a file system without an identifier";
  EXPECT_EQ(byHandle.FileSystem, byName.FileSystem);
  EXPECT_EQ(platform::PlainFileStamp(path).Identity.FileSystem, byName.FileSystem);
}
