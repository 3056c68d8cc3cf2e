// Reads a writer's journal (WriterJournalFormat.h) from its bytes: total and bounded, every
// input gives the journal's content or the reason it cannot be read, in time linear in its size.
#pragma once

#include <string>

#include "platform/files/WriterJournalFormat.h"

namespace platform::writer_journal {

// A record cut short at the end (a kill while it was written) is ignored: a batch is recorded
// before its first exchange, so none of it was made. A whole record that does not read (a kind
// or a number that none of our writers writes, a reference to no batch of the journal, a
// batch's temporary without a temporary's name) ends the reading with its reason in
// `unreadable`.
JournalContent ParseJournal(const std::string& bytes);

}  // namespace platform::writer_journal
