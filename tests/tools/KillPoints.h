// For the kill tests: a seed that replays a run, the number of rounds (raised by the long sweep),
// and kill points taken from what the writer does: the operations it makes in the folders it
// writes (entries made, written, renamed, removed, their attributes set), seen through inotify,
// so that where a kill lands does not depend on the machine's speed.
#pragma once

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "tests/tools/Eventually.h"

namespace vistrel_tests {

// VISTREL_KILL_SEED when set, else `fallback`; printed, so that a failing run can be replayed.
inline uint32_t KillSeed(uint32_t fallback) {
  const char* text = std::getenv("VISTREL_KILL_SEED");
  const uint32_t seed = text && *text ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : fallback;
  std::printf("kill seed %u (replay with VISTREL_KILL_SEED=%u)\n", seed, seed);
  std::fflush(stdout);
  return seed;
}

// Points XDG_STATE_HOME at a fresh folder for as long as it lives, so that the writers' journals
// of this test and of the writers it forks or starts are its own: the clean-up of another test or
// program running at the same time neither holds a journal while this test's clean-up passes it
// by (leaving its temporaries for a moment longer) nor removes temporaries this test counts.
class OwnWriterJournals {
 public:
  OwnWriterJournals() {
    const char* old = std::getenv("XDG_STATE_HOME");
    if (old) old_ = old;
    had_ = old != nullptr;
    std::string pattern = (std::filesystem::temp_directory_path() / "vistrel-state-XXXXXX").string();
    if (::mkdtemp(pattern.data())) folder_ = pattern;
    if (!folder_.empty()) ::setenv("XDG_STATE_HOME", folder_.c_str(), 1);
  }
  ~OwnWriterJournals() {
    if (had_) ::setenv("XDG_STATE_HOME", old_.c_str(), 1);
    else ::unsetenv("XDG_STATE_HOME");
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  OwnWriterJournals(const OwnWriterJournals&) = delete;
  OwnWriterJournals& operator=(const OwnWriterJournals&) = delete;

 private:
  std::string folder_, old_;
  bool had_ = false;
};

// VISTREL_KILL_ROUNDS when set (the long sweep under the ctest label "long"), else `fallback`.
inline int KillRounds(int fallback) {
  const char* text = std::getenv("VISTREL_KILL_ROUNDS");
  const int rounds = text && *text ? std::atoi(text) : 0;
  return rounds > 0 ? rounds : fallback;
}

// Counts the operations made in a few folders from its construction on.
class WriterOperations {
 public:
  explicit WriterOperations(const std::vector<std::filesystem::path>& folders) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    for (const auto& folder : folders)
      if (fd_ >= 0)
        inotify_add_watch(fd_, folder.c_str(),
                          IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE | IN_ATTRIB);
  }
  ~WriterOperations() {
    if (fd_ >= 0) close(fd_);
  }
  WriterOperations(const WriterOperations&) = delete;
  WriterOperations& operator=(const WriterOperations&) = delete;

  // Waits until `count` operations were seen (true), or until `ended` holds with no operation
  // pending (false: the writer finished first). `ended` is asked only while nothing comes.
  bool WaitFor(size_t count, const std::function<bool()>& ended) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitBoundMs);
    while (std::chrono::steady_clock::now() < end) {
      const bool came = Read(50);
      if (seen_ >= count) return true;
      if (!came && ended()) return false;
    }
    return false;
  }
  // Reads what has come so far (waiting up to `ms` for something), and the count.
  size_t Seen(int ms = 0) {
    Read(ms);
    return seen_;
  }

 private:
  // Whether anything came.
  bool Read(int ms) {
    pollfd p{fd_, POLLIN, 0};
    if (fd_ < 0 || poll(&p, 1, ms) <= 0) return false;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;)
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        seen_ += (event->mask & IN_Q_OVERFLOW) == 0;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    return true;
  }

  int fd_ = -1;
  size_t seen_ = 0;
};

}  // namespace vistrel_tests
