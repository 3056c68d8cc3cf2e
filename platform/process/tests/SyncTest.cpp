#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/process/tests/CurrentThreadId.h"
#include "platform/core/LastError.h"
#include "platform/files/Lock.h"
#include "platform/process/CommandLine.h"
#include "platform/process/CriticalSection.h"
#include "platform/process/Event.h"
#include "platform/process/Interlocked.h"
#include "platform/process/NamedObjects.h"
#include "platform/process/Process.h"
#include "platform/process/Thread.h"
#include "platform/process/tests/TestNames.h"
#include "tests/tools/Eventually.h"

namespace platform {
namespace {

using testing::OutProgram;
using testing::UniqueName;

std::string Helper() { return QuoteArgument(OutProgram("process_helper")); }

class EventKinds : public ::testing::TestWithParam<bool> {};  // param: named

TEST_P(EventKinds, ManualResetStaysSignalledUntilReset) {
  auto e = Event::Create(true, false, GetParam() ? UniqueName("manual") : "");
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->IsManualReset());
  EXPECT_EQ(WaitForObject(e.get(), 0), kWaitTimeout);
  ASSERT_TRUE(e->Set());
  ASSERT_TRUE(e->Set());
  EXPECT_EQ(WaitForObject(e.get(), 0), kWaitObject0);
  EXPECT_EQ(WaitForObject(e.get(), 0), kWaitObject0);
  ASSERT_TRUE(e->Reset());
  EXPECT_EQ(WaitForObject(e.get(), 0), kWaitTimeout);
}

TEST_P(EventKinds, AutoResetReleasesOneWaitPerSet) {
  auto e = Event::Create(false, true, GetParam() ? UniqueName("auto") : "");
  ASSERT_TRUE(e);
  EXPECT_FALSE(e->IsManualReset());
  EXPECT_EQ(WaitForObject(e.get(), 0), kWaitObject0);  // initially signalled
  EXPECT_EQ(WaitForObject(e.get(), 0), kWaitTimeout);
  e->Set();
  e->Set();
  EXPECT_EQ(WaitForObject(e.get(), 0), kWaitObject0);
  EXPECT_EQ(WaitForObject(e.get(), 0), kWaitTimeout);
}

TEST_P(EventKinds, SetFromAnotherThreadWakesTheWaiter) {
  auto e = Event::Create(false, false, GetParam() ? UniqueName("thread") : "");
  ASSERT_TRUE(e);
  std::thread t([&] { e->Set(); });
  EXPECT_EQ(WaitForObject(e.get(), vistrel_tests::kWaitBoundMs), kWaitObject0);
  t.join();
}

INSTANTIATE_TEST_SUITE_P(Unnamed, EventKinds, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(Named, EventKinds, ::testing::Values(true));

// Worker counts follow the processors the process is held to, not the machine's count.
TEST(Processors, FollowTheAffinityMask) {
  cpu_set_t all;
  ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(ProcessorsForThisProcess(), uint32_t(CPU_COUNT(&all)));
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(ProcessorsForThisProcess(), 1u);
  ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
}

TEST(NamedEvent, OpenSharesTheCreatorsEventAndMode) {
  const std::string name = UniqueName("shared");
  auto a = Event::Create(true, false, name);
  ASSERT_TRUE(a);
  EXPECT_EQ(GetLastError(), err::Success);
  auto b = Event::Create(false, true, name);  // exists: mode and state stay the creator's
  ASSERT_TRUE(b);
  EXPECT_EQ(GetLastError(), err::AlreadyExists);
  EXPECT_TRUE(b->IsManualReset());
  EXPECT_EQ(WaitForObject(b.get(), 0), kWaitTimeout);
  auto c = Event::Open(name);
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->IsManualReset());
  c->Set();
  EXPECT_EQ(WaitForObject(a.get(), 0), kWaitObject0);
}

TEST(NamedEvent, GoneWhenTheLastHolderClosesIt) {
  const std::string name = UniqueName("gone");
  EXPECT_FALSE(Event::Open(name));
  EXPECT_EQ(GetLastError(), err::FileNotFound);
  auto a = Event::Create(true, true, name);
  ASSERT_TRUE(a);
  a.reset();
  EXPECT_FALSE(Event::Open(name));
  auto again = Event::Create(false, false, name);  // a new event, not the old signalled one
  ASSERT_TRUE(again);
  EXPECT_EQ(GetLastError(), err::Success);
  EXPECT_EQ(WaitForObject(again.get(), 0), kWaitTimeout);
}

TEST(NamedEvent, AnotherProcessSetsAndWaits) {
  const std::string name = UniqueName("xproc");
  auto e = Event::Create(false, false, name);
  ASSERT_TRUE(e);
  auto setter = Process::Start(Helper() + " set-event " + name, {});
  ASSERT_TRUE(setter);
  EXPECT_EQ(WaitForObject(e.get(), vistrel_tests::kWaitBoundMs), kWaitObject0);
  ASSERT_EQ(WaitForObject(setter.get(), vistrel_tests::kWaitBoundMs), kWaitObject0);
  EXPECT_EQ(setter->ExitCode(), 0u);

  auto waiter = Process::Start(Helper() + " wait-event " + name + " 20000", {});
  ASSERT_TRUE(waiter);
  e->Set();
  ASSERT_EQ(WaitForObject(waiter.get(), vistrel_tests::kWaitBoundMs), kWaitObject0);
  EXPECT_EQ(waiter->ExitCode(), 0u);
}

// A process that holds the named objects' guard and never lets go of it (stopped, or hung) does
// not stop every other one for good: a join waits for the guard for a bounded time and then fails
// with a timeout (held with our lock, or with flock as earlier versions hold it); once the guard
// is free, joins work again.
TEST(NamedEvent, AJoinGivesUpWhenTheGuardIsKeptPastItsWait) {
  const std::string name = UniqueName("guarded");
  named::GuardWaitMs() = 100;
  {
    const Lock stuck = Lock::File(named::Folder() + "/.guard", Lock::Mode::Exclusive, 0);
    ASSERT_TRUE(stuck.Held()) << stuck.Failure().Text();
    EXPECT_FALSE(Event::Create(true, false, name));
    EXPECT_EQ(GetLastError(), err::Timeout);
  }
  {
    // An earlier version's process holds the guard with flock alone: it keeps a join out too.
    const int fd = ::open((named::Folder() + "/.guard").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_FALSE(Event::Create(true, false, name));
    EXPECT_EQ(GetLastError(), err::Timeout);
    ::close(fd);
  }
  named::GuardWaitMs() = 60000;
  EXPECT_TRUE(Event::Create(true, false, name));
}

// A static object of a program may hold a named event until the program's end: it leaves then
// (the event is gone afterwards), and the program ends cleanly (no use of destroyed statics).
TEST(NamedEvent, AStaticHolderLeavesAtTheProgramsEnd) {
  const std::string name = UniqueName("static");
  auto holder = Process::Start(Helper() + " static-event " + name, {});
  ASSERT_TRUE(holder);
  ASSERT_EQ(WaitForObject(holder.get(), vistrel_tests::kWaitBoundMs), kWaitObject0);
  EXPECT_EQ(holder->ExitCode(), 0u);
  EXPECT_FALSE(Event::Open(name));
}

TEST(Wait, ReportsTheFirstSignalledObjectTimeOutAndFailure) {
  auto a = Event::Create(true, false);
  auto b = Event::Create(true, false);
  auto child = Process::Start(Helper() + " exit 5", {});
  ASSERT_TRUE(a && b && child);
  EXPECT_EQ(WaitForObjects({a.get(), b.get()}, 30), kWaitTimeout);
  EXPECT_EQ(WaitForObjects({a.get(), b.get(), child.get()}, vistrel_tests::kWaitBoundMs), kWaitObject0 + 2);
  b->Set();
  EXPECT_EQ(WaitForObjects({a.get(), b.get(), child.get()}, 0), kWaitObject0 + 1);
  a->Set();
  EXPECT_EQ(WaitForObjects({a.get(), b.get()}, 0), kWaitObject0);

  EXPECT_EQ(WaitForObjects({a.get(), nullptr}, 0), kWaitFailed);
  EXPECT_EQ(GetLastError(), err::InvalidHandle);
  EXPECT_EQ(WaitForObjects(std::span<WaitObject* const>(), 0), kWaitFailed);
  std::vector<WaitObject*> tooMany(65, a.get());
  EXPECT_EQ(WaitForObjects(tooMany, 0), kWaitFailed);
}

TEST(Wait, AutoResetEventWakesOnlyOneOfTwoWaiters) {
  auto e = Event::Create(false, false);
  std::atomic<int> woken{0};
  auto waiter = [&] {
    if (WaitForObject(e.get(), 300) == kWaitObject0) ++woken;
  };
  std::thread t1(waiter), t2(waiter);
  e->Set();
  t1.join();
  t2.join();
  EXPECT_EQ(woken.load(), 1);
}

TEST(Thread, SuspendedUntilResumedThenGivesItsExitCode) {
  auto started = Event::Create(true, false);
  auto release = Event::Create(true, false);
  auto t = Thread::Create(
      [&] {
        started->Set();
        WaitForObject(release.get(), kInfinite);
        return 17u;
      },
      true);
  ASSERT_TRUE(t);
  EXPECT_NE(t->Id(), 0u);
  EXPECT_NE(t->Id(), CurrentThreadId());
  EXPECT_EQ(WaitForObject(started.get(), 100), kWaitTimeout);
  EXPECT_EQ(t->ExitCode(), kStillActive);
  EXPECT_EQ(t->Resume(), 1);
  EXPECT_EQ(WaitForObject(started.get(), vistrel_tests::kWaitBoundMs), kWaitObject0);
  EXPECT_EQ(t->Resume(), 0);
  EXPECT_EQ(WaitForObject(t.get(), 20), kWaitTimeout);  // join with a time-out
  EXPECT_EQ(t->ExitCode(), kStillActive);
  release->Set();
  EXPECT_EQ(WaitForObject(t.get(), vistrel_tests::kWaitBoundMs), kWaitObject0);
  EXPECT_EQ(t->ExitCode(), 17u);
}

// The end of a thread happens before the wait that ends on it (as with Win32): what the body
// wrote, with no lock, is the waiter's to read (the thread sanitizer's run checks it).
TEST(Thread, AWaitEndingOnAThreadSeesWhatItsBodyWrote) {
  std::vector<int> written;
  auto t = Thread::Create(
      [&] {
        written.assign(1000, 7);
        return 0u;
      },
      false);
  ASSERT_TRUE(t);
  ASSERT_EQ(WaitForObject(t.get(), vistrel_tests::kWaitBoundMs), kWaitObject0);
  EXPECT_EQ(written, std::vector<int>(1000, 7));
}

TEST(Thread, NeverResumedThreadDoesNotRunItsBody) {
  auto ran = std::make_shared<std::atomic<bool>>(false);
  auto t = Thread::Create([ran] { return (*ran = true), 0u; }, true);
  ASSERT_TRUE(t);
  t.reset();
  // The body holds the flag by shared ownership, so it could run late without harm.
  std::this_thread::yield();
  EXPECT_FALSE(ran->load());
}

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads) {
  CriticalSection cs;
  cs.Enter();
  EXPECT_TRUE(cs.TryEnter());
  cs.Leave();
  bool otherGot = true;
  std::thread([&] { otherGot = cs.TryEnter(); }).join();
  EXPECT_FALSE(otherGot);
  cs.Leave();
  std::thread([&] {
    otherGot = cs.TryEnter();
    if (otherGot) cs.Leave();
  }).join();
  EXPECT_TRUE(otherGot);
}

TEST(Interlocked, OperationsReturnWin32Values) {
  int32_t v = 5;
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  EXPECT_EQ(InterlockedExchange(&v, 9), 5);
  EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 9);
  EXPECT_EQ(v, 12);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 0), 12);  // no match: unchanged
  EXPECT_EQ(v, 12);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 12), 12);
  EXPECT_EQ(InterlockedRead(&v), 1);

  int32_t counter = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      for (int k = 0; k < 10000; ++k) InterlockedIncrement(&counter);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 40000);
}

}  // namespace
}  // namespace platform
