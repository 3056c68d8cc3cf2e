// The one seam every file-system call of a save and of its settling passes through before it is
// made: the writes and flushes of a temporary and of the writers' journal, the links, renames,
// exchanges and removals of their names, the access handed on, the flushes of folders and file
// systems. Nothing happens there unless a test sets a hook: it counts the calls, and stops the
// process at any one of them to see what the next start makes of what is on the disk.
#pragma once

#include <atomic>

namespace platform {

enum class DiskStep {
  Create,        // a temporary made, named or not
  Write,         // bytes written to a temporary or a record for the user
  Flush,         // a file's data, a folder's entries, a file system
  Record,        // a record written to the writers' journal
  RecordFlush,   // the writers' journal (or its folder) flushed
  Link,          // a name given to a file
  Rename,        // a name moved (over another, or where nothing is)
  Exchange,      // two names swapped
  Remove,        // a name removed
  Access,        // owner, group, attributes or mode handed on to a temporary
  Truncate,      // a journal cut back
};

using DiskStepHook = void (*)(DiskStep);

// Only tests set it; called from whichever thread makes the call.
inline std::atomic<DiskStepHook>& BeforeDiskStep() {
  static std::atomic<DiskStepHook> hook{nullptr};
  return hook;
}

inline void DiskStepAhead(DiskStep step) {
  if (const DiskStepHook hook = BeforeDiskStep().load(std::memory_order_relaxed)) hook(step);
}

}  // namespace platform
