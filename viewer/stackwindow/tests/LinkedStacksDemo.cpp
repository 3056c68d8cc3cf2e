// linked_stacks_demo <png> <dicom file>...: a client area of 2 x 1 cells, each with a stack
// window whose own engine (Pixtrane.exe) draws the same files; both are linked. Once both
// pictures are painted it prints "ready" with the screen rectangles of the first work area and
// of its VOI button, then waits for real input from the script (click the VOI button, drag in
// the first work area), waits until the second frame's engine reports the same window and
// saves the screenshot. Exits 0 when the second window followed and the picture was saved.
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include "platform/process/tests/TestNames.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/tests/Screenshot.h"
#include "platform/windows/Application.h"
#include "platform/windows/Messages.h"
#include "platform/windows/tests/Pump.h"
#include "viewer/engine/TgbStackEngineProcess.h"
#include "viewer/matrix/TFrameCleintArea.h"
#include "viewer/matrix/TanMatrixCell.h"
#include "viewer/stackwindow/TFrameStackWindow.h"

using platform::testing::PumpUntil;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: linked_stacks_demo <png> <dicom file>...\n");
    return 2;
  }
  platform::Application app(argc, argv, true);
  TForm form(nullptr);
  form.SetCaption(L"Vistrel \u2013 linked stacks");
  form.SetBounds(20, 20, 960, 560);
  auto* area = new TFrameCleintArea<TFrameStackWindow>(&form);
  area->SetParent(&form);
  area->SetAlign(alClient);
  form.Show();
  area->SetMatrix(2, 1);

  std::string files;
  for (int i = 2; i < argc; ++i) files += std::string(argv[i]) + "\n";
  files.push_back('\0');
  std::unique_ptr<TFrameStackWindow> frames[2];
  ORN_image::TgbStackEngineProcess engines[2];
  bool ready = true;
  for (int i = 0; i < 2; ++i) {
    frames[i] = std::make_unique<TFrameStackWindow>(nullptr, -1, 0, 0, 0);
    area->Cells(i)->AttachWindow(frames[i].get());
    frames[i]->SetToolbarPinned(true);
    std::istringstream images(files), states(std::string(1, '\0')), lists(std::string(1, '\0'));
    ready = ready && engines[i].Start(images, states, lists, "linked", platform::testing::OutProgram("Pixtrane.exe"),
                                      frames[i]->WorkArea()->Handle(), 20000);
  }
  for (int i = 0; ready && i < 2; ++i)
    ready = frames[i]->WaitForEngine() && PumpUntil([&] { return frames[i]->WorkArea()->FramesTaken() > 0; });
  bool followed = false;
  if (ready) {
    for (auto& f : frames) {
      f->tbLink->SetDown(true);
      f->tbLinkClick(nullptr);
    }
    TFrameStackWindow& a = *frames[0];
    TFrameStackWindow& b = *frames[1];
    TgbWorkAreaPanel* panel = a.WorkArea();
    const TPoint origin = panel->ClientToScreen(TPoint{0, 0});
    const TPoint voi = a.tbVOI->ClientToScreen(TPoint{a.tbVOI->Width() / 2, a.tbVOI->Height() / 2});
    std::printf("ready %d %d %d %d %d %d\n", origin.x, origin.y, panel->Width(), panel->Height(), voi.x, voi.y);
    std::fflush(stdout);
    const double width = b.WindowWidth();
    followed = PumpUntil(
        [&] {
          return a.tbVOI->Down() && a.WindowWidth() != width && std::abs(b.WindowWidth() - a.WindowWidth()) <= 1 &&
                 std::abs(b.WindowCentre() - a.WindowCentre()) <= 1;
        });
    PumpUntil([] { return false; }, 500);  // the last pictures are painted
    std::printf("first window centre %.0f width %.0f, second centre %.0f width %.0f (before %.0f)\n", a.WindowCentre(),
                a.WindowWidth(), b.WindowCentre(), b.WindowWidth(), width);
  }
  const bool saved = ready && SaveScreenshot(&form, argv[1]);
  for (int i = 0; i < 2; ++i) {
    if (frames[i] && frames[i]->EngineWindow()) platform::PostMessage(frames[i]->EngineWindow(), platform::kWmClose, 0, 0);
    engines[i].Stop();
  }
  area->ReleaseAllWindows();
  std::printf("followed %d, saved %d\n", followed, saved);
  return saved && followed ? 0 : 1;
}
