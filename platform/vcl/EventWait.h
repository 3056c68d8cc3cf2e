// Waiting for something that the application's own events bring about (a timer's work, a
// message), serving those events meanwhile: the wait sleeps until an event comes instead of
// polling.
#pragma once

#include <chrono>
#include <functional>

// Serves events, waiting for each, until `done` holds (true) or `limit` has passed (false);
// `done` is asked before the first wait and after each event served.
bool HandleMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
