/*
 * Keeps a list of element pointers that the set owns, with an order flag, a cursor and a success
 * state beside it. Adding links an element to the set and removing unlinks it, so a length change
 * in an element runs through OnElementChanged to NotifyChanged and on to the set's own listener.
 * FOrdered chooses between halving and walking in IndexOf and Insert. Held elements must keep
 * their tags, since the order is noted when they go in.
 */
#include "dicom/elements/dataset/TanDDESet.h"

#include <algorithm>
#include <stdexcept>

#include "dicom/elements/element/iDDE.h"

namespace ORN_dicom {

namespace {
constexpr const char* kNoRoom = "Capacity of memory is less than required size.";
}

TanDDESet<iDDE>::TanDDESet(uint32_t room, uint16_t vr) : TanValueBasis(vr) {
  if (room == 0) return;
  try {
    FElements.reserve(room);
  } catch (...) {
  }
  // An exception from reserve is swallowed above, and the lack of room shows here in the capacity,
  // so it ends in Fail and not in reserve's own exception.
  if (FElements.capacity() < room) Fail(kNoRoom);
}

TanDDESet<iDDE>::~TanDDESet() {
  Clear();
  FKind = TransferSyntaxKind::Unsupported;
  FTransferSyntaxUID.clear();
}

uint32_t TanDDESet<iDDE>::Length() const {
  // Summed in 64 bits and held below the undefined length: a 32-bit sum wrapped for sets past
  // 4 GiB and wrote a small, wrong item length.
  uint64_t sum = 0;
  for (const iDDE* e : FElements) sum += e->Size();
  return sum > 0xFFFFFFFEu ? 0xFFFFFFFEu : static_cast<uint32_t>(sum);
}

iDDE* TanDDESet<iDDE>::At(uint32_t i) const {
  if (i >= FElements.size()) throw std::out_of_range("vector");
  return FElements[i];
}

bool TanDDESet<iDDE>::AreAllInitialized() const {
  for (const iDDE* e : FElements)
    if (!e->IsValid()) return false;
  return true;
}

// Looking at the two neighbours is enough because the rest was in order before. Tag 20 appended
// after 10 and 30 clears the flag, and removing it later doesn't set it again; Clear and
// ReleaseAll do.
void TanDDESet<iDDE>::NoteOrderAt(std::size_t i) {
  if (!FOrdered) return;
  const uint32_t tag = FElements[i]->Tag();
  if ((i > 0 && FElements[i - 1]->Tag() > tag) || (i + 1 < FElements.size() && FElements[i + 1]->Tag() < tag))
    FOrdered = false;
}

// Gives the first of equal tags, or -1. In an unordered set the walk ends at the first tag not
// below the one sought, so with 10, 30, 20 a search for 20 stops at 30 and gives -1.
int32_t TanDDESet<iDDE>::IndexOf(uint32_t tag) const {
  if (FOrdered) {
    // The first element whose tag is not below tag, as the walk below finds it.
    const auto it = std::lower_bound(FElements.begin(), FElements.end(), tag,
                                     [](const iDDE* e, uint32_t t) { return e->Tag() < t; });
    return it != FElements.end() && (*it)->Tag() == tag ? static_cast<int32_t>(it - FElements.begin()) : -1;
  }
  for (std::size_t i = 0; i < FElements.size(); ++i) {
    const uint32_t t = FElements[i]->Tag();
    if (t >= tag) return t == tag ? static_cast<int32_t>(i) : -1;
  }
  return -1;
}

iDDE* TanDDESet<iDDE>::Find(uint32_t tag) const {
  const int32_t i = IndexOf(tag);
  return i < 0 ? nullptr : FElements[static_cast<std::size_t>(i)];
}

// Searches from the cursor on and moves it on a hit, which suits lookups in ascending order: in an
// ordered set, lower tags than the one last hit give -1. A miss leaves the cursor where it was.
int32_t TanDDESet<iDDE>::IndexOfFromCursor(uint32_t tag) {
  if (FElements.empty()) return -1;
  for (std::size_t i = FCursor < 0 ? 0 : static_cast<std::size_t>(FCursor); i < FElements.size(); ++i) {
    const uint32_t t = FElements[i]->Tag();
    if (t >= tag) {
      if (t != tag) return -1;
      FCursor = static_cast<int32_t>(i);
      return FCursor;
    }
  }
  return -1;
}

iDDE* TanDDESet<iDDE>::FindFromCursor(uint32_t tag) {
  const int32_t i = IndexOfFromCursor(tag);
  return i < 0 ? nullptr : FElements[static_cast<std::size_t>(i)];
}

void TanDDESet<iDDE>::OnElementChanged(void* context) { static_cast<TanDDESet*>(context)->NotifyChanged(); }

void TanDDESet<iDDE>::Link(iDDE* e) {
  e->FOnChange.Function = &TanDDESet::OnElementChanged;
  e->FOnChange.Context = this;
}

void TanDDESet<iDDE>::Unlink(iDDE* e) {
  e->FOnChange.Function = nullptr;
  e->FOnChange.Context = nullptr;
}

void TanDDESet<iDDE>::NotifyChanged() {
  if (FOnChange != nullptr) FOnChange(FContext, Length());
}

bool TanDDESet<iDDE>::HasRoomForOneMore() {
  FLastError.clear();
  FSuccess = Count() + 1 <= kMaxCount;
  if (!FSuccess) FLastError = kNoRoom;
  return FSuccess;
}

// An invalid element is still taken and the result is true; the error is recorded through Fail.
// False means no room, and nothing in the list has changed then.
bool TanDDESet<iDDE>::Append(iDDE* e) {
  if (!HasRoomForOneMore()) return false;
  FElements.push_back(e);
  NoteOrderAt(FElements.size() - 1);
  Link(e);
  if (!e->IsValid()) Fail(("Some elements is not initialized-" + std::string(e->GetLastError())).c_str());
  FCursor = static_cast<int32_t>(FElements.size()) - 1;
  NotifyChanged();
  return true;
}

bool TanDDESet<iDDE>::Insert(iDDE* e) {
  if (!HasRoomForOneMore()) return false;
  const uint32_t tag = e->Tag();
  std::size_t p = 0;
  if (FOrdered) {
    // After every element whose tag is not above tag, as the walk below finds it.
    p = static_cast<std::size_t>(std::upper_bound(FElements.begin(), FElements.end(), tag,
                                                  [](uint32_t t, const iDDE* x) { return t < x->Tag(); }) -
                                 FElements.begin());
  } else {
    while (p < FElements.size() && FElements[p]->Tag() <= tag) ++p;
  }
  FCursor = static_cast<int32_t>(p < FElements.size() ? p + 1 : p);
  // Needs no NoteOrderAt: in an ordered set the place found keeps the order, and an unordered one
  // is already marked.
  FElements.insert(FElements.begin() + static_cast<std::ptrdiff_t>(p), e);
  if (!e->IsValid()) Fail("Some elements is not initialized.");
  Link(e);
  NotifyChanged();
  return true;
}

bool TanDDESet<iDDE>::InsertAt(uint32_t i, iDDE* e) {
  if (!HasRoomForOneMore()) return false;
  // An index past the end means append: 9 in a set of 3 becomes 3.
  if (i > FElements.size()) i = Count();
  Link(e);
  FElements.insert(FElements.begin() + i, e);
  NoteOrderAt(i);
  FCursor = static_cast<int32_t>(i);
  if (!e->IsValid()) Fail(("Some elements is not initialized-" + std::string(e->GetLastError())).c_str());
  NotifyChanged();
  return true;
}

iDDE* TanDDESet<iDDE>::Remove(uint32_t i, iDDE** out) {
  if (FElements.empty() || i >= FElements.size()) {
    if (FElements.empty()) FCursor = -1;
    if (out != nullptr) *out = nullptr;
    return nullptr;
  }
  iDDE* e = FElements[i];
  Unlink(e);
  if (out != nullptr) *out = e;
  FElements.erase(FElements.begin() + i);
  // The cursor follows its element: at 2, taking out index 1 moves it to 1. Emptying the set takes
  // a cursor of 0 to -1.
  if (FElements.empty()) FCursor -= 1;
  else if (FCursor >= static_cast<int32_t>(i) && FCursor > 0) FCursor -= 1;
  if (FElements.empty() && FCursor < -1) FCursor = -1;
  // Judged anew from what remains, so taking out the one invalid element also clears its error.
  FSuccess = AreAllInitialized();
  if (FSuccess) FLastError.clear();
  NotifyChanged();
  return e;
}

iDDE* TanDDESet<iDDE>::TakeFirst(iDDE** out) {
  if (FElements.empty()) {
    FCursor = -1;
    if (out != nullptr) *out = nullptr;
    return nullptr;
  }
  iDDE* e = FElements.front();
  if (out != nullptr) *out = e;
  Unlink(e);
  FElements.erase(FElements.begin());
  FSuccess = AreAllInitialized();
  if (FSuccess) FLastError.clear();
  if (FCursor > 0) FCursor -= 1;
  NotifyChanged();
  return e;
}

void TanDDESet<iDDE>::DeleteAt(uint32_t i) {
  if (iDDE* e = Remove(i)) delete e;
}

TanDDESet<iDDE>& TanDDESet<iDDE>::DeleteByTag(uint32_t tag) {
  const int32_t i = IndexOf(tag);
  if (i >= 0) DeleteAt(static_cast<uint32_t>(i));
  return *this;
}

void TanDDESet<iDDE>::Clear() {
  // All links are cut before the first delete, so a change reported during destruction can't make
  // NotifyChanged sum the sizes of elements already deleted.
  for (iDDE* e : FElements) Unlink(e);
  for (iDDE* e : FElements) delete e;
  FElements.clear();
  FOrdered = true;
  FKind = TransferSyntaxKind::Unsupported;
  FTransferSyntaxUID.clear();
  FCursor = -1;
  FSuccess = true;
  FLastError.clear();
  NotifyChanged();
}

// Lets go of the elements without deleting them, so the caller must already hold their pointers.
// Unlike Clear, it keeps the transfer-syntax kind and UID.
void TanDDESet<iDDE>::ReleaseAll() {
  for (iDDE* e : FElements) Unlink(e);
  FElements.clear();
  FOrdered = true;
  FCursor = -1;
  FSuccess = true;
  FLastError.clear();
  NotifyChanged();
}

// Writes the elements back to back with no bound, so address must have room for the sum of their
// sizes.
void TanDDESet<iDDE>::CopyTo(void* address) const {
  auto* p = static_cast<unsigned char*>(address);
  for (iDDE* e : FElements) {
    e->CopyTo(p);
    p += e->Size();
  }
}

void TanDDESet<iDDE>::WriteTo(std::ostream& out) const {
  for (iDDE* e : FElements) e->WriteTo(out);
}

}  // namespace ORN_dicom
