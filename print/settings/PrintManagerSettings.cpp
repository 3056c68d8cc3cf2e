/*
 * Reads the print manager's settings from a folder, starting from defaults that hold when the file
 * is absent and replacing them with trimmed values otherwise.
 */
#include "print/settings/PrintManagerSettings.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TIniFile.h"

namespace fs = std::filesystem;

namespace vistrel::print {

TPrintManagerSettings ReadPrintManagerSettings(const std::string& folder) {
  TPrintManagerSettings settings;
  settings.OutputDir = (fs::path(folder) / "PrintedJobs").string();
  const fs::path ini = fs::path(folder) / "PrintManager.ini";
  std::error_code error;
  // With the error code, a failed lookup returns the defaults instead of throwing.
  if (!fs::is_regular_file(ini, error)) return settings;
  TIniFile file(ini.string(), TIniFile::ReadOnce{});
  settings.Printer = Trim(file.ReadString("PRINT MANAGER", "Printer", ""));
  const std::string output = Trim(file.ReadString("PRINT MANAGER", "OutputDIR", ""));
  // A blank entry keeps the "PrintedJobs" default.
  if (!output.empty()) settings.OutputDir = output;
  // Out-of-range values are pulled to the nearest bound: -5 gives 0, 9000 gives 3600.
  settings.IdleSeconds = std::clamp(file.ReadInteger("PRINT MANAGER", "IdleSeconds", 5), 0, 3600);
  settings.LogFile = Trim(file.ReadString("PRINT MANAGER", "LogFile", ""));
  return settings;
}

}  // namespace vistrel::print
