#include "platform/process/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/pidfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/com/Library.h"
#include "platform/core/LastError.h"
#include "platform/process/CommandLine.h"
#include "platform/process/EnvironmentReaders.h"
#include "platform/process/NamedObjects.h"

namespace platform {

namespace {

bool IsRunnableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Spawns `path` with `argv` (null-ended) and the descriptor `channel` as its descriptor 3 and
// no other descriptor above 2; -1 when it cannot be spawned.
pid_t SpawnWithChannel(const std::string& path, const std::vector<char*>& argv, const std::vector<char*>& envp,
                       int channel) {
  // Descriptor 3 must be a new duplicate: a dup2 onto itself would keep close-on-exec.
  const int source = ::fcntl(channel, F_DUPFD_CLOEXEC, 10);
  if (source < 0) return -1;
  posix_spawn_file_actions_t actions;
  pid_t pid = -1;
  if (::posix_spawn_file_actions_init(&actions) == 0) {
    if (::posix_spawn_file_actions_adddup2(&actions, source, 3) != 0 ||
        ::posix_spawn_file_actions_addclosefrom_np(&actions, 4) != 0 ||
        ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
      pid = -1;
    ::posix_spawn_file_actions_destroy(&actions);
  }
  ::close(source);
  return pid;
}

// Spawns `path` with `argv` (null-ended) and no descriptor above 2; -1 with errno when it
// cannot be run. The spawn reports the program's own failure to start (not a format the system
// runs, an interpreter that is missing, a file system that runs nothing), which a forked child
// could only tell by ending.
pid_t SpawnPlain(const std::string& path, const std::vector<char*>& argv, const std::vector<char*>& envp) {
  posix_spawn_file_actions_t actions;
  int error = ::posix_spawn_file_actions_init(&actions);
  if (error != 0) {
    errno = error;
    return -1;
  }
  pid_t pid = -1;
  error = ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (error == 0) error = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    errno = error;
    return -1;
  }
  return pid;
}

// Spawns ProcessGate (beside the running program) for `program` with the read end of the gate
// as its descriptor 3; -1 when there is no gate or it cannot be spawned (the caller forks
// instead).
pid_t SpawnThroughGate(const std::string& program, const std::vector<char*>& argv, const std::vector<char*>& envp,
                       int gateRead) {
  const std::string folder = ProgramFolder();
  if (folder.empty()) return -1;
  std::string gatePath = folder + "ProcessGate";
  if (!IsRunnableFile(gatePath)) return -1;
  std::string programPath = program;
  std::vector<char*> gateArgv{gatePath.data(), programPath.data()};
  gateArgv.insert(gateArgv.end(), argv.begin(), argv.end());  // the program's own argv, null-ended
  return SpawnWithChannel(gatePath, gateArgv, envp, gateRead);
}

// The program's path, or empty with errno set.
std::string ResolveProgram(const std::string& name) {
  if (name.empty()) {
    errno = ENOENT;
    return {};
  }
  if (name.find('/') != std::string::npos) {
    if (IsRunnableFile(name)) return name;
    if (errno == 0) errno = EACCES;
    struct stat st {};
    if (::stat(name.c_str(), &st) == 0) errno = EACCES;
    return {};
  }
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  for (;;) {
    const size_t end = dirs.find(':', start);
    std::string candidate = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (candidate.empty()) candidate.push_back('.');  // an empty PATH entry is the current folder
    candidate.append("/").append(name);
    if (IsRunnableFile(candidate)) return candidate;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  errno = ENOENT;
  return {};
}

// Collects a child let go while it may still run, and closes its pidfd. One that has ended is
// collected at once; for one that runs, a thread of its own waits for just that child, so it
// leaves no zombie until this program exits, and the exit status of children that other code
// waits for is never taken (as a SIGCHLD handler reaping every child would).
void ReapWhenEnded(int pidfd) {
  siginfo_t info{};
  if (::waitid(P_PIDFD, static_cast<id_t>(pidfd), &info, WEXITED | WNOHANG) == 0 && info.si_pid != 0) {
    ::close(pidfd);
    return;
  }
  try {
    std::thread([pidfd] {
      siginfo_t ended{};
      while (::waitid(P_PIDFD, static_cast<id_t>(pidfd), &ended, WEXITED) != 0 && errno == EINTR) {
      }
      ::close(pidfd);
    }).detach();
  } catch (const std::system_error&) {
    ::close(pidfd);  // no thread to be had: the child stays a zombie until the program exits
  }
}

}  // namespace

Process::Process(uint32_t pid, int pidfd, int gate, bool child)
    : pid_(pid), pidfd_(pidfd), gate_(gate), child_(child) {}

namespace {

// The pidfd of a child just spawned, close-on-exec; -1 (and the child killed and collected)
// when there is none to be had.
int OpenChildPidfd(pid_t pid) {
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) {
    const int error = errno;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    errno = error;
    return -1;
  }
  ::fcntl(pidfd, F_SETFD, FD_CLOEXEC);
  return pidfd;
}

}  // namespace

Process::~Process() {
  if (gate_ >= 0) ::close(gate_);  // a child never resumed sees the gate close and ends
  if (child_ && !reaped_) {
    // A child this handle terminated is dying at once (SIGKILL): wait for it here. A running
    // child is left to run, as closing a handle does, and collected when it ends.
    siginfo_t info{};
    if (terminated_) {
      ::waitid(P_PIDFD, static_cast<id_t>(pidfd_), &info, WEXITED);
    } else {
      ReapWhenEnded(pidfd_);
      pidfd_ = -1;
    }
  }
  if (pidfd_ >= 0) ::close(pidfd_);
}

std::unique_ptr<Process> Process::Start(const std::string& commandLine, Options options) {
  std::vector<std::string> args = SplitCommandLine(commandLine);
  if (args.empty()) {
    SetLastError(err::InvalidParameter);
    return nullptr;
  }
  const std::string program = ResolveProgram(args[0]);
  if (program.empty()) {
    SetLastError(errno == EACCES ? err::AccessDenied : err::FileNotFound);
    return nullptr;
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The environment is copied before the fork: the child may only make safe calls. The named
  // objects' folder goes with it, so that the child shares this process's objects.
  std::string hiddenShow = "VISTREL_SHOW_WINDOW=0";
  std::string namedFolder = named::FolderEntryForChildren();
  const std::string folderPrefix = std::string(named::kFolderVariable) + "=";
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "VISTREL_SHOW_WINDOW=", 20) != 0 &&
        (namedFolder.empty() || std::strncmp(*e, folderPrefix.c_str(), folderPrefix.size()) != 0))
      envp.push_back(*e);
  if (options.hidden) envp.push_back(hiddenShow.data());
  if (!namedFolder.empty()) envp.push_back(namedFolder.data());
  envp.push_back(nullptr);

  if (!options.suspended) {
    const pid_t pid = SpawnPlain(program, argv, envp);
    if (pid < 0) {
      SetLastErrorFromErrno();
      return nullptr;
    }
    const int pidfd = OpenChildPidfd(pid);
    if (pidfd < 0) {
      SetLastErrorFromErrno();
      return nullptr;
    }
    SetLastError(err::Success);
    return std::unique_ptr<Process>(new Process(static_cast<uint32_t>(pid), pidfd, -1, true));
  }

  int gate[2];
  if (::pipe2(gate, O_CLOEXEC) != 0) {
    SetLastErrorFromErrno();
    return nullptr;
  }
  // A suspended child starts as ProcessGate beside the program when it is there: spawned
  // without copying this process's memory (a fork would, and every page this process writes
  // afterwards would fault once), it waits for Resume and then runs the program.
  pid_t pid = SpawnThroughGate(program, argv, envp, gate[0]);
  if (pid < 0) pid = ::fork();
  if (pid < 0) {
    SetLastErrorFromErrno();
    ::close(gate[0]);
    ::close(gate[1]);
    return nullptr;
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here on. Every descriptor but the gate is closed at
    // once: a suspended child must not keep its parent's sockets, locks or pipes open.
    if (gate[0] != 3 && ::dup2(gate[0], 3) != 3) ::_exit(127);
    ::close_range(4, ~0U, 0);
    char go = 0;
    ssize_t n;
    while ((n = ::read(3, &go, 1)) < 0 && errno == EINTR) {
    }
    if (n != 1) ::_exit(0);  // the parent closed the handle without resuming
    ::close(3);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(gate[0]);
  const int pidfd = OpenChildPidfd(pid);
  if (pidfd < 0) {
    SetLastErrorFromErrno();
    ::close(gate[1]);
    return nullptr;
  }
  SetLastError(err::Success);
  return std::unique_ptr<Process>(new Process(static_cast<uint32_t>(pid), pidfd, gate[1], true));
}

std::unique_ptr<Process> Process::Open(uint32_t pid) {
  if (pid == 0 || pid > static_cast<uint32_t>(INT_MAX)) {
    SetLastError(err::InvalidParameter);
    return nullptr;
  }
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
  if (pidfd < 0) {
    SetLastError(errno == ESRCH ? err::InvalidParameter : ErrorFromErrno(errno));
    return nullptr;
  }
  ::fcntl(pidfd, F_SETFD, FD_CLOEXEC);
  return std::unique_ptr<Process>(new Process(pid, pidfd, -1, false));
}

bool Process::Resume() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (gate_ < 0) {
    SetLastError(err::InvalidHandle);
    return false;
  }
  const bool ok = ::write(gate_, "g", 1) == 1;
  if (!ok) SetLastErrorFromErrno();
  ::close(gate_);
  gate_ = -1;
  return ok;
}

bool Process::Terminate(uint32_t exitCode) {
  std::lock_guard<std::mutex> lock(mutex_);
  Reap();
  if (reaped_) {
    SetLastError(err::AccessDenied);  // as Win32 says for a process that has ended
    return false;
  }
  if (::syscall(SYS_pidfd_send_signal, pidfd_, SIGKILL, nullptr, 0) != 0) {
    SetLastErrorFromErrno();
    return false;
  }
  terminated_ = true;
  terminateCode_ = exitCode;
  return true;
}

void Process::Reap() {
  if (reaped_) return;
  siginfo_t info{};
  if (child_) {
    if (::waitid(P_PIDFD, static_cast<id_t>(pidfd_), &info, WEXITED | WNOHANG) != 0 || info.si_pid == 0)
      return;
    reaped_ = true;
    if (terminated_) exitCode_ = terminateCode_;
    else if (info.si_code == CLD_EXITED) exitCode_ = static_cast<uint32_t>(info.si_status);
    else exitCode_ = 128u + static_cast<uint32_t>(info.si_status);  // ended by a signal
    return;
  }
  pollfd p{pidfd_, POLLIN, 0};
  if (::poll(&p, 1, 0) == 1) {
    reaped_ = true;
    exitCode_ = 0;
  }
}

uint32_t Process::ExitCode() {
  std::lock_guard<std::mutex> lock(mutex_);
  Reap();
  return reaped_ ? exitCode_ : kStillActive;
}

uint32_t CurrentProcessId() { return static_cast<uint32_t>(::getpid()); }

uint32_t ParentProcessId() { return static_cast<uint32_t>(::getppid()); }

std::string ProcessExecutableName(uint32_t pid) {
  char buf[PATH_MAX];
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
  std::string path;
  if (n > 0) {
    path.assign(buf, static_cast<size_t>(n));
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.ends_with(deleted)) path.resize(path.size() - deleted.size());
  } else {
    // Another user's process: its command name is still readable.
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::getline(comm, path);
  }
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExecutablePath() {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

namespace {

std::atomic<void (*)()>& EnvironmentReaderWait() {
  static std::atomic<void (*)()> wait{nullptr};
  return wait;
}

// Before the environment changes: a thread of the program's own that reads it has ended.
void AwaitEnvironmentReaders() {
  if (void (*wait)() = EnvironmentReaderWait().load()) wait();
}

}  // namespace

void SetEnvironmentReaderWait(void (*wait)()) { EnvironmentReaderWait() = wait; }

bool SetEnvironmentVariable(const std::string& name, const std::string& value) {
  if (name.empty() || name.find('=') != std::string::npos) {
    SetLastError(err::InvalidParameter);
    return false;
  }
  AwaitEnvironmentReaders();
  if (::setenv(name.c_str(), value.c_str(), 1) != 0) {
    SetLastErrorFromErrno();
    return false;
  }
  return true;
}

bool DeleteEnvironmentVariable(const std::string& name) {
  AwaitEnvironmentReaders();
  if (::unsetenv(name.c_str()) != 0) {
    SetLastErrorFromErrno();
    return false;
  }
  return true;
}

bool GetEnvironmentVariable(const std::string& name, std::string& value) {
  const char* v = std::getenv(name.c_str());
  if (!v) {
    SetLastError(err::EnvvarNotFound);
    return false;
  }
  value = v;
  return true;
}

void ExitProcessNow(uint32_t exitCode) { ::_exit(static_cast<int>(exitCode)); }

int StartupShowWindow() {
  static const int show = [] {
    const char* value = ::getenv("VISTREL_SHOW_WINDOW");
    const int result = value && std::strcmp(value, "0") == 0 ? 0 : 10;
    AwaitEnvironmentReaders();
    ::unsetenv("VISTREL_SHOW_WINDOW");
    return result;
  }();
  return show;
}

}  // namespace platform
