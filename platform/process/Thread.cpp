/*
 * Runs a callable on a detached std::thread behind a handle that can hold it back, resume it and
 * wait for its end. Handle and thread share one State, so either may go first. The new thread
 * reports its id, waits for go or cancelled, runs the body unless cancelled, stores the exit code
 * and then writes the eventfd that waits poll.
 */
#include "platform/process/Thread.h"

#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/core/LastError.h"

namespace platform {

struct Thread::State {
  std::function<uint32_t()> body;
  std::mutex mutex;
  std::condition_variable cv;
  bool go = false;
  bool cancelled = false;
  uint32_t tid = 0;
  std::atomic<uint32_t> exitCode{kStillActive};
  int done = -1;  // eventfd, signalled when the thread has ended

  ~State() {
    if (done >= 0) ::close(done);
  }
};

std::unique_ptr<Thread> Thread::Create(std::function<uint32_t()> body, bool suspended) {
  auto state = std::make_shared<State>();
  state->body = std::move(body);
  state->go = !suspended;
  state->done = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (state->done < 0) {
    SetLastErrorFromErrno();
    return nullptr;
  }
  try {
    std::thread([state] {
      {
        std::unique_lock<std::mutex> lock(state->mutex);
        state->tid = static_cast<uint32_t>(::gettid());
        state->cv.notify_all();
        state->cv.wait(lock, [&] { return state->go || state->cancelled; });
      }
      uint32_t code = 0;
      // Read without the mutex: the destructor sets cancelled only while go is false, so the flag
      // no longer changes once the wait above has ended.
      if (!state->cancelled) code = state->body();
      // Frees what the body captured before the end is signalled; a handle may keep State alive
      // long after.
      state->body = nullptr;
      // Published before the eventfd: the waiter's TryAcquire takes it, and with it every write
      // of the body (the eventfd orders nothing in the C++ memory model).
      state->exitCode.store(code, std::memory_order_release);
      const uint64_t one = 1;
      (void)::write(state->done, &one, sizeof one);
    }).detach();
  } catch (const std::system_error& e) {
    SetLastError(err::NotEnoughMemory);
    return nullptr;
  }
  std::unique_lock<std::mutex> lock(state->mutex);
  // Id() reads tid without the lock, so no handle is returned before it is stored.
  state->cv.wait(lock, [&] { return state->tid != 0; });
  return std::unique_ptr<Thread>(new Thread(state));
}

Thread::~Thread() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (!state_->go) {
    state_->cancelled = true;
    state_->cv.notify_all();
  }
}

uint32_t Thread::Id() const { return state_->tid; }

int32_t Thread::Resume() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (state_->go) return 0;
  state_->go = true;
  state_->cv.notify_all();
  return 1;
}

uint32_t Thread::ExitCode() const { return state_->exitCode.load(); }

int Thread::PollFd() const { return state_->done; }

// Nothing drains the eventfd, so later waits on an ended thread succeed too.
bool Thread::TryAcquire() {
  static_cast<void>(state_->exitCode.load(std::memory_order_acquire));
  return true;
}

uint32_t ProcessorsForThisProcess() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<uint32_t>(count);
  }
  // hardware_concurrency() may return 0, hence the floor of 1.
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace platform
