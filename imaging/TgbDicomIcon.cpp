#include "imaging/TgbDicomIcon.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "base/memory/TanCPPAllocator.h"
#include "base/memory/TanMSVirtualMemoryAlloc.h"
#include "components/tagbook/TagNames.h"
#include "dicom/elements/charset/TanStr2Float.h"
#include "dicom/elements/charset/TanStr2Int.h"
#include "dicom/elements/dataset/TanDDEItemValue.h"
#include "dicom/elements/dataset/TanTags.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/elements/factory/MakeElement.h"
#include "dicom/elements/header/VRCodes.h"
#include "dicom/io/iod/TanDDEFactory.h"
#include "imaging/GreyDisplay.h"
#include "imaging/SegmentedLut.h"
#include "imaging/TgbFrameDecoder.h"
#include "imaging/TgbImageFlipRows.h"
#include "imaging/TgbLUT.h"
#include "imaging/TgbPixelDataCorrector.h"
#include "imaging/TgbRGBtoPaletteColorConverter.h"
#include "codecs/NarrowSamples.h"

using ORN_dicom::iDDE;
using ORN_dicom::TanDDESet;
using ORN_dicom::TransferSyntaxKind;

namespace ORN_image {
namespace {

// From a palette table's data (0028,1201..1203) to its segmented data (0028,1221..1223).
constexpr uint32_t kSegmentedOffset = 0x20u;

// Frames larger than this are not made into icons (and no 32-bit size overflows).
constexpr uint64_t kMaxFrameBytes = uint64_t(1) << 30;
// Icons and foreign icon items larger than this are refused.
constexpr int32_t kMaxIconSide = 4096;

// A buffer of the allocator A, 8 bytes larger than asked, freed with the holder.
template <class A>
class TBuffer {
 public:
  TBuffer() = default;
  ~TBuffer() { Free(); }
  TBuffer(const TBuffer&) = delete;
  TBuffer& operator=(const TBuffer&) = delete;

  uint8_t* Allocate(size_t size) {
    Free();
    A allocator;
    FData = static_cast<uint8_t*>(allocator.Allocate(uint64_t(size) + 8));
    FSize = size;
    return FData;
  }
  void Free() {
    if (FData != nullptr) {
      A allocator;
      allocator.Free(FData);
    }
    FData = nullptr;
    FSize = 0;
  }
  uint8_t* Data() const { return FData; }
  size_t Size() const { return FSize; }

 private:
  uint8_t* FData = nullptr;
  size_t FSize = 0;
};

iDDE* Required(TanDDESet<iDDE>& set, uint32_t tag) {
  iDDE* e = set.Find(tag);
  if (e == nullptr) throw std::runtime_error("missing element");
  return e;
}

std::string TextOf(iDDE* e) { return e != nullptr ? e->GetString() : std::string(); }

// The first "\"-separated value of a text element.
std::string FirstValue(iDDE* e) {
  std::string text;
  if (e == nullptr) return text;
  if (!e->GetStringAt(text, 0)) text = e->GetString();
  const size_t cut = text.find('\\');
  if (cut != std::string::npos) text.resize(cut);
  return text;
}

double RealOf(iDDE* e) { return double(ORN_utility::TanStr2Float(FirstValue(e)).ToFloat()); }

TanDDESet<iDDE>* FirstItem(iDDE* sequence) {
  if (sequence == nullptr) return nullptr;
  auto* items = sequence->ValueAs<ORN_dicom::TanDDESequenceValue>();
  if (items == nullptr) return nullptr;
  ORN_dicom::TanItems view(*items);
  if (view.IsEmpty()) return nullptr;
  return view.Item(0);
}

struct LUTDescriptor {
  uint32_t Entries = 0;
  int32_t FirstMapped = 0;
  int32_t Bits = 0;
};

// The three values of a LUT descriptor: read unsigned for "US" and "OW", signed for "SS"; the
// first mapped value then takes the input's signedness. Zero entries means 65536.
bool ReadDescriptor(iDDE* e, bool signedInput, LUTDescriptor& d) {
  if (e == nullptr) return false;
  const std::string vrText = e->VRText();
  uint16_t u[3] = {};
  if (vrText == "SS") {
    int16_t s[3] = {};
    for (uint32_t i = 0; i < 3; ++i)
      if (!e->GetShortAt(s[i], i)) return false;
    for (int i = 0; i < 3; ++i) u[i] = uint16_t(s[i]);
  } else {
    for (uint32_t i = 0; i < 3; ++i)
      if (!e->GetUShortAt(u[i], i)) return false;
  }
  d.Entries = u[0] == 0 ? 65536u : u[0];
  d.FirstMapped = signedInput ? int32_t(int16_t(u[1])) : int32_t(u[1]);
  d.Bits = u[2];
  return d.Bits >= 1 && d.Bits <= 16;
}

// The entries of a LUT table, one 16-bit value each. False when the element holds fewer
// entries than the descriptor says. A table of 8-bit entries may be packed two to a 16-bit
// word (palette tables of 8 bits are stored so); read one per word, such a table ran out
// halfway and its words were taken for entries, so every colour came out wrong or the icon
// failed. Packed tables are unpacked here.
bool ReadTable(iDDE* e, uint32_t entries, int32_t bits, std::vector<uint16_t>& table) {
  if (e == nullptr) return false;
  table.assign(entries, 0);
  uint16_t v = 0;
  if (e->GetUShortAt(v, entries - 1)) {
    for (uint32_t i = 0; i < entries; ++i)
      if (!e->GetUShortAt(table[i], i)) return false;
    return true;
  }
  if (bits <= 8 && entries % 2 == 0 && e->GetUShortAt(v, entries / 2 - 1)) {
    for (uint32_t i = 0; i < entries / 2; ++i) {
      if (!e->GetUShortAt(v, i)) return false;
      table[2 * i] = uint16_t(v & 0xFF);
      table[2 * i + 1] = uint16_t(v >> 8);
    }
    return true;
  }
  return false;
}

// A palette colour table: its Palette Color Lookup Table Data, else its Segmented Palette Color
// Lookup Table Data expanded (the reason in `reason` when it cannot be). The segmented tables
// are an addition to the build, which took the plain tables only: an image of segmented
// tables, which the standard allows, had no icon.
bool ReadPaletteTable(TanDDESet<iDDE>& set, uint32_t dataTag, const LUTDescriptor& d, std::vector<uint16_t>& table,
                      std::string& reason) {
  if (iDDE* data = set.Find(dataTag)) return ReadTable(data, d.Entries, d.Bits, table);
  iDDE* segmented = set.Find(dataTag + kSegmentedOffset);
  if (segmented == nullptr) return false;
  if (ReadSegmentedLut(segmented, d.Bits, d.Entries, table, reason)) return true;
  reason = "The segmented palette colour tables cannot be expanded: " + reason;
  return false;
}

// Mends a garbled picture: a table of 8-bit entries over 16-bit samples writes one byte per
// sample into the first half of the buffer. The window read that half as 16-bit samples (two
// pictures side by side in the icon's lower half, the upper half dark); the build goes on with
// the 8-bit samples the table made.
void TakeEightBitOutput(int32_t entryBits, int32_t& bitsAllocated, int32_t& bitsStored, int32_t& highBit,
                        uint64_t& size) {
  if (bitsAllocated != 16 || entryBits != 8) return;
  bitsAllocated = bitsStored = 8;
  highBit = 7;
  size /= 2;
}

}  // namespace

// One client per allocator, both made while the program starts (below): the operations
// component is loaded then, and held to the end of the process.
template <class A>
TgbComDynamicOperationsClient& IconOperationsClient() {
  static TgbComDynamicOperationsClient client;
  return client;
}

// ---- The resampling step ----

template <class A>
bool TgbIconOperation<A>::Prepare(TgbComDynamicOperationsClient* client, int32_t samples, int32_t planar, int32_t rows,
                                  int32_t columns, int32_t pixelRepresentation, int32_t highBit, double slope,
                                  double intercept) {
  FClient = client;
  if (FPrepared) return true;
  FColumns = columns;
  FRows = rows;
  FPlanar = planar;
  FSamples = samples;
  FErrorText.clear();
  FWindow = client != nullptr ? client->GetWindowInterface() : nullptr;
  FZoom = client != nullptr ? client->GetZoomInterface() : nullptr;
  if (FWindow == nullptr || FZoom == nullptr) {
    FErrorText = "Instance creation error";
    return false;
  }
  FPrepared = FWindow->SetupWindow(samples, rows, columns, pixelRepresentation, highBit, float(slope),
                                   float(intercept)) != 0;
  return FPrepared;
}

template <class A>
bool TgbIconOperation<A>::Resample(const uint8_t* source, uint8_t* pixels, int32_t width, int32_t height) {
  if (!FPrepared || FWindow == nullptr || FZoom == nullptr) return false;
  TBuffer<A> windowed;
  const uint32_t n = FWindow->GetOutputSize();
  windowed.Allocate(n);
  if (n == 0 || FWindow->ApplyWindow(source, n, windowed.Data()) == 0) {
    FErrorText = FWindow->GetErrorText();
    return false;
  }

  orn_motivar::TZoomRegion region{-width / 2, -height / 2, width / 2, height / 2};
  double scale = std::min(double(width) / FColumns, double(height) / FRows);
  if (FColumns * scale < 16) scale = 16.0 / FColumns;
  else if (FRows * scale < 16) scale = 16.0 / FRows;

  TBuffer<A> zoomed;
  bool ok = FZoom->SetRegion(region.Left, region.Top, region.Right, region.Bottom, FRows, FColumns) != 0;
  ok = ok && FZoom->SetScale(scale, &region) != 0;
  uint32_t m = 0;
  if (ok) {
    m = FZoom->GetOutputSize(scale);
    ok = m != 0;
  }
  if (ok) {
    zoomed.Allocate(m);
    ok = FZoom->ZoomImage(windowed.Data(), zoomed.Data(), scale) != 0;
  }
  if (!ok) {
    FErrorText = FZoom->GetErrorText();
    return false;
  }

  const int32_t zw = std::min(region.Right - region.Left, width);
  const int32_t zh = std::min(region.Bottom - region.Top, height);
  const size_t samples = size_t(FSamples);
  std::memset(pixels, 0, size_t(width) * size_t(height) * samples);
  // A zoomed picture smaller than the region leaves the icon dark rather than reading past it.
  if (zw <= 0 || zh <= 0 || uint64_t(zw) * uint64_t(zh) * samples > m) return true;
  const size_t at = size_t((width - zw) / 2) + size_t(width) * size_t((height - zh) / 2);
  const uint8_t* z = zoomed.Data();
  for (int32_t y = 0; y < zh; ++y) {
    uint8_t* row = pixels + (at + size_t(y) * size_t(width)) * samples;
    if (FPlanar != 0 && FSamples == 3) {
      const size_t plane = size_t(zw) * size_t(zh);
      for (int32_t x = 0; x < zw; ++x)
        for (size_t s = 0; s < 3; ++s) row[3 * size_t(x) + s] = z[s * plane + size_t(y) * size_t(zw) + size_t(x)];
    } else {
      std::memcpy(row, z + size_t(y) * size_t(zw) * samples, size_t(zw) * samples);
    }
  }
  return true;
}

// ---- The icon ----

template <class A>
TgbDicomIcon<A>::~TgbDicomIcon() {
  FreePixels();
}

template <class A>
void TgbDicomIcon<A>::FreePixels() {
  if (FPixels != nullptr) {
    A allocator;
    allocator.Free(FPixels);
  }
  FPixels = nullptr;
}

template <class A>
uint8_t* TgbDicomIcon<A>::AllocatePixels(size_t size) {
  FreePixels();
  A allocator;
  FPixels = static_cast<uint8_t*>(allocator.Allocate(uint64_t(size) + 8));
  return FPixels;
}

template <class A>
void TgbDicomIcon<A>::Reset() {
  FreePixels();
  FErrorText.clear();
}

template <class A>
bool TgbDicomIcon<A>::HasIcon() {
  if (FIconElement != nullptr) return true;
  return FDataSet != nullptr && FDataSet->Find(tag::IconImageSequence) != nullptr;
}

template <class A>
std::string TgbDicomIcon<A>::Photometric() const {
  return FDataSet != nullptr ? TextOf(FDataSet->Find(tag::PhotometricInterpretation)) : std::string();
}

template <class A>
bool TgbDicomIcon<A>::CreateIcon(int32_t width, int32_t height, int32_t frame) {
  if (FDataSet == nullptr) return false;
  FErrorText.clear();
  TBuffer<A> working;
  try {
    TanDDESet<iDDE>& set = *FDataSet;
    const std::string photometric = TextOf(Required(set, tag::PhotometricInterpretation));
    int32_t samples = Required(set, tag::SamplesPerPixel)->GetUShort();
    int32_t rows = Required(set, tag::Rows)->GetUShort();
    int32_t columns = Required(set, tag::Columns)->GetUShort();
    int32_t bitsAllocated = Required(set, tag::BitsAllocated)->GetUShort();
    int32_t bitsStored = Required(set, tag::BitsStored)->GetUShort();
    int32_t highBit = Required(set, tag::HighBit)->GetUShort();
    const int32_t pixelRepresentation = Required(set, tag::PixelRepresentation)->GetUShort();
    iDDE* planarElement = samples > 1 ? set.Find(tag::PlanarConfiguration) : nullptr;
    int32_t planar = planarElement != nullptr ? planarElement->GetUShort() : 0;
    iDDE* pixelData = Required(set, tag::PixelData);

    // Only layouts the later steps can read: 8- or 16-bit samples, grey or three colours.
    if (width <= 0 || height <= 0 || width > kMaxIconSide || height > kMaxIconSide) return false;
    if (rows <= 0 || columns <= 0 || (samples != 1 && samples != 3)) return false;
    if (bitsAllocated != 8 && bitsAllocated != 16) return false;
    // The colour operations read 8-bit samples: a 16-bit RGB frame handed to them as it is was
    // drawn from its first half's bytes taken for pixels, a garbled picture. RGB of 16 bits is
    // therefore brought to 8 bits once decoded; 16-bit colour that cannot be brought so here
    // (YBR, JPEG) is refused with the reason.
    const bool wideColour = samples == 3 && bitsAllocated == 16;
    if (wideColour && photometric != "RGB") {
      FErrorText = "Colour images of more than 8 bits are drawn only as RGB";
      return false;
    }
    if (bitsStored <= 0 || bitsStored > bitsAllocated || highBit >= bitsAllocated || highBit + 1 < bitsStored)
      return false;

    // The slope is limited for the component's fixed-point rescale.
    double slope = 1.0, intercept = 0.0;
    iDDE* interceptElement = set.Find(tag::RescaleIntercept);
    iDDE* slopeElement = set.Find(tag::RescaleSlope);
    if (interceptElement != nullptr && slopeElement != nullptr) {
      intercept = RealOf(interceptElement);
      slope = RealOf(slopeElement);
      double limit = std::ldexp(1.0, bitsAllocated - bitsStored);
      if (limit < 16.0) limit = 16.0;
      if (slope > limit) slope = limit;
    }

    int32_t index = 0;
    int32_t frames = 1;
    if (iDDE* numberOfFrames = set.Find(tag::NumberOfFrames)) {
      frames = ORN_utility::TanStr2Int(FirstValue(numberOfFrames)).ToInt();
      // A negative count would put the frame before the pixel data and read there.
      if (frames < 0) return false;
      index = frame >= 0 && frame < frames ? frame : frames / 2;
    }

    const bool palette =
        photometric == "PALETTE COLOR" && set.Find(tag::RedPaletteColorLookupTableDescriptor) != nullptr;

    FrameLayout layout;
    layout.Rows = rows;
    layout.Columns = columns;
    layout.Samples = samples;
    layout.BitsAllocated = bitsAllocated;
    layout.Planar = planar;
    layout.Photometric = photometric;
    layout.Kind = set.GetTransferSyntaxKind();
    // A Number of Frames of 0 still names frame 0: the value is split as one frame.
    layout.Frames = frames > 0 ? frames : 1;
    TgbFrameDecoder decoder(layout);
    uint64_t size = decoder.FrameBytes();
    if (size == 0 || decoder.BufferBytes() > kMaxFrameBytes || (palette && 3 * size > kMaxFrameBytes)) return false;
    if (wideColour &&
        (layout.Kind == TransferSyntaxKind::LosslessJpeg || layout.Kind == TransferSyntaxKind::LossyJpeg)) {
      FErrorText = "JPEG colour images of more than 8 bits cannot be drawn";
      return false;
    }
    // The buffer holds the stored frame as well as the decoded one (a 4:2:2 frame of one
    // column stores four bytes a row and decodes to three: the stored frame was copied past the
    // end of a buffer sized for the decoded one), and a palette frame's colours.
    const uint64_t room = std::max(decoder.BufferBytes(), palette ? 3 * size : size);
    uint8_t* buffer = working.Allocate(size_t(room));
    const bool ok = decoder.DecodeInto(*pixelData, index, buffer, room);
    // Pixel data that end before the frame: refused, with the reason.
    if (!ok && decoder.GetFailure() == TgbFrameDecoder::Failure::Short)
      FErrorText = "Pixel data is shorter than the frame";
    planar = decoder.Planar();
    if (!ok) return false;
    if (wideColour) {
      NarrowSamples(buffer, size_t(size / 2), bitsStored, highBit, buffer);
      size /= 2;
      bitsAllocated = bitsStored = 8;
      highBit = 7;
    }

    TgbPixelDataCorrector corrector;
    corrector.FBitsAllocated = bitsAllocated;
    corrector.FBitsStored = bitsStored;
    corrector.FHighBit = highBit;
    corrector.FSigned = pixelRepresentation;
    corrector.Prepare();
    if (corrector.Apply(buffer, size_t(size)) == 0) return false;
    highBit = corrector.FResultingHighBit;
    bitsStored = corrector.FResultingBitsStored;
    const bool signedInput = pixelRepresentation != 0;
    const bool grey = samples == 1 && !palette;
    bool tableOutput = false;  // the samples are a Modality or VOI LUT's entries

    if (TgbImageFlipRows(rows, columns, samples, bitsAllocated, planar).Apply(buffer, size_t(size)) == 0) return false;

    if (palette) {
      LUTDescriptor d;
      std::vector<uint16_t> red, green, blue;
      if (!ReadDescriptor(set.Find(tag::RedPaletteColorLookupTableDescriptor), signedInput, d)) return false;
      if (!ReadPaletteTable(set, tag::RedPaletteColorLookupTableData, d, red, FErrorText) ||
          !ReadPaletteTable(set, tag::GreenPaletteColorLookupTableData, d, green, FErrorText) ||
          !ReadPaletteTable(set, tag::BluePaletteColorLookupTableData, d, blue, FErrorText))
        return false;
      samples = 3;
      planar = 1;
      size *= 3;
      TgbPaletteColor colours(bitsAllocated, signedInput, d.Entries, d.FirstMapped, d.Bits, red.data(), green.data(),
                              blue.data());
      if (colours.Apply(buffer, size_t(size)) == 0) return false;
    } else if (grey) {
      // The modality LUT's result replaces the rescale's: it maps the stored values.
      if (TanDDESet<iDDE>* item = FirstItem(set.Find(tag::ModalityLUTSequence))) {
        LUTDescriptor d;
        std::vector<uint16_t> table;
        if (!ReadDescriptor(item->Find(tag::LUTDescriptor), signedInput, d) ||
            !ReadTable(item->Find(tag::LUTData), d.Entries, d.Bits, table))
          return false;
        TgbModalityLUT modality(d.FirstMapped, d.Entries, d.Bits, table.data(), bitsAllocated, signedInput);
        if (modality.Apply(buffer, size_t(size)) == 0) return false;
        TakeEightBitOutput(d.Bits, bitsAllocated, bitsStored, highBit, size);
        tableOutput = true;
      } else if (interceptElement != nullptr) {
        TgbModalityLUT rescale(float(slope), float(intercept), bitsAllocated, highBit, signedInput);
        if (rescale.Apply(buffer, size_t(size)) == 0) return false;
      }
    }
    if (set.Find(tag::VOILUTSequence) != nullptr &&
        (set.Find(tag::WindowWidth) == nullptr || set.Find(tag::WindowCenter) == nullptr)) {
      if (TanDDESet<iDDE>* item = FirstItem(set.Find(tag::VOILUTSequence))) {
        const bool voiSigned = TgbModalityLUT::IsOutputSigned(slope, intercept, bitsAllocated, highBit, signedInput);
        LUTDescriptor d;
        std::vector<uint16_t> table;
        if (!ReadDescriptor(item->Find(tag::LUTDescriptor), voiSigned, d) ||
            !ReadTable(item->Find(tag::LUTData), d.Entries, d.Bits, table))
          return false;
        TgVOILUT voi(d.FirstMapped, d.Entries, d.Bits, table.data(), bitsAllocated, voiSigned, float(slope),
                     float(intercept), highBit);
        if (voi.Apply(buffer, size_t(size)) == 0) return false;
        TakeEightBitOutput(d.Bits, bitsAllocated, bitsStored, highBit, size);
        tableOutput = true;
      }
    }

    TgbComDynamicOperationsClient& client = IconOperationsClient<A>();
    // Each build makes a new operation object, so the step takes its interfaces afresh.
    FOperation.Unprepare();
    bool built = client.SelectOperation(samples, bitsAllocated, planar);
    // Mends a scrambled picture: a table's entries are unsigned, but the window reads 16-bit
    // samples as signed when the pixel representation or the rescale can give negative values,
    // so the entries from 32768 up came out darkest (after a VOI LUT on a CT's rescale, the
    // brightest half of the picture black). After a table the window is told so.
    built = built && FOperation.Prepare(&client, samples, planar, rows, columns, tableOutput ? 0 : pixelRepresentation,
                                        highBit, tableOutput ? 1.0 : slope, tableOutput ? 0.0 : intercept);
    if (built) {
      uint8_t* pixels = AllocatePixels(size_t(width) * size_t(height) * size_t(samples));
      built = FOperation.Resample(buffer, pixels, width, height);
    }
    if (!built) {
      FreePixels();
      return false;
    }
    // Mends a negative: a Presentation LUT Shape decides the polarity the picture is shown in
    // (IDENTITY keeps a MONOCHROME1 picture upright, INVERSE inverts a MONOCHROME2 one). The
    // drawing inverts MONOCHROME1 alone, so an icon of a shape that says otherwise came out the
    // negative of its picture; its levels are inverted here once more.
    if (grey && ShownInverted(photometric, TextOf(set.Find(tag::PresentationLUTShape))) != (photometric == "MONOCHROME1"))
      InvertBytes(FPixels, size_t(width) * size_t(height));
    FColumns = width;
    FRows = height;
    FSamplesPerPixel = samples;
    return true;
  } catch (...) {
    FErrorText = "Buffer creation error";
    return false;
  }
}

template <class A>
iDDE* TgbDicomIcon<A>::BuildIconElement(TransferSyntaxKind kind) {
  const size_t count = size_t(FColumns) * size_t(FRows);
  TBuffer<A> copy;
  uint8_t* picture = copy.Allocate(count * size_t(FSamplesPerPixel));
  std::memcpy(picture, FPixels, count * size_t(FSamplesPerPixel));
  try {
    TgbRGBtoPaletteColorConverter converter;
    const bool colour = FSamplesPerPixel == 3;
    if (colour) {
      for (size_t i = 0; i < count * 3; ++i)
        if (picture[i] == 255) picture[i] = 254;
      if (!converter.BuildPalette(picture, FColumns, FRows, 8)) return nullptr;
      std::memcpy(picture, converter.Indexes().data(), count);
    }
    FlipRowsInPlace(picture, size_t(FColumns), size_t(FRows));

    // The icon's elements are native: an encapsulated or unknown kind gets explicit little endian.
    const TransferSyntaxKind target =
        kind == TransferSyntaxKind::ImplicitLittle || kind == TransferSyntaxKind::ExplicitBig
            ? kind
            : TransferSyntaxKind::ExplicitLittle;
    ORN_dicom::TanDDEFactory factory(target);
    ORN_dicom::iDDEFactory* f = factory.Get();
    iDDE* sequence = f != nullptr ? f->MakeSequence(0x0088, 0x0200, 0) : nullptr;
    iDDE* item = f != nullptr ? f->MakeItem(0) : nullptr;
    std::unique_ptr<iDDE> sequenceOwner(sequence), itemOwner(item);
    if (sequence == nullptr || item == nullptr) {
      FErrorText = "Icon sequence is not created";
      return nullptr;
    }
    auto* elements = item->GetItem();
    const std::string source = Photometric();
    // A grey icon keeps the source's MONOCHROME1; every other grey icon is MONOCHROME2 (marked
    // PALETTE COLOR, a grey icon of a source without a MONOCHROME name had no palette that
    // matched its pixels, and readers showed it wrongly or not at all).
    const std::string photometric = colour ? "PALETTE COLOR" : source == "MONOCHROME1" ? source : "MONOCHROME2";
    const bool palette = photometric == "PALETTE COLOR";
    const uint32_t entries = converter.PaletteSize();
    using ORN_dicom::MakeElement;
    using ORN_dicom::MakeElementAt;
    std::vector<iDDE*> made;
    made.push_back(MakeElement<tag::SamplesPerPixel>(*f, uint16_t{1}));
    made.push_back(MakeElement<tag::PhotometricInterpretation>(*f, photometric));
    made.push_back(MakeElement<tag::Rows>(*f, static_cast<uint16_t>(FRows)));
    made.push_back(MakeElement<tag::Columns>(*f, static_cast<uint16_t>(FColumns)));
    made.push_back(MakeElement<tag::PixelAspectRatio>(*f, "1", "1"));
    made.push_back(MakeElement<tag::BitsAllocated>(*f, uint16_t{8}));
    made.push_back(MakeElement<tag::BitsStored>(*f, uint16_t{8}));
    made.push_back(MakeElement<tag::HighBit>(*f, uint16_t{7}));
    made.push_back(MakeElement<tag::PixelRepresentation>(*f, uint16_t{0}));
    made.push_back(MakeElement<tag::WindowCenter>(*f, "128"));
    made.push_back(MakeElement<tag::WindowWidth>(*f, "256"));
    if (palette) {
      // Sixteen-bit entries, one per word: a table of 8-bit entries would have to be packed two
      // to a word, and readers that follow the standard would take one-per-word data wrongly.
      // An entry v × 257 has two equal bytes, so the words read alike in either byte order.
      const uint32_t descriptors[3] = {tag::RedPaletteColorLookupTableDescriptor,
                                       tag::GreenPaletteColorLookupTableDescriptor,
                                       tag::BluePaletteColorLookupTableDescriptor};
      const uint32_t data[3] = {tag::RedPaletteColorLookupTableData, tag::GreenPaletteColorLookupTableData,
                                tag::BluePaletteColorLookupTableData};
      for (uint32_t t : descriptors)
        made.push_back(MakeElementAt(*f, t, static_cast<uint16_t>(entries), uint16_t{0}, uint16_t{16}));
      const std::vector<uint16_t>* tables[3] = {&converter.FirstTable(), &converter.SecondTable(),
                                                &converter.ThirdTable()};
      std::vector<uint16_t> wide(entries);
      for (uint16_t k = 0; k < 3; ++k) {
        for (uint32_t i = 0; i < entries; ++i) wide[i] = uint16_t((*tables[k])[i] * 257);
        made.push_back(MakeElementAt(*f, data[k], wide));
      }
    }
    made.push_back(f->MakePixelData(ORN_dicom::vr::OB, 1, uint32_t(count), static_cast<const void*>(picture)));
    bool all = true;
    for (iDDE* e : made) all = all && e != nullptr;
    if (!all) {
      for (iDDE* e : made) delete e;
      FErrorText = "Icon sequence is not created";
      return nullptr;
    }
    for (iDDE* e : made) elements->Append(e);
    sequence->GetSequence()->Append(itemOwner.release());
    return sequenceOwner.release();
  } catch (...) {
    return nullptr;
  }
}

template <class A>
iDDE* TgbDicomIcon<A>::CopyIconElement(TransferSyntaxKind kind) {
  if (!HasIcon()) {
    FErrorText = "Icon sequence does not exist";
    return nullptr;
  }
  iDDE* source = FDataSet != nullptr ? FDataSet->Find(tag::IconImageSequence) : FIconElement;
  iDDE* copy = nullptr;
  try {
    ORN_dicom::TanDDEFactory factory(kind);
    if (factory.Get() != nullptr) copy = factory->MakeDDEFromDDE(source);
  } catch (...) {
    copy = nullptr;
  }
  if (copy == nullptr) FErrorText = "Icon sequence is not created";
  return copy;
}

template <class A>
bool TgbDicomIcon<A>::StoreIcon(TanDDESet<iDDE>* target) {
  FErrorText.clear();
  if (target == nullptr) return false;
  const TransferSyntaxKind kind = target->GetTransferSyntaxKind();
  iDDE* element = FPixels != nullptr ? BuildIconElement(kind) : CopyIconElement(kind);
  if (element == nullptr) return false;
  target->DeleteByTag(tag::IconImageSequence);
  if (!target->Insert(element)) {
    delete element;
    return false;
  }
  return true;
}

template <class A>
bool TgbDicomIcon<A>::GetIconItem(iDDE** element, TransferSyntaxKind kind) {
  FErrorText.clear();
  if (element == nullptr) return false;
  iDDE* made = FPixels != nullptr ? BuildIconElement(kind) : CopyIconElement(kind);
  if (made == nullptr) return false;
  *element = made;
  return true;
}

template <class A>
bool TgbDicomIcon<A>::LoadFromItem(iDDE* iconSequence) {
  TanDDESet<iDDE>* item = FirstItem(iconSequence);
  if (item == nullptr) return false;
  iDDE* samplesElement = item->Find(tag::SamplesPerPixel);
  iDDE* rowsElement = item->Find(tag::Rows);
  iDDE* columnsElement = item->Find(tag::Columns);
  iDDE* bitsElement = item->Find(tag::BitsAllocated);
  iDDE* pixelData = item->Find(tag::PixelData);
  if (samplesElement == nullptr || rowsElement == nullptr || columnsElement == nullptr || bitsElement == nullptr ||
      pixelData == nullptr)
    return false;
  // Icons of other programs are checked before they are read: one 8-bit sample per pixel, a
  // sane size, and native pixel data that holds the whole picture.
  const int32_t samples = samplesElement->GetUShort();
  const int32_t rows = rowsElement->GetUShort();
  const int32_t columns = columnsElement->GetUShort();
  const int32_t bits = bitsElement->GetUShort();
  if (samples != 1 || bits != 8 || rows <= 0 || columns <= 0 || rows > kMaxIconSide || columns > kMaxIconSide)
    return false;
  const size_t count = size_t(rows) * size_t(columns);
  const uint8_t* data = pixelData->GetData();
  if (data == nullptr || pixelData->GetLength() < count) return false;
  const std::string photometric = TextOf(item->Find(tag::PhotometricInterpretation));
  const bool palette = photometric == "PALETTE COLOR";
  if (!palette && photometric != "MONOCHROME1" && photometric != "MONOCHROME2") return false;

  TBuffer<A> work;
  uint8_t* buffer = work.Allocate(count * 3);
  std::memcpy(buffer, data, count);
  TgbImageFlipRows(rows, columns, 1, bits, 0).Apply(buffer, count);
  uint8_t* pixels = nullptr;
  if (palette) {
    LUTDescriptor d;
    std::vector<uint16_t> red, green, blue;
    if (!ReadDescriptor(item->Find(tag::RedPaletteColorLookupTableDescriptor), false, d) ||
        !ReadTable(item->Find(tag::RedPaletteColorLookupTableData), d.Entries, d.Bits, red) ||
        !ReadTable(item->Find(tag::GreenPaletteColorLookupTableData), d.Entries, d.Bits, green) ||
        !ReadTable(item->Find(tag::BluePaletteColorLookupTableData), d.Entries, d.Bits, blue))
      return false;
    TgbPaletteColor colours(bits, false, d.Entries, d.FirstMapped, d.Bits, red.data(), green.data(), blue.data());
    if (colours.Apply(buffer, count * 3) == 0) return false;
    pixels = AllocatePixels(count * 3);
    for (size_t i = 0; i < count; ++i)
      for (size_t s = 0; s < 3; ++s) pixels[3 * i + s] = buffer[s * count + i];
    FSamplesPerPixel = 3;
  } else {
    if (photometric == "MONOCHROME1") InvertBytes(buffer, count);
    pixels = AllocatePixels(count);
    std::memcpy(pixels, buffer, count);
    FSamplesPerPixel = 1;
  }
  FColumns = columns;
  FRows = rows;
  return true;
}

template <class A>
platform::HBITMAP TgbDisplayDicomIcon<A>::CreateBitmap() {
  bool invert = false;
  if (this->FPixels != nullptr) {
    invert = this->FSamplesPerPixel == 1 && this->Photometric() == "MONOCHROME1";
  } else if (this->FIconElement != nullptr) {
    if (!this->LoadFromItem(this->FIconElement)) return nullptr;
  } else if (this->HasIcon()) {
    if (!this->LoadFromItem(this->FDataSet->Find(tag::IconImageSequence))) return nullptr;
  } else {
    return nullptr;
  }
  platform::HBITMAP bitmap = platform::CreateDibSection24(this->FColumns, this->FRows);
  if (bitmap == nullptr) return nullptr;
  const size_t columns = size_t(this->FColumns);
  for (int32_t y = 0; y < this->FRows; ++y) {
    uint8_t* out = bitmap->StoredRow(y);
    const uint8_t* in = this->FPixels + size_t(y) * columns * size_t(this->FSamplesPerPixel);
    for (size_t x = 0; x < columns; ++x) {
      if (this->FSamplesPerPixel == 3) {
        out[3 * x] = in[3 * x + 2];
        out[3 * x + 1] = in[3 * x + 1];
        out[3 * x + 2] = in[3 * x];
      } else {
        const uint8_t v = invert ? uint8_t(255 - in[x]) : in[x];
        out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = v;
      }
    }
  }
  return bitmap;
}

template TgbComDynamicOperationsClient& IconOperationsClient<ORN_std::TanMSVirtualMemoryAlloc>();
template TgbComDynamicOperationsClient& IconOperationsClient<ORN_std::TanCPPAllocator>();

namespace {
// The two clients are made during the program's static initialisation.
const struct TIconClientsAtStart {
  TIconClientsAtStart() {
    IconOperationsClient<ORN_std::TanMSVirtualMemoryAlloc>();
    IconOperationsClient<ORN_std::TanCPPAllocator>();
  }
} gIconClientsAtStart;
}  // namespace
template class TgbIconOperation<ORN_std::TanMSVirtualMemoryAlloc>;
template class TgbIconOperation<ORN_std::TanCPPAllocator>;
template class TgbDicomIcon<ORN_std::TanMSVirtualMemoryAlloc>;
template class TgbDicomIcon<ORN_std::TanCPPAllocator>;
template class TgbDisplayDicomIcon<ORN_std::TanMSVirtualMemoryAlloc>;
template class TgbDisplayDicomIcon<ORN_std::TanCPPAllocator>;

}  // namespace ORN_image
