// Text for XML files that are written line by line: the UTF-8 of a wide text and the escaping of
// an attribute value, shared by every writer so that their files agree on both.
#pragma once

#include <string>
#include <string_view>

namespace platform::xml {

// Whether XML 1.0 can carry the character: tab, line feed, carriage return and everything from
// U+0020 on but surrogates (a lone one may come from a UTF-16 text), U+FFFE and U+FFFF.
bool IsXmlCharacter(char32_t c);

// Appends the UTF-8 of one Unicode scalar value.
void AppendUtf8(std::string& out, char32_t c);

// The UTF-8 of a wide text in which each character XML cannot carry became U+FFFD, so that a
// file stays well formed whatever the text holds.
std::string XmlUtf8(std::wstring_view text);

// A value for a double-quoted attribute: the five markup characters as entities; tab, line feed
// and carriage return as character references (a reader keeps them, where the characters
// themselves would become blanks, and the element stays on one line); another control
// character, which XML cannot carry, as U+FFFD. Bytes from 0x7F on pass as they are.
std::string EscapeAttribute(std::string_view value);

// ` name="value"` with the value escaped.
std::string Attribute(std::string_view name, std::string_view value);

}  // namespace platform::xml
