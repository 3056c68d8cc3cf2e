#include "platform/windows/WindowRegistry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "platform/core/LastError.h"
#include "platform/files/FileFailure.h"
#include "platform/files/SafeFileWrite.h"
#include "platform/process/NamedObjects.h"
#include "platform/process/ProcessIdentity.h"
#include "platform/text/CForm.h"

namespace platform::window_registry {

namespace {

// Window handles hold their owner's process id, which means something only in its PID
// namespace: the entries of each namespace are apart.
std::string EntryPrefix() { return "win-" + named::NamespaceTag() + "-"; }

struct Entry {
  ProcessIdentity owner;  // no start since boot: an entry of the earlier form, without it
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
  // "<pid> <start>\n<title>\0<boot id> <ticks>": a reader of the earlier form reads the title up
  // to the zero byte and knows nothing of what follows it.
  char* at = text;
  char* end = nullptr;
  const unsigned long pid = std::strtoul(at, &end, 10);
  if (end == at || *end != ' ') return Look::Gone;
  at = end + 1;
  const unsigned long long start = std::strtoull(at, &end, 10);
  if (end == at || *end != '\n') return Look::Gone;
  e.owner.Pid = static_cast<uint32_t>(pid);
  e.owner.Created = start;
  e.title.assign(end + 1);  // up to a zero byte, as written
  // The start since boot counts only from an entry read whole: a cut one could end in a part of
  // its number. It ends at the end of the entry or at another zero byte, before fields a later
  // version may add.
  const char* zero = end + 1 + e.title.size();
  if (zero < text + n && st.st_size == n) {
    const std::string_view rest(zero + 1, static_cast<size_t>(text + n - (zero + 1)));
    ParseStartSinceBoot(rest.substr(0, rest.find('\0')), e.owner.Start);
  }
  return Look::Live;
}

// The owner by its start since boot when the entry holds it (ProcessIdentity): no step of the
// wall clock moves that, while its start time, made from the kernel's boot time, follows every
// step.
bool OwnerMayRun(const Entry& e) { return e.owner.MayStillRun(); }

bool SameTitle(const std::string& a, const std::string& b) { return SameAsciiText(a, b); }

}  // namespace

std::string EntryPath(WindowHandle window) {
  char name[40];
  std::snprintf(name, sizeof name, "%llx", static_cast<unsigned long long>(window));
  return named::Folder() + "/" + EntryPrefix() + name;
}

void Publish(WindowHandle window, const std::string& title) {
  ProcessIdentity owner;
  if (!ProcessIdentity::Current(owner)) owner.Pid = static_cast<uint32_t>(::getpid());
  // The fields of the earlier form stay as they were: a program of that form, run beside this
  // one, takes an entry whose first line it does not know for a gone window.
  std::string text = std::to_string(owner.Pid) + ' ' + std::to_string(owner.Created) + '\n' +
                     title.substr(0, title.find('\0'));
  if (!owner.Start.bootId.empty()) text += '\0' + StartSinceBootText(owner.Start);
  // A new entry is linked in whole under its name, with no named temporary a kill could leave:
  // it needs no writers' journal, so windows are found without a state folder (a read-only
  // home). Only an entry written again (a new title) is replaced through a recorded temporary.
  FileFailure failure;
  if (!WriteFileSafely(EntryPath(window), text, &failure, SafeFileWrite::Existing::NeverReplace) &&
      failure.systemError == EEXIST)
    WriteFileSafely(EntryPath(window), text);
}

void Withdraw(WindowHandle window) { ::unlink(EntryPath(window).c_str()); }

bool IsLive(WindowHandle window) {
  Entry e;
  const Look entry = ReadEntry(EntryPath(window), e);
  if (entry != Look::Live) return entry == Look::CannotTell;
  return static_cast<uint64_t>(window) >> 32 == e.owner.Pid && OwnerMayRun(e);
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
    if (!OwnerMayRun(e)) {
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
