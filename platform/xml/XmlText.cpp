/*
 * Turns wide text into UTF-8 that XML can hold and builds escaped attributes from UTF-8. XmlUtf8
 * filters characters before encoding them; Attribute relies on EscapeAttribute for its value and
 * writes the name unchanged.
 */
#include "platform/xml/XmlText.h"

namespace platform::xml {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

// Does not check its input: XmlUtf8 passes only valid characters. U+20AC takes the three-byte
// branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | c >> 6);
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | c >> 12);
    out += char(0x80 | (c >> 6 & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | c >> 18);
    out += char(0x80 | (c >> 12 & 0x3F));
    out += char(0x80 | (c >> 6 & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

bool IsXmlCharacter(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

std::string XmlUtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (const wchar_t w : text) {
    // Each wchar_t is taken as a whole code point, so a surrogate half is replaced, not paired.
    const char32_t c = char32_t(uint32_t(w));
    if (IsXmlCharacter(c))
      AppendUtf8(out, c);
    else
      out += kReplacement;
  }
  return out;
}

std::string EscapeAttribute(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      // Written as references because a parser turns a literal tab or line break in an attribute
      // into a space.
      case '\t': out += "&#9;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      default:
        // Without the unsigned cast, the bytes of multi-byte characters could count as negative
        // and be replaced.
        if (static_cast<unsigned char>(c) < 0x20)
          out += kReplacement;
        else
          out += c;
    }
  }
  return out;
}

std::string Attribute(std::string_view name, std::string_view value) {
  std::string out;
  // The 4 covers the space, the equals sign and two quotes; escapes may grow it further.
  out.reserve(name.size() + value.size() + 4);
  out += ' ';
  out += name;
  out += "=\"";
  out += EscapeAttribute(value);
  out += '"';
  return out;
}

}  // namespace platform::xml
