#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>
#include <sstream>
#include <random>
#include <vector>

#include "fileset/set/FileSetFiles.h"
#include "platform/files/tests/BoundedFifoRead.h"
#include "tests/tools/ReadAll.h"

using namespace ORN_dicom::fileset_files;
namespace fs = std::filesystem;
using vistrel_tests::ReadAll;

namespace {

class FileSetFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("fileset_files_" + std::to_string(std::random_device{}()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  fs::path folder_;
};

}  // namespace

TEST_F(FileSetFiles, Part10TestLooksAtByte128WithoutRegardToCase) {
  const std::string pre(128, '\0');
  struct Case {
    const char* name;
    std::string bytes;
    bool part10;
  } cases[] = {
      {"upper", pre + "DICM" + "rest", true}, {"lower", pre + "dicm", true},     {"mixed", pre + "DiCm", true},
      {"other", pre + "DICN", false},       {"short", pre + "DIC", false},      {"empty", "", false},
      {"at0", "DICM" + pre, false},
  };
  for (const Case& c : cases) {
    Write(c.name, c.bytes);
    EXPECT_EQ(IsDicomPart10File(Path(c.name)), c.part10) << c.name;
  }
  EXPECT_FALSE(IsDicomPart10File(Path("missing")));
  EXPECT_FALSE(IsDicomPart10File(folder_.string()));

  TStringList list;
  for (const char* name : {"other", "upper", "missing", "lower", "short", "mixed"}) list.Add(Path(name));
  FilterDicomFiles(list);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Strings[0], Path("upper"));
  EXPECT_EQ(list.Strings[1], Path("lower"));
  EXPECT_EQ(list.Strings[2], Path("mixed"));
}

// The Part 10 test opens a regular file only: a FIFO put at a listed name is refused at once as
// not readable (a plain open would wait for a writer and stall the pass), as are a folder and
// nothing there.
TEST_F(FileSetFiles, Part10TestNeverWaitsOnAFifo) {
  const std::string pre(128, '\0');
  const struct {
    const char* what;
    std::function<void(const std::string&)> make;
    Part10Test expected;
  } cases[] = {
      {"Part 10 file", [&](const std::string&) { Write("file", pre + "DICM"); }, Part10Test::Part10},
      {"other file", [&](const std::string&) { Write("file", pre + "DICN"); }, Part10Test::Other},
      {"FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, Part10Test::NotReadable},
      {"folder", [](const std::string& path) { fs::create_directory(path); }, Part10Test::NotReadable},
      {"nothing", [](const std::string&) {}, Part10Test::NotReadable},
  };
  const std::string path = Path("file");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(path);
    c.make(path);
    Part10Test result = Part10Test::Part10;
    EXPECT_TRUE(vistrel_test::ReturnsWithoutAWriter(path, [&] { result = TestPart10File(path); }));
    EXPECT_EQ(result, c.expected);
  }
}

// Only a regular file is opened: a FIFO put at a listed name is never waited on or read (here
// one with a writer and the bytes of a Part 10 file waiting in it), and counts as not readable.
TEST_F(FileSetFiles, Part10TestOpensOnlyRegularFiles) {
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
  const int pipe = ::open(Path("pipe").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(pipe, 0);
  const std::string bytes = std::string(128, '\0') + "DICM";
  ASSERT_EQ(::write(pipe, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));

  EXPECT_EQ(TestPart10File(Path("pipe")), Part10Test::NotReadable);
  EXPECT_FALSE(IsDicomPart10File(Path("pipe")));
  EXPECT_EQ(TestPart10File(folder_.string()), Part10Test::NotReadable);
  char left[200];
  EXPECT_EQ(::read(pipe, left, sizeof left), static_cast<ssize_t>(bytes.size()));
  ::close(pipe);
}

TEST_F(FileSetFiles, ErrorLogEntriesAreTheTimeAndTheTextUnchanged) {
  const std::string log = Path("DicomkDirErrors.log");
  const std::string stamp = "\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d Error : ";
  AppendErrorLog("Reason %s %d.[ file: a.dcm]\n", log);
  AppendErrorLog("Second[ file: b]", log);  // no line end of its own: the next entry runs on
  AppendErrorLog(" and on\n", log);
  // A rejected file whose move failed: its entry runs on into a second one, which ends the
  // line; a line break in a name stays in its entry.
  AppendNotMovedLog("Third.", "c\nd.dcm", log);
  // A file left where it is on purpose: one entry, ending its line.
  AppendLeftInPlaceLog("Fourth.", "/x/e.txt", log);
  const std::string text = ReadAll(log);
  const std::regex pattern(stamp + "Reason %s %d\\.\\[ file: a\\.dcm\\]\n" + stamp + "Second\\[ file: b\\]" + stamp +
                           " and on\n" + stamp + "Third\\.\\[ file: c\\\\x0Ad\\.dcm\\]" + stamp + " - is not moved\n" +
                           stamp + "Fourth\\.\\[ file: /x/e\\.txt\\]\n");
  EXPECT_TRUE(std::regex_match(text, pattern)) << text;
  // A log that cannot be opened is skipped silently.
  AppendErrorLog("x", Path("no/such/folder/log"));
}

// The reject log lives in a folder of the user's file set: a link planted at its name (to a
// file elsewhere, or to nothing) or a pipe there takes no entry, and the writer never blocks.
TEST_F(FileSetFiles, ErrorLogNeverWritesThroughWhatIsPlantedAtItsName) {
  struct Case {
    const char* what;
    std::function<void()> plant;
  };
  const std::vector<Case> cases = {
      {"a link to another file", [&] { fs::create_symlink(Path("elsewhere"), Path("link.log")); }},
      {"a link to nothing", [&] { fs::create_symlink(Path("missing"), Path("link.log")); }},
      {"a pipe without a reader", [&] { ::mkfifo(Path("link.log").c_str(), 0600); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("elsewhere", "the user's\n");
    c.plant();
    const fs::file_type planted = fs::symlink_status(Path("link.log")).type();
    AppendNotMovedLog("Reason.", "a.dcm", Path("link.log"));
    EXPECT_EQ(fs::symlink_status(Path("link.log")).type(), planted);
    EXPECT_EQ(ReadAll(Path("elsewhere")), "the user's\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(Path("missing"))));
    fs::remove(Path("link.log"));
  }
}

TEST_F(FileSetFiles, RejectFolderIsMadeWithItsParents) {
  const std::string nested = Path("a/b/c");
  EXPECT_EQ(MakeRejectFolder("  " + nested + "//  "), nested);
  EXPECT_TRUE(FolderExists(nested));
  EXPECT_EQ(MakeRejectFolder(nested), nested);
  Write("file", "x");
  EXPECT_EQ(MakeRejectFolder(Path("file/sub")), "");
  // An empty name gives the program's folder, without a trailing separator.
  const std::string program = MakeRejectFolder("");
  EXPECT_FALSE(program.empty());
  EXPECT_NE(program.back(), '/');
}

// A relative name is looked for in the current folder; one that is not there is made in the
// program's folder (a name of one component) or below it (its missing parents too).
TEST_F(FileSetFiles, RelativeRejectFolderNotInTheCurrentFolderIsMadeInTheProgramsFolder) {
  const std::string program = MakeRejectFolder("");
  const std::string name = "vistrel_reject_" + std::to_string(std::random_device{}());
  const fs::path previous = fs::current_path();
  fs::current_path(folder_);
  EXPECT_EQ(MakeRejectFolder(name), program + "/" + name);
  EXPECT_EQ(MakeRejectFolder(name + "/sub/"), program + "/" + name + "/sub");
  EXPECT_TRUE(FolderExists(program + "/" + name + "/sub"));
  EXPECT_FALSE(fs::exists(folder_ / name));
  // Found in the current folder: that folder, by its full path.
  fs::create_directories(folder_ / "here" / "deeper");
  EXPECT_EQ(MakeRejectFolder("here"), Path("here"));
  EXPECT_EQ(MakeRejectFolder("here/deeper/new"), Path("here/deeper/new"));
  EXPECT_TRUE(FolderExists(Path("here/deeper/new")));
  fs::current_path(previous);
  fs::remove_all(program + "/" + name);
}

TEST_F(FileSetFiles, RejectTargetGetsAStampWhenTheNameIsTaken) {
  const std::string reject = Path("reject");
  fs::create_directories(reject);
  EXPECT_EQ(RejectTarget(reject, "sub/dir/image.dcm"), reject + "/image.dcm");
  Write("reject/image.dcm", "x");
  const std::string target = RejectTarget(reject, "sub/dir/image.dcm");
  EXPECT_TRUE(std::regex_match(target, std::regex(".*/reject/image\\.dcm_\\d{17}"))) << target;
  EXPECT_FALSE(PathExists(target));
}
