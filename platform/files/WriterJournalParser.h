// Reads a writer's journal (WriterJournalFormat.h) from its bytes: total and bounded, every
// input gives the journal's content or the reason it cannot be read, in time linear in its size.
#pragma once

#include <string>

#include "platform/files/WriterJournalFormat.h"

namespace platform::writer_journal {

// A journal of this version is read frame by frame up to the first frame that does not check
// (WriterJournalFormat.h): what follows is its torn end (`whole` tells where it begins), unless
// a whole frame follows, which is damage. One of an earlier version is read record by record, a
// record cut short at its end ignored. A whole record that does not read (a kind or a number
// that none of our writers writes, a reference to no batch of the journal, a batch's temporary
// without a temporary's name), or damage, ends the reading with its reason in `unreadable`.
JournalContent ParseJournal(const std::string& bytes);

}  // namespace platform::writer_journal
