// The general tools in the main window: the tools frame made from the program ini's
// [GENERAL TOOLS], the services behind the tools' macros, and the keys handed to the tools.
#include <filesystem>

#include "app/mainwindow/TFormApplication.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "fileset/proxy/FileAccessProxies.h"
#include "fileset/proxy/iDICOM_FILE_OBJECT_PROXY.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TIniFile.h"
#include "tools/ToolsFrame.h"

namespace vistrel_main {

namespace {

constexpr uint16_t kVkF1 = 0x70, kVkF12 = 0x7B;

// The key text a tool's shortcut is compared with: "F1" to "F12", else the one character of
// the key code; empty for the keys that never reach the tools.
std::string ToolKeyText(uint16_t key) {
  if (key >= kVkF1 && key <= kVkF12) return "F" + std::to_string(key - kVkF1 + 1);
  if (key <= 20 || (key >= 33 && key <= 36) || key > 0xFF) return std::string();
  return std::string(1, static_cast<char>(key));
}

}  // namespace

bool TFormApplication::CreateGeneralTools(int buttonWidth, int buttonHeight) {
  std::error_code error;
  if (ProgramIniPath.empty() || !std::filesystem::is_regular_file(ProgramIniPath, error)) return false;
  const std::string folder = std::filesystem::path(ProgramIniPath).parent_path().string() + "/";
  TIniFile ini(ProgramIniPath);
  if (!ini.SectionExists("GENERAL TOOLS")) return false;
  const std::string name = ini.ReadString("GENERAL TOOLS", "IniFileName", "");
  // Always relative to the program folder, also when the value looks absolute.
  const std::string toolsIni = folder + name;
  if (name.empty() || !std::filesystem::is_regular_file(toolsIni, error)) return false;

  delete FGeneralTools;
  FGeneralTools = new app::TfrmTools(this);
  FGeneralTools->SetName("frmGeneralTools");
  FGeneralTools->SetParent(pnlToolButtons);
  FGeneralTools->SetButtonSize(buttonWidth, buttonHeight);
  // The frame follows tbAdvanced: the bars right of tbPatients stand at the strip's right end
  // (the system buttons last), and the frame goes in among them just right of tbAdvanced.
  FGeneralTools->SetWidth(10);
  FGeneralTools->SetAlign(alRight);
  pnlToolButtons->SetChildIndex(FGeneralTools, pnlToolButtons->ChildIndex(tbAdvanced));
  FGeneralTools->OnGetTagValue = [this](const System::AnsiString& group, const System::AnsiString& element) {
    return GetCurrentImageTagValue(group, element);
  };
  FGeneralTools->OnGetDicomDirPath = [this] { return GetFileSetFolder(); };
  FGeneralTools->OnGetSessionId = [this] { return GetSessionNumberText(); };
  FGeneralTools->OnOpenFile = [this](const std::string& program, const std::vector<std::string>& arguments) {
    ShellOpenFile(program, arguments);
  };
  FGeneralTools->BuildRow(toolsIni);
  FGeneralTools->SetVisible(true);
  pnlToolButtons->AlignControls();
  return true;
}

std::string TFormApplication::GetCurrentImageTagValue(const std::string& group, const std::string& element) {
  if (!FClientArea) return std::string();
  const int cell = FClientArea->GetActiveCellIndex();
  if (cell < 0) return std::string();
  int32_t groupNumber = 0, elementNumber = 0;
  if (!TryStrToInt(group, groupNumber) || !TryStrToInt(element, elementNumber)) return std::string();
  const uint32_t tag = ((static_cast<uint32_t>(groupNumber) & 0xFFFFu) << 16) | (static_cast<uint32_t>(elementNumber) & 0xFFFFu);
  iSTACK_WINDOW* window = FClientArea->CellWindow(cell);
  if (!window) return std::string();
  const std::string file = window->CurrentImageFile();
  if (file.empty()) return std::string();
  ORN_dicom::iDICOM_FILE_OBJECT_PROXY* proxy = ORN_dicom::GetOrCreateFileObjectProxy();
  if (!proxy) return std::string();
  ORN_dicom::TanDicomFileObject object;
  if (proxy->LoadFileObject(file.c_str(), &object, false, true) != 0) return std::string();
  const auto* found = object.FDataSet.Find(tag);
  return found ? found->GetString() : std::string();
}

std::string TFormApplication::GetFileSetFolder() {
  return FFileSet.FValid ? FFileSet.GetFolderWithSeparator() : std::string();
}

std::string TFormApplication::GetSessionNumberText() { return std::to_string(SessionNumber()); }

bool TFormApplication::RunGeneralToolShortcut(uint16_t key, TShiftState shift) {
  const std::string text = ToolKeyText(key);
  if (!FGeneralTools || text.empty()) return false;
  return FGeneralTools->RunShortcut((shift & ssShift) != 0, (shift & ssAlt) != 0, (shift & ssCtrl) != 0, text);
}

}  // namespace vistrel_main
