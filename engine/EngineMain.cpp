// Pixtrane.exe: the rendering engine of one stack. It reads its three lists from the named
// mappings of its own process id, tells the launcher it has taken them, makes its window
// "StackEngineProcess" + pid and serves the stack window until WM_CLOSE or until its panel's
// process is gone.
//   Pixtrane.exe <owner pid> <panel window> <argument text...> [<session number>] end
#include <cstdio>
#include <string>
#include <vector>

#include "engine/CommandLine.h"
#include "engine/InputLists.h"
#include "engine/StackEngine.h"
#include "platform/files/OpenFileLimit.h"
#include "platform/files/WriterJournal.h"
#include "platform/process/Event.h"
#include "platform/process/Process.h"
#include "platform/windows/Application.h"
#include "platform/windows/Messages.h"

int main(int argc, char** argv) {
  // Descriptors enough for a save or a settling of thousands of files (OpenFileLimit.h).
  platform::RaiseOpenFileLimit();
  // What writers of ours that were killed left, and nothing else (platform/files/WriterJournal.h).
  platform::RemoveEndedWritersTemporaries();
  // Texts over the picture are drawn with fonts: a GUI application without a display.
  platform::Application app(argc, argv, platform::Application::OffscreenText{});
  const std::vector<const char*> arguments(argv, argv + argc);
  const ORN_engine::CommandLine line = ORN_engine::ParseCommandLine(int(arguments.size()), arguments.data());
  if (!line.Valid) {
    std::fprintf(stderr, "%s\n", line.Error.c_str());
    return 2;
  }
  const uint32_t pid = platform::CurrentProcessId();
  // The lists are read whole before the launcher is told, so its handles may go at once.
  ORN_engine::InputLists lists = ORN_engine::ReadInputLists(pid);
  if (auto taken = platform::Event::Open("FileMappingEvent" + std::to_string(int32_t(pid)))) taken->Set();

  ORN_engine::StackEngine engine(pid, platform::WindowHandle(line.Panel), std::move(lists));
  if (!engine.Start()) return 3;
  return platform::RunMessageLoop();
}
