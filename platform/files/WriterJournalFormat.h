// The bytes of a writer's journal (WriterJournal.h): what each record is and how it is written.
// A journal is a run of records, each a kind letter and fields that each end with a zero byte:
//   "+<path>"  a named temporary is about to be made at the path (absolute, links resolved);
//   "-<path>"  the path no longer holds this process's temporary;
//   "F<label>", "<serial>", "<made>", "<count>", then for each exchange "<target>",
//              "<temporary>", "<new stamp>", "<old stamp>", "<folder>": a batch of exchanges
//              about to begin (RecordWriterExchanges), numbered within its journal, made at
//              <made> (nanoseconds of the calendar clock), each exchange with the identity of
//              the folder its two names are in;
//   "=<serial>", "<index>", "<target stamp>", "<temporary stamp>": that exchange of that batch
//              is made: the target holds the new file, the temporary's name the old one (an
//              unknown stamp where no old file is kept);
//   "D<serial>": every exchange of that batch is made and on the disk, and the writer told the
//              save as done: only its old files are left to remove;
//   "U<serial>": the writer stopped that batch and is putting its files back: a clean-up never
//              completes it, even where every target it finds outstanding holds its new file
//              (the writer had put back and forgotten the others);
//   "T<serial>": the clean-up told the user what became of that batch;
//   "W<serial>": written by an earlier version, which told a batch that waits only once; read
//              and ignored (a batch that waits is told at every start).
// A stamp is "<identity>:<size>:<modified>" (the time in nanoseconds), all zeros for none (one
// of an earlier version has the change time after it, read and ignored); a folder is
// "<identity>". An identity is "<device>:<inode>@<file system>", the file system's identifier
// left out ("<device>:<inode>") where it has none, and in every identity of an earlier version:
// such an identity is compared by its device number and inode, as that version compared it
// (FileIdentity), and one with the identifier by the identifier and inode, whatever device
// number the disk is mounted under now.
//
// Each record is framed: the mark "\xFEVJR", the length of what follows up to the checksum (4
// bytes, little-endian), the kind letter and its fields, then a CRC-32 of the length, kind and
// fields (4 bytes, little-endian). Reading stops at the first frame that does not check: a tail
// a power cut or a kill left (a record cut short, zeros to the end of a block, bytes of nothing)
// is the end of the journal, and is cut back before anything is appended to it. A frame that
// does not check with a whole frame after it is damage, and sets the journal aside.
// A journal of an earlier version holds the records unframed, one after another; it is still
// read (a record cut short at its end ignored, anything else that does not read setting it
// aside), and what a clean-up appends to it goes unframed too. A batch record of the form before
// ("B") has no folders and is still read; one of an earlier version ("X") holds identities
// alone, which prove nothing of a file's content: its journal is set aside.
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
  FileIdentity folder;  // unknown in a batch of the form before
  bool exchanged = false;
  FileStamp exchangedTarget, exchangedTemporary;
};
struct Batch {
  std::string label;
  uint64_t serial = 0;
  int64_t madeAt = 0;
  std::vector<Exchange> exchanges;
  bool done = false;          // told as saved by its writer
  bool undone = false;        // being put back by its writer
  bool told = false;          // what became of it told by a clean-up
};
// What a journal's records leave: the paths still outstanding and its whole batches; or, when
// a whole record does not read, the reason (the journal is then set aside, nothing touched).
// `whole` is where its last whole record ends: what follows is a torn tail, cut back before a
// record is appended. `framed` tells the journal's form (an empty one takes this version's).
struct JournalContent {
  std::set<std::string> outstanding;
  std::vector<Batch> batches;
  std::string unreadable;
  std::size_t whole = 0;
  bool framed = true;
};

// The mark each frame begins with.
inline constexpr char kFrameMark[] = "\xFEVJR";
// One record in its frame, as this version writes every record.
std::string Framed(const std::string& record);
// The size of the whole frame at `at` that checks, 0 for none (too short, no mark, a length past
// the bytes, or a checksum that does not match); `record` gets its kind and fields.
std::size_t FrameAt(const std::string& bytes, std::size_t at, std::string& record);

// The records, unframed: a kind letter and its fields.
std::string TemporaryRecord(const std::string& path);
std::string ForgottenRecord(const std::string& path);
// The record of a batch; false when a path or the label holds a zero byte (no record is made).
bool BatchRecord(const Batch& batch, std::string& text);
std::string ExchangeMadeRecord(uint64_t serial, std::size_t index, const FileStamp& target,
                               const FileStamp& temporary);
std::string DoneRecord(uint64_t serial);
std::string UndoneRecord(uint64_t serial);
std::string ToldRecord(uint64_t serial);

std::string StampText(const FileStamp& stamp);
std::string IdentityText(const FileIdentity& identity);

}  // namespace platform::writer_journal
