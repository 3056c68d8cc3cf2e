// Opening documents and starting programs through the shell's "open", with the refusal's
// text from the GUI_STRINGS page.
#include "app/mainwindow/TFormApplication.h"
#include "gui/startup/TResourceInitialization.h"
#include "platform/process/ShellOpen.h"
#include "tools/ShellOpenTexts.h"

namespace vistrel_main {

void TFormApplication::ShellOpenFile(const std::string& file, const std::vector<std::string>& parameters) {
  if (file.empty()) return;
  const int result = platform::ShellOpen(file, parameters);
  if (result > 32) return;
  const std::wstring strings = FResources ? FResources->GetText(L"GUI_STRINGS") : std::wstring();
  ShowMessageBox(app::ShellOpenFailureMessage(result, strings), Texts.msgErrorCaption, MB_OK | MB_ICONERROR);
}

}  // namespace vistrel_main
