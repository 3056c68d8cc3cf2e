// Building the private pixel-data index: where each frame's fragments lie in the file that
// this object writes.
#include <cstring>
#include <vector>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/charset/TanStr2Int.h"
#include "dicom/elements/dataset/TanEPDValue.h"
#include "dicom/elements/dataset/TanFrames.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/elements/factory/MakeElement.h"
#include "dicom/io/factory/TanDDEFactoryBasis.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "dicom/io/file/TanPrivatePixelDataInfo.h"
#include "dicom/io/iod/TanDDEFactory.h"
#include "dicom/io/pixel/TanFrameSplitter.h"

namespace ORN_dicom {

namespace {
constexpr const char* kImplementationClassUID = "2.25.40263187551.0.20041017";

void PutU16(TanByteWriter& w, uint16_t v) {
  w.FStart[w.FWritten++] = static_cast<unsigned char>(v);
  w.FStart[w.FWritten++] = static_cast<unsigned char>(v >> 8);
}
void PutU32(TanByteWriter& w, uint32_t v) {
  for (int i = 0; i < 4; ++i) w.FStart[w.FWritten++] = static_cast<unsigned char>(v >> (8 * i));
}

// The index's byte length for n entries (frames or fragments): the title with its NUL, rounded
// up to even, the 16-bit count, and 10 bytes an entry.
uint32_t IndexLength(uint32_t n) {
  const char* title = kPrivatePixelDataTitle;
  return ((TitleSize(title) + 1) & ~1u) + 2 + 10 * n;
}

}  // namespace

bool TanDicomFileObject::HasPixelDataIn(const TanIOD& set) {
  return !set.IsEmpty() && set.IndexOf(tag::PixelData) >= 2;
}

bool TanDicomFileObject::HasPixelData() const {
  return HasPixelDataIn(FDataSet) || (HasSourceTail() && FDataSet.Count() >= 2);
}

int64_t TanDicomFileObject::WholeFramesPresent() {
  const auto number = [this](uint32_t tag, uint16_t absent) {
    iDDE* e = FDataSet.Find(tag);
    return e == nullptr ? uint64_t{absent} : uint64_t{e->GetUShort()};
  };
  if (HasSourceTail()) {
    if (!FTail.fragments.empty()) return static_cast<int64_t>(FTail.fragments.size());
  } else {
    iDDE* pixelData = FDataSet.Find(tag::PixelData);
    if (pixelData == nullptr) return -1;
    if (pixelData->Length() == 0xFFFFFFFFu) {
      auto* encapsulated = pixelData->ValueAs<TanEPDValue>();
      if (encapsulated == nullptr) return -1;
      // Less the offset table item and the delimitation item.
      return encapsulated->Count() > 2 ? encapsulated->Count() - 2 : 0;
    }
  }
  // Native YBR_FULL_422 and YBR_PARTIAL_422 hold two luminance and two chrominance samples per
  // two pixels of a row (Y Y Cb Cr): four samples for each pair of columns, not six.
  iDDE* photometric = FDataSet.Find(tag::PhotometricInterpretation);
  const std::string interpretation = photometric == nullptr ? std::string() : photometric->GetString();
  const bool subsampled = number(tag::SamplesPerPixel, 1) == 3 && (interpretation.rfind("YBR_FULL_422", 0) == 0 ||
                                                          interpretation.rfind("YBR_PARTIAL_422", 0) == 0);
  const uint64_t rowSamples = subsampled ? (number(tag::Columns, 0) + 1) / 2 * 4
                                         : number(tag::Columns, 0) * number(tag::SamplesPerPixel, 1);
  const uint64_t frameBits = number(tag::Rows, 0) * rowSamples * number(tag::BitsAllocated, 0);
  if (frameBits == 0) return -1;
  const uint64_t length = HasSourceTail()              ? FTail.valueLength
                          : FPassedOverPixelLength > 0 ? FPassedOverPixelLength
                                                       : FDataSet.Find(tag::PixelData)->Length();
  return static_cast<int64_t>(length * 8 / frameBits);
}

bool TanDicomFileObject::BuildPrivatePixelDataInfo() {
  if (!HasPixelData()) {
    FLastError = "Cannot build Private Pixel Data Info because Pixel Data Tag does not exist.";
    return false;
  }
  if (BuildPrivatePixelDataInfoImpl()) {
    FLastError.clear();
    return true;
  }
  FLastError = "Cannot build Private Pixel Data Info.";
  return false;
}

bool TanDicomFileObject::BuildPrivatePixelDataInfoImpl() {
  const int32_t cursor = FDataSet.FCursor;
  FDataSet.FCursor = 0;
  struct Restore {
    TanIOD& set;
    int32_t cursor;
    ~Restore() { set.FCursor = cursor; }
  } restore{FDataSet, cursor};
  uint32_t frames = 1;
  if (iDDE* n = FDataSet.FindFromCursor(tag::NumberOfFrames)) {
    const int32_t v = ORN_utility::TanStr2Int(n->GetString()).ToInt();
    // A negative count is refused like 0: taken as unsigned it would give a huge frame count,
    // a wrong index length and frame lengths of nothing.
    frames = v > 0 ? static_cast<uint32_t>(v) : 0;
  }
  if (frames == 0) return false;
  try {
    if (HasSourceTail()) {
      // The pixel data left in the source file follows the whole set.
      uint64_t valueOffset = FTail.headerSize;
      for (uint32_t i = 0; i < FDataSet.Count(); ++i) valueOffset += FDataSet.At(i)->Size();
      if (!FTail.fragments.empty()) return IndexStreamedFragments(valueOffset, frames);
      return IndexNativeFrames(FTail.valueLength, valueOffset, frames);
    }
    const int32_t p = FDataSet.IndexOf(tag::PixelData);
    if (p < 0) return false;
    uint64_t valueOffset = 0;
    for (int32_t i = 0; i < p; ++i) valueOffset += FDataSet.At(static_cast<uint32_t>(i))->Size();
    iDDE* pixelData = FDataSet.At(static_cast<uint32_t>(p));
    valueOffset += pixelData->HeaderSize();
    if (pixelData->Length() == 0xFFFFFFFFu) return IndexEncapsulatedFrames(pixelData, valueOffset, frames);
    return IndexNativeFrames(pixelData->Length(), valueOffset, frames);
  } catch (...) {
    return false;
  }
}

// Replaces the index elements and the group length; index is the new (0002,0102) whose
// zero bytes the caller fills. extent is the end of the last indexed byte counted from the
// start of the data set. Nothing changes when the factory makes any of them badly, or when an
// offset or length would not fit the index's 32-bit fields (a file beyond 4 GiB).
bool TanDicomFileObject::PutIndexElements(uint32_t length, uint64_t extent, iDDE*& index) {
  TanDDEFactory factory(TransferSyntaxKind::ExplicitLittle);
  const std::vector<uint8_t> zeros(length, 0);
  iDDE* made[3] = {MakeElement<tag::PrivateInformationCreatorUID>(*factory, kImplementationClassUID),
                   MakeElement<tag::PrivateInformation>(*factory, zeros),
                   MakeElement<tag::FileMetaInformationGroupLength>(*factory, uint32_t{0})};
  bool ok = true;
  for (iDDE* e : made) ok = ok && e != nullptr && e->IsValid();
  if (ok && made[1]->GetData() != nullptr && made[1]->GetLength() == length) {
    uint64_t meta = 0;
    for (uint32_t i = 0; i < FMetaGroup.Count(); ++i) {
      const uint32_t tag = FMetaGroup.At(i)->Tag();
      if (tag != tag::FileMetaInformationGroupLength && tag != tag::PrivateInformationCreatorUID &&
          tag != tag::PrivateInformation)
        meta += FMetaGroup.At(i)->Size();
    }
    for (iDDE* e : made) meta += e->Size();
    ok = TanPreamble::kSize + meta + extent <= 0xFFFFFFFFull;
  } else {
    ok = false;
  }
  if (!ok) {
    for (iDDE* e : made) delete e;
    return false;
  }
  for (int i = 0; i < 3; ++i) {
    FMetaGroup.DeleteByTag(made[i]->Tag());
    if (!FMetaGroup.Insert(made[i])) {
      for (int j = i; j < 3; ++j) delete made[j];  // those the set did not take
      return false;
    }
  }
  made[2]->SetULong(FMetaGroup.Length() - 12);
  index = made[1];
  return true;
}

bool TanDicomFileObject::IndexNativeFrames(uint32_t valueLength, uint64_t valueOffset, uint32_t frames) {
  // The index counts frames and fragments in 16 bits: more are refused, never wrapped.
  if (valueLength == 0 || frames > 0xFFFF) return false;
  const uint32_t length = IndexLength(frames);
  const uint32_t frameLength = valueLength / frames;
  iDDE* index = nullptr;
  if (!PutIndexElements(length, valueOffset + uint64_t{frameLength} * frames, index)) return false;
  const uint32_t base = static_cast<uint32_t>(TanPreamble::kSize + FMetaGroup.Length() + valueOffset);
  TanByteWriter w{index->GetData(), 0};
  WriteCString(w, kPrivatePixelDataTitle);
  PutU16(w, static_cast<uint16_t>(frames));
  for (uint32_t i = 0; i < frames; ++i) {
    PutU16(w, 1);
    PutU32(w, base + i * frameLength);
    PutU32(w, frameLength);
  }
  return true;
}

bool TanDicomFileObject::IndexEncapsulatedFrames(iDDE* pixelData, uint64_t valueOffset, uint32_t frames) {
  TanEPDValue* value = pixelData->GetEncapsulatedPixelData();
  if (value == nullptr || value->IsEmpty() || frames > 0xFFFF) return false;
  // Each frame has the fragments its frame view gives by the offset table; only item positions
  // and lengths are looked at.
  std::vector<uint32_t> counts, lengths;
  if (FramesOfTheOffsetTable(*value, frames, counts, lengths))
    return WriteFragmentIndex(counts, lengths, valueOffset, value->At(0)->Size());
  // With an empty table and more than one frame, or for a frame beyond the table, the view gives
  // every fragment again, and a table entry may give a frame none: written one run after the
  // other, such frames would point past the pixel data, or hold a record the reader refuses.
  // Such a file (split frames stored without a table, a table that groups them wrongly) is
  // indexed where a decoder finds its frames instead, from the JPEG or RLE frame starts, which
  // reads the fragments' bytes; without it the file got a wrong index or none, and a folder
  // holding it could not be saved. The index is refused when the frames found are not runs of
  // whole stored fragments following each other over all fragments.
  if (!FramesAsDecoded(*value, frames, counts, lengths)) return false;
  return WriteFragmentIndex(counts, lengths, valueOffset, value->At(0)->Size());
}

bool TanDicomFileObject::FramesOfTheOffsetTable(TanEPDValue& value, uint32_t frames, std::vector<uint32_t>& counts,
                                                std::vector<uint32_t>& lengths) {
  counts.assign(frames, 0);
  lengths.clear();
  const uint32_t end = value.FFrames.EndFragmentIndex();
  uint32_t next = value.FFrames.FirstFragmentIndex();  // set index of the next fragment item
  for (uint32_t i = 0; i < frames; ++i) {
    const TanFrame frame(value.FFrames, static_cast<int32_t>(i));
    const uint32_t count = frame.FragmentCount();
    // A frame's run must be the fragments after the previous frame's (the first for frame 0).
    if (count == 0 || count > 0xFFFF || count > end - next || frame.Fragment(0) != value.At(next)) return false;
    // A frame's fragments are consecutive items from its first one: each is taken by its set
    // position, as Fragment(j) would walk the set again for every j.
    for (uint32_t j = 0; j < count; ++j) lengths.push_back(value.At(next + j)->Length());
    counts[i] = count;
    next += count;
  }
  return true;
}

bool TanDicomFileObject::FramesAsDecoded(TanEPDValue& value, uint32_t frames, std::vector<uint32_t>& counts,
                                         std::vector<uint32_t>& lengths) {
  TanFrameSplitter splitter;
  if (!splitter.Split(value, static_cast<int32_t>(frames), FKind) || splitter.Count() != frames) return false;
  const uint32_t first = value.FFrames.FirstFragmentIndex(), end = value.FFrames.EndFragmentIndex();
  counts.assign(frames, 0);
  lengths.clear();
  uint32_t next = first;  // set index of the next stored fragment
  for (uint32_t i = 0; i < frames; ++i) {
    for (const TanFrameSplitter::Range& piece : splitter.Pieces(i)) {
      iDDE* fragment = next < end ? value.At(next) : nullptr;
      if (fragment == nullptr || fragment->GetData() != piece.Data || fragment->GetLength() != piece.Length)
        return false;
      lengths.push_back(fragment->Length());
      ++next;
    }
    counts[i] = static_cast<uint32_t>(splitter.Pieces(i).size());
    if (counts[i] == 0 || counts[i] > 0xFFFF) return false;
  }
  return next == end;
}

bool TanDicomFileObject::IndexStreamedFragments(uint64_t valueOffset, uint32_t frames) {
  // The frames the offset table gives when LoadForRewrite leaves the value in the file: one
  // frame of all fragments, or one fragment per frame.
  const auto fragments = static_cast<uint32_t>(FTail.fragments.size());
  if (frames == 0 || frames > 0xFFFF || fragments == 0) return false;
  std::vector<uint32_t> counts;
  if (frames == 1 && fragments <= 0xFFFF) counts.assign(1, fragments);
  else if (fragments == frames) counts.assign(frames, 1);
  else return false;
  return WriteFragmentIndex(counts, FTail.fragments, valueOffset, 8 + uint64_t{FTail.WrittenTableLength()});
}

bool TanDicomFileObject::WriteFragmentIndex(const std::vector<uint32_t>& counts, const std::vector<uint32_t>& lengths,
                                            uint64_t valueOffset, uint64_t tableItemSize) {
  constexpr uint32_t kItemHeader = 8;
  const auto fragments = static_cast<uint32_t>(lengths.size());
  uint64_t extent = valueOffset + tableItemSize;
  for (uint32_t l : lengths) extent += kItemHeader + uint64_t{l};
  const uint32_t length = IndexLength(fragments);
  iDDE* index = nullptr;
  if (!PutIndexElements(length, extent, index)) return false;
  uint32_t running = static_cast<uint32_t>(TanPreamble::kSize + FMetaGroup.Length() + valueOffset + tableItemSize);
  TanByteWriter w{index->GetData(), 0};
  WriteCString(w, kPrivatePixelDataTitle);
  PutU16(w, static_cast<uint16_t>(counts.size()));
  uint32_t j = 0;
  for (uint32_t count : counts) {
    PutU16(w, static_cast<uint16_t>(count));
    for (uint32_t k = 0; k < count; ++k) {
      running += kItemHeader;
      PutU32(w, running);
      running += lengths[j + k];
    }
    for (uint32_t k = 0; k < count; ++k) PutU32(w, lengths[j + k]);
    j += count;
  }
  return true;
}

}  // namespace ORN_dicom
