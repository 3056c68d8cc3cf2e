// Waiting for something that the application's own events bring about (a timer's work, a
// message), serving those events meanwhile: the wait sleeps until an event comes instead of
// polling.
#pragma once

#include <chrono>
#include <functional>

// Serves events, waiting for each, until `done` holds (true) or `limit` has passed (false);
// `done` is asked before the first wait and after each event served.
bool HandleMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

// Runs `work` on a thread of its own while the GUI thread serves the application's events, and
// returns once it has ended: for work that waits on outside programs, which must not hold the
// windows still meanwhile. The work must end on its own (it bounds its own waits). Without an
// application, or off the GUI thread, it runs in place.
void RunServingMessages(const std::function<void()>& work);
