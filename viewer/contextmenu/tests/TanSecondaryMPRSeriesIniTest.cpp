// The [SECONDARY MPR SERIES] and [USER] settings: on only with Allow above 0 and a TempDIR whose
// folder exists or is made one level deep; every getter null or 0 while off; the folder ends
// with a separator, a dot folder becomes absolute; an empty real name stays an empty text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/files/tests/TempFolder.h"
#include "platform/vcl/ShortCuts.h"
#include "viewer/contextmenu/TanSecondaryMPRSeriesIni.h"

using orn_ini::TanSecondaryMPRSeriesIni;

namespace {

// A std::string cannot be made from a null pointer, and the marker keeps "no value" apart from an
// empty text in the comparisons.
std::string OrNull(const char* text) { return text == nullptr ? "<null>" : text; }

TEST(TanSecondaryMPRSeriesIni, ReadsItsKeysOnlyWhileItsFolderIsUsable) {
  vistrel_test::TempFolder folder;
  // This must follow text that is still in the [SECONDARY MPR SERIES] section, because it adds
  // keys there before it opens [USER]. The blanks around the values test that they are trimmed.
  const std::string all = "LogFile= " + folder.Path() + "/mpr.log \nShortCut=Ctrl+M\n[USER]\nRealName=  Anna Berg \n";
  struct Case {
    const char* What;
    std::string Content;
    const char* TempDir;  // below the folder; null: not valid
    const char* LogFile;  // below the folder
    // Null means the settings are off; an empty text means they are on but the key is missing, as
    // in the third case.
    const char* RealName;
  } cases[] = {
      {"folder exists", "[SECONDARY MPR SERIES]\nAllow=1\nTempDIR=" + folder.Path() + "\n" + all, "/", "/mpr.log",
       "Anna Berg"},
      {"folder made", "[SECONDARY MPR SERIES]\nAllow=3\nTempDIR=  " + folder.Path() + "/MPR  \n" + all, "/MPR/",
       "/mpr.log", "Anna Berg"},
      {"folder with its separator", "[SECONDARY MPR SERIES]\nAllow=1\nTempDIR=" + folder.Path() + "/MPR/\n", "/MPR/",
       nullptr, ""},
      {"Allow 0", "[SECONDARY MPR SERIES]\nAllow=0\nTempDIR=" + folder.Path() + "\n" + all, nullptr, nullptr, nullptr},
      {"Allow negative", "[SECONDARY MPR SERIES]\nAllow=-1\nTempDIR=" + folder.Path() + "\n" + all, nullptr, nullptr,
       nullptr},
      {"Allow missing", "[SECONDARY MPR SERIES]\nTempDIR=" + folder.Path() + "\n" + all, nullptr, nullptr, nullptr},
      {"TempDIR empty", "[SECONDARY MPR SERIES]\nAllow=1\nTempDIR=\n" + all, nullptr, nullptr, nullptr},
      {"parent missing", "[SECONDARY MPR SERIES]\nAllow=1\nTempDIR=" + folder.Path() + "/no/such\n" + all, nullptr,
       nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // The same file is rewritten for each case, and a new object reads it.
    const TanSecondaryMPRSeriesIni settings(folder.Write("Vistrel.ini", c.Content));
    const bool valid = c.TempDir != nullptr;
    EXPECT_EQ(settings.IsValid(), valid);
    EXPECT_EQ(OrNull(settings.GetTempDir()), valid ? folder.Path() + c.TempDir : "<null>");
    EXPECT_EQ(OrNull(settings.GetLogFile()), c.LogFile != nullptr ? folder.Path() + c.LogFile : "<null>");
    EXPECT_EQ(OrNull(settings.GetRealName()), OrNull(c.RealName));
    // The third case is valid but has no shortcut line, so it expects 0 just like the cases that
    // are off.
    const bool withShortCut = valid && c.Content.find("ShortCut") != std::string::npos;
    EXPECT_EQ(settings.GetShortCut(), withShortCut ? TextToShortCut("Ctrl+M") : 0);
  }
  // "MPR" was made by the second case, one level below an existing folder. "/no/such" would need
  // two levels, so not even its first part may be left behind.
  EXPECT_TRUE(std::filesystem::is_directory(folder / "MPR"));
  EXPECT_FALSE(std::filesystem::exists(folder / "no"));
  EXPECT_FALSE(TanSecondaryMPRSeriesIni(folder / "missing.ini").IsValid());
}

TEST(TanSecondaryMPRSeriesIni, AFolderRemovedAfterReadingIsMadeAgainByTheNextGetter) {
  vistrel_test::TempFolder folder;
  const TanSecondaryMPRSeriesIni settings(
      folder.Write("Vistrel.ini", "[SECONDARY MPR SERIES]\nAllow=1\nTempDIR=" + folder.Path() + "/MPR\nShortCut=Nonsense\n"));
  ASSERT_TRUE(settings.IsValid());
  // The constructor has already made this folder, and it is empty, which std::filesystem::remove
  // needs in order to delete a directory.
  std::filesystem::remove(folder / "MPR");
  // Even a const getter can touch the disk: it makes the folder again before it hands out the
  // path.
  EXPECT_EQ(OrNull(settings.GetTempDir()), folder.Path() + "/MPR/");
  EXPECT_TRUE(std::filesystem::is_directory(folder / "MPR"));
  EXPECT_EQ(settings.GetShortCut(), 0);  // not a shortcut text
}

TEST(TanSecondaryMPRSeriesIni, ADotFolderBecomesAbsolute) {
  vistrel_test::TempFolder folder;
  const auto previous = std::filesystem::current_path();
  // The current folder belongs to the whole process, so the old one is kept to be put back. It has
  // to be changed before the settings are read, as "./mpr" is resolved against it.
  std::filesystem::current_path(folder.Path());
  const TanSecondaryMPRSeriesIni settings(folder.Write("Vistrel.ini", "[SECONDARY MPR SERIES]\nAllow=1\nTempDIR=./mpr\n"));
  const std::string tempDir = OrNull(settings.GetTempDir());
  // Put back before the checks and before the temporary folder goes out of scope, so that the
  // process does not stay in a folder about to be removed. The path was copied into a string
  // beforehand.
  std::filesystem::current_path(previous);
  EXPECT_EQ(tempDir, folder.Path() + "/mpr/");
  EXPECT_TRUE(std::filesystem::is_directory(folder / "mpr"));
}

}  // namespace
