// Hint keys looked up in the hint page and in the dynamic hints, and the hint's painting.
#include <gtest/gtest.h>

#include "gui/startup/HintWindow.h"
#include "gui/startup/TResourceInitialization.h"
#include "gui/startup/tests/PagesRecord.h"
#include "platform/com/Library.h"
#include "platform/vcl/Forms.h"

namespace app {
namespace {

// Entry names are the hint keys with underscores where the hint text has a space or a slash:
// "first patient" finds first_patient and "collapse/expand" finds collapse_expand.
const std::wstring kHints = test::Page(
    L"GUI_HINTS",
    L"<first_patient value=\"First patient\"/><collapse_expand value=\"Collapse or expand\"/>"
    L"<stack_management value=\"Stacks\"/><hanging_protocols value=\"Hanging protocols (HP)\"/>"
    L"<a_b value=\"AB\"/><only_key value=\"\"/>");

// The page text and the pointer to the dynamic hints are shared by all hint windows of the
// process, so the fixture sets the page before each test and resets both afterwards.
class HintWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { HintPageText() = kHints; }
  void TearDown() override {
    HintPageText().clear();
    // The tests point this at a local object of their own, which is gone by now; a later hint
    // window must not look through the old pointer.
    DynamicHints() = nullptr;
  }
};

// A hint is a key, or a key with a colon and suffixes parted by backslashes. The key and each
// suffix are looked up separately and joined again. A suffix without an entry is shown itself, its
// underscores turned into spaces, but a key without an entry empties the whole text. In the case
// with two backslashes in a row, the empty part between them vanishes and one backslash remains.
TEST_F(HintWindowTest, KeysAndSuffixes) {
  TORNDynamicHints dynamic;
  dynamic.SetHint("Study \xC3\xA9t\xC3\xA9", L"Study \u00E9t\u00E9 \u4E00");
  dynamic.SetHint("stack management:nothing", L"dynamic whole text");
  DynamicHints() = &dynamic;
  struct Case {
    const char* hint;
    const wchar_t* expected;
  } cases[] = {
      {"first patient", L"First patient"},
      {"collapse/expand", L"Collapse or expand"},
      {"stack management:hanging protocols", L"Stacks:Hanging protocols (HP)"},
      {"stack management:no_entry here", L"Stacks:no entry here"},
      {"stack management:", L"Stacks:"},
      {"stack management:hanging protocols\\first patient", L"Stacks:Hanging protocols (HP)\\First patient"},
      {"stack management:a b\\\\first patient", L"Stacks:AB\\First patient"},
      {"First patient", L""},                 // letter case counts
      {"Study \xC3\xA9t\xC3\xA9", L"Study \u00E9t\u00E9 \u4E00"},  // a dynamic hint
      {"no entry:hanging protocols", L""},
      {"only key", L""},                      // an empty value is no text
  };
  for (const auto& c : cases) {
    TORNHint hint(nullptr);
    hint.SetHintText(c.hint);
    EXPECT_EQ(hint.CurrentText(), c.expected) << c.hint;
    // The caption keeps the hint as it was passed, converted from UTF-8, whether or not the lookup
    // found a text.
    EXPECT_EQ(hint.Caption(), platform::Utf8ToWide(c.hint)) << c.hint;
  }
}

// The same key is tried first with neither source and then with dynamic hints alone, which shows
// that the dynamic lookup does not need a loaded page.
TEST_F(HintWindowTest, WithoutPageOnlyTheDynamicHints) {
  HintPageText().clear();
  TORNDynamicHints dynamic;
  dynamic.SetHint("first patient", L"dynamic");
  TORNHint without(nullptr);
  without.SetHintText("first patient");
  EXPECT_EQ(without.CurrentText(), L"");
  DynamicHints() = &dynamic;
  TORNHint with(nullptr);
  EXPECT_FALSE(with.PageLoaded());
  with.SetHintText("first patient");
  EXPECT_EQ(with.CurrentText(), L"dynamic");
}

// Setting a key again replaces its text. Lookups compare the whole key, so a different letter case
// or a trailing space finds nothing, and the result is then null, not an empty text.
TEST(DynamicHintsTest, ExactKeys) {
  TORNDynamicHints hints;
  hints.SetHint("Title", L"one");
  hints.SetHint("Title", L"two");
  ASSERT_NE(hints.GetHint("Title"), nullptr);
  EXPECT_STREQ(hints.GetHint("Title"), L"two");
  EXPECT_EQ(hints.GetHint("title"), nullptr);
  EXPECT_EQ(hints.GetHint("Title "), nullptr);
}

TEST_F(HintWindowTest, RightToLeftFromThePage) {
  struct Case {
    const wchar_t* attribute;
    bool rtl;
  } cases[] = {{L" right_to_left=\"1\"", true}, {L" right_to_left=\"2\"", true},
               // A number above 0 is true: a word reads as 0.
               {L" right_to_left=\"true\"", false}, {L" right_to_left=\"0\"", false}, {L"", false}};
  for (const auto& c : cases) {
    // The page has to be replaced before the window is made, because RightToLeft is checked
    // directly after construction.
    HintPageText() = test::Page(L"GUI_HINTS", L"<first_patient value=\"First\"/>", c.attribute);
    TORNHint hint(nullptr);
    EXPECT_EQ(hint.RightToLeft(), c.rtl) << std::string(c.attribute, c.attribute + wcslen(c.attribute));
    hint.ActivateHint(Rect(10, 10, 40, 20), "first patient");
    Application->ProcessMessages();
    // The draw flags come from painting, so the window is shown, repainted and given its messages
    // before they are read.
    hint.Repaint();
    Application->ProcessMessages();
    EXPECT_EQ(hint.LastDrawFlags() & DT_RTLREADING, c.rtl ? DT_RTLREADING : 0u);
    hint.ReleaseHandle();
  }
}

// One text comes from the page, the other has no entry and is shown as its caption. Both must get
// a window 20 pixels wider and 10 pixels higher than the text.
TEST_F(HintWindowTest, PaintedSizeIsTheTextPlusMargins) {
  for (const char* text : {"first patient", "not in the page"}) {
    TORNHint hint(nullptr);
    hint.ActivateHint(Rect(10, 10, 13, 13), text);
    for (int i = 0; i < 5; ++i) Application->ProcessMessages();
    TBitmap surface;
    surface.SetSize(4, 4);
    TCanvas& measure = *surface.Canvas();
    // The text is measured on a separate bitmap, so the expected size does not depend on the
    // window under test. The hint's font must be set first, as the extent depends on it; the
    // bitmap's own size does not matter.
    measure.Font = hint.Font;
    const std::wstring shown = hint.CurrentText().empty() ? hint.Caption() : hint.CurrentText();
    const TPoint extent = measure.TextExtent(shown);
    EXPECT_EQ(hint.Width(), extent.x + 20) << text;
    EXPECT_EQ(hint.Height(), extent.y + 10) << text;
    hint.ReleaseHandle();
  }
}

// Makes the window through the application's factory, as a caller that knows only THintWindow
// would, and checks that SetHintText still reaches the lookup of TORNHint.
TEST_F(HintWindowTest, ProgramEntryInstallsTheHintWindowClass) {
  auto previous = Application->HintWindowClass;
  Application->HintWindowClass = [](TComponent* owner) -> THintWindow* { return new TORNHint(owner); };
  std::unique_ptr<THintWindow> window(Application->HintWindowClass(nullptr));
  window->SetHintText("collapse/expand");
  ASSERT_NE(dynamic_cast<TORNHint*>(window.get()), nullptr);
  EXPECT_EQ(static_cast<TORNHint*>(window.get())->CurrentText(), L"Collapse or expand");
  // The application object outlives this test, so the former factory is put back for the tests
  // that follow.
  Application->HintWindowClass = previous;
}

}  // namespace
}  // namespace app
