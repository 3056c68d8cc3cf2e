// The composer process of one program run: its five named events ("COMPOSERMSG_" + word + run
// id), the start with the job folder root and the run id, and the watcher that notices its end.
// The can-close question is answered by the composer, or ends when the composer ends or after a
// bounded wait; nothing here waits forever.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace platform {
class Event;
class Process;
}  // namespace platform

namespace orn_tool {

class TanComposerProcess {
 public:
  static constexpr const char* kEventPrefix = "COMPOSERMSG_";
  static constexpr uint32_t kCanCloseWaitMs = 15000;

  // Keeps the id (a new run id when null) and creates the events.
  explicit TanComposerProcess(const char* id);
  // Ends the watcher (the composer itself runs on).
  ~TanComposerProcess();
  TanComposerProcess(const TanComposerProcess&) = delete;
  TanComposerProcess& operator=(const TanComposerProcess&) = delete;

  const std::string& Id() const { return FId; }
  bool HasEvents() const { return FStop != nullptr; }
  bool IsRunning() const { return FRunning.load() != 0; }
  // Starts the command with a blank and the id; true also when running already. On failure the
  // error text says "Unable to start ", the command and the system's message.
  bool Start(const std::string& command, std::string& error);
  void Activate();
  void Close();
  bool CanClose();
  // True when the composer agrees or has ended; false when it refuses or gives no answer within
  // the wait. On the GUI thread its windows are painted and served meanwhile, user input held
  // back.
  bool QueryCanClose(uint32_t waitMs = kCanCloseWaitMs);
  uint32_t ProcessId() const { return FPid; }

  static std::string EventName(const std::string& word, const std::string& id) { return kEventPrefix + word + id; }

 private:
  void StartWatcher(std::unique_ptr<platform::Process> process);
  void EndWatcher();

  std::string FId;
  std::atomic<int32_t> FRunning{0};
  std::atomic<uint32_t> FPid{0};
  std::unique_ptr<platform::Event> FCanClose, FCanCloseYes, FCanCloseNo, FClose, FActivate, FStop;
  std::shared_ptr<platform::Process> FProcess;
  std::thread FWatcher;
};

}  // namespace orn_tool
