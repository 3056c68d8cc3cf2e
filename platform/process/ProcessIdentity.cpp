#include "platform/process/ProcessIdentity.h"

#include <sys/stat.h>

#include "platform/core/LastError.h"
#include "platform/process/Process.h"

namespace platform {

namespace {

// The next line of `text` from `at` (without its line end), `at` moved past it; false at the end.
bool NextLine(std::string_view text, size_t& at, std::string_view& line) {
  if (at >= text.size()) return false;
  const size_t end = text.find('\n', at);
  line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
  at = end == std::string_view::npos ? text.size() : end + 1;
  return true;
}

bool Digits(std::string_view text, size_t maxDigits, uint64_t& value) {
  if (text.empty() || text.size() > maxDigits) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

constexpr std::string_view kPidNamespaceWord = "pidns ";

}  // namespace

uint64_t PidNamespaceOf(const std::string& process) {
  struct stat st {};
  return ::stat(("/proc/" + process + "/ns/pid").c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_ino) : 0;
}

std::string PidNamespaceText(uint64_t pidNamespace) { return std::string(kPidNamespaceWord) + std::to_string(pidNamespace); }

bool ParsePidNamespace(std::string_view text, uint64_t& pidNamespace) {
  if (!text.starts_with(kPidNamespaceWord)) return false;
  const std::string_view digits = text.substr(kPidNamespaceWord.size());
  if (digits.empty() || digits.size() > 20) return false;
  uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    const auto digit = static_cast<uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  if (value == 0) return false;
  pidNamespace = value;
  return true;
}

bool ProcessIdentity::Of(uint32_t pid, ProcessIdentity& identity) {
  ProcessIdentity found;
  found.Pid = pid;
  if (!ProcessCreationTime(pid, found.Created)) return false;
  if (!ProcessStartSinceBoot(pid, found.Start)) {
    // No boot id on this system: the creation time alone tells the process.
    if (GetLastError() != err::NotSupported) return false;
    found.Start = {};
  }
  found.PidNamespace = PidNamespaceOf(std::to_string(pid));
  identity = found;
  SetLastError(err::Success);
  return true;
}

bool ProcessIdentity::Current(ProcessIdentity& identity) { return Of(CurrentProcessId(), identity); }

bool ProcessIdentity::MayStillRun() const {
  if (Pid == 0) return false;
  // The id names a process only in its own namespace: from another one (or where this one
  // cannot be told) it proves nothing ended.
  if (PidNamespace != 0 && PidNamespaceOf("self") != PidNamespace) return true;
  return platform::MayStillRun(Pid, Created, Start);
}

std::string ProcessIdentity::Lines() const {
  std::string text = std::to_string(Pid) + "\n" + std::to_string(Created);
  if (!Start.bootId.empty()) text += "\n" + StartSinceBootText(Start);
  if (PidNamespace != 0) text += "\n" + PidNamespaceText(PidNamespace);
  return text;
}

bool ProcessIdentity::FromLines(std::string_view text, ProcessIdentity& identity) {
  size_t at = 0;
  std::string_view pid, created, start;
  uint64_t pidValue = 0, createdValue = 0;
  if (!NextLine(text, at, pid) || !NextLine(text, at, created) || !Digits(pid, 10, pidValue) ||
      pidValue > UINT32_MAX || !Digits(created, 19, createdValue))
    return false;
  ProcessIdentity read;
  read.Pid = static_cast<uint32_t>(pidValue);
  read.Created = createdValue;
  if (NextLine(text, at, start) && (!ParseStartSinceBoot(start, read.Start) || NextLine(text, at, start)))
    ParsePidNamespace(start, read.PidNamespace);
  identity = read;
  return true;
}

}  // namespace platform
