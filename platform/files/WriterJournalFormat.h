// The bytes of a writer's journal (WriterJournal.h): what each record is and how it is written.
// A journal is a run of records, each a kind letter and fields that each end with a zero byte:
//   "+<path>"  a named temporary is about to be made at the path (absolute, links resolved);
//   "-<path>"  the path no longer holds this process's temporary;
//   "B<label>", "<serial>", "<made>", "<count>", then for each exchange "<target>",
//              "<temporary>", "<new stamp>", "<old stamp>": a batch of exchanges about to begin
//              (RecordWriterExchanges), numbered within its journal, made at <made>
//              (nanoseconds of the calendar clock);
//   "=<serial>", "<index>", "<target stamp>", "<temporary stamp>": that exchange of that batch
//              is made: the target holds the new file, the temporary's name the old one (an
//              unknown stamp where no old file is kept);
//   "T<serial>": the clean-up told the user what became of that batch.
// A stamp is "<device>:<inode>:<size>:<modified>:<changed>" (the times in nanoseconds), all
// zeros for none. Each record goes out in one write, so a kill leaves at most the last one cut
// short. A batch record of an earlier version ("X") holds identities alone, which prove
// nothing of a file's content: its journal is set aside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/files/OwnFolders.h"

namespace platform::writer_journal {

// A journal's file name ends with this; the name before it is a random token. A journal that
// cannot be read is set aside under the same token with the second suffix.
inline constexpr char kJournalSuffix[] = ".journal";
inline constexpr char kSetAsideSuffix[] = ".unreadable";

// One exchange of a recorded batch, as the journal holds it: the stamps of its new and old
// files when the batch was recorded, and, once the exchange is recorded as made, the stamps
// the two names held right after it.
struct Exchange {
  std::string target, temporary;
  FileStamp made, old;
  bool exchanged = false;
  FileStamp exchangedTarget, exchangedTemporary;
};
struct Batch {
  std::string label;
  uint64_t serial = 0;
  int64_t madeAt = 0;
  std::vector<Exchange> exchanges;
  bool told = false;
};
// What a journal's records leave: the paths still outstanding and its whole batches; or, when
// a whole record does not read, the reason (the journal is then set aside, nothing touched).
struct JournalContent {
  std::set<std::string> outstanding;
  std::vector<Batch> batches;
  std::string unreadable;
};

std::string TemporaryRecord(const std::string& path);
std::string ForgottenRecord(const std::string& path);
// The record of a batch; false when a path or the label holds a zero byte (no record is made).
bool BatchRecord(const Batch& batch, std::string& text);
std::string ExchangeMadeRecord(uint64_t serial, std::size_t index, const FileStamp& target,
                               const FileStamp& temporary);
std::string ToldRecord(uint64_t serial);

std::string StampText(const FileStamp& stamp);

}  // namespace platform::writer_journal
