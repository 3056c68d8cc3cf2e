// Jobs handed over in order by one thread, worked on by worker threads of their own, and taken
// back by that thread in the order it gave them: the work (writing an image, drawing an icon)
// overlaps what the giving thread does meanwhile, which still sees every result in its turn.
//
// At most `depth` jobs are held (given and neither taken back nor dropped: waiting, under way or
// worked on and waiting to be taken back), and their weights (bytes, say) stay within the weight
// limit unless a single job alone passes it, so what the giving thread ties up is bounded. A job
// worked on keeps its memory until it is taken back: one that is slow (a flush) holds every later
// one behind it, which must count too. Put therefore makes room itself: it takes the oldest jobs
// back (waiting for their work) and hands each to the giver's `takenBack` until the new one fits.
// The workers take the waiting jobs oldest first. Take gives back the oldest job once it is worked
// on, rethrowing what its work threw; Drop gives it up without waiting (a job under way is freed
// when its work ends). The destructor works on no job that is still waiting: each worker ends
// after the job it has under way, and every worker is joined, on every path.
//
// Put, Take, Drop and Pending are called by the giving thread only.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

template <class Job>
class OrderedHandOver {
 public:
  using Work = std::function<void(Job&)>;
  // Take's wait for a job that always ends.
  static constexpr std::chrono::nanoseconds kUntilDone = std::chrono::nanoseconds::max();

  // Starts `workers` threads (at least one); fewer where the system gives no more, and where it
  // gives none, the exception of the failed start is thrown.
  OrderedHandOver(std::size_t workers, std::size_t depth, Work work, std::size_t weightLimit = SIZE_MAX)
      : work_(std::move(work)), depth_(std::max<std::size_t>(depth, 1)), weightLimit_(weightLimit) {
    workers = std::max<std::size_t>(workers, 1);
    // Room first: a list that failed to grow with threads already running would end the
    // program as it unwound.
    threads_.reserve(workers);
    try {
      for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { Run(); });
    } catch (...) {
      if (threads_.empty()) throw;
    }
  }

  ~OrderedHandOver() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  OrderedHandOver(const OrderedHandOver&) = delete;
  OrderedHandOver& operator=(const OrderedHandOver&) = delete;

  std::size_t Workers() const { return threads_.size(); }

  // What the giving thread does with a job Put takes back to make room.
  using TakenBack = std::function<void(Job&)>;

  // Hands a job over. While `depth` jobs are held, or its weight would pass the limit with
  // theirs, the oldest is taken back first (waiting for its work) and given to `takenBack`; what
  // its work threw is rethrown, the new job not given.
  void Put(Job job, std::size_t weight, const TakenBack& takenBack) {
    auto slot = std::make_shared<Slot>(std::move(job), weight);
    for (;;) {
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (HasRoom(weight)) {
          // Both lists grow or neither: a slot in the order that no worker will take would
          // be waited for for ever.
          waiting_.push_back(slot);
          try {
            order_.push_back(slot);
          } catch (...) {
            waiting_.pop_back();
            throw;
          }
          held_ += 1;
          weight_ += weight;
          break;
        }
      }
      if (std::shared_ptr<Slot> oldest = TakeOldest(kUntilDone)) {
        if (oldest->thrown) std::rethrow_exception(oldest->thrown);
        takenBack(oldest->job);
      }
    }
    changed_.notify_all();
  }

  // The oldest job given, once it is worked on, into `job`; waits for that up to `wait` (zero:
  // only looks; kUntilDone: until it is). False when no job is pending, or when it is not done
  // in time.
  bool Take(Job& job, std::chrono::nanoseconds wait) {
    const std::shared_ptr<Slot> slot = TakeOldest(wait);
    if (!slot) return false;
    if (slot->thrown) std::rethrow_exception(slot->thrown);
    job = std::move(slot->job);
    return true;
  }

  // Gives up the oldest job given: not worked on if it still waits, freed when its work ends
  // if it is under way; it no longer counts against the bound.
  void Drop() {
    std::shared_ptr<Slot> slot;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (order_.empty()) return;
      slot = std::move(order_.front());
      order_.pop_front();
      if (!waiting_.empty() && waiting_.front() == slot) waiting_.pop_front();
      Released(*slot);
    }
    changed_.notify_all();
  }

  // Jobs given and neither taken nor dropped.
  std::size_t Pending() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return order_.size();
  }

 private:
  struct Slot {
    Slot(Job j, std::size_t w) : job(std::move(j)), weight(w) {}
    Job job;
    std::size_t weight;
    std::exception_ptr thrown;
    bool done = false;
  };

  // The oldest job given, once it is worked on (waiting as Take does), no longer held; null when
  // none is pending or it is not done in time.
  std::shared_ptr<Slot> TakeOldest(std::chrono::nanoseconds wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto ready = [&] { return order_.empty() || order_.front()->done; };
    if (wait == kUntilDone) changed_.wait(lock, ready);
    else if (wait > std::chrono::nanoseconds::zero()) changed_.wait_for(lock, wait, ready);
    if (order_.empty() || !order_.front()->done) return nullptr;
    std::shared_ptr<Slot> slot = std::move(order_.front());
    order_.pop_front();
    Released(*slot);
    return slot;
  }

  // Under the lock: whether a job of `weight` fits beside those held.
  bool HasRoom(std::size_t weight) const {
    return held_ < depth_ && (held_ == 0 || weight <= weightLimit_ - std::min(weight_, weightLimit_));
  }

  // Under the lock: the slot, taken back or dropped, no longer counts against the bound.
  void Released(const Slot& slot) {
    --held_;
    weight_ -= slot.weight;
  }

  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
      if (stopping_) return;
      std::shared_ptr<Slot> slot = std::move(waiting_.front());
      waiting_.pop_front();
      lock.unlock();
      try {
        work_(slot->job);
      } catch (...) {
        slot->thrown = std::current_exception();
      }
      lock.lock();
      slot->done = true;
      changed_.notify_all();
      // A dropped job is freed here, outside the lock.
      lock.unlock();
      slot.reset();
      lock.lock();
    }
  }

  const Work work_;
  const std::size_t depth_;
  const std::size_t weightLimit_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;  // a job given or worked on; the end
  std::deque<std::shared_ptr<Slot>> order_;    // given and pending, oldest first
  std::deque<std::shared_ptr<Slot>> waiting_;  // given and not begun, oldest first
  std::size_t held_ = 0;  // given and neither taken back nor dropped
  std::size_t weight_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace platform
