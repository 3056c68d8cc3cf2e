// The advanced tools in the main window: the drop-down button with one radio item per tool of
// the list that [ADVANCED TOOLS] IniFileName of the program ini names, the items' pictures,
// choosing and starting a tool (the file set's DICOMDIR image handed over in a named mapping)
// and the automatic start of the first tool marked Autorun.
#include <filesystem>

#include "app/mainwindow/TFormApplication.h"
#include "gui/startup/TResourceInitialization.h"
#include "platform/com/Library.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TIniFile.h"
#include "tools/AdvancedToolLaunch.h"

namespace vistrel_main {

namespace {

// Shared start of the button's hint. The chosen tool's caption follows after a colon with no
// space, so a tool captioned "Viewer" gives "advanced tools menu:Viewer".
constexpr const wchar_t* kAdvancedToolsHint = L"advanced tools menu";

}  // namespace

// Creates the menu and wires the button once, then fills the menu from the tool list. It may be
// called again: until a list is loaded each call tries anew, and each early return below leaves
// the button hidden, as the visibility was set from the empty list first.
void TFormApplication::BuildAdvancedToolsMenu() {
  if (!m_AdvancedToolsPopupMenu) {
    m_AdvancedToolsPopupMenu = new TPopupMenu(this);
    m_AdvancedToolsPopupMenu->SetName("m_AdvancedToolsPopupMenu");
    m_AdvancedToolsPopupMenu->OnPopup = [this](TObject* sender) { m_AdvancedToolsPopupMenuPopup(sender); };
    tbAdvancedTools->SetStyle(tbsDropDown);
    tbAdvancedTools->DropdownMenu = m_AdvancedToolsPopupMenu;
    tbAdvancedTools->OnClick = [this](TObject* sender) { tbAdvancedToolsClick(sender); };
  }
  // The button stands for the advanced tool bar: shown exactly while there are tools.
  tbAdvancedTools->SetVisible(FAdvancedTools.HasItems());
  // A loaded list is kept. A later call therefore only refreshes the button's visibility, and the
  // user's checked item and FAdvancedToolIndex survive it.
  if (FAdvancedTools.HasItems()) return;
  TMenuItem* items = m_AdvancedToolsPopupMenu->Items();
  items->Clear();

  std::error_code error;
  // The error_code overload does not throw, so a path that cannot be examined simply counts as no
  // file.
  if (ProgramIniPath.empty() || !std::filesystem::is_regular_file(ProgramIniPath, error)) return;
  // Used as written: a relative path is relative to the current folder.
  const std::string list = Trim(TIniFile(ProgramIniPath).ReadString("ADVANCED TOOLS", "IniFileName", ""));
  if (list.empty() || !std::filesystem::is_regular_file(list, error)) return;

  if (FAdvancedTools.LoadFromFile(list.c_str())) {
    bool checked = false;
    for (unsigned i = 0; i < FAdvancedTools.Count(); ++i) {
      const ORN_gui::iADVANCED_TOOLS_ITEM& tool = FAdvancedTools.At(i);
      auto* item = new TMenuItem(this);
      // The tag ties the item to its tool's index in FAdvancedTools; the click handler and the
      // icon code both find the tool through it.
      item->Tag = static_cast<intptr_t>(i);
      item->SetName("AdvancedToolName" + std::to_string(i));
      item->SetCaption(platform::Utf8ToWide(tool.Description()));
      item->Enabled = tool.Enabled();
      item->RadioItem = true;
      item->OnClick = [this](TObject* sender) { AdvancedToolMenuItemClick(sender); };
      // The first enabled tool becomes the preselected one. With tool 0 disabled and tools 1 and 2
      // enabled, item 1 is checked and the index is 1. With none enabled, nothing is checked and
      // the index keeps its former value.
      if (tool.Enabled() && !checked) {
        item->SetChecked(true);
        checked = true;
        FAdvancedToolIndex = static_cast<int32_t>(i);
      }
      items->Add(item);
    }
  }
  tbAdvancedTools->SetVisible(items->Count() > 0);
  if (items->Count() == 0) return;
  tbAdvancedTools->ShowHint = true;
  std::wstring hint = kAdvancedToolsHint;
  // The index may still be out of range when no tool was enabled, so it is tested before the
  // caption is read; the hint then stays without a tool name.
  if (FAdvancedToolIndex >= 0 && FAdvancedToolIndex < items->Count() &&
      !items->Items(FAdvancedToolIndex)->Caption().empty())
    hint += L":" + items->Items(FAdvancedToolIndex)->Caption();
  tbAdvancedTools->SetHint(hint);
}

// Needs the resources as well as the built menu, and does nothing until both are there, so it has
// to be called after BuildAdvancedToolsMenu.
void TFormApplication::SetAdvancedToolsMenuIcons() {
  if (!FResources || !FAdvancedTools.HasItems() || !m_AdvancedToolsPopupMenu) return;
  TMenuItem* items = m_AdvancedToolsPopupMenu->Items();
  for (int n = 0; n < items->Count(); ++n) {
    TMenuItem* item = items->Items(n);
    if (item->Tag < 0 || static_cast<unsigned>(item->Tag) >= FAdvancedTools.Count()) continue;
    const ORN_gui::iADVANCED_TOOLS_ITEM& tool = FAdvancedTools.At(static_cast<unsigned>(item->Tag));
    TBitmap bitmap;
    bool drawn = false;
    const std::string icon = tool.Icon();
    std::error_code error;
    // A tool that names no icon gets the picture of its executable. A named icon has to be an
    // existing file that loads; if it fails, the executable's picture is not tried and the item
    // stays as it was.
    if (icon.empty())
      drawn = FResources->DrawFileIcon(tool.Executive(), 0, 16, 16, &bitmap);
    else
      drawn = std::filesystem::is_regular_file(icon, error) && bitmap.LoadFromFile(icon);
    if (!drawn) continue;
    bitmap.Transparent = false;
    // In VCL an image index of -1 means no picture from an image list, which leaves the item's own
    // bitmap as its picture.
    item->ImageIndex = -1;
    item->SetBitmap(&bitmap);
  }
}

void TFormApplication::m_AdvancedToolsPopupMenuPopup(TObject*) {}

// Choosing an item also starts it: the index is stored first because tbAdvancedToolsClick takes
// the tool from FAdvancedToolIndex and not from its sender.
void TFormApplication::AdvancedToolMenuItemClick(TObject* sender) {
  auto* item = dynamic_cast<TMenuItem*>(sender);
  if (!item) return;
  FAdvancedToolIndex = static_cast<int32_t>(item->Tag);
  item->SetChecked(true);
  tbAdvancedTools->SetHint(std::wstring(kAdvancedToolsHint) + L":" + item->Caption());
  tbAdvancedTools->ShowHint = true;
  tbAdvancedToolsClick(nullptr);
}

// Starts the tool at FAdvancedToolIndex. It serves the button, the menu items and the automatic
// start, and ends in one error message for each way a start can fail.
void TFormApplication::tbAdvancedToolsClick(TObject*) {
  Application->ProcessMessages();
  if (!m_AdvancedToolsPopupMenu) return;
  const int32_t index = FAdvancedToolIndex;
  if (index < 0 || index >= m_AdvancedToolsPopupMenu->Items()->Count()) return;
  // A weak reference to the form's life token. It expires when the form lets the token go, which
  // can be asked without touching the form itself.
  const std::weak_ptr<bool> alive = FAlive;
  bool launched = false;
  std::string description;
  if (static_cast<unsigned>(index) < FAdvancedTools.Count()) {
    const ORN_gui::iADVANCED_TOOLS_ITEM& tool = FAdvancedTools.At(static_cast<unsigned>(index));
    description = tool.Description();
    // A disabled tool is not started; launched stays false and the user gets the failure message
    // with the tool's description.
    if (tool.Enabled()) {
      app::TsgAdvancedToolCall call;
      call.Executive = tool.Executive();
      call.PatientIndex = static_cast<uint32_t>(FListedPatient);
      call.SessionNumber = SessionNumber();
      call.Folder = FFileSet.GetFolderWithSeparator();
      call.LanguageModule = FResources ? std::string(FResources->GetLanguageDll()) : std::string();
      app::TsgDicomDirImage image;
      // The image is handed over as two callbacks, one for the length and one that writes into a
      // given buffer, so no copy of it is made here.
      image.Length = [this] { return FFileSet.GetDicomDirLength(); };
      image.Write = [this](void* buffer) { return FFileSet.SaveToBlob(buffer); };
      app::TsgAdvancedToolHandOver handOver;
      // Messages go on being served while the hand-over waits. That keeps the window responding,
      // but also lets any handler run in the meantime.
      handOver.Idle = [] { Application->ProcessMessages(); };
      const bool automatic = FAdvancedToolAutoRun;
      launched = handOver.Run(call, image, automatic);
      // The window may have gone while the wait ran its messages.
      if (alive.expired()) return;
      // The automatic run's flag is spent by the first launch that filled its mapping.
      if (handOver.MappingFilled) FAdvancedToolAutoRun = false;
    }
  }
  if (!launched)
    ShowMessageBox(Texts.msgAdvancedToolLaunchFailed + L"\n\"" + platform::Utf8ToWide(description) + L"\".",
                   Texts.msgErrorCaption, MB_OK | MB_ICONERROR);
}

// Starts at most one tool, the first that is both enabled and marked Autorun. If tool 0 is not
// marked, tool 1 is marked but disabled and tool 2 is both, tool 2 is started.
void TFormApplication::AutoRunAdvancedTool() {
  if (!tbAdvancedTools->Visible() || !FAdvancedTools.HasItems() || !m_AdvancedToolsPopupMenu) return;
  TMenuItem* items = m_AdvancedToolsPopupMenu->Items();
  for (int i = 0; i < items->Count() && static_cast<unsigned>(i) < FAdvancedTools.Count(); ++i) {
    const ORN_gui::iADVANCED_TOOLS_ITEM& tool = FAdvancedTools.At(static_cast<unsigned>(i));
    if (!tool.Enabled() || !tool.Autorun()) continue;
    // Set before the click, because the click leads through AdvancedToolMenuItemClick to
    // tbAdvancedToolsClick, which reads this flag to tell the hand-over that the start is
    // automatic.
    FAdvancedToolAutoRun = true;
    FAdvancedToolIndex = i;
    items->Items(i)->SetChecked(true);
    items->Items(i)->Click();
    return;
  }
}

}  // namespace vistrel_main
