#include "platform/windows/Messages.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/core/LastError.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WindowRegistry.h"

namespace platform {

bool PostMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  return message_queue::Post(window, message, wParam, lParam);
}

bool PeekMessage(WindowHandle window, uint32_t first, uint32_t last) {
  return message_queue::HasPosted(window, first, last);
}

LResult SendMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  return message_queue::Send(window, message, wParam, lParam);
}

WindowHandle FindWindow(const std::string& title) { return window_registry::FindByTitle(title); }

namespace {
// An answer to kWmGetClientSize: a mark above two 24-bit sizes, so that 0 (the answer of a
// window that does not know the question) is told apart from a size of 0 x 0.
constexpr int kClientSizeMarkShift = 48;
constexpr LResult kClientSizeMask = 0xFFFFFF;
}  // namespace

LResult ClientSizeAnswer(int width, int height) {
  const auto side = [](int v) { return LResult(std::clamp(v, 0, int(kClientSizeMask))); };
  return (LResult(1) << kClientSizeMarkShift) | (side(height) << 24) | side(width);
}

bool GetClientSize(WindowHandle window, int& width, int& height) {
  if (window == 0) return false;
  const LResult answer = SendMessage(window, kWmGetClientSize, 0, 0);
  if ((answer >> kClientSizeMarkShift) != 1) return false;
  width = int(answer & kClientSizeMask);
  height = int((answer >> 24) & kClientSizeMask);
  return true;
}

bool IsWindow(WindowHandle window) {
  if (window == 0) return false;
  return message_queue::IsLocalWindow(window) || window_registry::IsLive(window);
}

uint32_t WindowProcessId(WindowHandle window) {
  return IsWindow(window) ? static_cast<uint32_t>(static_cast<uint64_t>(window) >> 32) : 0;
}

std::uintptr_t SetTimer(WindowHandle window, std::uintptr_t id, uint32_t elapseMs) {
  return message_queue::SetTimer(window, id, elapseMs);
}

bool KillTimer(WindowHandle window, std::uintptr_t id) { return message_queue::KillTimer(window, id); }

void ProcessMessages() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

uint32_t MsgWaitForObjects(std::span<WaitObject* const> objects, uint32_t timeoutMs) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || !IsGuiThread()) return WaitForObjects(objects, timeoutMs);
  // The blocking wait runs on a thread of its own and wakes the GUI thread when it ends; the
  // GUI thread serves its events until then. A nested loop that quits early cannot end the
  // wait: only the waiter's end does.
  const std::vector<WaitObject*> list(objects.begin(), objects.end());
  std::atomic<bool> done{false};
  uint32_t result = kWaitFailed;
  std::thread waiter([&] {
    result = WaitForObjects(list, timeoutMs);
    done = true;
    QMetaObject::invokeMethod(app, [] {}, Qt::QueuedConnection);
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
  waiter.join();
  return result;
}

uint32_t MsgWaitForObjects(std::initializer_list<WaitObject*> objects, uint32_t timeoutMs) {
  return MsgWaitForObjects(std::span<WaitObject* const>(objects.begin(), objects.size()), timeoutMs);
}

void QueueToGuiThread(std::function<void()> work) {
  if (!work) return;
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) {
    work();
    return;
  }
  QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

bool IsGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app == nullptr || QThread::currentThread() == app->thread();
}

int RunMessageLoop() { return QCoreApplication::exec(); }

void PostQuitMessage(int exitCode) { QCoreApplication::exit(exitCode); }

}  // namespace platform
