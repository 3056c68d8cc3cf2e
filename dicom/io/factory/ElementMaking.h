// The three ways a factory fills a new element from the values of a MakeDDE call, shared by
// the implicit and explicit factories: numbers through TInitDDE, one text, or a byte run given
// as a length and a pointer; and the items and sequences they make, empty or of children.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "dicom/elements/header/VRCodes.h"

#include "dicom/io/factory/TanDDEFactoryBasis.h"

namespace ORN_dicom::making {

template <class C, class T>
iDDE* Filled(uint16_t g, uint16_t e, uint16_t code, int32_t count, va_list& args) {
  auto* dde = new C(g, e, code);
  if (dde == nullptr) return nullptr;
  return TanDDEFactoryBasis::TInitDDE<T>(dde).AddValues(code, count, args);
}

template <class C>
iDDE* OneText(uint16_t g, uint16_t e, uint16_t code, int32_t count, va_list& args) {
  if (count == 0) return new C(g, e, code);
  const char* s = va_arg(args, const char*);
  return new C(g, e, code, typename C::ValueType(code, std::string(s != nullptr ? s : "")));
}

template <class C>
iDDE* Bytes(uint16_t g, uint16_t e, uint16_t code, int32_t count, va_list& args) {
  if (count == 0) return new C(g, e, code);
  const uint32_t length = va_arg(args, uint32_t);
  const void* data = va_arg(args, const void*);
  return new C(g, e, code, data, length);
}

// The data set of an item (item true) or a sequence.
template <class C>
TanDDESet<iDDE>* ContentsOf(C* container, bool item) {
  return item ? static_cast<TanDDESet<iDDE>*>(container->GetItem())
              : static_cast<TanDDESet<iDDE>*>(container->GetSequence());
}

// An empty item (0xFFFE,0xE000) or sequence; of undefined length it holds its own delimiter,
// made by delimiter(element).
template <class C, class MakeDelimiter>
iDDE* EmptyContainer(uint16_t g, uint16_t e, bool undefinedLength, bool item, MakeDelimiter delimiter) {
  auto* d = new C(g, e, item ? vr::no : vr::SQ, undefinedLength ? kUndefinedLength : 0);
  if (d == nullptr || !undefinedLength) return d;
  iDDE* end = delimiter(item ? 0xE00D : 0xE0DD);
  if (end == nullptr || !ContentsOf(d, item)->Insert(end)) {
    delete end;
    delete d;
    return nullptr;
  }
  return d;
}

// An item or sequence of converted children, which it takes (all are deleted when it cannot be
// made): undefined length, closed by its own delimiter, when a child has undefined length or
// the caller asks for it.
template <class C, class MakeDelimiter>
iDDE* Container(uint16_t g, uint16_t e, std::vector<iDDE*>& children, bool undefined, bool item,
                MakeDelimiter delimiter) {
  for (iDDE* c : children) undefined = undefined || TanDDEFactoryBasis::IsUndefinedLength(c);
  auto* d = new C(g, e, item ? vr::no : vr::SQ, undefined ? kUndefinedLength : 0);
  TanDDESet<iDDE>* set = ContentsOf(d, item);
  bool ok = true;
  for (iDDE*& c : children) {
    if (ok && set->Insert(c)) c = nullptr;
    else ok = false;
  }
  for (iDDE* c : children) delete c;
  if (ok && undefined) {
    iDDE* end = delimiter(item ? 0xE00D : 0xE0DD);
    ok = end != nullptr && set->Insert(end);
    if (!ok) delete end;
  }
  if (!ok) {
    delete d;
    return nullptr;
  }
  return d;
}

}  // namespace ORN_dicom::making
