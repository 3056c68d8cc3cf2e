// A directory record's item kept as its encoded bytes (explicit VR little endian) inside one
// element of tag (FFFE,E000). A file set keeps a record per image, and an element object per
// attribute costs some 200 bytes where its encoding takes 10 to 40; packed, a record costs one
// element and its bytes. The element encodes as the item itself, so the DICOMDIR writer takes
// it as it is; element objects are made again only when a caller asks for the data set.
#pragma once

#include <cstdint>
#include <memory>

#include "dicom/elements/dataset/TanDDESet.h"
#include "dicom/elements/element/iDDE.h"

namespace ORN_dicom {

class TanPackedItem {
 public:
  // One encoded element: where its header starts, the header's size, its VR and value length.
  struct TEncoded {
    unsigned char* at = nullptr;
    uint32_t headerSize = 0;
    uint16_t vr = 0;
    uint32_t length = 0;
  };

  // The set's elements encoded; null when the set holds what this form does not keep: a
  // sequence, item or pixel data, an undefined length, an invalid element, an element not in
  // explicit VR little endian, tags out of ascending order or an odd total length.
  static std::unique_ptr<TanPackedItem> Pack(const TanDDESet<iDDE>& set);
  // The packed form over an element MakeItemElement or Pack made (ownership passes on success);
  // null, with the element left to the caller, for any other element.
  static std::unique_ptr<TanPackedItem> Adopt(iDDE* element);
  // The item element of the encoded elements of an item as a file holds them (explicit VR
  // little endian), kept as they are, for a sequence to hold until a record adopts it; null
  // unless each is of a kind the explicit reader gives back unchanged: a text, number or byte
  // VR other than SQ and UN, a defined even length (a whole number of values), zeros in a long
  // header's reserved bytes, no item or pixel-data tag, tags ascending, and the whole below the
  // size that would need a mapping. Anything else is left to that reader.
  static iDDE* MakeItemElement(const unsigned char* bytes, uint32_t length);
  // Whether the element is an item element of MakeItemElement's (or Pack's) over plain bytes.
  static bool IsRawItem(iDDE& element);

  TanPackedItem(const TanPackedItem&) = delete;
  TanPackedItem& operator=(const TanPackedItem&) = delete;
  ~TanPackedItem();

  // The item element (owned here) whose value bytes are the encoded elements.
  iDDE* Element() const { return FElement; }

  bool Find(uint32_t tag, TEncoded& out) const;
  // The encoded element of the tag among the elements in [p, end) (tags ascending).
  static bool FindIn(unsigned char* p, const unsigned char* end, uint32_t tag, TEncoded& out);
  // An element object made from the encoded one; the caller owns it. Null when absent.
  iDDE* MakeElement(uint32_t tag) const;
  // Writes the value of a UL element of one value in place (no length changes); false when
  // the tag is absent or holds anything else.
  bool SetULong(uint32_t tag, uint32_t value);
  // A new item element (explicit VR little endian) with element objects made from the encoded ones; the caller
  // owns it. Throws std::runtime_error when they cannot be made (the packed form stays).
  iDDE* Unpack() const;

 private:
  explicit TanPackedItem(iDDE* element) : FElement(element) {}
  // Whether the bytes are elements MakeItemElement keeps.
  static bool IsPlainEncoding(const unsigned char* bytes, uint32_t length);
  // The next element at p (within [p, end)); false past the end or at a header that does not
  // fit.
  static bool Next(unsigned char* p, const unsigned char* end, TEncoded& out);

  iDDE* FElement;
};

}  // namespace ORN_dicom
