// The processes that run now (Toolhelp32's process snapshot) and a process's creation time
// (GetProcessTimes).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct ProcessEntry {
  uint32_t pid;
  uint32_t parentPid;
  std::string exeName;  // file name without folder; the short command name for processes of
                        // other users, whose executable cannot be read
};

// Every process visible now, in no particular order; empty with the last error set on failure.
// Processes that have ended but are not reaped yet (zombies) are left out, here and below.
std::vector<ProcessEntry> ProcessSnapshot();

// How executable file names are compared: exactly, or (as Windows does) without regard to the
// letter case of A to Z.
enum class NameCase { Exact, Ignore };

// How many processes run now under each executable file name of `paths` (a folder in front of
// a name is not compared), from one look at the processes, which takes a while on a busy
// machine; nothing, with the last error set, when the processes cannot be listed.
std::optional<std::vector<int32_t>> CountRunningProcesses(const std::vector<std::string>& paths, NameCase nameCase);

// The creation time of a process as a FILETIME value (100 ns units since 1601-01-01 UTC,
// to within the system clock tick). False when it does not run (the last error
// err::InvalidParameter), or when it cannot be looked at now (another error: no descriptor or
// memory left), which tells nothing about whether it runs.
bool ProcessCreationTime(uint32_t pid, uint64_t& fileTime);

// Whether the process that had this id and creation time (ProcessCreationTime's) may still run:
// false only when it is known to have ended (no such process, or another one has the id now). A
// look that cannot be taken now answers true, so that nothing of a live process is cleaned up
// on a guess.
bool MayStillRun(uint32_t pid, uint64_t created);

}  // namespace platform
