// Property pages as windows read them: sections by key, attributes with defaults, sections
// taken whole into a second page, and the page's own failure record.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "gui/support/PropertiesPage.h"

namespace app {
namespace {

// The elements cover the cases the getters tell apart: an attribute with a value (ok), one that is
// present but empty (cancel), and none at all (about). The comment inside the root makes the first
// child node something other than an element, which the checks of Init and of the element walk
// rely on.
const wchar_t* const kStrings =
    L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
    L"<!-- texts -->\n"
    L"<GUI_STRINGS right_to_left=\"Yes\" flag=\"1\">\n"
    L"  <!-- captions -->\n"
    L"  <ok value=\"Ok\"/>\n"
    L"  <cancel value=\"\"/>\n"
    L"  <about/>\n"
    L"  <tbPatients button_width=\"24\" normal_il=\"ilMine\" pin=\"Yes\">\n"
    L"    <tbClose image=\"3\"/>\n"
    L"  </tbPatients>\n"
    L"</GUI_STRINGS>\n";

// Init steps over the declaration and the comment before the root, so the root's attributes can be
// read with no seek.
TEST(PropertiesPageTest, InitStandsOnTheRootElement) {
  TsgPropertiesPage page;
  ASSERT_TRUE(page.Init(kStrings, -1));
  EXPECT_EQ(page.Name(), L"GUI_STRINGS");
  EXPECT_EQ(page.ChildName(), L"#comment");  // right after Init: the first child node
  EXPECT_FALSE(page.IsEmpty());
  EXPECT_EQ(page.AttributeCount(), 2);
  EXPECT_EQ(page.AttributeName(0, -1), L"right_to_left");
}

TEST(PropertiesPageTest, SectionsAndDefaults) {
  TsgPropertiesPage page;
  ASSERT_TRUE(page.Init(kStrings, -1));
  ASSERT_TRUE(page.SeekChild(L"ok"));
  EXPECT_EQ(page.GetChildAttribute<std::wstring>(L"value", L"OK", -1), L"Ok");
  ASSERT_TRUE(page.SeekChild(L"cancel"));
  // An attribute that is present but empty is a real value for text; the default stands in only
  // when the attribute does not exist, as for about below.
  EXPECT_EQ(page.GetChildAttribute<std::wstring>(L"value", L"Cancel", -1), L"");
  ASSERT_TRUE(page.SeekChild(L"about"));
  EXPECT_EQ(page.GetChildAttribute<std::wstring>(L"value", L"About", -1), L"About");
  // Taking the default still leaves a message in the parser, so reading an optional attribute is
  // not silent.
  EXPECT_EQ(page.Parser().PopMessage(), L"ChildAttribute XMLParser: Attribute not exists!");

  // A key in another letter case is not found; the section found before stays current.
  EXPECT_FALSE(page.SeekChild(L"OK"));
  EXPECT_EQ(page.ChildName(), L"about");

  // The root's own attributes are read as numbers ("Yes" is 0); the child getter reads words.
  EXPECT_FALSE(page.GetAttribute<bool>(L"right_to_left", true, -1));
  EXPECT_TRUE(page.GetAttribute<bool>(L"flag", false, -1));
  ASSERT_TRUE(page.SeekChild(L"tbPatients"));
  // The default is the opposite of the expected result, so true can only come from the word, not
  // from the fallback.
  EXPECT_TRUE(page.GetChildAttribute<bool>(L"pin", false, -1));
}

TEST(PropertiesPageTest, ElementWalk) {
  TsgPropertiesPage page;
  ASSERT_TRUE(page.Init(kStrings, -1));
  std::vector<std::wstring> names;
  // The page's FirstChild and NextChild step over comments, whereas the parser's methods of the
  // same names stop at them.
  for (bool ok = page.FirstChild(); ok; ok = page.NextChild()) names.push_back(page.ChildName());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"ok", L"cancel", L"about", L"tbPatients"}));
  // The step past the last element records a message and leaves no current child, so names must be
  // taken before that step.
  EXPECT_EQ(page.Parser().PopMessage(), L"NextChild S_FALSE");
  EXPECT_EQ(page.ChildName(), L"");
}

TEST(PropertiesPageTest, SectionTakenWholeIntoASecondPage) {
  TsgPropertiesPage page;
  ASSERT_TRUE(page.Init(kStrings, -1));
  // The text includes the section's own tags and attributes. The call also makes the section the
  // current child, so it moves this page's cursor.
  const std::wstring section = page.GetSectionXML(L"tbPatients", -1);
  EXPECT_EQ(section.rfind(L"<tbPatients", 0), 0u);
  EXPECT_EQ(page.ChildName(), L"tbPatients");

  // In the second page tbPatients is the root, so its attributes come from GetAttribute instead of
  // GetChildAttribute, and tbClose is a direct child.
  TsgPropertiesPage bar;
  ASSERT_TRUE(bar.Init(section, -1));
  EXPECT_EQ(bar.GetAttribute<int32_t>(L"button_width", 16, -1), 24);
  EXPECT_EQ(bar.GetAttribute<int32_t>(L"button_height", 16, -1), 16);
  EXPECT_EQ(bar.GetAttribute<std::wstring>(L"normal_il", L"ilNormal16x16", -1), L"ilMine");
  EXPECT_EQ(bar.GetAttribute<std::wstring>(L"hot_il", L"ilHot16x16", -1), L"ilHot16x16");
  ASSERT_TRUE(bar.SeekChild(L"tbClose"));
  EXPECT_EQ(bar.GetChildAttribute<int32_t>(L"image", -1, -1), 3);

  EXPECT_EQ(page.GetSectionXML(L"tbMissing", -1), L"");
  TsgPropertiesPage none;
  // A missing section gives empty text, which Init refuses; the getters of that page still work
  // and return their defaults.
  EXPECT_FALSE(none.Init(page.GetSectionXML(L"tbMissing", -1), -1));
  EXPECT_EQ(none.GetAttribute<int32_t>(L"button_width", 16, -1), 16);
}

// The cast back from void* is unchecked, so the context given to SetCallback must be a vector of
// std::wstring.
bool Collect(void* context, int32_t, std::wstring message) {
  static_cast<std::vector<std::wstring>*>(context)->push_back(message);
  return false;
}

// Only a missing or empty attribute takes the default 5. Text with no leading digits, such as
// wide, gives 0 and so looks like a real 0, while 12px gives 12 and the space before -7 is
// skipped.
TEST(PropertiesPageTest, IntegerAttributesTakeTheLeadingDecimalValue) {
  TsgPropertiesPage page;
  ASSERT_TRUE(page.Init(L"<bar a=\"12px\" b=\"wide\" c=\"\" d=\" -7\" e=\"30\"/>", -1));
  struct Case {
    const wchar_t* name;
    int32_t value;
  } cases[] = {{L"a", 12}, {L"b", 0}, {L"c", 5}, {L"d", -7}, {L"e", 30}, {L"missing", 5}};
  for (const Case& c : cases) EXPECT_EQ(page.GetAttribute<int32_t>(c.name, 5, -1), c.value) << c.name;
}

TEST(PropertiesPageTest, FailedInitIsRecordedInThePageAndTheParser) {
  TsgPropertiesPage page;
  std::vector<std::wstring> seen;
  page.SetCallback(&Collect, &seen);
  EXPECT_FALSE(page.Init(L"", -1));
  EXPECT_EQ(page.PopMessage(), L"Proppage->Init Proppage: XML SetXML returns error!");
  EXPECT_EQ(page.GetChildAttribute<std::wstring>(L"value", L"def", -1), L"def");

  EXPECT_FALSE(page.Init(L"<a><b></a>", -1));
  EXPECT_EQ(page.PopMessage(), L"Proppage->Init Proppage: XML SetXML returns error!");
  EXPECT_EQ(page.Parser().PopMessage().rfind(L"SetXML ", 0), 0u);
  // The callback handed to the parser sees the parser's failures too.
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.back(), L"Proppage->Init Proppage: XML SetXML returns error!");
  // The parser fails first and the page reports after it, so the last two messages are the
  // parser's and then the page's. The size check above keeps size() - 2 in range.
  EXPECT_EQ(seen[seen.size() - 2].rfind(L"SetXML ", 0), 0u);
}

TEST(PropertiesPageTest, InitFromFile) {
  const auto dir = std::filesystem::temp_directory_path() / ("page_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  // The file starts with the UTF-16LE mark; each ASCII character then becomes its own byte
  // followed by a zero byte.
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("<page><a value=\"x\"/></page>")) utf16 += std::string{c, '\0'};
  std::ofstream(dir / "utf16.xml", std::ios::binary) << utf16;
  std::ofstream(dir / "utf8.xml", std::ios::binary) << "<page><a value=\"x\"/></page>";
  TsgPropertiesPage page;
  // The refused UTF-8 file comes first, which also shows that a page can be loaded after a failed
  // attempt.
  EXPECT_FALSE(page.InitFromFile((dir / "utf8.xml").wstring(), -1));
  ASSERT_TRUE(page.InitFromFile((dir / "utf16.xml").wstring(), -1));
  ASSERT_TRUE(page.SeekChild(L"a"));
  EXPECT_EQ(page.GetChildAttribute<std::wstring>(L"value", L"", -1), L"x");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace app
