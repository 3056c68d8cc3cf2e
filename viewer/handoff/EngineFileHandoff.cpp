#include "viewer/handoff/EngineFileHandoff.h"

#include <filesystem>
#include <system_error>

#include "platform/core/Clock.h"
#include "platform/process/Process.h"
#include "platform/windows/Messages.h"
#include "viewer/handoff/HandoffEnd.h"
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
    if (pollMs > 0) platform::Sleep(pollMs);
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

void LogLine(const THandoffRun& run, const std::string& line) {
  if (run.Log) run.Log(line);
}

// One receiving run: the run's hooks, the working folder's markers and the engine watched.
class TReceiver {
 public:
  TReceiver(const THandoffRun& run, const std::string& folder)
      : FRun(run), FFolder(folder), FMarkers(folder), FEngine(run.Engine) {}

  // Waits for file `index` of `count`, hands it to the caller and deletes it; on failure says
  // why and stops the engine. Done when the file was taken, else why not.
  THandoffEnd ReceiveFile(int32_t index, int32_t count) const {
    Log("Waiting for " + std::to_string(index + FRun.FirstWaitingNumber) + " of " + std::to_string(count));
    const std::string file = FFolder + "/" + Hex8(uint32_t(index));
    const TWaitEnd end = WaitUntil([&] { return Cancelled() || FileExists(FMarkers.Error) || FileExists(file); },
                                   FEngine, FRun.FileWaitMs, FRun.PollMs);
    bool ok = end == TWaitEnd::Done && !Cancelled() && !FileExists(FMarkers.Error) && FileExists(file);
    bool refused = false;
    if (ok) {
      ok = TakeFile(index, file);
      refused = !ok;
      platform::ProcessMessages();
    }
    platform::ProcessMessages();
    THandoffEnd why = THandoffEnd::Done;
    if (!ok) {
      why = EarlyEnd(end, refused ? THandoffEnd::FileRefused : THandoffEnd::FileLate);
      LogEarlyEnd(end, THandoffEnd::FileLate);
      StopEngine();
    }
    std::error_code error;
    std::filesystem::remove(file, error);
    return why;
  }

  // After the last file: waits for the engine's final marker; Done when it is success alone
  // and no cancel was requested. The first marker present is deleted.
  THandoffEnd AwaitSuccess() const {
    Log("The operation was finishe successfully.");
    Log("Waiting for success notification from Pixtrane.");
    const TWaitEnd end =
        WaitUntil([&] { return Cancelled() || FMarkers.Any(); }, FEngine, FRun.MarkerWaitMs, FRun.PollMs);
    const bool ok =
        !Cancelled() && FileExists(FMarkers.Success) && !FileExists(FMarkers.Cancel) && !FileExists(FMarkers.Error);
    if (end == TWaitEnd::Done) {
      // A marker or the cancel request ended the wait: the engine's notification, whichever.
      Log("Success notification was received.");
      const THandoffEnd why = ok ? THandoffEnd::Done : EarlyEnd(end, THandoffEnd::EndLate);
      FMarkers.TakeFirst();
      return why;
    }
    // The time limit or the engine's end closed the wait: saying that a notification came
    // would report a run without the engine's answer as received. A silent engine is stopped.
    Log("No success notification was received.");
    const THandoffEnd why = EarlyEnd(end, THandoffEnd::EndLate);
    LogEarlyEnd(end, THandoffEnd::EndLate);
    StopEngine();
    return why;
  }

 private:
  void Log(const std::string& line) const { LogLine(FRun, line); }
  bool Cancelled() const { return FRun.Cancelled && FRun.Cancelled(); }

  bool TakeFile(int32_t index, const std::string& file) const {
    Log("File was received");
    const bool ok = FRun.TakeFile && FRun.TakeFile(index, file);
    if (ok) {
      Log("File was processed successfully.");
      if (FRun.Taken) FRun.Taken(index);
    }
    return ok;
  }

  // Why the run ends early: the engine's markers, the cancel request, an ended engine, else
  // `otherwise` (a refused file, the time limit).
  THandoffEnd EarlyEnd(TWaitEnd end, THandoffEnd otherwise) const {
    if (FileExists(FMarkers.Error)) return THandoffEnd::EngineError;
    if (Cancelled() || FileExists(FMarkers.Cancel)) return THandoffEnd::Cancelled;
    if (end == TWaitEnd::EngineGone) return THandoffEnd::EngineGone;
    return otherwise;
  }

  // The log line of an early end: the error marker, else the user's cancel request; a wait
  // closed by the engine's end or by the time limit (`late`) says so.
  void LogEarlyEnd(TWaitEnd end, THandoffEnd late) const {
    if (FileExists(FMarkers.Error))
      Log(HandoffEndText(THandoffEnd::EngineError));
    else if (Cancelled())
      Log(HandoffEndText(THandoffEnd::Cancelled));
    else if (end == TWaitEnd::EngineGone)
      Log(HandoffEndText(THandoffEnd::EngineGone));
    else if (end == TWaitEnd::TimedOut)
      Log(HandoffEndText(late));
  }

  // The cancel handshake: an engine whose work no marker has ended yet is asked to stop, and
  // its answer awaited whatever the cancel request says. The caller deletes the working folder
  // after this: at worst, under an engine that did not answer within the limit, whose writes
  // into the folder then fail.
  void StopEngine() const {
    if (!FileExists(FMarkers.Error) && !FileExists(FMarkers.Success) && FEngine.Alive()) {
      platform::PostMessage(FEngine.Window(), FRun.StopMessage, 0, 0);
      Log("Wating for cancel notification from Pixtrane.");
      const TWaitEnd end = WaitUntil([&] { return FMarkers.Any(); }, FEngine, FRun.MarkerWaitMs, FRun.PollMs);
      if (end == TWaitEnd::TimedOut) Log("Pixtrane did not answer the stop request in time.");
      if (end == TWaitEnd::EngineGone) Log(HandoffEndText(THandoffEnd::EngineGone));
      FMarkers.TakeFirst();
    }
  }

  const THandoffRun& FRun;
  const std::string FFolder;
  const TMarkers FMarkers;
  const TEngineWatch FEngine;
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

const char* HandoffEndText(THandoffEnd end) {
  switch (end) {
    case THandoffEnd::Done:
      return "Every file was received and Pixtrane reported success.";
    case THandoffEnd::EngineError:
      return "Some error occured in Pixtrane module.";
    case THandoffEnd::Cancelled:
      return "The operation was canceled.";
    case THandoffEnd::EngineGone:
      return "Pixtrane is not running any more.";
    case THandoffEnd::FileRefused:
      return "The file could not be processed.";
    case THandoffEnd::FileLate:
      return "Pixtrane did not deliver the file in time.";
    case THandoffEnd::EndLate:
      return "Pixtrane did not report the end of its work in time.";
    case THandoffEnd::NoFiles:
      return "There are no files to receive.";
  }
  return "The hand-off ended for an unknown reason.";
}

THandoffEnd ReceiveEngineFiles(const THandoffRun& run, const std::string& folder, int32_t count) {
  LogLine(run, "Receiving files.");
  if (count <= 0) return THandoffEnd::NoFiles;
  const TReceiver receiver(run, folder);
  for (int32_t i = 0; i < count; ++i)
    if (const THandoffEnd end = receiver.ReceiveFile(i, count); end != THandoffEnd::Done) return end;
  return receiver.AwaitSuccess();
}

}  // namespace vistrel::handoff
