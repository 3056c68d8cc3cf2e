// The settings readers the context menu makes afresh at every layout: DICOM print
// ([DICOM PRINT]), the composer ([COMPOSER]) and secondary reconstruction series
// ([SECONDARY MPR SERIES], in its own file) of "<program name>.ini". Each is valid only when its temporary
// folder is set and exists or can be made (and its program file exists); an invalid reader
// gives no shortcuts.
#pragma once

#include "platform/vcl/ShortCuts.h"
#include "platform/vcl/SystemTypes.h"
#include "viewer/contextmenu/TanSecondaryMPRSeriesIni.h"

namespace orn_ini {

// "<program path without .exe>.ini".
System::AnsiString ProgramIniPath();

// The folders end with their separator (a value beginning with "." made absolute); program
// paths lose one trailing separator. Validity is checked again by every getter.
class TanDicomPrintIni {
 public:
  TanDicomPrintIni() : TanDicomPrintIni(ProgramIniPath()) {}
  explicit TanDicomPrintIni(const System::AnsiString& iniPath);
  bool IsValid() const;
  TShortCut GetPrintScreenShortCut() const { return IsValid() ? printScreen_ : 0; }
  // Null when not valid (the log also when not named).
  const char* GetTempDir() const { return IsValid() ? temp_.c_str() : nullptr; }
  const char* GetPrintManager() const { return IsValid() ? manager_.c_str() : nullptr; }
  const char* GetLogFile() const { return IsValid() && !log_.empty() ? log_.c_str() : nullptr; }

 private:
  System::AnsiString temp_, manager_, log_;
  TShortCut printScreen_ = 0;
};

class TanComposerIni {
 public:
  TanComposerIni() : TanComposerIni(ProgramIniPath()) {}
  explicit TanComposerIni(const System::AnsiString& iniPath);
  bool IsValid() const;
  TShortCut GetShowComposerShortCut() const { return IsValid() ? showComposer_ : 0; }
  TShortCut GetAddImageShortCut() const { return IsValid() ? addImage_ : 0; }
  TShortCut GetAddPageShortCut() const { return IsValid() ? addPage_ : 0; }
  TShortCut GetAddStackShortCut() const { return IsValid() ? addStack_ : 0; }
  TShortCut GetAddRangeShortCut() const { return IsValid() ? addRange_ : 0; }
  TShortCut GetMarkFirstImageOfRangeShortCut() const { return IsValid() ? markFirst_ : 0; }
  const char* GetTempDir() const { return IsValid() ? temp_.c_str() : nullptr; }
  const char* GetExecutive() const { return IsValid() ? executive_.c_str() : nullptr; }
  const char* GetLogFile() const { return IsValid() && !log_.empty() ? log_.c_str() : nullptr; }

 private:
  System::AnsiString temp_, executive_, log_;
  TShortCut showComposer_ = 0, addImage_ = 0, addPage_ = 0, addStack_ = 0, addRange_ = 0, markFirst_ = 0;
};

// A folder value: trimmed, ending with its separator, a leading "." made absolute.
System::AnsiString ReadFolderSetting(const System::AnsiString& value);
// A program value: as a folder value without its one trailing separator.
System::AnsiString ReadProgramSetting(const System::AnsiString& value);

// True when the folder named by a settings value (ending with its separator) exists or could
// be made, one level deep.
bool TempFolderUsable(const System::AnsiString& folder);

}  // namespace orn_ini
