/*
 * Keeps a display stack as ordinary elements of the record's data set: parallel lists of image
 * indexes and frame numbers, and a flat list of presentation pairs. Readers look the element up
 * and treat a missing one as an empty list, while the stack setters and AddPresentationRef first
 * make it through FindOrMake. The two stack lists are written separately, so a caller has to set
 * both for a position to keep them in step.
 */
#include "dicom/entities/records/TanPrivateIE.h"

#include <stdexcept>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/factory/MakeElement.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "dicom/io/iod/TanDDEFactory.h"

namespace ORN_dicom {

namespace {

// Number of values; an element of a form that holds no numbers counts as none.
int32_t CountOf(const iDDE* e) {
  // Null counts as none, so callers can pass the result of Find straight in.
  if (e == nullptr) return 0;
  try {
    const int32_t n = e->GetCount();
    return n < 0 ? 0 : n;
  } catch (const std::logic_error&) {
    return 0;
  }
}

}  // namespace

TanPrivateIE::TanPrivateIE(TanDicomFileObject&) {
  SetRecordType("PRIVATE");
  TanDDEFactory factory(TransferSyntaxKind::ExplicitLittle);
  InsertElement(MakeElement<tag::PrivateRecordUID>(*factory, kPrivateRecordUID));
}

TanPrivateIE::TanPrivateIE(iDDE* item) : TanDirectoryRecord(item) {}

TanPrivateIE::~TanPrivateIE() = default;

void TanPrivateIE::ForEachChild(const std::function<void(TanDirectoryRecord&)>& visit) const {
  FPrivateRecords.ForEach(visit);
}

iDDE* TanPrivateIE::FindOrMake(uint32_t tag) {
  if (iDDE* e = GetDataSet().Find(tag)) return e;
  TanDDEFactory factory(TransferSyntaxKind::ExplicitLittle);
  iDDE* e = MakeElementAt(*factory, tag);
  if (e == nullptr) return nullptr;
  InsertElement(e);
  // Looked up again after the insertion, so the caller gets the element the data set really holds,
  // or null if it holds none.
  return GetDataSet().Find(tag);
}

iDDE* TanPrivateIE::Ensure(uint32_t tag) {
  iDDE* e = FindOrMake(tag);
  if (e == nullptr) throw std::runtime_error("Cannot make the element " + std::to_string(tag) + ".");
  return e;
}

void TanPrivateIE::SetPrivateRecordUID(const std::string& uid) { SetText(tag::PrivateRecordUID, Trim(uid)); }

void TanPrivateIE::SetStackKey(const std::string& key) { SetText(stack_tags::kStackKey, Trim(key)); }

int32_t TanPrivateIE::GetStackImageCount() const { return CountOf(GetDataSet().Find(stack_tags::kImageIndexes)); }

int32_t TanPrivateIE::GetStackImageIndex(int32_t i) const {
  const iDDE* e = GetDataSet().Find(stack_tags::kImageIndexes);
  uint16_t v = 0;
  // The order of the tests matters: a null element has count 0, so the range test ends the
  // expression before e is dereferenced.
  if (i < 0 || i >= CountOf(e) || !e->GetUShortAt(v, static_cast<uint32_t>(i))) return 65535;
  return v;
}

int32_t TanPrivateIE::GetStackFrameNumber(int32_t i) const {
  const iDDE* e = GetDataSet().Find(stack_tags::kFrameNumbers);
  int32_t v = 0;
  if (i < 0 || i >= CountOf(e) || !e->GetLongAt(v, static_cast<uint32_t>(i))) return -1;
  return v;
}

void TanPrivateIE::SetStackImageIndex(int32_t i, uint16_t index) {
  iDDE* e = Ensure(stack_tags::kImageIndexes);
  const int32_t n = CountOf(e);
  // Position n itself is allowed and appends. With 3 indexes stored, i = 2 replaces the last, i =
  // 3 adds a fourth and i = 4 throws, so the list never gets a gap.
  if (i < 0 || i > n) throw std::out_of_range("out-of-bound");
  if (i < n) {
    e->SetUShortAt(index, static_cast<uint32_t>(i));
    return;
  }
  // An index takes 2 bytes: 32767 of them make 65534, while one more would make 65536, beyond a
  // 16-bit length. Replacing is not limited, as it adds no bytes.
  if (n >= kMaxImageIndexes)
    throw std::length_error("A stack holds at most 32767 image indexes (16-bit value length).");
  e->AddUShort(index);
}

void TanPrivateIE::SetStackFrameNumber(int32_t i, int32_t frame) {
  iDDE* e = Ensure(stack_tags::kFrameNumbers);
  const int32_t n = CountOf(e);
  if (i < 0 || i > n) throw std::out_of_range("out-of-bound");
  if (i < n) {
    // The cast keeps the 32 bits of the number, so -1 is passed as 0xFFFFFFFF.
    e->SetULongAt(static_cast<uint32_t>(frame), static_cast<uint32_t>(i));
    return;
  }
  // At 4 bytes each, 16383 numbers make 65532 bytes; one more would reach 65536.
  if (n >= kMaxFrameNumbers)
    throw std::length_error("A stack holds at most 16383 frame numbers (16-bit value length).");
  e->AddLong(frame);
}

int32_t TanPrivateIE::GetPresentationRefCount() const {
  // Two values form one reference; a trailing odd value is left out, so 7 values count as 3.
  return CountOf(GetDataSet().Find(stack_tags::kPresentationRefs)) / 2;
}

bool TanPrivateIE::GetPresentationRef(int32_t k, int32_t& series, int32_t& presentation) const {
  const iDDE* e = GetDataSet().Find(stack_tags::kPresentationRefs);
  if (e == nullptr || k < 0 || k >= CountOf(e) / 2) return false;
  uint16_t s = 0, p = 0;
  // Pair k lies at values 2k and 2k + 1: k = 2 reads values 4 and 5. Both are read into locals
  // first, so the caller's variables stay untouched on failure.
  if (!e->GetUShortAt(s, static_cast<uint32_t>(2 * k)) || !e->GetUShortAt(p, static_cast<uint32_t>(2 * k + 1)))
    return false;
  series = s;
  presentation = p;
  return true;
}

bool TanPrivateIE::AddPresentationRef(int32_t series, int32_t presentation) {
  iDDE* e = FindOrMake(stack_tags::kPresentationRefs);
  if (e == nullptr) return false;
  // Series first, then presentation: the readers rely on this order.
  e->AddUShort(static_cast<uint16_t>(series)).AddUShort(static_cast<uint16_t>(presentation));
  return true;
}

bool TanPrivateIE::FindPresentationRef(int32_t series, int32_t presentation, int32_t* position) const {
  const iDDE* e = GetDataSet().Find(stack_tags::kPresentationRefs);
  const int32_t pairs = CountOf(e) / 2;
  for (int32_t k = 0; k < pairs; ++k) {
    uint16_t s = 0, p = 0;
    // No null test is needed here, since an absent element gives 0 pairs and the loop does not
    // run. The first matching pair wins when duplicates exist.
    if (e->GetUShortAt(s, static_cast<uint32_t>(2 * k)) && e->GetUShortAt(p, static_cast<uint32_t>(2 * k + 1)) &&
        s == series && p == presentation) {
      if (position != nullptr) *position = k;
      return true;
    }
  }
  return false;
}

bool TanPrivateIE::ClearPresentationRefs() {
  // Drops the whole element; the next AddPresentationRef makes it again.
  GetDataSet().DeleteByTag(stack_tags::kPresentationRefs);
  return true;
}

iDDE* TanPrivateIE::GetIconImageSequence() const { return GetDataSet().Find(tag::IconImageSequence); }

void TanPrivateIE::SetIconImageSequence(iDDE* icon) {
  GetDataSet().DeleteByTag(tag::IconImageSequence);
  if (icon == nullptr) return;
  // A size no larger than the header means that the icon has no value bytes.
  if (icon->Size() <= icon->HeaderSize()) {
    delete icon;
    return;
  }
  InsertElement(icon);
}

}  // namespace ORN_dicom
