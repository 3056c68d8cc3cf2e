#include "platform/files/WriterJournalParser.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>

#include "platform/files/WriterJournal.h"

namespace platform::writer_journal {

namespace {

// A whole number in decimal digits alone (a '-' first where `negative` is allowed) that fits
// its type; from_chars, unlike stoull, never throws and refuses what does not fit.
template <class Number>
bool ParseNumber(const std::string& text, Number& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (text.empty() || text[0] == '+' || (text[0] == '-' && !std::numeric_limits<Number>::is_signed)) return false;
  const auto [end, error] = std::from_chars(first, last, value);
  return error == std::errc() && end == last;
}

// "<inode>" or "<inode>@<file system>": an identity of an earlier version has no file system's
// identifier (0: compared by its device number).
bool ParseInode(const std::string& text, FileIdentity& identity) {
  const std::size_t at = text.find('@');
  identity.FileSystem = 0;
  return ParseNumber(text.substr(0, at), identity.Inode) &&
         (at == std::string::npos || (ParseNumber(text.substr(at + 1), identity.FileSystem) && identity.FileSystem != 0));
}

// "<device>:<inode>[@<file system>]:<size>:<modified>"; a stamp of an earlier version has the
// change time after them, which proves nothing of the content and is read only as a number.
bool ParseStamp(const std::string& text, FileStamp& stamp) {
  std::string parts[5];
  std::size_t part = 0;
  for (const char c : text) {
    if (c == ':') {
      if (++part == 5) return false;
    } else {
      parts[part] += c;
    }
  }
  int64_t changed = 0;
  return (part == 3 || (part == 4 && ParseNumber(parts[4], changed))) && ParseNumber(parts[0], stamp.Identity.Device) &&
         ParseInode(parts[1], stamp.Identity) && ParseNumber(parts[2], stamp.Size) &&
         ParseNumber(parts[3], stamp.Modified);
}

bool ParseIdentity(const std::string& text, FileIdentity& identity) {
  const std::size_t colon = text.find(':');
  return colon != std::string::npos && ParseNumber(text.substr(0, colon), identity.Device) &&
         ParseInode(text.substr(colon + 1), identity);
}

bool IsAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

// The fields of the journal one after another.
class Fields {
 public:
  explicit Fields(const std::string& bytes) : bytes_(bytes) {}
  bool AtEnd() const { return at_ >= bytes_.size(); }
  std::size_t Offset() const { return at_; }
  // The next field, up to its zero byte; false when the bytes end first (a record cut short).
  bool Next(std::string& text) {
    const std::size_t end = bytes_.find('\0', at_);
    if (end == std::string::npos) return false;
    text.assign(bytes_, at_, end - at_);
    at_ = end + 1;
    return true;
  }

 private:
  const std::string& bytes_;
  std::size_t at_ = 0;
};

}  // namespace

namespace {

// What became of one record.
enum class Read { Whole, Short, Unreadable };

// Reads one record from `fields` into `content`: Short where its fields end first, Unreadable
// with `why` where a whole one does not read.
Read ReadRecord(Fields& fields, std::size_t bytes, JournalContent& content, std::map<uint64_t, std::size_t>& batchOf,
                std::string& why) {
  std::string first;
  if (!fields.Next(first)) return Read::Short;
  const auto unreadable = [&](const std::string& reason) {
    why = reason;
    return Read::Unreadable;
  };
  if (first.empty()) return unreadable("is empty");
  const char kind = first[0];
  const std::string rest = first.substr(1);
  if (kind == '+' || kind == '-') {
    if (!IsAbsolute(rest)) return unreadable("names no absolute path");
    if (kind == '+') content.outstanding.insert(rest);
    else content.outstanding.erase(rest);
  } else if (kind == 'B' || kind == 'F') {
    const bool folders = kind == 'F';  // the form before ('B') names no folders
    Batch batch;
    batch.label = rest;
    std::string serial, madeAt, count;
    if (!fields.Next(serial) || !fields.Next(madeAt) || !fields.Next(count)) return Read::Short;
    std::size_t exchanges = 0;
    if (!ParseNumber(serial, batch.serial) || !ParseNumber(madeAt, batch.madeAt) || !ParseNumber(count, exchanges))
      return unreadable("has a number that does not read");
    if (batchOf.count(batch.serial)) return unreadable("repeats batch " + serial);
    // Each exchange takes four fields or more, at least a byte each: a count past what the
    // bytes can hold is no count of ours (and reserves nothing).
    if (exchanges > bytes / 8) return unreadable("counts more exchanges than it can hold");
    for (std::size_t i = 0; i < exchanges; ++i) {
      Exchange exchange;
      std::string made, old, folder;
      if (!(fields.Next(exchange.target) && fields.Next(exchange.temporary) && fields.Next(made) && fields.Next(old) &&
            (!folders || fields.Next(folder))))
        return Read::Short;
      if (!ParseStamp(made, exchange.made) || !ParseStamp(old, exchange.old))
        return unreadable("has a stamp that does not read");
      if (folders && !ParseIdentity(folder, exchange.folder)) return unreadable("has a folder that does not read");
      const std::string leaf = exchange.temporary.substr(exchange.temporary.find_last_of('/') + 1);
      if (!IsAbsolute(exchange.target) || !IsAbsolute(exchange.temporary) || !HasWriterTemporaryToken(leaf))
        return unreadable("names a temporary that is none of ours");
      batch.exchanges.push_back(std::move(exchange));
    }
    batchOf[batch.serial] = content.batches.size();
    content.batches.push_back(std::move(batch));
  } else if (kind == '=') {
    std::string index, target, temporary;
    if (!fields.Next(index) || !fields.Next(target) || !fields.Next(temporary)) return Read::Short;
    uint64_t serial = 0;
    std::size_t at = 0;
    FileStamp targetStamp, temporaryStamp;
    if (!ParseNumber(rest, serial) || !ParseNumber(index, at) || !ParseStamp(target, targetStamp) ||
        !ParseStamp(temporary, temporaryStamp))
      return unreadable("has a number that does not read");
    const auto found = batchOf.find(serial);
    if (found == batchOf.end() || at >= content.batches[found->second].exchanges.size())
      return unreadable("names an exchange of no batch");
    Exchange& exchange = content.batches[found->second].exchanges[at];
    exchange.exchanged = true;
    exchange.exchangedTarget = targetStamp;
    exchange.exchangedTemporary = temporaryStamp;
  } else if (kind == 'D' || kind == 'U' || kind == 'T' || kind == 'W') {
    uint64_t serial = 0;
    const auto found = ParseNumber(rest, serial) ? batchOf.find(serial) : batchOf.end();
    if (found == batchOf.end()) return unreadable("names no batch");
    Batch& batch = content.batches[found->second];
    // "W" (told as waiting, once, by an earlier version) decides nothing now: a batch that
    // waits is told at every start.
    if (kind == 'D') batch.done = true;
    if (kind == 'U') batch.undone = true;
    if (kind == 'T') batch.told = true;
  } else if (kind == 'X') {
    return unreadable("is a batch of an earlier version, which cannot prove what its files hold");
  } else {
    return unreadable("is of no kind our writers write");
  }
  return Read::Whole;
}

// Whether a whole frame begins anywhere past `from`. Each place the mark is found costs its
// frame's length to check; past a budget linear in the bytes the answer is yes, so that no
// run of marks makes the look quadratic (and a journal read as damaged keeps every file).
bool WholeFrameAfter(const std::string& bytes, std::size_t from) {
  const std::string mark = kFrameMark;
  std::size_t budget = 2 * bytes.size() + 65536;
  std::string record;
  for (std::size_t at = bytes.find(mark, from); at != std::string::npos; at = bytes.find(mark, at + 1)) {
    const std::size_t frame = FrameAt(bytes, at, record);
    if (frame != 0) return true;
    const std::size_t cost = std::min(bytes.size() - at, static_cast<std::size_t>(1) << 26);
    if (cost > budget) return true;
    budget -= cost;
  }
  return false;
}

// A journal an earlier version wrote: its records one after another, unframed.
JournalContent ParseUnframed(const std::string& bytes) {
  JournalContent content;
  content.framed = false;
  std::map<uint64_t, std::size_t> batchOf;  // serial -> index in content.batches
  Fields fields(bytes);
  while (!fields.AtEnd()) {
    const std::size_t offset = fields.Offset();
    std::string why;
    const Read read = ReadRecord(fields, bytes.size(), content, batchOf, why);
    if (read == Read::Short) {
      // Cut short by a kill: a batch is recorded before its first exchange, so none of it was made.
      content.whole = offset;
      return content;
    }
    if (read == Read::Unreadable) {
      content.unreadable = "the record at byte " + std::to_string(offset) + " " + why;
      return content;
    }
  }
  content.whole = bytes.size();
  return content;
}

}  // namespace

JournalContent ParseJournal(const std::string& bytes) {
  // A journal of an earlier version begins with one of its kind letters; any other first byte
  // (the frame's mark, or the zeros a power cut leaves) is this version's.
  if (!bytes.empty() && std::string("+-BF=DTWX").find(bytes[0]) != std::string::npos) return ParseUnframed(bytes);
  JournalContent content;
  std::map<uint64_t, std::size_t> batchOf;  // serial -> index in content.batches
  std::size_t at = 0;
  std::string record;
  for (std::size_t frame; at < bytes.size() && (frame = FrameAt(bytes, at, record)) != 0; at += frame) {
    Fields fields(record);
    std::string why;
    const Read read = ReadRecord(fields, record.size(), content, batchOf, why);
    if (read == Read::Whole && !fields.AtEnd()) why = "has more fields than its kind";
    if (read == Read::Short) why = "ends before its last field";
    if (!why.empty()) {
      content.unreadable = "the record at byte " + std::to_string(at) + " " + why;
      return content;
    }
  }
  content.whole = at;
  // A frame that does not check is the journal's torn end, unless a whole one follows it.
  if (at < bytes.size() && WholeFrameAfter(bytes, at + 1))
    content.unreadable = "the record at byte " + std::to_string(at) + " is damaged, and whole records follow it";
  return content;
}

}  // namespace platform::writer_journal
