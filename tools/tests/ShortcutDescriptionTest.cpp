// Tool shortcuts: the modifier characters, the key text and the match against a key press.
#include <gtest/gtest.h>

#include "tools/ShortcutDescription.h"

namespace app {
namespace {

// "!" stands for Ctrl, "^" for Alt and "_" for Shift, in any order and even inside the key: "F_1"
// is Shift with F1. The last character left is always the key, so "_" alone is the underscore key
// and "^_" is Alt with it. The key keeps its case.
TEST(ShortcutDescription, ParsesModifiersAndKey) {
  struct Case {
    const char* text;
    bool shift, alt, ctrl;
    const char* key;
  };
  const Case cases[] = {
      {"F7", false, false, false, "F7"}, {"!F5", false, false, true, "F5"},   {"_A", true, false, false, "A"},
      {"!^X", false, true, true, "X"},   {"^_5", true, true, false, "5"},    {"!_A", true, false, true, "A"},
      {"_^!Q", true, true, true, "Q"},   {"_", false, false, false, "_"},    {"^_", false, true, false, "_"},
      {"!a", false, false, true, "a"},   {"F_1", true, false, false, "F1"}, {"Home", false, false, false, "Home"},
  };
  for (const Case& c : cases) {
    TToolShortcut shortcut;
    shortcut.Parse(c.text, "");
    EXPECT_EQ(shortcut.GetShift(), c.shift) << c.text;
    EXPECT_EQ(shortcut.GetAlt(), c.alt) << c.text;
    EXPECT_EQ(shortcut.GetCtrl(), c.ctrl) << c.text;
    EXPECT_EQ(shortcut.GetKey(), c.key) << c.text;
  }
}

// An extra modifier spoils the match just as a missing one does, and the key is compared with its
// case. MatchModifiers leaves the key out.
TEST(ShortcutDescription, MatchNeedsAllThreeModifiersAndTheSameKey) {
  TToolShortcut ctrlF5;
  ctrlF5.Parse("!F5", "");
  EXPECT_TRUE(ctrlF5.Match(false, false, true, "F5"));
  EXPECT_FALSE(ctrlF5.Match(false, false, false, "F5"));
  EXPECT_FALSE(ctrlF5.Match(true, false, true, "F5"));
  EXPECT_FALSE(ctrlF5.Match(false, false, true, "f5"));
  EXPECT_TRUE(ctrlF5.MatchModifiers(false, false, true));
  TToolShortcut f10;
  f10.Parse("F10", "");
  EXPECT_TRUE(f10.Match(false, false, false, "F10"));
  EXPECT_FALSE(f10.Match(false, true, false, "F10"));
}

// Parsing an empty text is not a reset: the object keeps modifiers and key.
TEST(ShortcutDescription, EmptyTextKeepsTheEarlierShortcut) {
  TToolShortcut shortcut;
  EXPECT_EQ(shortcut.GetKey(), "");  // a new shortcut: key presses always carry a key text, so it never matches
  shortcut.Parse("!^X", "");
  shortcut.Parse("", "");
  EXPECT_TRUE(shortcut.Match(false, true, true, "X"));
}

// A set needs three characters, in the order Ctrl, Alt, Shift. Two or four bring back "!^_"; with
// "#@%" the "#" means Ctrl.
TEST(ShortcutDescription, ModifierSetOfWrongLengthFallsBack) {
  for (const char* set : {"#@", "#@%&"}) {
    TToolShortcut shortcut;
    shortcut.Parse("!F2", set);
    EXPECT_EQ(shortcut.GetModifiers(), "!^_") << set;
    EXPECT_TRUE(shortcut.Match(false, false, true, "F2")) << set;
  }
  TToolShortcut own;
  own.Parse("#F2", "#@%");
  EXPECT_TRUE(own.Match(false, false, true, "F2"));
}

}  // namespace
}  // namespace app
