// The listing that walks use so as never to leave their tree: links listed as links, nothing
// read through them, and entries that cannot be read named instead of guessed at.
#include "platform/files/FolderEntries.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/LastError.h"
#include "platform/files/FileAttributes.h"
#include "platform/files/tests/TempFolder.h"

namespace platform {
namespace {

using vistrel_test::TempFolder;
namespace fs = std::filesystem;

struct Seen {
  std::string name;
  EntryKind kind;
  uint32_t attributes;
  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << s.name << " kind " << int(s.kind) << " attributes 0x" << std::hex << s.attributes << std::dec;
}

std::vector<Seen> Listed(const std::string& folder) {
  std::vector<FolderEntry> entries;
  EXPECT_TRUE(ListFolderEntries(folder, entries)) << folder << ": error " << GetLastError();
  std::vector<Seen> seen;
  for (const FolderEntry& e : entries) seen.push_back({e.name, e.kind, e.attributes});
  return seen;
}

// Links of every kind: to a folder outside the tree, to a file (outside, hidden), to nothing,
// and to the listed folder itself. Each is a link with the reparse bit alone: neither the
// target's type nor its stored attributes show, so a walk that enters folders alone never goes
// through one, and a cleaner that takes hidden files never takes a link to one.
TEST(FolderEntries, LinksAreListedAsLinksAndNothingOfTheirTargetIsRead) {
  TempFolder tree, outside;
  outside.Write("inner/victim.dcm", "keep");
  const std::string hidden = outside.Write("hidden.dcm", "h");
  ASSERT_TRUE(SetFileAttributes(hidden, attr::Hidden));
  tree.Write("b.dcm", "bb");
  ASSERT_TRUE(SetFileAttributes(tree / "b.dcm", attr::Hidden));
  tree.MakeFolder("sub");
  fs::create_directory_symlink(outside / "inner", tree / "to_folder");
  fs::create_symlink(hidden, tree / "to_file.dcm");
  fs::create_symlink(tree / "nowhere", tree / "broken");
  fs::create_directory_symlink(tree.Path(), tree / "loop");
  ASSERT_EQ(::mkfifo((tree / "pipe").c_str(), 0644), 0);

  const uint32_t link = attr::ReparsePoint;
  EXPECT_EQ(Listed(tree.Path()), (std::vector<Seen>{
                                     {"b.dcm", EntryKind::File, attr::Hidden},
                                     {"broken", EntryKind::Link, link},
                                     {"loop", EntryKind::Link, link},
                                     {"pipe", EntryKind::Other, attr::Device | attr::Archive},
                                     {"sub", EntryKind::Folder, attr::Directory},
                                     {"to_file.dcm", EntryKind::Link, link},
                                     {"to_folder", EntryKind::Link, link},
                                 }));
  EXPECT_EQ(GetLastError(), err::Success);
  EXPECT_TRUE(fs::exists(outside / "inner/victim.dcm"));
  EXPECT_EQ(GetFileAttributes(hidden), attr::Hidden);

  std::vector<FolderEntry> entries;
  EXPECT_TRUE(ListFolderEntries(tree / "sub", entries));
  EXPECT_TRUE(entries.empty());
  for (const std::string& missing : {tree / "none", tree / "b.dcm", tree / "broken", std::string()}) {
    entries.push_back({});
    EXPECT_FALSE(ListFolderEntries(missing, entries)) << missing;
    EXPECT_EQ(GetLastError(), err::PathNotFound) << missing;
    EXPECT_TRUE(entries.empty());
  }
}

// A folder that may be read but not searched gives its names with nothing known of them; one
// that may not be read is not listed. Run without privileges (root reads everything), in a
// child process that drops them when it has them.
TEST(FolderEntries, EntriesWhoseStatusCannotBeReadAreNamedAsUnreadable) {
  TempFolder tree;
  ASSERT_EQ(::chmod(tree.Path().c_str(), 0755), 0);
  tree.Write("names/a.dcm", "a");
  tree.MakeFolder("names/sub");
  tree.Write("closed/c.dcm", "c");
  ASSERT_EQ(::chmod((tree / "names").c_str(), 0444), 0);   // read, no search
  ASSERT_EQ(::chmod((tree / "closed").c_str(), 0111), 0);  // search, no read
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
    std::vector<FolderEntry> entries;
    if (!ListFolderEntries(tree / "names", entries) || entries.size() != 2) ::_exit(11);
    for (const FolderEntry& e : entries)
      if (e.kind != EntryKind::Unreadable || e.attributes != 0) ::_exit(12);
    if (entries[0].name != "a.dcm" || entries[1].name != "sub") ::_exit(13);
    if (ListFolderEntries(tree / "closed", entries) || GetLastError() != err::AccessDenied || !entries.empty())
      ::_exit(14);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no unprivileged user; 11: not listed; 12: a status was read; "
                                       "13: names out of order; 14: an unreadable folder was listed";
  ::chmod((tree / "names").c_str(), 0755);
  ::chmod((tree / "closed").c_str(), 0755);
}

}  // namespace
}  // namespace platform
