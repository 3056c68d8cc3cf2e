// The ordered hand-over from workers to one taker: results come back in the order given however
// the work ends, the bound holds, a failure comes back in its turn, a job given up is freed, and
// the destructor joins whatever is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/core/OrderedHandOver.h"
#include "tests/tools/Eventually.h"

namespace platform {
namespace {

using vistrel_tests::Eventually;
using vistrel_tests::kWaitBoundMs;

// A gate the work waits at until the test opens it (under the tests' outer bound).
class Gate {
 public:
  void Open() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }
  bool Pass() {
    std::unique_lock<std::mutex> lock(mutex_);
    return opened_.wait_for(lock, std::chrono::milliseconds(kWaitBoundMs), [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

struct Job {
  int index = 0;
  long result = 0;
};

// The hand-over's answer to a Put that never needs to make room.
template <class J>
void NoneTakenBack(J&) {
  ADD_FAILURE() << "a job was taken back to make room";
}

TEST(OrderedHandOver, JobsComeBackInTheOrderGivenWhateverOrderTheyEndIn) {
  // The first job ends last: the others are done and still wait behind it.
  Gate gate;
  std::atomic<int> done{0};
  {
    OrderedHandOver<Job> handOver(2, 8, [&](Job& job) {
      if (job.index == 0) {
        EXPECT_TRUE(gate.Pass());
      }
      job.result = job.index * 10;
      ++done;
    });
    for (int i = 0; i < 6; ++i) handOver.Put(Job{i, 0}, 0, NoneTakenBack<Job>);
    ASSERT_TRUE(Eventually([&] { return done == 5; }));
    Job job;
    EXPECT_FALSE(handOver.Take(job, std::chrono::nanoseconds::zero()));
    EXPECT_FALSE(handOver.Take(job, std::chrono::milliseconds(1)));
    gate.Open();
    for (int i = 0; i < 6; ++i) {
      ASSERT_TRUE(handOver.Take(job, OrderedHandOver<Job>::kUntilDone));
      EXPECT_EQ(job.index, i);
      EXPECT_EQ(job.result, i * 10);
    }
    EXPECT_FALSE(handOver.Take(job, OrderedHandOver<Job>::kUntilDone));  // none pending
  }

  // Many jobs of uneven work, taken as they come the way a pass does (a look after each one
  // given, a wait at the end).
  OrderedHandOver<Job> handOver(4, 6, [](Job& job) {
    long sum = 0;
    for (int k = 0; k < (job.index * 7919) % 5000; ++k) sum += k % 7;
    job.result = sum + job.index;
  });
  std::vector<int> taken;
  auto check = [&](const Job& job) {
    long sum = 0;
    for (int k = 0; k < (job.index * 7919) % 5000; ++k) sum += k % 7;
    EXPECT_EQ(job.result, sum + job.index);
    taken.push_back(job.index);
  };
  Job job;
  for (int i = 0; i < 400; ++i) {
    handOver.Put(Job{i, 0}, 0, check);
    while (handOver.Take(job, std::chrono::nanoseconds::zero())) check(job);
  }
  while (handOver.Take(job, OrderedHandOver<Job>::kUntilDone)) check(job);
  ASSERT_EQ(taken.size(), 400u);
  for (int i = 0; i < 400; ++i) EXPECT_EQ(taken[i], i);
}

// A Put makes room by taking back the oldest job once its work is done, never before, and gives
// it to the giver.
TEST(OrderedHandOver, PutTakesTheOldestBackForRoomByCountAndByWeight) {
  struct Case {
    const char* what;
    std::size_t depth, weightLimit, weight;
    int fit;  // jobs that go in at once
  };
  const Case cases[] = {
      {"depth", 3, SIZE_MAX, 0, 3},
      {"weight", 100, 10, 4, 2},
      {"one job over the limit goes alone", 100, 10, 25, 1},
  };
  for (const Case& c : cases) {
    Gate gate;
    std::atomic<int> finished{0};
    OrderedHandOver<Job> handOver(
        2, c.depth,
        [&](Job&) {
          EXPECT_TRUE(gate.Pass());
          ++finished;
        },
        c.weightLimit);
    for (int i = 0; i < c.fit; ++i) handOver.Put(Job{i, 0}, c.weight, NoneTakenBack<Job>);
    int finishedWhenTakenBack = -1;
    std::vector<int> takenBack;
    std::thread putter([&] {
      handOver.Put(Job{c.fit, 0}, c.weight, [&](Job& job) {
        finishedWhenTakenBack = finished;
        takenBack.push_back(job.index);
      });
    });
    gate.Open();
    putter.join();
    EXPECT_GE(finishedWhenTakenBack, 1) << c.what;
    EXPECT_EQ(takenBack, std::vector<int>{0}) << c.what;
    Job job;
    for (int i = 1; i <= c.fit; ++i) {
      ASSERT_TRUE(handOver.Take(job, OrderedHandOver<Job>::kUntilDone)) << c.what;
      EXPECT_EQ(job.index, i) << c.what;
    }
  }
}

// A slow first job (the writer that flushes the disk) holds every later one, finished or not,
// behind it until it is taken back: with the writers' own numbers, the buffers held at once stay
// within the count and the weight whatever the later jobs do meanwhile.
TEST(OrderedHandOver, FinishedJobsBehindASlowFirstOneStillCountAgainstTheBound) {
  struct Buffer {
    explicit Buffer(std::atomic<int>& l) : live(l) { ++live; }
    ~Buffer() { --live; }
    std::atomic<int>& live;
  };
  struct Held {
    int index = 0;
    std::unique_ptr<Buffer> buffer;
  };
  struct Case {
    const char* what;
    std::size_t depth, weightLimit, weight;
    int bound;
  };
  const Case cases[] = {
      {"by count (3 writers, depth 6, 128 MiB of 8 MiB images)", 6, 128, 8, 6},
      {"by weight (128 MiB of 32 MiB images)", 100, 128, 32, 4},
  };
  for (const Case& c : cases) {
    Gate gate;
    std::atomic<int> live{0}, laterDone{0};
    OrderedHandOver<Held> handOver(
        3, c.depth,
        [&](Held& job) {
          if (job.index == 0) EXPECT_TRUE(gate.Pass());
          else ++laterDone;
        },
        c.weightLimit);
    // The first job's work ends a while after the later ones that fit beside it are done: long
    // enough for a hand-over without the bound to be given all the others meanwhile.
    std::thread opener([&] {
      EXPECT_TRUE(Eventually([&] { return laterDone >= c.bound - 1; }));
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      gate.Open();
    });
    int mostHeld = 0;
    std::vector<int> taken;
    const auto takenBack = [&](Held& job) {
      taken.push_back(job.index);
      job.buffer.reset();
    };
    for (int i = 0; i < 60; ++i) {
      handOver.Put(Held{i, std::make_unique<Buffer>(live)}, c.weight, takenBack);
      mostHeld = std::max(mostHeld, live.load());
    }
    Held job;
    while (handOver.Take(job, OrderedHandOver<Held>::kUntilDone)) takenBack(job);
    opener.join();
    EXPECT_LE(mostHeld, c.bound) << c.what;
    ASSERT_EQ(taken.size(), 60u) << c.what;
    for (int i = 0; i < 60; ++i) EXPECT_EQ(taken[i], i) << c.what;
  }
}

TEST(OrderedHandOver, WhatTheWorkThrewComesBackInItsTurn) {
  OrderedHandOver<Job> handOver(3, 8, [](Job& job) {
    if (job.index == 2) throw std::runtime_error("no memory for job 2");
    job.result = 1;
  });
  for (int i = 0; i < 5; ++i) handOver.Put(Job{i, 0}, 0, NoneTakenBack<Job>);
  Job job;
  for (int i = 0; i < 5; ++i) {
    if (i == 2) {
      EXPECT_THROW(handOver.Take(job, OrderedHandOver<Job>::kUntilDone), std::runtime_error);
      continue;
    }
    ASSERT_TRUE(handOver.Take(job, OrderedHandOver<Job>::kUntilDone));
    EXPECT_EQ(job.index, i);
    EXPECT_EQ(job.result, 1);
  }

  // Met by a Put making room, it comes out of that Put, and the new job is not given.
  OrderedHandOver<Job> full(1, 1, [](Job& job) {
    if (job.index == 0) throw std::runtime_error("no memory for job 0");
  });
  full.Put(Job{0, 0}, 0, NoneTakenBack<Job>);
  EXPECT_THROW(full.Put(Job{1, 0}, 0, NoneTakenBack<Job>), std::runtime_error);
  EXPECT_EQ(full.Pending(), 0u);
}

// Jobs that count their copies alive, so that a job given up is seen freed.
struct Counted {
  explicit Counted(int i, std::atomic<int>* a) : index(i), alive(a) { ++*alive; }
  Counted(Counted&& o) noexcept : index(o.index), alive(o.alive) { ++*alive; }
  Counted& operator=(Counted&& o) noexcept {
    index = o.index;
    return *this;
  }
  ~Counted() { --*alive; }
  int index;
  std::atomic<int>* alive;
};

TEST(OrderedHandOver, ADroppedJobIsNotWaitedForAndIsFreed) {
  Gate gate;
  std::atomic<int> alive{0};
  std::atomic<bool> begun{false};
  std::mutex mutex;
  std::set<int> worked;
  {
    OrderedHandOver<Counted> handOver(1, 4, [&](Counted& job) {
      if (job.index == 0) {
        begun = true;
        EXPECT_TRUE(gate.Pass());
      }
      const std::lock_guard<std::mutex> lock(mutex);
      worked.insert(job.index);
    });
    for (int i = 0; i < 4; ++i) handOver.Put(Counted(i, &alive), 0, NoneTakenBack<Counted>);
    // The one worker holds job 0: dropped under way, then job 1 dropped while it waits.
    ASSERT_TRUE(Eventually([&] { return begun.load(); }));
    handOver.Drop();
    handOver.Drop();
    EXPECT_EQ(handOver.Pending(), 2u);
    gate.Open();
    Counted job(-1, &alive);
    for (int i = 2; i < 4; ++i) {
      ASSERT_TRUE(handOver.Take(job, OrderedHandOver<Counted>::kUntilDone));
      EXPECT_EQ(job.index, i);
    }
    EXPECT_EQ(handOver.Pending(), 0u);
  }
  EXPECT_EQ(worked, (std::set<int>{0, 2, 3}));  // job 1 was never worked on
  EXPECT_EQ(alive, 0);
}

TEST(OrderedHandOver, TheDestructorJoinsAndWorksOnNoJobStillWaiting) {
  for (int untaken : {0, 1, 5}) {
    Gate gate;
    std::atomic<int> alive{0};
    std::atomic<bool> destroyed{false};
    std::mutex mutex;
    std::vector<int> worked;
    auto handOver = std::make_unique<OrderedHandOver<Counted>>(1, 8, [&](Counted& job) {
      EXPECT_FALSE(destroyed);
      if (job.index == 0) {
        EXPECT_TRUE(gate.Pass());
      }
      const std::lock_guard<std::mutex> lock(mutex);
      worked.push_back(job.index);
    });
    for (int i = 0; i < untaken; ++i) handOver->Put(Counted(i, &alive), 0, NoneTakenBack<Counted>);
    std::thread opener([&] { gate.Open(); });
    handOver.reset();  // returns only once the worker has ended
    destroyed = true;
    opener.join();
    // One worker takes the jobs in order: what was worked on is the first ones, each once.
    for (std::size_t i = 0; i < worked.size(); ++i) EXPECT_EQ(worked[i], static_cast<int>(i));
    EXPECT_LE(worked.size(), static_cast<std::size_t>(untaken));
    EXPECT_EQ(alive, 0);
  }
}

}  // namespace
}  // namespace platform
