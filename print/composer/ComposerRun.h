// The run-wide side of the composer: one run id and one composer process per program run, the
// start with or without bringing it to the front, its background start once the host's file
// set is open, the launcher of outside programs, and the web-sharing setting.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace orn_tool {
class TanComposerProcess;
}

namespace platform {
class Process;
}

namespace vistrel::print {

// A new UUID text (36 characters, lower-case hex groups 8-4-4-4-12), empty when none can be made.
std::string MakeRunId();
// The run id; a new one first when renew is set or there is none yet (kept when none can be made).
std::string GetRunId(bool renew);
// The run's composer process; made with the id when there is none and create is set. One per
// run, whichever thread asks first.
orn_tool::TanComposerProcess* GetComposerProcess(bool create, const char* id);

// The command that starts the composer: its program in double quotes, a blank, the job folder
// root in double quotes (the process appends a blank and the run id).
std::string ComposerCommand(const std::string& program, const std::string& root);

// Starts the run's composer when it does not run (true and nothing changed when it runs).
bool StartComposer(const std::string& command, bool activate);
// After a start in the background: brings the composer to the front once. Returns the flag.
bool ShowComposerOnce();
// The main window's Show Composer command, which ShowComposerOnce runs; by default the
// composer is activated.
void SetShowComposerCommand(std::function<void()> command);
// Starts the composer in the background once per run, on a thread of its own.
void StartComposerAsync();
// Waits (bounded) for the background start to end; for an orderly shutdown and tests.
bool WaitComposerAsync(uint32_t waitMs);

// Starts `commandLine` suspended, then resumes it: the one start of the outside programs. On
// failure null, and `error` is the text of the failed start's box: "Unable to start ", `shown`
// (the command as the user gave it), a line break and the system's message.
std::unique_ptr<platform::Process> StartResumed(const std::string& commandLine, const std::string& shown,
                                                std::string& error);
// Starts an outside program; without allowSecond nothing is started while a process of the
// same executable file name runs (and that counts as success). A command without ".exe" fails.
// With `started`, the program started is handed out (to watch its end).
bool LaunchProcess(const std::string& command, bool allowSecond, std::unique_ptr<platform::Process>* started = nullptr);
// [WEB SETTINGS] Sharing of the program ini is not 0.
bool IsSharingEnabled();
namespace composer_run_detail {
// What shows the start's error boxes (OK only, always on the GUI thread: a report of the
// background start is queued there): the application's message box while `box` is empty. Only
// the tests put one of their own (print/composer/tests/PrintErrorBox.h).
struct ErrorBoxes {
  std::mutex lock;
  std::function<void(const std::string& text, const std::string& caption)> box;
};
ErrorBoxes& Shown();
}  // namespace composer_run_detail

}  // namespace vistrel::print
