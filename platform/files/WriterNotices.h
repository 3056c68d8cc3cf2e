// What the clean-up after ended writers tells the user: each notice a record in the state
// folder's "notices" (OwnFolders.h), left by the clean-up and given out once (TakeWriterNotices).
#pragma once

#include <string>

#include "platform/files/KilledBatchSettling.h"

namespace platform::writer_journal {

// The notice of a settled batch; empty when there is nothing to tell (it had replaced nothing).
std::string SettledBatchNotice(const SettledBatch& settled);
// Leaves a notice for the next TakeWriterNotices.
void LeaveWriterNotice(const std::string& text);

}  // namespace platform::writer_journal
