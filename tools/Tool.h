// One general tool as the tools ini gives it, and the tools map of the frame: ordered by the
// tool's name, byte by byte (upper case before lower case).
#pragma once

#include <map>

#include "tools/CommandLine.h"
#include "tools/ShortcutDescription.h"

namespace app {

template <class S>
class TsgTool {
 public:
  TsgTool() = default;
  TsgTool(TsgTool&&) noexcept = default;
  TsgTool& operator=(TsgTool&&) noexcept = default;
  virtual ~TsgTool() = default;

  virtual TsgCommandLine<S, TCLParser>& GetCommandLine() { return CommandLine; }
  const TsgCommandLine<S, TCLParser>& GetCommandLine() const { return CommandLine; }

  TsgCommandLine<S, TCLParser> CommandLine;
  S Description;
  S Icon;     // bitmap file of the button's glyph; empty: the program's icon
  S ExePath;  // the program the tool starts
  TShortcutDescription<S> Shortcut;
  bool Enabled = true;
};

using TsgGeneralTool = TsgTool<System::AnsiString>;
using TsgToolsMap = std::map<System::AnsiString, TsgGeneralTool>;

}  // namespace app
