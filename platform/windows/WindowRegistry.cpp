#include "platform/windows/WindowRegistry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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
  // Read with plain calls (no stream): a look made while descriptors run short fails at the open
  // alone, which tells it apart from an entry that is gone.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ELOOP ? Look::Gone : Look::CannotTell;  // never through a link
  struct stat st {};
  char text[4096];
  ssize_t n = -1;
  const bool plain = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (plain) {
    do n = ::read(fd, text, sizeof text - 1);
    while (n < 0 && errno == EINTR);
  }
  const int readError = errno;
  ::close(fd);
  if (!plain) return Look::Gone;
  if (n < 0) return readError == ENOMEM ? Look::CannotTell : Look::Gone;
  text[n] = '\0';
  // "<pid> <start>\n<title>"
  char* at = text;
  char* end = nullptr;
  const unsigned long pid = std::strtoul(at, &end, 10);
  if (end == at || *end != ' ') return Look::Gone;
  at = end + 1;
  const unsigned long long start = std::strtoull(at, &end, 10);
  if (end == at || *end != '\n') return Look::Gone;
  e.pid = static_cast<uint32_t>(pid);
  e.startTime = start;
  e.title.assign(end + 1);  // up to a zero byte, as written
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
