// A run's presence on what it works on (a file set, a temporary root): a shared lock of a file in
// the user's state folder named after the subject's resolved path, held by every run that works
// there for as long as it does. Another holder is another run of this user working there now,
// whatever its process looks like from here (on this platform a process name tells nothing of the
// program, and a run in another PID namespace has an id that names another process here).
#pragma once

#include <string>

#include "platform/files/Lock.h"

namespace vistrel_main {

// The presence lock of `subject` (resolved here); not held when the user has no state folder,
// and a caller then takes others for present, so that nothing is cleaned on a guess.
platform::Lock TakeRunPresence(const std::string& subject);

}  // namespace vistrel_main
