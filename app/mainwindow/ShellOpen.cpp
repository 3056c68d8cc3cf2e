// Opening documents and starting programs through the shell's "open", with the refusal's
// text from the GUI_STRINGS page.
#include <memory>

#include "app/mainwindow/TFormApplication.h"
#include "gui/startup/TResourceInitialization.h"
#include "platform/process/ShellOpen.h"
#include "platform/vcl/EventWait.h"
#include "tools/ShellOpenTexts.h"

namespace vistrel_main {

void TFormApplication::ShellOpenFile(const std::string& file, const std::vector<std::string>& parameters) {
  if (file.empty()) return;
  // The desktop's queries and the opener's verdict wait on outside programs: the window serves
  // its events meanwhile. The work keeps copies of what it is given, which may be the window's
  // own, and the window is not touched once it has gone.
  const std::weak_ptr<bool> alive = FAlive;
  int result = 0;
  RunServingMessages([&result, file = file, parameters = parameters] {
    result = platform::ShellOpen(file, parameters);
  });
  if (result > 32 || alive.expired()) return;
  const std::wstring strings = FResources ? FResources->GetText(L"GUI_STRINGS") : std::wstring();
  ShowMessageBox(app::ShellOpenFailureMessage(result, strings), Texts.msgErrorCaption, MB_OK | MB_ICONERROR);
}

}  // namespace vistrel_main
