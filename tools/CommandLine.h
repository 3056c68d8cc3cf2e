// The ordered parameters of one general tool, read from its key list (names separated by
// blanks) and then given their definitions one by one. The command line owns its
// parameters; it can be moved but not copied, so no parameter is ever owned twice and no
// empty entry is left behind in a source.
#pragma once

#include <memory>
#include <vector>

#include "tools/Parameter.h"

namespace app {

template <class S, class P>
class TsgCommandLine {
 public:
  using Parameter = TsgParameter<S, P>;

  TsgCommandLine() = default;
  TsgCommandLine(const TsgCommandLine&) = delete;
  TsgCommandLine& operator=(const TsgCommandLine&) = delete;
  TsgCommandLine(TsgCommandLine&&) noexcept = default;
  TsgCommandLine& operator=(TsgCommandLine&&) noexcept = default;
  virtual ~TsgCommandLine() = default;

  // At most this many parameters are held: a program's command line could not take more, and
  // the key lists of a hostile file, appended section by section, could otherwise hold millions.
  static constexpr int kMaxParameters = 256;

  // Appends one parameter per name of the key list, up to the first thing that begins no
  // name; returns the number of parameters held afterwards. Names beyond kMaxParameters are
  // left out and counted in Dropped.
  virtual int Parse(const S& keyList) {
    int pos = 1;
    for (;;) {
      S key = parser_.ParseName(keyList, pos);
      if (parser_.GetError() != kParseOk) break;
      if (GetCount() < kMaxParameters)
        ParameterList.push_back(std::make_unique<Parameter>(std::move(key)));
      else
        ++Dropped;
    }
    return GetCount();
  }
  // The names the key lists held beyond kMaxParameters.
  int GetDropped() const { return Dropped; }

  virtual int GetCount() const { return static_cast<int>(ParameterList.size()); }

  virtual const Parameter* GetParameter(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return ParameterList[static_cast<size_t>(index)].get();
  }

  virtual bool ParseParameter(int index, const S& definition) {
    if (index < 0 || index >= GetCount()) return false;
    return ParameterList[static_cast<size_t>(index)]->Parse(definition);
  }

 private:
  std::vector<std::unique_ptr<Parameter>> ParameterList;
  int Dropped = 0;
  P parser_;
};

using TsgToolCommandLine = TsgCommandLine<System::AnsiString, TCLParser>;
using TsgToolParameter = TsgParameter<System::AnsiString, TCLParser>;

}  // namespace app
