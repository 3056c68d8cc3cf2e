// wheel_viewer <list file>: one work-area panel filling a 1600 x 1000 window with its engine
// (Pixtrane.exe through the launcher, as the stack window starts it) on the files of the list
// (one path a line), the information overlay on; wheel turns over the panel go to the engine as
// the panel passes them. Prints "ready <ms>" once the first picture is on the panel (ms from
// the start) and runs until its window is closed or 120 s passed; two seconds after the last
// wheel turn it prints "turns T images I frames F": the turns the panel passed on, the images
// the engine reported going to and the frames the panel took from the surface.
// With --mpr <mm> the engine shows the coronal maximum-intensity slab of that thickness (0:
// the plane) with the position tool on, prints "mpr ready" and, two seconds after the left
// button went up, "frames F": the pictures the panel took during the drag. With --tilt
// <down>[,<across>] (degrees) the triangulation drag first tilts the plane about its rows by
// <down> (45: the oblique plane's tilt) and about its columns by <across>. With --projection
// avg, wavg or wmip the slab is the average, weighted average or weighted maximum instead.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/process/tests/TestNames.h"
#include "platform/vcl/Forms.h"
#include "platform/windows/Application.h"
#include "platform/windows/Messages.h"
#include "protocol/EngineMessages.h"
#include "viewer/engine/TgbStackEngineProcess.h"
#include "viewer/panel/TgbWorkAreaPanel.h"

namespace msg = ORN_image::engine_msg;

namespace {
// Serves messages until `done`, sleeping while none come (a timer wakes the loop every 20 ms to
// look again). The tests' PumpUntil polls without sleeping, which took a processor of its own
// beside the panel's painting.
bool ServeUntil(const std::function<bool()>& done, int boundMs) {
  QTimer wake;
  wake.start(20);
  QElapsedTimer elapsed;
  elapsed.start();
  while (!done()) {
    if (elapsed.elapsed() > boundMs) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  const auto start = std::chrono::steady_clock::now();
  // The options after --mpr <mm>, each with its value.
  const char* tilt = nullptr;
  uint32_t projection = msg::kProjectionMaximum;
  bool usable = argc == 2 || (argc >= 4 && argc % 2 == 0 && std::string(argv[2]) == "--mpr");
  for (int k = 4; usable && k + 1 < argc; k += 2) {
    const std::string option = argv[k], value = argv[k + 1];
    if (option == "--tilt") tilt = argv[k + 1];
    else if (option == "--projection" && value == "avg") projection = msg::kProjectionAverage;
    else if (option == "--projection" && value == "wavg") projection = msg::kProjectionWeightedAverage;
    else if (option == "--projection" && value == "wmip") projection = msg::kProjectionWeightedMaximum;
    else usable = false;
  }
  if (!usable) {
    std::fprintf(stderr,
                 "usage: wheel_viewer <list file> [--mpr <mm> [--tilt <down>[,<across>]] "
                 "[--projection avg|wavg|wmip]]\n");
    return 2;
  }
  const int mprMm = argc >= 4 ? std::atoi(argv[3]) : -1;
  double tiltDown = 0, tiltAcross = 0;
  if (tilt) std::sscanf(tilt, "%lf,%lf", &tiltDown, &tiltAcross);
  std::ifstream list(argv[1]);
  std::string files((std::istreambuf_iterator<char>(list)), std::istreambuf_iterator<char>());
  files.push_back('\0');
  platform::Application app(argc, argv, true);
  TForm form(nullptr);
  form.SetCaption(L"wheel_viewer");
  form.SetBounds(0, 0, 1600, 1000);
  auto* panel = new TgbWorkAreaPanel(&form);
  panel->SetParent(&form);
  form.Show();
  ORN_image::TgbStackEngineProcess engine;
  bool ready = false;
  panel->OnEngineReady = [&](TObject*) {
    ready = true;
    platform::PostMessage(panel->EngineWindow, msg::kInformationOverlay, 0, 1);
  };
  std::istringstream images(files), states(std::string(1, '\0')), frames(std::string(1, '\0'));
  if (!engine.Start(images, states, frames, "bench", platform::testing::OutProgram("Pixtrane.exe"), panel->Handle(),
                    20000))
    return 3;
  if (!ServeUntil([&] { return ready && panel->FramesTaken() > 0; }, 60000)) return 4;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  std::printf("ready %lld\n", static_cast<long long>(ms.count()));
  std::fflush(stdout);
  if (mprMm >= 0) {
    // Each step waits for its picture: the coronal slab, its thickness (the thickness drag, 0.5
    // mm a pixel), then the position tool for the drag to come.
    auto drawn = [&](const std::function<void()>& post) {
      const uint64_t frames = panel->FramesTaken();
      post();
      return ServeUntil([&] { return panel->FramesTaken() > frames; }, 60000);
    };
    const platform::WindowHandle e = panel->EngineWindow;
    if (!drawn([&] { platform::PostMessage(e, projection, 0, 0); })) return 5;
    // The triangulation drag tilts a quarter degree a pixel: across about the columns, down
    // about the rows.
    const int tiltX = int(std::lround(tiltAcross * 4)), tiltY = int(std::lround(tiltDown * 4));
    if ((tiltX != 0 || tiltY != 0) && !drawn([&] {
          platform::PostMessage(e, msg::kMprTriangulation, 0, 0);
          platform::PostMessage(e, msg::kWmLButtonDown, msg::kMkLButton, msg::PackPoint(800, 500));
          platform::PostMessage(e, msg::kWmMouseMove, msg::kMkLButton, msg::PackPoint(800 + tiltX, 500 + tiltY));
          platform::PostMessage(e, msg::kWmLButtonUp, 0, msg::PackPoint(800 + tiltX, 500 + tiltY));
        }))
      return 7;
    if (mprMm > 0 && !drawn([&] {
          platform::PostMessage(e, msg::kMprThickness, 0, 0);
          platform::PostMessage(e, msg::kWmLButtonDown, msg::kMkLButton, msg::PackPoint(800, 500));
          platform::PostMessage(e, msg::kWmMouseMove, msg::kMkLButton, msg::PackPoint(800, 500 - 2 * mprMm));
          platform::PostMessage(e, msg::kWmLButtonUp, 0, msg::PackPoint(800, 500 - 2 * mprMm));
        }))
      return 6;
    platform::PostMessage(e, msg::kMprPosition, 0, 0);
    bool up = false;
    auto lastUp = std::chrono::steady_clock::now();
    panel->OnWorkAreaLeftUp = [&](TObject*) {
      up = true;
      lastUp = std::chrono::steady_clock::now();
    };
    const uint64_t framesBefore = panel->FramesTaken();
    std::printf("mpr ready\n");
    std::fflush(stdout);
    ServeUntil([&] {
      return !form.Visible() || (up && std::chrono::steady_clock::now() - lastUp > std::chrono::seconds(2));
    }, 120000);
    std::printf("frames %llu\n", static_cast<unsigned long long>(panel->FramesTaken() - framesBefore));
    std::fflush(stdout);
    ServeUntil([&] { return !form.Visible(); }, 120000);
    platform::PostMessage(panel->EngineWindow, platform::kWmClose, 0, 0);
    engine.Stop();
    return 0;
  }
  // What became of the wheel turns: passed on by the panel, images the engine went to, frames
  // the panel took from the surface.
  long turns = 0, imagesShown = 0;
  const uint64_t framesBefore = panel->FramesTaken();
  auto lastTurn = std::chrono::steady_clock::now();
  panel->OnWorkAreaWheel = [&](TObject*, bool) {
    ++turns;
    lastTurn = std::chrono::steady_clock::now();
  };
  panel->OnImageChanged = [&](TObject*, int32_t, int32_t) { ++imagesShown; };
  // Printed once the turns have stopped for two seconds.
  ServeUntil([&] {
    return !form.Visible() || (turns > 0 && std::chrono::steady_clock::now() - lastTurn > std::chrono::seconds(2));
  }, 120000);
  std::printf("turns %ld images %ld frames %llu\n", turns, imagesShown,
              static_cast<unsigned long long>(panel->FramesTaken() - framesBefore));
  std::fflush(stdout);
  ServeUntil([&] { return !form.Visible(); }, 120000);
  platform::PostMessage(panel->EngineWindow, platform::kWmClose, 0, 0);
  engine.Stop();
  return 0;
}
