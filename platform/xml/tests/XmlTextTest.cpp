// The text the line-by-line writers put into their XML files, and what a reader makes of it.
#include <gtest/gtest.h>

#include "platform/text/CodePageConversion.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlText.h"

namespace platform::xml {
namespace {

// The UTF-8 bytes of U+FFFD written out, so that the expectations do not depend on the code under
// test.
const std::string kReplacement = "\xEF\xBF\xBD";

TEST(XmlText, AttributeValues) {
  // The value is a std::string because one case holds a NUL, at which a plain literal would end;
  // that case is joined from two pieces with explicit lengths. The last case shows that escaping
  // does not look for entities already there, so a value must be escaped exactly once.
  const struct {
    const char* what;
    std::string value;
    std::string written;
  } cases[] = {
      {"markup", "a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&apos;f"},
      {"line ends and tabs as references", "\t\n\r", "&#9;&#10;&#13;"},
      {"controls XML cannot carry", std::string("\x01\x1f", 2) + std::string(1, '\0'),
       kReplacement + kReplacement + kReplacement},
      {"UTF-8 and DEL pass", "M\xC3\xBCller \x7f", "M\xC3\xBCller \x7f"},
      {"bytes that are no UTF-8 pass", "caf\xE9", "caf\xE9"},
      {"an entity already written is escaped again", "&amp;", "&amp;amp;"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeAttribute(c.value), c.written) << c.what;
  EXPECT_EQ(Attribute("name", "a \"b\""), " name=\"a &quot;b&quot;\"");
  // An empty value still writes the attribute; it is not left out.
  EXPECT_EQ(Attribute("empty", ""), " empty=\"\"");
}

TEST(XmlText, WideTextBecomesUtf8XmlCanCarry) {
  // The cases with 0x10FFFF and 0x110000 need a 32-bit wchar_t; in 16 bits the cast would cut the
  // latter to 0. Replacement is one for one: two noncharacters give two U+FFFD.
  const struct {
    const char* what;
    std::wstring text;
    std::string utf8;
  } cases[] = {
      {"plain and accented", L"Doe^J\u00f6rg", "Doe^J\xC3\xB6rg"},
      {"beyond the basic plane", L"\U0001F600", "\xF0\x9F\x98\x80"},
      {"tab, line feed, carriage return stay", L"1\t2\n3\r4", "1\t2\n3\r4"},
      {"controls", L"a\u0001b\u001f", "a" + kReplacement + "b" + kReplacement},
      {"a lone surrogate", std::wstring{L'H', wchar_t(0xD800), L'i'}, "H" + kReplacement + "i"},
      {"noncharacters", std::wstring{wchar_t(0xFFFE), wchar_t(0xFFFF)}, kReplacement + kReplacement},
      {"beyond Unicode", std::wstring{wchar_t(0x110000)}, kReplacement},
      {"the last characters XML carries", std::wstring{wchar_t(0xFFFD), wchar_t(0x10FFFF)},
       "\xEF\xBF\xBD\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) EXPECT_EQ(XmlUtf8(c.text), c.utf8) << c.what;
}

// Whatever a wide text holds, a value written with both helpers parses, and comes back as it
// was where XML can carry it.
TEST(XmlText, AReaderGetsTheValueBack) {
  // The first three values must come back unchanged. In the last, three characters XML cannot
  // carry stand between a and b, and each comes back as its own U+FFFD.
  const struct {
    std::wstring value;
    std::wstring read;
  } cases[] = {
      {L"O'Brien & <Sons> \"quoted\"", L"O'Brien & <Sons> \"quoted\""},
      {L"two\nlines\tand\r", L"two\nlines\tand\r"},
      {L"  blanks kept  ", L"  blanks kept  "},
      {std::wstring{L'a', wchar_t(0x7), wchar_t(0xFFFF), wchar_t(0xDC00), L'b'}, L"a\uFFFD\uFFFD\uFFFDb"},
  };
  for (const auto& c : cases) {
    // XmlUtf8 runs first and Attribute escapes its bytes, so "two\nlines\tand\r" is written as
    // two&#10;lines&#9;and&#13; and the parser does not turn the breaks into blanks.
    const std::string bytes =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Root" + Attribute("v", XmlUtf8(c.value)) + " />\r\n";
    std::wstring text;
    // 65001 is the UTF-8 code page. loadXML takes wide text, so the bytes are decoded first, as a
    // reader of the file would have to do.
    ASSERT_TRUE(MultiByteToWide(65001, bytes, text));
    XmlDocument document;
    bool parsed = false;
    document.loadXML(text, &parsed);
    // Stops the test with the bytes shown, since the steps below need a root.
    ASSERT_TRUE(parsed) << bytes;
    XmlNode root, attribute;
    XmlNamedNodeMap attributes;
    ASSERT_EQ(document.documentElement(root), com::hr::Ok);
    ASSERT_EQ(root.attributes(attributes), com::hr::Ok);
    ASSERT_EQ(attributes.getNamedItem(L"v", attribute), com::hr::Ok);
    std::wstring read;
    // Gives the value with its entities and references resolved.
    attribute.text(read);
    EXPECT_EQ(read, c.read) << bytes;
  }
}

}  // namespace
}  // namespace platform::xml
