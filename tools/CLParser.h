// The tokenizer of the tools' parameter strings. It holds no text and no position: every
// operation gets the text and a 1-based position, advances the position past what it
// consumes and leaves an error code (0 none) for the caller to ask with GetError. No input
// raises; a position past the end is never read.
#pragma once

#include <cstdint>

#include "platform/vcl/SystemTypes.h"
#include "tools/CLGrammar.h"

namespace app {

// The error codes the tokenizer leaves.
enum TsgParseError : uint8_t {
  kParseOk = 0,
  kParseEndOfText = 1,        // the text ended where a token or a further character was needed
  kParseQuoteAtEnd = 2,       // the opening quote is the last character
  kParseNotName = 3,          // a name does not begin with a name character
  kParseNameAtEnd = 4,        // a name begins at the end of the text
  kParseNoExponentDigits = 5,
  kParseBadAfterZero = 6,     // "0" followed by neither "." nor "x"
  kParseNotNumber = 7,
  kParseNoQuote = 8,
  kParseNoName = 9,
  kParseNoOpenBracket = 10,
  kParseNoCloseBracket = 11,
  kParseNoComma = 12,
};

template <class S, class G>
class TsgParser {
 public:
  TsgParser() = default;

  virtual S ReadHexDigits(const S& text, int& pos) {
    S out;
    while (!AtEnd(text, pos) && grammar_.IsHexDigit(At(text, pos))) out.push_back(At(text, pos++));
    return out;
  }

  virtual S ReadDigits(const S& text, int& pos) {
    S out;
    while (!AtEnd(text, pos) && grammar_.IsDigit(At(text, pos))) out.push_back(At(text, pos++));
    return out;
  }

  virtual bool AtEnd(const S& text, const int& pos) { return pos < 1 || static_cast<size_t>(pos) > text.size(); }

  virtual void SkipBlanks(const S& text, int& pos) {
    while (!AtEnd(text, pos) && grammar_.IsBlank(At(text, pos))) ++pos;
  }

  // Called just after the opening quote; "/" makes the next character literal.
  virtual S ReadQuotedBody(const S& text, int& pos) {
    S out;
    if (AtEnd(text, pos)) {
      Error = kParseQuoteAtEnd;
      return out;
    }
    for (;;) {
      if (AtEnd(text, pos)) {
        Error = kParseEndOfText;
        return out;
      }
      const char c = At(text, pos);
      if (grammar_.IsEscape(c)) {
        ++pos;
        if (AtEnd(text, pos)) {
          Error = kParseEndOfText;
          return out;
        }
        out.push_back(At(text, pos++));
      } else if (grammar_.IsQuote(c)) {
        ++pos;
        Error = kParseOk;
        return out;
      } else {
        out.push_back(c);
        ++pos;
      }
    }
  }

  virtual S ReadName(const S& text, int& pos) {
    if (AtEnd(text, pos)) {
      Error = kParseNameAtEnd;
      return {};
    }
    if (!grammar_.IsNameChar(At(text, pos))) {
      Error = kParseNotName;
      return {};
    }
    S out;
    out.push_back(At(text, pos++));
    while (!AtEnd(text, pos) && (grammar_.IsNameChar(At(text, pos)) || grammar_.IsDigit(At(text, pos))))
      out.push_back(At(text, pos++));
    Error = kParseOk;
    return out;
  }

  // An optional "-", then "." or "0." with optional digits and exponent, "0x" with hex
  // digits, or (our reading, so that decimal group and element numbers work) digits from 1
  // to 9 on with an optional fraction and exponent.
  virtual S ReadNumber(const S& text, int& pos) {
    Error = kParseOk;
    S out;
    if (AtEnd(text, pos)) {
      Error = kParseNotNumber;
      return out;
    }
    if (grammar_.IsMinus(At(text, pos))) {
      out.push_back(At(text, pos++));
      if (AtEnd(text, pos)) {
        Error = kParseEndOfText;
        return out;
      }
    }
    const char c = At(text, pos);
    if (grammar_.IsPoint(c)) {
      out.push_back(At(text, pos++));
      ReadFraction(text, pos, out);
    } else if (c == '0') {
      out.push_back(At(text, pos++));
      if (AtEnd(text, pos)) {
        Error = kParseEndOfText;
        return out;
      }
      const char next = At(text, pos);
      if (grammar_.IsPoint(next)) {
        out.push_back(At(text, pos++));
        ReadFraction(text, pos, out);
      } else if (grammar_.IsHexMarker(next)) {
        out.push_back(At(text, pos++));
        if (!AtEnd(text, pos) && grammar_.IsHexDigit(At(text, pos))) out += ReadHexDigits(text, pos);
      } else {
        Error = kParseBadAfterZero;
      }
    } else if (grammar_.IsDigit(c)) {
      out += ReadDigits(text, pos);
      if (!AtEnd(text, pos) && grammar_.IsPoint(At(text, pos))) {
        out.push_back(At(text, pos++));
        ReadFraction(text, pos, out);
      } else {
        ReadExponent(text, pos, out);
      }
    } else {
      // After a "-": anything but a point or a digit is no number; nothing more is consumed.
      Error = kParseNotNumber;
    }
    return out;
  }

  virtual ~TsgParser() = default;

  virtual S ParseQuotedString(const S& text, int& pos) {
    if (!BeginToken(text, pos)) return {};
    if (!grammar_.IsQuote(At(text, pos))) {
      Error = kParseNoQuote;
      return {};
    }
    ++pos;
    return ReadQuotedBody(text, pos);
  }

  virtual S ParseName(const S& text, int& pos) {
    if (!BeginToken(text, pos)) return {};
    if (!grammar_.IsNameChar(At(text, pos))) {
      Error = kParseNoName;
      return {};
    }
    return ReadName(text, pos);
  }

  virtual S ParseNumber(const S& text, int& pos) {
    if (!BeginToken(text, pos)) return {};
    if (!grammar_.IsNumberStart(At(text, pos))) {
      Error = kParseNotNumber;
      return {};
    }
    return ReadNumber(text, pos);
  }

  virtual bool ParseOpenBracket(const S& text, int& pos) {
    return ParseChar(text, pos, &G::IsOpenBracket, kParseNoOpenBracket);
  }
  virtual bool ParseCloseBracket(const S& text, int& pos) {
    return ParseChar(text, pos, &G::IsCloseBracket, kParseNoCloseBracket);
  }
  virtual bool ParseComma(const S& text, int& pos) { return ParseChar(text, pos, &G::IsComma, kParseNoComma); }

  virtual uint8_t GetError() { return Error; }

 protected:
  uint8_t Error = kParseOk;

 private:
  static char At(const S& text, int pos) { return text[static_cast<size_t>(pos) - 1]; }

  // The common beginning of the Parse operations: blanks skipped, something left to read.
  bool BeginToken(const S& text, int& pos) {
    if (AtEnd(text, pos)) {
      Error = kParseEndOfText;
      return false;
    }
    SkipBlanks(text, pos);
    if (AtEnd(text, pos)) {
      Error = kParseEndOfText;
      return false;
    }
    return true;
  }

  bool ParseChar(const S& text, int& pos, bool (G::*test)(char) const, uint8_t error) {
    if (!BeginToken(text, pos)) return false;
    if (!(grammar_.*test)(At(text, pos))) {
      Error = error;
      return false;
    }
    ++pos;
    return true;
  }

  // After the point: optional digits, then an optional exponent.
  void ReadFraction(const S& text, int& pos, S& out) {
    if (AtEnd(text, pos)) return;
    if (grammar_.IsDigit(At(text, pos))) out += ReadDigits(text, pos);
    ReadExponent(text, pos, out);
  }

  // An exponent letter, an optional "-" (never "+"), then digits.
  void ReadExponent(const S& text, int& pos, S& out) {
    if (AtEnd(text, pos) || !grammar_.IsExponent(At(text, pos))) return;
    out.push_back(At(text, pos++));
    if (AtEnd(text, pos)) {
      Error = kParseEndOfText;
      return;
    }
    if (grammar_.IsMinus(At(text, pos))) {
      out.push_back(At(text, pos++));
      if (AtEnd(text, pos)) {
        Error = kParseEndOfText;
        return;
      }
    }
    if (!grammar_.IsDigit(At(text, pos))) {
      Error = kParseNoExponentDigits;
      return;
    }
    out += ReadDigits(text, pos);
  }

  G grammar_;
};

using TCLParser = TsgParser<System::AnsiString, TsgCLGrammar>;

}  // namespace app
