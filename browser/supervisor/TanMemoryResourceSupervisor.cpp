/*
 * Measures memory load and GDI use on a thread of its own and, while either is too high, has
 * another thread run a handler and waits for it. Execute stores the load in Shared, Synchronize
 * marks a call as pending and posts a message, and the window's procedure answers with
 * CallHandler, which reads the load, runs OnOverload and signals the end. The lock in Shared
 * guards that exchange, and its one condition variable serves both the wait for the handler and
 * the sleep between passes. StartMemorySupervisor sets OnOverload before Resume, so the first pass
 * already finds the handler.
 */
#include "browser/supervisor/TanMemoryResourceSupervisor.h"

#include <chrono>
#include <filesystem>

#include "platform/core/Clock.h"
#include "platform/core/SystemStatus.h"
#include "platform/vcl/TIniFile.h"
#include "platform/windows/Messages.h"
#include "platform/windows/Window.h"

namespace ORN_browser {
namespace {
constexpr uint32_t kWmSynchronize = 0x8000 + 0x0C51;
}

struct TanMemoryResourceSupervisor::Shared {
  std::mutex lock;
  std::condition_variable wake;
  bool terminated = false;
  // True from the post until CallHandler takes the call or Stop withdraws it; a message that
  // arrives after that finds false and does nothing.
  bool callPending = false;
  bool callDone = false;
  int load = 0;
};

TanMemoryResourceSupervisor::TanMemoryResourceSupervisor(bool createSuspended, int limit, int delay)
    : limit_(limit), delay_(delay), shared_(std::make_shared<Shared>()) {
  window_ = std::make_unique<platform::Window>([this](uint32_t message, platform::WParam, platform::LParam) -> platform::LResult {
    if (message == kWmSynchronize) CallHandler();
    return 0;
  });
  if (!createSuspended) Resume();
}

TanMemoryResourceSupervisor::~TanMemoryResourceSupervisor() { Stop(); }

void TanMemoryResourceSupervisor::Resume() {
  // resumed_ stays true after Stop, so a stopped supervisor cannot be started again.
  if (resumed_) return;
  resumed_ = true;
  thread_ = std::thread([this] { Execute(); });
}

void TanMemoryResourceSupervisor::Stop() {
  {
    std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->terminated = true;
    shared_->callPending = false;
  }
  shared_->wake.notify_all();
  if (thread_.joinable()) thread_.join();
}

int TanMemoryResourceSupervisor::ComputeLoad() {
  const platform::MemoryStatus status = platform::GlobalMemoryStatus();
  const double total = double(status.TotalPhys) + double(status.TotalPageFile);
  const double available = double(status.AvailPhys) + double(status.AvailPageFile);
  if (total <= 0) return 0;
  // The cast cuts the fraction: 3000 available of 8000 gives 62.5 and so 62, which a limit of 62
  // does not count as over.
  return static_cast<int>((total - available) / total * 100.0);
}

void TanMemoryResourceSupervisor::Execute() {
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(shared_->lock);
      if (shared_->terminated) return;
    }
    const int load = ComputeLoad();
    {
      std::lock_guard<std::mutex> guard(shared_->lock);
      shared_->load = load;
    }
    const bool over = load > limit_ || platform::GdiObjectCount() > kGdiLimit;
    if (over) {
      // Under pressure the handler is called again after every pass, one stack a call.
      if (!Synchronize() || !SleepFor(0)) return;
    } else if (!SleepFor(delay_)) {
      return;
    }
  }
}

bool TanMemoryResourceSupervisor::Synchronize() {
  std::unique_lock<std::mutex> guard(shared_->lock);
  if (shared_->terminated) return false;
  shared_->callPending = true;
  shared_->callDone = false;
  // Posted with the lock held, so CallHandler cannot look at the flags before the wait below
  // releases it. A failed post returns true, and the loop in Execute goes on.
  if (!platform::PostMessage(window_->Handle(), kWmSynchronize, 0, 0)) {
    shared_->callPending = false;
    return true;
  }
  shared_->wake.wait(guard, [&] { return shared_->callDone || shared_->terminated; });
  return !shared_->terminated;
}

void TanMemoryResourceSupervisor::CallHandler() {
  int load = 0;
  {
    std::lock_guard<std::mutex> guard(shared_->lock);
    if (!shared_->callPending || shared_->terminated) return;
    shared_->callPending = false;
    load = shared_->load;
  }
  // Runs outside the lock, which is not recursive, so the handler may itself call Stop.
  if (OnOverload) OnOverload(limit_, load);
  {
    std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->callDone = true;
  }
  shared_->wake.notify_all();
}

bool TanMemoryResourceSupervisor::SleepFor(int ms) {
  if (ms <= 0) {
    platform::Sleep(0);
  } else {
    std::unique_lock<std::mutex> guard(shared_->lock);
    // Only termination ends this wait early; a notification from CallHandler leaves the predicate
    // false.
    shared_->wake.wait_for(guard, std::chrono::milliseconds(ms), [&] { return shared_->terminated; });
  }
  std::lock_guard<std::mutex> guard(shared_->lock);
  return !shared_->terminated;
}

std::unique_ptr<TanMemoryResourceSupervisor> StartMemorySupervisor(const std::string& programPath,
                                                                   TanMemoryResourceSupervisor::TOverloadHandler handler) {
  if (programPath.size() < 3) return nullptr;
  const std::string iniPath = programPath.substr(0, programPath.size() - 3) + "ini";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(iniPath, ec)) return nullptr;
  TIniFile ini(iniPath);
  const int delay = ini.ReadInteger("MEMORY SUPERVISOR", "Delay", TanMemoryResourceSupervisor::kDefaultDelayMs);
  const int limit = ini.ReadInteger("MEMORY SUPERVISOR", "Limit", TanMemoryResourceSupervisor::kDefaultLimit);
  if (limit < 0 || limit > 99) return nullptr;
  std::unique_ptr<TanMemoryResourceSupervisor> supervisor;
  try {
    supervisor = std::make_unique<TanMemoryResourceSupervisor>(true, limit, delay);
  } catch (...) {
    return nullptr;
  }
  supervisor->OnOverload = std::move(handler);
  try {
    supervisor->Resume();
  } catch (...) {
  }
  return supervisor;
}

}  // namespace ORN_browser
