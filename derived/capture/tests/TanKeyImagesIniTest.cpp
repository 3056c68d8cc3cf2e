// The [KEY IMAGES] settings: on only with Allow above 0 and a TempDIR whose folder exists or is
// made one level deep; a relative root starting with a dot becomes absolute.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "derived/capture/TanKeyImagesIni.h"
#include "platform/files/tests/TempFolder.h"

using orn_ini::TanKeyImagesIni;

namespace {

// The cases run in order in one folder, and each overwrites the same Vistrel.ini. The checks after
// the loop depend on that: the folder "new" was left by the second case, and the settings file
// still holds the content of the last one.
TEST(TanKeyImagesIni, IsOnOnlyWithAllowAndAUsableRoot) {
  vistrel_test::TempFolder folder;
  struct Case {
    const char* what;
    std::string content;
    bool valid;
  } cases[] = {
      {"allowed, root exists", "[KEY IMAGES]\nAllow=1\nTempDIR=" + folder.Path() + "\n", true},
      {"allowed, root made", "[KEY IMAGES]\nAllow=2\nTempDIR=  " + folder.Path() + "/new/  \n", true},
      {"Allow 0", "[KEY IMAGES]\nAllow=0\nTempDIR=" + folder.Path() + "\n", false},
      {"Allow missing", "[KEY IMAGES]\nTempDIR=" + folder.Path() + "\n", false},
      {"TempDIR empty", "[KEY IMAGES]\nAllow=1\nTempDIR=\n", false},
      {"parent missing", "[KEY IMAGES]\nAllow=1\nTempDIR=" + folder.Path() + "/no/such\n", false},
  };
  for (const auto& c : cases) {
    const std::string ini = folder.Write("Vistrel.ini", c.content);
    TanKeyImagesIni settings(ini);
    EXPECT_EQ(settings.IsValid(), c.valid) << c.what;
    // An unusable setting has to give a null root, so a caller may test either the flag or the
    // pointer.
    EXPECT_EQ(settings.GetTempDir() != nullptr, c.valid) << c.what;
  }
  // The second case pads its path with blanks and ends it with a slash, yet the folder made is
  // plainly "new".
  EXPECT_TRUE(std::filesystem::is_directory(folder / "new"));
  EXPECT_EQ(TanKeyImagesIni(folder / "Vistrel.ini").GetTempDir(), nullptr);  // the last case
  EXPECT_FALSE(TanKeyImagesIni(folder / "missing.ini").IsValid());
}

TEST(TanKeyImagesIni, TheRootEndsWithASeparatorAndADotRootBecomesAbsolute) {
  vistrel_test::TempFolder folder;
  const std::string ini = folder.Write("Vistrel.ini", "[KEY IMAGES]\nAllow=1\nTempDIR=" + folder.Path() + "\n");
  EXPECT_EQ(std::string(TanKeyImagesIni(ini).GetTempDir()), folder.Path() + "/");

  // The current directory belongs to the whole process, so it is put back before the first ASSERT.
  // A failing ASSERT returns from the test at once and would leave later tests running in this
  // folder.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.Path());
  const std::string relative = folder.Write("Relative.ini", "[KEY IMAGES]\nAllow=1\nTempDIR=./KeyImages\n");
  TanKeyImagesIni settings(relative);
  const char* root = settings.GetTempDir();
  std::filesystem::current_path(previous);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(std::string(root), folder.Path() + "/KeyImages/");
  EXPECT_TRUE(std::filesystem::is_directory(folder / "KeyImages"));
}

}  // namespace
