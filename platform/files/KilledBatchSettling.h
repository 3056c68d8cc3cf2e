// The settling of a batch of exchanges (RecordWriterExchanges) whose writer was killed part-way:
// completed when every target holds its new file, else put back as it was before the batch.
#pragma once

#include <cstddef>
#include <set>
#include <string>

#include "platform/files/RecordedPlaces.h"
#include "platform/files/WriterJournalFormat.h"

namespace platform::writer_journal {

// What a settling did, for the user's notice (WriterNotices.h).
struct SettledBatch {
  std::string label;
  std::size_t files = 0;     // the exchanges of the batch
  std::size_t replaced = 0;  // the targets that held their new file
  std::size_t left = 0;      // the pairs left as they were
  bool completed = false;    // every target held its new file: the old files were removed
};

// Settles an ended writer's batch whose temporaries are still outstanding and takes them out
// of `outstanding`: none of them is removed as a plain leftover. Unreachable, and nothing
// touched, while any of its paths cannot be reached. `removed` counts the files removed.
Outcome SettleBatch(const Batch& batch, std::set<std::string>& outstanding, int& removed,
                    TUnreachableFolders& unreachable, SettledBatch& settled);

}  // namespace platform::writer_journal
