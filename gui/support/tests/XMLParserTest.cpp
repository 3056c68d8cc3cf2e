// The XML parser's cursor on indented pages with comments, its typed getters and file loads.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "gui/support/XMLParser.h"
#include "platform/files/tests/BoundedFifoRead.h"

namespace app {
namespace {

// r holds a comment, x, a comment and y, indented as the pages are.
const wchar_t* const kPage =
    L"<?xml version=\"1.0\"?>\n"
    L"<!-- page -->\n"
    L"<r a=\"1\">\n"
    L"  <!-- one -->\n"
    L"  <x/>\n"
    L"  <!-- two -->\n"
    L"  <y n=\"12ab\" e=\"\" w=\"Yes\" m=\"-7\" t=\"2\" z=\"0\" letters=\"abc\">text</y>\n"
    L"</r>\n";

// The parser keeps two positions: the current node, read by Name and GetAttribute, and a current
// child of it, read by ChildName and GetChildAttribute. SetUp puts the node on r, so each test
// walks the children of r without first having to find the root.
class XMLParserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(p_.SetXML(kPage, -1));
    // After SetXML the parser is on the document, whose first node is a comment; FirstElement
    // passes it and picks r as the child, and Dive then makes r the node.
    ASSERT_TRUE(p_.FirstElement());
    ASSERT_TRUE(p_.Dive());  // on r
  }
  std::wstring Pop() { return p_.PopMessage(); }
  TsgXMLParser p_;
};

TEST_F(XMLParserTest, LoadStandsOnTheRootAfterFirstElementAndDive) {
  EXPECT_EQ(p_.Name(), L"r");
  EXPECT_EQ(p_.ChildName(), L"#comment");  // the first child node, of any type
  EXPECT_FALSE(p_.IsEmpty());
}

TEST_F(XMLParserTest, ElementWalksSkipCommentsAndRunOffTheEnd) {
  ASSERT_TRUE(p_.FirstElement());
  EXPECT_EQ(p_.ChildName(), L"x");
  ASSERT_TRUE(p_.NextElement());
  EXPECT_EQ(p_.ChildName(), L"y");
  // The step past y leaves no current child. Its message only says that the walk has ended; a
  // further step reports that there was no child to start from, so the two cases can be told
  // apart.
  EXPECT_FALSE(p_.NextElement());
  EXPECT_EQ(Pop(), L"NextChild S_FALSE");
  EXPECT_EQ(p_.ChildName(), L"");
  EXPECT_EQ(Pop(), L"ChildName XMLParser: Child is NULL!");
  EXPECT_FALSE(p_.NextElement());
  EXPECT_EQ(Pop(), L"NextChild XMLParser: Child is NULL!");

  // SeekChild always starts from the first child; the letter case must match.
  EXPECT_TRUE(p_.SeekChild(L"y"));
  EXPECT_EQ(p_.ChildName(), L"y");
  // Going back from y also passes the comment between the two elements.
  EXPECT_TRUE(p_.PrevElement());
  EXPECT_EQ(p_.ChildName(), L"x");
  // A failed seek does not move the child: it stays on x, where PrevElement left it.
  EXPECT_FALSE(p_.SeekChild(L"Y"));
  EXPECT_EQ(p_.ChildName(), L"x");
}

TEST_F(XMLParserTest, ChildWalksSeeEveryNode) {
  ASSERT_TRUE(p_.FirstChild());
  EXPECT_EQ(p_.ChildName(), L"#comment");
  ASSERT_TRUE(p_.SeekChild(L"x"));
  // Here the comment after x is the next node, where an element walk would go on to y. The line
  // break and indent between them do not show up as a node.
  ASSERT_TRUE(p_.NextChild());
  EXPECT_EQ(p_.ChildName(), L"#comment");
  EXPECT_EQ(p_.ChildXML(-1), L"<!-- two -->");
  ASSERT_TRUE(p_.PrevChild());
  EXPECT_EQ(p_.ChildName(), L"x");
}

TEST_F(XMLParserTest, DiveRaiseResetAndDiveTo) {
  ASSERT_TRUE(p_.SeekChild(L"y"));
  ASSERT_TRUE(p_.Dive());
  EXPECT_EQ(p_.Name(), L"y");
  EXPECT_EQ(p_.Text(-1), L"text");
  // Raise does not return to the child that Dive entered, so a loop that dives into children has
  // to seek its place again after each one.
  ASSERT_TRUE(p_.Raise());
  EXPECT_EQ(p_.Name(), L"r");
  EXPECT_EQ(p_.ChildName(), L"#comment");  // the parent's first child, not y
  ASSERT_TRUE(p_.Raise());
  EXPECT_EQ(p_.Name(), L"#document");
  EXPECT_FALSE(p_.Raise());
  EXPECT_EQ(Pop(), L"Raise XMLParser: Root already reached!");

  ASSERT_TRUE(p_.DiveTo(L"r"));
  EXPECT_EQ(p_.Name(), L"r");
  // A failed DiveTo leaves the node as it was, since x is still found among the children of r
  // below.
  EXPECT_FALSE(p_.DiveTo(L"nothing"));
  ASSERT_TRUE(p_.SeekChild(L"x"));
  ASSERT_TRUE(p_.Dive());
  // The failed Dive stays on x, so the DiveTo that follows also finds no children; its message
  // differs from that of Dive.
  EXPECT_FALSE(p_.Dive());  // x has no child
  EXPECT_EQ(Pop(), L"Dive XMLParser: Child is NULL!");
  EXPECT_FALSE(p_.DiveTo(L"any"));
  EXPECT_EQ(Pop(), L"DiveTo XMLParser: XML parser returns error retrieving children!");

  // Reset goes from x, two levels down, straight to the document and keeps the loaded text.
  ASSERT_TRUE(p_.Reset());
  EXPECT_EQ(p_.Name(), L"#document");
}

TEST_F(XMLParserTest, TextNeedsATextNodeFirst) {
  TsgXMLParser p;
  ASSERT_TRUE(p.SetXML(L"<r><!-- c -->text</r>", -1));
  ASSERT_TRUE(p.FirstElement() && p.Dive());
  // Only the first child node is looked at. The comment stands there, so the text after it is not
  // found and the result is empty, with a message.
  EXPECT_EQ(p.Text(-1), L"");
  EXPECT_EQ(p.PopMessage(), L"Text XMLParser: Text node not found!");
}

TEST_F(XMLParserTest, ChildGetters) {
  ASSERT_TRUE(p_.SeekChild(L"y"));
  EXPECT_EQ(p_.GetChildAttribute<int32_t>(L"absent", 5, -1), 5);
  EXPECT_EQ(Pop(), L"ChildAttribute XMLParser: Attribute not exists!");
  // For a number an empty attribute counts as missing and gives the default, but text that does
  // not start with a number, such as letters, gives 0.
  EXPECT_EQ(p_.GetChildAttribute<int32_t>(L"e", 5, -1), 5);
  EXPECT_EQ(p_.GetChildAttribute<int32_t>(L"n", 5, -1), 12);
  EXPECT_EQ(p_.GetChildAttribute<int32_t>(L"letters", 5, -1), 0);
  EXPECT_EQ(p_.GetChildAttribute<int32_t>(L"m", 5, -1), -7);

  EXPECT_TRUE(p_.GetChildAttribute<bool>(L"w", false, -1));        // "Yes"
  EXPECT_FALSE(p_.GetChildAttribute<bool>(L"z", true, -1));        // "0"
  EXPECT_FALSE(p_.GetChildAttribute<bool>(L"m", true, -1));        // "-7"
  EXPECT_TRUE(p_.GetChildAttribute<bool>(L"letters", false, -1));  // any other word
  EXPECT_TRUE(p_.GetChildAttribute<bool>(L"e", true, -1));         // empty: the default

  // For text an empty attribute is a value of its own; only an absent one gives the default.
  EXPECT_EQ(p_.GetChildAttribute<std::wstring>(L"e", L"def", -1), L"");
  EXPECT_EQ(p_.GetChildAttribute<std::wstring>(L"absent", L"def", -1), L"def");
}

// The words become attributes y0, y1 and on, and n0, n1 and on, of the single element e, so one
// load and one seek serve the whole table. Numbers are judged by sign, 1 being true and -1 false,
// and an unknown word is true.
TEST_F(XMLParserTest, WordTableForTheChildBooleanGetter) {
  TsgXMLParser p;
  std::wstring xml = L"<r><e";
  const wchar_t* yes[] = {L"Yes", L"YES", L"yes", L"True", L"TRUE", L"true", L"On", L"ON", L"on", L"1", L"other"};
  const wchar_t* no[] = {L"No", L"NO", L"no", L"False", L"FALSE", L"false", L"Off", L"OFF", L"off", L"0", L"-1"};
  for (size_t i = 0; i < std::size(yes); ++i) xml += L" y" + std::to_wstring(i) + L"=\"" + yes[i] + L"\"";
  for (size_t i = 0; i < std::size(no); ++i) xml += L" n" + std::to_wstring(i) + L"=\"" + no[i] + L"\"";
  xml += L"/></r>";
  ASSERT_TRUE(p.SetXML(xml, -1));
  ASSERT_TRUE(p.FirstElement() && p.Dive() && p.FirstElement());
  // The default is false here and true in the loop below, the opposite of what is expected, so a
  // getter that merely returned its default would fail.
  for (size_t i = 0; i < std::size(yes); ++i)
    EXPECT_TRUE(p.GetChildAttribute<bool>(L"y" + std::to_wstring(i), false, -1)) << yes[i];
  for (size_t i = 0; i < std::size(no); ++i)
    EXPECT_FALSE(p.GetChildAttribute<bool>(L"n" + std::to_wstring(i), true, -1)) << no[i];
}

TEST_F(XMLParserTest, NodeGettersAndAttributeLists) {
  EXPECT_EQ(p_.GetAttribute<int32_t>(L"a", 9, -1), 1);
  EXPECT_EQ(p_.GetAttributeCount(), 1);
  EXPECT_EQ(p_.AttributeName(0, -1), L"a");
  // An index past the last attribute gives an empty name.
  EXPECT_EQ(p_.AttributeName(1, -1), L"");
  ASSERT_TRUE(p_.SeekChild(L"y") && p_.Dive());
  // The node's own getter reads numbers only: "Yes" is 0, "2" is above 0.
  EXPECT_FALSE(p_.GetAttribute<bool>(L"w", true, -1));  // "Yes"
  EXPECT_TRUE(p_.GetAttribute<bool>(L"t", false, -1));  // "2"
  EXPECT_EQ(p_.GetAttribute<std::wstring>(L"e", L"def", -1), L"");

  ASSERT_TRUE(p_.Raise() && p_.SeekChild(L"x") && p_.Dive());
  EXPECT_EQ(p_.GetAttributeCount(), 0);
  ASSERT_TRUE(p_.Reset());
  // The document does not see the attributes of r below it, so a is missing here and the default 9
  // comes back.
  EXPECT_EQ(p_.GetAttribute<int32_t>(L"a", 9, -1), 9);
  EXPECT_EQ(Pop(), L"Attribute XMLParser: Attribute not exists!");
  // -1 means that the node cannot have attributes, as with the document, while an element without
  // any, such as x above, gives 0.
  EXPECT_EQ(p_.GetAttributeCount(), -1);
}

TEST(XMLParserLoadTest, EmptyAndMalformedTexts) {
  TsgXMLParser p;
  EXPECT_TRUE(p.IsEmpty());
  EXPECT_FALSE(p.SetXML(L"", -1));
  // Empty text fails without setting the flag, so the return value is the only sign of it;
  // malformed text also leaves a message.
  EXPECT_FALSE(p.PopErrorFlag());
  EXPECT_EQ(p.Name(), L"");  // no current node

  EXPECT_FALSE(p.SetXML(L"<r><x></r>", -1));
  const std::wstring message = p.PopMessage();
  EXPECT_EQ(message.rfind(L"SetXML ", 0), 0u);
  // The prefix with its space is 7 characters long, so a longer message must carry a description
  // of the error after it.
  EXPECT_GT(message.size(), 7u);
  EXPECT_EQ(p.Name(), L"");
}

class XMLParserFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("xmlparser_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Binary mode keeps the bytes as given. The stream is a temporary that closes at the end of its
  // statement, so the file is complete before the path is returned.
  std::wstring Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return (dir_ / name).wstring();
  }
  // A zero byte after each character gives UTF-16LE for ASCII text only.
  static std::string Utf16(const std::string& ascii) {
    std::string out;
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
  }
  std::filesystem::path dir_;
};

TEST_F(XMLParserFileTest, Utf16FilesOnly) {
  TsgXMLParser p;
  EXPECT_TRUE(p.LoadFromFile(Write("bom.xml", "\xFF\xFE" + Utf16("<r a=\"1\"/>")), -1));
  ASSERT_TRUE(p.FirstElement() && p.Dive());
  EXPECT_EQ(p.Name(), L"r");

  // Without the mark the first character is lost.
  EXPECT_FALSE(p.LoadFromFile(Write("nobom.xml", Utf16("<r/>")), -1));
  EXPECT_FALSE(p.LoadFromFile(Write("utf8.xml", "\xEF\xBB\xBF<r/>"), -1));
  // Clears what the failed loads above may have left, so that the next check of the flag speaks
  // for the missing file alone.
  p.PopErrorFlag();
  EXPECT_FALSE(p.LoadFromFile((dir_ / "missing.xml").wstring(), -1));
  EXPECT_FALSE(p.PopErrorFlag());
  // A single byte is less than the two taken up by the mark, so there is no text to parse.
  EXPECT_FALSE(p.LoadFromFile(Write("one.xml", "<"), -1));
}

TEST_F(XMLParserFileTest, AnOddLastByteIsOneMoreCharacter) {
  // The last byte alone is read with a zero byte after it: here the closing '>'.
  TsgXMLParser p;
  EXPECT_TRUE(p.LoadFromFile(Write("odd.xml", "\xFF\xFE" + Utf16("<r/") + ">"), -1));
  ASSERT_TRUE(p.FirstElement() && p.Dive());
  EXPECT_EQ(p.Name(), L"r");
  // A zero last byte ends the text.
  EXPECT_TRUE(p.LoadFromFile(Write("oddzero.xml", "\xFF\xFE" + Utf16("<r/>") + std::string(1, '\0')), -1));
}

// Only a plain file within the size limit loads: a FIFO at the name is refused at once (never
// waited for), as are a folder, a link and a file past the limit.
TEST_F(XMLParserFileTest, OnlyAPlainFileWithinTheLimitLoads) {
  const auto path = dir_ / "page.xml";
  const std::string page = "\xFF\xFE" + Utf16("<r/>");
  // Each case puts something different at the same path, and only the first may load. The link
  // points to a page that would load by itself, so the refusal is due to the link.
  const struct {
    const char* what;
    std::function<void()> make;
    bool loads;
  } cases[] = {
      {"plain file", [&] { Write("page.xml", page); }, true},
      // A sparse file past the size limit: refused before any buffer is sized from it.
      {"file past the limit", [&] {
         Write("page.xml", page);
         // Growing the file past its end writes no data, and one byte over the limit is the
         // smallest size that must be refused.
         std::filesystem::resize_file(path, TsgXMLParser::kMaxFileSize + 1);
       }, false},
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, false},
      {"folder", [&] { std::filesystem::create_directory(path); }, false},
      {"link", [&] {
         Write("target.xml", page);
         std::filesystem::create_symlink("target.xml", path);
       }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The case before may have left a folder, a FIFO or a link here, and making the next one needs
    // the name to be free. For a link only the link itself is removed.
    std::filesystem::remove_all(path);
    c.make();
    TsgXMLParser p;
    bool loaded = false;
    // Opening a FIFO for reading normally waits until a writer opens it, so the load runs inside
    // this check and hands its result out through loaded.
    EXPECT_TRUE(vistrel_test::ReturnsWithoutAWriter(path.string(), [&] { loaded = p.LoadFromFile(path.wstring(), -1); }));
    EXPECT_EQ(loaded, c.loads);
    if (c.loads) {
      ASSERT_TRUE(p.FirstElement() && p.Dive());
      EXPECT_EQ(p.Name(), L"r");
    }
    EXPECT_FALSE(p.PopErrorFlag());  // a file that does not read leaves no message
  }
}

}  // namespace
}  // namespace app
