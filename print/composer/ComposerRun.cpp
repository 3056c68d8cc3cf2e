/*
 * Keeps the one composer process and run id of a program run, and starts outside programs. The
 * process object must be made with GetComposerProcess before StartComposer, which starts nothing
 * without it; the background start does both on its own thread and leaves the composer unshown for
 * ShowComposerOnce. The shared mutex is not recursive, so process starts, callbacks and error
 * boxes run with it released. Each start goes through StartResumed, and ShowError takes its
 * failure text to the GUI thread.
 */
#include "print/composer/ComposerRun.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/com/Library.h"
#include "platform/com/Uuid.h"
#include "platform/core/LastError.h"
#include "platform/core/SystemMessage.h"
#include "platform/process/Process.h"
#include "platform/process/ProcessSnapshot.h"
#include "platform/text/CForm.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TIniFile.h"
#include "platform/windows/Messages.h"
#include "viewer/contextmenu/MenuSettingsIni.h"
#include "print/composer/TanComposerProcess.h"
#include "print/jobs/PrintFolders.h"

namespace vistrel::print {

namespace {

// The run-wide state, shared by the GUI thread and the background start, under one lock.
struct TRun {
  std::mutex Lock;
  std::string Id;
  // Made at most once and not replaced, so the bare pointers GetComposerProcess hands out stay
  // good until the run state is destroyed at exit.
  std::unique_ptr<orn_tool::TanComposerProcess> Composer;
  bool Shown = false;
  bool AsyncStarted = false;
  std::function<void()> ShowCommand;
  std::thread Async;
  // Atomic because WaitComposerAsync polls it without the lock.
  std::atomic<bool> AsyncDone{false};
  // Joins before the members go: the thread still uses them, and destroying a joinable std::thread
  // would end the program through std::terminate.
  ~TRun() {
    if (Async.joinable()) Async.join();
  }
};

TRun& Run() {
  static TRun run;
  return run;
}

void ShowErrorHere(const std::string& text) {
  std::function<void(const std::string&, const std::string&)> box;
  {
    // The box is copied under its lock and called after it, so a box that takes the same lock does
    // not deadlock.
    composer_run_detail::ErrorBoxes& shown = composer_run_detail::Shown();
    std::lock_guard<std::mutex> lock(shown.lock);
    box = shown.box;
  }
  if (box) {
    box(text, "windows API error");
  } else if (Application != nullptr) {
    Application->MessageBox(platform::Utf8ToWide(text), L"windows API error", MB_OK);
  }
}

// A box is a window: one that the background start reports is shown by the GUI thread, while
// the start itself ends.
void ShowError(const std::string& text) {
  if (platform::IsGuiThread()) {
    ShowErrorHere(text);
    return;
  }
  platform::QueueToGuiThread([text] { ShowErrorHere(text); });
}

std::string Lower(std::string text) { return platform::AsciiLowercase(std::move(text)); }

// True for a regular file with at least one of the three execute bits: 0755 passes, 0600 fails,
// and a folder fails whatever its bits. A file system error counts as no.
bool Executable(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error || !fs::is_regular_file(status)) return false;
  const fs::perms exec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  return (status.permissions() & exec) != fs::perms::none;
}

}  // namespace

std::string MakeRunId() {
  platform::com::UUID uuid;
  if (platform::com::UuidCreate(&uuid) != platform::com::RPC_S_OK) return {};
  unsigned char* text = nullptr;
  if (platform::com::UuidToStringA(&uuid, &text) != platform::com::RPC_S_OK || text == nullptr) return {};
  std::string id(reinterpret_cast<const char*>(text));
  // UuidToStringA allocated the text, so it goes back through RpcStringFreeA once id holds a copy.
  platform::com::RpcStringFreeA(&text);
  return id;
}

std::string GetRunId(bool renew) {
  std::lock_guard<std::mutex> lock(Run().Lock);
  if (renew || Run().Id.empty()) {
    const std::string id = MakeRunId();
    if (!id.empty()) Run().Id = id;
  }
  return Run().Id;
}

orn_tool::TanComposerProcess* GetComposerProcess(bool create, const char* id) {
  std::lock_guard<std::mutex> lock(Run().Lock);
  if (!Run().Composer && create) Run().Composer = std::make_unique<orn_tool::TanComposerProcess>(id ? id : "");
  return Run().Composer.get();
}

// Here and in the print manager's command the program's path is written
// between double quotes, not bare. A bare path with a blank in it ("/opt/Quill Composer/...")
// is split at the blank when the command line is read back, which names another program or
// none, so the job would never reach its program.
std::string ComposerCommand(const std::string& program, const std::string& root) {
  return "\"" + program + "\" \"" + root + "\"";
}

bool StartComposer(const std::string& command, bool activate) {
  orn_tool::TanComposerProcess* composer = GetComposerProcess(false, nullptr);
  if (composer == nullptr) return false;
  if (composer->IsRunning()) return true;
  std::string error;
  const bool started = composer->Start(command, error);
  if (started) {
    {
      std::lock_guard<std::mutex> lock(Run().Lock);
      // Written only after a real start: a composer already running keeps its flag, while a
      // background start clears it so that ShowComposerOnce still brings it forward.
      Run().Shown = activate;
    }
    if (activate) composer->Activate();
  } else if (!error.empty()) {
    ShowError(error);
  }
  return started;
}

bool ShowComposerOnce() {
  std::function<void()> command;
  {
    std::lock_guard<std::mutex> lock(Run().Lock);
    if (Run().Shown) return true;
    // The flag goes up before the command runs, so a second call, even one from inside the
    // command, returns at once.
    Run().Shown = true;
    command = Run().ShowCommand;
  }
  if (command) {
    command();
  } else if (orn_tool::TanComposerProcess* composer = GetComposerProcess(false, nullptr)) {
    composer->Activate();
  }
  return true;
}

void SetShowComposerCommand(std::function<void()> command) {
  std::lock_guard<std::mutex> lock(Run().Lock);
  Run().ShowCommand = std::move(command);
}

composer_run_detail::ErrorBoxes& composer_run_detail::Shown() {
  static ErrorBoxes boxes;
  return boxes;
}

void StartComposerAsync() {
  {
    std::lock_guard<std::mutex> lock(Run().Lock);
    // This early look keeps later calls from renewing the run id. The lock is given up before
    // GetRunId because that takes it too.
    if (Run().AsyncStarted) return;
  }
  const std::string id = GetRunId(true);
  std::lock_guard<std::mutex> lock(Run().Lock);
  // Another caller may have started the thread while the lock was free; assigning over a joinable
  // std::thread would terminate the program.
  if (Run().AsyncStarted) return;
  Run().AsyncStarted = true;
  Run().Async = std::thread([id] {
    const orn_ini::TanComposerIni settings;
    // The composer here is a native program: where a runtime it needed was checked for, it is
    // enough that the [COMPOSER] Executive program exists and may be executed.
    if (settings.IsValid() && Executable(settings.GetExecutive()) && GetComposerProcess(false, nullptr) == nullptr) {
      orn_tool::TanComposerProcess* composer = GetComposerProcess(true, id.c_str());
      const std::string root = std::string(settings.GetTempDir()) + composer->Id();
      if (ForceFolder(root)) StartComposer(ComposerCommand(settings.GetExecutive(), root), false);
    }
    Run().AsyncDone = true;
  });
}

// True means the attempt has ended, not that a composer was started. Polls every 5 ms; called
// before any background start, it runs out the whole wait and returns false.
bool WaitComposerAsync(uint32_t waitMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  while (!Run().AsyncDone) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

bool LaunchProcess(const std::string& command, bool allowSecond, std::unique_ptr<platform::Process>* started) {
  const std::string lowered = Lower(Trim(command));
  const size_t exe = lowered.find(".exe");
  if (exe == std::string::npos) return false;
  if (!allowSecond) {
    // Cuts the lower-cased command after its first ".exe": "/T/Run.exe" 31, with the path in
    // quotes, becomes /t/run.exe once the leading quote is dropped. Only the count uses this text;
    // the start below takes the command unchanged.
    std::string program = Trim(lowered.substr(0, exe + 4));
    if (!program.empty() && program.front() == '"') program.erase(0, 1);
    const auto running = platform::CountRunningProcesses({program}, platform::NameCase::Ignore);
    if (running && running->front() > 0) return true;
  }
  std::string error;
  std::unique_ptr<platform::Process> process = StartResumed(command, command, error);
  if (!process) {
    ShowError(error);
    return false;
  }
  if (started != nullptr) *started = std::move(process);
  return true;
}

std::unique_ptr<platform::Process> StartResumed(const std::string& commandLine, const std::string& shown,
                                                std::string& error) {
  platform::Process::Options options;
  options.suspended = true;
  std::unique_ptr<platform::Process> process = platform::Process::Start(commandLine, options);
  // The error code is read straight after the failed call, and below before process.reset(), since
  // later system calls may overwrite it.
  uint32_t code = process ? 0 : platform::GetLastError();
  if (process && !process->Resume()) {
    code = platform::GetLastError();
    process.reset();
  }
  if (!process) error = "Unable to start " + shown + "\n" + platform::SystemMessage(code);
  return process;
}

bool IsSharingEnabled() {
  const std::string ini = orn_ini::ProgramIniPath();
  std::error_code error;
  // The error_code overload returns false on a failed lookup instead of throwing, so a missing
  // file reads as sharing off, like a missing key below.
  if (ini.empty() || !std::filesystem::exists(ini, error)) return false;
  TIniFile file(ini);
  return file.ReadInteger("WEB SETTINGS", "Sharing", 0) != 0;
}

}  // namespace vistrel::print
