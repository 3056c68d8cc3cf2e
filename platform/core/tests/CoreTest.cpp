#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/tests/FakeClock.h"
#include "platform/core/LastError.h"
#include "platform/core/SpinningSection.h"
#include "platform/core/SystemMessage.h"

namespace platform {
namespace {

TEST(LastError, IsPerThread) {
  SetLastError(err::AccessDenied);
  uint32_t seenByOther = 12345;
  std::thread([&] { seenByOther = GetLastError(); }).join();
  EXPECT_EQ(seenByOther, err::Success);
  EXPECT_EQ(GetLastError(), err::AccessDenied);
}

TEST(LastError, MapsErrnoToWin32Codes) {
  const struct { int e; uint32_t code; } cases[] = {
      {0, err::Success},          {ENOENT, err::FileNotFound},  {ENOTDIR, err::PathNotFound},
      {EACCES, err::AccessDenied}, {EEXIST, err::FileExists},     {ENOSPC, err::DiskFull},
      {ENOMEM, err::NotEnoughMemory}, {EBADF, err::InvalidHandle}, {EXDEV, err::NotSameDevice},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorFromErrno(c.e), c.code) << c.e;
}

TEST(SystemMessage, GivesWin32TextsWithLineEnd) {
  EXPECT_EQ(SystemMessage(0), "The operation completed successfully.\r\n");
  EXPECT_EQ(SystemMessage(2), "The system cannot find the file specified.\r\n");
  EXPECT_EQ(SystemMessage(38), "Reached the end of the file.\r\n");
  EXPECT_EQ(SystemMessage(424242), "");
}

TEST(FakeClock, SleepAdvancesTimeWithoutWaiting) {
  testing::FakeClock clock(5000);
  EXPECT_EQ(TickCount(), 5000u);
  Sleep(30000);
  Sleep(1);
  EXPECT_EQ(TickCount(), 35001u);
  EXPECT_EQ(clock.SleepCalls(), 2u);
  EXPECT_EQ(clock.SleptMilliseconds(), 30001u);
}

TEST(Clock, RealTickCountMovesWithSleep) {
  const uint32_t before = TickCount();
  Sleep(20);
  EXPECT_GE(static_cast<uint32_t>(TickCount() - before), 20u);
}

// Two threads telling different moments at once each get their own moment's fields (a shared
// buffer, as std::localtime has, hands one thread the other's now and then).
TEST(Clock, LocalTimeOfIsItsCallersOwnBesideOtherThreads) {
  const std::time_t moments[2] = {946684800 /* 2000-01-01 UTC */, 1781049600 /* 2026-06-10 UTC */};
  const std::tm expected[2] = {LocalTimeOf(moments[0]), LocalTimeOf(moments[1])};
  ASSERT_NE(expected[0].tm_year, expected[1].tm_year);
  std::atomic<int> wrong{0};
  auto tell = [&](int which) {
    for (int i = 0; i < 200000; ++i) {
      const std::tm t = LocalTimeOf(moments[which]);
      if (t.tm_year != expected[which].tm_year || t.tm_yday != expected[which].tm_yday) ++wrong;
    }
  };
  std::thread a(tell, 0), b(tell, 1);
  a.join(), b.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(Clock, LocalTimeOfAMomentBeyondTheCalendarIsAllZero) {
  const std::tm t = LocalTimeOf(std::numeric_limits<std::time_t>::max());
  EXPECT_EQ(t.tm_year, 0);
  EXPECT_EQ(t.tm_mday, 0);
  EXPECT_EQ(t.tm_hour, 0);
}

// The spinning section excludes: a count raised by four threads without atomics comes out
// whole, also when each holds the section long enough that the others go past their spins and
// wait in the kernel; it cannot be taken while another thread holds it.
TEST(SpinningSection, ExcludesOtherThreadsWhetherTheySpinOrWait) {
  for (const int work : {0, 20000}) {
    SpinningSection section;
    long count = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&] {
        for (int i = 0; i < 2000; ++i) {
          std::lock_guard<SpinningSection> hold(section);
          volatile int spent = 0;
          for (int w = 0; w < work; ++w) spent = spent + 1;
          ++count;
        }
      });
    for (auto& t : threads) t.join();
    EXPECT_EQ(count, 4 * 2000) << work;
  }
  SpinningSection section;
  section.lock();
  bool taken = true;
  std::thread([&] { taken = section.try_lock(); }).join();
  EXPECT_FALSE(taken);
  section.unlock();
  EXPECT_TRUE(section.try_lock());
  section.unlock();
}

}  // namespace
}  // namespace platform
