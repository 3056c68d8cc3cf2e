// Running a general tool: its parameter text built from the parameters, with the macros TAG,
// DICOMDIR_PATH and SESSION_UID expanded through the creator's services, and the argument
// list the program is started with. The parts that come from the tools ini are split into
// arguments as a Windows program splits its command line; a macro's value (from a DICOM
// file, a folder, the session) is never split or unquoted: it stays inside one argument,
// whatever quotes, blanks, backslashes or shell characters it holds.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/Tool.h"

namespace app {

struct TsgToolServices {
  std::function<System::AnsiString(const System::AnsiString& group, const System::AnsiString& element)> OnGetTagValue;
  std::function<System::AnsiString()> OnGetDicomDirPath;
  std::function<System::AnsiString()> OnGetSessionId;
};

struct TsgToolLaunch {
  System::AnsiString Program;              // the tool's ExePath, unchanged
  System::AnsiString Parameters;           // the parameter text: " " + prefix name equalizer value postfix, per parameter
  std::vector<std::string> Arguments;      // what the program receives, program name not included
};

TsgToolLaunch BuildToolLaunch(const TsgGeneralTool& tool, const TsgToolServices& services);

// Characters 0 to 32 removed at both ends.
System::AnsiString TrimControls(const System::AnsiString& text);

}  // namespace app
