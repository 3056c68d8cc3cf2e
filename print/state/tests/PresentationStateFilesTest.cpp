/*
 * These tests write presentation-state files into a scratch folder and compare the bytes on disk
 * with the expected text. A screen-info block is built in memory, loaded into a handler and passed
 * with a fixed image state to WritePresentationStateFiles. The fixture keeps the log lines of the
 * latest write, so a test can check the result, the files and the log together. Well-formedness is
 * judged by the external xmllint program, which must be installed for the tests that ask for it.
 */
#include "print/state/PresentationStateFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "print/overlay/tests/ScreenInfoBlock.h"
#include "tests/tools/ReadAll.h"

namespace fs = std::filesystem;
using namespace vistrel::print;
using namespace print_test;
using ORN_image::TanScreenInfoHandler;
using ORN_image::engine_msg::RenderedImageState;

namespace {

using vistrel_tests::ReadAll;

// The values are picked for how they print: 2.5e6 and 1e-5 need an exponent, 123.4567 is rounded,
// 100000 just fits in six digits. Lossy is 7 rather than 1 to show that a nonzero flag is written
// as "true".
RenderedImageState State() {
  RenderedImageState state{};
  state.WindowWidth = 400;
  state.WindowCenter = 40;
  state.DisplayedTop = 0.1;
  state.DisplayedLeft = 2.5e6;
  state.DisplayedWidth = 123.4567;
  state.DisplayedHeight = 1e-5;
  state.InterestTop = -3;
  state.InterestLeft = 0.5;
  state.InterestWidth = 512;
  state.InterestHeight = 100000;
  state.Lossy = 7;
  state.Sharpening = 0;
  return state;
}

// EXPECT is used because ASSERT cannot return from a function with a result; after a failed load
// the test goes on with the handler as it is.
TanScreenInfoHandler Load(const Bytes& block) {
  TanScreenInfoHandler handler;
  EXPECT_TRUE(handler.Load(block.data(), block.size()));
  return handler;
}

// Each test gets a folder named after itself, so tests of this fixture do not see each other's
// files.
class PresentationStateFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("print_state_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // An aborted run may have left files behind, and the tests that check for an empty folder or
    // an absent SVG would trip over them.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    std::error_code error;
    // Write permission comes back first, because one test takes it from the folder and its entries
    // could not be deleted without it. The error_code overloads keep a failed cleanup from
    // throwing.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(root_, error);
  }
  bool Write(bool visible, const TanScreenInfoHandler& texts) {
    // Clearing here lets a test that writes twice see only the lines of the latest call.
    log_.clear();
    return WritePresentationStateFiles(visible, State(), texts, (root_ / "00000000").string(),
                                       [this](const std::string& line) { log_.push_back(line); });
  }
  // Whether xmllint finds the file well formed.
  static bool WellFormed(const fs::path& path) {
    // A missing xmllint also gives a nonzero status, so it shows up as "not well formed"; its
    // message is lost because stderr is discarded.
    return std::system(("xmllint --noout '" + path.string() + "' 2>/dev/null").c_str()) == 0;
  }
  fs::path root_;
  std::vector<std::string> log_;
};

}  // namespace

// The exponent form starts when the decimal exponent is below -4 or reaches 6: 1e-5 becomes
// "1e-05" and 2.5e6 becomes "2.5e+06", while 100000 (exponent 5) stays plain.
TEST(PresentationStateNumbers, GeneralNotationWithSixDigits) {
  EXPECT_EQ(FormatNumber(400), "400");
  EXPECT_EQ(FormatNumber(40), "40");
  EXPECT_EQ(FormatNumber(0.5), "0.5");
  EXPECT_EQ(FormatNumber(0.1), "0.1");
  EXPECT_EQ(FormatNumber(123.4567), "123.457");
  EXPECT_EQ(FormatNumber(1e-5), "1e-05");
  EXPECT_EQ(FormatNumber(2.5e6), "2.5e+06");
  EXPECT_EQ(FormatNumber(100000), "100000");
  EXPECT_EQ(FormatNumber(-3), "-3");
}

TEST_F(PresentationStateFilesTest, WithoutLayoutsTheEmptyScreenInfoAndNoSvg) {
  // The labels are stored in the order top, left, right, bottom, so A, R, L, P must come out as
  // top A, left R, bottom P, right L.
  const TanScreenInfoHandler texts = Load(ScreenInfoBlock({}, {u"A", u"R", u"L", u"P"}, u""));
  ASSERT_TRUE(Write(true, texts));
  // The whole file is compared, odd spacing such as "window_width =" included. Without a layout
  // the ScreenInfo element stays, nameless and with visible "false" even though true was passed,
  // and there is no ScreenInfoList.
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
      "<Root>\r\n"
      "\t<ImageState locked=\"false\" >\r\n"
      "\t\t<WindowLevel window_center=\"40\" window_width =\"400\" />\r\n"
      "\t\t<DisplayedArea left=\"2.5e+06\" top=\"0.1\" width=\"123.457\" height=\"1e-05\" />\r\n"
      "\t\t<AreaOfInterest left=\"0.5\" top=\"-3\" width=\"512\" height=\"100000\" />\r\n"
      "\t\t<Quality lossy=\"true\" sharpening=\"false\" />\r\n"
      "\t</ImageState>\r\n"
      "\t<ScreenInfo name=\"\" visible=\"false\">\r\n"
      "\t</ScreenInfo>\r\n"
      "\t<PatientOrientation top=\"A\" left=\"R\" bottom=\"P\" right=\"L\" />\r\n"
      "</Root>\r\n";
  EXPECT_EQ(ReadAll(root_ / "00000000.xml"), expected);
  EXPECT_FALSE(fs::exists(root_ / "00000000.svg"));
  EXPECT_EQ(log_, (std::vector<std::string>{"A Presentation State XML file was created.", "There are no SVG objects."}));
  EXPECT_TRUE(WellFormed(root_ / "00000000.xml"));
}

TEST_F(PresentationStateFilesTest, LayoutsTheFirstTwiceEscapedUtf8TextsAndSvg) {
  // Each layout has four sets of notes, one per corner. The first layout appears on its own and
  // again inside ScreenInfoList; the second appears in the list only.
  const TanScreenInfoHandler texts = Load(ScreenInfoBlock(
      {LayoutBlock({{u"M\u00fcller^J\u00f6rg", u"a \"b\" <c> & d"}, {}, {u"W 400"}, {u"1/3"}}, u"Main"),
       LayoutBlock({{}, {}, {}, {}}, u"Second")},
      {u"H", u"R", u"L", u"F"}, u"<svg xmlns=\"http://www.w3.org/2000/svg\">\n<line/>\n</svg>"));
  ASSERT_TRUE(Write(true, texts));
  const std::string xml = ReadAll(root_ / "00000000.xml");
  // The umlauts become two bytes each, for example U+00FC becomes C3 BC, and the quote, angle
  // brackets and ampersand become entities.
  EXPECT_NE(xml.find("\t<ScreenInfo name=\"Main\" visible=\"true\">\r\n\t\t<TopLeftCorner>\r\n\t\t\t<InfoNotes>\r\n"
                     "\t\t\t\t<InfoNote text=\"M\xc3\xbcller^J\xc3\xb6rg\" />\r\n"
                     "\t\t\t\t<InfoNote text=\"a &quot;b&quot; &lt;c&gt; &amp; d\" />\r\n"),
            std::string::npos);
  // A corner without notes keeps its empty InfoNotes element instead of being left out.
  EXPECT_NE(xml.find("\t\t<TopRightCorner>\r\n\t\t\t<InfoNotes>\r\n\t\t\t</InfoNotes>\r\n\t\t</TopRightCorner>\r\n"),
            std::string::npos);
  // The copy in the list is indented one tab deeper, which is how this search tells it from the
  // first one.
  EXPECT_NE(xml.find("\t<ScreenInfoList>\r\n\t\t<ScreenInfo name=\"Main\" visible=\"true\">\r\n"), std::string::npos);
  EXPECT_NE(xml.find("\t\t<ScreenInfo name=\"Second\" visible=\"true\">\r\n"), std::string::npos);
  EXPECT_NE(xml.find("\t</ScreenInfoList>\r\n\t<PatientOrientation top=\"H\" left=\"R\" bottom=\"F\" right=\"L\" />"),
            std::string::npos);
  // The SVG text gets the XML declaration in front, its bare line feeds become CR LF, and a final
  // line end is added.
  EXPECT_EQ(ReadAll(root_ / "00000000.svg"),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<svg xmlns=\"http://www.w3.org/2000/svg\">\r\n<line/>\r\n</svg>\r\n");
  EXPECT_TRUE(WellFormed(root_ / "00000000.xml"));
  EXPECT_TRUE(WellFormed(root_ / "00000000.svg"));
  EXPECT_EQ(log_.back(), "A SVG file was created.");

  // The second write replaces the first file, and hiding the overlay must reach the single layout
  // as well as those in the list.
  ASSERT_TRUE(Write(false, texts));
  const std::string hidden = ReadAll(root_ / "00000000.xml");
  EXPECT_EQ(hidden.find("visible=\"true\""), std::string::npos);
}

// The engine's texts may hold characters XML 1.0 cannot carry: each becomes U+FFFD and both
// files stay well formed; tab, line feed and carriage return are kept as references.
TEST_F(PresentationStateFilesTest, CharactersXmlCannotCarryAreReplacedAndTheFilesStayWellFormed) {
  const std::string replacement = "\xEF\xBF\xBD";
  // Surrogates are given as char16_t values because a literal cannot name a lone one. In D83D D83D
  // DE00 only the first unit is replaced; the other two form U+1F600, written as F0 9F 98 80. Tab
  // and line ends need references because a parser turns them into spaces when they stand raw in
  // an attribute. Delete (7F) is allowed in XML 1.0 and stays.
  const struct {
    const char* what;
    std::u16string text;
    std::string written;
  } cases[] = {
      {"start of heading", u"a\u0001b", "a" + replacement + "b"},
      {"escape", std::u16string(u"\x1b[1m"), replacement + "[1m"},
      {"unit separator", u"x\u001f", "x" + replacement},
      {"lone high surrogate", std::u16string{u'H', char16_t(0xD800), u'i'}, "H" + replacement + "i"},
      {"lone low surrogate at the end", std::u16string{u'L', char16_t(0xDC00)}, "L" + replacement},
      {"high surrogate before a high one", std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)},
       replacement + "\xF0\x9F\x98\x80"},
      {"noncharacters", std::u16string{char16_t(0xFFFE), char16_t(0xFFFF)}, replacement + replacement},
      {"tab, line feed, carriage return", u"1\t2\n3\r4", "1&#9;2&#10;3&#13;4"},
      {"delete and a character beyond the basic plane", u"\u007f\U0001F600", "\x7f\xF0\x9F\x98\x80"},
  };
  // All cases go into one corner as separate notes, so a single write covers them.
  std::vector<std::u16string> notes;
  for (const auto& c : cases) notes.push_back(c.text);
  // The bell character also goes into the layout name, an orientation label and the SVG, to check
  // the replacement outside the notes.
  const std::u16string bell(1, u'\a');
  const TanScreenInfoHandler texts =
      Load(ScreenInfoBlock({LayoutBlock({notes, {}, {}, {}}, u"Name" + bell)}, {u"A" + bell, u"R", u"L", u"P"},
                           u"<svg xmlns=\"http://www.w3.org/2000/svg\"><text>x" + bell + u"</text></svg>"));
  ASSERT_TRUE(Write(true, texts));
  const std::string xml = ReadAll(root_ / "00000000.xml");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NE(xml.find("<InfoNote text=\"" + c.written + "\" />\r\n"), std::string::npos);
  }
  EXPECT_NE(xml.find("<ScreenInfo name=\"Name" + replacement + "\""), std::string::npos);
  EXPECT_NE(xml.find("<PatientOrientation top=\"A" + replacement + "\""), std::string::npos);
  EXPECT_NE(ReadAll(root_ / "00000000.svg").find("<text>x" + replacement + "</text>"), std::string::npos);
  EXPECT_TRUE(WellFormed(root_ / "00000000.xml"));
  EXPECT_TRUE(WellFormed(root_ / "00000000.svg"));
}

TEST_F(PresentationStateFilesTest, MissingSetsFailAndLeaveNoPartialFile) {
  // A layout with only three sets: its fourth corner is missing.
  const Bytes three = ListBlock({SetBlock({u"a"}), SetBlock({}), SetBlock({u"n"})});
  const TanScreenInfoHandler texts = Load(ScreenInfoBlock({three}, {u"", u"", u"", u""}, u""));
  EXPECT_FALSE(Write(true, texts));
  // The log holds this line alone, so the SVG step was not reached.
  EXPECT_EQ(log_, std::vector<std::string>{"Unable to create a Presentation State XML file."});
  EXPECT_FALSE(fs::exists(root_ / "00000000.xml"));
  // An empty folder also rules out a leftover temporary file.
  EXPECT_TRUE(fs::is_empty(root_));

  // Fewer than four orientation labels.
  const TanScreenInfoHandler labels = Load(ScreenInfoBlock({}, {u"A", u"B"}, u""));
  EXPECT_FALSE(Write(true, labels));
  EXPECT_TRUE(fs::is_empty(root_));
}

TEST_F(PresentationStateFilesTest, AFolderThatCannotBeWrittenKeepsTheOldFile) {
  std::ofstream(root_ / "00000000.xml") << "earlier";
  // Only the folder loses write permission. The old file itself could still be overwritten in
  // place, so its unchanged text shows that the writer goes through a new file.
  fs::permissions(root_, fs::perms::owner_write, fs::perm_options::remove);
  // A privileged user can create the probe despite the permissions; the failure cannot be provoked
  // then, so the test is skipped.
  if (std::ofstream(root_ / "probe")) GTEST_SKIP() << "permissions are not enforced for this user";
  const TanScreenInfoHandler texts = Load(ScreenInfoBlock({}, {u"", u"", u"", u""}, u""));
  EXPECT_FALSE(Write(true, texts));
  EXPECT_EQ(log_, std::vector<std::string>{"Unable to create a Presentation State XML file."});
  EXPECT_EQ(ReadAll(root_ / "00000000.xml"), "earlier");
}
