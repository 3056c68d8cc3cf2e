// stack_window_demo <png> <dicom file>...: a window holding one stack window whose engine
// (Pixtrane.exe, started through the launcher) draws the files. Once the first picture is
// painted it prints "ready" with the screen rectangles of the work area and of the VOI
// button, then waits for real input from the script (click the VOI button, turn the wheel
// three steps, drag in the work area) and saves the screenshot. "Full Range" is chosen before
// the input: after the drag the context menu is opened and saved beside the screenshot
// (<png>_menu_manual.png: "Full Range" still checked, no default preset), then the default
// preset "Abdomen" is chosen and the menu saved once more (<png>_menu_preset.png: "Full Range"
// and "Abdomen" checked). Exits 0 when the picture came, the wheel stepped, the drag changed
// the window values and the menu's marks followed the window.
#include <QMenu>
#include <cstdio>
#include <sstream>
#include <string>

#include "platform/process/tests/TestNames.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/tests/Screenshot.h"
#include "platform/windows/Application.h"
#include "platform/windows/Messages.h"
#include "platform/windows/tests/Pump.h"
#include "viewer/engine/TgbStackEngineProcess.h"
#include "viewer/stackwindow/TFrameStackWindow.h"

using platform::testing::PumpUntil;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: stack_window_demo <png> <dicom file>...\n");
    return 2;
  }
  platform::Application app(argc, argv, true);
  TForm form(nullptr);
  form.SetCaption(L"Vistrel \u2013 stack window");
  form.SetBounds(30, 30, 560, 620);
  auto* frame = new TFrameStackWindow(&form, -1, 0, 0, 0);
  frame->SetParent(&form);
  frame->SetAlign(alClient);
  form.Show();
  frame->SetShown(true);
  frame->SetToolbarPinned(true);
  frame->SetNavigatorPinned(true);

  std::string files;
  for (int i = 2; i < argc; ++i) files += std::string(argv[i]) + "\n";
  files.push_back('\0');
  std::istringstream images(files), states(std::string(1, '\0')), frames(std::string(1, '\0'));
  ORN_image::TgbStackEngineProcess engine;
  if (!engine.Start(images, states, frames, "demo", platform::testing::OutProgram("Pixtrane.exe"),
                    frame->WorkArea()->Handle(), 20000)) {
    std::fprintf(stderr, "the engine did not start\n");
    return 3;
  }
  const bool ready = frame->WaitForEngine() &&
                     PumpUntil([&] { return frame->WorkArea()->FramesTaken() > 0; });
  bool stepped = false, windowed = false, marksFollow = false, menusSaved = false, saved = false;
  const std::string png = argv[1];
  const std::string stem = png.size() > 4 ? png.substr(0, png.size() - 4) : png;
  // The menu as it opens over the work area: saved, then closed; its marks (1 "Full Range",
  // 2 "Abdomen") or -1.
  const auto openMenu = [&](const std::string& path, bool& written) {
    TPopupMenu* popup = frame->pmWorkareaPopup;
    const TPoint at = frame->WorkArea()->ClientToScreen(TPoint{40, 40});
    popup->Popup(at.x, at.y);
    if (!PumpUntil([&] { return popup->Shown() != nullptr; })) return -1;
    PumpUntil([] { return false; }, 400);  // painted
    written = SaveMenuScreenshot(popup, &form, path);
    const auto& fixed = frame->PopupWrapper()->FixedVOIPresetItems();
    const int mark = (fixed[0]->Checked() ? 1 : 0) | (fixed[1]->Checked() ? 2 : 0);
    if (QMenu* shown = popup->Shown()) shown->close();
    PumpUntil([&] { return popup->Shown() == nullptr; });
    return mark;
  };
  if (ready) {
    const VOI_FORM_PRESETS presets[] = {{"Full Range", 0, 0, 0}, {"Abdomen", 40, 400, 0}, {"Lung", -600, 1500, 0}};
    frame->PopupWrapper()->SetFixedVOIPresets(presets, 3);
    // The engine answers with its full-range window (the file's own may be the same: then the
    // wait ends after its limit).
    const double fileWidth = frame->WindowWidth(), fileCentre = frame->WindowCentre();
    frame->OnMenuVoiFullRange(nullptr);
    PumpUntil([&] { return frame->WindowWidth() != fileWidth || frame->WindowCentre() != fileCentre; }, 3000);
    TgbWorkAreaPanel* panel = frame->WorkArea();
    const TPoint area = panel->ClientToScreen(TPoint{0, 0});
    const TPoint voi = frame->tbVOI->ClientToScreen(TPoint{frame->tbVOI->Width() / 2, frame->tbVOI->Height() / 2});
    std::printf("ready %d %d %d %d %d %d\n", area.x, area.y, panel->Width(), panel->Height(), voi.x, voi.y);
    std::fflush(stdout);
    const double width = frame->WindowWidth();
    // Each step of the input is told as it is seen, so that the script gives the next only then
    // (and clicks again where a click came before the window took it).
    if (PumpUntil([&] { return frame->tbVOI->Down(); })) std::printf("voi down\n");
    std::fflush(stdout);
    stepped = PumpUntil([&] { return frame->CurrentImageIndex() >= 3; });
    if (stepped) std::printf("stepped\n");
    std::fflush(stdout);
    windowed = PumpUntil([&] { return frame->tbVOI->Down() && frame->WindowWidth() != width; });
    PumpUntil([] { return false; }, 400);  // the last picture is painted
    std::printf("image %d of %d, track bar %d, window centre %.0f width %.0f\n", frame->CurrentImageIndex() + 1,
                frame->ImageCount(), frame->trbarNavigator->Position(), frame->WindowCentre(), frame->WindowWidth());
    saved = SaveScreenshot(&form, argv[1]);
    if (windowed) {
      bool manualSaved = false, presetSaved = false;
      const int afterDrag = openMenu(stem + "_menu_manual.png", manualSaved);
      frame->PopupWrapper()->FixedVOIPresetItems()[1]->Click();
      PumpUntil([&] { return frame->WindowCentre() == 40 && frame->WindowWidth() == 400; });
      const int afterPreset = openMenu(stem + "_menu_preset.png", presetSaved);
      std::printf("menu marks after the drag %d, after choosing Abdomen %d; menus saved %d %d\n", afterDrag,
                  afterPreset, manualSaved, presetSaved);
      // "Full Range" keeps its mark (no user preset is in force), and a default preset is
      // marked while the window in force is its own: "Full Range" alone after the drag,
      // "Full Range" with "Abdomen" once that is chosen.
      marksFollow = afterDrag == 1 && afterPreset == 3;
      menusSaved = manualSaved && presetSaved;
    }
  }
  if (frame->EngineWindow()) platform::PostMessage(frame->EngineWindow(), platform::kWmClose, 0, 0);
  engine.Stop();
  std::printf("stepped %d, window changed %d, saved %d, menu marks follow %d\n", stepped, windowed, saved,
              marksFollow);
  return saved && stepped && windowed && marksFollow && menusSaved ? 0 : 1;
}
