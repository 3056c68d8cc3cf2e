// Opening documents and starting programs through the shell's "open", with the refusal's
// text from the GUI_STRINGS page.
#include "app/mainwindow/TFormApplication.h"
#include "gui/startup/TResourceInitialization.h"
#include "gui/support/PropertiesPage.h"
#include "platform/com/Library.h"
#include "platform/process/ShellOpen.h"
#include "tools/ShellOpenTexts.h"

namespace vistrel_main {

void TFormApplication::ShellOpenWithArguments(const std::string& file, const std::vector<std::string>& arguments) {
  if (file.empty()) return;
  const int result = platform::ShellOpen(file, arguments);
  if (result > 32) return;
  const app::TsgShellOpenText text = app::ShellOpenFailureText(result);
  std::wstring message = text.english;
  app::TsgPropertiesPage page;
  const std::wstring strings = FResources ? FResources->GetText(L"GUI_STRINGS") : std::wstring();
  if (!strings.empty() && page.Init(strings, -1) && page.SeekChild(platform::Utf8ToWide(text.key)))
    message = page.GetChildAttribute<std::wstring>(L"value", message, -1);
  ShowMessageBox(message, Texts.msgErrorCaption, MB_OK | MB_ICONERROR);
}

}  // namespace vistrel_main
