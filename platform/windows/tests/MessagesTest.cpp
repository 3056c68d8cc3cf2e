#include <gtest/gtest.h>

#include <QEventLoop>

#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/process/tests/CurrentThreadId.h"
#include "platform/core/LastError.h"
#include "platform/process/CommandLine.h"
#include "platform/process/Event.h"
#include "platform/process/Process.h"
#include "platform/process/ProcessSnapshot.h"
#include "platform/process/Thread.h"
#include "platform/process/tests/TestNames.h"
#include "platform/text/CForm.h"
#include "platform/windows/Messages.h"
#include "platform/windows/Window.h"
#include "platform/windows/tests/PeerProtocol.h"
#include "platform/windows/tests/Pump.h"
#include "tests/tools/AllDescriptorsTaken.h"
#include "tests/tools/Eventually.h"

namespace platform {
namespace {

using testing::OutProgram;
using testing::PumpUntil;
using testing::UniqueName;

struct Seen {
  uint32_t message;
  WParam wParam;
  LParam lParam;
};

// A window of the test that records what reaches it.
class Recorder {
 public:
  explicit Recorder(const std::string& title = {})
      : window_([this](uint32_t m, WParam w, LParam l) { return Handle(m, w, l); }, title) {}
  WindowHandle handle() const { return window_.Handle(); }
  std::vector<Seen> seen;
  std::function<LResult(uint32_t, WParam, LParam)> answer;

 private:
  LResult Handle(uint32_t m, WParam w, LParam l) {
    seen.push_back({m, w, l});
    return answer ? answer(m, w, l) : 0;
  }
  Window window_;
};

bool Got(const Recorder& r, uint32_t message) {
  for (const auto& s : r.seen)
    if (s.message == message) return true;
  return false;
}

TEST(WindowHandle, IsPointerSizedPositiveAndDiesWithTheWindow) {
  static_assert(sizeof(WindowHandle) == sizeof(void*));
  WindowHandle h;
  {
    Recorder a, b;
    h = a.handle();
    EXPECT_GT(h, 1);
    EXPECT_NE(a.handle(), b.handle());
    EXPECT_TRUE(IsWindow(h));
    EXPECT_EQ(WindowProcessId(h), CurrentProcessId());
  }
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(WindowProcessId(h), 0u);
  const WindowHandle bad[] = {0, 1, -1, h};
  for (const WindowHandle w : bad) {
    SetLastError(0);
    EXPECT_FALSE(PostMessage(w, kWmApp, 0, 0)) << w;
    EXPECT_EQ(GetLastError(), err::InvalidWindowHandle) << w;
    SetLastError(0);
    EXPECT_EQ(SendMessage(w, kWmApp, 0, 0), 0) << w;
    EXPECT_EQ(GetLastError(), err::InvalidWindowHandle) << w;
  }
}

TEST(LocalMessages, PostedInOrderSentAtOnceCopyDataNotPostable) {
  Recorder r;
  r.answer = [](uint32_t m, WParam w, LParam) -> LResult { return m == kWmApp + 9 ? LResult(w * 2) : 0; };
  for (WParam i = 0; i < 5; ++i) ASSERT_TRUE(PostMessage(r.handle(), kWmApp + 1, i, -LParam(i)));
  EXPECT_EQ(SendMessage(r.handle(), kWmApp + 9, 21, 0), 42);
  ASSERT_EQ(r.seen.size(), 1u);  // the send ran first, the posts wait for the loop
  ProcessMessages();
  ASSERT_EQ(r.seen.size(), 6u);
  for (WParam i = 0; i < 5; ++i) {
    EXPECT_EQ(r.seen[i + 1].wParam, i);
    EXPECT_EQ(r.seen[i + 1].lParam, -LParam(i));
  }
  CopyDataStruct cds{1, 0, nullptr};
  EXPECT_FALSE(PostMessage(r.handle(), kWmCopyData, 0, reinterpret_cast<LParam>(&cds)));
}

TEST(LocalMessages, PeekSeesPostedMessagesUntilServedAndRemovesNone) {
  Recorder r, other;
  EXPECT_FALSE(PeekMessage(r.handle(), kWmApp, kWmApp + 10));
  ASSERT_TRUE(PostMessage(r.handle(), kWmApp + 3, 0, 0));
  ASSERT_TRUE(PostMessage(r.handle(), kWmApp + 3, 0, 0));
  ASSERT_TRUE(PostMessage(other.handle(), kWmApp + 5, 0, 0));
  EXPECT_TRUE(PeekMessage(r.handle(), kWmApp + 3, kWmApp + 3));
  EXPECT_TRUE(PeekMessage(r.handle(), kWmApp, kWmApp + 10));
  EXPECT_FALSE(PeekMessage(r.handle(), kWmApp + 4, kWmApp + 5));  // another window's code
  EXPECT_FALSE(PeekMessage(r.handle(), kWmApp, kWmApp + 2));
  EXPECT_TRUE(r.seen.empty());
  // While the first is served the second still waits; once both are served none does.
  bool waitingDuringFirst = false;
  r.answer = [&](uint32_t, WParam, LParam) -> LResult {
    if (r.seen.size() == 1) waitingDuringFirst = PeekMessage(r.handle(), kWmApp + 3, kWmApp + 3);
    return 0;
  };
  ProcessMessages();
  EXPECT_EQ(r.seen.size(), 2u);
  EXPECT_TRUE(waitingDuringFirst);
  EXPECT_FALSE(PeekMessage(r.handle(), kWmApp + 3, kWmApp + 3));
  EXPECT_FALSE(PeekMessage(other.handle(), kWmApp + 5, kWmApp + 5));
}

TEST(LocalMessages, OtherThreadsPostAndSendToTheGuiThread) {
  Recorder r;
  const uint32_t gui = CurrentThreadId();
  uint32_t ranOn = 0;
  r.answer = [&](uint32_t, WParam w, LParam) -> LResult {
    ranOn = CurrentThreadId();
    return LResult(w + 1);
  };
  LResult sent = 0;
  std::thread t([&] {
    PostMessage(r.handle(), kWmApp + 1, 5, 0);
    sent = SendMessage(r.handle(), kWmApp + 2, 9, 0);
  });
  ASSERT_TRUE(PumpUntil([&] { return r.seen.size() == 2; }));
  t.join();
  EXPECT_EQ(sent, 10);
  EXPECT_EQ(ranOn, gui);
  EXPECT_EQ(r.seen[0].message, kWmApp + 1u);  // the post came first
}

// Messages posted by another thread while the GUI thread serves them arrive whole, in order
// (the thread sanitizer's run checks that the hand-over is ordered by the queue itself).
TEST(LocalMessages, PostsFromAnotherThreadArriveWholeAndInOrder) {
  Recorder r;
  constexpr WParam kPosts = 300;
  std::thread t([&] {
    for (WParam i = 0; i < kPosts; ++i) PostMessage(r.handle(), kWmApp + 3, i, -LParam(i));
  });
  ASSERT_TRUE(PumpUntil([&] { return r.seen.size() == kPosts; }));
  t.join();
  for (WParam i = 0; i < kPosts; ++i) {
    EXPECT_EQ(r.seen[i].wParam, i);
    EXPECT_EQ(r.seen[i].lParam, -LParam(i));
  }
}

TEST(Timers, FireWithPointerSizedIdsAlsoInsideAModalLoop) {
  const std::uintptr_t id = std::uintptr_t(0x12345678ABCDull);
  Recorder r;
  int ticks = 0;
  QEventLoop modal;
  r.answer = [&](uint32_t m, WParam w, LParam) -> LResult {
    if (m == kWmTimer && w == id && ++ticks == 3) modal.quit();
    if (m == kWmApp) modal.exec();  // a modal loop inside a message handler
    return 0;
  };
  ASSERT_EQ(SetTimer(r.handle(), id, 10), id);
  EXPECT_EQ(SetTimer(0, 1, 10), 0u);
  PostMessage(r.handle(), kWmApp, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return ticks >= 3; }));
  EXPECT_TRUE(KillTimer(r.handle(), id));
  EXPECT_FALSE(KillTimer(r.handle(), id));
  const int after = ticks;
  ProcessMessages();
  EXPECT_EQ(ticks, after);
}

// The GUI thread's bounded wait serves its messages and timers meanwhile: a posted message
// whose handler signals the event ends the wait; without a signal the bound ends it, the timer
// having fired all along.
TEST(MsgWait, ServesMessagesAndTimersUntilSignalledOrTheBound) {
  std::unique_ptr<Event> event = Event::Create(false, false);
  ASSERT_TRUE(event);
  Recorder r;
  int ticks = 0;
  r.answer = [&](uint32_t m, WParam, LParam) -> LResult {
    if (m == kWmTimer) ++ticks;
    if (m == kWmApp + 3) event->Set();
    return 0;
  };
  ASSERT_NE(SetTimer(r.handle(), 7, 20), 0u);
  PostMessage(r.handle(), kWmApp + 3, 0, 0);
  EXPECT_EQ(MsgWaitForObjects({event.get()}, vistrel_tests::kWaitBoundMs), kWaitObject0);
  EXPECT_TRUE(Got(r, kWmApp + 3));
  EXPECT_EQ(WaitForObject(event.get(), 0), kWaitTimeout);  // the wait took the signal

  ticks = 0;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(MsgWaitForObjects({event.get()}, 600), kWaitTimeout);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(590));
  EXPECT_GE(ticks, 5);
  KillTimer(r.handle(), 7);

  // Off the GUI thread it is the plain wait.
  uint32_t result = 0;
  std::thread t([&] { result = MsgWaitForObjects({event.get()}, 50); });
  t.join();
  EXPECT_EQ(result, kWaitTimeout);
}

TEST(MsgWait, QueuedWorkRunsOnTheGuiThread) {
  const std::thread::id gui = std::this_thread::get_id();
  EXPECT_TRUE(IsGuiThread());
  std::thread::id ranOn;
  bool offGui = true;
  std::thread t([&] {
    offGui = !IsGuiThread();
    QueueToGuiThread([&] { ranOn = std::this_thread::get_id(); });
  });
  t.join();
  EXPECT_TRUE(offGui);
  ASSERT_TRUE(PumpUntil([&] { return ranOn != std::thread::id(); }));
  EXPECT_EQ(ranOn, gui);
}

// A peer process with a window; the fixture waits until it reports ready.
class Peer : public ::testing::Test {
 protected:
  void SetUp() override {
    title_ = UniqueName("peer");
    const std::string line = QuoteArgument(OutProgram("window_peer")) + " " + title_ + " " +
                             std::to_string(me_.handle());
    process_ = Process::Start(line, {});
    ASSERT_TRUE(process_);
    ASSERT_TRUE(PumpUntil([&] { return Got(me_, peer::kReady); }));
    peer_ = static_cast<WindowHandle>(me_.seen.back().wParam);
    me_.seen.clear();
  }
  void TearDown() override {
    if (process_ && process_->ExitCode() == kStillActive) {
      PostMessage(peer_, peer::kQuit, 0, 0);
      if (WaitForObject(process_.get(), vistrel_tests::kWaitBoundMs) != kWaitObject0) process_->Terminate(1);
    }
  }
  Recorder me_;
  std::string title_;
  std::unique_ptr<Process> process_;
  WindowHandle peer_ = 0;
};

TEST_F(Peer, FindWindowByTitleAcrossProcesses) {
  EXPECT_EQ(FindWindow(title_), peer_);
  const std::string upper = platform::AsciiUppercase(title_);
  EXPECT_EQ(FindWindow(upper), peer_);
  EXPECT_EQ(FindWindow(title_ + "x"), 0);
  EXPECT_TRUE(IsWindow(peer_));
  EXPECT_EQ(WindowProcessId(peer_), process_->Id());
  Recorder named(UniqueName("local"));
  EXPECT_NE(FindWindow(UniqueName("nobody")), named.handle());

  ASSERT_TRUE(PostMessage(peer_, peer::kQuit, 0, 0));
  ASSERT_EQ(WaitForObject(process_.get(), vistrel_tests::kWaitBoundMs), kWaitObject0);
  EXPECT_EQ(FindWindow(title_), 0);
  EXPECT_FALSE(IsWindow(peer_));
  SetLastError(0);
  EXPECT_FALSE(PostMessage(peer_, kWmApp, 0, 0));
  EXPECT_EQ(GetLastError(), err::InvalidWindowHandle);
  EXPECT_EQ(SendMessage(peer_, peer::kEcho, 1, 2), 0);
  EXPECT_EQ(GetLastError(), err::InvalidWindowHandle);
}

TEST_F(Peer, SendAndPostBothWays) {
  EXPECT_EQ(SendMessage(peer_, peer::kEcho, 40, 2), 42);
  EXPECT_EQ(SendMessage(peer_, peer::kEcho, 0, -7), -7);
  ASSERT_TRUE(PostMessage(peer_, peer::kPostBack, 11, -12));
  ASSERT_TRUE(PumpUntil([&] { return Got(me_, peer::kPosted); }));
  EXPECT_EQ(me_.seen.back().wParam, 11u);
  EXPECT_EQ(me_.seen.back().lParam, -12);

  // Posts of one sender arrive in order.
  me_.seen.clear();
  ASSERT_TRUE(PostMessage(peer_, peer::kBurst, 500, 0));
  ASSERT_TRUE(PumpUntil([&] { return me_.seen.size() == 500; }));
  for (size_t i = 0; i < 500; ++i) ASSERT_EQ(me_.seen[i].wParam, i);
}

TEST_F(Peer, FloodsOfPostsBothWaysDoNotDeadlock) {
  // Each side posts more than a socket holds while the other does the same.
  const WParam count = 20000;
  ASSERT_TRUE(PostMessage(peer_, peer::kBurst, count, 0));
  for (WParam i = 0; i < count; ++i) ASSERT_TRUE(PostMessage(peer_, peer::kEcho, i, 0));
  ASSERT_TRUE(PumpUntil([&] { return me_.seen.size() == count; }));
  EXPECT_EQ(me_.seen.back().wParam, count - 1);
  EXPECT_EQ(SendMessage(peer_, peer::kEcho, 1, 1), 2);  // and the peer still answers
}

TEST_F(Peer, SendIsReentrantWhileWaiting) {
  me_.answer = [](uint32_t m, WParam w, LParam) -> LResult { return m == peer::kAsk ? LResult(w * 10) : 0; };
  // The peer sends kAsk back to us while we wait for it; we serve it and it adds 1.
  EXPECT_EQ(SendMessage(peer_, peer::kSendBack, 4, 0), 41);
  ASSERT_EQ(me_.seen.size(), 1u);
  EXPECT_EQ(me_.seen[0].message, peer::kAsk);
}

TEST_F(Peer, CopyDataCopiesSmallAndLargeRecords) {
  for (const uint32_t size : {0u, 1u, 1000u, 32u * 1024u, 32u * 1024u + 1u, 8u * 1024u * 1024u}) {
    std::vector<uint8_t> data(size);
    for (uint32_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 251);
    CopyDataStruct cds{0x805E, size, data.data()};
    const LResult sum = SendMessage(peer_, kWmCopyData, me_.handle(), reinterpret_cast<LParam>(&cds));
    EXPECT_EQ(static_cast<uint32_t>(sum), peer::Checksum(data.data(), size)) << size;
  }
  // The peer sends the record back reversed while we wait; we get our own copy.
  std::vector<uint8_t> received;
  uintptr_t tag = 0;
  me_.answer = [&](uint32_t m, WParam, LParam l) -> LResult {
    if (m != kWmCopyData) return 0;
    const auto* cds = reinterpret_cast<const CopyDataStruct*>(l);
    tag = cds->dwData;
    const auto* p = static_cast<const uint8_t*>(cds->lpData);
    received.assign(p, p + cds->cbData);
    return 1;
  };
  std::vector<uint8_t> data(3 * 1024 * 1024 + 5);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i % 253);
  CopyDataStruct cds{peer::kCopyEcho, static_cast<uint32_t>(data.size()), data.data()};
  SendMessage(peer_, kWmCopyData, me_.handle(), reinterpret_cast<LParam>(&cds));
  EXPECT_EQ(tag, peer::kCopyEcho);
  std::reverse(data.begin(), data.end());
  EXPECT_TRUE(received == data);
}

TEST_F(Peer, SenderWaitEndsWhenThePeerDies) {
  SetLastError(0);
  EXPECT_EQ(SendMessage(peer_, peer::kDieNow, 0, 0), 0);
  EXPECT_EQ(GetLastError(), err::InvalidWindowHandle);
  ASSERT_EQ(WaitForObject(process_.get(), vistrel_tests::kWaitBoundMs), kWaitObject0);
  EXPECT_EQ(process_->ExitCode(), 3u);
}

// Killed, the peer cannot withdraw its window; it is gone all the same as soon as the process
// has ended, before anyone collects it.
TEST_F(Peer, AKilledPeersWindowGoesBeforeThePeerIsCollected) {
  ASSERT_TRUE(IsWindow(peer_));
  ASSERT_EQ(::kill(static_cast<pid_t>(process_->Id()), SIGKILL), 0);
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(process_->Id()), &info, WEXITED | WNOWAIT), 0);
  EXPECT_FALSE(IsWindow(peer_));
  EXPECT_EQ(FindWindow(title_), 0);
  EXPECT_EQ(WindowProcessId(peer_), 0u);
}

// A look that fails for want of descriptors tells nothing about a window: a live peer's window
// is not taken for gone (an engine that watches its panel would end itself), and its entry is
// not removed as a dead process's would be. A peer that has ended is still gone.
TEST_F(Peer, ALookWithoutDescriptorsTakesNoWindowForGone) {
  // Only looked at while the descriptors are taken: a failure is reported once they are back.
  bool window = false, looked = true;
  uint32_t why = 0;
  {
    vistrel_tests::AllDescriptorsTaken none;
    window = IsWindow(peer_);
    uint64_t created = 0;
    looked = ProcessCreationTime(process_->Id(), created);
    why = GetLastError();
    FindWindow(title_);
  }
  EXPECT_TRUE(window);
  EXPECT_FALSE(looked);
  EXPECT_NE(why, err::InvalidParameter) << "a failed look is told apart from an ended process";
  EXPECT_TRUE(IsWindow(peer_));
  EXPECT_EQ(FindWindow(title_), peer_) << "the live peer's entry was removed";

  ASSERT_TRUE(PostMessage(peer_, peer::kQuit, 0, 0));
  ASSERT_EQ(WaitForObject(process_.get(), vistrel_tests::kWaitBoundMs), kWaitObject0);
  uint64_t created = 0;
  EXPECT_FALSE(ProcessCreationTime(process_->Id(), created));
  EXPECT_EQ(GetLastError(), err::InvalidParameter);
  EXPECT_FALSE(IsWindow(peer_));
  EXPECT_EQ(FindWindow(title_), 0);
}

TEST_F(Peer, AnotherThreadSendsToThePeer) {
  LResult r = 0;
  auto t = Thread::Create([&] { return static_cast<uint32_t>(r = SendMessage(peer_, peer::kEcho, 2, 3)); }, false);
  ASSERT_EQ(WaitForObject(t.get(), vistrel_tests::kWaitBoundMs), kWaitObject0);
  EXPECT_EQ(r, 5);
}

}  // namespace
}  // namespace platform

namespace {

// A program started with pipes for its standard input and output (and errors).
struct Piped {
  pid_t pid = -1;
  int input = -1;
  std::FILE* output = nullptr;
};

Piped StartPiped(const std::vector<std::string>& arguments) {
  Piped piped;
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return piped;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  if (::posix_spawnp(&piped.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) piped.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  piped.input = in[1];
  piped.output = ::fdopen(out[0], "r");
  return piped;
}

// Two programs of one user whose process ids are the same, in different PID namespaces of one
// host: each listens for window messages (the socket's name holds the namespace and lives in the
// user's own folder), neither is refused with "Address already in use".
TEST(MessageSockets, ProgramsInTwoPidNamespacesBothListen) {
  if (std::system("unshare --pid --fork --map-root-user true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no PID namespaces here";
  std::vector<Piped> programs;
  for (int i = 0; i < 2; ++i) {
    // Each is pid 1 of its namespace, and says so once it listens (or ends with the reason).
    programs.push_back(StartPiped({"unshare", "--pid", "--fork", "--map-root-user",
                                   platform::testing::OutProgram("window_peer"), "--listen",
                                   "listener" + std::to_string(i)}));
    ASSERT_GT(programs.back().pid, 0);
    ASSERT_NE(programs.back().output, nullptr);
    char line[512] = "";
    EXPECT_NE(std::fgets(line, sizeof line, programs.back().output), nullptr) << "program " << i;
    EXPECT_STREQ(line, "listening\n") << "program " << i;
  }
  // Both listen at once; closing their input ends them.
  for (Piped& program : programs) ::close(program.input);
  for (Piped& program : programs) {
    std::string rest;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, program.output)) rest += buffer;
    std::fclose(program.output);
    int status = -1;
    ::waitpid(program.pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << rest;
  }
}

}  // namespace
