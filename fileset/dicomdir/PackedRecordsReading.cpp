#include "fileset/dicomdir/PackedRecordsReading.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/dataset/TanTags.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/elements/header/VRCodes.h"
#include "dicom/elements/values/TanValueArena.h"
#include "dicom/entities/records/TanDirectoryRecord.h"
#include "dicom/entities/records/TanPackedItem.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "fileset/dicomdir/DirectoryRecordWriter.h"
#include "platform/files/FileReadBuffer.h"
#include "platform/memory/LargeBuffer.h"

namespace ORN_dicom::packed_records {

namespace {

constexpr std::size_t kPreambleSize = 132;
// From this size on a file's values and its rest are made in 2 MiB pages (TanValueArena): one
// page fault for 512 small ones. A smaller file would take a whole 2 MiB page for what fits in
// a few small ones.
constexpr std::size_t kLargePagesFrom = std::size_t{1} << 20;

// One element header of an explicit little-endian data set.
struct THeader {
  uint32_t tag = 0;
  uint16_t vr = 0;
  uint32_t size = 0;    // of the header
  uint32_t length = 0;  // of the value, as the header gives it
};

// The bytes of a DICOMDIR in file order: all in memory, or read through one window on the file
// that is reused as the reading moves on. A DICOMDIR of 20,000 images is some 10 MB: read whole
// into fresh memory, every page of it is first touched (and faulted in) once, only for its
// bytes to be copied again into the records; the window's pages are faulted in once.
class TBytes {
 public:
  virtual ~TBytes() = default;
  std::size_t Size() const { return FSize; }
  std::size_t Position() const { return FPosition; }
  std::size_t Left() const { return FSize - FPosition; }
  // The next count bytes, from the position on; null when fewer are left (or cannot be read).
  virtual const unsigned char* Peek(std::size_t count) = 0;
  // Moves past count bytes that Peek has given.
  void Skip(std::size_t count) { FPosition += count; }

 protected:
  explicit TBytes(std::size_t size) : FSize(size) {}
  std::size_t FSize;
  std::size_t FPosition = 0;
};

class TMemoryBytes : public TBytes {
 public:
  TMemoryBytes(const unsigned char* bytes, std::size_t size) : TBytes(size), FBytes(bytes) {}
  const unsigned char* Peek(std::size_t count) override { return count <= Left() ? FBytes + FPosition : nullptr; }

 private:
  const unsigned char* FBytes;
};

class TFileBytes : public TBytes {
 public:
  TFileBytes(platform::FileReadBuffer& file, std::size_t size, std::size_t window)
      : TBytes(size), FFile(file), FWindowBytes(std::max<std::size_t>(window, 1)) {}

  const unsigned char* Peek(std::size_t count) override {
    if (count > Left()) return nullptr;
    if (FPosition + count <= FWindowStart + FFilled) return FWindow.data() + (FPosition - FWindowStart);
    // What is left of the window moves to its front, and the file fills the rest. A value longer
    // than the window widens it: never beyond the file's size, which the callers checked.
    const std::size_t kept = FWindowStart + FFilled - FPosition;
    if (kept > 0) std::memmove(FWindow.data(), FWindow.data() + (FPosition - FWindowStart), kept);
    FWindowStart = FPosition;
    FFilled = kept;
    const std::size_t wanted = std::min(std::max(count, FWindowBytes), Left());
    if (FWindow.size() < wanted) {
      try {
        FWindow.resize(wanted);
      } catch (const std::bad_alloc&) {
        return nullptr;
      }
    }
    const std::size_t room = std::min(FWindow.size(), Left()) - FFilled;
    const auto got = FFile.sgetn(reinterpret_cast<char*>(FWindow.data() + FFilled), static_cast<std::streamsize>(room));
    FFilled += static_cast<std::size_t>(std::max<std::streamsize>(got, 0));
    return count <= FFilled ? FWindow.data() : nullptr;
  }

 private:
  platform::FileReadBuffer& FFile;
  std::size_t FWindowBytes;
  std::vector<unsigned char> FWindow;
  std::size_t FWindowStart = 0;  // the file offset of the window's first byte
  std::size_t FFilled = 0;       // the bytes of the window read from the file
};

// One element header of an explicit little-endian data set at the position; false when too few
// bytes are left.
bool PeekHeader(TBytes& in, THeader& h) {
  const unsigned char* p = in.Peek(8);
  if (p == nullptr) return false;
  h.tag = LittleEndianTag(p);
  h.vr = LittleEndianWord(p + 4);
  const bool longForm = HasLongExplicitHeader(h.vr);
  h.size = longForm ? 12 : 8;
  if (longForm && (p = in.Peek(12)) == nullptr) return false;
  h.length = longForm ? LittleEndianLong(p + 8) : LittleEndianWord(p + 6);
  return true;
}

// The bytes left to the file object's reader, given their room once, the file's size (they
// never outgrow it): grown step by step they would be copied again each time into memory
// touched for the first time. What is not filled is never touched; a large file's room is
// in 2 MiB pages.
class TRest {
 public:
  bool Reserve(std::size_t capacity) {
    try {
      if (capacity >= kLargePagesFrom) {
        FLarge = platform::AllocateLargeBuffer<unsigned char>(capacity);
        if (FLarge == nullptr) return false;
        FData = FLarge.get();
      } else {
        FSmall = std::make_unique_for_overwrite<unsigned char[]>(capacity);
        FData = FSmall.get();
      }
    } catch (const std::bad_alloc&) {
      return false;
    }
    FCapacity = capacity;
    return true;
  }
  bool Append(const unsigned char* p, std::size_t count) {
    if (count > FCapacity - FSize) return false;
    std::memcpy(FData + FSize, p, count);
    FSize += count;
    return true;
  }
  unsigned char* data() { return FData; }
  std::size_t size() const { return FSize; }

 private:
  platform::LargeBuffer<unsigned char> FLarge;
  std::unique_ptr<unsigned char[]> FSmall;
  unsigned char* FData = nullptr;
  std::size_t FSize = 0;
  std::size_t FCapacity = 0;
};

// Moves count bytes on, appending them to into; false when they cannot be had.
bool Take(TBytes& in, std::size_t count, TRest& into) {
  if (count == 0) return true;
  const unsigned char* p = in.Peek(count);
  if (p == nullptr || !into.Append(p, count)) return false;
  in.Skip(count);
  return true;
}

// The file split into the items the packed form keeps and the rest, which the file object's
// reader reads: everything before the record sequence's items, the items left to it, and what
// follows the items.
struct TSplit {
  TRest rest;
  std::size_t lengthField = 0;  // in rest: the sequence's 32-bit length, for a sequence of defined length
  bool definedLength = false;
  std::size_t itemsBegin = 0;   // in rest: where the items begin
  std::vector<std::unique_ptr<iDDE>> packed;  // one per item in file order; null for one left in rest
};

// The item element of an item the packed form keeps, whose record keys are what the reader of
// the records asks for (the offsets as one UL value each, the type as a code string); null for
// an item left to the file object's reader.
iDDE* PackedItemOf(const unsigned char* value, uint32_t length) {
  std::unique_ptr<iDDE> item(TanPackedItem::MakeItemElement(value, length));
  if (!item) return nullptr;
  TanPackedItem::TEncoded key;
  for (const uint32_t tag : {tag::OffsetOfTheNextDirectoryRecord, tag::OffsetOfReferencedLowerLevelDirectoryEntity})
    if (TanPackedItem::FindIn(item->GetData(), item->GetData() + length, tag, key) &&
        (key.vr != VRCode('U', 'L') || key.length != 4))
      return nullptr;
  if (TanPackedItem::FindIn(item->GetData(), item->GetData() + length, tag::DirectoryRecordType, key) &&
      key.vr != VRCode('C', 'S'))
    return nullptr;
  return item.release();
}

// Walks the meta group, the data set's elements up to the record sequence and its items, in one
// pass; false for any shape other than the one described in the header.
bool Split(TBytes& in, TSplit& split) {
  const unsigned char* preamble = in.Peek(kPreambleSize);
  if (preamble == nullptr || preamble[128] != 'D' || preamble[129] != 'I' || preamble[130] != 'C' ||
      preamble[131] != 'M')
    return false;
  TRest& rest = split.rest;
  if (!rest.Reserve(in.Size())) return false;
  if (!Take(in, kPreambleSize, rest)) return false;
  bool explicitLittle = false;
  THeader h;
  // The meta group: explicit VR little endian whatever the data set's transfer syntax.
  while (PeekHeader(in, h) && (h.tag >> 16) == 0x0002u) {
    if (h.length == kUndefinedLength || in.Left() - h.size < h.length) return false;
    const unsigned char* element = in.Peek(h.size + h.length);
    if (element == nullptr) return false;
    if (h.tag == tag::TransferSyntaxUID) {
      std::string uid(reinterpret_cast<const char*>(element + h.size), h.length);
      while (!uid.empty() && (uid.back() == '\0' || uid.back() == ' ')) uid.pop_back();
      explicitLittle = uid == "1.2.840.10008.1.2.1";
    }
    if (!Take(in, h.size + h.length, rest)) return false;
  }
  if (!explicitLittle) return false;
  // The data set's elements up to the record sequence.
  bool found = false;
  while (!found && PeekHeader(in, h)) {
    found = h.tag == tag::DirectoryRecordSequence;
    if (found) break;
    if (h.length == kUndefinedLength || in.Left() - h.size < h.length) return false;
    if (!Take(in, h.size + h.length, rest)) return false;
  }
  if (!found || h.vr != VRCode('S', 'Q')) return false;
  split.definedLength = h.length != kUndefinedLength;
  split.lengthField = rest.size() + 8;
  if (!Take(in, h.size, rest)) return false;
  split.itemsBegin = rest.size();
  std::size_t itemsEnd = in.Size();
  if (split.definedLength) {
    if (in.Left() < h.length) return false;
    itemsEnd = in.Position() + h.length;
  }
  bool delimited = false;
  while (in.Position() != itemsEnd) {
    const unsigned char* q = itemsEnd - in.Position() < 8 ? nullptr : in.Peek(8);
    if (q == nullptr) return false;
    const uint32_t tag = LittleEndianTag(q);
    const uint32_t length = LittleEndianLong(q + 4);
    if (!split.definedLength && tag == tag::SequenceDelimitationItem) {
      delimited = true;
      break;
    }
    if (tag != tag::Item || length == kUndefinedLength || itemsEnd - in.Position() - 8 < length) return false;
    const unsigned char* item = in.Peek(8 + std::size_t{length});
    if (item == nullptr) return false;
    split.packed.emplace_back(PackedItemOf(item + 8, length));
    if (split.packed.back()) in.Skip(8 + std::size_t{length});
    else if (!Take(in, 8 + std::size_t{length}, rest)) return false;
  }
  if (!split.definedLength && !delimited) return false;  // no delimiter
  if (split.definedLength) {
    const uint64_t length = rest.size() - split.itemsBegin;
    for (int k = 0; k < 4; ++k) rest.data()[split.lengthField + k] = static_cast<unsigned char>(length >> (8 * k));
  }
  // What follows the items, to the end.
  return Take(in, in.Left(), rest);
}

// The file object read from the split: the rest by its reader, the packed items put back in
// their places among the items it read.
bool Assemble(TSplit& split, TanDicomFileObject& file) {
  TRest& rest = split.rest;
  std::vector<std::unique_ptr<iDDE>>& packed = split.packed;
  if (!file.ReadFromMemory(rest.data(), static_cast<uint32_t>(rest.size()), false).empty() ||
      file.FKind != TransferSyntaxKind::ExplicitLittle)
    return false;
  // The items in the file's order: the reader's where it read them, a packed element elsewhere.
  iDDE* sequence = file.FDataSet.Find(tag::DirectoryRecordSequence);
  TanDDESet<iDDE>* items = sequence != nullptr ? sequence->ValueAs<TanDDESet<iDDE>>() : nullptr;
  if (items == nullptr) return false;
  std::vector<iDDE*> read;
  for (uint32_t i = 0; i < items->Count(); ++i) read.push_back(items->At(i));
  std::size_t readItems = 0;
  while (readItems < read.size() && read[readItems]->Tag() == tag::Item) ++readItems;
  if (readItems != static_cast<std::size_t>(std::count(packed.begin(), packed.end(), nullptr))) return false;
  directory_writer::TanQuietSet quiet(*items);
  items->ReleaseAll();
  std::size_t next = 0;
  bool whole = true;
  for (std::size_t i = 0; i < packed.size(); ++i) {
    iDDE* item = packed[i] ? packed[i].release() : read[next++];
    if (item == nullptr || !items->Append(item)) {
      delete item;
      whole = false;
    }
  }
  // What followed the items (a sequence delimiter) stays behind them.
  for (std::size_t i = readItems; i < read.size(); ++i)
    if (!items->Append(read[i])) {
      delete read[i];
      whole = false;
    }
  return whole;
}

bool ReadFrom(TBytes& in, TanDicomFileObject& file) {
  // A large file's values in 2 MiB pages: the values of the records and of the rest are at most
  // the file's bytes, and the arena's 8-byte boundaries add at most half of that again (a value
  // taken from the arena is at least 9 bytes and had a header of at least 8 in the file).
  // The read's own hold goes when it ends, however it ends.
  struct TRelease {
    void operator()(TanValueArena* arena) const { arena->Release(); }
  };
  const std::unique_ptr<TanValueArena, TRelease> arena(
      in.Size() >= kLargePagesFrom ? TanValueArena::Make(in.Size() + in.Size() / 2) : nullptr);
  const TanValueArena::Scope scope(arena.get());
  TSplit split;
  return Split(in, split) && Assemble(split, file);
}

}  // namespace

bool Read(const unsigned char* bytes, std::size_t size, TanDicomFileObject& file) {
  if (bytes == nullptr || size > kMaxBytes) return false;
  TMemoryBytes in(bytes, size);
  return ReadFrom(in, file);
}

bool Load(const std::string& path, TanDicomFileObject& file, std::size_t windowBytes) {
  platform::FileReadBuffer buffer(path);
  if (!buffer.IsOpen() || buffer.Size() <= 0 || static_cast<uint64_t>(buffer.Size()) > kMaxBytes) return false;
  TFileBytes in(buffer, static_cast<std::size_t>(buffer.Size()), windowBytes);
  if (!ReadFrom(in, file)) return false;
  file.FFileName = path;
  return true;
}

}  // namespace ORN_dicom::packed_records
