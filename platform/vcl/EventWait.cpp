#include "platform/vcl/EventWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>

bool HandleMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  if (done()) return true;
  if (!QCoreApplication::instance()) return false;
  const QDeadlineTimer deadline(limit);
  // Wakes the wait at the limit when nothing else comes.
  QTimer wake;
  wake.setSingleShot(true);
  wake.start(limit);
  while (!deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (done()) return true;
  }
  return false;
}

void RunServingMessages(const std::function<void()>& work) {
  QCoreApplication* application = QCoreApplication::instance();
  if (!application || QThread::currentThread() != application->thread()) {
    work();
    return;
  }
  std::atomic<bool> done{false};
  std::thread worker([&] {
    work();
    done = true;
    // Wakes the wait below, which sleeps until an event comes.
    QMetaObject::invokeMethod(application, [] {}, Qt::QueuedConnection);
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  worker.join();
}
