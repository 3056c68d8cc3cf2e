#include "base/files/WriterTemporaries.h"

#include <mutex>
#include <map>
#include <vector>

#include "base/files/FolderScan.h"
#include "platform/core/Clock.h"
#include "platform/files/FileOperations.h"
#include "platform/process/Process.h"

namespace ORN_std {

namespace {

constexpr char kSuffix[] = ".part";
constexpr std::size_t kSuffixLength = sizeof kSuffix - 1;

// A folder is looked through again after this long: a long-running program meets the
// leftovers of writers killed since, without a listing per write.
constexpr uint32_t kCleanAgainAfterMs = 60000;

std::mutex gCleanedMutex;
std::map<std::string, uint32_t> gCleaned;  // folder, tick count of its last clean

bool IsNumber(const std::string& text) {
  if (text.empty() || text.size() > 10) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The dot-separated fields of a temporary's name between the leading dot and ".part":
// the target's name (which may hold dots), then one or two numbers. Empty when it is none.
std::vector<std::string> NumbersOf(const std::string& fileName) {
  if (fileName.size() <= 1 + kSuffixLength || fileName[0] != '.') return {};
  if (fileName.compare(fileName.size() - kSuffixLength, kSuffixLength, kSuffix) != 0) return {};
  const std::string middle = fileName.substr(1, fileName.size() - 1 - kSuffixLength);
  std::vector<std::string> numbers;
  std::size_t end = middle.size();
  while (numbers.size() < 2) {
    const std::size_t dot = middle.rfind('.', end == 0 ? 0 : end - 1);
    if (dot == std::string::npos || dot == 0) break;  // the target's name must stay non-empty
    const std::string field = middle.substr(dot + 1, end - dot - 1);
    if (!IsNumber(field)) break;
    numbers.insert(numbers.begin(), field);
    end = dot;
  }
  return numbers;
}

std::string FolderPart(const std::string& target) {
  const std::size_t slash = target.find_last_of('/');
  return slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
}

}  // namespace

std::string WriterTemporaryName(const std::string& target, uint32_t serial) {
  const std::string folder = FolderPart(target);
  const std::string name = target.substr(folder.size());
  // Appended piece by piece: gcc 12 warns (-Wrestrict) about "text" + number inlined.
  const std::string tail = std::string(".")
                               .append(std::to_string(platform::CurrentProcessId()))
                               .append(".")
                               .append(std::to_string(serial))
                               .append(kSuffix);
  // A name near the limit would make the temporary's name too long: a short one of its own.
  if (1 + name.size() + tail.size() > kMaxFileNameLength) return folder + ".vt" + tail;
  return folder + "." + name + tail;
}

bool IsWriterTemporaryName(const std::string& fileName) { return !NumbersOf(fileName).empty(); }

uint32_t WriterTemporaryProcess(const std::string& fileName) {
  const std::vector<std::string> numbers = NumbersOf(fileName);
  // An earlier naming held a single number that was no process id.
  if (numbers.size() != 2) return 0;
  const unsigned long long pid = std::stoull(numbers[0]);
  return pid > 0xFFFFFFFFull ? 0 : static_cast<uint32_t>(pid);
}

int CleanStaleWriterTemporaries(const std::string& folder) {
  std::string resolved;
  if (!platform::FullPath(folder.empty() ? "." : folder, &resolved)) return 0;
  while (resolved.size() > 1 && resolved.back() == '/') resolved.pop_back();
  {
    std::lock_guard<std::mutex> lock(gCleanedMutex);
    const uint32_t now = platform::TickCount();
    const auto [it, first] = gCleaned.emplace(resolved, now);
    if (!first && now - it->second < kCleanAgainAfterMs) return 0;
    it->second = now;
  }
  std::vector<std::string> stale;
  FolderScan::Files(resolved, ".*.part", false, [&](const std::string&, const FolderEntry& entry) {
    const uint32_t pid = WriterTemporaryProcess(entry.name);
    // Only a temporary whose writer is known to have ended: a running writer's stays.
    if (pid != 0 && !platform::ProcessExists(pid)) stale.push_back(entry.name);
  });
  int removed = 0;
  for (const std::string& name : stale)
    if (platform::DeleteFile(resolved + "/" + name)) ++removed;
  return removed;
}

void ForgetCleanedFolders() {
  std::lock_guard<std::mutex> lock(gCleanedMutex);
  gCleaned.clear();
}

}  // namespace ORN_std
