// The file hand-off with a stack's rendering engine, as print and reconstruction use it: the
// engine writes numbered files ("00000000", "00000001", ...) into a working folder, each under
// its name only once it is complete, and ends with one marker file, "success", "cancel" or
// "error". The program takes the files in order, asks the engine to stop (a posted message)
// when it ends early, and waits for the final marker. Every wait serves the window messages,
// pauses between looks when the run asks for it (a print looks again at once), ends when the
// engine's process has ended and after a bounded time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/windows/WindowTypes.h"
#include "viewer/handoff/HandoffEnd.h"

namespace platform {
class Process;
}

namespace vistrel::handoff {

using TLogLine = std::function<void(const std::string&)>;

// The engine as the waits watch it: its window, and its process, which may have ended (killed,
// crashed) while its window entry still looks alive until the process is reaped.
class TEngineWatch {
 public:
  explicit TEngineWatch(platform::WindowHandle window);
  ~TEngineWatch();
  TEngineWatch(const TEngineWatch&) = delete;
  TEngineWatch& operator=(const TEngineWatch&) = delete;
  platform::WindowHandle Window() const { return FWindow; }
  bool Alive() const;

 private:
  platform::WindowHandle FWindow;
  std::unique_ptr<platform::Process> FProcess;
};

// One side's part in a hand-off.
struct THandoffRun {
  platform::WindowHandle Engine = 0;
  uint32_t StopMessage = 0;          // posted to the engine when the run ends early
  std::function<bool()> Cancelled;   // the user's cancel request
  // Processes file `index` at `path`; true when it was taken. Logs its own steps.
  std::function<bool(int32_t index, const std::string& path)> TakeFile;
  std::function<void(int32_t index)> Taken;  // after a file was taken: the progress
  TLogLine Log;
  int32_t FirstWaitingNumber = 0;    // the number "Waiting for <n> of <count>" gives the first file
  uint32_t FileWaitMs = 120000;      // the longest wait for one file
  uint32_t MarkerWaitMs = 120000;    // the longest wait for a marker (after a stop, at the end)
  // The pause between two looks; 0 looks again at once, the messages served between them.
  uint32_t PollMs = 5;
};

// Takes the `count` files of the working folder in order, deleting each once looked at; called
// once the engine accepted the request to render them. Done only when every file was taken and
// the engine then reported success alone, without a cancel request. A failed file, the cancel
// request, the error marker, an ended engine or a time-out ends the run early, and the end
// returned says why; the log gives the error marker's or the cancel request's text
// (HandoffEndText), or that of the ended engine or the time limit. Unless a marker already ended
// the engine's work, a run that ends before its last file asks the engine to stop and awaits its
// marker (at most MarkerWaitMs); so does a final wait closed by the time limit. A count of 0
// receives nothing and waits for nothing. Of the markers present only the first of success,
// cancel, error is deleted at each end; the caller deletes the working folder.
THandoffEnd ReceiveEngineFiles(const THandoffRun& run, const std::string& folder, int32_t count);

// The lines that describe a set handed to the engine, each beginning with a tab.
void LogHandoffSet(const TLogLine& log, const std::string& destination, const std::string& folder, int32_t count);

}  // namespace vistrel::handoff
