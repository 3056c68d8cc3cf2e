// The processes that run now (Toolhelp32's process snapshot) and a process's creation time
// (GetProcessTimes) and start since boot.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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
// It is made from the kernel's boot time, which follows every step of the wall clock (a time
// server's correction, a resumed machine): after a step a live process's value is another one.
// ProcessStartSinceBoot tells a process apart without that fault.
bool ProcessCreationTime(uint32_t pid, uint64_t& fileTime);

// The start of a process as no step of the wall clock moves it: the kernel's boot id (a random
// id per boot) and the start in clock ticks since boot. The two tell a process from every other
// of the machine, also from a later one with its id. False as ProcessCreationTime, and with
// err::NotSupported on a system without a boot id.
struct StartSinceBoot {
  std::string bootId;
  uint64_t ticks = 0;
};
bool ProcessStartSinceBoot(uint32_t pid, StartSinceBoot& start);

// "<boot id> <ticks>": the form in which records keep a start since boot.
std::string StartSinceBootText(const StartSinceBoot& start);
// Reads that form back from bytes that may be hostile: the whole text and nothing else, a boot id
// of 1 to 64 hexadecimal digits and dashes, one blank, 1 to 20 digits that fit 64 bits. False,
// with `start` as it was, for anything else.
bool ParseStartSinceBoot(std::string_view text, StartSinceBoot& start);

// Seconds by which the kernel's boot time that ProcessCreationTime reads is moved, as a step of
// the wall clock moves it; 0 (always, but in tests) reads it as it is.
std::atomic<int64_t>& BootTimeShift();

// Whether the process that had this id and creation time (ProcessCreationTime's) may still run:
// false only when it is known to have ended (no such process, or another one has the id now). A
// look that cannot be taken now answers true, so that nothing of a live process is cleaned up
// on a guess.
bool MayStillRun(uint32_t pid, uint64_t created);
// The same for a process recorded with its start since boot as well: told by that when it has a
// boot id, since no step of the wall clock moves it; by the creation time only when it has none
// (a record of an earlier version) or on a system without a boot id.
bool MayStillRun(uint32_t pid, uint64_t created, const StartSinceBoot& start);

}  // namespace platform
