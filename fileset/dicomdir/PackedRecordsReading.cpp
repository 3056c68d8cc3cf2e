#include "fileset/dicomdir/PackedRecordsReading.h"

#include <algorithm>
#include <istream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "dicom/elements/dataset/TanTags.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/elements/header/VRCodes.h"
#include "dicom/entities/records/TanDirectoryRecord.h"
#include "dicom/entities/records/TanPackedItem.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "fileset/dicomdir/DirectoryRecordWriter.h"
#include "platform/files/FileReadBuffer.h"

namespace ORN_dicom::packed_records {

namespace {

constexpr uint32_t kRecordSequenceTag = 0x00041220u;
constexpr std::size_t kPreambleSize = 132;

// One element header of an explicit little-endian data set at p (before end).
struct THeader {
  uint32_t tag = 0;
  uint16_t vr = 0;
  uint32_t size = 0;    // of the header
  uint32_t length = 0;  // of the value, as the header gives it
};

bool ReadHeader(const unsigned char* p, const unsigned char* end, THeader& h) {
  if (end - p < 8) return false;
  h.tag = LittleEndianTag(p);
  h.vr = LittleEndianWord(p + 4);
  const bool longForm = HasLongExplicitHeader(h.vr);
  h.size = longForm ? 12 : 8;
  if (end - p < static_cast<std::ptrdiff_t>(h.size)) return false;
  h.length = longForm ? LittleEndianLong(p + 8) : LittleEndianWord(p + 6);
  return true;
}

// Where the items of the record sequence lie in the file.
struct TLayout {
  std::size_t lengthField = 0;  // the sequence's 32-bit length, for a sequence of defined length
  bool definedLength = false;
  std::size_t itemsBegin = 0;   // the first item
  std::size_t itemsEnd = 0;     // past the last item: the delimiter of an undefined length, or the end
  struct TItem {
    std::size_t at = 0;
    uint32_t length = 0;  // of the item's value
  };
  std::vector<TItem> items;
};

// The record sequence's items, found by walking the meta group and the data set's elements up to
// it; false for any shape other than the one described in the header.
bool FindItems(const unsigned char* bytes, std::size_t size, TLayout& layout) {
  if (size < kPreambleSize || bytes[128] != 'D' || bytes[129] != 'I' || bytes[130] != 'C' || bytes[131] != 'M')
    return false;
  const unsigned char* end = bytes + size;
  const unsigned char* p = bytes + kPreambleSize;
  bool explicitLittle = false;
  THeader h;
  // The meta group: explicit VR little endian whatever the data set's transfer syntax.
  while (ReadHeader(p, end, h) && (h.tag >> 16) == 0x0002u) {
    if (h.length == kUndefinedLength || static_cast<std::size_t>(end - p) - h.size < h.length) return false;
    if (h.tag == 0x00020010u) {
      std::string uid(reinterpret_cast<const char*>(p + h.size), h.length);
      while (!uid.empty() && (uid.back() == '\0' || uid.back() == ' ')) uid.pop_back();
      explicitLittle = uid == "1.2.840.10008.1.2.1";
    }
    p += h.size + h.length;
  }
  if (!explicitLittle) return false;
  // The data set's elements up to the record sequence.
  bool found = false;
  while (!found && ReadHeader(p, end, h)) {
    found = h.tag == kRecordSequenceTag;
    if (found) break;
    if (h.length == kUndefinedLength || static_cast<std::size_t>(end - p) - h.size < h.length) return false;
    p += h.size + h.length;
  }
  if (!found || h.vr != VRCode('S', 'Q')) return false;
  layout.definedLength = h.length != kUndefinedLength;
  layout.lengthField = static_cast<std::size_t>(p - bytes) + 8;
  const unsigned char* items = p + h.size;
  const unsigned char* itemsEnd = end;
  if (layout.definedLength) {
    if (static_cast<std::size_t>(end - items) < h.length) return false;
    itemsEnd = items + h.length;
  }
  layout.itemsBegin = static_cast<std::size_t>(items - bytes);
  const unsigned char* q = items;
  while (q != itemsEnd) {
    if (itemsEnd - q < 8) return false;
    const uint32_t tag = LittleEndianTag(q);
    const uint32_t length = LittleEndianLong(q + 4);
    if (!layout.definedLength && tag == kSequenceDelimitationTag) break;
    if (tag != kItemTag || length == kUndefinedLength || static_cast<std::size_t>(itemsEnd - q) - 8 < length) return false;
    layout.items.push_back({static_cast<std::size_t>(q - bytes), length});
    q += 8 + length;
  }
  if (!layout.definedLength && q == itemsEnd) return false;  // no delimiter
  layout.itemsEnd = static_cast<std::size_t>(q - bytes);
  return true;
}

// The item element of an item the packed form keeps, whose record keys are what the reader of
// the records asks for (the offsets as one UL value each, the type as a code string); null for
// an item left to the file object's reader.
iDDE* PackedItemOf(const unsigned char* value, uint32_t length) {
  std::unique_ptr<iDDE> item(TanPackedItem::MakeItemElement(value, length));
  if (!item) return nullptr;
  TanPackedItem::TEncoded key;
  for (const uint32_t tag : {record_tags::kNextRecordOffset, record_tags::kLowerLevelOffset})
    if (TanPackedItem::FindIn(item->GetData(), item->GetData() + length, tag, key) &&
        (key.vr != VRCode('U', 'L') || key.length != 4))
      return nullptr;
  if (TanPackedItem::FindIn(item->GetData(), item->GetData() + length, record_tags::kRecordType, key) &&
      key.vr != VRCode('C', 'S'))
    return nullptr;
  return item.release();
}

}  // namespace

bool Read(const unsigned char* bytes, std::size_t size, TanDicomFileObject& file) {
  if (bytes == nullptr || size > kMaxBytes) return false;
  TLayout layout;
  if (!FindItems(bytes, size, layout)) return false;
  // The packed items, owned here until the sequence takes them.
  std::vector<std::unique_ptr<iDDE>> packed(layout.items.size());
  for (std::size_t i = 0; i < layout.items.size(); ++i)
    packed[i].reset(PackedItemOf(bytes + layout.items[i].at + 8, layout.items[i].length));
  // The file with only the items left to the reader in its sequence.
  std::vector<unsigned char> rest(bytes, bytes + layout.itemsBegin);
  for (std::size_t i = 0; i < layout.items.size(); ++i)
    if (!packed[i]) {
      const unsigned char* item = bytes + layout.items[i].at;
      rest.insert(rest.end(), item, item + 8 + layout.items[i].length);
    }
  if (layout.definedLength) {
    const uint64_t length = rest.size() - layout.itemsBegin;
    for (int k = 0; k < 4; ++k) rest[layout.lengthField + k] = static_cast<unsigned char>(length >> (8 * k));
  }
  rest.insert(rest.end(), bytes + layout.itemsEnd, bytes + size);
  if (!file.ReadFromMemory(rest.data(), static_cast<uint32_t>(rest.size()), false).empty() || file.FKind != 2)
    return false;
  // The items in the file's order: the reader's where it read them, a packed element elsewhere.
  iDDE* sequence = file.FDataSet.Find(kRecordSequenceTag);
  TanDDESet<iDDE>* items = sequence != nullptr ? sequence->ValueAs<TanDDESet<iDDE>>() : nullptr;
  if (items == nullptr) return false;
  std::vector<iDDE*> read;
  for (uint32_t i = 0; i < items->Count(); ++i) read.push_back(items->At(i));
  std::size_t readItems = 0;
  while (readItems < read.size() && read[readItems]->Tag() == kItemTag) ++readItems;
  if (readItems != static_cast<std::size_t>(std::count(packed.begin(), packed.end(), nullptr))) return false;
  directory_writer::TanQuietSet quiet(*items);
  items->ReleaseAll();
  std::size_t next = 0;
  bool whole = true;
  for (std::size_t i = 0; i < layout.items.size(); ++i) {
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

bool Load(const std::string& path, TanDicomFileObject& file) {
  platform::FileReadBuffer buffer(path);
  if (!buffer.IsOpen() || buffer.Size() <= 0 || static_cast<uint64_t>(buffer.Size()) > kMaxBytes) return false;
  // Not zeroed first: the read fills it.
  const std::size_t size = static_cast<std::size_t>(buffer.Size());
  const std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[size]);
  if (!bytes) return false;
  std::istream in(&buffer);
  in.read(reinterpret_cast<char*>(bytes.get()), static_cast<std::streamsize>(size));
  if (static_cast<std::size_t>(in.gcount()) != size || !Read(bytes.get(), size, file)) return false;
  file.FFileName = path;
  return true;
}

}  // namespace ORN_dicom::packed_records
