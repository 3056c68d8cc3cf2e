#include "platform/windows/WindowRegistry.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/files/SafeFileWrite.h"
#include "platform/process/NamedObjects.h"
#include "platform/process/ProcessSnapshot.h"

namespace platform::window_registry {

namespace {

// Window handles hold their owner's process id, which means something only in its PID
// namespace: the entries of each namespace are apart.
std::string EntryPrefix() { return "win-" + named::NamespaceTag() + "-"; }

std::string EntryPath(WindowHandle window) {
  char name[40];
  std::snprintf(name, sizeof name, "%llx", static_cast<unsigned long long>(window));
  return named::Folder() + "/" + EntryPrefix() + name;
}

struct Entry {
  uint32_t pid = 0;
  uint64_t startTime = 0;
  std::string title;
};

bool ReadEntry(const std::string& path, Entry& e) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;  // never through a link
  std::ifstream in(path, std::ios::binary);
  if (!(in >> e.pid >> e.startTime)) return false;
  in.get();  // the line end
  std::getline(in, e.title, '\0');
  return true;
}

bool OwnerRuns(const Entry& e) { return e.pid != 0 && ProcessStartTime(e.pid) == e.startTime; }

bool SameTitle(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

uint64_t ProcessStartTime(uint32_t pid) {
  uint64_t created = 0;
  return ProcessCreationTime(pid, created) ? created : 0;
}

void Publish(WindowHandle window, const std::string& title) {
  const std::string path = EntryPath(window);
  const uint32_t pid = static_cast<uint32_t>(::getpid());
  WriteFileSafely(path, std::to_string(pid) + ' ' + std::to_string(ProcessStartTime(pid)) + '\n' + title);
}

void Withdraw(WindowHandle window) { ::unlink(EntryPath(window).c_str()); }

bool IsLive(WindowHandle window) {
  Entry e;
  return ReadEntry(EntryPath(window), e) && OwnerRuns(e) &&
         static_cast<uint64_t>(window) >> 32 == e.pid;
}

bool IsPublished(WindowHandle window) { return ::access(EntryPath(window).c_str(), F_OK) == 0; }

WindowHandle FindByTitle(const std::string& title) {
  DIR* dir = ::opendir(named::Folder().c_str());
  if (!dir) return 0;
  WindowHandle found = 0;
  while (dirent* d = ::readdir(dir)) {
    const std::string name = d->d_name;
    if (name.rfind(EntryPrefix(), 0) != 0 || name.ends_with(".new")) continue;
    const std::string path = named::Folder() + "/" + name;
    Entry e;
    if (!ReadEntry(path, e)) continue;
    if (!OwnerRuns(e)) {
      ::unlink(path.c_str());  // left by a process that ended without withdrawing it
      continue;
    }
    if (found == 0 && SameTitle(e.title, title))
      found = static_cast<WindowHandle>(std::stoull(name.substr(EntryPrefix().size()), nullptr, 16));
  }
  ::closedir(dir);
  return found;
}

}  // namespace platform::window_registry
