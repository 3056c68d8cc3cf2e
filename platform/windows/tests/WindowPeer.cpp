// The other process of the window tests: a window titled by its first argument that answers
// the messages of PeerProtocol.h and reports to the window given as second argument.
#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/process/Process.h"
#include "platform/windows/Messages.h"
#include "platform/windows/SharedSurface.h"
#include "platform/windows/Window.h"
#include "platform/windows/tests/PeerProtocol.h"

using namespace platform;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Both forms of the command line read argv[2], so a shorter one ends here with 100.
  if (argc < 3) return 100;
  // `window_peer --listen <name>`: makes a window (which listens for messages), says so on the
  // standard output, and ends when its standard input ends.
  if (std::string(argv[1]) == "--listen") {
    Window window([](uint32_t, WParam, LParam) -> LResult { return 0; }, argv[2]);
    std::printf("listening\n");
    // Standard output to a pipe is held in a buffer; without the flush a reader could wait for the
    // word while this process waits in fgetc.
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) {
    }
    return 0;
  }
  const std::string title = argv[1];
  const WindowHandle report = static_cast<WindowHandle>(std::strtoll(argv[2], nullptr, 10));
  // Declared before it is made because the procedure captures it by reference and asks it for its
  // handle when it answers kWmCopyData.
  std::unique_ptr<Window> window;
  std::unique_ptr<SharedSurface> surface;
  window = std::make_unique<Window>([&](uint32_t m, WParam w, LParam l) -> LResult {
    switch (m) {
      case peer::kEcho: return static_cast<LResult>(w) + l;
      case peer::kPostBack: return PostMessage(report, peer::kPosted, w, l);
      case peer::kSendBack: return SendMessage(report, peer::kAsk, w, 0) + 1;
      case peer::kQuit: PostQuitMessage(0); return 1;
      case peer::kBurst:
        // A w of 3 posts 0, 1 and 2 in that order.
        for (WParam i = 0; i < w; ++i) PostMessage(report, peer::kPosted, i, 0);
        return 1;
      case peer::kDraw: {
        const auto target = static_cast<WindowHandle>(w);
        for (LParam f = 0; f < l; ++f) {
          // Made on the first frame and kept, so later frames and later kDraw messages draw into
          // the same surface.
          if (!surface) surface = SharedSurface::Create(target, 1024, 1024);
          if (!surface) return 0;
          surface->BeginDraw();
          uint32_t* px = surface->Pixels();
          // One opaque colour for a whole frame, different from frame to frame: f = 0 gives
          // 0xFF000000, f = 1 gives 0xFF009E37.
          std::fill(px, px + 1024 * 1024, 0xFF000000u | uint32_t(f * 40503u));
          surface->EndDraw();
          // Sent after EndDraw and not posted: the next frame is begun only once the target has
          // answered this one, and an answer of 0 ends the run.
          if (!SendMessage(target, kWmSurfaceChanged, surface->Generation(), surface->NoticeSize())) return 0;
        }
        return 1;
      }
      case peer::kDieNow: ExitProcessNow(3);
      case kWmCopyData: {
        const auto* cds = reinterpret_cast<const CopyDataStruct*>(l);
        const uint32_t sum = peer::Checksum(cds->lpData, cds->cbData);
        if (cds->dwData == peer::kCopyEcho) {
          const auto* p = static_cast<const uint8_t*>(cds->lpData);
          std::vector<uint8_t> reversed(p, p + cds->cbData);
          std::reverse(reversed.begin(), reversed.end());
          CopyDataStruct back{cds->dwData, cds->cbData, reversed.data()};
          // The sender still waits for the answer to its own message when this one reaches it. The
          // reversed bytes live on this stack, which holds because SendMessage returns only after
          // the answer.
          SendMessage(static_cast<WindowHandle>(w), kWmCopyData, window->Handle(), reinterpret_cast<LParam>(&back));
        }
        return sum;
      }
    }
    return 0;
  }, title);
  // End with the test that started us.
  const uint32_t parent = ParentProcessId();
  // A process whose parent has ended is given another parent, so a changed id means the test is
  // gone. The timer fires inside the message loop.
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (ParentProcessId() != parent) QCoreApplication::exit(0);
  });
  watch.start(200);
  // Posted last, when the window can already answer; w tells the test which handle to send to.
  PostMessage(report, peer::kReady, static_cast<WParam>(window->Handle()), 0);
  return RunMessageLoop();
}
