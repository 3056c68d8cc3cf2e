#include "platform/process/ProcessSnapshot.h"

#include <dirent.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <sstream>

#include "platform/core/LastError.h"
#include "platform/process/Process.h"

namespace platform {

namespace {

// Fields of /proc/<pid>/stat after the command name, which may hold blanks and parentheses:
// fields[0] is field 3 (the state).
bool StatFields(uint32_t pid, std::vector<std::string>& fields) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return false;
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream rest(stat.substr(close + 1));
  fields.clear();
  for (std::string f; rest >> f;) fields.push_back(f);
  // A zombie (Z) or dead (X) process has ended; only its parent has not reaped it yet. The
  // Windows snapshot lists no ended process either.
  return fields.size() >= 20 && fields[0] != "Z" && fields[0] != "X";
}

bool SameName(const std::string& a, const std::string& b, NameCase nameCase) {
  if (nameCase == NameCase::Exact || a.size() != b.size()) return a == b;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

uint64_t BootTimeSeconds() {
  std::ifstream in("/proc/stat");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("btime ", 0) == 0) return std::stoull(line.substr(6));
  return 0;
}

}  // namespace

std::vector<ProcessEntry> ProcessSnapshot() {
  std::vector<ProcessEntry> entries;
  DIR* dir = ::opendir("/proc");
  if (!dir) {
    SetLastErrorFromErrno();
    return entries;
  }
  std::vector<std::string> fields;
  while (dirent* d = ::readdir(dir)) {
    if (!std::isdigit(static_cast<unsigned char>(d->d_name[0]))) continue;
    const auto pid = static_cast<uint32_t>(std::stoul(d->d_name));
    if (!StatFields(pid, fields)) continue;  // ended meanwhile
    entries.push_back({pid, static_cast<uint32_t>(std::stoul(fields[1])), ProcessExecutableName(pid)});
  }
  ::closedir(dir);
  return entries;
}

std::optional<std::vector<int32_t>> CountRunningProcesses(const std::vector<std::string>& paths, NameCase nameCase) {
  std::vector<std::string> names;
  for (const std::string& path : paths) names.push_back(path.substr(path.find_last_of('/') + 1));
  const std::vector<ProcessEntry> processes = ProcessSnapshot();
  // This process runs, so a snapshot without it is one that could not be taken.
  if (processes.empty()) return std::nullopt;
  std::vector<int32_t> counts(names.size(), 0);
  for (const ProcessEntry& entry : processes)
    for (size_t i = 0; i < names.size(); ++i)
      if (SameName(entry.exeName, names[i], nameCase)) ++counts[i];
  return counts;
}

bool ProcessCreationTime(uint32_t pid, uint64_t& fileTime) {
  std::vector<std::string> fields;
  const uint64_t boot = BootTimeSeconds();
  if (pid == 0 || !StatFields(pid, fields) || boot == 0) {
    SetLastError(err::InvalidParameter);
    return false;
  }
  const uint64_t ticks = std::stoull(fields[19]);  // field 22: start time in clock ticks
  const uint64_t perSecond = static_cast<uint64_t>(::sysconf(_SC_CLK_TCK));
  constexpr uint64_t k1601To1970 = 11644473600ull;
  fileTime = (boot + k1601To1970 + ticks / perSecond) * 10000000ull + (ticks % perSecond) * (10000000ull / perSecond);
  return true;
}

}  // namespace platform
