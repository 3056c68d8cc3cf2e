// The [SECONDARY MPR SERIES] and [USER] settings of "<program name>.ini": whether secondary
// reconstruction series are on (Allow above 0), their temporary folder, their log file, the
// shortcut of the context-menu item and the user's real name that goes into the series. A
// value object made afresh by every user, so a change of the file counts at the next use.
//
// The feature is on only while the temporary folder exists or can be made (one level deep);
// every getter tests that again, and gives null (or 0) while it fails.
#pragma once

#include <string>

#include "platform/vcl/ShortCuts.h"

namespace orn_ini {

class TanSecondaryMPRSeriesIni {
 public:
  // The program's own ini file.
  TanSecondaryMPRSeriesIni();
  explicit TanSecondaryMPRSeriesIni(const std::string& iniPath);

  bool IsValid() const;
  // The folder with its trailing separator.
  const char* GetTempDir() const;
  // Null as well when no log file is set.
  const char* GetLogFile() const;
  TShortCut GetShortCut() const;
  // Possibly empty, never null, while valid.
  const char* GetRealName() const;

 private:
  std::string FTempDir, FLogFile, FRealName;
  TShortCut FShortCut = 0;
};

}  // namespace orn_ini
