// The character classes of the tools' parameter strings: one membership test per class, each
// a fixed set of bytes. Bytes above 127 belong to no class.
#pragma once

#include <string_view>

namespace app {

template <class C>
class iGRAMMAR {
 public:
  virtual ~iGRAMMAR() = default;
  virtual bool IsBlank(C c) const = 0;
  virtual bool IsEscape(C c) const = 0;
  virtual bool IsQuote(C c) const = 0;
  virtual bool IsComma(C c) const = 0;
  virtual bool IsNameChar(C c) const = 0;
  virtual bool IsDigit(C c) const = 0;
  virtual bool IsHexDigit(C c) const = 0;
  virtual bool IsMinus(C c) const = 0;
  virtual bool IsPoint(C c) const = 0;
  virtual bool IsExponent(C c) const = 0;
  virtual bool IsHexMarker(C c) const = 0;
  virtual bool IsOpenBracket(C c) const = 0;
  virtual bool IsCloseBracket(C c) const = 0;
  virtual bool IsNumberStart(C c) const = 0;
};

class TsgCLGrammar : public iGRAMMAR<char> {
 public:
  bool IsBlank(char c) const override { return In(" ", c); }  // a tab is no blank
  bool IsEscape(char c) const override { return In("/", c); }
  bool IsQuote(char c) const override { return In("\"", c); }
  bool IsComma(char c) const override { return In(",", c); }
  bool IsNameChar(char c) const override { return In("_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ", c); }
  bool IsDigit(char c) const override { return In("0123456789", c); }
  bool IsHexDigit(char c) const override { return In("0123456789ABCDEFabcdef", c); }
  bool IsMinus(char c) const override { return In("-", c); }
  bool IsPoint(char c) const override { return In(".", c); }
  bool IsExponent(char c) const override { return In("eE", c); }
  bool IsHexMarker(char c) const override { return In("x", c); }  // lower case only
  bool IsOpenBracket(char c) const override { return In("(", c); }
  bool IsCloseBracket(char c) const override { return In(")", c); }
  bool IsNumberStart(char c) const override { return In("-.0123456789", c); }

 private:
  // The NUL byte is in no class, although find would see the terminator.
  static bool In(std::string_view set, char c) { return c != '\0' && set.find(c) != std::string_view::npos; }
};

}  // namespace app
