// Whether this process's writers' journal can be had, asked before a save whose every file needs
// a record (WriterJournal.h): where it cannot (no usable state folder, a read-only home) such a
// save is refused before it writes anything.
#pragma once

#include "platform/files/FileFailure.h"

namespace platform {

// True when records can be written; else false, `failure` naming the writers' folder and the
// system's reason (RecordRefused), as a refused record does.
bool WriterJournalAvailable(FileFailure* failure = nullptr);

}  // namespace platform
