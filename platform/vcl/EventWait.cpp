#include "platform/vcl/EventWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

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
