/*
 * Checks the two ways a folder is turned into a list: a collection that owns file objects, and a
 * manager that fills string lists with relative paths and returns the total size. Both walk real
 * temporary folders, including symbolic links, and their order and totals are compared with known
 * content. A stricter form of the manager's listing takes only regular files that resolve inside
 * the folder and names what it could not read. The class that decides this for many paths is held
 * against a plain function that resolves each path in full. The rest covers ownership when files
 * leave a collection, errors on bad indices, and sizes beyond 32 bits.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/files/FolderContainment.h"
#include "base/files/TanFilesObject.h"
#include "base/files/TiaFileManager.h"
#include "base/memory/TanMSMemoryHeapAllocator.h"
#include "platform/memory/tests/MemoryFaults.h"
#include "platform/core/LastError.h"
#include "platform/core/SystemMessage.h"
#include "platform/files/tests/TempFolder.h"

namespace ORN_std {
namespace {

using vistrel_test::TempFolder;
using Listing = TanFilesObject<>;

// Cuts the root and the slash after it from each path, so "/r/sub/d.dcm" under "/r" becomes
// "sub/d.dcm". The root must come without a trailing slash, or the first letter of each name would
// be lost. A path outside the root stays whole and so stands out in a failed comparison.
std::vector<std::string> Names(const iFILES& files, const std::string& root) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < files.GetCount(); ++i) {
    const std::string& path = files.At(i).GetPath();
    names.push_back(path.substr(0, root.size()) == root ? path.substr(root.size() + 1) : path);
  }
  return names;
}

std::vector<std::string> Items(const TStringList& list) {
  std::vector<std::string> items;
  for (int i = 0; i < list.Count(); ++i) items.push_back(list.Strings[i]);
  return items;
}

// The inner block closes the new file before it is resized, since resize_file works only on a file
// that already exists.
void MakeSparse(const std::string& path, int64_t size) {
  { std::ofstream create(path); }
  std::filesystem::resize_file(path, static_cast<uintmax_t>(size));  // no disk blocks are used
}

class ListingTest : public ::testing::Test {
 protected:
  // The six files have the sizes 1 to 6, so a wrong total hints at which file was missed or
  // counted twice. The folder is filled afresh for each test, which may thus delete or change
  // files freely.
  void SetUp() override {
    dir.Write("a.dcm", "a");
    dir.Write("b.dcm", "bb");
    dir.Write("c.txt", "ccc");
    dir.Write("sub/d.dcm", "dddd");
    dir.Write("sub/deeper/e.dcm", "eeeee");
    dir.Write("sub2/f.dcm", "ffffff");
  }
  TempFolder dir;
};

TEST_F(ListingTest, FilesInOrderOrReversedWithTheFrontFlag) {
  Listing plain(dir.Path(), "*.*", false, false);
  EXPECT_EQ(Names(plain, dir.Path()), (std::vector<std::string>{"a.dcm", "b.dcm", "c.txt"}));
  // With the last flag each file found goes to the front of the listing, so the order comes out
  // reversed.
  Listing front(dir.Path(), "*.*", false, true);
  EXPECT_EQ(Names(front, dir.Path()), (std::vector<std::string>{"c.txt", "b.dcm", "a.dcm"}));
  Listing masked(dir.Path(), "*.dcm", false, false);
  EXPECT_EQ(Names(masked, dir.Path()), (std::vector<std::string>{"a.dcm", "b.dcm"}));
}

// A folder's own files come first, then its subfolders by name, each handled the same way. With
// the front flag the whole result is the exact mirror image, not just each folder's part of it.
TEST_F(ListingTest, RecursionListsFilesBeforeSubfolders) {
  Listing all(dir.Path(), "*.dcm", true, false);
  EXPECT_EQ(Names(all, dir.Path()), (std::vector<std::string>{"a.dcm", "b.dcm", "sub/d.dcm",
                                                              "sub/deeper/e.dcm", "sub2/f.dcm"}));
  Listing reversed(dir.Path(), "*.dcm", true, true);
  EXPECT_EQ(Names(reversed, dir.Path()), (std::vector<std::string>{"sub2/f.dcm", "sub/deeper/e.dcm",
                                                                   "sub/d.dcm", "b.dcm", "a.dcm"}));
}

TEST_F(ListingTest, FileObjectsLiveOnTheirPrivateHeap) {
  using Heap = nalloc::TanMSMemoryHeapAllocator<sizeof(TanFileImpl)>;
  // The use count is shared by all listings of the process, so the test can count only if no file
  // object from elsewhere is still alive.
  ASSERT_EQ(Heap::UseCount(), 0);
  {
    Listing plain(dir.Path(), "*.*", false, false);
    EXPECT_NE(Heap::Heap(), nullptr);
    // Each file object holds one use of the heap. When the listing goes at the end of this block,
    // the last use goes with it and the heap itself is released.
    EXPECT_EQ(Heap::UseCount(), plain.GetCount());
  }
  EXPECT_EQ(Heap::Heap(), nullptr);
  EXPECT_EQ(Heap::UseCount(), 0);

  // A full heap makes no file object: the listing leaves those files out and goes on.
  platform::testing::ScopedMemoryFaults faults;
  platform::testing::SetHeapAllocFails(true);
  Listing starved(dir.Path(), "*.*", false, false);
  EXPECT_TRUE(starved.IsEmpty());
}

TEST_F(ListingTest, HiddenFilesAreIncludedAndMissingFoldersGiveNothing) {
  // The attribute change is made through a temporary object and stays with the file, so the
  // listing built next meets a file that is hidden and a system file.
  TanFileImpl(dir / "a.dcm").GetAttributes()->SetHidden(true).SetSystem(true);
  EXPECT_EQ(Listing(dir.Path(), "a.dcm", false, false).GetCount(), 1);
  Listing missing(dir / "missing", "*.*", true, false);
  // A folder that does not exist looks the same as an empty one: no files and no error text.
  // Callers that must know the difference have to check the folder themselves.
  EXPECT_TRUE(missing.IsEmpty());
  EXPECT_EQ(missing.GetLastErrorText(), "");
}

TEST_F(ListingTest, SymbolicLinkLoopsAreNotFollowed) {
  // This link leads back to the folder being listed, and following it would never end. The next
  // one leads to a sibling folder, which is no loop and is followed.
  std::filesystem::create_directory_symlink(dir.Path(), dir / "sub/loop");
  std::filesystem::create_directory_symlink(dir / "sub2", dir / "sub/to-sub2");
  Listing all(dir.Path(), "*.dcm", true, false);
  EXPECT_EQ(Names(all, dir.Path()),
            (std::vector<std::string>{"a.dcm", "b.dcm", "sub/d.dcm", "sub/deeper/e.dcm",
                                      "sub/to-sub2/f.dcm", "sub2/f.dcm"}));

  TStringList list;
  TiaFileManager manager;
  // f.dcm is reached both through sub2 and through the link to it, so it is listed twice and its 6
  // bytes count twice: 21 + 6 = 27, with 7 names for 6 files.
  EXPECT_EQ(manager.GetFileList(list, dir.Path()), 1 + 2 + 3 + 4 + 5 + 6 + 6);
  EXPECT_EQ(list.Count(), 7);
}

TEST_F(ListingTest, FindComparesWholePathsWithCase) {
  Listing files(dir.Path(), "*.*", false, false);
  // The result is the position in the listing: a.dcm is 0 and b.dcm is 1. A name without its
  // folder is not found, even though the file is there.
  EXPECT_EQ(files.Find(dir / "b.dcm"), 1);
  EXPECT_EQ(files.Find(dir / "B.DCM"), -1);
  EXPECT_EQ(files.Find("b.dcm"), -1);
}

TEST_F(ListingTest, RescanReplacesTheContent) {
  // Given a folder alone, the constructor lists nothing, and files appear only with the first
  // Rescan.
  Listing files(dir.Path());
  EXPECT_TRUE(files.IsEmpty());
  files.Rescan("*.txt", false, false);
  EXPECT_EQ(Names(files, dir.Path()), (std::vector<std::string>{"c.txt"}));
  files.Rescan("*.dcm", true, false);
  // The five .dcm files alone are counted. Had c.txt stayed from the scan before, there would be
  // six.
  EXPECT_EQ(files.GetCount(), 5);
}

TEST_F(ListingTest, EraseReverseAndRelease) {
  Listing files(dir.Path(), "*.*", false, false);
  files.Reverse();
  EXPECT_EQ(Names(files, dir.Path()), (std::vector<std::string>{"c.txt", "b.dcm", "a.dcm"}));
  // With false the listing destroys b.dcm's object as it removes it, so no pointer to it may be
  // used afterwards.
  files.Erase(1, false);
  EXPECT_EQ(Names(files, dir.Path()), (std::vector<std::string>{"c.txt", "a.dcm"}));

  // Released files belong to the caller afterwards.
  std::unique_ptr<iFILE> taken(&files.Front());
  files.PopFront(true);
  EXPECT_EQ(taken->GetName(), "c.txt");
  std::unique_ptr<iFILE> last(&files.At(0));
  files.Erase(0, true);
  EXPECT_EQ(last->GetName(), "a.dcm");
  EXPECT_TRUE(files.IsEmpty());
}

TEST_F(ListingTest, EmptyListingAndBadIndicesThrowDeque) {
  Listing empty(dir / "missing");
  Listing one(dir.Path(), "a.dcm", false, false);
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"Front", [&] { empty.Front(); }},
      {"Back", [&] { empty.Back(); }},
      {"At", [&] { empty.At(0); }},
      {"const Front", [&] { static_cast<const Listing&>(empty).Front(); }},
      {"PopFront", [&] { empty.PopFront(false); }},
      {"PopBack", [&] { empty.PopBack(true); }},
      {"Erase", [&] { empty.Erase(0, false); }},
      {"At 1", [&] { one.At(1); }},
      {"At -1", [&] { one.At(-1); }},
      {"Erase 1", [&] { one.Erase(1, false); }},
      {"Erase 1 released", [&] { one.Erase(1, true); }},
  };
  // The checks on size and index come before any change, whichever release flag is given. The
  // count of 1 after the loop shows that the refused calls removed nothing.
  for (const auto& [name, call] : calls) {
    try {
      call();
      ADD_FAILURE() << name << " did not throw";
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "deque") << name;
    }
  }
  EXPECT_EQ(one.GetCount(), 1);
}

TEST_F(ListingTest, AppendMovesEveryFile) {
  const struct {
    bool back;
    bool flag;
    std::vector<std::string> expected;
  } cases[] = {
      {true, false, {"c.txt", "a.dcm", "b.dcm"}},
      {true, true, {"c.txt", "b.dcm", "a.dcm"}},
      {false, false, {"a.dcm", "b.dcm", "c.txt"}},
      {false, true, {"b.dcm", "a.dcm", "c.txt"}},
  };
  // The flag tells from which end of the other listing files are taken, one by one. AppendFront
  // with false takes b.dcm first and puts a.dcm before it, which keeps their order: a, b, c. With
  // true, a.dcm goes first and b.dcm lands before it: b, a, c.
  for (const auto& c : cases) {
    Listing mine(dir.Path(), "*.txt", false, false);
    Listing other(dir.Path(), "*.dcm", false, false);
    // The address is kept to show that the same object turns up in the other listing. It stays
    // valid because the append hands over ownership instead of making new objects.
    const iFILE* first = &other.Front();
    if (c.back)
      mine.AppendBack(other, c.flag);
    else
      mine.AppendFront(other, c.flag);
    EXPECT_TRUE(other.IsEmpty());
    EXPECT_EQ(Names(mine, dir.Path()), c.expected) << c.back << c.flag;
    EXPECT_NE(mine.Find(first->GetPath()), -1);
    EXPECT_EQ(&mine.At(mine.Find(first->GetPath())), first) << "moved, not copied";
  }
  Listing self(dir.Path(), "*.*", false, false);
  // Appending a listing to itself must keep its files. A loop that simply ran until the source was
  // empty would never end here.
  self.AppendBack(self, false).AppendFront(self, true);
  EXPECT_EQ(self.GetCount(), 3);
}

TEST_F(ListingTest, TotalSizeCountsAFileThatCannotBeOpenedAsZero) {
  Listing empty(dir / "missing");
  EXPECT_EQ(empty.GetTotalSize(), 0);
  EXPECT_EQ(empty.GetLastErrorText(), "");

  Listing files(dir.Path(), "*.*", true, false);
  EXPECT_EQ(files.GetTotalSize(), 1 + 2 + 3 + 4 + 5 + 6);
  EXPECT_EQ(files.GetLastErrorText(), "");

  // A file that went away since the listing cannot be opened: its size counts as 0.
  std::filesystem::remove(dir / "sub/d.dcm");
  // The object of the removed file is still in the listing, but sizes are read again at each call:
  // 21 - 4 = 17.
  EXPECT_EQ(files.GetTotalSize(), 1 + 2 + 3 + 5 + 6);
}

TEST(TiaFileManagerTest, RelativePathsWithOrWithoutTheSeparator) {
  TempFolder dir;
  dir.Write("a.dcm", "12");
  dir.Write("sub/b.dcm", "345");
  dir.Write("sub/inner/c.dcm", "6");
  dir.Write("z.dcm", "78");
  // The same folder is given with and without its final slash. The cut that makes the paths
  // relative has to allow for both, or one form would keep a slash or lose a letter.
  for (const std::string& folder : {dir.Path(), dir.Path() + "/"}) {
    TStringList list;
    TiaFileManager manager;
    EXPECT_EQ(manager.GetFileList(list, folder), 8);
    // Here z.dcm comes after the content of sub, unlike in the collection, which puts a folder's
    // own files before its subfolders.
    EXPECT_EQ(Items(list),
              (std::vector<std::string>{"a.dcm", "sub/b.dcm", "sub/inner/c.dcm", "z.dcm"}))
        << folder;
  }
}

TEST(TiaFileManagerTest, EmptyFolderTextListsTheCurrentFolder) {
  TempFolder dir;
  dir.Write("a.dcm", "1");
  dir.Write("sub/b.dcm", "22");
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  TStringList list;
  const int64_t total = TiaFileManager().GetFileList(list, "");
  // The current folder belongs to the whole process, so it is put back before the results are
  // checked and before later tests run.
  std::filesystem::current_path(previous);
  EXPECT_EQ(total, 3);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"a.dcm", "sub/b.dcm"}));
}

namespace {
// A folder with files inside and out of it: plain files, links that stay inside, lead out,
// loop back or dangle, a link to an outside folder, and a FIFO.
void MakeFolderWithLinksOut(TempFolder& outside, TempFolder& dir) {
  outside.Write("secret.dcm", "outside");
  outside.Write("deep/other.dcm", "outside");
  dir.Write("a.dcm", "12");
  dir.Write("sub/b.dcm", "345");
  std::filesystem::create_symlink(outside / "secret.dcm", dir / "link_out.dcm");
  std::filesystem::create_symlink(outside / "deep", dir / "folder_out");
  // A relative link target is read from the folder that holds the link, so "../sub" inside sub
  // leads to sub itself and makes a loop.
  std::filesystem::create_symlink("../sub", dir / "sub/loop");
  std::filesystem::create_symlink("sub/b.dcm", dir / "link_in.dcm");
  std::filesystem::create_symlink("missing.dcm", dir / "dangling.dcm");
  // An ASSERT in a helper only leaves the helper. The callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE so that a test stops when its folder could not be prepared.
  ASSERT_EQ(std::system(("mkfifo '" + (dir / "pipe.dcm") + "'").c_str()), 0);
}
}  // namespace

// The listing of a file set's build: links are taken only when they resolve inside the folder,
// a FIFO is passed over (reading it would block), and a dangling link is named as unreadable.
TEST(TiaFileManagerTest, ContainedListingStaysInsideTheFolder) {
  TempFolder outside, dir;
  ASSERT_NO_FATAL_FAILURE(MakeFolderWithLinksOut(outside, dir));
  TStringList list, unreadable;
  // The link to b.dcm stays inside the folder and counts with the size of its target, so the 3
  // bytes appear twice.
  EXPECT_EQ(TiaFileManager().GetContainedFileList(list, dir.Path(), unreadable), 2 + 3 + 3);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"a.dcm", "link_in.dcm", "sub/b.dcm"}));
  EXPECT_EQ(Items(unreadable), (std::vector<std::string>{"dangling.dcm"}));
  // The plain listing still lists what it always did.
  TStringList all;
  TiaFileManager().GetFileList(all, dir.Path());
  // Links that lead out, the dangling link and the FIFO are listed here as well, and folder_out is
  // entered. With a.dcm, sub/b.dcm and link_in.dcm that makes seven names, while sub/loop is not
  // entered.
  EXPECT_EQ(all.Count(), 7);
}

// Paths the caller's lists already held stay whole; only the new items are made relative.
TEST(TiaFileManagerTest, ContainedListingLeavesEarlierItemsWhole) {
  TempFolder outside, dir;
  ASSERT_NO_FATAL_FAILURE(MakeFolderWithLinksOut(outside, dir));
  TStringList list, unreadable;
  list.Add("/kept/earlier.dcm");
  unreadable.Add("/kept/earlier_folder");
  TiaFileManager().GetContainedFileList(list, dir.Path(), unreadable);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"/kept/earlier.dcm", "a.dcm", "link_in.dcm", "sub/b.dcm"}));
  EXPECT_EQ(Items(unreadable), (std::vector<std::string>{"/kept/earlier_folder", "dangling.dcm"}));
}

// A subfolder that cannot be searched is named, so that the build does not report a set that
// lacks its images as built.
TEST(TiaFileManagerTest, ContainedListingNamesAFolderItCannotSearch) {
  if (geteuid() == 0) GTEST_SKIP() << "the super-user searches every folder";
  TempFolder dir;
  dir.Write("a.dcm", "12");
  dir.Write("locked/b.dcm", "345");
  std::filesystem::permissions(dir / "locked", std::filesystem::perms::none);
  TStringList list, unreadable;
  EXPECT_EQ(TiaFileManager().GetContainedFileList(list, dir.Path(), unreadable), 2);
  // The rights are given back before the checks, since a folder without them could not be emptied
  // afterwards.
  std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_all);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"a.dcm"}));
  EXPECT_EQ(Items(unreadable), (std::vector<std::string>{"locked"}));
}

// A file of 3 GiB counts whole in the total (its low 32 bits taken as signed gave a negative size).
TEST(TiaFileManagerTest, ContainedListingCountsFilesFrom2GiBWhole) {
  TempFolder dir;
  dir.Write("big.dcm", "");
  // 3 GiB is 3221225472 bytes, above the signed 32-bit limit of 2147483647. Read as a signed
  // 32-bit number it would be -1073741824.
  std::filesystem::resize_file(dir / "big.dcm", 3ull << 30);  // sparse: no disk space used
  TStringList list, unreadable;
  EXPECT_EQ(TiaFileManager().GetContainedFileList(list, dir.Path(), unreadable),
            static_cast<int64_t>(3ull << 30));
}

// A pass over many files keeps the resolved parent folder: each answer, and the resolved path,
// must be what the resolution of the whole path gives, through links, "..", and parents that
// change from one file to the next, as absolute and as relative paths.
TEST(ContainedFilesTest, AnswerAsTheWholeResolution) {
  TempFolder outside, dir;
  ASSERT_NO_FATAL_FAILURE(MakeFolderWithLinksOut(outside, dir));
  // Expected paths are built on the resolved folder, because the temporary folder may itself be
  // reached through a link and the answers are resolved paths.
  const std::string root = ResolvedFolder(dir.Path());
  // This lets a path leave through ".." and come back down into the outside folder. It reaches the
  // real file only when both temporary folders share a parent.
  const std::string outsideName = std::filesystem::path(outside.Path()).filename().string();
  const struct {
    std::string path;
    const char* resolved;  // below the folder; null when refused
  } cases[] = {
      {"a.dcm", "a.dcm"},
      {"sub/b.dcm", "sub/b.dcm"},
      {"link_in.dcm", "sub/b.dcm"},
      {"sub/loop/b.dcm", "sub/b.dcm"},
      {"sub/../a.dcm", "a.dcm"},
      {"sub/b.dcm", "sub/b.dcm"},
      {"link_out.dcm", nullptr},
      {"folder_out/other.dcm", nullptr},
      {"../" + outsideName + "/secret.dcm", nullptr},
      {"missing.dcm", nullptr},
      {"dangling.dcm", nullptr},
      {"sub", nullptr},
      {"sub/", nullptr},
      {"sub/.", nullptr},
      {"pipe.dcm", nullptr},
      {"a.dcm", "a.dcm"},
  };
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  for (const bool absolute : {false, true}) {
    // One object serves all cases of a round, so their order is part of the test: the parent
    // folder changes, returns and is refused in between. The last a.dcm shows that earlier
    // refusals do not spoil a later answer. The relative round works only because the current
    // folder was set just before.
    TanContainedFiles contained(root);
    for (const auto& c : cases) {
      const std::string path = absolute ? dir / c.path : c.path;
      // Both texts start with the same marker, so for a refused path the two functions must also
      // agree on what they leave in the output.
      std::string fast = "untouched", whole = "untouched";
      const bool answer = contained.IsRegularFileInside(path, &fast);
      EXPECT_EQ(answer, IsRegularFileInside(root, path, &whole)) << path;
      EXPECT_EQ(answer, c.resolved != nullptr) << path;
      EXPECT_EQ(fast, whole) << path;
      if (c.resolved != nullptr) {
        EXPECT_EQ(fast, root + "/" + c.resolved) << path;
      }
    }
  }
  std::filesystem::current_path(previous);
  // Without a folder nothing is inside.
  TanContainedFiles none{std::string()};
  EXPECT_FALSE(none.IsRegularFileInside(dir / "a.dcm"));
}

TEST(LargeFilesTest, SizesAreSixtyFourBit) {
  TempFolder dir;
  // The value is made 64 bits wide before the shift, as 3 << 30 does not fit a 32-bit int.
  const int64_t threeGiB = int64_t{3} << 30;
  MakeSparse(dir / "big.bin", threeGiB);
  dir.Write("small.bin", "abc");

  TStringList list;
  EXPECT_EQ(TiaFileManager().GetFileList(list, dir.Path()), threeGiB + 3);
  Listing files(dir.Path(), "*.*", false, false);
  EXPECT_EQ(files.GetTotalSize(), threeGiB + 3);
  // big.bin comes first by name. Three divisions by 1024 turn its size into 3, which works only if
  // no step on the way cuts the size to 32 bits.
  EXPECT_EQ(files.Front().GetSize(3), 3);
}

}  // namespace
}  // namespace ORN_std
