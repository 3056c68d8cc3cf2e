// The readers and converters of items and sequences that the implicit and the explicit
// factories share (declared in TanDDEFactoryBasis). The two differ only in their element
// classes, their byte order and the size of a sequence's header.
#pragma once

#include <vector>

#include "components/tagbook/TagNames.h"
#include "dicom/io/factory/ElementMaking.h"
#include "dicom/io/factory/NestedReading.h"
#include "dicom/io/factory/TanDDEFactoryBasis.h"

namespace ORN_dicom {

// The item takes ownership of its children as they are read, and stops at its own length or after
// its delimiter. With a length of 20, children of 12 and 8 bytes end right; children of 12 and 10
// end at 22, so the item is deleted and null given back.
template <class Item, class F>
iDDE* TanDDEFactoryBasis::ItemFromMemory(F& f, const unsigned char* p, bool bigEndian) {
  using namespace nested;
  // Counted before the header is touched and given back on every return: the 64th nested container
  // is still read, the 65th refused.
  DepthGuard depth(*this);
  if (!depth.Ok() || Remaining(p) < 8) return nullptr;
  auto* item = new Item(p);
  if (item == nullptr) return nullptr;
  const bool ok = ReadSetFromMemory(*item->GetItem(), p + 8, item->Length(), tag::ItemDelimitationItem, bigEndian,
                                    Remaining(p) - 8, [this, &f](uint32_t tag, const unsigned char* at) -> iDDE* {
                                      // Items belong only in sequences, so one met directly among
                                      // an item's elements fails the whole item.
                                      if (tag == tag::Item) return nullptr;
                                      if (tag == tag::ItemDelimitationItem) return f.MakeDelimitationDDEFromHeader(at);
                                      // Raised only around the making of the pixel data itself, so
                                      // its reader knows that it is nested and the next sibling
                                      // does not see the flag.
                                      const RaisedFlag inItem(FPixelDataInItem, tag == tag::PixelData);
                                      return f.MakeDDEFromMemory(at);
                                    });
  return KeptIfRead(item, ok);
}

// Like the item reader, but the header size comes from the caller, because the length field does
// not sit at the same place in implicit and explicit sequence headers.
template <class Sequence, class F>
iDDE* TanDDEFactoryBasis::SequenceFromMemory(F& f, const unsigned char* p, uint32_t headerSize, bool bigEndian) {
  using namespace nested;
  DepthGuard depth(*this);
  if (!depth.Ok() || Remaining(p) < headerSize) return nullptr;
  auto* sq = new Sequence(p);
  if (sq == nullptr) return nullptr;
  // Stays raised while all the items below are read. A sequence nested inside the icon's items
  // raises nothing itself, so its guard does not lower the flag early.
  const RaisedFlag inIcon(FInIconSequence, sq->Tag() == tag::IconImageSequence);
  const bool ok =
      ReadSetFromMemory(*sq->GetSequence(), p + headerSize, sq->Length(), tag::SequenceDelimitationItem, bigEndian,
                        Remaining(p) - headerSize, [&f](uint32_t tag, const unsigned char* at) -> iDDE* {
                          if (tag == tag::Item) return f.MakeItemFromHeader(at);
                          if (tag == tag::SequenceDelimitationItem) return f.MakeDelimitationDDEFromHeader(at);
                          // Anything but an item or the closing delimiter means the position is no
                          // longer on an item boundary; null ends the read and the sequence is
                          // dropped.
                          return nullptr;
                        });
  return KeptIfRead(sq, ok);
}

template <class Item, class F>
iDDE* TanDDEFactoryBasis::ItemFromStream(F& f, std::istream& in, bool bigEndian) {
  using namespace nested;
  if (!in.good()) return nullptr;
  DepthGuard depth(*this);
  if (!NestingAllowed(depth)) return nullptr;
  auto* item = new Item(in);
  if (item == nullptr) return nullptr;
  // Without a valid header there is no length to bound the loop below, so the item is given up
  // before a child is read.
  if (!item->IsHeaderValid()) {
    delete item;
    return nullptr;
  }
  // The loop peeks at each tag and steps back, so the readers called here start at the child's
  // tag, not after it.
  const bool ok = ReadItemFromStream(FLastMessage, *item->GetItem(), in, item->Length(), bigEndian,
                                     [this, &f](uint32_t tag, std::istream& s) -> iDDE* {
                                       if (tag == tag::ItemDelimitationItem) return f.ReadDelimitationDDE(s);
                                       const RaisedFlag inItem(FPixelDataInItem, tag == tag::PixelData);
                                       return f.MakeDDEFromStream(s);
                                     });
  return KeptIfRead(item, ok);
}

// A sequence whose header cannot be read is given back as it is (its validity tells).
template <class Sequence, class F>
iDDE* TanDDEFactoryBasis::SequenceFromStream(F& f, std::istream& in, bool bigEndian) {
  using namespace nested;
  if (!in.good()) return nullptr;
  DepthGuard depth(*this);
  if (!NestingAllowed(depth)) return nullptr;
  auto* sq = new Sequence(in);
  if (sq == nullptr) return nullptr;
  if (!sq->IsHeaderValid()) return sq;
  const RaisedFlag inIcon(FInIconSequence, sq->Tag() == tag::IconImageSequence);
  const bool ok = ReadSequenceFromStream(FLastMessage, *sq->GetSequence(), in, sq->Length(), bigEndian,
                                         sq->TagText(), [&f](uint32_t tag, std::istream& s) -> iDDE* {
                                           if (tag == tag::Item) return f.ReadItem(s);
                                           if (tag == tag::SequenceDelimitationItem) return f.ReadDelimitationDDE(s);
                                           return nullptr;
                                         });
  return KeptIfRead(sq, ok);
}

// Items are converted into a plain list first and handed over together, because the new sequence's
// length form depends on whether one of them has undefined length.
template <class Sequence, class ConvertItem, class MakeDelimiter>
iDDE* TanDDEFactoryBasis::SequenceFromDDE(iDDE* s, TanDDESet<iDDE>* from, bool undefined, ConvertItem convertItem,
                                          MakeDelimiter delimiter) {
  using namespace nested;
  DepthGuard depth(*this);
  if (!depth.Ok() || from == nullptr) return nullptr;
  std::vector<iDDE*> children;
  bool ok = true;
  for (uint32_t i = 0; ok && i < from->Count(); ++i) {
    iDDE* c = from->At(i);
    // The source's delimiter is not copied: Container makes one in the target encoding if the new
    // sequence needs it.
    if (c->Tag() == tag::SequenceDelimitationItem) continue;
    iDDE* made = c->Tag() == tag::Item ? convertItem(c) : nullptr;
    if (made == nullptr) ok = false;
    else children.push_back(made);
  }
  if (!ok) {
    // Until Container takes them, the converted items belong to this method, so a failure halfway
    // must delete them here.
    for (iDDE* c : children) delete c;
    return nullptr;
  }
  return making::Container<Sequence>(s->Group(), s->Element(), children, undefined, false, delimiter);
}

template <class Item, class ConvertChild, class ConvertPixelData, class MakeDelimiter>
iDDE* TanDDEFactoryBasis::ItemFromDDE(TanDDESet<iDDE>* from, ConvertChild convertChild,
                                      ConvertPixelData convertPixelData, MakeDelimiter delimiter) {
  using namespace nested;
  DepthGuard depth(*this);
  if (!depth.Ok() || from == nullptr) return nullptr;
  // The pixel data of an item reads its attributes from the converted item; they sort before
  // it, so a set of the converted children is kept as they are made.
  TanDDESet<iDDE> converted;
  bool ok = true;
  for (uint32_t i = 0; ok && i < from->Count(); ++i) {
    iDDE* c = from->At(i);
    const uint32_t tag = c->Tag();
    // A group length counts bytes in the old encoding and may no longer hold after conversion.
    // (0008,0000) is dropped, while (0002,0000) passes this test.
    if (c->Element() == 0 && c->Group() > 0x0002) continue;  // group lengths are dropped inside items
    // An element of an even, standard group with unknown VR is left out without failing the item;
    // one of an odd, private group, such as (0009,1001), goes on to be converted.
    if (c->Group() % 2 == 0 && c->VR() == vr::UN) continue;
    if (tag == tag::ItemDelimitationItem) continue;
    if (tag == tag::Item) {
      ok = false;
      break;
    }
    iDDE* made = nullptr;
    if (tag != tag::PixelData) {
      made = convertChild(c);
    } else {
      const RaisedFlag inItem(FPixelDataInItem);
      // Lets FindAttribute answer from this item's converted children instead of the outer data
      // set while the pixel data is converted.
      FCurrentSet = &converted;
      try {
        made = convertPixelData(c);
      } catch (...) {
        made = nullptr;
      }
      FCurrentSet = nullptr;
    }
    // A child that the set refuses still belongs to this method, so it is deleted before the item
    // fails.
    if (made == nullptr || !converted.Insert(made)) {
      delete made;
      ok = false;
    }
  }
  // Children leave the set in its order and pass to the list, so that Container, or the failure
  // branch, is their one owner.
  std::vector<iDDE*> children;
  while (!converted.IsEmpty()) children.push_back(converted.TakeFirst());
  if (!ok) {
    for (iDDE* c : children) delete c;
    return nullptr;
  }
  // No undefined length is asked for: an item that had it in the source gets a defined length,
  // unless one of its children has undefined length.
  return making::Container<Item>(0xFFFE, 0xE000, children, false, true, delimiter);
}

}  // namespace ORN_dicom
