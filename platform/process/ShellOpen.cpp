#include "platform/process/ShellOpen.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/core/LastError.h"
#include "platform/process/CommandLine.h"
#include "platform/process/Process.h"

extern "C" char** environ;

namespace platform {

namespace {

// What a short desktop query printed on its standard output (at most 4 KiB, the trailing
// newline taken off); nullopt when it cannot run, fails, or has not ended within the outer
// bound (then it is killed). The wait ends on the end of its output and on its exit, never on
// a guess at how long it should take.
std::optional<std::string> QueryOutput(std::vector<std::string> arguments) {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  pid_t pid = -1;
  if (::posix_spawn_file_actions_init(&actions) == 0) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (::posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1) != 0 ||
        ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0) != 0 ||
        ::posix_spawn_file_actions_addclosefrom_np(&actions, 3) != 0 ||
        ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
      pid = -1;
    ::posix_spawn_file_actions_destroy(&actions);
  }
  ::close(pipeEnds[1]);
  if (pid < 0) {
    ::close(pipeEnds[0]);
    return std::nullopt;
  }
  std::string output;
  bool complete = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kShellQueryLimitMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd ready{pipeEnds[0], POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) break;
    char chunk[512];
    const ssize_t got = ::read(pipeEnds[0], chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      complete = got == 0;
      break;
    }
    if (output.size() + static_cast<size_t>(got) > kShellQueryOutputLimit) break;
    output.append(chunk, static_cast<size_t>(got));
  }
  ::close(pipeEnds[0]);
  if (!complete) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!complete || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  return output;
}

// The extensions of programs' names: a file named with any other extension is a document,
// whatever its bytes and mode (media mounted with default modes show every file executable).
// "exe": the system's own programs and tools keep their Windows names here (Snapsheaf.exe).
constexpr std::string_view kProgramExtensions[] = {"sh", "bash", "py", "pl", "rb", "bin", "run", "appimage", "exe"};

// The extension of a file's name, in lower case: what follows its last dot when that holds a
// letter ("notes.pdf"), else nothing ("python3.11", ".profile", "tool"). Dots and blanks at the
// end, which Windows drops from a name, do not hide it: "report.pdf." is a document's name, and a
// link so named to a script was taken for a name without extension and ran it.
std::string Extension(const std::string& file) {
  const size_t slash = file.rfind('/');
  std::string leaf = slash == std::string::npos ? file : file.substr(slash + 1);
  while (!leaf.empty() && (leaf.back() == '.' || leaf.back() == ' ')) leaf.pop_back();
  const size_t dot = leaf.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::string();
  std::string extension = leaf.substr(dot + 1);
  bool letter = false;
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    letter = letter || (c >= 'a' && c <= 'z');
  }
  return letter ? extension : std::string();
}

// The last component of a path.
std::string Leaf(const std::string& file) {
  const size_t slash = file.rfind('/');
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

// What a name alone says: a program's extension, or a document's (any other extension). A name
// without one says neither.
bool NameSaysProgram(const std::string& file) {
  const std::string extension = Extension(file);
  return !extension.empty() &&
         std::find(std::begin(kProgramExtensions), std::end(kProgramExtensions), extension) != std::end(kProgramExtensions);
}
bool NameSaysDocument(const std::string& file) { return !Extension(file).empty() && !NameSaysProgram(file); }

// Whether the regular file is a program to start: executable for this user, a program by its
// bytes (an ELF image, or a script's "#!") and by its name (no extension, or a program's).
// Anything else is a document, never run for its execute bits.
bool IsProgram(const std::string& file) {
  if (::access(file.c_str(), X_OK) != 0) return false;
  const std::string extension = Extension(file);
  if (!extension.empty() && std::find(std::begin(kProgramExtensions), std::end(kProgramExtensions), extension) ==
                                std::end(kProgramExtensions))
    return false;
  // Never waits: a pipe put under the name meanwhile is no regular file.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  char start[4] = {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const ssize_t got = regular ? ::read(fd, start, sizeof start) : -1;
  ::close(fd);
  return (got == 4 && std::memcmp(start, "\x7f" "ELF", 4) == 0) || (got >= 2 && start[0] == '#' && start[1] == '!');
}

// The shell's number for a program that could not be started.
int StartFailure(uint32_t error) {
  switch (error) {
    case err::FileNotFound: return kSeErrFileNotFound;
    case err::PathNotFound: return kSeErrPathNotFound;
    case err::BadExeFormat: return kSeErrBadFormat;
    case err::NotEnoughMemory: return kSeErrOutOfMemory;
    default: return kSeErrAccessDenied;
  }
}

// Whether the desktop has a program of its choice for the file, as xdg-open finds it: the
// file's type (xdg-mime query filetype), then that type's default program. nullopt when the
// desktop cannot say (no xdg-mime, or a query that fails): xdg-open then decides alone.
std::optional<bool> DesktopHasProgramFor(const std::string& file) {
  const std::optional<std::string> type = QueryOutput({"xdg-mime", "query", "filetype", file});
  if (!type || type->empty()) return std::nullopt;
  const std::optional<std::string> program = QueryOutput({"xdg-mime", "query", "default", *type});
  if (!program) return std::nullopt;
  return !program->empty();
}

// The shell's number for how xdg-open ended, or success while it still runs after the bound
// (it has handed the file to a program that is still open).
int OpenerResult(Process& opener) {
  if (WaitForObject(&opener, kShellOpenerVerdictMs) != kWaitObject0) return kShellOpenSuccess;
  switch (opener.ExitCode()) {
    case 0: return kShellOpenSuccess;
    case 2: return kSeErrFileNotFound;
    case 3: return kSeErrNoAssociation;
    default: return kSeErrAssocIncomplete;
  }
}

// The file a name leads to, as an absolute path: through links, their last target's, whose name
// tells what the file is (a link named "notes" to a "#!" notes.pdf leads to a document); the
// desktop's tools get it whole, so that a name starting with "-" is never taken for an option.
std::string FileLedTo(const std::string& file) {
  if (char* real = ::realpath(file.c_str(), nullptr)) {
    std::string path = real;
    std::free(real);
    return path;
  }
  if (file.front() == '/') return file;
  char* folder = ::getcwd(nullptr, 0);
  const std::string path = folder ? std::string(folder) + "/" + file : "./" + file;
  std::free(folder);
  return path;
}

}  // namespace

int ShellOpen(const std::string& file, const std::vector<std::string>& arguments) {
  if (file.empty()) return kSeErrFileNotFound;
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) {
    const auto slash = file.rfind('/');
    struct stat folder {};
    if (slash != std::string::npos && slash > 0 && ::stat(file.substr(0, slash).c_str(), &folder) != 0)
      return kSeErrPathNotFound;
    return kSeErrFileNotFound;
  }
  const std::string target = FileLedTo(file);
  const bool program = S_ISREG(st.st_mode) && IsProgram(target);
  // A link's own name counts as well as its target's: a link named like a document ("readme.pdf")
  // to an executable script had the target's name decide and was run. A program is started only
  // when the name given does not call it a document; a file goes to the desktop only when
  // neither name calls it a program. Names that disagree are refused.
  const bool renamed = Leaf(file) != Leaf(target);
  if (program && renamed && NameSaysDocument(file)) return kSeErrAccessDenied;
  if (!program && renamed && NameSaysProgram(file)) return kSeErrAccessDenied;
  if (program) {
    // A program: a name without a folder would be looked for on PATH, so it gets "./". It
    // starts under the name it was given (a program may tell by that how it was called).
    const std::string program = file.find('/') == std::string::npos ? "./" + file : file;
    const std::string line = JoinCommandLine(program, arguments);
    if (line.empty()) return kSeErrFileNotFound;
    return Process::Start(line, {}) ? kShellOpenSuccess : StartFailure(GetLastError());
  }
  if (::access(target.c_str(), R_OK) != 0) return kSeErrAccessDenied;
  // A file whose type has no program is refused before xdg-open runs: its own verdict comes
  // late on a busy machine, after the bound below has taken it for success.
  if (DesktopHasProgramFor(target) == false) return kSeErrNoAssociation;
  std::unique_ptr<Process> opener = Process::Start(JoinCommandLine("xdg-open", {target}), {});
  return opener ? OpenerResult(*opener) : kSeErrNoAssociation;
}

}  // namespace platform
