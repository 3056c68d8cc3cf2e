/*
 * Reads the items of encapsulated pixel data as frames. Item 0 holds the offset table, the
 * fragments follow, and a closing delimitation item is not counted among them. A frame is a range
 * of byte offsets: it starts at its table entry and ends at the next entry or at the end of the
 * fragments, and its fragments are found by adding up item sizes, headers included. The table and
 * the fragments must therefore change together.
 */
#include "dicom/elements/dataset/TanFrames.h"

#include "components/tagbook/TagNames.h"
#include "dicom/elements/dataset/TanTags.h"
#include "dicom/elements/element/ElementClasses.h"

namespace ORN_dicom {

TanOffsetTable* TanFrames::Table() const {
  return FSet.IsEmpty() ? nullptr : FSet.At(0)->ValueAs<TanOffsetTable>();
}

uint32_t TanFrames::EndFragmentIndex() const {
  const iDDE* last = FSet.Last();
  if (last == nullptr) return 1;
  const uint32_t n = FSet.Count();
  return last->Tag() == tag::SequenceDelimitationItem ? n - 1 : n;
}

uint64_t TanFrames::FragmentsSize() const {
  uint64_t sum = 0;
  for (uint32_t j = FirstFragmentIndex(); j < EndFragmentIndex(); ++j) sum += FSet.At(j)->Size();
  return sum;
}

bool TanFrames::HasOffsetTable() const {
  const TanOffsetTable* t = Table();
  return t != nullptr && t->Count() > 0;
}

uint32_t TanFrames::Count() const {
  if (HasOffsetTable()) return Table()->Count();
  // With an empty table, three items are the least that makes one frame: the table, a fragment and
  // the delimiter.
  return FSet.Count() >= 3 ? 1 : 0;
}

uint32_t TanFrames::Offset(uint32_t i) const {
  const TanOffsetTable* t = Table();
  return t != nullptr && i < t->Count() ? t->At(i) : 0;
}

bool TanFrames::CheckFrameCount(uint32_t n) {
  TanOffsetTable* t = Table();
  if (t == nullptr) return false;
  if (t->Count() > 0) return t->Count() == n;
  if (n < 2) return true;
  // The offsets can be worked out when there is one fragment per frame, which makes n fragments
  // plus table and delimiter. Item sizes 108, 208 and 58 give the offsets 0, 108 and 316.
  if (FSet.Count() != n + 2) return false;
  uint64_t offset = 0;
  for (uint32_t j = FirstFragmentIndex(); j < EndFragmentIndex(); ++j) {
    if (offset > 0xFFFFFFFFu || !t->Append(static_cast<uint32_t>(offset))) {
      while (t->Count() > 0) t->RemoveLast();
      return false;
    }
    offset += FSet.At(j)->Size();
  }
  return true;
}

TanFrame::TanFrame(TanFrames& frames) : FFrames(frames), FIndex(0) {
  TanOffsetTable* t = frames.Table();
  const uint64_t total = frames.FragmentsSize();
  if (t == nullptr || total > 0xFFFFFFFFu) return;
  // The new frame starts where the present fragments end, so it has no fragments until AddFragment
  // puts one in.
  if (t->Append(static_cast<uint32_t>(total))) {
    FIndex = static_cast<int32_t>(t->Count()) - 1;
    FStartedEntry = true;
  }
}

// Only an entry this frame started is taken back: a view over an existing frame without
// fragments removed the table's last entry, another frame's start.
TanFrame::~TanFrame() {
  if (!FStartedEntry || FragmentCount() != 0) return;
  TanOffsetTable* t = FFrames.Table();
  if (t != nullptr && t->Count() > 0) t->RemoveLast();
}

uint64_t TanFrame::Start() const { return FFrames.Offset(static_cast<uint32_t>(FIndex)); }

uint64_t TanFrame::End() const {
  const TanOffsetTable* t = FFrames.Table();
  const uint32_t m = t != nullptr ? t->Count() : 0;
  if (FIndex >= 0 && static_cast<uint32_t>(FIndex) + 1 < m) return t->At(static_cast<uint32_t>(FIndex) + 1);
  return FFrames.FragmentsSize();
}

uint32_t TanFrame::FirstFragment() const {
  const uint64_t start = Start();
  uint64_t sum = 0;
  uint32_t j = FFrames.FirstFragmentIndex();
  const uint32_t end = FFrames.EndFragmentIndex();
  while (j < end && sum < start) sum += FFrames.Set().At(j++)->Size();
  return j;
}

// Counts the fragments whose offset lies from start up to but not including end. With item sizes
// 108, 208 and 58, start 108 and end 316, that is the second one alone.
uint32_t TanFrame::FragmentCount() const {
  if (FIndex < 0) return 0;
  const uint64_t start = Start(), end = End();
  uint64_t offset = 0;
  uint32_t count = 0;
  for (uint32_t j = FFrames.FirstFragmentIndex(); j < FFrames.EndFragmentIndex() && offset < end; ++j) {
    if (offset >= start) ++count;
    offset += FFrames.Set().At(j)->Size();
  }
  return count;
}

iDDE* TanFrame::Fragment(uint32_t i) const {
  if (i >= FragmentCount()) return nullptr;
  return FFrames.Set().At(FirstFragment() + i);
}

uint32_t TanFrame::Size() const {
  uint64_t sum = 0;
  for (uint32_t i = 0; i < FragmentCount(); ++i) sum += Fragment(i)->Size() - Fragment(i)->HeaderSize();
  return sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(sum);
}

bool TanFrame::AddFragment(uint32_t length, const void* bytes, bool pad) {
  if (FIndex < 0) return false;
  const uint32_t first = FirstFragment();
  // Parity is taken over the whole frame, not the fragment: 10 bytes present and 5 new ones make
  // 15, so a call with pad set takes vr::NO.
  const uint16_t vrCode = pad && ((uint64_t{length} + Size()) & 1) != 0 ? vr::NO : vr::no;
  auto* item = new dde::ImplicitBytes(0xFFFE, 0xE000, vrCode, bytes, length);
  if (item == nullptr) return false;
  // An item whose bytes could not be stored would be written as an empty fragment and shift the
  // frames after it: the frame is lost, so it is refused instead.
  if (!item->IsValid() || !FFrames.Set().InsertAt(first + FragmentCount(), item)) {
    delete item;
    return false;
  }
  if (TanOffsetTable* t = FFrames.Table()) {
    // Later frames begin after the inserted item, so their entries grow by its full size with
    // header; otherwise they would point into this frame.
    for (uint32_t k = static_cast<uint32_t>(FIndex) + 1; k < t->Count(); ++k) t->Set(k, t->At(k) + item->Size());
  }
  return true;
}

}  // namespace ORN_dicom
