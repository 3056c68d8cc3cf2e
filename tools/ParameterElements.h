// The five parts of one parameter definition: prefix, name, equalizer and postfix are quoted
// texts taken unchanged; the value is a quoted text, a number, or an identifier with an
// optional argument list of quoted texts and numbers (a macro, expanded when the tool runs).
#pragma once

#include <vector>

#include "tools/CLParser.h"

namespace app {

// One quoted text; Text keeps what was read also when the read failed.
template <class S, class P>
class TsgQuotedElement {
 public:
  virtual ~TsgQuotedElement() = default;
  virtual bool Parse(const S& text, int& pos) {
    Text = parser_.ParseQuotedString(text, pos);
    return parser_.GetError() == kParseOk;
  }
  virtual S GetText() const { return Text; }

 protected:
  S Text;
  P parser_;
};

template <class S, class P>
class TsgPrefix : public TsgQuotedElement<S, P> {};
template <class S, class P>
class TsgName : public TsgQuotedElement<S, P> {};
template <class S, class P>
class TsgEqualizer : public TsgQuotedElement<S, P> {};
template <class S, class P>
class TsgPostfix : public TsgQuotedElement<S, P> {};

template <class S, class P>
class TsgValue {
 public:
  virtual ~TsgValue() = default;

  // A quoted text, else a number, else an identifier with an optional argument list; each
  // attempt starts where the one before it stopped.
  virtual bool Parse(const S& text, int& pos) {
    Text = parser_.ParseQuotedString(text, pos);
    if (parser_.GetError() == kParseOk) return true;
    Text = parser_.ParseNumber(text, pos);
    if (parser_.GetError() == kParseOk) return true;
    Identifier = parser_.ParseName(text, pos);
    if (parser_.GetError() != kParseOk) return false;
    if (!parser_.ParseOpenBracket(text, pos)) return true;  // an identifier without arguments
    for (;;) {
      S item = parser_.ParseQuotedString(text, pos);
      if (parser_.GetError() != kParseOk) item = parser_.ParseNumber(text, pos);
      // An empty place (neither a quoted text nor a number) is skipped.
      if (parser_.GetError() == kParseOk) Arguments.push_back(item);
      if (!parser_.ParseComma(text, pos)) return parser_.ParseCloseBracket(text, pos);
    }
  }

  virtual S GetIdentifier() const { return Identifier; }
  virtual int GetArgumentCount() const { return static_cast<int>(Arguments.size()); }
  virtual S GetArgument(int index) const {
    if (index < 0 || index >= GetArgumentCount()) return {};
    return Arguments[static_cast<size_t>(index)];
  }
  virtual S GetText() const { return Text; }

 private:
  S Identifier;
  S Text;
  std::vector<S> Arguments;
  P parser_;
};

}  // namespace app
