#include "fileset/set/TanHeaderReadAhead.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include "platform/core/SpinningSection.h"

namespace ORN_dicom {

TanHeaderReadAhead::TanHeaderReadAhead(std::vector<std::string> paths, TLoad load, std::size_t threads)
    : FPaths(std::move(paths)), FLoad(std::move(load)), FSlots(FPaths.size()), FReady(FPaths.size()) {
  if (threads == 0) {
    const std::size_t cores = std::thread::hardware_concurrency();
    threads = std::clamp<std::size_t>(cores > 1 ? cores - 1 : 1, 1, 4);
  }
  // A single file has nothing to overlap with: it is read by Take.
  threads = FPaths.size() < 2 ? 0 : std::min(threads, FPaths.size());
  try {
    // Room first: a growth of the vector that failed after some workers started left them
    // joinable in a member destroyed by the throw, which ends the program.
    FWorkers.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) FWorkers.emplace_back(&TanHeaderReadAhead::Run, this);
  } catch (const std::exception&) {
    // No memory or no thread: fewer workers, or none. Take reads what no worker reads.
  }
}

TanHeaderReadAhead::~TanHeaderReadAhead() {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FStopping = true;
  }
  FChanged.notify_all();
  for (std::thread& worker : FWorkers) worker.join();
}

TanHeaderReadAhead::TSlot TanHeaderReadAhead::LoadOne(const std::string& path) const {
  TSlot slot;
  try {
    slot.read.file = std::make_unique<TanDicomFileObject>();
    slot.read.error = FLoad(*slot.read.file, path);
  } catch (...) {
    slot.thrown = std::current_exception();
  }
  if (!slot.read.file && !slot.thrown) slot.thrown = std::make_exception_ptr(std::bad_alloc());
  return slot;
}

void TanHeaderReadAhead::Run() {
  std::unique_lock<std::mutex> lock(FMutex);
  for (;;) {
    ++FWorkersIdle;
    FChanged.wait(lock, [this] {
      return FStopping || !FGivenBack.empty() ||
             (FNextToRead < FPaths.size() && FNextToRead < FNextToTake + kDepth);
    });
    --FWorkersIdle;
    if (FStopping) return;
    if (!FGivenBack.empty()) {
      std::vector<std::unique_ptr<TanDicomFileObject>> freed;
      freed.swap(FGivenBack);
      lock.unlock();
      freed.clear();
      lock.lock();
      continue;
    }
    const std::size_t index = FNextToRead++;
    lock.unlock();
    TSlot slot = LoadOne(FPaths[index]);
    lock.lock();
    if (FSlots[index].readByTaker) {
      lock.unlock();
      slot = TSlot();  // freed outside the lock
      lock.lock();
      continue;
    }
    FSlots[index] = std::move(slot);
    FReady[index].store(true, std::memory_order_release);
  }
}

TanHeaderReadAhead::TanRead TanHeaderReadAhead::Take() {
  std::unique_lock<std::mutex> lock(FMutex);
  const std::size_t index = FNextToTake++;
  // A file no worker has claimed yet (there are none, or all are busy behind) is read here.
  bool readHere = FWorkers.empty() || index >= FNextToRead;
  if (readHere) FNextToRead = std::max(FNextToRead, index + 1);
  if (!readHere && !FReady[index].load(std::memory_order_acquire)) {
    // A worker is reading it: looked for a short while without sleeping, then read here.
    lock.unlock();
    const auto until = std::chrono::steady_clock::now() + kLookFor;
    while (!FReady[index].load(std::memory_order_acquire) && std::chrono::steady_clock::now() < until)
      platform::PauseProcessor();
    lock.lock();
    if (!FReady[index].load(std::memory_order_acquire)) readHere = FSlots[index].readByTaker = true;
  }
  WakeIfRoom();
  TSlot slot;
  if (readHere) {
    lock.unlock();
    slot = LoadOne(FPaths[index]);
  } else {
    slot = std::move(FSlots[index]);
    lock.unlock();
  }
  if (slot.thrown) std::rethrow_exception(slot.thrown);
  return std::move(slot.read);
}

void TanHeaderReadAhead::WakeIfRoom() {
  // The window of kDepth moved on. Idle workers are woken once half of it is free, to read
  // (and free what was given back) several at a time rather than one wake a file.
  if (FWorkersIdle > 0 && (FNextToRead >= FPaths.size() || FNextToTake + kDepth - FNextToRead >= kDepth / 2))
    FChanged.notify_all();
}

void TanHeaderReadAhead::Skip(std::size_t count) {
  std::vector<TSlot> dropped;  // freed outside the lock
  {
    std::lock_guard<std::mutex> lock(FMutex);
    count = std::min(count, FPaths.size() - FNextToTake);
    for (std::size_t i = FNextToTake; i < FNextToTake + count && i < FNextToRead; ++i) {
      if (FReady[i].load(std::memory_order_acquire))
        dropped.push_back(std::move(FSlots[i]));
      else
        FSlots[i].readByTaker = true;  // the worker reading it drops it
    }
    FNextToTake += count;
    FNextToRead = std::max(FNextToRead, FNextToTake);
    WakeIfRoom();
  }
}

void TanHeaderReadAhead::GiveBack(std::unique_ptr<TanDicomFileObject> file) {
  if (!file) return;
  {
    std::lock_guard<std::mutex> lock(FMutex);
    if (FWorkers.empty() || FStopping) return;  // freed here
    // Freed by the next worker that wakes to read; no wake of its own.
    FGivenBack.push_back(std::move(file));
  }
}

}  // namespace ORN_dicom
