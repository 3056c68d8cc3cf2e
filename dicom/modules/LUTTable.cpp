#include "dicom/modules/LUTTable.h"

#include <algorithm>

#include <memory>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/elements/factory/MakeElement.h"

namespace ndl_impl {

using ORN_dicom::iDDE;

bool ReadLUTTable(ORN_dicom::TanDDESet<iDDE>& item, uint32_t descriptorTag, uint32_t dataTag, bool pixelSigned,
                  TanLUTTable& table) {
  iDDE* descriptor = item.Find(descriptorTag);
  iDDE* data = item.Find(dataTag);
  if (descriptor == nullptr || data == nullptr) return false;
  uint16_t count = 0, first = 0, bits = 0;
  if (!descriptor->GetUShortAt(count, 0) || !descriptor->GetUShortAt(first, 1) || !descriptor->GetUShortAt(bits, 2))
    return false;
  if (count == 0) return false;
  // The first mapped value is signed when the item's own Pixel Representation is 1. An item
  // without one takes the image's (or an SS descriptor's) sign: real files rarely put Pixel
  // Representation into the item, so a signed image's -1024 read as 64512 and every lookup
  // missed its table.
  const iDDE* representation = item.Find(tag::PixelRepresentation);
  const bool isSigned = representation != nullptr ? representation->GetUShort() == 1
                                                  : pixelSigned || descriptor->VRText() == "SS";
  table.Count = count;
  table.FirstMapped = isSigned ? static_cast<int16_t>(first) : static_cast<int32_t>(first);
  table.Bits = bits;
  if (bits == 8) {
    table.Entries8.assign(count, 0);
    uint16_t v = 0;
    if (data->GetCount() == static_cast<int32_t>(count)) {
      for (uint32_t i = 0; i < count; ++i)
        if (data->GetUShortAt(v, i)) table.Entries8[i] = static_cast<unsigned char>(v & 0xFF);
    } else if (data->GetLength() == ((count + 1u) & ~1u)) {
      // Two entries to a word in the byte order of the data: the first in the low byte, as the
      // entries lie in the file and other readers take them (the high byte first would swap
      // every pair of entries); an odd count leaves a pad byte in the last word.
      for (uint32_t i = 0; 2 * i < count; ++i) {
        if (!data->GetUShortAt(v, i)) break;
        table.Entries8[2 * i] = static_cast<unsigned char>(v & 0xFF);
        if (2 * i + 1 < count) table.Entries8[2 * i + 1] = static_cast<unsigned char>(v >> 8);
      }
    } else {
      return false;
    }
  } else {
    table.Entries16.assign(count, 0);
    uint16_t v = 0;
    for (uint32_t i = 0; i < count && data->GetUShortAt(v, i); ++i) table.Entries16[i] = v;
  }
  return true;
}

bool WriteLUTDescriptorAndData(ORN_dicom::TanDDESet<iDDE>& item, ORN_dicom::iDDEFactory* factory,
                               uint32_t descriptorTag, uint32_t dataTag, const ndl::iLUT_GENERAL& lut, int32_t first,
                               int32_t last, int32_t bits, int32_t storedBits) {
  const int32_t count = last - first + 1;
  // A VOI or presentation table read with a depth of 10 to 15 bits keeps it. Its descriptor
  // names the output range (0 to 2^bits - 1) that other programs scale the entries by: written
  // as 16 bits, a 12-bit table showed the image 16 times too dark in dcmtk, and dciodvfy refused
  // a file whose entries do not reach the depth named.
  if (bits == 16 && storedBits >= 10 && storedBits <= 15) {
    int32_t largest = 0;
    for (int32_t x = first; x <= last; ++x) largest = std::max(largest, lut.Map(x) & 0xFFFF);
    if (largest < (1 << storedBits)) bits = storedBits;
  }
  // A negative first value is written with the VR SS (the dictionary's VR would be US), so that
  // it reads back signed, here and in dcmtk and pydicom, in an item without Pixel Representation:
  // as US, -10 read back as 65526 and the table stood at the wrong inputs.
  using ORN_dicom::MakeElementAt;
  std::unique_ptr<iDDE> descriptor(
      first < 0 ? MakeElementAt(*factory, descriptorTag, static_cast<int16_t>(count), static_cast<int16_t>(first),
                                static_cast<int16_t>(bits))
                : MakeElementAt(*factory, descriptorTag, static_cast<uint16_t>(count), static_cast<uint16_t>(first),
                                static_cast<uint16_t>(bits)));
  if (!descriptor || !item.Insert(descriptor.get())) return false;
  descriptor.release();
  // Empty and OW (an empty run of words), then filled entry by entry.
  std::unique_ptr<iDDE> data(MakeElementAt(*factory, dataTag, std::span<const uint16_t>()));
  if (!data) return false;
  for (int32_t x = first; x <= last; ++x) {
    const int32_t v = lut.Map(x);
    if (first < 0) data->AddShort(static_cast<int16_t>(v));
    else data->AddUShort(static_cast<uint16_t>(v));
  }
  if (!item.Insert(data.get())) return false;
  data.release();
  return true;
}

int32_t StoredBitsOf(const ndl::iLUT_GENERAL& lut) {
  const auto* depth = dynamic_cast<const iLUT_STORED_DEPTH*>(&lut);
  return depth != nullptr ? depth->GetStoredBits() : 0;
}

}  // namespace ndl_impl
