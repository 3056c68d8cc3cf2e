// What the clean-up after ended writers tells the user: each notice a record in the state
// folder's "notices" (OwnFolders.h), left by the clean-up and given out once (TakeWriterNotices).
#pragma once

#include <atomic>
#include <string>

#include "platform/files/KilledBatchSettling.h"

namespace platform::writer_journal {

// The notice of a settled batch: how many files were put back, which could not be and which
// were left as another program changed them, each with what is kept beside it; empty when
// there is nothing to tell (it had replaced nothing and left nothing, or its writer had told it
// as done).
std::string SettledBatchNotice(const SettledBatch& settled);
// The notice of a batch left for a later start because a folder of it cannot be reached now
// (Unreachable), is not the one it saved into (Replaced), or the system refused a step
// (Refused): it says so and what lets a later start settle it, and never that another program
// changed the files. Left at every start while the batch waits.
std::string WaitingNotice(const SettledBatch& settled);
// The notice of a journal that was set aside for a record that does not read.
std::string SetAsideNotice(const std::string& journal, const std::string& reason);
// Leaves a notice for the next TakeWriterNotices under `name`, once: a notice of that name left
// before is not left again. True when it is there.
bool LeaveWriterNotice(const std::string& name, const std::string& text);
// Test hook: when set, no notice can be left (as in a full state folder).
std::atomic<bool>& NoticesCannotBeLeft();

}  // namespace platform::writer_journal
