// Runs a read of a FIFO that must not wait for a writer, with a generous outer limit: should
// the read block after all, a writer opens and closes the FIFO (the read then meets its end and
// returns) and the run reports that it blocked, so a fault fails the test instead of hanging it.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

namespace vistrel_test {

// True when read returned on its own within the limit.
inline bool ReturnsWithoutAWriter(const std::string& fifo, const std::function<void()>& read) {
  auto running = std::async(std::launch::async, read);
  if (running.wait_for(std::chrono::seconds(120)) == std::future_status::ready) {
    running.get();
    return true;
  }
  // A blocked reader counts as one, so a writer's open without waiting succeeds and wakes it.
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (writer >= 0) ::close(writer);
  running.get();
  return false;
}

}  // namespace vistrel_test
