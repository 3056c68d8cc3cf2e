// Serving messages in a test until something has happened. The bound only keeps a broken
// build from hanging the test run; it never decides a result on timing. Tests that wait
// without serving messages use vistrel_tests::Eventually.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <functional>
#include <thread>

#include "tests/tools/Eventually.h"

namespace platform::testing {

inline bool PumpUntil(const std::function<bool()>& done, int boundMs = vistrel_tests::kWaitBoundMs) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > boundMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Another process may be what the condition waits for: a short rest leaves it the processor.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  return true;
}

}  // namespace platform::testing
