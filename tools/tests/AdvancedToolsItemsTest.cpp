// The advanced tools list from its tool-list ini.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tools/AdvancedToolsItems.h"
#include "tools/tests/ToolsTestFiles.h"

namespace ORN_gui_impl {
namespace {

// The trimmed section name stands in for a description that is missing (First) or empty (Second).
// The section with a blank name is dropped, so four sections give three tools. Numbers other than
// 0 switch a flag on, in decimal (2) or hexadecimal (0x1), while "yes" does not. A program that
// does not exist turns both flags off although the file sets them to 1, which is why tool.exe is
// written first.
TEST(AdvancedToolsItems, ReadsSectionsWithDefaultsAndFlags) {
  app::test::ScratchFolder folder;
  const auto exe = folder.Write("tool.exe", "#!/bin/sh\n");
  const auto path = folder.Write("advanced.ini", "[ First ]\nExecutive=" + exe + "\nEnabled=2\nAutorun=0x1\n"
                                 "[Second]\nDescription=\nExecutive=" + exe + "\nEnabled=yes\nIcon=pic.bmp\n"
                                 "[   ]\nDescription=blank section\n"
                                 "[Gone]\nDescription=Missing program\nExecutive=" + folder.Path("none.exe") +
                                 "\nEnabled=1\nAutorun=1\n");
  TanAdvancedToolsItems items;
  ASSERT_TRUE(items.LoadFromFile(path.c_str()));
  ASSERT_EQ(items.Count(), 3u);
  struct Expected {
    const char* description;
    bool enabled, autorun;
    const char* icon;
  };
  const Expected expected[] = {{"First", true, true, ""}, {"Second", false, false, "pic.bmp"}, {"Missing program", false, false, ""}};
  for (unsigned i = 0; i < 3; ++i) {
    EXPECT_STREQ(items.At(i).Description(), expected[i].description) << i;
    EXPECT_EQ(items.At(i).Enabled(), expected[i].enabled) << i;
    EXPECT_EQ(items.At(i).Autorun(), expected[i].autorun) << i;
    EXPECT_STREQ(items.At(i).Icon(), expected[i].icon) << i;
    EXPECT_TRUE(items.At(i).IsValid());
  }
  EXPECT_STREQ(items.Front().Description(), "First");
  EXPECT_STREQ(items.Back().Description(), "Missing program");
  // Index 3 is the first one past the three tools; At checks its range and throws.
  EXPECT_THROW(items.At(3), std::out_of_range);
  // Loading again gives the same list, not a doubled one.
  ASSERT_TRUE(items.LoadFromFile(path.c_str()));
  EXPECT_EQ(items.Count(), 3u);
}

// A key outside any section makes no tool. That file, a missing file and a null path all end the
// same way: false and an empty list.
TEST(AdvancedToolsItems, NoToolsGivesFalse) {
  app::test::ScratchFolder folder;
  TanAdvancedToolsItems items;
  EXPECT_FALSE(items.LoadFromFile(folder.Write("none.ini", "Executive=x\n").c_str()));
  EXPECT_TRUE(items.IsEmpty());
  EXPECT_FALSE(items.LoadFromFile(folder.Path("missing.ini").c_str()));
  EXPECT_FALSE(items.LoadFromFile(nullptr));
  EXPECT_FALSE(items.HasItems());
}

TEST(AdvancedToolsItems, ClearEmptiesTheList) {
  app::test::ScratchFolder folder;
  TanAdvancedToolsItems items;
  // A section without a single key still counts as a tool.
  ASSERT_TRUE(items.LoadFromFile(folder.Write("a.ini", "[A]\n").c_str()));
  EXPECT_TRUE(items.Clear().IsEmpty());
}

}  // namespace
}  // namespace ORN_gui_impl
