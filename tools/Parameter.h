// One parameter of a general tool: its key in the tool's key list and the five parts of its
// definition, read in order and separated by commas.
#pragma once

#include "tools/ParameterElements.h"

namespace app {

template <class S, class P>
class TsgParameter {
 public:
  explicit TsgParameter(S key) : Key(std::move(key)) {}
  virtual ~TsgParameter() = default;

  virtual S GetKey() const { return Key; }

  // True when the whole definition was read; whatever follows the postfix is ignored. A
  // failure keeps the parts read so far, and the failing part keeps what it read.
  virtual bool Parse(const S& definition) {
    int pos = 1;
    return prefix_.Parse(definition, pos) && parser_.ParseComma(definition, pos) &&
           name_.Parse(definition, pos) && parser_.ParseComma(definition, pos) &&
           equalizer_.Parse(definition, pos) && parser_.ParseComma(definition, pos) &&
           value_.Parse(definition, pos) && parser_.ParseComma(definition, pos) && postfix_.Parse(definition, pos);
  }

  virtual const TsgPrefix<S, P>& GetPrefix() const { return prefix_; }
  virtual const TsgName<S, P>& GetName() const { return name_; }
  virtual const TsgEqualizer<S, P>& GetEqualizer() const { return equalizer_; }
  virtual const TsgValue<S, P>& GetValue() const { return value_; }
  virtual const TsgPostfix<S, P>& GetPostfix() const { return postfix_; }

 private:
  S Key;
  TsgPrefix<S, P> prefix_;
  TsgName<S, P> name_;
  TsgEqualizer<S, P> equalizer_;
  TsgValue<S, P> value_;
  TsgPostfix<S, P> postfix_;
  P parser_;  // reads the commas between the parts
};

}  // namespace app
