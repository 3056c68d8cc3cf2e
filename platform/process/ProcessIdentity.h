// Who a process is, as the program's records keep it ("this process, still alive"): its id, its
// creation time and its start since boot (ProcessSnapshot.h). An id alone is never taken for the
// process: the system gives an ended process's id to a later one, which its start tells apart.
// Every record that names a process to be told alive or ended later keeps this identity (the
// key-image copies' records, the run folders' names and owner records, the window registry's
// entries), each in the form its earlier readers know.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/process/ProcessSnapshot.h"

namespace platform {

struct ProcessIdentity {
  uint32_t Pid = 0;
  uint64_t Created = 0;  // ProcessCreationTime's
  StartSinceBoot Start;  // no boot id: recorded without it (by an earlier version, or no boot id here)
  // The PID namespace the id belongs to (the inode of its /proc/<id>/ns/pid); 0: not known
  // (recorded by an earlier version, or not to be looked at).
  uint64_t PidNamespace = 0;

  // The process with that id as it is now; false when it does not run or cannot be looked at
  // (the last error tells which, as ProcessCreationTime's). The start since boot is left empty on
  // a system without a boot id.
  static bool Of(uint32_t pid, ProcessIdentity& identity);
  // This process (looked at anew each time: a forked child is another process).
  static bool Current(ProcessIdentity& identity);

  // Whether the process recorded may still run: false only when it is known to have ended (no
  // process has its id, or one of another start has it). A look that cannot be taken now
  // answers true, so that nothing of a live process is cleaned up on a guess; so does a
  // process of another PID namespace than this one's (a session in a sandbox or container),
  // whose id names another process here, or none.
  bool MayStillRun() const;

  // "<id>\n<creation time>\n<boot id> <ticks>\npidns <namespace>", the start line left out
  // without a boot id, the namespace line without a namespace.
  std::string Lines() const;
  // Reads those lines back from the start of bytes that may be hostile: an id of 1 to 10 digits
  // and a creation time of 1 to 19, each ending its line (or the text); a third line is taken
  // when it is a start since boot, and the line after the two or three when it is a namespace
  // line ("pidns " and 1 to 20 digits); anything else there is passed by, as is whatever
  // follows. False, with `identity` as it was, when the first two lines are not of that form.
  static bool FromLines(std::string_view text, ProcessIdentity& identity);
};

// The PID namespace of a process ("self": this one), as ProcessIdentity keeps it; 0 when it
// cannot be looked at.
uint64_t PidNamespaceOf(const std::string& process);
// "pidns <namespace>", and that line read back: the whole text and nothing else, 1 to 20 digits
// that fit 64 bits, not 0. False, with `pidNamespace` as it was, for anything else.
std::string PidNamespaceText(uint64_t pidNamespace);
bool ParsePidNamespace(std::string_view text, uint64_t& pidNamespace);

}  // namespace platform
