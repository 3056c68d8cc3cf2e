// Win32 processes: starting a program from one command line (suspended if asked), resuming,
// waiting for and terminating it; the own and the parent process; environment variables.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/process/Wait.h"

namespace platform {

class Process : public WaitObject {
 public:
  struct Options {
    bool suspended = false;  // the program does not run until Resume
    bool hidden = false;     // show state SW_HIDE: the child reads it with StartupShowWindow
    // The program runs at once and waits for the command line it is to work with, which
    // HandCommandLine sends it (ReceiveHandedCommandLine, on its side): a program started
    // ahead of need does its own set-up before it is needed.
    bool standby = false;
  };

  // Starts the program named by the first argument of the command line (split as Windows
  // does, SplitCommandLine). A name without "/" is looked for on PATH. Null with the last
  // error set when the program cannot be found or started; a program not suspended that the
  // system cannot run fails here too (a file of no format it runs ERROR_BAD_EXE_FORMAT, a
  // missing interpreter ERROR_FILE_NOT_FOUND). The child inherits no handles.
  static std::unique_ptr<Process> Start(const std::string& commandLine, Options options);
  // A handle on a running process of this user, to wait for it. Null when there is none.
  static std::unique_ptr<Process> Open(uint32_t pid);

  // Closes the handle; a running child runs on and is collected when it ends (no zombie).
  ~Process() override;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  uint32_t Id() const { return pid_; }
  // Lets a suspended program run; false when it was not suspended or has ended.
  bool Resume();
  // Sends a program started in standby its command line, once; false when it was not started
  // so, has had one already or has ended.
  bool HandCommandLine(const std::string& commandLine);
  // Sends a program started in standby a note ahead of its command line (work it may begin
  // while it waits); the channel stays open for more notes and the command line. False when
  // it was not started so, has had its command line, has ended, or the note found no room in
  // `boundMs`: the channel is then closed, so the program gets no command line either.
  bool HandNote(const std::string& note, uint32_t boundMs = 2000);
  // Ends the process at once; its exit code then reads `exitCode`.
  bool Terminate(uint32_t exitCode);
  // kStillActive while it runs, then its exit code (0 for a process that is not our child).
  uint32_t ExitCode();

  int PollFd() const override { return pidfd_; }

 private:
  Process(uint32_t pid, int pidfd, int gate, bool child, bool standby = false);
  void Reap();

  std::mutex mutex_;  // a handle may be used from two threads (a watcher and its owner)
  uint32_t pid_;
  int pidfd_;
  int gate_;  // write end of the start gate of a suspended child, of the channel of one in standby, else -1
  bool child_;
  bool standby_;
  bool reaped_ = false;
  bool terminated_ = false;
  uint32_t terminateCode_ = 0;
  uint32_t exitCode_ = kStillActive;
};

uint32_t CurrentProcessId();
uint32_t ParentProcessId();
// The file name (no folder) of a process's executable; empty when unknown.
std::string ProcessExecutableName(uint32_t pid);
// Full path of this program's executable.
std::string ExecutablePath();

// Environment variables of this process, inherited by the processes it starts.
bool SetEnvironmentVariable(const std::string& name, const std::string& value);
bool DeleteEnvironmentVariable(const std::string& name);
// False with err::EnvvarNotFound when it is not set.
bool GetEnvironmentVariable(const std::string& name, std::string& value);

// In a program started in standby: waits for the command line the starting program hands it
// (Process::HandCommandLine) and gives it back split into its arguments; nullopt when the
// starter let go without one, or sent more than `limit` bytes, or this program was not
// started so. Each note handed before it (Process::HandNote) goes to `onNote` as soon as it is
// whole; a note over `noteLimit` bytes, or one cut short, ends the wait with nullopt.
std::optional<std::vector<std::string>> ReceiveHandedCommandLine(
    size_t limit = 64 * 1024, const std::function<void(std::string)>& onNote = {}, size_t noteLimit = 16 << 20);

// Ends this process at once with the exit code: no destructors, no atexit handlers.
[[noreturn]] void ExitProcessNow(uint32_t exitCode);
// The show state the starting process asked for (STARTUPINFO's wShowWindow): 0 (SW_HIDE)
// for a program started hidden, else 10 (SW_SHOWDEFAULT). Passed to the child in the
// variable VISTREL_SHOW_WINDOW, which the first call takes out of the environment, so the
// program's own children do not inherit it.
int StartupShowWindow();

}  // namespace platform
