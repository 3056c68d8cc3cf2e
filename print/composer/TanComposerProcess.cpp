#include "print/composer/TanComposerProcess.h"

#include "platform/process/Event.h"
#include "platform/process/Process.h"
#include "platform/process/Wait.h"
#include "platform/windows/Messages.h"
#include "print/composer/ComposerRun.h"

namespace orn_tool {

TanComposerProcess::TanComposerProcess(const char* id) : FId(id ? id : vistrel::print::MakeRunId()) {
  using platform::Event;
  // Each only when all before it were made; any failure leaves none.
  const char* words[] = {"CAN_CLOSE_", "CAN_CLOSE_YES_", "CAN_CLOSE_NO_", "CLOSE_", "ACTIVATE_"};
  std::unique_ptr<Event>* events[] = {&FCanClose, &FCanCloseYes, &FCanCloseNo, &FClose, &FActivate};
  bool made = true;
  for (size_t i = 0; i < 5 && made; ++i) {
    *events[i] = Event::Create(false, false, EventName(words[i], FId));
    made = *events[i] != nullptr;
  }
  if (made) {
    FStop = Event::Create(false, false);
    made = FStop != nullptr;
  }
  if (!made) {
    for (auto* event : events) event->reset();
    FStop.reset();
  }
}

TanComposerProcess::~TanComposerProcess() { EndWatcher(); }

bool TanComposerProcess::Start(const std::string& command, std::string& error) {
  if (IsRunning()) return true;
  EndWatcher();  // the watcher of an earlier composer has ended; take it back
  std::unique_ptr<platform::Process> process = vistrel::print::StartResumed(command + " " + FId, command, error);
  if (!process) return false;
  StartWatcher(std::move(process));
  return true;
}

void TanComposerProcess::StartWatcher(std::unique_ptr<platform::Process> process) {
  FPid = process->Id();
  FProcess = std::move(process);
  FRunning = 1;
  if (!FStop) return;  // without events nothing can end a watcher: the process is only polled
  std::shared_ptr<platform::Process> watched = FProcess;
  platform::Event* stop = FStop.get();
  FWatcher = std::thread([this, watched, stop] {
    platform::WaitForObjects({watched.get(), stop}, platform::kInfinite);
    watched->ExitCode();  // reaps an ended composer
    FRunning.exchange(0);
  });
}

void TanComposerProcess::EndWatcher() {
  if (FWatcher.joinable()) {
    if (FStop) FStop->Set();
    FWatcher.join();
    if (FStop) FStop->Reset();
  }
}

void TanComposerProcess::Activate() {
  if (IsRunning() && FActivate) FActivate->Set();
}

void TanComposerProcess::Close() {
  if (IsRunning() && FClose) FClose->Set();
}

bool TanComposerProcess::CanClose() { return !IsRunning() || QueryCanClose(); }

bool TanComposerProcess::QueryCanClose(uint32_t waitMs) {
  if (!IsRunning()) return true;
  if (!FCanClose || !FProcess) return true;
  // A late answer to an earlier question must not answer this one.
  FCanCloseYes->Reset();
  FCanCloseNo->Reset();
  FCanClose->Set();
  // On the GUI thread the windows stay painted and served while the composer thinks it over;
  // the process handle is held here, whatever those events do to the object meanwhile.
  const std::shared_ptr<platform::Process> process = FProcess;
  const uint32_t result = platform::MsgWaitForObjects({FCanCloseYes.get(), FCanCloseNo.get(), process.get()}, waitMs);
  if (result == platform::kWaitObject0) return true;
  if (result == platform::kWaitObject0 + 1) return false;
  if (result == platform::kWaitObject0 + 2) {
    EndWatcher();  // the composer has ended
    FRunning = 0;
    return true;
  }
  // No answer in time: the composer may hold unsaved work, so it is not taken as agreement.
  return false;
}

}  // namespace orn_tool
