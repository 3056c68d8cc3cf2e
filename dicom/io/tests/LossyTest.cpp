// The lossy JPEG factory (kind LossyJpeg): native grey, palette and colour pixel data compressed with
// the image attributes rewritten so that stored values keep their real values; failures that
// leave the target as it was; icons that change only their item; copies of lossy JPEG whose
// frames hold colour; and what dcmtk reads back from the files it writes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/charset/TanStr2Float.h"
#include "dicom/elements/dataset/TanDDEItemValue.h"
#include "dicom/elements/dataset/TanEPDValue.h"
#include "dicom/elements/dataset/TanIOD.h"
#include "dicom/elements/header/VRCodes.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "dicom/io/iod/TanDDEFactory.h"
#include "dicom/io/pixel/TanLossyDDEFactory.h"
#include "dicom/io/pixel/TanPixelDataCompressor.h"
#include "dicom/io/tests/TestFileWriter.h"
#include "dicom/io/tests/ConversionChecks.h"
#include "codecs/TsgImageConverter.h"

namespace ORN_dicom {
namespace {

namespace fs = std::filesystem;
// Sample images of the Debian package of pydicom. The tests that read them check for the folder or
// the file first and skip when it is missing, so a machine without the package still passes.
const fs::path kPydicom = "/usr/lib/python3/dist-packages/pydicom/data/test_files";

// Returns the raw status of std::system; the tests only ask whether it is 0. The command goes
// through a shell, so callers put paths in single quotes.
int Shell(const std::string& command) { return std::system(command.c_str()); }

using test_support::BindFactory;
using test_support::DciodvfyErrors;

// A native image: the attributes given, then the pixel data.
struct Native {
  // Declared before set, so it is built first and destroyed last: the elements in set never
  // outlive the factory that made them.
  TanExplicitLEFactory f;
  TanIOD set;
  Native(int32_t columns, int32_t rows, int32_t frames, int32_t bitsAllocated, int32_t bitsStored,
         int32_t representation, const char* photometric, int32_t samples) {
    // The set has to name the encoding its elements really have. The factory above makes explicit
    // little endian elements, and Words() writes the low byte first to match.
    set.SetTransferSyntaxKind(TransferSyntaxKind::ExplicitLittle);
    set.Insert(f.MakeDDE(0x0008, 0x0016, 1, "1.2.840.10008.5.1.4.1.1.7"));
    set.Insert(f.MakeDDE(0x0008, 0x0018, 1, "1.2.826.0.1.3680043.2.1125.9.1"));
    set.Insert(f.MakeDDE(0x0028, 0x0002, 1, samples));
    set.Insert(f.MakeDDE(0x0028, 0x0004, 1, photometric));
    // Number of Frames is left out for a single frame, so those images also test the path where
    // the attribute is absent. It is passed as text because its VR is an integer string.
    if (frames > 1) set.Insert(f.MakeDDE(0x0028, 0x0008, 1, std::to_string(frames).c_str()));
    set.Insert(f.MakeDDE(0x0028, 0x0010, 1, rows));
    set.Insert(f.MakeDDE(0x0028, 0x0011, 1, columns));
    set.Insert(f.MakeDDE(0x0028, 0x0100, 1, bitsAllocated));
    set.Insert(f.MakeDDE(0x0028, 0x0101, 1, bitsStored));
    // The samples sit in the low bits of their word, so High Bit follows from Bits Stored: 12
    // stored bits give 11.
    set.Insert(f.MakeDDE(0x0028, 0x0102, 1, bitsStored - 1));
    set.Insert(f.MakeDDE(0x0028, 0x0103, 1, representation));
  }
  void Text(uint16_t g, uint16_t e, const char* text) { set.Insert(f.MakeDDE(g, e, 1, text)); }
  // The length is the size of the vector and is not compared with rows, columns and frames. The
  // failure tests rely on this to build an image whose pixel data has the wrong size.
  void Pixels(const std::vector<uint8_t>& bytes, uint16_t code) {
    set.Insert(f.MakePixelData(code, 1, uint32_t(bytes.size()), bytes.data()));
  }
};

// Keeps the low 16 bits of each value, low byte first. Negative values come out in two's
// complement: -1024 is 0xFC00 and is written as 00 FC.
std::vector<uint8_t> Words(const std::vector<int32_t>& v) {
  std::vector<uint8_t> out;
  for (int32_t x : v) {
    out.push_back(uint8_t(x));
    out.push_back(uint8_t(uint32_t(x) >> 8));
  }
  return out;
}

// Gives the text without the space or null that pads a value to even length, so that it can be
// compared with a plain literal. A missing element gives "(none)", which makes a failed comparison
// readable instead of following a null pointer.
std::string TextOf(TanDDESet<iDDE>& set, uint32_t tag) {
  iDDE* e = set.Find(tag);
  if (e == nullptr) return "(none)";
  std::string s = e->GetString();
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// The caller names the value that stands for a missing element: 1 for a slope and 0 for an
// intercept leave stored values as they are.
double NumberOf(TanDDESet<iDDE>& set, uint32_t tag, double absent) {
  iDDE* e = set.Find(tag);
  return e == nullptr ? absent : double(ORN_utility::TanStr2Float(e->GetString()).ToFloat());
}

// Real values of the stored grey samples of a native set: slope × stored + intercept.
std::vector<double> RealValues(TanDDESet<iDDE>& set) {
  // Pixel Data, Bits Allocated and Bits Stored must be present, since they are used without a
  // check. Pixel Representation may be missing, and the samples then count as unsigned. Words are
  // read low byte first, so a big endian set must be converted before it comes here.
  iDDE* e = set.Find(tag::PixelData);
  const bool wide = set.Find(tag::BitsAllocated)->GetUShort() > 8;
  const bool isSigned =
      set.Find(tag::PixelRepresentation) != nullptr && set.Find(tag::PixelRepresentation)->GetUShort() == 1;
  const int32_t stored = set.Find(tag::BitsStored)->GetUShort();
  const double slope = NumberOf(set, tag::RescaleSlope, 1.0),
               intercept = NumberOf(set, tag::RescaleIntercept, 0.0);
  std::vector<double> out;
  const uint8_t* p = e->GetData();
  const uint32_t n = e->GetLength() / (wide ? 2 : 1);
  for (uint32_t i = 0; i < n; ++i) {
    int64_t v = wide ? (p[2 * i] | p[2 * i + 1] << 8) : p[i];
    // Bits above Bits Stored are no part of the value: with 12 stored bits, 0xF123 counts as
    // 0x123.
    if (wide && stored < 16) v &= (1 << stored) - 1;
    // The narrowing cast brings the sign back: the word 0xFC00 was read as 64512 and becomes
    // -1024, the byte 0x9C was read as 156 and becomes -100.
    if (isSigned) v = wide ? int16_t(v) : int8_t(v);
    out.push_back(slope * double(v) + intercept);
  }
  return out;
}

// All attributes of a set as text, for before/after comparisons.
std::string Dump(TanDDESet<iDDE>& set) {
  std::string s;
  for (uint32_t i = 0; i < set.Count(); ++i) {
    iDDE* e = set.At(i);
    s += e->TagText() + "=" + (e->Tag() == tag::PixelData ? "" : e->GetString()) + "\n";
  }
  return s;
}

// Converts source with the data-set factory of the kind.
std::unique_ptr<TanIOD> ConvertWith(TransferSyntaxKind kind, uint8_t quality, TanIOD& source,
                                    std::string* message = nullptr) {
  // The target is made by the same factory that converts into it, so its encoding fits the kind
  // asked for. On failure the caller gets null and the partly filled target is destroyed, which is
  // why tests that must look at a target after a failure drive TanLossyDDEFactory themselves. The
  // message is written on failure only.
  TanIODFactory factory(kind, quality);
  std::unique_ptr<TanIOD> target(factory->MakeIOD());
  if (!factory->ConvertIOD(*target, source, false)) {
    if (message != nullptr) *message = factory->GetLastMessage();
    return nullptr;
  }
  return target;
}

// A round trip: real values are taken from the source, the image is compressed, its rewritten
// attributes are checked, and it is decoded again. Real values from the decoded set use the new
// slope and intercept, so they match the old ones only if pixels and attributes were changed
// together.
TEST(Lossy, GreyImagesKeepTheirRealValues) {
  // Comes before the first element is made. The tests that work on bare frames or number texts
  // alone make no elements and leave it out.
  EnsureDDERegistry();
  struct Case {
    const char* name;
    int32_t bitsAllocated, bitsStored, representation, frames;
    // A null slope means that neither Rescale Slope nor Rescale Intercept is put into the source.
    const char* slope;
    const char* intercept;
    std::vector<int32_t> frameLow, frameHigh;  // stored value range of each frame
    // Expected Bits Stored after compression. It follows Bits Allocated here: 16 allocated bits
    // give 12, even when only 8 of them were stored, and 8 allocated bits stay 8.
    int32_t wantBits;
  } cases[] = {
      // CT: signed stored values with a rescale; the 12-bit range takes them whole.
      {"ct", 16, 16, 1, 1, "1", "-1024", {-1024}, {3000}, 12},
      // A slope above 2^(16 - 12): kept in the attributes, windows untouched.
      {"slope100", 16, 12, 0, 1, "100", "0", {0}, {4095}, 12},
      {"stored8", 16, 8, 0, 1, "100", "-5", {0}, {255}, 12},
      // Frames of different ranges share one mapping into 12 bits.
      {"frames", 16, 16, 0, 3, "0.5", "10", {0, 20000, 100}, {1000, 60000, 200}, 12},
      {"signed8", 8, 8, 1, 1, "2", "0", {-100}, {100}, 8},
      {"plain8", 8, 8, 0, 2, nullptr, nullptr, {0, 50}, {255, 60}, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t columns = 64, rows = 48;
    Native image(columns, rows, c.frames, c.bitsAllocated, c.bitsStored, c.representation, "MONOCHROME2", 1);
    if (c.slope != nullptr) {
      image.Text(0x0028, 0x1052, c.intercept);
      image.Text(0x0028, 0x1053, c.slope);
    }
    // Two centres against one width, so that the comparison further down shows the texts are
    // carried over as they stand, with no attempt to pair or rescale them.
    image.Text(0x0028, 0x1050, "40\\400");
    image.Text(0x0028, 0x1051, "400");
    std::vector<int32_t> values;
    // A diagonal ramp that is smooth, to keep the JPEG error small, and reaches both ends of the
    // range exactly: x + y runs from 0 to 63 + 47 = 110, which is also the divisor. For "ct" the
    // middle, x + y = 55, gives -1024 + 4024 * 55 / 110 = 988. Multiplying before dividing keeps
    // the integer steps fine.
    for (int32_t z = 0; z < c.frames; ++z)
      for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < columns; ++x)
          values.push_back(c.frameLow[z] + (c.frameHigh[z] - c.frameLow[z]) * (x + y) / (columns + rows - 2));
    std::vector<uint8_t> bytes;
    if (c.bitsAllocated == 8) {
      for (int32_t v : values) bytes.push_back(uint8_t(v));
    } else {
      bytes = Words(values);
    }
    image.Pixels(bytes, c.bitsAllocated == 8 ? vr::OB : vr::OW);
    // Taken before the conversion, so that the reference depends on nothing but the source.
    const std::vector<double> before = RealValues(image.set);

    std::string message;
    auto lossy = ConvertWith(TransferSyntaxKind::LossyJpeg, 95, image.set, &message);
    ASSERT_NE(lossy, nullptr) << message;
    EXPECT_EQ(lossy->GetTransferSyntaxKind(), TransferSyntaxKind::LossyJpeg);
    EXPECT_EQ(lossy->Find(tag::BitsStored)->GetUShort(), c.wantBits);
    EXPECT_EQ(lossy->Find(tag::HighBit)->GetUShort(), c.wantBits - 1);
    // The compressed samples are unsigned even when the source was signed. An unsigned sample
    // cannot hold the -100 of "signed8", so the shift has to move into Rescale Intercept for the
    // real values to survive.
    EXPECT_EQ(lossy->Find(tag::PixelRepresentation)->GetUShort(), 0);
    EXPECT_EQ(TextOf(*lossy, tag::LossyImageCompression), "01");
    EXPECT_EQ(TextOf(*lossy, tag::WindowCenter), "40\\400");
    EXPECT_EQ(TextOf(*lossy, tag::WindowWidth), "400");
    if (c.slope == nullptr) {
      EXPECT_EQ(lossy->Find(tag::RescaleSlope), nullptr);  // none where none was needed
    }
    // A decimal string may hold at most 16 characters. Where the element is absent, TextOf gives
    // "(none)", which is short enough to pass, so this checks the length and not the presence.
    EXPECT_LE(TextOf(*lossy, tag::RescaleIntercept).size(), 16u);
    EXPECT_LE(TextOf(*lossy, tag::RescaleSlope).size(), 16u);
    EXPECT_EQ(lossy->Find(tag::PixelData)->ValueAs<TanEPDValue>()->FFrames.Count(), uint32_t(c.frames));

    // The target is native, so nothing is compressed on the way back and the quality given here
    // has no influence on the samples.
    auto back = ConvertWith(TransferSyntaxKind::ExplicitLittle, 50, *lossy, &message);
    ASSERT_NE(back, nullptr) << message;
    const std::vector<double> after = RealValues(*back);
    // Stops the case here when the sizes differ, because the loop below indexes both vectors with
    // the same i.
    ASSERT_EQ(after.size(), before.size());
    // The error allowed: the JPEG's own plus half a step of the mapping, in real units.
    const double slope = NumberOf(*lossy, tag::RescaleSlope, 1.0);
    // The limit grows with the step of the mapping. In "frames" the stored values 0 to 60000 must
    // fit 4096 levels, so a step is at least 60000 / 4095, about 14.7 stored units or 7.3 real
    // ones at slope 0.5, and the limit is at least about 29. The small constant absorbs floating
    // point rounding.
    double worst = 0;
    for (size_t i = 0; i < before.size(); ++i) worst = std::max(worst, std::fabs(after[i] - before[i]));
    EXPECT_LE(worst, slope * 4 + 1e-6) << "slope " << slope;
  }
}

// A palette image of 8-bit indices over 16-bit tables.
std::unique_ptr<Native> PaletteImage(bool withDescriptor) {
  auto made = std::make_unique<Native>(16, 8, 1, 8, 8, 0, "PALETTE COLOR", 1);
  Native& image = *made;
  std::vector<int32_t> red, green, blue;
  // Multiplying by 257 spreads 0..255 over 0..65535 with both bytes equal: 200 becomes 51400, or
  // 0xC8C8. The high byte is the 8-bit colour itself, so the expected RGB values can be worked out
  // from the index. Red rises, green falls and blue stays at 128, so exchanged channels would be
  // noticed.
  for (int32_t i = 0; i < 256; ++i) {
    red.push_back(i * 257);
    green.push_back((255 - i) * 257);
    blue.push_back(128 * 257);
  }
  std::vector<uint8_t> r = Words(red), g = Words(green), b = Words(blue);
  if (withDescriptor) {
    // The three numbers are the count of entries, the first index mapped and the bits per entry.
    // Without them the table data that follow cannot be interpreted, which is what the failure
    // test uses.
    for (uint16_t e : {0x1101, 0x1102, 0x1103}) image.set.Insert(image.f.MakeDDEWithVR(0x0028, e, "US", 3, 256, 0, 16));
  }
  // Present so that the test can see it removed along with the tables.
  image.set.Insert(image.f.MakeDDEWithVR(0x0028, 0x1199, "UI", 1, "1.2.3.4"));
  image.set.Insert(image.f.MakeDDEWithVR(0x0028, 0x1201, "OW", 1, uint32_t(r.size()), r.data()));
  image.set.Insert(image.f.MakeDDEWithVR(0x0028, 0x1202, "OW", 1, uint32_t(g.size()), g.data()));
  image.set.Insert(image.f.MakeDDEWithVR(0x0028, 0x1203, "OW", 1, uint32_t(b.size()), b.data()));
  std::vector<uint8_t> indices;
  // 128 pixels take the even indices 0 to 254, so nearly the whole table is covered and the cast
  // never wraps.
  for (int32_t i = 0; i < 16 * 8; ++i) indices.push_back(uint8_t(i * 2));
  image.Pixels(indices, vr::OB);
  return made;
}

// The palette has to be applied before compression, because neighbouring indices may stand for
// unrelated colours and a lossy coder would change them. The test checks the new colour
// description, the absence of the palette attributes and the colours after decoding.
TEST(Lossy, PaletteColourBecomesRGB) {
  EnsureDDERegistry();
  auto image = PaletteImage(true);
  std::string message;
  auto lossy = ConvertWith(TransferSyntaxKind::LossyJpeg, 95, image->set, &message);
  ASSERT_NE(lossy, nullptr) << message;
  EXPECT_EQ(lossy->Find(tag::SamplesPerPixel)->GetUShort(), 3);
  EXPECT_EQ(TextOf(*lossy, tag::PhotometricInterpretation), "YBR_FULL_422");
  EXPECT_EQ(lossy->Find(tag::PlanarConfiguration)->GetUShort(), 0);
  EXPECT_EQ(lossy->Find(tag::BitsAllocated)->GetUShort(), 8);
  EXPECT_EQ(lossy->Find(tag::BitsStored)->GetUShort(), 8);
  EXPECT_EQ(lossy->Find(tag::HighBit)->GetUShort(), 7);
  // Once the pixels hold colours, a palette left behind would contradict the photometric
  // interpretation. The rescale pair is listed too because a colour image must not gain one from
  // the grey path.
  for (uint32_t tag : {tag::RedPaletteColorLookupTableDescriptor, tag::GreenPaletteColorLookupTableDescriptor,
                       tag::BluePaletteColorLookupTableDescriptor, tag::PaletteColorLookupTableUID,
                       tag::RedPaletteColorLookupTableData, tag::GreenPaletteColorLookupTableData,
                       tag::BluePaletteColorLookupTableData, tag::RescaleIntercept, tag::RescaleSlope})
    EXPECT_EQ(lossy->Find(tag), nullptr) << std::hex << tag;
  auto back = ConvertWith(TransferSyntaxKind::ExplicitLittle, 50, *lossy, &message);
  ASSERT_NE(back, nullptr) << message;
  iDDE* pixels = back->Find(tag::PixelData);
  // Three interleaved bytes per pixel, 384 in all; the loop below relies on this length for its
  // indexing.
  ASSERT_EQ(pixels->GetLength(), 16u * 8u * 3u);
  const uint8_t* p = pixels->GetData();
  int worst = 0;
  for (int32_t i = 0; i < 16 * 8; ++i) {
    // Repeats the index formula of PaletteImage. Pixel 100 has index 200, so its colour should be
    // near red 200, green 55, blue 128.
    const int index = (i * 2) & 0xFF;
    worst = std::max({worst, std::abs(p[3 * i] - index), std::abs(p[3 * i + 1] - (255 - index)),
                      std::abs(p[3 * i + 2] - 128)});
  }
  EXPECT_LE(worst, 24);  // colour is subsampled 4:2:2 by the baseline coder
}

// A conversion that fails gives null, changes nothing in the target and, as in the lossless
// family, records no last message (the data-set factory names the element it could not make).
TEST(Lossy, FailuresLeaveTheTargetAsItWasAndRecordNoMessage) {
  EnsureDDERegistry();
  struct Case {
    const char* name;
    // A function and not a finished image, so that the elements are made when the case runs and
    // each case owns a fresh image.
    std::function<std::unique_ptr<Native>()> make;
  } cases[] = {
      {"palette without descriptor", [] { return PaletteImage(false); }},
      {"empty modality LUT sequence",
       [] {
         auto image = std::make_unique<Native>(8, 8, 1, 16, 12, 0, "MONOCHROME2", 1);
         // The sequence gets no item. The 128 bytes are right for 8 x 8 words, so the sequence
         // alone is the reason for the refusal.
         image->set.Insert(image->f.MakeSequence(0x0028, 0x3000, 1));
         image->Pixels(std::vector<uint8_t>(128, 1), vr::OW);
         return image;
       }},
      {"modality LUT without data",
       [] {
         auto image = std::make_unique<Native>(8, 8, 1, 16, 12, 0, "MONOCHROME2", 1);
         iDDE* sequence = image->f.MakeSequence(0x0028, 0x3000, 1);
         iDDE* item = image->f.MakeItem(1);
         // A valid descriptor for 4096 entries, with the table data (0028,3006) left out on
         // purpose.
         item->GetItem()->Insert(image->f.MakeDDEWithVR(0x0028, 0x3002, "US", 3, 4096, 0, 16));
         sequence->GetSequence()->Insert(item);
         image->set.Insert(sequence);
         image->Pixels(std::vector<uint8_t>(128, 1), vr::OW);
         return image;
       }},
      {"frame of the wrong size",
       [] {
         // 3 x 3 bytes are 9, or 10 when padded to even length; 12 is neither.
         auto image = std::make_unique<Native>(3, 3, 1, 8, 8, 0, "MONOCHROME2", 1);
         image->Pixels(std::vector<uint8_t>(12, 1), vr::OB);
         return image;
       }},
      {"32 bits allocated",
       [] {
         // The size is right, 2 x 2 x 4 = 16 bytes, so the refusal comes from the 32 bits.
         auto image = std::make_unique<Native>(2, 2, 1, 32, 32, 0, "MONOCHROME2", 1);
         image->Pixels(std::vector<uint8_t>(16, 1), vr::OB);
         return image;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = c.make();
    // The factory is used directly because the target has to be examined after the failure.
    TanLossyDDEFactory f;
    TanDDESet<iDDE> target;
    BindFactory(f, image->set, target, TransferSyntaxKind::ExplicitLittle, 50);
    // Copies everything but the last element, the pixel data. The attributes must be in the target
    // first, since converting the pixel data is the step that would rewrite them. Writing i + 1 <
    // Count() also avoids the unsigned wrap that Count() - 1 would have on an empty set.
    for (uint32_t i = 0; i + 1 < image->set.Count(); ++i)
      ASSERT_TRUE(target.Insert(f.MakeDDEFromDDE(image->set.At(i))));
    // Taken after the attributes were copied and before the pixel data is tried, so a difference
    // can only come from the failing call.
    const std::string before = Dump(target);
    std::unique_ptr<iDDE> made(f.MakeDDEFromDDE(image->set.Find(tag::PixelData)));
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(f.GetLastMessage(), nullptr) << "a refused conversion records no last message: " << f.FLastMessage;
    EXPECT_EQ(Dump(target), before);
  }
}

// The decoded set has no table any more, so its real values can equal the table's output only if
// the table was applied to the pixels before compression.
TEST(Lossy, ModalityLUTIsApplied) {
  EnsureDDERegistry();
  Native image(16, 16, 1, 16, 12, 0, "MONOCHROME2", 1);
  std::vector<int32_t> table;
  // Entry i gives i / 2 + 100, so the 4096 entries run from 100 to 2147, a range that fits 12
  // bits.
  for (int32_t i = 0; i < 4096; ++i) table.push_back(i / 2 + 100);
  const std::vector<uint8_t> data = Words(table);
  iDDE* sequence = image.f.MakeSequence(0x0028, 0x3000, 1);
  iDDE* item = image.f.MakeItem(1);
  item->GetItem()->Insert(image.f.MakeDDEWithVR(0x0028, 0x3002, "US", 3, 4096, 0, 16));
  item->GetItem()->Insert(image.f.MakeDDEWithVR(0x0028, 0x3006, "OW", 1, uint32_t(data.size()), data.data()));
  sequence->GetSequence()->Insert(item);
  image.set.Insert(sequence);
  std::vector<int32_t> stored;
  // Stored values 0, 16 ... 4080 for the 256 pixels, all valid indices of the table.
  for (int32_t i = 0; i < 256; ++i) stored.push_back(i * 16);
  image.Pixels(Words(stored), vr::OW);
  std::string message;
  auto lossy = ConvertWith(TransferSyntaxKind::LossyJpeg, 95, image.set, &message);
  ASSERT_NE(lossy, nullptr) << message;
  // Leaving the sequence in place would make a viewer apply the table a second time.
  EXPECT_EQ(lossy->Find(tag::ModalityLUTSequence), nullptr);
  auto back = ConvertWith(TransferSyntaxKind::ExplicitLittle, 50, *lossy, &message);
  ASSERT_NE(back, nullptr) << message;
  const std::vector<double> real = RealValues(*back);
  // The expected value is the table entry of the original sample: stored 1600 gives 1600 / 2 + 100
  // = 900. The tolerance of 8 is for the JPEG loss.
  for (size_t i = 0; i < real.size(); ++i) EXPECT_NEAR(real[i], stored[i] / 2 + 100, 8) << i;
}

// Calls the factory as if it stood inside an icon item. Both sets start with the same attributes,
// so a rewrite that went to the top level by mistake would show in the dump.
TEST(Lossy, IconsChangeOnlyTheirItem) {
  EnsureDDERegistry();
  TanExplicitLEFactory le;
  TanDDESet<iDDE> top, item;
  for (TanDDESet<iDDE>* s : {&top, &item}) {
    s->Insert(le.MakeDDE(0x0028, 0x0002, 1, 1));
    s->Insert(le.MakeDDE(0x0028, 0x0004, 1, "MONOCHROME2"));
    s->Insert(le.MakeDDE(0x0028, 0x0010, 1, 8));
    s->Insert(le.MakeDDE(0x0028, 0x0011, 1, 8));
    s->Insert(le.MakeDDE(0x0028, 0x0100, 1, 16));
    s->Insert(le.MakeDDE(0x0028, 0x0101, 1, 16));
    s->Insert(le.MakeDDE(0x0028, 0x0102, 1, 15));
    s->Insert(le.MakeDDE(0x0028, 0x0103, 1, 1));
    // Padding below the lowest sample of the icon. It is expected to be gone afterwards, because
    // the number would no longer describe the rewritten samples.
    s->Insert(le.MakeDDE(0x0028, 0x0120, 1, -2000));
    s->Insert(le.MakeDDE(0x0028, 0x1052, 1, "-1024"));
    s->Insert(le.MakeDDE(0x0028, 0x1053, 1, "1"));
  }
  const std::string topBefore = Dump(top);
  TanLossyDDEFactory f;
  TanDDESet<iDDE> source;
  BindFactory(f, source, top, TransferSyntaxKind::ExplicitLittle, 50);
  // These two fields send the attribute changes to the item. They are set after BindFactory, which
  // was given the top-level set as the target.
  f.FCurrentSet = &item;
  f.FPixelDataInItem = 1;
  std::vector<int32_t> values;
  // Signed values from -1000 to 2150, a span that fits 12 bits without a coarser slope.
  for (int32_t i = 0; i < 64; ++i) values.push_back(i * 50 - 1000);
  std::unique_ptr<iDDE> icon(le.MakePixelData(vr::OW, 1, uint32_t(128), Words(values).data()));
  std::unique_ptr<iDDE> made(f.MakeDDEFromDDE(icon.get()));
  ASSERT_NE(made, nullptr) << f.FLastMessage;
  // The undefined length marks encapsulated pixel data, which tells that the icon was compressed
  // and not merely copied.
  EXPECT_EQ(made->Length(), 0xFFFFFFFFu);
  EXPECT_EQ(item.Find(tag::BitsStored)->GetUShort(), 12);
  EXPECT_EQ(TextOf(item, tag::LossyImageCompression), "01");
  EXPECT_EQ(item.Find(tag::PixelPaddingValue), nullptr);
  EXPECT_EQ(Dump(top), topBefore);
}

TEST(Lossy, IconSequencesOfWholeDataSets) {
  // An 8-bit image without a rescale whose icon is a signed 16-bit image with one: converting
  // the data set changes the icon's item, and the image's attributes follow its own pixels.
  EnsureDDERegistry();
  // The image and its icon differ in depth, sign and rescale, so attributes that slip from one to
  // the other are visible in the checks at the end.
  Native image(32, 32, 1, 8, 8, 0, "MONOCHROME2", 1);
  Native icon(8, 8, 1, 16, 16, 1, "MONOCHROME2", 1);
  icon.Text(0x0028, 0x1052, "-1024");
  icon.Text(0x0028, 0x1053, "1");
  std::vector<int32_t> values;
  // Values from -3000 to 150. The lowest is well away from zero, which makes the new intercept
  // easy to recognise.
  for (int32_t i = 0; i < 64; ++i) values.push_back(i * 50 - 3000);
  icon.Pixels(Words(values), vr::OW);
  iDDE* sequence = image.f.MakeSequence(0x0088, 0x0200, 1);
  iDDE* item = image.f.MakeItem(1);
  // Takes the image description and the pixel data only. The SOP Class and Instance UIDs that
  // Native adds in group 0008 identify a whole object and do not belong in an icon item.
  for (uint32_t i = 0; i < icon.set.Count(); ++i)
    if (icon.set.At(i)->Group() == 0x0028 || icon.set.At(i)->Group() == 0x7FE0)
      item->GetItem()->Insert(image.f.MakeDDEFromDDE(icon.set.At(i)));
  sequence->GetSequence()->Insert(item);
  image.set.Insert(sequence);
  image.Pixels(std::vector<uint8_t>(32 * 32, 77), vr::OB);
  std::string message;
  auto lossy = ConvertWith(TransferSyntaxKind::LossyJpeg, 90, image.set, &message);
  ASSERT_NE(lossy, nullptr) << message;
  // The image's own samples are 8-bit unsigned and need no mapping, so a rescale found here could
  // only have come from the icon.
  EXPECT_EQ(lossy->Find(tag::RescaleIntercept), nullptr);
  EXPECT_EQ(lossy->Find(tag::RescaleSlope), nullptr);
  EXPECT_EQ(lossy->Find(tag::BitsStored)->GetUShort(), 8);
  TanDDESet<iDDE>* converted = lossy->Find(tag::IconImageSequence)->GetSequence()->At(0)->GetItem();
  EXPECT_EQ(converted->Find(tag::BitsStored)->GetUShort(), 12);
  EXPECT_EQ(converted->Find(tag::PixelData)->Length(), 0xFFFFFFFFu);
  EXPECT_EQ(TextOf(*converted, tag::RescaleIntercept), "-4024");  // -1024 + the lowest stored value, -3000
}

// The source says MONOCHROME2 with one sample while its stream holds three components. The copy
// must take its attributes from the stream and leave the compressed bytes alone.
TEST(Lossy, CopiedJpegWhoseFramesHoldColourIsMarkedRGB) {
  EnsureDDERegistry();
  std::vector<uint8_t> rgb(16 * 16 * 3, 90), jpeg(8192);
  TsgImageConverter c;
  // The coder returns the number of bytes it wrote, and resize cuts the buffer to that. A result
  // of 0 would leave it empty, which the next line catches.
  jpeg.resize(c.CompressJpegLossyRGB(16, 16, rgb.data(), jpeg.data(), 0, 80, uint32_t(jpeg.size())));
  ASSERT_FALSE(jpeg.empty());
  TanLossyDDEFactory f;
  TanIOD source;
  source.SetTransferSyntaxKind(TransferSyntaxKind::LossyJpeg);
  source.Insert(f.MakeDDE(0x0028, 0x0002, 1, 1));
  source.Insert(f.MakeDDE(0x0028, 0x0004, 1, "MONOCHROME2"));
  source.Insert(f.MakeDDE(0x0028, 0x0010, 1, 16));
  source.Insert(f.MakeDDE(0x0028, 0x0011, 1, 16));
  source.Insert(f.MakeDDE(0x0028, 0x0100, 1, 8));
  source.Insert(f.MakePixelData(vr::OB, 1, uint32_t(jpeg.size()), jpeg.data()));
  std::string message;
  auto copy = ConvertWith(TransferSyntaxKind::LossyJpeg, 50, source, &message);
  ASSERT_NE(copy, nullptr) << message;
  EXPECT_EQ(TextOf(*copy, tag::PhotometricInterpretation), "RGB");
  EXPECT_EQ(copy->Find(tag::SamplesPerPixel)->GetUShort(), 3);
  EXPECT_EQ(copy->Find(tag::PlanarConfiguration)->GetUShort(), 0);
  // Item 0 is the offset table, so the first frame is item 1.
  iDDE* fragment = copy->Find(tag::PixelData)->ValueAs<TanEPDValue>()->At(1);
  // The fragment may be longer than the stream, since fragments are padded to even length; only
  // the stream's own bytes are compared.
  ASSERT_GE(fragment->GetLength(), jpeg.size());
  // Equal bytes prove that the frame was not decoded and compressed again, although a quality was
  // given.
  EXPECT_EQ(std::vector<uint8_t>(fragment->GetData(), fragment->GetData() + jpeg.size()), jpeg);
}

// Slopes are written with a decimal point even when whole, and small ones without an exponent. The
// last two values have more digits than the 16 characters of a decimal string allow, so they have
// to be shortened.
TEST(Lossy, NumberTextsAreDecimalStrings) {
  EXPECT_EQ(TanLossyDDEFactory::SlopeText(16), "16.0");
  EXPECT_EQ(TanLossyDDEFactory::SlopeText(1.5), "1.5");
  EXPECT_EQ(TanLossyDDEFactory::SlopeText(0.000123456), "0.000123456");
  EXPECT_EQ(TanLossyDDEFactory::InterceptText(-1024), "-1024");
  EXPECT_LE(TanLossyDDEFactory::InterceptText(-1024.123456789012345).size(), 16u);
  EXPECT_LE(TanLossyDDEFactory::SlopeText(1.0 / 3.0).size(), 16u);
}

TEST(Lossy, FrameSizesOfTheCompressors) {
  // Exact size or that rounded up to even; anything else is refused and out left alone.
  TanPixelDataCompressor c;
  // 512 x 512 words take 524288 bytes; the buffer has two more so that the longer lengths tried
  // below stay inside it. The 1, 2, 3 in out serve as a marker for "not touched".
  std::vector<uint8_t> frame(524290, 7), out{1, 2, 3};
  EXPECT_TRUE(c.CompressJpegLossless(512, 512, 16, frame.data(), 524288, out));
  out = {1, 2, 3};
  // The exact size is already even, so there is no padded size and one byte more is refused.
  EXPECT_FALSE(c.CompressJpegLossless(512, 512, 16, frame.data(), 524289, out));
  EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3}));
  // 3 x 3 bytes are 9, an odd size: 9 and the padded 10 are accepted, 11 is not. For RGB the same
  // rule gives 27 and 28.
  EXPECT_TRUE(c.CompressRle(3, 3, 8, frame.data(), 9, out));
  EXPECT_TRUE(c.CompressRle(3, 3, 8, frame.data(), 10, out));
  EXPECT_FALSE(c.CompressRle(3, 3, 8, frame.data(), 11, out));
  EXPECT_TRUE(c.CompressRleRGB(3, 3, 0, frame.data(), 27, out));
  EXPECT_TRUE(c.CompressJpegLosslessRGB(3, 3, frame.data(), 28, out, 0));
  // Noise does not shrink: still compressed, into exactly the bytes written.
  std::mt19937 noise(1);
  // The fixed seed makes the noise, and with it the result, the same on every run.
  for (auto& b : frame) b = uint8_t(noise());
  EXPECT_TRUE(c.CompressRle(512, 512, 16, frame.data(), 524288, out));
  // RLE adds a 64-byte header, and at least one control byte for each 128 literal bytes, so noise
  // comes out larger than it went in. An output buffer sized to the input would be too small.
  EXPECT_GT(out.size(), 524288u);
}

// The four routines of the encapsulating factories: the settings first, then columns, rows and
// each routine's fourth value (Bits Allocated, unused, Bits Allocated, Planar Configuration).
TEST(Lossy, FrameRoutinesOfTheEncapsulatingFactories) {
  TanPixelDataCompressor settings;
  // 64 bytes cover the longest length used here, the 48 of a 4 x 4 RGB frame.
  std::vector<uint8_t> frame(64, 9), out{1, 2, 3};
  EXPECT_TRUE(CompressFrameJpegLossless(settings, 4, 4, 8, frame.data(), 16, out));
  EXPECT_FALSE(out.empty());
  // The fourth value, 8, is the unused one; the length must be 4 x 4 x 3 = 48.
  EXPECT_TRUE(CompressFrameJpegLosslessRGB(settings, 4, 4, 8, frame.data(), 48, out, 1));
  EXPECT_TRUE(CompressFrameRle(settings, 4, 4, 16, frame.data(), 32, out));
  EXPECT_TRUE(CompressFrameRleRGB(settings, 4, 4, 1, frame.data(), 48, out));
  out = {1, 2, 3};
  EXPECT_FALSE(CompressFrameRleRGB(settings, 4, 4, 0, frame.data(), 47, out));
  EXPECT_FALSE(CompressFrameJpegLossless(settings, 4, 4, 16, frame.data(), 16, out));
  EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3}));
}

TEST(Lossy, BigEndianWordsAreCompressedInHostOrder) {
  if (!fs::exists(kPydicom / "MR_small_bigendian.dcm")) GTEST_SKIP() << "pydicom's files missing";
  EnsureDDERegistry();
  TanDicomFileObject big, little;
  // LoadFromFile returns an error text, and an empty one means success.
  ASSERT_EQ(big.LoadFromFile((kPydicom / "MR_small_bigendian.dcm").string(), false), "");
  ASSERT_EQ(little.LoadFromFile((kPydicom / "MR_small.dcm").string(), false), "");
  ASSERT_EQ(big.GetTransferSyntaxKind(), TransferSyntaxKind::ExplicitBig);
  std::string message;
  auto lossy = ConvertWith(TransferSyntaxKind::LossyJpeg, 95, big.FDataSet, &message);
  ASSERT_NE(lossy, nullptr) << message;
  auto back = ConvertWith(TransferSyntaxKind::ExplicitLittle, 50, *lossy, &message);
  ASSERT_NE(back, nullptr) << message;
  // The original big endian set is not passed to RealValues, which reads the low byte first. The
  // little endian file of the same image gives the reference.
  const std::vector<double> got = RealValues(*back), want = RealValues(little.FDataSet);
  ASSERT_EQ(got.size(), want.size());
  double worst = 0;
  for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::fabs(got[i] - want[i]));
  // The limit allows for the JPEG loss but not for swapped bytes: 0x0102 read the wrong way round
  // is 513 instead of 258, already 255 off.
  EXPECT_LE(worst, 40);
}

// ---- the frame check after reading encapsulated pixel data ----

void Item(std::string& out, uint16_t element, const std::vector<uint8_t>& bytes) {
  // Writes one item of encapsulated pixel data: the tag (FFFE,element), a 4-byte length and the
  // bytes, all little endian. Element E000 is an item and E0DD the delimiter that ends the
  // sequence.
  const uint32_t n = uint32_t(bytes.size());
  const uint8_t h[8] = {0xFE, 0xFF, uint8_t(element), uint8_t(element >> 8),
                        uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
  // The length is given because the header contains zero bytes, at which a plain C string would
  // end.
  out.append(reinterpret_cast<const char*>(h), 8);
  out.append(bytes.begin(), bytes.end());
}

// Builds encoded data sets by hand with the frames laid out in different ways, reads each from
// memory and from a stream, and then decodes it. Reading succeeds for every layout; a missing
// frame is reported when the set is converted.
TEST(Lossy, FramesAreFoundInTheFragmentsWhenConverted) {
  EnsureDDERegistry();
  // Three 8 x 8 JPEG frames of different grey levels.
  std::vector<std::vector<uint8_t>> jpegs;
  TsgImageConverter c;
  // The levels lie 100 apart, so a frame taken from the wrong place cannot pass for the right one.
  for (uint8_t level : {20, 120, 220}) {
    std::vector<uint8_t> grey(64, level), out(4096);
    int32_t representation = 0;
    double slope = 1, intercept = 0;
    out.resize(c.CompressJpegLossy(8, 8, grey.data(), out.data(), 8, &representation, &slope, &intercept, 90,
                                   uint32_t(out.size())));
    ASSERT_FALSE(out.empty());
    // Fragments must have even length; the added byte lies after the end of the JPEG stream.
    if (out.size() % 2 != 0) out.push_back(0);
    jpegs.push_back(out);
  }
  std::vector<uint8_t> joined;
  for (const auto& j : jpegs) joined.insert(joined.end(), j.begin(), j.end());
  // Makes an offset table with as many entries as asked for, right or wrong. Offsets count from
  // the first fragment's item header, and each fragment adds 8 bytes for that header: with streams
  // of 300 and 310 bytes the entries are 0, 308 and 626.
  auto table = [&](uint32_t entries) {
    std::vector<uint8_t> t;
    uint32_t offset = 0;
    for (uint32_t i = 0; i < entries; ++i) {
      for (int b = 0; b < 4; ++b) t.push_back(uint8_t(offset >> (8 * b)));
      if (i < jpegs.size()) offset += uint32_t(jpegs[i].size()) + 8;  // past the last: the end
    }
    return t;
  };
  struct Case {
    const char* name;
    // The text of Number of Frames, which need not agree with the streams in the items.
    const char* frames;
    std::vector<std::vector<uint8_t>> items;  // offset table, then the fragments
    const char* error;                        // of the conversion; empty: it converts
  } cases[] = {
      {"three streams in one fragment", "3", {{}, joined}, ""},
      {"one fragment per frame", "3", {{}, jpegs[0], jpegs[1], jpegs[2]}, ""},
      {"a stream too few", "4", {{}, joined}, "Cannot make DDE[7FE0,0010]."},
      {"a table of two entries for three frames", "3", {table(2), jpegs[0], jpegs[1], jpegs[2]}, ""},
      {"a table of four entries for three frames", "3", {table(4), jpegs[0], jpegs[1], jpegs[2]}, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TanExplicitLEFactory le;
    TanDDESet<iDDE> attributes;
    attributes.Insert(le.MakeDDE(0x0028, 0x0002, 1, 1));
    attributes.Insert(le.MakeDDE(0x0028, 0x0004, 1, "MONOCHROME2"));
    attributes.Insert(le.MakeDDE(0x0028, 0x0008, 1, k.frames));
    attributes.Insert(le.MakeDDE(0x0028, 0x0010, 1, 8));
    attributes.Insert(le.MakeDDE(0x0028, 0x0011, 1, 8));
    attributes.Insert(le.MakeDDE(0x0028, 0x0100, 1, 8));
    attributes.Insert(le.MakeDDE(0x0028, 0x0101, 1, 8));
    attributes.Insert(le.MakeDDE(0x0028, 0x0102, 1, 7));
    attributes.Insert(le.MakeDDE(0x0028, 0x0103, 1, 0));
    std::ostringstream encoded;
    attributes.WriteTo(encoded);
    std::string bytes = encoded.str();
    // The header of (7FE0,0010) with VR OB, two reserved bytes and undefined length. The count of
    // 12 is needed because the literal holds zero bytes. The escape \x00 ends before the O, which
    // is no hex digit.
    bytes.append("\xE0\x7F\x10\x00OB\0\0\xFF\xFF\xFF\xFF", 12);
    // The first item is always the offset table; an empty one is written as an item of length 0.
    for (const auto& item : k.items) Item(bytes, 0xE000, item);
    Item(bytes, 0xE0DD, {});

    TanIODFactory factory(TransferSyntaxKind::LossyJpeg, 50);
    TanIOD fromMemory, fromStream;
    fromMemory.SetTransferSyntaxKind(TransferSyntaxKind::LossyJpeg);
    fromStream.SetTransferSyntaxKind(TransferSyntaxKind::LossyJpeg);
    uint32_t count = uint32_t(bytes.size());
    // Every shape is read; a single fragment holding all three streams is split into one
    // fragment per frame, the other shapes stay as they were read and their frames are found
    // when they are decoded.
    EXPECT_TRUE(factory->ReadFromMemory(fromMemory, bytes.data(), count, false));
    std::istringstream in(bytes);
    // Set again so that the second read starts from the full length, whatever the first call left
    // in the variable.
    count = uint32_t(bytes.size());
    EXPECT_TRUE(factory->ReadFromStream(fromStream, in, count, false));
    for (TanIOD* set : {&fromMemory, &fromStream}) {
      ASSERT_NE(set->Find(tag::PixelData), nullptr);
      // True for the first case alone. The case with four frames has a single fragment as well,
      // but three streams cannot be shared out among four frames, so it stays whole.
      const bool split = k.items.size() == 2 && std::string(k.frames) == "3";
      // The count includes the offset table and the closing delimiter: 1 + 3 + 1 = 5 after the
      // split, otherwise the items written plus the delimiter.
      EXPECT_EQ(set->Find(tag::PixelData)->ValueAs<TanEPDValue>()->Count(), split ? 5u : k.items.size() + 1);
      std::string message;
      auto native = ConvertWith(TransferSyntaxKind::ExplicitLittle, 50, *set, &message);
      if (*k.error) {
        EXPECT_EQ(native, nullptr);
        EXPECT_NE(message.find(k.error), std::string::npos) << message;
        continue;
      }
      ASSERT_NE(native, nullptr) << message;
      iDDE* pixels = native->Find(tag::PixelData);
      ASSERT_EQ(pixels->GetLength(), 3u * 64u);
      // Sample 27 is row 3, column 3 of an 8 x 8 frame. Frame f should show 20 + 100 * f there, so
      // this checks the order of the frames as well as their content.
      for (int f = 0; f < 3; ++f) EXPECT_NEAR(pixels->GetData()[f * 64 + 27], 20 + 100 * f, 3);
    }
  }
}

// ---- dcmtk reads what the factory writes ----

class LossyFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureDDERegistry();
    // A random number in the name keeps test processes that run at the same time out of each
    // other's files.
    dir = fs::temp_directory_path() / ("vistrel_lossy_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
  }
  // Runs after a failed assertion too, so the folder does not stay behind.
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

// Native secondary-capture files of our own: grey 8-bit, and 16-bit (12 stored) multi-frame.
void WriteNativeFiles(const fs::path& dir) {
  // Loaded for its file meta group alone, which both written files borrow with the transfer syntax
  // given. An ASSERT in a helper returns from the helper and not from the test, and it needs a
  // void function; the test is still marked as failed.
  TanDicomFileObject mr;
  ASSERT_EQ(mr.LoadFromFile((kPydicom / "MR_small.dcm").string(), false), "");
  Native grey(128, 96, 1, 8, 8, 0, "MONOCHROME2", 1);
  // Conversion Type, which a secondary capture object must have.
  grey.Text(0x0008, 0x0064, "WSD");
  std::vector<uint8_t> bytes;
  // The value reaches 127 * 2 + 95 = 349 and wraps at 256, which puts hard edges into the ramp and
  // makes the image harder for a lossy coder.
  for (int32_t y = 0; y < 96; ++y)
    for (int32_t x = 0; x < 128; ++x) bytes.push_back(uint8_t((x * 2 + y) & 0xFF));
  grey.Pixels(bytes, vr::OB);
  ASSERT_TRUE(testing::WritePart10((dir / "grey8.dcm").string(), mr.FMetaGroup, grey.set, "1.2.840.10008.1.2.1"));
  Native frames(64, 64, 3, 16, 12, 0, "MONOCHROME2", 1);
  frames.Text(0x0008, 0x0064, "WSD");
  std::vector<int32_t> values;
  // Each frame is shifted by 700 so that exchanged frames would differ clearly. The sum reaches
  // 5180 in the last frame, and the modulo keeps it within 12 bits.
  for (int32_t z = 0; z < 3; ++z)
    for (int32_t y = 0; y < 64; ++y)
      for (int32_t x = 0; x < 64; ++x) values.push_back((x * 40 + y * 20 + z * 700) % 4096);
  frames.Pixels(Words(values), vr::OW);
  ASSERT_TRUE(
      testing::WritePart10((dir / "frames16.dcm").string(), mr.FMetaGroup, frames.set, "1.2.840.10008.1.2.1"));
}

// The samples of the native pixel data of a set (8 or 16 bits as allocated).
std::vector<int32_t> Samples(TanDDESet<iDDE>& set) {
  // Unlike RealValues this applies no mask, sign or rescale: two decoders of the same stream must
  // agree on the raw samples.
  iDDE* e = set.Find(tag::PixelData);
  const bool wide = set.Find(tag::BitsAllocated)->GetUShort() > 8;
  std::vector<int32_t> out;
  const uint8_t* p = e->GetData();
  // With words, i + 1 must lie inside the data as well, so an odd last byte is not read as half a
  // word.
  for (uint32_t i = 0; i + (wide ? 1 : 0) < e->GetLength(); i += wide ? 2 : 1)
    out.push_back(wide ? p[i] | p[i + 1] << 8 : p[i]);
  return out;
}

// Uses dcmdjpeg as the reference in two ways: our decoder is compared with it directly, and our
// copy of the file is decoded by it and compared with its decoding of the original.
TEST_F(LossyFiles, DcmtkLossyFilesDecodeLikeDcmdjpeg) {
  if (!fs::exists("/usr/bin/dcmcjpeg") || !fs::exists(kPydicom)) GTEST_SKIP() << "dcmtk or pydicom's files missing";
  WriteNativeFiles(dir);
  // The option +eb asks dcmcjpeg for baseline JPEG, which holds 8 bits, and +ee for the extended
  // process, which the 12-bit frames need.
  struct Case {
    std::string file;
    const char* make;  // dcmtk command making lossy JPEG of the file; empty: the file is lossy JPEG
  } cases[] = {
      {(dir / "grey8.dcm").string(), "dcmcjpeg +eb"},
      {(dir / "frames16.dcm").string(), "dcmcjpeg +ee"},
      {(kPydicom / "JPEG-lossy.dcm").string(), ""},
      {(kPydicom / "JPGExtended.dcm").string(), ""},
      {(kPydicom / "SC_rgb_jpeg_dcmtk.dcm").string(), ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // A sample that the installed pydicom does not have is passed over, while the other files are
    // still tested.
    if (!fs::exists(c.file)) continue;
    const std::string k = std::to_string(n++);
    // Per case: l is the lossy file, r its decoding by dcmdjpeg, c our copy and cb the copy
    // decoded by dcmdjpeg. The number keeps the cases apart.
    const fs::path lossy = dir / ("l" + k + ".dcm"), reference = dir / ("r" + k + ".dcm"),
                   copy = dir / ("c" + k + ".dcm"), copyBack = dir / ("cb" + k + ".dcm");
    if (*c.make) {
      ASSERT_EQ(Shell(std::string(c.make) + " '" + c.file + "' '" + lossy.string() + "'"), 0);
    } else {
      fs::copy_file(c.file, lossy);
    }
    ASSERT_EQ(Shell("dcmdjpeg +te '" + lossy.string() + "' '" + reference.string() + "' >/dev/null 2>&1"), 0);
    TanDicomFileObject from, want;
    ASSERT_EQ(from.LoadFromFile(lossy.string(), false), "");
    ASSERT_EQ(from.GetTransferSyntaxKind(), TransferSyntaxKind::LossyJpeg);
    ASSERT_EQ(want.LoadFromFile(reference.string(), false), "");
    const std::vector<int32_t> expected = Samples(want.FDataSet);

    // Decoded to explicit VR little endian: within 1 of dcmdjpeg.
    std::string message;
    auto native = ConvertWith(TransferSyntaxKind::ExplicitLittle, 50, from.FDataSet, &message);
    ASSERT_NE(native, nullptr) << message;
    const std::vector<int32_t> got = Samples(*native);
    ASSERT_EQ(got.size(), expected.size());
    int worst = 0;
    for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(got[i] - expected[i]));
    // Decoders may round the inverse transform differently, so a difference of one level is
    // accepted.
    EXPECT_LE(worst, 1);

    // Copied as lossy JPEG: the same frames, so dcmdjpeg decodes the same pixels.
    auto same = ConvertWith(TransferSyntaxKind::LossyJpeg, 50, from.FDataSet, &message);
    ASSERT_NE(same, nullptr) << message;
    // The copied frames are still baseline or extended JPEG as before, so the copy is labelled
    // with the transfer syntax of its source.
    ASSERT_TRUE(testing::WritePart10(copy.string(), from.FMetaGroup, *same,
                                     TextOf(from.FMetaGroup, tag::TransferSyntaxUID)));
    ASSERT_EQ(Shell("dcmdjpeg +te '" + copy.string() + "' '" + copyBack.string() + "' >/dev/null 2>&1"), 0);
    TanDicomFileObject again;
    ASSERT_EQ(again.LoadFromFile(copyBack.string(), false), "");
    // Exact equality this time: the same decoder on the same streams leaves no room for rounding.
    EXPECT_EQ(Samples(again.FDataSet), expected);
  }
}

// A lossy JPEG whose stream stores RGB without a colour transform and carries no JFIF or Adobe
// marker (components 0, 1, 2, as slide scanners write): decoded to explicit VR little endian in
// the colour space its Photometric Interpretation names, as dcmdjpeg decodes it. The stream's
// guess alone took it for YCbCr and gave false colours.
TEST_F(LossyFiles, MarkerlessRgbJpegDecodesInItsStoredColourSpace) {
  if (!fs::exists("/usr/bin/dcmdjpeg")) GTEST_SKIP() << "dcmtk missing";
  const fs::path made = dir / "markerless.dcm", reference = dir / "reference.dcm";
  ASSERT_EQ(Shell("/usr/bin/python3 '" DICOM_IO_TESTS_DIR "/../../../engine/tests/make_markerless_rgb_jpeg.py' '" +
                  made.string() + "'"),
            0);
  ASSERT_EQ(Shell("dcmdjpeg +te '" + made.string() + "' '" + reference.string() + "' >/dev/null 2>&1"), 0);
  TanDicomFileObject from, want;
  ASSERT_EQ(from.LoadFromFile(made.string(), false), "");
  ASSERT_EQ(from.GetTransferSyntaxKind(), TransferSyntaxKind::LossyJpeg);
  ASSERT_EQ(want.LoadFromFile(reference.string(), false), "");
  // The index formula below takes three neighbouring bytes as one pixel, which holds only for
  // interleaved samples.
  ASSERT_EQ(want.FDataSet.Find(tag::PlanarConfiguration)->GetUShort(), 0);
  const std::vector<int32_t> expected = Samples(want.FDataSet);
  ASSERT_EQ(expected.size(), 32u * 32u * 3u);

  std::string message;
  auto native = ConvertWith(TransferSyntaxKind::ExplicitLittle, 50, from.FDataSet, &message);
  ASSERT_NE(native, nullptr) << message;
  EXPECT_EQ(TextOf(*native, tag::PhotometricInterpretation), "RGB");
  const std::vector<int32_t> got = Samples(*native);
  ASSERT_EQ(got.size(), expected.size());
  // The centres of the four quadrants: red, green, blue and grey 200.
  const int colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {200, 200, 200}};
  for (int q = 0; q < 4; ++q) {
    // The quadrants are 16 pixels wide, q / 2 is the row of quadrants and q % 2 the column. For q
    // = 3 the centre is row 24, column 24, so the index is (24 * 32 + 24) * 3 = 2376.
    const size_t at = (size_t((q / 2) * 16 + 8) * 32 + size_t((q % 2) * 16 + 8)) * 3;
    for (int c = 0; c < 3; ++c) {
      // The first check asks for agreement with dcmdjpeg, the second for the true colours, so the
      // test would also fail if both decoders were wrong in the same way.
      EXPECT_NEAR(got[at + c], expected[at + c], 2) << "quadrant " << q << " sample " << c;
      EXPECT_NEAR(got[at + c], colours[q][c], 8) << "quadrant " << q << " sample " << c;
    }
  }
}

// The opposite direction: the factory compresses native files and dcmdjpeg decodes them. Comparing
// real values shows that another program, going by the written attributes, arrives at the original
// image.
TEST_F(LossyFiles, DcmtkDecodesWhatTheFactoryWrites) {
  if (!fs::exists("/usr/bin/dcmdjpeg") || !fs::exists(kPydicom)) GTEST_SKIP() << "dcmtk or pydicom's files missing";
  const bool dciodvfy = fs::exists("/usr/bin/dciodvfy");
  WriteNativeFiles(dir);
  struct Case {
    std::string file;
    const char* make;  // command making a native file from the file; empty: the file as it is
    double tolerance;  // largest difference of real (grey) or RGB sample values
  } cases[] = {
      {(dir / "grey8.dcm").string(), "", 12},
      {(kPydicom / "CT_small.dcm").string(), "", 40},
      {(kPydicom / "MR_small.dcm").string(), "", 40},
      {(dir / "frames16.dcm").string(), "", 40},
      {(kPydicom / "SC_rgb_rle_2frame.dcm").string(), "dcmdrle", 40},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    if (!fs::exists(c.file)) continue;
    const std::string k = std::to_string(n++);
    const fs::path native = dir / ("n" + k + ".dcm"), made = dir / ("m" + k + ".dcm"), back = dir / ("b" + k + ".dcm");
    // dcmdrle expands the RLE sample, because the comparison at the end needs the source's samples
    // uncompressed.
    if (*c.make) {
      ASSERT_EQ(Shell(std::string(c.make) + " '" + c.file + "' '" + native.string() + "'"), 0);
    } else {
      fs::copy_file(c.file, native);
    }
    TanDicomFileObject from;
    ASSERT_EQ(from.LoadFromFile(native.string(), false), "");
    TanIOD* source = &from.FDataSet;
    std::string message;
    auto lossy = ConvertWith(TransferSyntaxKind::LossyJpeg, 90, *source, &message);
    ASSERT_NE(lossy, nullptr) << message;
    // The UID of extended JPEG, whose process covers both 8-bit and 12-bit samples, so one label
    // serves all the cases.
    ASSERT_TRUE(testing::WritePart10(made.string(), from.FMetaGroup, *lossy, "1.2.840.10008.1.2.4.51"));
    ASSERT_EQ(Shell("dcmdjpeg +te '" + made.string() + "' '" + back.string() + "' >/dev/null 2>&1"), 0);
    TanDicomFileObject decoded;
    ASSERT_EQ(decoded.LoadFromFile(back.string(), false), "");
    double worst = 0;
    if (source->Find(tag::SamplesPerPixel)->GetUShort() == 1) {
      // Padding pixels became their nearest real value: compared only where the source has none.
      const iDDE* padding = source->Find(tag::PixelPaddingValue);
      // Computed with the same formula as RealValues, so the equality test below is exact. Without
      // a padding value the result is NAN, which equals nothing, and then all pixels are compared.
      const double pad = padding != nullptr
                             ? double(padding->GetShort()) * NumberOf(*source, tag::RescaleSlope, 1.0) +
                                   NumberOf(*source, tag::RescaleIntercept, 0.0)
                             : NAN;
      const std::vector<double> want = RealValues(*source), got = RealValues(decoded.FDataSet);
      ASSERT_EQ(got.size(), want.size());
      for (size_t i = 0; i < want.size(); ++i)
        if (!(want[i] == pad)) worst = std::max(worst, std::fabs(got[i] - want[i]));
    } else {
      // Colour samples have no rescale, so the bytes are compared directly once the lengths agree.
      iDDE *a = source->Find(tag::PixelData), *b = decoded.FDataSet.Find(tag::PixelData);
      ASSERT_EQ(a->GetLength(), b->GetLength());
      for (uint32_t i = 0; i < a->GetLength(); ++i) worst = std::max(worst, double(std::abs(a->GetData()[i] - b->GetData()[i])));
    }
    EXPECT_LE(worst, c.tolerance);
    if (dciodvfy) {
      // The validator runs on the native file and on the compressed one. Sample files may have
      // errors of their own, so only an error that the source did not have counts against the
      // factory.
      const std::vector<std::string> before = DciodvfyErrors(native, dir / "before.txt"),
                                     after = DciodvfyErrors(made, dir / "after.txt");
      for (const std::string& e : after)
        EXPECT_NE(std::find(before.begin(), before.end(), e), before.end()) << "new dciodvfy error: " << e;
    }
  }
}

}  // namespace
}  // namespace ORN_dicom
