/*
 * Brings window messages to the procedures of windows, from the GUI thread, another thread or
 * another process. The upper half of a window handle is its owner's process id, which picks the
 * path: a local post goes through Qt's event queue, a local send is a direct call or a hand-over
 * to the GUI thread, and a foreign message travels as one frame over a Unix socket. A single
 * Queue, made with the first window, holds the windows, timers, listener and incoming connections,
 * while outgoing connections belong to the thread that opened them. When the GUI thread has to
 * wait for a reply or for room in a socket, it serves incoming messages meanwhile, so a procedure
 * can be entered again while an earlier send is still open.
 */
#include "platform/windows/MessageQueue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/core/LastError.h"
#include "platform/process/NamedObjects.h"
#include "platform/text/CForm.h"
#include "platform/windows/WindowRegistry.h"

namespace platform::message_queue {

namespace {

// ---- wire format -------------------------------------------------------------------------

enum Kind : uint32_t { kPost = 1, kSend = 2, kReply = 3 };
// kNoWindow also answers a WM_COPYDATA whose record could not be mapped or had the wrong length;
// the sender reports both as an invalid window handle.
enum Status : uint32_t { kOk = 0, kNoWindow = 1 };
constexpr uint32_t kDataInFd = 1;            // request flag: the record is in the passed fd
// The limit is inclusive: 32768 bytes go inline, 32769 in a memfd. ReadFrame sizes its buffer by
// it, so sender and receiver must agree, or the packet's tail is cut off.
constexpr uint32_t kInlineLimit = 32 * 1024;  // larger WM_COPYDATA records go in a memfd

// Sent as raw memory, so both processes must be built with the same layout.
struct Frame {
  uint32_t kind;
  uint32_t message;
  uint64_t id;
  int64_t window;
  uint64_t wParam;
  int64_t lParam;  // the result in a reply
  uint64_t dataTag;
  uint32_t dataLength;
  uint32_t flags;  // the status in a reply
};
// The fields add up to 56 (two of 4, five of 8, two of 4), so there is no padding, and a change of
// the layout stops the build here.
static_assert(sizeof(Frame) == 56);

// A socket file in the user's own folder of named objects, which nobody else can reach or take
// a name in, named by the PID namespace and the process id: processes of one id in different
// namespaces (or of different users) never meet, and a window handle's process id still leads
// to its owner's socket.
sockaddr_un Address(uint32_t pid, socklen_t& length) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  const std::string path = named::SocketPath(pid);
  length = 0;  // a path that does not fit: no address, so binding and connecting fail
  if (path.size() >= sizeof a.sun_path) return a;
  std::memcpy(a.sun_path, path.data(), path.size());
  // The length counts the terminating zero, which the zeroed structure supplies; the test above
  // leaves room for it.
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  return a;
}

// Binds the listener to this process's address. A socket file of that name left by an ended
// process of the same id and namespace (nobody listens on it) is removed first.
bool BindOwnAddress(int fd) {
  socklen_t length;
  const sockaddr_un a = Address(static_cast<uint32_t>(::getpid()), length);
  if (length == 0) {
    errno = ENAMETOOLONG;
    return false;
  }
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), length) == 0) return true;
  if (errno != EADDRINUSE) return false;
  struct stat st {};
  const int probe = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  // The file counts as stale only when it is a socket and connecting to it is refused. errno is
  // tested last, directly after connect, before close or another call can change it.
  const bool stale = probe >= 0 && ::lstat(a.sun_path, &st) == 0 && S_ISSOCK(st.st_mode) &&
                     ::connect(probe, reinterpret_cast<const sockaddr*>(&a), length) != 0 && errno == ECONNREFUSED;
  if (probe >= 0) ::close(probe);
  if (!stale) {
    // The probe's calls have changed errno, and the caller prints it, so the reason of the failed
    // bind is put back.
    errno = EADDRINUSE;
    return false;
  }
  ::unlink(a.sun_path);
  return ::bind(fd, reinterpret_cast<const sockaddr*>(&a), length) == 0;
}

// Handle 0x000004D200000007 gives 0x4D2, process 1234; the lower half is the window's serial
// number there.
uint32_t OwnerOf(WindowHandle window) { return static_cast<uint32_t>(static_cast<uint64_t>(window) >> 32); }

// Writes one frame with its inline bytes and an optional descriptor; waits while the
// socket is full. False when the peer is gone.
// Waits until fd can take more; on the GUI thread it serves meanwhile what other processes
// send to this one, so that two processes that flood each other cannot deadlock.
void WaitWritable(int fd);

// A SOCK_SEQPACKET socket keeps packet boundaries, so a frame goes out whole or not at all and no
// partial write needs continuing. The caller still owns passFd afterwards. On the GUI thread a
// full socket means that procedures may run before this returns.
bool WriteFrame(int fd, const Frame& f, const void* data, uint32_t inlineLength, int passFd) {
  iovec iov[2] = {{const_cast<Frame*>(&f), sizeof f}, {const_cast<void*>(data), inlineLength}};
  msghdr m{};
  m.msg_iov = iov;
  m.msg_iovlen = inlineLength ? 2 : 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
  if (passFd >= 0) {
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&m);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &passFd, sizeof(int));
  }
  for (;;) {
    // MSG_NOSIGNAL turns a vanished peer into an EPIPE error, whatever the process does with
    // SIGPIPE.
    if (::sendmsg(fd, &m, MSG_NOSIGNAL) >= 0) return true;
    if (errno == EINTR) continue;
    if (errno == EAGAIN) {
      WaitWritable(fd);
      continue;
    }
    return false;
  }
}

// Nothing here closes fd: whoever reads a frame has to close the descriptor that came with it.
struct Received {
  Frame frame{};
  std::vector<uint8_t> inlineData;
  int fd = -1;
};

// Reads one frame without blocking: 1 read, 0 nothing there, -1 the peer closed.
int ReadFrame(int fd, Received& r) {
  // Made as large as the largest inline record, since one recvmsg must take the whole packet; it
  // is cut to the real size below.
  r.inlineData.resize(kInlineLimit);
  iovec iov[2] = {{&r.frame, sizeof r.frame}, {r.inlineData.data(), r.inlineData.size()}};
  msghdr m{};
  m.msg_iov = iov;
  m.msg_iovlen = 2;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
  m.msg_control = control;
  m.msg_controllen = sizeof control;
  ssize_t n;
  while ((n = ::recvmsg(fd, &m, MSG_DONTWAIT | MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
  }
  if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
  // Each packet carries at least a frame, so zero bytes can only mean the end of the connection.
  if (n == 0) return -1;
  r.fd = -1;
  for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) std::memcpy(&r.fd, CMSG_DATA(c), sizeof(int));
  if (static_cast<size_t>(n) < sizeof r.frame) {
    if (r.fd >= 0) ::close(r.fd);
    return -1;  // not our protocol
  }
  // A packet of 156 bytes leaves 100 bytes of data after the 56 of the frame.
  r.inlineData.resize(static_cast<size_t>(n) - sizeof r.frame);
  return 1;
}

// ---- outgoing connections, one set per thread ---------------------------------------------

struct Reply {
  uint32_t status;
  LResult result;
};

// Held by shared_ptr, because a wait further up the stack may still use a connection that a nested
// one has dropped: the descriptor is closed only when the last of them lets go, and `closed` tells
// the others to give up.
struct Outgoing {
  int fd = -1;
  uint64_t nextId = 0;
  std::unordered_map<uint64_t, Reply> replies;  // answers read by a nested wait
  bool closed = false;
  ~Outgoing() {
    if (fd >= 0) ::close(fd);
  }
};

struct OutgoingSet {
  std::unordered_map<uint32_t, std::shared_ptr<Outgoing>> byPid;
};
// One set per thread needs no lock, and a reply can only reach the thread that asked. The
// connections close as the thread ends.
thread_local OutgoingSet t_outgoing;

std::shared_ptr<Outgoing> Connection(uint32_t pid) {
  auto it = t_outgoing.byPid.find(pid);
  if (it != t_outgoing.byPid.end() && !it->second->closed) return it->second;
  auto o = std::make_shared<Outgoing>();
  o->fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  socklen_t length;
  const sockaddr_un a = Address(pid, length);
  // The socket still blocks while it connects and becomes non-blocking afterwards; from then on a
  // full socket yields EAGAIN, which WriteFrame turns into a wait.
  if (o->fd < 0 || length == 0 || ::connect(o->fd, reinterpret_cast<const sockaddr*>(&a), length) != 0) return nullptr;
  ::fcntl(o->fd, F_SETFL, ::fcntl(o->fd, F_GETFL) | O_NONBLOCK);
  t_outgoing.byPid[pid] = o;
  return o;
}

void DropConnection(uint32_t pid, const std::shared_ptr<Outgoing>& o) {
  o->closed = true;
  auto it = t_outgoing.byPid.find(pid);
  // A nested send may already have opened a new connection to the same process; comparing the
  // pointers keeps that one in the map.
  if (it != t_outgoing.byPid.end() && it->second == o) t_outgoing.byPid.erase(it);
}

// ---- the GUI thread's queue --------------------------------------------------------------

const QEvent::Type kPostedMessage = static_cast<QEvent::Type>(QEvent::registerEventType());

// Qt owns the event once it is posted and deletes it after delivery.
struct PostedMessage : QEvent {
  PostedMessage(WindowHandle w, uint32_t m, WParam wp, LParam lp)
      : QEvent(kPostedMessage), window(w), message(m), wParam(wp), lParam(lp) {}
  WindowHandle window;
  uint32_t message;
  WParam wParam;
  LParam lParam;
};

// Shared by the waiting thread and the GUI thread: the sender may wake and drop its reference
// while set_value is still finishing, and the promise must outlive that.
struct CrossThreadSend {
  WindowHandle window;
  uint32_t message;
  WParam wParam;
  LParam lParam;
  std::promise<std::pair<bool, LResult>> answer;
};

class Queue;

// The object through which Qt reaches the queue: it lives on the GUI thread, receives the posted
// events and is the parent of the notifiers and timers, so their callbacks run there too.
class Dispatcher : public QObject {
 public:
  explicit Dispatcher(Queue& q) : queue_(q) {}
  void customEvent(QEvent* e) override;

 private:
  Queue& queue_;
};

class Queue {
 public:
  Queue() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) qFatal("windows need a QCoreApplication");
    guiThread_ = app->thread();
    dispatcher_ = new Dispatcher(*this);
    dispatcher_->moveToThread(guiThread_);

    listenFd_ = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listenFd_ < 0 || !BindOwnAddress(listenFd_) || ::listen(listenFd_, 128) != 0)
      qFatal("cannot listen for window messages: %s", ErrorTextC(errno).c_str());
    auto* n = new QSocketNotifier(listenFd_, QSocketNotifier::Read, dispatcher_);
    QObject::connect(n, &QSocketNotifier::activated, [this] { AcceptAll(); });

    // Other threads write to this descriptor to wake the GUI thread, either from its event loop or
    // from one of the polls below.
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    auto* w = new QSocketNotifier(wakeFd_, QSocketNotifier::Read, dispatcher_);
    QObject::connect(w, &QSocketNotifier::activated, [this] { ServeCrossThreadSends(); });
  }

  bool OnGuiThread() const { return QThread::currentThread() == guiThread_; }

  WindowHandle Add(Window::Procedure p, const std::string& title) {
    static std::atomic<uint32_t> serial{0};
    // The serial is raised before use, so the first window of process 1234 becomes
    // 0x000004D200000001.
    const WindowHandle h = static_cast<WindowHandle>((static_cast<uint64_t>(::getpid()) << 32) | ++serial);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      windows_[h] = std::make_shared<Window::Procedure>(std::move(p));
    }
    // Published only after the procedure is in the map, so a process that finds the handle can
    // already reach the window. Remove goes the other way round.
    window_registry::Publish(h, title);
    return h;
  }

  // Messages already posted to the window stay in Qt's queue; Dispatch takes them out later and
  // Call drops them, as it no longer finds the window.
  void Remove(WindowHandle h) {
    window_registry::Withdraw(h);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      windows_.erase(h);
    }
    for (auto it = timers_.begin(); it != timers_.end();) {
      if (it->first.first == h) {
        it->second->stop();
        // deleteLater, because a window may be removed from within the tick of this very timer.
        it->second->deleteLater();
        it = timers_.erase(it);
      } else {
        ++it;
      }
    }
  }

  std::shared_ptr<Window::Procedure> Find(WindowHandle h) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = windows_.find(h);
    return it == windows_.end() ? nullptr : it->second;
  }

  // Runs the procedure on the GUI thread; false when the window is gone.
  bool Call(WindowHandle h, uint32_t m, WParam w, LParam l, LResult& result) {
    // The shared pointer keeps the procedure alive while it runs, even if it removes its own
    // window, and lets it run without the lock, which it needs free to post or send.
    auto p = Find(h);
    if (!p || !*p) return false;
    result = (*p)(m, w, l);
    return true;
  }

  // The message is made under the lock that Dispatch reads it under: the hand-over through Qt's
  // queue then needs nothing of Qt's own locking, which code built without the thread
  // sanitizer does not show it.
  void PostLocal(WindowHandle h, uint32_t m, WParam w, LParam l) {
    PostedMessage* message;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      message = new PostedMessage(h, m, w, l);
      // Counted before the event is posted, so Dispatch finds the entry when it counts down.
      ++pending_[{h, m}];
    }
    QCoreApplication::postEvent(dispatcher_, message);
  }

  // Blocks without a time limit until the GUI thread has served the message. The GUI thread itself
  // must not call it, as it would wait for itself.
  std::pair<bool, LResult> SendFromOtherThread(WindowHandle h, uint32_t m, WParam w, LParam l) {
    auto s = std::make_shared<CrossThreadSend>();
    s->window = h;
    s->message = m;
    s->wParam = w;
    s->lParam = l;
    auto future = s->answer.get_future();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Queued before the wake-up is written, otherwise the GUI thread could wake, find nothing
      // and sleep again.
      crossSends_.push_back(s);
    }
    const uint64_t one = 1;
    (void)::write(wakeFd_, &one, sizeof one);
    return future.get();
  }

  // Reading the eventfd sets its counter to zero, so three wake-ups cost one read and the loop
  // serves all three sends. It is read before the queue is emptied: a send that arrives meanwhile
  // makes it readable again, at worst for one empty pass.
  void ServeCrossThreadSends() {
    uint64_t value;
    (void)::read(wakeFd_, &value, sizeof value);
    for (;;) {
      std::shared_ptr<CrossThreadSend> s;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (crossSends_.empty()) return;
        s = crossSends_.front();
        // Taken out before the call, so that a procedure which waits and serves in turn goes on
        // with the next send, not with this one again.
        crossSends_.pop_front();
      }
      LResult r = 0;
      const bool ok = Call(s->window, s->message, s->wParam, s->lParam, r);
      // Answered even when the window is gone, with false and 0; the sender would otherwise wait
      // for ever.
      s->answer.set_value({ok, r});
    }
  }

  void AcceptAll() {
    for (;;) {
      const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return;
      auto* n = new QSocketNotifier(fd, QSocketNotifier::Read, dispatcher_);
      incoming_[fd] = n;
      QObject::connect(n, &QSocketNotifier::activated, [this, fd] { ServeIncoming(fd); });
    }
  }

  // Reads what waits on one incoming connection: sent messages are served now, posted ones
  // are queued behind the events already waiting.
  void ServeIncoming(int fd) {
    // At most 256 frames in one go, so a flooding sender cannot hold the event loop; the notifier
    // fires again for what is left.
    for (int i = 0; i < 256; ++i) {
      // Asked before every frame, since the procedure run for the last one may have served and
      // closed this same connection.
      if (!incoming_.count(fd)) return;
      Received r;
      const int got = ReadFrame(fd, r);
      if (got == 0) return;
      if (got < 0) {
        CloseIncoming(fd);
        return;
      }
      HandleRequest(fd, r);
    }
  }

  void CloseIncoming(int fd) {
    auto it = incoming_.find(fd);
    if (it == incoming_.end()) return;
    // The notifier stops before its descriptor is closed, and is deleted later because this may
    // run inside its own signal.
    it->second->setEnabled(false);
    it->second->deleteLater();
    incoming_.erase(it);
    ::close(fd);
  }

  // Takes over r.fd and closes it on every path. Posts get no answer; a send is always given a
  // status, also when its procedure did not run.
  void HandleRequest(int fd, Received& r) {
    const Frame& f = r.frame;
    if (f.kind == kPost) {
      if (r.fd >= 0) ::close(r.fd);
      PostLocal(f.window, f.message, f.wParam, f.lParam);
      return;
    }
    if (f.kind != kSend) {
      if (r.fd >= 0) ::close(r.fd);
      return;
    }
    Frame reply{};
    reply.kind = kReply;
    reply.id = f.id;
    LParam lParam = f.lParam;
    CopyDataStruct cds{};
    void* mapped = nullptr;
    bool valid = true;
    // The sender's lParam is an address in its own memory, so the record is rebuilt here and
    // lParam points to the copy. It lives only as long as the call: a procedure that needs the
    // data later must copy it.
    if (f.message == kWmCopyData) {
      cds.dwData = f.dataTag;
      cds.cbData = f.dataLength;
      if (f.flags & kDataInFd) {
        if (r.fd >= 0 && f.dataLength > 0) {
          mapped = ::mmap(nullptr, f.dataLength, PROT_READ, MAP_PRIVATE, r.fd, 0);
          if (mapped == MAP_FAILED) mapped = nullptr;
        }
        valid = mapped != nullptr;
        cds.lpData = mapped;
      } else {
        valid = r.inlineData.size() == f.dataLength;
        cds.lpData = f.dataLength ? r.inlineData.data() : nullptr;
      }
      lParam = reinterpret_cast<LParam>(&cds);
    }
    // The mapping stays valid after its descriptor is closed.
    if (r.fd >= 0) ::close(r.fd);
    LResult result = 0;
    reply.flags = valid && Call(f.window, f.message, f.wParam, lParam, result) ? kOk : kNoWindow;
    reply.lParam = result;
    if (mapped) ::munmap(mapped, f.dataLength);
    // The procedure may have waited and served meanwhile, and so closed this connection; the reply
    // is then dropped.
    if (incoming_.count(fd) && !WriteFrame(fd, reply, nullptr, 0, -1)) CloseIncoming(fd);
  }

  // Adds the descriptors a waiting GUI thread serves: listener, wake-up, connections.
  void AddServedFds(std::vector<pollfd>& fds, std::vector<int>& served) {
    // The order is a contract with ServePolled: listener first, wake-up second, then the
    // connections in the order of `served`.
    fds.push_back({listenFd_, POLLIN, 0});
    fds.push_back({wakeFd_, POLLIN, 0});
    for (const auto& [fd, n] : incoming_) {
      fds.push_back({fd, POLLIN, 0});
      served.push_back(fd);
    }
  }

  // `fds` starts after the caller's own descriptor; with two connections they are fds[2] and
  // fds[3]. A connection closed while an earlier one is served is skipped by ServeOneIncoming.
  void ServePolled(const pollfd* fds, const std::vector<int>& served) {
    if (fds[0].revents) AcceptAll();
    if (fds[1].revents) ServeCrossThreadSends();
    for (size_t i = 0; i < served.size(); ++i)
      if (fds[2 + i].revents) ServeOneIncoming(served[i]);
  }

  // Polls once and returns whether or not there is room: WriteFrame tries again and comes back on
  // the next EAGAIN. If the socket is ready, nothing else is served first.
  void ServeUntilWritable(int fd) {
    std::vector<pollfd> fds{{fd, POLLOUT, 0}};
    std::vector<int> served;
    AddServedFds(fds, served);
    if (::poll(fds.data(), fds.size(), -1) > 0 && !fds[0].revents) ServePolled(fds.data() + 1, served);
  }

  // One frame only, unlike ServeIncoming, so that a waiting caller looks at its own socket between
  // messages.
  void ServeOneIncoming(int fd) {
    if (!incoming_.count(fd)) return;
    Received r;
    const int got = ReadFrame(fd, r);
    if (got < 0) CloseIncoming(fd);
    else if (got > 0) HandleRequest(fd, r);
  }

  std::uintptr_t StartTimer(WindowHandle h, std::uintptr_t id, uint32_t elapse) {
    auto key = std::make_pair(h, id);
    // A window and id that already have a timer get that one restarted with the new interval, not
    // a second one.
    QTimer*& t = timers_[key];
    if (!t) {
      t = new QTimer(dispatcher_);
      // A window timer ticks at its interval: Qt's default (coarse) timers may fire up to 5 % of
      // the interval early or late, which over a chain of ticks (one a study box) adds up.
      t->setTimerType(Qt::PreciseTimer);
      QObject::connect(t, &QTimer::timeout, [this, h, id] {
        LResult ignored;
        Call(h, kWmTimer, id, 0, ignored);
      });
    }
    // QTimer takes a signed int, so 0xFFFFFFFF becomes 2147483647 ms instead of a negative
    // interval.
    t->start(static_cast<int>(std::min<uint32_t>(elapse, 0x7FFFFFFF)));
    return id;
  }

  bool StopTimer(WindowHandle h, std::uintptr_t id) {
    auto it = timers_.find({h, id});
    if (it == timers_.end()) return false;
    it->second->stop();
    it->second->deleteLater();
    timers_.erase(it);
    return true;
  }

  // Whether a message posted to the window with a code in [first, last] still waits.
  bool HasPending(WindowHandle h, uint32_t first, uint32_t last) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The keys are sorted by window, then message, so the first one not below {h, first} decides.
    // For the range 0x100 to 0x108, a waiting 0x105 gives true; if only 0x200 waits, it is found
    // but lies beyond `last`.
    const auto it = pending_.lower_bound({h, first});
    return it != pending_.end() && it->first.first == h && it->first.second <= last;
  }

  // The message is counted down before its procedure runs, so a procedure that asks HasPosted does
  // not see the message it is handling. The lock ends before the call, because the procedure may
  // post.
  void Dispatch(QEvent& event) {
    WindowHandle window;
    uint32_t message;
    WParam wParam;
    LParam lParam;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (event.type() != kPostedMessage) return;
      const auto& e = static_cast<const PostedMessage&>(event);
      window = e.window, message = e.message, wParam = e.wParam, lParam = e.lParam;
      auto it = pending_.find({window, message});
      if (it != pending_.end() && --it->second <= 0) pending_.erase(it);
    }
    LResult ignored;
    Call(window, message, wParam, lParam, ignored);
  }

 private:
  QThread* guiThread_ = nullptr;
  Dispatcher* dispatcher_ = nullptr;
  int listenFd_ = -1;
  int wakeFd_ = -1;
  std::mutex mutex_;  // windows_ and crossSends_, which other threads reach
  std::unordered_map<WindowHandle, std::shared_ptr<Window::Procedure>> windows_;
  std::deque<std::shared_ptr<CrossThreadSend>> crossSends_;
  // Needs no lock: it is touched only from the notifiers and from waits that have made sure they
  // are on the GUI thread.
  std::map<int, QSocketNotifier*> incoming_;
  std::map<std::pair<WindowHandle, std::uintptr_t>, QTimer*> timers_;
  std::map<std::pair<WindowHandle, uint32_t>, int> pending_;  // posted, not yet served (under mutex_)
};

void Dispatcher::customEvent(QEvent* e) { queue_.Dispatch(*e); }

bool WriteAll(int fd, const void* data, size_t length) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (length) {
    const ssize_t n = ::write(fd, p, length);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as a failure, or the loop could turn for ever.
    if (n <= 0) return false;
    p += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

// Waits for the answer to request `id` on connection `o`; on the GUI thread it serves
// messages sent to this process meanwhile.
bool WaitReply(Queue* q, uint32_t pid, const std::shared_ptr<Outgoing>& o, uint64_t id, Reply& reply) {
  const bool gui = q && q->OnGuiThread();
  for (;;) {
    // Looked up before any poll: a wait nested in a served procedure may have read this answer
    // already. It counts even if the connection has been dropped since, as `closed` is tested
    // afterwards.
    auto it = o->replies.find(id);
    if (it != o->replies.end()) {
      reply = it->second;
      o->replies.erase(it);
      return true;
    }
    if (o->closed) return false;
    // Built anew each round, as serving can open and close connections.
    std::vector<pollfd> fds{{o->fd, POLLIN, 0}};
    std::vector<int> served;
    if (gui) q->AddServedFds(fds, served);
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (fds[0].revents) {
      Received r;
      const int got = ReadFrame(o->fd, r);
      if (r.fd >= 0) ::close(r.fd);
      if (got < 0) {
        DropConnection(pid, o);
        return false;
      }
      // Any reply is stored under its id, not just the one awaited. If request 1 is open and a
      // procedure served meanwhile sends request 2, the inner wait may read reply 1; the outer one
      // then finds it in the map.
      if (got > 0 && r.frame.kind == kReply)
        o->replies[r.frame.id] = Reply{r.frame.flags, static_cast<LResult>(r.frame.lParam)};
      continue;
    }
    if (gui) q->ServePolled(fds.data() + 1, served);
  }
}

LResult SendRemote(Queue* q, WindowHandle h, uint32_t m, WParam w, LParam l) {
  const uint32_t pid = OwnerOf(h);
  auto o = Connection(pid);
  if (!o) {
    SetLastError(err::InvalidWindowHandle);
    return 0;
  }
  Frame f{};
  f.kind = kSend;
  f.message = m;
  f.id = ++o->nextId;
  f.window = h;
  f.wParam = w;
  f.lParam = l;
  const void* data = nullptr;
  uint32_t inlineLength = 0;
  int memfd = -1;
  if (m == kWmCopyData) {
    const auto* cds = reinterpret_cast<const CopyDataStruct*>(l);
    // A null pointer is accepted only for an empty record.
    if (!cds || (cds->cbData && !cds->lpData)) {
      SetLastError(err::InvalidParameter);
      return 0;
    }
    f.lParam = 0;
    f.dataTag = cds->dwData;
    f.dataLength = cds->cbData;
    if (cds->cbData <= kInlineLimit) {
      data = cds->lpData;
      inlineLength = cds->cbData;
    } else {
      memfd = ::memfd_create("vistrel-copydata", MFD_CLOEXEC);
      if (memfd < 0 || !WriteAll(memfd, cds->lpData, cds->cbData)) {
        if (memfd >= 0) ::close(memfd);
        SetLastError(err::NotEnoughMemory);
        return 0;
      }
      f.flags = kDataInFd;
    }
  }
  const bool sent = WriteFrame(o->fd, f, data, inlineLength, memfd);
  // The packet under way holds its own reference to the memfd, so the receiver can still map it.
  if (memfd >= 0) ::close(memfd);
  Reply reply{};
  // A failure here does not tell whether the receiver has already run the message.
  if (!sent || !WaitReply(q, pid, o, f.id, reply)) {
    DropConnection(pid, o);
    SetLastError(err::InvalidWindowHandle);
    return 0;
  }
  if (reply.status != kOk) {
    SetLastError(err::InvalidWindowHandle);
    return 0;
  }
  return reply.result;
}

bool PostRemote(WindowHandle h, uint32_t m, WParam w, LParam l) {
  const uint32_t pid = OwnerOf(h);
  Frame f{};
  f.kind = kPost;
  f.message = m;
  f.window = h;
  f.wParam = w;
  f.lParam = l;
  // A connection cached from before may lead to a process that has since ended: one retry.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto o = Connection(pid);
    if (!o) break;
    // True means that the frame was handed to the socket, not that the window has received it.
    if (WriteFrame(o->fd, f, nullptr, 0, -1)) return true;
    DropConnection(pid, o);
  }
  SetLastError(err::InvalidWindowHandle);
  return false;
}


// The queue lives as long as the process: Qt objects it made die with the application.
std::atomic<Queue*> g_queue{nullptr};
std::mutex g_queueMutex;

Queue* Existing() { return g_queue.load(); }

Queue& Instance() {
  if (Queue* q = g_queue.load()) return *q;
  std::lock_guard<std::mutex> lock(g_queueMutex);
  // Tested again under the mutex: two threads may both have found no queue, and a second one could
  // not bind the same socket address.
  if (!g_queue.load()) g_queue.store(new Queue());
  return *g_queue.load();
}

void WaitWritable(int fd) {
  Queue* q = Existing();
  if (q && q->OnGuiThread()) {
    q->ServeUntilWritable(fd);
    return;
  }
  pollfd p{fd, POLLOUT, 0};
  ::poll(&p, 1, -1);
}

}  // namespace

WindowHandle AddWindow(Window::Procedure procedure, const std::string& title) {
  Queue& q = Instance();
  if (!q.OnGuiThread()) qFatal("windows are made on the GUI thread");
  return q.Add(std::move(procedure), title);
}

void RemoveWindow(WindowHandle window) {
  if (Queue* q = Existing()) q->Remove(window);
}

void SetTitle(WindowHandle window, const std::string& title) { window_registry::Publish(window, title); }

bool IsLocalWindow(WindowHandle window) {
  Queue* q = Existing();
  return q && OwnerOf(window) == static_cast<uint32_t>(::getpid()) && q->Find(window);
}

bool Post(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  // Refused because its lParam points to a record of the caller, which need not exist any more
  // when a posted message is served.
  if (message == kWmCopyData) {
    SetLastError(err::InvalidParameter);
    return false;
  }
  if (window == 0 || OwnerOf(window) == 0) {
    SetLastError(err::InvalidWindowHandle);
    return false;
  }
  if (OwnerOf(window) == static_cast<uint32_t>(::getpid())) {
    if (!IsLocalWindow(window)) {
      SetLastError(err::InvalidWindowHandle);
      return false;
    }
    Existing()->PostLocal(window, message, wParam, lParam);
    return true;
  }
  // A post gets no reply, so the registry is the one place to learn that a foreign window does not
  // exist.
  if (!window_registry::IsPublished(window)) {
    SetLastError(err::InvalidWindowHandle);
    return false;
  }
  return PostRemote(window, message, wParam, lParam);
}

// Covers only messages already in this process's queue, not frames still unread in a socket nor
// posts to windows of other processes.
bool HasPosted(WindowHandle window, uint32_t first, uint32_t last) {
  Queue* q = Existing();
  return q && q->HasPending(window, first, last);
}

LResult Send(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  if (window == 0 || OwnerOf(window) == 0) {
    SetLastError(err::InvalidWindowHandle);
    return 0;
  }
  if (OwnerOf(window) == static_cast<uint32_t>(::getpid())) {
    Queue* q = Existing();
    if (!q || !q->Find(window)) {
      SetLastError(err::InvalidWindowHandle);
      return 0;
    }
    LResult r = 0;
    // On the GUI thread the procedure is called at once, ahead of messages posted earlier.
    if (q->OnGuiThread()) {
      if (!q->Call(window, message, wParam, lParam, r)) SetLastError(err::InvalidWindowHandle);
      return r;
    }
    const auto [ok, result] = q->SendFromOtherThread(window, message, wParam, lParam);
    if (!ok) SetLastError(err::InvalidWindowHandle);
    return result;
  }
  if (!window_registry::IsPublished(window)) {
    SetLastError(err::InvalidWindowHandle);
    return 0;
  }
  // The queue may be null in a process that has made no window; SendRemote then waits for the
  // reply alone.
  return SendRemote(Existing(), window, message, wParam, lParam);
}

std::uintptr_t SetTimer(WindowHandle window, std::uintptr_t id, uint32_t elapseMs) {
  // A QTimer must be started on the thread it lives on, hence the GUI thread only.
  if (!IsLocalWindow(window) || !Existing()->OnGuiThread()) {
    SetLastError(err::InvalidWindowHandle);
    return 0;
  }
  return Existing()->StartTimer(window, id, elapseMs);
}

bool KillTimer(WindowHandle window, std::uintptr_t id) {
  Queue* q = Existing();
  return q && q->StopTimer(window, id);
}

}  // namespace platform::message_queue
