/*
 * Settles once, in the constructor, which protocol file and engine component the ini names,
 * keeping a path only if it is a file at that moment. Each name is trimmed, resolved and checked
 * in turn, and a failure leaves its field empty instead of raising an error. IsValid looks at the
 * disk again on every call, so its answer can change while the stored paths and flag stay.
 */
#include "hp/proxy/TsgHangingProtocolIni.h"

#include "platform/com/Library.h"
#include "platform/files/FileAttributes.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TIniFile.h"

namespace orn_ini {

namespace {

constexpr char kSection[] = "HANGING PROTOCOL";

bool IsFile(const std::string& path) {
  if (path.empty()) return false;
  const uint32_t attributes = platform::GetFileAttributes(path);
  return attributes != platform::kInvalidFileAttributes && (attributes & platform::attr::Directory) == 0;
}

// The folder part of a path with its trailing separator ("" for a bare name).
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A bare name lies beside the program; a name with a folder part stands as it is.
std::string Resolve(const std::string& name, const std::string& programFolder) {
  // An empty name becomes the program folder itself, which IsFile later refuses as a directory.
  return Trim(FolderOf(name)).empty() ? programFolder + name : name;
}

}  // namespace

TsgHangingProtocolIni::TsgHangingProtocolIni() : TsgHangingProtocolIni(platform::ModuleFileName()) {}

TsgHangingProtocolIni::TsgHangingProtocolIni(const std::string& programPath) : FProgramFolder(FolderOf(programPath)) {
  if (programPath.size() < 3) return;
  const std::string iniPath = programPath.substr(0, programPath.size() - 3) + "ini";
  if (!IsFile(iniPath)) return;
  TIniFile ini(iniPath);
  const std::string protocolFile =
      Resolve(Trim(ini.ReadString(kSection, "HPFileName", "HangingProtocol.xml")), FProgramFolder);
  const std::string engineDll = Resolve(Trim(ini.ReadString(kSection, "HPDLLName", "Hangwright.dll")), FProgramFolder);
  const bool stackInitialization = ini.ReadInteger(kSection, "StackInitialization", 0) != 0;
  if (IsFile(protocolFile)) FProtocolFile = protocolFile;
  if (IsFile(engineDll)) FEngineDll = engineDll;
  // Must come last: IsValid reads the paths set just above, and before them it would answer false.
  FStackInitialization = stackInitialization && IsValid();
}

bool TsgHangingProtocolIni::IsValid() const {
  return IsFile(FProtocolFile) && (IsFile(FEngineDll) || IsFile(FProgramFolder + "Hangscribe.dll"));
}

}  // namespace orn_ini
