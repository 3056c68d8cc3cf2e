// The question-mark menu behind the About button (help and About), and the close handler that
// stops the clock. The hidden file menu's owner drawing is installed with the look's
// components (GuiConfiguration.cpp).
#include "app/mainwindow/TFormAbout.h"
#include "app/mainwindow/TFormApplication.h"
#include "platform/windows/Messages.h"

namespace vistrel_main {

void TFormApplication::tbAboutClick(TObject*) {
  // Under the button's left edge, wherever the window is.
  const TPoint origin = tbAbout->ClientToScreen(Point(0, 0));
  pmQuestion->Popup(origin.x, origin.y + tbAbout->Height());
}

void TFormApplication::pmiAboutClick(TObject*) {
  if (!StartupQuestion) return;
  StartupQuestion->SetAboutMode(true);
  StartupQuestion->ShowModal();
}

void TFormApplication::pmiHelpClick(TObject*) { ShellOpenFile(FHelpPath, {}); }

void TFormApplication::FormClose(TObject*, TCloseAction& action) {
  action = caFree;
  if (FClockTimerId != 0) {
    platform::KillTimer(Handle(), FClockTimerId);
    FClockTimerId = 0;
  }
}

}  // namespace vistrel_main
