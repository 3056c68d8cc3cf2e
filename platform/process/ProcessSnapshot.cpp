#include "platform/process/ProcessSnapshot.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

#include "platform/core/LastError.h"
#include "platform/process/Process.h"
#include "platform/text/CForm.h"

namespace platform {

namespace {

// What the processes' list needs of /proc/<pid>/stat: the state (field 3), the parent (field 4)
// and the start time in clock ticks (field 22). Read with one read() and parsed in place: a
// snapshot reads one such file per process of the machine, on the GUI thread of a start.
struct StatFields {
  char state = 0;
  uint32_t parent = 0;
  uint64_t startTicks = 0;
};

// False when the process has ended: gone, or a zombie (Z) or dead (X) one that only its parent
// has not reaped yet (the Windows snapshot lists no ended process either).
// errno tells why: ENOENT or ESRCH when it has ended, another value when it could not be
// looked at now (no descriptor or memory left).
bool ReadStat(uint32_t pid, StatFields& out) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%u/stat", pid);
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[4096];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  const int readError = errno;
  ::close(fd);
  if (n < 0) errno = readError;
  if (n == 0) errno = ESRCH;
  if (n <= 0) return false;
  text[n] = '\0';
  errno = ESRCH;  // every refusal below is of a process that has ended
  // The command name may hold blanks and parentheses: the fields follow the last ')'.
  const char* at = std::strrchr(text, ')');
  if (at == nullptr) return false;
  ++at;
  int field = 2;  // the field just read: the command name
  while (*at != '\0') {
    while (*at == ' ') ++at;
    if (*at == '\0' || *at == '\n') break;
    const char* end = at;
    while (*end != '\0' && *end != ' ' && *end != '\n') ++end;
    ++field;
    if (field == 3) out.state = *at;
    else if (field == 4) out.parent = uint32_t(std::strtoul(at, nullptr, 10));
    else if (field == 22) out.startTicks = std::strtoull(at, nullptr, 10);
    at = end;
  }
  return field >= 22 && out.state != 'Z' && out.state != 'X';
}

bool SameName(const std::string& a, const std::string& b, NameCase nameCase) {
  if (nameCase == NameCase::Exact || a.size() != b.size()) return a == b;
  return SameAsciiText(a, b);
}

// Calls visit(pid) for every process listed in /proc; false, with the last error set, when the
// list cannot be read.
template <typename Visit>
bool ForEachProcessId(Visit visit) {
  DIR* dir = ::opendir("/proc");
  if (!dir) {
    SetLastErrorFromErrno();
    return false;
  }
  while (dirent* d = ::readdir(dir))
    if (std::isdigit(static_cast<unsigned char>(d->d_name[0])))
      visit(static_cast<uint32_t>(std::strtoul(d->d_name, nullptr, 10)));
  ::closedir(dir);
  return true;
}


uint64_t BootTimeSeconds() {
  std::ifstream in("/proc/stat");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("btime ", 0) == 0) return std::stoull(line.substr(6)) + static_cast<uint64_t>(BootTimeShift().load());
  return 0;
}

bool CannotLookNow(int e) { return e == EMFILE || e == ENFILE || e == ENOMEM || e == EAGAIN || e == EINTR; }

// The last error of a look at a process that failed: one that failed for want of descriptors or
// memory says nothing about the process.
void SetLookError(uint32_t pid) {
  const int e = errno;
  SetLastError(pid != 0 && CannotLookNow(e) ? ErrorFromErrno(e) : err::InvalidParameter);
}

// The kernel's boot id, kept once read; "" on a system without one. False, with errno, while it
// cannot be read for want of a descriptor or memory.
bool BootId(std::string& id) {
  static std::mutex lock;
  static const std::string* known = nullptr;  // never destroyed: asked while the program ends
  std::lock_guard<std::mutex> hold(lock);
  if (known == nullptr) {
    char text[64];
    ssize_t n = -1;
    const int fd = ::open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      do n = ::read(fd, text, sizeof text);
      while (n < 0 && errno == EINTR);
      const int readError = errno;
      ::close(fd);
      errno = readError;
    }
    if (n < 0 && CannotLookNow(errno)) return false;
    std::string value;
    for (ssize_t i = 0; i < n && (std::isxdigit(static_cast<unsigned char>(text[i])) || text[i] == '-'); ++i)
      value += text[i];
    known = new std::string(value);
  }
  id = *known;
  return true;
}

}  // namespace

std::vector<ProcessEntry> ProcessSnapshot() {
  std::vector<ProcessEntry> entries;
  ForEachProcessId([&](uint32_t pid) {
    StatFields stat;
    if (!ReadStat(pid, stat)) return;  // ended meanwhile
    entries.push_back({pid, stat.parent, ProcessExecutableName(pid)});
  });
  return entries;
}

std::optional<std::vector<int32_t>> CountRunningProcesses(const std::vector<std::string>& paths, NameCase nameCase) {
  std::vector<std::string> names;
  for (const std::string& path : paths) names.push_back(path.substr(path.find_last_of('/') + 1));
  // A process's state is read only when its name is one of those counted.
  std::vector<int32_t> counts(names.size(), 0);
  bool any = false;
  const bool listed = ForEachProcessId([&](uint32_t pid) {
    const std::string name = ProcessExecutableName(pid);
    if (name.empty()) return;  // ended meanwhile
    any = true;
    StatFields stat;
    bool running = false, asked = false;
    for (size_t i = 0; i < names.size(); ++i) {
      if (!SameName(name, names[i], nameCase)) continue;
      if (!asked) running = ReadStat(pid, stat), asked = true;
      if (running) ++counts[i];
    }
  });
  // This process runs, so a look without any process is one that could not be taken.
  if (!listed || !any) return std::nullopt;
  return counts;
}

bool ProcessCreationTime(uint32_t pid, uint64_t& fileTime) {
  StatFields stat;
  errno = 0;
  const uint64_t boot = BootTimeSeconds();
  if (pid == 0 || boot == 0 || !ReadStat(pid, stat)) {
    SetLookError(pid);
    return false;
  }
  const uint64_t ticks = stat.startTicks;
  const uint64_t perSecond = static_cast<uint64_t>(::sysconf(_SC_CLK_TCK));
  constexpr uint64_t k1601To1970 = 11644473600ull;
  fileTime = (boot + k1601To1970 + ticks / perSecond) * 10000000ull + (ticks % perSecond) * (10000000ull / perSecond);
  return true;
}

bool ProcessStartSinceBoot(uint32_t pid, StartSinceBoot& start) {
  StatFields stat;
  std::string boot;
  errno = 0;
  if (pid == 0 || !BootId(boot) || !ReadStat(pid, stat)) {
    SetLookError(pid);
    return false;
  }
  if (boot.empty()) {
    SetLastError(err::NotSupported);
    return false;
  }
  start = {boot, stat.startTicks};
  return true;
}

std::string StartSinceBootText(const StartSinceBoot& start) { return start.bootId + ' ' + std::to_string(start.ticks); }

bool ParseStartSinceBoot(std::string_view text, StartSinceBoot& start) {
  constexpr size_t kMaxBootId = 64, kMaxDigits = 20;
  const size_t blank = text.find(' ');
  if (blank == 0 || blank == std::string_view::npos || blank > kMaxBootId) return false;
  const std::string_view id = text.substr(0, blank), digits = text.substr(blank + 1);
  for (const char c : id)
    if (!std::isxdigit(static_cast<unsigned char>(c)) && c != '-') return false;
  if (digits.empty() || digits.size() > kMaxDigits) return false;
  uint64_t ticks = 0;
  for (const char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (ticks > (UINT64_MAX - digit) / 10) return false;
    ticks = ticks * 10 + digit;
  }
  start = {std::string(id), ticks};
  return true;
}

std::atomic<int64_t>& BootTimeShift() {
  static std::atomic<int64_t> seconds{0};
  return seconds;
}

bool MayStillRun(uint32_t pid, uint64_t created) {
  uint64_t now = 0;
  if (ProcessCreationTime(pid, now)) return now == created;
  return GetLastError() != err::InvalidParameter;
}

bool MayStillRun(uint32_t pid, uint64_t created, const StartSinceBoot& start) {
  if (!start.bootId.empty()) {
    StartSinceBoot now;
    if (ProcessStartSinceBoot(pid, now)) return now.bootId == start.bootId && now.ticks == start.ticks;
    if (GetLastError() != err::NotSupported) return GetLastError() != err::InvalidParameter;
  }
  return MayStillRun(pid, created);
}

}  // namespace platform
