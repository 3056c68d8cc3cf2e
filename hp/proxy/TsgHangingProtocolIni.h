// The [HANGING PROTOCOL] settings of "<program name>.ini": the protocol file handed to the
// engine, the engine component loaded by path, and the stack tiles' StackInitialization flag.
// A value object made afresh by every user, so that a change of the file counts at the next use.
#pragma once

#include <string>

namespace orn_ini {

class TsgHangingProtocolIni {
 public:
  // The running program's own ini file (its path with the last three characters "ini").
  TsgHangingProtocolIni();
  // The ini file of the program at `programPath`; bare names resolve against its folder.
  explicit TsgHangingProtocolIni(const std::string& programPath);

  // The protocol file exists, and the engine component or "Hangscribe.dll" beside the program.
  bool IsValid() const;
  // Full paths, each empty unless that file exists.
  const std::string& GetProtocolFile() const { return FProtocolFile; }
  const std::string& GetEngineDll() const { return FEngineDll; }
  // StackInitialization not 0, and only while the settings are valid.
  bool GetStackInitialization() const { return FStackInitialization; }

 private:
  std::string FProtocolFile;
  std::string FEngineDll;
  bool FStackInitialization = false;
  std::string FProgramFolder;
};

}  // namespace orn_ini
