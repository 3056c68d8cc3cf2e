// The engine's command line as the launcher writes it:
//   Pixtrane.exe <owner pid> <panel window> <argument text ...> [<session number>] end
#pragma once

#include <cstdint>
#include <string>

namespace ORN_engine {

// All bits set: no session number was written (stand-alone mode, or sharing on).
constexpr uint64_t kNoSession = ~uint64_t(0);

struct CommandLine {
  bool Valid = false;
  std::string Error;
  int64_t OwnerPid = 0;
  int64_t Panel = 0;
  std::string ArgumentText;  // the owner's text, its words joined by one blank
  uint64_t SessionNumber = kNoSession;
};

// argv[0] is the program. The last word must be "end"; pid and panel are signed decimals. Of
// the words between the panel and "end", the last is the session number when it is an unsigned
// decimal that fits 64 bits and at least one word stands before it: the owner always writes its
// argument text (a stack key) first, so a lone number is that text.
CommandLine ParseCommandLine(int argc, const char* const* argv);

}  // namespace ORN_engine
