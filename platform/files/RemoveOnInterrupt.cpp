#include "platform/files/RemoveOnInterrupt.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

// Enough for a batch of temporaries that a writer publishes together. Most paths are short:
// they take the short slots, so a batch touches a few hundred KiB instead of a page each;
// a longer path takes one of the long slots. The states are kept apart from the paths, so
// that looking for a free slot touches only the states.
constexpr int kShortSlots = 2048;
constexpr int kLongSlots = 64;
constexpr int kSlots = kShortSlots + kLongSlots;
constexpr std::size_t kShortPath = 256;
enum State : int { kFree = 0, kFilling = 1, kKept = 2, kRemoving = 3 };

std::atomic<int> gStates[kSlots];
char gShortPaths[kShortSlots][kShortPath];
char gLongPaths[kLongSlots][PATH_MAX];

char* PathOf(int slot) { return slot < kShortSlots ? gShortPaths[slot] : gLongPaths[slot - kShortSlots]; }

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Only async-signal-safe calls: unlink, then the default action of the signal, raised again.
// Each slot is taken before its file is removed, so that a writer on another thread, which
// lets go of the slot before it moves anything else to that name (an old file a swap keeps
// there), either sees it taken and moves nothing, or has let go of it first and the file stays.
void OnInterrupt(int signal) {
  for (int i = 0; i < kSlots; ++i) {
    int expected = kKept;
    if (gStates[i].compare_exchange_strong(expected, kRemoving, std::memory_order_acq_rel)) ::unlink(PathOf(i));
  }
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  ::raise(signal);
}

void InstallOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const int signal : kSignals) {
      struct sigaction current {};
      if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
      struct sigaction action {};
      action.sa_handler = OnInterrupt;
      sigemptyset(&action.sa_mask);
      ::sigaction(signal, &action, nullptr);
    }
  });
}

}  // namespace

int RemoveOnInterrupt(const std::string& path) {
  if (path.empty() || path.size() >= PATH_MAX) return -1;
  InstallOnce();
  for (int i = path.size() < kShortPath ? 0 : kShortSlots; i < kSlots; ++i) {
    int expected = kFree;
    if (!gStates[i].compare_exchange_strong(expected, kFilling, std::memory_order_acq_rel)) continue;
    std::memcpy(PathOf(i), path.c_str(), path.size() + 1);
    gStates[i].store(kKept, std::memory_order_release);
    return i;
  }
  return -1;
}

bool KeepOnInterrupt(int slot) {
  if (slot < 0 || slot >= kSlots) return true;
  int expected = kKept;
  if (gStates[slot].compare_exchange_strong(expected, kFree, std::memory_order_acq_rel)) return true;
  // Taken by the handler: the process is ending, and the slot stays out of use.
  return expected != kRemoving;
}

}  // namespace platform
