#include "platform/windows/WindowRegistry.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/core/LastError.h"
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

// What a look at a window's entry found. A look that failed for want of descriptors or memory
// tells nothing: the window is neither taken for gone nor its entry removed.
enum class Look { Live, Gone, CannotTell };

Look ReadEntry(const std::string& path, Entry& e) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? Look::Gone : Look::CannotTell;
  if (!S_ISREG(st.st_mode)) return Look::Gone;  // never through a link
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) return errno == ENOENT ? Look::Gone : Look::CannotTell;
  if (!(in >> e.pid >> e.startTime)) return Look::Gone;
  in.get();  // the line end
  std::getline(in, e.title, '\0');
  return Look::Live;
}

Look OwnerLook(const Entry& e) {
  if (e.pid == 0) return Look::Gone;
  uint64_t created = 0;
  if (ProcessCreationTime(e.pid, created)) return created == e.startTime ? Look::Live : Look::Gone;
  return GetLastError() == err::InvalidParameter ? Look::Gone : Look::CannotTell;
}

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
  const Look entry = ReadEntry(EntryPath(window), e);
  if (entry != Look::Live) return entry == Look::CannotTell;
  return static_cast<uint64_t>(window) >> 32 == e.pid && OwnerLook(e) != Look::Gone;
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
    if (ReadEntry(path, e) != Look::Live) continue;
    if (OwnerLook(e) == Look::Gone) {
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
