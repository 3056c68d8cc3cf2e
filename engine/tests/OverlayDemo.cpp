// overlay_demo <png> <file> [<file>]: one work-area panel of 512 x 512 per file, each with its
// own engine (Pixtrane.exe through the launcher) showing the file with the information overlay
// on; the window is saved as a screenshot once every panel has its picture. Every wait is
// bounded.
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process/tests/TestNames.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/tests/Screenshot.h"
#include "platform/windows/Application.h"
#include "platform/windows/Messages.h"
#include "platform/windows/tests/Pump.h"
#include "protocol/EngineMessages.h"
#include "viewer/engine/TgbStackEngineProcess.h"
#include "viewer/panel/TgbWorkAreaPanel.h"

namespace msg = ORN_image::engine_msg;

// Runs in stages: build every panel, show the form, start the engines, wait for first pictures,
// switch the overlay on, wait for newer pictures, then capture and shut down. Exit codes are 0 for
// a saved screenshot, 1 for none, 2 for bad usage and 3 for an engine that did not start.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: overlay_demo <png> <file> [<file>]\n");
    return 2;
  }
  platform::Application app(argc, argv, true);
  TForm form(nullptr);
  form.SetCaption(L"Vistrel \u2013 information overlay");
  // Files after the second are ignored.
  const int panels = std::min(argc - 2, 2);
  // 522 is a 512 panel plus a gap of 10, so two panels start at 0 and 522 in a form 1044 wide.
  form.SetBounds(10, 10, 522 * panels, 522);
  struct Side {
    TgbWorkAreaPanel* Panel = nullptr;
    ORN_image::TgbStackEngineProcess Engine;
    bool Ready = false;
  };
  // Held by pointer so that each Side keeps its address, which the ready handler captures by
  // reference.
  std::vector<std::unique_ptr<Side>> sides;
  for (int i = 0; i < panels; ++i) {
    auto side = std::make_unique<Side>();
    side->Panel = new TgbWorkAreaPanel(&form);
    side->Panel->SetParent(&form);
    side->Panel->SetAlign(alNone);
    side->Panel->SetBounds(i * 522, 0, 512, 512);
    sides.push_back(std::move(side));
  }
  form.Show();
  for (int i = 0; i < panels; ++i) {
    Side& side = *sides[size_t(i)];
    // Each list ends with a NUL character, built by count because the literal "\0" would convert
    // to an empty string.
    std::istringstream images(std::string(argv[2 + i]) + "\n" + std::string(1, '\0')), states(std::string(1, '\0')),
        frames(std::string(1, '\0'));
    // Set before Start so that an early ready notice is not missed.
    side.Panel->OnEngineReady = [&side](TObject*) { side.Ready = true; };
    if (!side.Engine.Start(images, states, frames, "overlay", platform::testing::OutProgram("Pixtrane.exe"),
                           side.Panel->Handle(), 20000)) {
      std::fprintf(stderr, "the engine did not start\n");
      return 3;
    }
  }
  auto all = [&](auto test) {
    for (auto& s : sides)
      if (!test(*s)) return false;
    return true;
  };
  bool saved = false;
  if (platform::testing::PumpUntil([&] { return all([](Side& s) { return s.Ready && s.Panel->FramesTaken() > 0; }); })) {
    std::vector<uint64_t> before;
    for (auto& s : sides) {
      // Counted before the message is posted: with 1 frame taken so far, the wait below needs a
      // second.
      before.push_back(s->Panel->FramesTaken());
      platform::PostMessage(s->Panel->EngineWindow, msg::kInformationOverlay, 0, 1);
    }
    size_t k = 0;
    platform::testing::PumpUntil([&] {
      for (k = 0; k < sides.size(); ++k)
        if (sides[k]->Panel->FramesTaken() <= before[k]) return false;
      return true;
    });
    // The condition never holds, so messages are pumped for the whole 500.
    platform::testing::PumpUntil([] { return false; }, 500);  // painted
    saved = SaveScreenshot(&form, argv[1]);
  }
  std::printf("%s\n", saved ? "saved" : "not saved");
  // Also reached when the first pictures never came.
  for (auto& s : sides) {
    platform::PostMessage(s->Panel->EngineWindow, platform::kWmClose, 0, 0);
    s->Engine.Stop();
  }
  return saved ? 0 : 1;
}
