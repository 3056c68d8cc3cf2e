#include "viewer/handoff/EngineFileHandoff.h"

#include <filesystem>
#include <system_error>

#include "platform/core/Clock.h"
#include "platform/process/Process.h"
#include "platform/windows/Messages.h"
#include "viewer/handoff/HandoffFolders.h"

namespace vistrel::handoff {

namespace {

enum class TWaitEnd { Done, EngineGone, TimedOut };

// Serves messages until `done` holds, the engine has ended or the limit passed; `done` is
// tested first, so what is already there ends the wait at once.
TWaitEnd WaitUntil(const std::function<bool()>& done, const TEngineWatch& engine, uint32_t limitMs, uint32_t pollMs) {
  const uint32_t start = platform::TickCount();
  for (;;) {
    if (done()) return TWaitEnd::Done;
    if (!engine.Alive()) return done() ? TWaitEnd::Done : TWaitEnd::EngineGone;
    if (platform::TickCount() - start > limitMs) return TWaitEnd::TimedOut;
    platform::ProcessMessages();
    platform::Sleep(pollMs);
  }
}

// The engine's marker files in the working folder.
struct TMarkers {
  explicit TMarkers(const std::string& folder)
      : Success(folder + "/success"), Cancel(folder + "/cancel"), Error(folder + "/error") {}
  bool Any() const { return FileExists(Success) || FileExists(Cancel) || FileExists(Error); }
  // Deletes the first marker present, in the order success, cancel, error.
  void TakeFirst() const {
    for (const std::string* marker : {&Success, &Cancel, &Error})
      if (FileExists(*marker)) {
        std::error_code error;
        std::filesystem::remove(*marker, error);
        return;
      }
  }
  const std::string Success, Cancel, Error;
};

}  // namespace

TEngineWatch::TEngineWatch(platform::WindowHandle window) : FWindow(window) {
  if (const uint32_t pid = platform::WindowProcessId(window); pid != 0) FProcess = platform::Process::Open(pid);
}

TEngineWatch::~TEngineWatch() = default;

bool TEngineWatch::Alive() const {
  return platform::IsWindow(FWindow) && (!FProcess || FProcess->ExitCode() == platform::kStillActive);
}

void LogHandoffSet(const TLogLine& log, const std::string& destination, const std::string& folder, int32_t count) {
  if (!log) return;
  log("\tDestination path is " + destination);
  log("\tTemporary folder is " + folder);
  log("\tThe number of images is " + std::to_string(count));
}

bool ReceiveEngineFiles(const THandoffRun& run, const std::string& folder, int32_t count) {
  const auto log = [&run](const std::string& line) {
    if (run.Log) run.Log(line);
  };
  const auto cancelled = [&run] { return run.Cancelled && run.Cancelled(); };
  log("Receiving files.");
  const TMarkers markers(folder);
  const TEngineWatch engine(run.Engine);
  bool ok = count > 0;
  for (int32_t i = 0; i < count && ok; ++i) {
    log("Waiting for " + std::to_string(i + run.FirstWaitingNumber) + " of " + std::to_string(count));
    const std::string file = folder + "/" + Hex8(uint32_t(i));
    const TWaitEnd end = WaitUntil([&] { return cancelled() || FileExists(markers.Error) || FileExists(file); },
                                   engine, run.FileWaitMs, run.PollMs);
    ok = end == TWaitEnd::Done && !cancelled() && !FileExists(markers.Error) && FileExists(file);
    if (ok) {
      log("File was received");
      ok = run.TakeFile && run.TakeFile(i, file);
      if (ok) {
        log("File was processed successfully.");
        if (run.Taken) run.Taken(i);
      }
      platform::ProcessMessages();
    }
    platform::ProcessMessages();
    if (!ok) {
      if (FileExists(markers.Error))
        log("Some error occured in Pixtrane module.");
      else if (cancelled())
        log("The operation was canceled.");
      else if (end == TWaitEnd::EngineGone)
        log("Pixtrane is not running any more.");
      else if (end == TWaitEnd::TimedOut)
        log("Pixtrane did not deliver the file in time.");
      // The cancel handshake: an engine whose work no marker has ended yet is asked to stop,
      // and its answer awaited whatever the cancel request says.
      if (!FileExists(markers.Error) && !FileExists(markers.Success) && engine.Alive()) {
        platform::PostMessage(engine.Window(), run.StopMessage, 0, 0);
        log("Wating for cancel notification from Pixtrane.");
        WaitUntil([&] { return markers.Any(); }, engine, run.MarkerWaitMs, run.PollMs);
        markers.TakeFirst();
      }
    }
    std::error_code error;
    std::filesystem::remove(file, error);
  }
  if (!ok) return false;
  log("The operation was finishe successfully.");
  log("Waiting for success notification from Pixtrane.");
  const TWaitEnd end =
      WaitUntil([&] { return cancelled() || markers.Any(); }, engine, run.MarkerWaitMs, run.PollMs);
  // A marker or the cancel request ended the wait: the engine's notification (whichever it is)
  // was received. An ended engine or the time limit brought none.
  log(end == TWaitEnd::Done ? "Success notification was received." : "No success notification was received.");
  ok = !cancelled() && FileExists(markers.Success) && !FileExists(markers.Cancel) && !FileExists(markers.Error);
  markers.TakeFirst();
  return ok;
}

}  // namespace vistrel::handoff
