// Ini files with the profile functions' rules, and the string list behind them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files/SafeFileWrite.h"
#include "platform/files/tests/BoundedFifoRead.h"
#include "platform/vcl/TIniFile.h"
#include "platform/vcl/TStringList.h"
#include "tests/tools/ReadAll.h"

namespace {

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("vcl-ini-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "Base.ini").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void WriteFile(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  std::string ReadFile() { return vistrel_tests::ReadAll(path_); }
  static std::vector<std::string> Items(const TStringList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list.Strings[i]);
    return out;
  }

  std::filesystem::path dir_;
  std::string path_;
};

const char kSample[] =
    "; settings\r\n"
    "[GUI CONFIG]\r\n"
    "StudiesPanelHideDelay = 250\r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Single='x'\r\n"
    "Hex=$10\r\n"
    "Word=ten\r\n"
    "Dup=first\r\n"
    "Dup=second\r\n"
    "Empty=\r\n"
    "\r\n"
    "[Tools]\r\n"
    "Name=Viewer\r\n"
    "[gui config]\r\n"
    "Late=1\r\n";

TEST_F(IniFileTest, ReadsAsTheProfileFunctions) {
  WriteFile(kSample);
  TIniFile ini(path_);
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"GUI CONFIG", "StudiesPanelHideDelay", "250"},
      {"gui config", "studiespanelhidedelay", "250"},  // names ignore case
      {"GUI CONFIG", "Quoted", "  spaced  "},          // one pair of quotes dropped
      {"GUI CONFIG", "Single", "x"},
      {"GUI CONFIG", "Dup", "first"},                   // first duplicate wins
      {"GUI CONFIG", "Empty", ""},
      {"GUI CONFIG", "Late", "<none>"},                 // a second section of the name is not seen
      {"GUI CONFIG", "Missing", "<none>"},
      {"Nowhere", "Name", "<none>"},
      {"Tools", "Name", "Viewer"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ini.ReadString(c.section, c.key, "<none>"), c.expected) << c.section << "/" << c.key;

  EXPECT_EQ(ini.ReadInteger("GUI CONFIG", "StudiesPanelHideDelay", 400), 250);
  EXPECT_EQ(ini.ReadInteger("GUI CONFIG", "Hex", 0), 16);
  EXPECT_EQ(ini.ReadInteger("GUI CONFIG", "Word", 7), 7);
  EXPECT_EQ(ini.ReadInteger("GUI CONFIG", "Empty", 7), 7);

  TStringList sections;
  ini.ReadSections(sections);
  EXPECT_EQ(Items(sections), (std::vector<std::string>{"GUI CONFIG", "Tools", "gui config"}));

  EXPECT_TRUE(ini.SectionExists("tools"));
  EXPECT_FALSE(ini.ValueExists("Tools", "Icon"));
}

TEST_F(IniFileTest, ValuesAndSectionListsAreCutAsTheProfileBuffers) {
  std::string text = "[A]\r\nLong=" + std::string(3000, 'v') + "\r\n";
  for (int i = 0; i < 2000; ++i) text += "[Section" + std::to_string(1000 + i) + "]\r\n";  // 12 bytes each
  WriteFile(text);
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadString("A", "Long", "").size(), 2047u);
  TStringList sections;
  ini.ReadSections(sections);
  // "A" takes 2 bytes, the final NUL 1: (16384 - 3) / 12 names of Section follow.
  EXPECT_EQ(sections.Count(), 1 + (16384 - 3) / 12);
}

TEST_F(IniFileTest, WritingKeepsTheRestOfTheFile) {
  WriteFile(kSample);
  {
    TIniFile ini(path_);
    ini.WriteString("gui config", "dup", "changed");   // replaces the first, in place
    ini.WriteString("Tools", "Icon", "a.ico");          // appended to its section
    ini.WriteInteger("New", "Count", -3);               // a new section at the end
    ini.DeleteKey("GUI CONFIG", "Word");
  }
  const std::string expected =
      "; settings\r\n"
      "[GUI CONFIG]\r\n"
      "StudiesPanelHideDelay = 250\r\n"
      "Quoted=\"  spaced  \"\r\n"
      "Single='x'\r\n"
      "Hex=$10\r\n"
      "dup=changed\r\n"
      "Dup=second\r\n"
      "Empty=\r\n"
      "\r\n"
      "[Tools]\r\n"
      "Name=Viewer\r\n"
      "Icon=a.ico\r\n"
      "[gui config]\r\n"
      "Late=1\r\n"
      "[New]\r\n"
      "Count=-3\r\n";
  EXPECT_EQ(ReadFile(), expected);
  TIniFile ini(path_);
  ini.EraseSection("TOOLS");
  EXPECT_EQ(ini.ReadString("Tools", "Name", "-"), "-");
  EXPECT_EQ(ini.ReadString("gui config", "Late", "-"), "-");  // still hidden behind the first
}

// A setting written keeps who may read the file: its mode, and its owner and group where the
// writer is root.
TEST_F(IniFileTest, WritingKeepsTheFilesModeOwnerAndGroup) {
  const bool root = ::geteuid() == 0;
  for (const mode_t mode : {0600u, 0640u, 0660u}) {
    SCOPED_TRACE(mode);
    WriteFile(kSample);
    ASSERT_EQ(::chmod(path_.c_str(), mode), 0);
    if (root) {
      ASSERT_EQ(::chown(path_.c_str(), 65534, 65534), 0);
    }
    struct stat before {}, after {};
    ASSERT_EQ(::stat(path_.c_str(), &before), 0);
    TIniFile(path_).WriteString("Tools", "Icon", "a.ico");
    ASSERT_EQ(::stat(path_.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);  // written anew, not in place
    EXPECT_EQ(after.st_mode & 07777, mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
  }
}

TEST_F(IniFileTest, MemIniFileKeepsChangesUntilUpdate) {
  WriteFile(kSample);
  TMemIniFile ini(path_);
  EXPECT_EQ(ini.ReadString("GUI CONFIG", "Quoted", ""), "\"  spaced  \"");  // quotes kept
  EXPECT_EQ(ini.ReadString("GUI CONFIG", "DUP", ""), "first");
  ini.WriteString("Tools", "Name", "Other");
  EXPECT_EQ(ini.ReadString("Tools", "Name", ""), "Other");
  EXPECT_EQ(TIniFile(path_).ReadString("Tools", "Name", ""), "Viewer");
  ini.UpdateFile();
  EXPECT_EQ(TIniFile(path_).ReadString("Tools", "Name", ""), "Other");
  EXPECT_EQ(TIniFile(path_).ReadString("GUI CONFIG", "Hex", ""), "$10");
}

TEST_F(IniFileTest, ReadOnceAnswersFromTheReadingAtConstruction) {
  WriteFile(kSample);
  TIniFile ini(path_, TIniFile::ReadOnce{});
  WriteFile("[Tools]\r\nName=Changed\r\n");
  // The profile rules, over the file as it was.
  EXPECT_EQ(ini.ReadString("Tools", "Name", ""), "Viewer");
  EXPECT_EQ(ini.ReadString("gui config", "QUOTED", ""), "  spaced  ");
  EXPECT_EQ(ini.ReadString("GUI CONFIG", "Dup", ""), "first");
  TStringList sections;
  ini.ReadSections(sections);
  EXPECT_EQ(Items(sections), (std::vector<std::string>{"GUI CONFIG", "Tools", "gui config"}));
  // A write goes to the file and is read back; it changes its key in the file as the file is
  // then, so the other program's change stays.
  ini.WriteString("Tools", "Icon", "a.ico");
  EXPECT_EQ(ini.ReadString("Tools", "Icon", ""), "a.ico");
  EXPECT_EQ(ini.ReadString("Tools", "Name", ""), "Viewer");
  EXPECT_EQ(TIniFile(path_).ReadString("Tools", "Icon", ""), "a.ico");
  EXPECT_EQ(TIniFile(path_).ReadString("Tools", "Name", ""), "Changed");
}

// Two programs writing keys into one file at the same time, a hundred each: each change reads,
// changes and writes the file under its lock, so all two hundred keys are there at the end.
TEST_F(IniFileTest, TwoProgramsWritingKeysAtOnceKeepEveryKey) {
  constexpr int kKeys = 100;
  WriteFile("[Base]\r\nKept=1\r\n");
  std::vector<pid_t> writers;
  for (int writer = 0; writer < 2; ++writer) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      try {
        TIniFile ini(path_);
        for (int i = 0; i < kKeys; ++i)
          ini.WriteString("Keys", "W" + std::to_string(writer) + "K" + std::to_string(i), std::to_string(i));
      } catch (const EIniFileException&) {
        ::_exit(2);
      }
      ::_exit(0);
    }
    ASSERT_GT(pid, 0);
    writers.push_back(pid);
  }
  for (const pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << " (2: a write was refused)";
  }
  TIniFile ini(path_);
  TStringList keys;
  ini.ReadSection("Keys", keys);
  EXPECT_EQ(keys.Count(), 2 * kKeys);
  for (int writer = 0; writer < 2; ++writer)
    for (int i = 0; i < kKeys; ++i)
      EXPECT_EQ(ini.ReadString("Keys", "W" + std::to_string(writer) + "K" + std::to_string(i), "lost"), std::to_string(i));
  EXPECT_EQ(ini.ReadString("Base", "Kept", ""), "1");
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    EXPECT_EQ(entry.path().filename(), "Base.ini") << "left beside the file";
}

// Every lookup goes through the index: a file of many sections and keys reads each value,
// the first of equal names (a reading of the file per value would not end within the test's
// time limit).
TEST_F(IniFileTest, ManySectionsAreLookedUpThroughTheIndex) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "[S" + std::to_string(i) + "]\nK=" + std::to_string(i) + "\nk=dup\n";
  text += "[s5]\nK=late\n";
  WriteFile(text);
  TMemIniFile ini(path_);
  for (int i = 0; i < 20000; ++i) ASSERT_EQ(ini.ReadString("S" + std::to_string(i), "k", ""), std::to_string(i));
  ini.WriteString("S5", "New", "v");  // a change drops the index; the next lookup makes it again
  EXPECT_EQ(ini.ReadString("s5", "NEW", ""), "v");
  EXPECT_EQ(ini.ReadString("S19999", "K", ""), "19999");
}

TEST_F(IniFileTest, MissingFileGivesDefaults) {
  TIniFile ini(path_);
  TStringList sections;
  ini.ReadSections(sections);
  EXPECT_EQ(sections.Count(), 0);
  EXPECT_EQ(ini.ReadInteger("A", "B", 9), 9);
  TMemIniFile mem(path_);
  EXPECT_EQ(mem.ReadString("A", "B", "d"), "d");
}

// Whatever is at the file's name other than a plain file within the limit reads as an empty
// file, at once (a pipe is never waited on), and is never written over: a write-through would
// otherwise replace it with a file of that one change. The write-through that cannot be made is
// told (EIniFileException, naming the file), never dropped silently.
TEST_F(IniFileTest, AFileThatIsNotReadGivesDefaultsAndIsNotWrittenOver) {
  namespace fs = std::filesystem;
  const std::string settings = "[A]\r\nB=5\r\n";
  struct Case {
    const char* what;
    std::function<void(const std::string& path, const fs::path& dir)> plant;
    bool written;  // whether a write-through makes the file
  };
  const std::vector<Case> cases = {
      {"nothing: a write makes the file", [](const std::string&, const fs::path&) {}, true},
      {"a link to settings",
       [&](const std::string& path, const fs::path& dir) {
         std::ofstream(dir / "target.ini", std::ios::binary) << settings;
         fs::create_symlink(dir / "target.ini", path);
       },
       false},
      {"a pipe", [](const std::string& path, const fs::path&) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, false},
      {"a folder", [](const std::string& path, const fs::path&) { fs::create_directory(path); }, false},
      {"settings over the limit",
       [&](const std::string& path, const fs::path&) {
         std::ofstream(path, std::ios::binary) << settings;
         fs::resize_file(path, IniDocument::kMaxFileBytes + 1);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    c.plant(path_, dir_);
    const fs::file_status before = fs::symlink_status(path_);
    const uintmax_t size = fs::is_regular_file(before) ? fs::file_size(path_) : 0;

    int32_t value = 0;
    std::string told;
    EXPECT_TRUE(vistrel_test::ReturnsWithoutAWriter(path_, [&] {
      value = TIniFile(path_).ReadInteger("A", "B", 9);
      try {
        TIniFile(path_).WriteString("A", "C", "1");
      } catch (const EIniFileException& e) {
        told = e.what();
      }
      TMemIniFile mem(path_);
      mem.WriteString("A", "D", "2");
      mem.UpdateFile();
    }));
    EXPECT_EQ(value, 9);
    if (c.written) {
      EXPECT_EQ(told, "");
      EXPECT_EQ(ReadFile(), "[A]\r\nC=1\r\nD=2\r\n");
      continue;
    }
    EXPECT_NE(told.find("Unable to write to \"" + path_ + "\""), std::string::npos) << told;
    EXPECT_EQ(fs::symlink_status(path_).type(), before.type());
    if (fs::is_regular_file(before)) {
      EXPECT_EQ(fs::file_size(path_), size);
    }
    if (fs::exists(dir_ / "target.ini")) {
      std::ifstream in(dir_ / "target.ini", std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), settings);
    }
  }
}

// A write the disk refuses (a folder that cannot be flushed answers EIO) tells the user the
// system's reason for it and keeps the file as it was.
TEST_F(IniFileTest, AWriteTheDiskRefusesTellsTheSystemsReason) {
  {
    std::ofstream(path_, std::ios::binary) << "[A]\r\nB=1\r\n";
  }
  std::string told;
  platform::SafeFileWrite::FolderFlushFault() = EIO;
  try {
    TIniFile(path_).WriteString("A", "C", "2");
  } catch (const EIniFileException& e) {
    told = e.what();
  }
  platform::SafeFileWrite::FolderFlushFault() = 0;
  EXPECT_EQ(told, "Unable to write to \"" + path_ + "\": Input/output error");
  EXPECT_EQ(ReadFile(), "[A]\r\nB=1\r\n");
}

TEST(StringListTest, ListOperations) {
  TStringList list;
  for (const char* text : {"a=1", "B=2", "c", "d=4"}) list.Add(text);
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(list.IndexOf("C"), 2);
  EXPECT_EQ(list.IndexOf("e"), -1);
  list.Delete(0);
  EXPECT_EQ(list.Strings[0], "B=2");
  EXPECT_THROW(list.Delete(3), std::out_of_range);
  int tag = 0;
  list.AddObject("obj", &tag);
  EXPECT_EQ(list.Objects(3), &tag);
}

}  // namespace
