#include "fileset/dicomdir/TanDirRecSequence.h"

#include <string>
#include <unordered_map>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/dataset/TanTags.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/entities/records/TanPackedItem.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "dicom/io/iod/TanDDEFactory.h"
#include "fileset/dicomdir/DirectoryRecordWriter.h"
#include "fileset/stacks/FileSetSeriesWork.h"

namespace ORN_dicom {

namespace {


bool IsSequenceValue(iDDE* e) {
  try {
    return e->GetSequence() != nullptr;
  } catch (...) {
    return false;  // the value interface throws for a value of another kind
  }
}

iDDE* NewSequence() {
  TanDDEFactory factory(TransferSyntaxKind::ExplicitLittle);
  iDDE* sequence = factory->MakeSequence(0x0004, 0x1220, 0);
  if (sequence == nullptr || sequence->GetSequence() == nullptr) {
    delete sequence;
    throw std::runtime_error("bad-allocation");
  }
  return sequence;
}

}  // namespace

// One pass over the items of a read sequence.
class TanDirRecSequence::Reader {
 public:
  // Takes the items out of the sequence's set, which keeps only a sequence delimitation item:
  // the records made over items own them from then on and may replace them (a record kept as
  // encoded bytes that its constructor fills in is made anew, the bytes' item deleted), so the
  // set must hold no pointer to them while the records are made.
  Reader(TanDirRecSequence& owner, TanDDESet<iDDE>& items)
      : FOwner(owner),
        FCount(static_cast<int32_t>(TanItems(items).Count())),
        FTaken(FCount, false),
        FLinks(static_cast<size_t>(FCount)) {
    iDDE* delimiter = nullptr;
    for (uint32_t i = 0; i < items.Count(); ++i) {
      iDDE* e = items.At(i);
      if (static_cast<int32_t>(FItems.size()) < FCount) FItems.push_back(e);
      if (delimiter == nullptr && e->Tag() == tag::SequenceDelimitationItem) delimiter = e;
    }
    items.ReleaseAll();
    if (delimiter != nullptr) items.Append(delimiter);
  }

  // Follows the offsets from the first root record when every offset met names an item of the
  // sequence (the items' positions follow from their encoded sizes); false, with nothing read,
  // when one does not. Producers that do not write each record's children right after it
  // (records of a level first, then the next level) are read this way.
  bool RunByOffsets(uint32_t firstItemPosition, uint32_t firstRecordOffset) {
    if (firstItemPosition == 0 || firstRecordOffset == 0 || FCount == 0) return false;
    uint32_t position = firstItemPosition;
    for (int32_t i = 0; i < FCount; ++i) {
      FIndexOf[position] = i;
      position += FItems[static_cast<size_t>(i)]->Size();
    }
    std::vector<bool> seen(static_cast<size_t>(FCount), false);
    if (!Resolves(firstRecordOffset, seen, 0)) return false;
    // A root record that the offsets do not reach sends the reading back to the items' order:
    // a writer that chains each kind of root record on its own (the patients' chain ends at the
    // last patient) leaves the hanging-protocol, topic and private roots off the chain from
    // (0004,1200), and followed, the offsets dropped them, to be lost with the next save.
    for (int32_t i = 0; i < FCount; ++i)
      if (!seen[static_cast<size_t>(i)] && IsRootType(TypeOf(i))) return false;
    ReadRootChain(firstRecordOffset);
    return true;
  }

  void Run() {
    for (int32_t i = 0; i < FCount; ++i) {
      const std::string& type = TypeOf(i);
      TanDirectoryRecord* record = Take(i, [&](iDDE* item) { return RootRecord(type, item); });
      if (record == nullptr) continue;
      ReadChildren(*record, i, 1);
    }
  }

  // Items that became no record: the sequence owned them and nobody else will.
  std::vector<iDDE*> Leftovers() const {
    std::vector<iDDE*> left;
    for (int32_t i = 0; i < FCount; ++i)
      if (!FTaken[static_cast<size_t>(i)] && FItems[static_cast<size_t>(i)]->Tag() == tag::Item)
        left.push_back(FItems[static_cast<size_t>(i)]);
    return left;
  }

  int32_t Count() const { return FCount; }

 private:
  static bool IsRootType(const std::string& type) {
    return type == "PATIENT" || type == "HANGING PROTOCOL" || type == "TOPIC" || type == "PRIVATE";
  }

  // A root record of the type over the item; null for a type the root does not take.
  TanDirectoryRecord* RootRecord(const std::string& type, iDDE* item) {
    if (type == "PATIENT") return FOwner.FTree.FPatients.AppendFromItem(item);
    if (type == "HANGING PROTOCOL") return FOwner.FTree.FHangingProtocols.AppendFromItem(item);
    if (type == "TOPIC") return FOwner.FTree.FTopics.AppendFromItem(item);
    if (type == "PRIVATE") return FOwner.FTree.FPrivateRecords.AppendFromItem(item);
    return nullptr;
  }

  // Hands item i to a record made over it (make returns null for a type its parent does not
  // take). A record made owns its item from its constructor on, also when that constructor
  // throws (the item is then deleted): the item counts as taken before the call, so that
  // neither the leftovers nor the set's release look at it again.
  template <class Make>
  TanDirectoryRecord* Take(int32_t i, Make&& make) {
    FTaken[static_cast<size_t>(i)] = true;
    TanDirectoryRecord* record = make(FItems[static_cast<size_t>(i)]);
    if (record == nullptr) FTaken[static_cast<size_t>(i)] = false;
    return record;
  }

  // The item at a file offset, or -1.
  int32_t IndexAt(uint32_t offset) const {
    const auto it = FIndexOf.find(offset);
    return it == FIndexOf.end() ? -1 : it->second;
  }

  // Whether the chain from the offset and everything below it names items, each once.
  bool Resolves(uint32_t offset, std::vector<bool>& seen, int depth) {
    for (uint32_t at = offset; at != 0;) {
      const int32_t i = IndexAt(at);
      if (i < 0 || seen[static_cast<size_t>(i)]) return false;
      seen[static_cast<size_t>(i)] = true;
      const uint32_t lower = LinksOf(i).lower;
      if (lower != 0 && depth < kMaxDepth && !Resolves(lower, seen, depth + 1)) return false;
      at = LinksOf(i).next;
    }
    return true;
  }

  void ReadRootChain(uint32_t offset) {
    for (uint32_t at = offset; at != 0;) {
      const int32_t i = IndexAt(at);
      const Links& links = LinksOf(i);
      TanDirectoryRecord* record = Take(i, [&](iDDE* item) { return RootRecord(links.type, item); });
      at = links.next;
      if (record == nullptr) continue;
      ReadChildChain(*record, links.lower, i, 1);
    }
  }

  // The records of the chain below a record; a type the parent does not take is passed over
  // with everything below it.
  void ReadChildChain(TanDirectoryRecord& parent, uint32_t offset, int32_t parentIndex, int depth) {
    if (offset == 0 || depth >= kMaxDepth) {
      Progress(parentIndex);
      return;
    }
    for (uint32_t at = offset; at != 0;) {
      const int32_t i = IndexAt(at);
      const Links& links = LinksOf(i);
      TanDirectoryRecord* child =
          Take(i, [&](iDDE* item) { return record_tree::AppendChildFromItem(parent, links.type, item); });
      at = links.next;
      if (child == nullptr) continue;
      ReadChildChain(*child, links.lower, i, depth + 1);
    }
  }


 private:
  // What the reader takes from a record: its type and its two offsets, 0 when absent. The
  // record's elements do not change while the sequence is read (a record made over an item
  // leaves its elements as they are).
  struct Links {
    bool known = false;
    uint32_t next = 0;
    uint32_t lower = 0;
    std::string type;
  };

  // The links of item i, found on the first request with one walk over the item's first
  // elements (each search would otherwise touch elements all over the pool).
  const Links& LinksOf(int32_t i) {
    Links& links = FLinks[static_cast<size_t>(i)];
    if (links.known) return links;
    iDDE* item = FItems[static_cast<size_t>(i)];
    if (TanDDESet<iDDE>* elements = item->Tag() == tag::Item ? item->ValueAs<TanDDEItemValue>() : nullptr) {
      // An element set's search gives the first element whose tag is not below the tag sought,
      // when it is that tag: for ascending wanted tags one walk finds each such first element.
      TanDDESet<iDDE>& set = *elements;
      static constexpr uint32_t kWanted[3] = {tag::OffsetOfTheNextDirectoryRecord,
                                              tag::OffsetOfReferencedLowerLevelDirectoryEntity,
                                              tag::DirectoryRecordType};
      iDDE* found[3] = {nullptr, nullptr, nullptr};
      std::size_t k = 0;
      for (uint32_t j = 0; j < set.Count() && k < 3; ++j) {
        iDDE* e = set.At(j);
        const uint32_t tag = e->Tag();
        for (; k < 3 && tag >= kWanted[k]; ++k)
          if (tag == kWanted[k]) found[k] = e;
      }
      links.next = found[0] == nullptr ? 0 : found[0]->GetULong();
      links.lower = found[1] == nullptr ? 0 : found[1]->GetULong();
      if (found[2] != nullptr) links.type = found[2]->GetString();
    } else if (item->Tag() == tag::Item) {
      // An item kept as its encoded bytes, whose keys the packed reading let through only as
      // one UL value each and a code string: read in place as those element objects give them.
      TanPackedItem::TEncoded key;
      unsigned char* bytes = item->GetData();
      const unsigned char* end = bytes + item->GetLength();
      auto ulong = [](const TanPackedItem::TEncoded& e) {
        const unsigned char* v = e.at + e.headerSize;
        return e.length == 4 ? uint32_t{v[0]} | uint32_t{v[1]} << 8 | uint32_t{v[2]} << 16 | uint32_t{v[3]} << 24 : 0u;
      };
      if (bytes != nullptr && TanPackedItem::IsRawItem(*item)) {
        if (TanPackedItem::FindIn(bytes, end, tag::OffsetOfTheNextDirectoryRecord, key)) links.next = ulong(key);
        if (TanPackedItem::FindIn(bytes, end, tag::OffsetOfReferencedLowerLevelDirectoryEntity, key))
          links.lower = ulong(key);
        if (TanPackedItem::FindIn(bytes, end, tag::DirectoryRecordType, key))
          links.type = TanDirectoryRecord::Trim(
              std::string(reinterpret_cast<const char*>(key.at + key.headerSize), key.length));
      }
    }
    links.known = true;
    return links;
  }

  const std::string& TypeOf(int32_t i) { return LinksOf(i).type; }

  void Progress(int32_t position) {
    if (FOwner.FProgress) FOwner.FProgress(0, position, FCount);
  }

  // The records below the record made from item i; leaves i on the last item consumed.
  void ReadChildren(TanDirectoryRecord& parent, int32_t& i, int depth) {
    if (LinksOf(i).lower == 0) {
      Progress(i);
      return;
    }
    bool more = true;
    while (true) {
      ++i;
      if (i >= FCount || !more) {
        --i;
        return;
      }
      more = LinksOf(i).next != 0;
      const std::string& type = TypeOf(i);
      TanDirectoryRecord* child =
          depth < kMaxDepth
              ? Take(i, [&](iDDE* item) { return record_tree::AppendChildFromItem(parent, type, item); })
              : nullptr;
      if (child != nullptr) {
        ReadChildren(*child, i, depth + 1);
        continue;
      }
      // A patient passes over what it does not take; so does a PRIVATE record at the depth
      // limit over a PRIVATE item below it (it becomes no record). Any other record hands the
      // item back to its parent's reader.
      if (record_tree::IsPatient(parent) || (record_tree::IsPrivate(parent) && type == "PRIVATE")) continue;
      --i;
      return;
    }
  }

  TanDirRecSequence& FOwner;
  std::vector<iDDE*> FItems;  // the sequence's items (the first FCount elements), not owned
  const int32_t FCount;
  std::vector<bool> FTaken;
  std::vector<Links> FLinks;
  std::unordered_map<uint32_t, int32_t> FIndexOf;
};

TanDirRecSequence::TanDirRecSequence(TanGeneralDirectoryInfo& tree) : FTree(tree), FSequence(NewSequence()) {
  InstallFileSetSeriesWork();
  FTree.FReleaseItems = [this] { ReleaseItems(); };
}

TanDirRecSequence::TanDirRecSequence(TanGeneralDirectoryInfo& tree, TanDicomFileObject& file,
                                     TProgressHandler progress, uint32_t firstItemPosition)
    : FTree(tree), FProgress(std::move(progress)) {
  InstallFileSetSeriesWork();
  const int32_t index = file.FDataSet.IndexOf(tag::DirectoryRecordSequence);
  // Another VR (OB, LO, UN of a defined length) holds bytes, not items; an undefined-length
  // UN was read as items and is a sequence.
  FIsRecordSequence = index < 0 || IsSequenceValue(file.FDataSet.At(static_cast<uint32_t>(index)));
  if (index >= 0 && FIsRecordSequence)
    FSequence.reset(file.FDataSet.Remove(static_cast<uint32_t>(index)));
  else
    FSequence.reset(NewSequence());
  // Installed once the sequence exists: the tree calls it from its destructor.
  FTree.FReleaseItems = [this] { ReleaseItems(); };
  // The first record as (0004,1200) names it; the data set still holds that element here.
  iDDE* first = file.FDataSet.Find(tag::OffsetOfTheFirstDirectoryRecordOfTheRootDirectoryEntity);
  const uint32_t firstRecord = first != nullptr ? first->GetULong() : 0;
  Reader reader(*this, Items());
  std::vector<iDDE*> leftovers;
  try {
    if (!reader.RunByOffsets(firstItemPosition, firstRecord)) reader.Run();
    leftovers = reader.Leftovers();
  } catch (...) {
    // The records own the items they took; the set let go of them all, so the rest go here.
    leftovers = reader.Leftovers();
    for (iDDE* item : leftovers) delete item;
    FTree.FReleaseItems = nullptr;
    throw;
  }
  for (iDDE* item : leftovers) delete item;
  if (FProgress) FProgress(0, reader.Count(), reader.Count());
}

TanDirRecSequence::~TanDirRecSequence() {
  // The tree outlives the sequence: it must not call back into it.
  ReleaseItems();
  FTree.FReleaseItems = nullptr;
}

TanDDESet<iDDE>& TanDirRecSequence::Items() const { return *FSequence->GetSequence(); }

void TanDirRecSequence::ReleaseItems() { TanItems(Items()).Clear(); }

void TanDirRecSequence::Clear() {
  ReleaseItems();
  FTree.FPatients.Clear();
  FTree.FHangingProtocols.Clear();
  FTree.FTopics.Clear();
  FTree.FPrivateRecords.Clear();
}

bool TanDirRecSequence::IsEmpty() const {
  return FTree.FPatients.IsEmpty() && FTree.FHangingProtocols.IsEmpty() && FTree.FTopics.IsEmpty() &&
         FTree.FPrivateRecords.IsEmpty();
}

uint32_t TanDirRecSequence::GetFirstItemOffset(TanDicomFileObject& file) const {
  return 132 + file.FMetaGroup.Length() + file.FDataSet.Length() + FSequence->HeaderSize();
}

void TanDirRecSequence::WriteTo(TanDicomFileObject& file) {
  ReleaseItems();
  if (!IsEmpty()) {
    // One chain through every root record, so that a reader following the next offsets from
    // (0004,1200) meets the hanging-protocol, topic and private roots too.
    std::vector<TanDirectoryRecord*> roots;
    for (TanPatientIE* r : FTree.FPatients) roots.push_back(r);
    for (TanHangingProtocolIE* r : FTree.FHangingProtocols) roots.push_back(r);
    for (TanTopicIE* r : FTree.FTopics) roots.push_back(r);
    for (TanPrivateIE* r : FTree.FPrivateRecords) roots.push_back(r);
    uint32_t offset = GetFirstItemOffset(file);
    directory_writer::TanQuietSet quiet(Items());
    FLastRootOffset = directory_writer::WriteChain(roots, offset, Items());
  } else {
    FLastRootOffset = 0;
  }
  file.FDataSet.Append(FSequence.get());
}

}  // namespace ORN_dicom

namespace ORN_dicom {

uint32_t TanDirRecSequence::FirstItemPosition(TanDicomFileObject& file) {
  const int32_t index = file.FDataSet.IndexOf(tag::DirectoryRecordSequence);
  if (index < 0) return 0;
  uint64_t position = 132 + static_cast<uint64_t>(file.FMetaGroup.Length());
  for (int32_t i = 0; i < index; ++i) position += file.FDataSet.At(static_cast<uint32_t>(i))->Size();
  position += file.FDataSet.At(static_cast<uint32_t>(index))->HeaderSize();
  return position > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(position);
}

}  // namespace ORN_dicom
