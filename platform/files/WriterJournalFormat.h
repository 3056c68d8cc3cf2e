// The bytes of a writer's journal (WriterJournal.h): what each record is and how it is written.
// A journal is a run of records, each a kind letter and fields that each end with a zero byte:
//   "+<path>"  a named temporary is about to be made at the path (absolute, links resolved);
//   "-<path>"  the path no longer holds this process's temporary;
//   "X<label>", "<count>", then for each exchange "<target>", "<temporary>",
//              "<new device>:<inode>", "<old device>:<inode>": a batch of exchanges about to
//              begin (RecordWriterExchanges).
// Each record goes out in one write, so a kill leaves at most the last one cut short.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "platform/files/OwnFolders.h"

namespace platform::writer_journal {

// A journal's file name ends with this; the name before it is a random token.
inline constexpr char kJournalSuffix[] = ".journal";

// One exchange of a recorded batch, as the journal holds it.
struct Exchange {
  std::string target, temporary;
  FileIdentity made, old;
};
struct Batch {
  std::string label;
  std::vector<Exchange> exchanges;
};
// What a journal's records leave: the paths still outstanding, and its whole batches.
struct JournalContent {
  std::set<std::string> outstanding;
  std::vector<Batch> batches;
};

std::string TemporaryRecord(const std::string& path);
std::string ForgottenRecord(const std::string& path);
// The record of a batch; false when a path or the label holds a zero byte (no record is made).
bool BatchRecord(const Batch& batch, std::string& text);

std::string IdentityText(const FileIdentity& id);

}  // namespace platform::writer_journal
