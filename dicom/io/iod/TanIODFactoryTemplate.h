// The data-set factory of one transfer-syntax kind, over its element factory F held by value.
// It reads a data set from memory or a stream, whole or up to a stop tag, appending elements in
// file order after an order test, and lends F its closures into the sets it works on.
#pragma once

#include <cstdint>
#include <cstring>
#include <istream>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/dataset/TanDDESet.h"
#include "dicom/elements/dataset/TanDDEItemValue.h"
#include "dicom/elements/dataset/TanIOD.h"
#include "dicom/elements/dataset/TanTags.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/elements/factory/MakeElement.h"
#include "dicom/elements/header/ByteOrder.h"
#include "dicom/elements/header/TagText.h"
#include "dicom/elements/header/VRCodes.h"
#include "dicom/io/factory/TanDDEFactoryBasis.h"
#include "dicom/io/iod/iIODFactory.h"
#include "dicom/io/implicit/TanImplicitDDEFactory.h"

namespace ORN_dicom {

template <class F>
class TanIODFactoryTemplate : public iIODFactory {
 public:
  explicit TanIODFactoryTemplate(uint8_t parameter) : FParameter(parameter) {
    FFactory.FReplaceDDE = [this](iDDE* e) { ReplaceDDE(e); };
    FFactory.FFindDDE = [this](uint32_t tag, iDDE** out, uint8_t inTarget) { return FindDDE(tag, out, inTarget != 0); };
    FFactory.FRemoveDDE = [this](uint32_t tag) { RemoveDDE(tag); };
    FFactory.FGetSourceKind = [this](TransferSyntaxKind& kind) {
      kind = FSourceSet != nullptr ? FSourceSet->GetTransferSyntaxKind() : TransferSyntaxKind::Unsupported;
    };
    FFactory.FGetQuality = [this](uint8_t& quality) { quality = FParameter; };
    FFactory.FGetTargetPixelAttributes = [this](int32_t& columns, int32_t& rows, int32_t& bitsStored,
                                                int32_t& bitsAllocated, int32_t& highBit, std::string& photometric,
                                                int32_t& planar, int32_t& frames) {
      // The target set's own photometric interpretation counts, whatever the caller's text says.
      photometric.clear();
      if (FTargetSet != nullptr)
        FFactory.PixelAttributesOf(*FTargetSet, columns, rows, highBit, bitsStored, bitsAllocated, photometric,
                                   planar, frames);
    };
    FFactory.FGetIconPixelAttributes = [this](int32_t& columns, int32_t& rows, int32_t& bitsStored,
                                              int32_t& bitsAllocated, int32_t& highBit, int32_t& samplesPerPixel) {
      GetIconPixelAttributes(columns, rows, bitsStored, bitsAllocated, highBit, samplesPerPixel);
    };
  }

  bool ReadFromMemory(TanDDESet<iDDE>& target, const void* block, uint32_t& count, bool skip) override {
    return ReadMemory(target, block, count, nullptr, skip);
  }

  bool ReadFromMemoryUntilTag(TanDDESet<iDDE>& target, const void* block, uint32_t& count, uint16_t stopGroup,
                              uint16_t stopElement, bool skip) override {
    const uint32_t stop = uint32_t{stopGroup} << 16 | stopElement;
    return ReadMemory(target, block, count, &stop, skip);
  }

  bool ReadFromStream(TanDDESet<iDDE>& target, std::istream& in, uint32_t& count, bool skip) override {
    return ReadStream(target, in, count, nullptr, skip);
  }

  bool ReadFromStreamUntilTag(TanDDESet<iDDE>& target, std::istream& in, uint32_t& count, uint16_t stopGroup,
                              uint16_t stopElement, bool skip) override {
    const uint32_t stop = uint32_t{stopGroup} << 16 | stopElement;
    return ReadStream(target, in, count, &stop, skip);
  }

  const char* GetLastMessage() override { return FLastMessage.c_str(); }

  // True when the element at p lies wholly inside the remaining bytes; an undefined length
  // fits once its header does (its items are bounded by the element factory). The header form
  // is the one the element factory makes for the tag and the VR letters at p: a VR it has no
  // element for does not fit.
  bool FitsInBuffer(uint32_t tag, uint64_t remaining, const unsigned char* p) {
    if (remaining < 8) return false;
    const char letters[3] = {static_cast<char>(p[4]), static_cast<char>(p[5]), 0};
    std::unique_ptr<iDDE> e(FFactory.MakeDDEWithVR(static_cast<uint16_t>(tag >> 16), static_cast<uint16_t>(tag),
                                                   letters, 0));
    if (e == nullptr) return false;
    const uint32_t header = e->HeaderSize();
    if (remaining < header) return false;
    e->Assign(p);
    uint64_t length = e->Length();
    if (length == 0xFFFFFFFFu) length = 0;
    return header + length <= remaining;
  }

  // Closures of the element factory.
  iDDE* FindDDE(uint32_t tag, iDDE** out, bool inTarget) {
    TanDDESet<iDDE>* set = inTarget ? FTargetSet : FSourceSet;
    iDDE* e = set != nullptr ? set->Find(tag) : nullptr;
    if (out != nullptr) *out = e;
    return e;
  }
  void ReplaceDDE(iDDE* e) {
    if (FTargetSet == nullptr) {
      delete e;
      return;
    }
    FTargetSet->DeleteByTag(e->Tag());
    if (!FTargetSet->Insert(e)) delete e;
  }
  void RemoveDDE(uint32_t tag) {
    if (FTargetSet != nullptr) FTargetSet->DeleteByTag(tag);
  }
  // The first item of the source set's Icon Image Sequence; a negative variable is not wanted.
  // Without such an item every variable is left as it is.
  void GetIconPixelAttributes(int32_t& columns, int32_t& rows, int32_t& bitsStored, int32_t& bitsAllocated,
                              int32_t& highBit, int32_t& samplesPerPixel) {
    iDDE* sequence = FSourceSet != nullptr ? FSourceSet->Find(tag::IconImageSequence) : nullptr;
    TanDDESequenceValue* items = sequence != nullptr ? sequence->GetSequence() : nullptr;
    if (items == nullptr || TanItems(*items).IsEmpty()) return;
    TanDDEItemValue* item = TanItems(*items).Item(0);
    if (item == nullptr) return;
    item->FCursor = 0;
    if (samplesPerPixel >= 0) {
      iDDE* photometric = item->Find(tag::PhotometricInterpretation);
      samplesPerPixel =
          photometric != nullptr && photometric->GetString().find("MONOCHROME") != std::string::npos ? 1 : 3;
    }
    const std::pair<uint32_t, int32_t*> numbers[] = {{tag::Rows, &rows},
                                                     {tag::Columns, &columns},
                                                     {tag::BitsAllocated, &bitsAllocated},
                                                     {tag::BitsStored, &bitsStored},
                                                     {tag::HighBit, &highBit}};
    for (const auto& [tag, out] : numbers) {
      if (*out < 0) continue;
      if (iDDE* e = item->FindFromCursor(tag)) *out = e->GetUShort();
    }
  }

  F& Factory() { return FFactory; }

  TanIOD* MakeIOD() override {
    auto* iod = new (std::nothrow) TanIOD();
    if (iod == nullptr) {
      FLastMessage = "Unable to make IOD.";
      return nullptr;
    }
    iod->SetTransferSyntaxKind(FTransferSyntaxKind);
    FLastMessage.clear();
    return iod;
  }

  bool AddDDEsFromSets(TanDDESet<iDDE>* target, int32_t count, TanDDESet<iDDE>** sets) override {
    FLastMessage.clear();
    FTargetSet = target;
    bool result = true;
    for (int32_t s = 0; result && s < count; ++s) {
      FSourceSet = sets[s];
      for (uint32_t i = 0; result && i < FSourceSet->Count(); ++i) {
        iDDE* made = FFactory.MakeDDEFromDDEPtr(FSourceSet->At(i));
        if (made != nullptr && made->IsValid() && FTargetSet->Insert(made)) {
          FLastMessage.clear();
          continue;
        }
        FLastMessage = made != nullptr ? NonNull(made->GetLastError()) : "Unable to make DDE.";
        delete made;
        result = false;
      }
    }
    FTargetSet = nullptr;
    FSourceSet = nullptr;
    return result;
  }

  bool ConvertIOD(TanDDESet<iDDE>& target, TanDDESet<iDDE>& source, bool tolerate) override {
    FLastMessage.clear();
    FTargetSet = &target;
    FSourceSet = &source;
    const uint32_t n = source.Count();
    bool result = true;
    for (uint32_t i = 0; result && i < n; ++i) {
      iDDE* e = source.At(i);
      FLastMessage.clear();
      if (e->Group() > 0x0002 && e->Element() == 0) continue;  // group lengths follow the new encoding
      const bool isPrivate = (e->Group() & 1u) != 0;
      iDDE* made = nullptr;
      // An exception of the element factory (a pool out of memory) counts as nothing made:
      // passed on, it left this factory pointing at the caller's sets and ended the program in
      // callers that do not catch.
      try {
        made = FFactory.MakeDDEFromDDEPtr(e);
      } catch (...) {
        made = nullptr;
      }
      if (made != nullptr && made->IsValid() && target.Insert(made)) continue;
      if (isPrivate && tolerate) {
        delete made;
        FLastMessage.clear();
        continue;
      }
      result = false;
      if (made != nullptr) FLastMessage = NonNull(made->GetLastError());
      else FLastMessage = "Cannot make DDE[" + e->GroupText() + "," + e->ElementText() + "].";
      delete made;
    }
    FTargetSet = nullptr;
    FSourceSet = nullptr;
    return result;
  }

  bool ConvertIODPtr(TanDDESet<iDDE>* target, TanDDESet<iDDE>* source, bool tolerate) override {
    return ConvertIOD(*target, *source, tolerate);
  }

  std::string FLastMessage;
  TanDDESet<iDDE>* FTargetSet = nullptr;
  TanDDESet<iDDE>* FSourceSet = nullptr;
  F FFactory;
  TransferSyntaxKind FTransferSyntaxKind = TransferSyntaxKind::Unsupported;
  uint8_t FParameter;

 private:
  static constexpr const char* kEndsInHeader = "The data ends inside the header of an element.";

  static std::string NonNull(const char* text) { return text != nullptr ? text : ""; }

  bool BigEndian() const {
    return FTargetSet != nullptr && FTargetSet->GetTransferSyntaxKind() == TransferSyntaxKind::ExplicitBig;
  }
  uint32_t TagAt(const unsigned char* p) const { return BigEndian() ? MakeTagBigEndian(p) : MakeTag(p); }
  static std::string Pair(uint32_t tag) { return TagNumberText(tag).substr(1, 9); }
  static std::string ElementPair(iDDE* e) { return e->GroupText() + "," + e->ElementText(); }

  // The order test of the readers; the stream reader up to a tag also refuses a repeated tag.
  static bool InOrder(TanDDESet<iDDE>& target, uint32_t tag, bool strict) {
    if (target.IsEmpty()) return true;
    const uint32_t last = target.Last()->Tag();
    if (!strict || last == 0xFFFE0000u) return last <= tag;
    return last < tag;
  }

  void AppendOrDelete(TanDDESet<iDDE>& target, iDDE* e) {
    if (e != nullptr && !target.Append(e)) delete e;
  }

  bool ReadMemory(TanDDESet<iDDE>& target, const void* block, uint32_t& count, const uint32_t* stop, bool skip) {
    FLastMessage.clear();
    FTargetSet = &target;
    const auto* base = static_cast<const unsigned char*>(block);
    const unsigned char* end = base + count;
    uint64_t position = 0;
    bool going = true;
    while (position < count && going) {
      // Four bytes or fewer after the last element are no element: left unread, not an error.
      if (count - position <= 4) break;
      if (count - position < 8 && stop == nullptr) {
        // Fewer bytes than the shortest element header: the data was cut off.
        FLastMessage = kEndsInHeader;
        going = false;
        break;
      }
      const unsigned char* p = base + position;
      const uint32_t tag = TagAt(p);
      if (stop != nullptr) {
        if (tag > *stop || tag < FLowestTag) break;
        // Also fewer bytes than a header: the element does not fit.
        if (!FitsInBuffer(tag, count - position, p)) {
          going = false;
          break;
        }
      }
      iDDE* e = FFactory.MakeDDEFromRange(p, end);
      if (e == nullptr) {
        FLastMessage = "Unable to make DDE[" + Pair(tag) + "]";
        going = false;
        if (!skip) {
          const bool hasVR = count - position >= 6;
          const char letters[3] = {hasVR ? static_cast<char>(p[4]) : '\0', hasVR ? static_cast<char>(p[5]) : '\0', 0};
          AppendOrDelete(target, stop != nullptr ? FFactory.MakeDDEWithVR(static_cast<uint16_t>(tag >> 16),
                                                                           static_cast<uint16_t>(tag), letters, 0)
                                                 : MakeElementAt(FFactory, tag));
        }
      } else if (!e->IsValid()) {
        FLastMessage = "DDE[" + ElementPair(e) + "] cannot be initialized with error (" + ErrorOf(e) + ")";
        going = false;
        AppendOrDelete(target, e);
      } else if (InOrder(target, e->Tag(), false)) {
        position += e->Size();
        AppendOrDelete(target, e);
        FLastMessage.clear();
      } else {
        FLastMessage = "Unrecognized or unexpected DDE[" + ElementPair(e) + "]";
        position += e->Size();
        if (!skip) {
          AppendOrDelete(target, e);
          going = false;
        } else {
          delete e;
        }
      }
      if (stop != nullptr && tag == *stop) break;
    }
    FTargetSet = nullptr;
    count = static_cast<uint32_t>(position);
    return going;
  }

  bool ReadStream(TanDDESet<iDDE>& target, std::istream& in, uint32_t& count, const uint32_t* stop, bool skip) {
    FLastMessage.clear();
    FTargetSet = &target;
    const bool big = BigEndian();
    // The stream's end bounds every length the element factory meets.
    std::streamoff end = FKnownStreamEnd;
    const std::streamoff start = end < 0 && in.good() ? std::streamoff(in.tellg()) : std::streamoff(-1);
    if (start >= 0) {
      in.seekg(0, std::ios::end);
      end = in.tellg();
      in.seekg(start);
      if (count != 0xFFFFFFFFu && end >= 0 && start + std::streamoff(count) < end) end = start + count;
    }
    FFactory.SetStreamEnd(end);
    uint64_t consumed = 0;
    bool going = true;
    while (going && in.good() && consumed < count) {
      // Eight bytes waiting in the stream's buffer settle it without a position query.
      const std::streamoff left = end < 0 || in.rdbuf()->in_avail() >= 8 ? 8 : end - std::streamoff(in.tellg());
      // Four bytes or fewer of the count after the last element are no element: left unread.
      if (count - consumed <= 4) break;
      // Fewer bytes than the shortest element header: the data was cut off, and the reading ends
      // with a text of its own (handed to the element factory, the cut header was read past the
      // data's end and a placeholder with a tag of cut bytes went into the set). Up to a tag,
      // the tag is looked at first: one above it ends the reading there.
      const bool cut = count - consumed < 8 || (left > 0 && left < 8);
      if (cut && stop == nullptr) {
        FLastMessage = kEndsInHeader;
        going = false;
        break;
      }
      const uint32_t tag = PeekStreamTag(in, big);
      if (stop != nullptr) {
        if (!in.good()) {
          going = false;
          break;
        }
        if (tag > *stop || tag < FLowestTag) break;
        if (cut) {
          FLastMessage = kEndsInHeader;
          going = false;
          break;
        }
      }
      uint64_t passedOver = 0;  // value bytes stepped over
      iDDE* e = FPassOverPixelValue && stop == nullptr && tag == tag::PixelData
                    ? PassOverPixelValue(in, end, passedOver)
                    : nullptr;
      if (e == nullptr) e = FFactory.MakeDDEFromStream(in);
      const char* message = FFactory.GetLastMessage();
      if (e == nullptr) {
        FLastMessage = message != nullptr ? std::string(message) : "Unable to make DDE[" + Pair(tag) + "]";
        going = false;
        if (!skip)
          AppendOrDelete(target, MakeElementAt(FFactory, tag));
      } else if (!e->IsValid()) {
        FLastMessage = message != nullptr
                           ? std::string(message)
                           : "DDE[" + ElementPair(e) + "] cannot be initialized with error (" + ErrorOf(e) + ")";
        going = false;
        AppendOrDelete(target, e);
      } else if (InOrder(target, e->Tag(), stop != nullptr)) {
        consumed += e->Size() + passedOver;
        AppendOrDelete(target, e);
        FLastMessage.clear();
      } else {
        FLastMessage = "Unrecognized or unexpected DDE[" + ElementPair(e) + "]";
        consumed += e->Size() + passedOver;
        if (!skip) {
          AppendOrDelete(target, e);
          going = false;
        } else {
          delete e;
        }
      }
      if (stop != nullptr && tag == *stop) break;
    }
    FFactory.SetStreamEnd(-1);
    FTargetSet = nullptr;
    count = static_cast<uint32_t>(consumed);
    return going && !in.fail();
  }

  // The pixel data element at the stream's position as an empty element of its tag and VR,
  // the stream left past its value (passedOver bytes), when the element factory would read it
  // whole: a defined length (OB or OW in an explicit syntax) whose value ends inside the stream.
  // Otherwise null, the stream where it was.
  iDDE* PassOverPixelValue(std::istream& in, std::streamoff end, uint64_t& passedOver) {
    constexpr bool implicit = std::is_same_v<F, TanImplicitDDEFactory>;
    const std::streamoff at = in.tellg();
    if (end < 0 || at < 0) return nullptr;
    unsigned char h[12] = {};
    in.read(reinterpret_cast<char*>(h), implicit ? 8 : 12);
    const bool read = !in.fail();
    in.clear();
    in.seekg(at);
    if (!read) return nullptr;
    const bool big = BigEndian();
    const uint16_t code = TanLEV<uint16_t>::Decode(h + 4);
    if (!implicit && code != VRCode("OB") && code != VRCode("OW")) return nullptr;
    unsigned char* field = h + (implicit ? 4 : 8);
    const uint32_t length = big ? TanBEV<uint32_t>::Decode(field) : TanLEV<uint32_t>::Decode(field);
    const uint64_t size = uint64_t{implicit ? 8u : 12u} + length;
    if (length == 0xFFFFFFFFu || static_cast<uint64_t>(end - at) < size) return nullptr;
    // The element the whole read makes, of the same class, from the header with length 0.
    std::memset(field, 0, 4);
    iDDE* e = FFactory.MakeDDEFromMemory(h);
    if (e == nullptr || !e->IsValid()) {
      delete e;
      return nullptr;
    }
    in.seekg(at + static_cast<std::streamoff>(size));
    passedOver = length;
    this->FPassedOverLength = length;
    return e;
  }

  static std::string ErrorOf(iDDE* e) {
    const char* text = e->GetLastError();
    return text != nullptr ? text : "";
  }
};

}  // namespace ORN_dicom
