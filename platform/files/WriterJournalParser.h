// Reads a writer's journal (WriterJournalFormat.h) from its bytes.
#pragma once

#include <string>

#include "platform/files/WriterJournalFormat.h"

namespace platform::writer_journal {

// What the journal's records leave outstanding, and its whole batches; a record cut short by a
// kill is ignored (a batch is recorded before its first exchange: none of it was made).
JournalContent ParseJournal(const std::string& bytes);

}  // namespace platform::writer_journal
