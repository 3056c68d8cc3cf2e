#include "engine/StackImage.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string_view>
#include <unordered_set>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/charset/TanStr2Float.h"
#include "dicom/elements/charset/TanStr2Int.h"
#include "dicom/elements/dataset/PixelPaddingRange.h"
#include "dicom/elements/dataset/TanDDEItemValue.h"
#include "dicom/elements/dataset/TanTags.h"
#include "dicom/elements/dataset/UnpaddedText.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "codecs/NarrowSamples.h"
#include "engine/TextDrawing.h"
#include "engine/mpr/WorkerThreads.h"
#include "imaging/SegmentedLut.h"
#include "imaging/TgbFrameDecoder.h"
#include "platform/text/CForm.h"

using ORN_dicom::iDDE;
using ORN_dicom::TanDDESet;
using ORN_dicom::TransferSyntaxKind;
using ORN_dicom::UnpaddedText;
using ORN_dicom::UnpaddedTextOf;

namespace ORN_engine {
namespace {

// Functional groups of enhanced multi-frame images: the shared and per-frame sequences, and
// the macros the header takes a frame's geometry, rescale and window from.
// Pixel aspects beyond this (either way) are taken for broken values and drawn square.
constexpr double kMaxAspect = 64.0;

// Frames above this size are refused (and no size computation overflows).
constexpr uint64_t kMaxFrameBytes = uint64_t(1) << 30;
// The most frames a file may declare, and the most items its Per-frame Functional Groups
// Sequence may hold: an enhanced CT or MR has a few thousand frames at most. An image beyond
// them is refused, so that a file of a great many tiny frames does not keep the engine busy.
constexpr int32_t kMaxFrames = 50000;
constexpr uint32_t kMaxFunctionalGroupItems = 50000;
// Files kept between batches of header reading: more than the reading threads, so that the
// files the other threads read do not push out the multi-frame file one of them is reading.
constexpr size_t kKeptFiles = 8;

std::vector<std::string> ValuesOf(TanDDESet<iDDE>& set, uint32_t tag) {
  std::vector<std::string> out;
  const std::string text = UnpaddedTextOf(set, tag);
  if (text.empty()) return out;
  size_t start = 0;
  for (;;) {
    const size_t cut = text.find('\\', start);
    out.push_back(UnpaddedText(text.substr(start, cut == std::string::npos ? std::string::npos : cut - start)));
    if (cut == std::string::npos) break;
    start = cut + 1;
  }
  return out;
}

bool RealOf(const std::string& text, double& out) {
  if (text.empty()) return false;
  try {
    out = double(ORN_utility::TanStr2Float(text).ToFloat());
    return std::isfinite(out);
  } catch (const std::exception&) {
    return false;
  }
}

int32_t IntOf(const std::string& text, int32_t fallback) {
  if (text.empty()) return fallback;
  try {
    return ORN_utility::TanStr2Int(text).ToInt();
  } catch (const std::exception&) {
    return fallback;
  }
}

std::vector<double> RealsOf(TanDDESet<iDDE>& set, uint32_t tag) {
  std::vector<double> out;
  for (const std::string& v : ValuesOf(set, tag)) {
    double d = 0;
    if (!RealOf(v, d)) return {};
    out.push_back(d);
  }
  return out;
}

int32_t UShortOf(TanDDESet<iDDE>& set, uint32_t tag, int32_t fallback) {
  iDDE* e = set.Find(tag);
  uint16_t v = 0;
  return e != nullptr && e->GetUShortAt(v, 0) ? int32_t(v) : fallback;
}

TanDDESet<iDDE>* FirstItem(TanDDESet<iDDE>& set, uint32_t tag) {
  iDDE* sequence = set.Find(tag);
  if (sequence == nullptr) return nullptr;
  auto* items = sequence->ValueAs<ORN_dicom::TanDDESequenceValue>();
  if (items == nullptr) return nullptr;
  ORN_dicom::TanItems view(*items);
  if (view.IsEmpty()) return nullptr;
  try {
    return view.Item(0);
  } catch (const std::exception&) {
    return nullptr;
  }
}

// The items of a file's functional groups: the first item of the Shared Functional Groups
// Sequence and every item of the Per-frame one, gathered once, so that a frame's item is had at
// once and not by counting the items (which grow with the frames) for every frame. Refusal
// tells why the file's frames are not read: more per-frame items than the limit.
struct FunctionalGroups {
  TanDDESet<iDDE>* Shared = nullptr;
  std::vector<TanDDESet<iDDE>*> PerFrame;  // null where an element of the sequence is no item
  std::string Refusal;

  explicit FunctionalGroups(TanDDESet<iDDE>& set) {
    Shared = FirstItem(set, tag::SharedFunctionalGroupsSequence);
    iDDE* sequence = set.Find(tag::PerFrameFunctionalGroupsSequence);
    auto* items = sequence != nullptr ? sequence->ValueAs<ORN_dicom::TanDDESequenceValue>() : nullptr;
    if (items == nullptr) return;
    const uint32_t count = ORN_dicom::TanItems(*items).Count();
    if (count > kMaxFunctionalGroupItems) {
      Refusal = "The Per-frame Functional Groups Sequence has " + std::to_string(count) + " items, more than " +
                std::to_string(kMaxFunctionalGroupItems) + ".";
      return;
    }
    PerFrame.reserve(count);
    for (uint32_t i = 0; i < count; ++i) PerFrame.push_back(items->At(i)->ValueAs<ORN_dicom::TanDDEItemValue>());
  }
  // The per-frame item of the frame, null when there is none.
  TanDDESet<iDDE>* Frame(int32_t frame) const {
    return frame >= 0 && size_t(frame) < PerFrame.size() ? PerFrame[size_t(frame)] : nullptr;
  }
};

// Where the attributes of one functional-group macro of a frame are looked for, in order: the
// macro in the frame's item of the Per-frame Functional Groups Sequence, the macro in the
// Shared Functional Groups Sequence, the top-level data set. Missing sequences, items or
// macros are skipped, so an image without functional groups reads its top level only.
struct FrameLevels {
  TanDDESet<iDDE>* Sets[3] = {};
  FrameLevels(const FunctionalGroups& groups, TanDDESet<iDDE>& set, int32_t frame, uint32_t macro) {
    if (TanDDESet<iDDE>* item = groups.Frame(std::max(frame, 0))) Sets[0] = FirstItem(*item, macro);
    if (groups.Shared != nullptr) Sets[1] = FirstItem(*groups.Shared, macro);
    Sets[2] = &set;
  }
  // The values of `tag` at the first level where they are `count` finite numbers accepted by
  // `valid`; empty when no level has such; `level` tells which (0 per-frame, 1 shared, 2 top).
  template <class Valid>
  std::vector<double> Reals(uint32_t tag, size_t count, Valid valid, int* level = nullptr) const {
    for (int k = 0; k < 3; ++k) {
      if (Sets[k] == nullptr) continue;
      std::vector<double> values = RealsOf(*Sets[k], tag);
      if (values.size() != count || !std::all_of(values.begin(), values.end(), valid)) continue;
      if (level != nullptr) *level = k;
      return values;
    }
    return {};
  }
  std::vector<double> Reals(uint32_t tag, size_t count, int* level = nullptr) const {
    return Reals(tag, count, [](double) { return true; }, level);
  }
  // The first level that has the element.
  TanDDESet<iDDE>& With(uint32_t tag) const {
    return First([tag](TanDDESet<iDDE>& set) { return set.Find(tag) != nullptr; });
  }
  // The first level for which `has` is true, else the top level.
  template <class Has>
  TanDDESet<iDDE>& First(Has has) const {
    for (int k = 0; k < 2; ++k)
      if (Sets[k] != nullptr && has(*Sets[k])) return *Sets[k];
    return *Sets[2];
  }
};

// The padding of a grey image (see ReadPixelPaddingRange).
void ReadPadding(ImageHeader& h, TanDDESet<iDDE>& set) {
  if (h.Samples != 1 || (h.Photometric != "MONOCHROME1" && h.Photometric != "MONOCHROME2")) return;
  h.HasPadding = ReadPixelPaddingRange(set, h.Signed, h.PaddingLow, h.PaddingHigh);
}

// The slice location of a frame that has a plane but no Slice Location: its position along the
// plane's normal, in mm.
std::string SliceLocationOf(const double position[3], const double orientation[6]) {
  const double* r = orientation;
  const double* c = orientation + 3;
  const double normal[3] = {r[1] * c[2] - r[2] * c[1], r[2] * c[0] - r[0] * c[2], r[0] * c[1] - r[1] * c[0]};
  const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
  if (!(length > 0)) return {};
  const double location = (position[0] * normal[0] + position[1] * normal[1] + position[2] * normal[2]) / length;
  if (!std::isfinite(location)) return {};
  return platform::FormatC("%.6g", location);
}

// Pixel Aspect Ratio: vertical over horizontal size from two integers; 1 when absent or not
// two values, and when both are 0; 0 (no usable ratio) when only the second is 0.
double PixelAspectRatioOf(TanDDESet<iDDE>& set) {
  const std::vector<std::string> values = ValuesOf(set, tag::PixelAspectRatio);
  if (values.size() != 2) return 1.0;
  const int32_t a = IntOf(values[0], 0), b = IntOf(values[1], 0);
  if (a == 0 && b == 0) return 1.0;
  return b != 0 ? double(a) / double(b) : 0.0;
}

}  // namespace

// A LUT from its descriptor (entries, first mapped, bits; 0 entries means 65536) and its
// data; 8-bit tables that pack two entries into a word are unpacked. Empty when malformed.
LookupTable ReadLut(iDDE* descriptor, iDDE* data, bool signedInput) {
  LookupTable lut;
  if (descriptor == nullptr || data == nullptr) return lut;
  uint16_t d[3] = {};
  for (uint32_t i = 0; i < 3; ++i)
    if (!descriptor->GetUShortAt(d[i], i)) return lut;
  const uint32_t entries = d[0] == 0 ? 65536u : d[0];
  const int32_t bits = d[2];
  if (bits < 1 || bits > 16) return lut;
  std::vector<uint16_t> table(entries, 0);
  uint16_t v = 0;
  if (data->GetUShortAt(v, entries - 1)) {
    for (uint32_t i = 0; i < entries; ++i)
      if (!data->GetUShortAt(table[i], i)) return lut;
  } else if (bits <= 8 && entries % 2 == 0 && data->GetUShortAt(v, entries / 2 - 1)) {
    for (uint32_t i = 0; i < entries / 2; ++i) {
      if (!data->GetUShortAt(v, i)) return lut;
      table[2 * i] = uint16_t(v & 0xFF);
      table[2 * i + 1] = uint16_t(v >> 8);
    }
  } else {
    return lut;
  }
  lut.FirstMapped = signedInput ? int32_t(int16_t(d[1])) : int32_t(d[1]);
  lut.Bits = bits;
  lut.Entries = std::move(table);
  return lut;
}

namespace {

// A palette colour table: its Palette Color Lookup Table Data by the descriptor, else its
// Segmented Palette Color Lookup Table Data expanded (to `refusal`, unless it holds a reason
// already, the reason why it was not).
LookupTable ReadPaletteTable(TanDDESet<iDDE>& set, uint32_t descriptorTag, uint32_t dataTag, uint32_t segmentedTag,
                             const char* colour, bool signedInput, std::string& refusal) {
  iDDE* data = set.Find(dataTag);
  iDDE* segmented = data == nullptr ? set.Find(segmentedTag) : nullptr;
  iDDE* descriptor = set.Find(descriptorTag);
  if (segmented == nullptr) return ReadLut(descriptor, data, signedInput);
  LookupTable lut;
  const std::string what = std::string("The Segmented ") + colour + " Palette Color Lookup Table Data cannot be expanded: ";
  uint16_t d[3] = {};
  for (uint32_t i = 0; i < 3; ++i)
    if (descriptor == nullptr || !descriptor->GetUShortAt(d[i], i)) {
      if (refusal.empty()) refusal = what + "its descriptor is missing or short.";
      return lut;
    }
  std::string why;
  std::vector<uint16_t> table;
  if (!ORN_image::ReadSegmentedLut(segmented, d[2], d[0] == 0 ? 65536u : d[0], table, why)) {
    if (refusal.empty()) refusal = what + why + ".";
    return lut;
  }
  lut.FirstMapped = signedInput ? int32_t(int16_t(d[1])) : int32_t(d[1]);
  lut.Bits = d[2];
  lut.Entries = std::move(table);
  return lut;
}

}  // namespace

double FramesPerSecond(const CineTiming& t) {
  if (t.RecommendedRate > 0) return t.RecommendedRate;
  if (t.FrameTime > 0) return 1000.0 / t.FrameTime;
  // The vector's first entry is the first frame's own increment, 0; the rest are the steps.
  if (t.FrameTimeVector.size() > 1) {
    double sum = 0;
    for (size_t i = 1; i < t.FrameTimeVector.size(); ++i) sum += t.FrameTimeVector[i];
    if (sum > 0) return 1000.0 * double(t.FrameTimeVector.size() - 1) / sum;
  }
  if (t.CineRate > 0) return t.CineRate;
  return 0;
}

namespace {

// What every frame of the file shares: the top level's attributes.
void FillFileHeader(ImageHeader& h, ORN_dicom::TanDicomFileObject& file) {
  TanDDESet<iDDE>& set = file.FDataSet;
  h.Kind = file.FKind;
  h.Photometric = UnpaddedTextOf(set, tag::PhotometricInterpretation);
  h.Samples = UShortOf(set, tag::SamplesPerPixel, 1);
  h.Rows = UShortOf(set, tag::Rows, 0);
  h.Columns = UShortOf(set, tag::Columns, 0);
  h.BitsAllocated = UShortOf(set, tag::BitsAllocated, 0);
  h.BitsStored = UShortOf(set, tag::BitsStored, h.BitsAllocated);
  h.HighBit = UShortOf(set, tag::HighBit, h.BitsStored - 1);
  h.Signed = UShortOf(set, tag::PixelRepresentation, 0) != 0;
  h.Planar = h.Samples > 1 ? UShortOf(set, tag::PlanarConfiguration, 0) : 0;
  h.Frames = IntOf(UnpaddedTextOf(set, tag::NumberOfFrames), 1);
  const std::string characterSet = UnpaddedTextOf(set, tag::SpecificCharacterSet);
  const auto text = [&](uint32_t element) { return DicomTextOf(set, element, characterSet); };
  h.PatientName = text(tag::PatientName);
  h.PatientId = text(tag::PatientID);
  h.BirthDate = UnpaddedTextOf(set, tag::PatientBirthDate);
  h.Sex = UnpaddedTextOf(set, tag::PatientSex);
  h.Institution = text(tag::InstitutionName);
  h.StudyDate = UnpaddedTextOf(set, tag::StudyDate);
  h.StudyTime = UnpaddedTextOf(set, tag::StudyTime);
  h.StudyDescription = text(tag::StudyDescription);
  h.SeriesDescription = text(tag::SeriesDescription);
  h.SeriesNumber = UnpaddedTextOf(set, tag::SeriesNumber);
  h.SliceLocation = UnpaddedTextOf(set, tag::SliceLocation);
  h.Lossy = UnpaddedTextOf(set, tag::LossyImageCompression) == "01" || file.FKind == TransferSyntaxKind::LossyJpeg;
  h.LossyRatio = ValuesOf(set, tag::LossyImageCompressionRatio).empty()
                     ? std::string()
                     : ValuesOf(set, tag::LossyImageCompressionRatio)[0];
  h.Modality = UnpaddedTextOf(set, tag::Modality);
  h.Units = UnpaddedTextOf(set, tag::Units);
  h.Dose = ReadDoseTiming(set, FirstItem(set, tag::RadiopharmaceuticalInformationSequence));
  if (h.Frames > 1 && h.Frames <= kMaxFrames)
    h.FrameStarts = std::make_shared<const std::vector<std::optional<double>>>(FrameStartsOf(set, h.Frames));
  h.SopInstanceUid = UnpaddedTextOf(set, tag::SOPInstanceUID);
  h.SopClassUid = UnpaddedTextOf(set, tag::SOPClassUID);
  h.FrameOfReferenceUid = UnpaddedTextOf(set, tag::FrameOfReferenceUID);
  h.InstanceNumber = IntOf(UnpaddedTextOf(set, tag::InstanceNumber), 0);
  if (TanDDESet<iDDE>* item = FirstItem(set, tag::ModalityLUTSequence))
    h.ModalityLut = ReadLut(item->Find(tag::LUTDescriptor), item->Find(tag::LUTData), h.Signed);
  h.PresentationLutShape = UnpaddedTextOf(set, tag::PresentationLUTShape);
  if (h.Photometric == "PALETTE COLOR") {
    h.PaletteRed = ReadPaletteTable(set, tag::RedPaletteColorLookupTableDescriptor, tag::RedPaletteColorLookupTableData,
                                    tag::SegmentedRedPaletteColorLookupTableData, "Red", h.Signed, h.PaletteRefusal);
    h.PaletteGreen =
        ReadPaletteTable(set, tag::GreenPaletteColorLookupTableDescriptor, tag::GreenPaletteColorLookupTableData,
                         tag::SegmentedGreenPaletteColorLookupTableData, "Green", h.Signed, h.PaletteRefusal);
    h.PaletteBlue =
        ReadPaletteTable(set, tag::BluePaletteColorLookupTableDescriptor, tag::BluePaletteColorLookupTableData,
                         tag::SegmentedBluePaletteColorLookupTableData, "Blue", h.Signed, h.PaletteRefusal);
  }
  const std::vector<double> imager = RealsOf(set, tag::ImagerPixelSpacing);
  if (imager.size() == 2 && imager[0] > 0 && imager[1] > 0) {
    std::copy(imager.begin(), imager.end(), h.ImagerSpacing);
    h.HasImagerSpacing = true;
  }
  h.Regions = ReadUltrasoundRegions(set);
  h.PixelDataOverlays = ReadPixelDataOverlayPlanes(set);
  ReadPadding(h, set);
  if (const std::vector<std::string> directions = ValuesOf(set, tag::PatientOrientation); directions.size() == 2) {
    h.RowDirection = directions[0];
    h.ColumnDirection = directions[1];
  }
  double d = 0;
  CineTiming timing;
  if (RealOf(UnpaddedTextOf(set, tag::RecommendedDisplayFrameRate), d)) timing.RecommendedRate = d;
  if (RealOf(UnpaddedTextOf(set, tag::FrameTime), d)) timing.FrameTime = d;
  timing.FrameTimeVector = RealsOf(set, tag::FrameTimeVector);
  if (RealOf(UnpaddedTextOf(set, tag::CineRate), d)) timing.CineRate = d;
  h.FrameRate = FramesPerSecond(timing);
}

// What the frame h.Frame takes from its functional groups (its own, else the shared ones),
// else from the top level: rescale, window, VOI LUT, spacing and plane; and its overlay planes.
void FillFrameHeader(ImageHeader& h, TanDDESet<iDDE>& set, const FunctionalGroups& groups) {
  const std::string characterSet = UnpaddedTextOf(set, tag::SpecificCharacterSet);
  const FrameLevels transformation(groups, set, h.Frame, tag::PixelValueTransformationSequence);
  const FrameLevels voi(groups, set, h.Frame, tag::FrameVOILUTSequence);
  const FrameLevels measures(groups, set, h.Frame, tag::PixelMeasuresSequence);
  double d = 0;
  if (RealOf(UnpaddedTextOf(transformation.With(tag::RescaleSlope), tag::RescaleSlope), d) && d != 0) h.Slope = d;
  if (RealOf(UnpaddedTextOf(transformation.With(tag::RescaleIntercept), tag::RescaleIntercept), d)) h.Intercept = d;
  TanDDESet<iDDE>& windows = voi.First([](TanDDESet<iDDE>& level) {
    return !RealsOf(level, tag::WindowCenter).empty() && !RealsOf(level, tag::WindowWidth).empty();
  });
  h.WindowCentres = RealsOf(windows, tag::WindowCenter);
  h.WindowWidths = RealsOf(windows, tag::WindowWidth);
  const size_t n = std::min(h.WindowCentres.size(), h.WindowWidths.size());
  h.WindowCentres.resize(n);
  h.WindowWidths.resize(n);
  // Split once decoded: a byte of a kanji may be a backslash.
  const std::string explanations = DicomTextOf(windows, tag::WindowCenterWidthExplanation, characterSet);
  for (size_t start = 0; !explanations.empty();) {
    const size_t cut = explanations.find('\\', start);
    h.WindowExplanations.push_back(UnpaddedText(explanations.substr(start, cut - start)));
    if (cut == std::string::npos) break;
    start = cut + 1;
  }
  h.WindowExplanations.resize(n);
  h.FrameWindows = n > 0 && &windows != &set;
  h.WindowFunction = ORN_image::VoiFunctionOf(UnpaddedTextOf(windows, tag::VOILUTFunction));
  if (TanDDESet<iDDE>* item = FirstItem(voi.With(tag::VOILUTSequence), tag::VOILUTSequence))
    h.VoiLut = ReadLut(item->Find(tag::LUTDescriptor), item->Find(tag::LUTData),
                        h.ModalityLut.Empty() && (h.Signed || h.Intercept < 0));

  const std::vector<double> position =
      FrameLevels(groups, set, h.Frame, tag::PlanePositionSequence).Reals(tag::ImagePositionPatient, 3);
  const std::vector<double> orientation =
      FrameLevels(groups, set, h.Frame, tag::PlaneOrientationSequence).Reals(tag::ImageOrientationPatient, 6);
  const std::vector<double> spacing = measures.Reals(tag::PixelSpacing, 2, [](double v) { return v > 0; });
  if (position.size() == 3 && orientation.size() == 6) {
    h.HasPlane = true;
    std::copy(position.begin(), position.end(), h.Position);
    std::copy(orientation.begin(), orientation.end(), h.Orientation);
    if (h.SliceLocation.empty()) h.SliceLocation = SliceLocationOf(h.Position, h.Orientation);
  }
  if (spacing.size() == 2) {
    std::copy(spacing.begin(), spacing.end(), h.Spacing);
    h.HasSpacing = true;
  }
  // A pixel is drawn as tall as its row spacing against its column spacing, or by its Pixel
  // Aspect Ratio when it has no spacing.
  const double aspect = h.HasSpacing ? h.Spacing[0] / h.Spacing[1] : PixelAspectRatioOf(set);
  if (std::isfinite(aspect) && aspect >= 1 / kMaxAspect && aspect <= kMaxAspect) h.Aspect = aspect;
  if (RealOf(UnpaddedTextOf(measures.With(tag::SliceThickness), tag::SliceThickness), d)) h.SliceThickness = d;
  h.Overlays = ReadOverlayPlanes(set, h.Frame);
  if (h.FrameStarts) h.Dose = FrameDoseTiming(h.Dose, *h.FrameStarts, h.Frame);
}

// The header of one frame of a file read for it alone.
void FillHeader(ImageHeader& h, ORN_dicom::TanDicomFileObject& file, const FunctionalGroups& groups) {
  FillFileHeader(h, file);
  FillFrameHeader(h, file.FDataSet, groups);
}

std::string Check(const ImageHeader& h, const FunctionalGroups& groups) {
  if (!groups.Refusal.empty()) return groups.Refusal;
  if (h.Columns <= 0 || h.Rows <= 0) return "The image has no rows or columns.";
  if (h.Samples != 1 && h.Samples != 3) return "Samples per pixel " + std::to_string(h.Samples) + " cannot be drawn.";
  if (h.BitsAllocated != 8 && h.BitsAllocated != 16) return "Bits allocated " + std::to_string(h.BitsAllocated) + " cannot be drawn.";
  if (h.Samples == 3 && h.BitsAllocated == 16 && h.Photometric != "RGB")
    return "Colour images of more than 8 bits are drawn only as RGB, not " + h.Photometric + ".";
  if (h.Samples == 3 && h.BitsAllocated == 16 &&
      (h.Kind == TransferSyntaxKind::LosslessJpeg || h.Kind == TransferSyntaxKind::LossyJpeg))
    return "JPEG colour images of more than 8 bits cannot be drawn.";
  if (h.BitsStored <= 0 || h.BitsStored > h.BitsAllocated || h.HighBit >= h.BitsAllocated || h.HighBit + 1 < h.BitsStored)
    return "The bits stored and high bit do not fit the bits allocated.";
  if (h.Frames <= 0) return "Number of Frames is not a positive number.";
  if (h.Frames > kMaxFrames)
    return "Number of Frames " + std::to_string(h.Frames) + " is more than " + std::to_string(kMaxFrames) + ".";
  if (h.Frame < 0 || h.Frame >= h.Frames) return "Frame " + std::to_string(h.Frame) + " is not in the file.";
  if (h.Kind == TransferSyntaxKind::Unsupported || h.Kind == TransferSyntaxKind::Lossless)
    return "The transfer syntax of the file cannot be decoded.";
  if (h.Samples == 1 && h.Photometric != "MONOCHROME1" && h.Photometric != "MONOCHROME2" && h.Photometric != "PALETTE COLOR")
    return "Photometric interpretation " + h.Photometric + " cannot be drawn.";
  if (h.Photometric == "PALETTE COLOR" && !h.PaletteRefusal.empty()) return h.PaletteRefusal;
  if (h.Photometric == "PALETTE COLOR" && (h.PaletteRed.Empty() || h.PaletteGreen.Empty() || h.PaletteBlue.Empty()))
    return "The palette colour tables are missing or malformed.";
  return {};
}

}  // namespace

// A file as HeaderFiles keeps it: read once (`Once`), then only searched, so the threads
// make frames of it side by side.
struct HeaderFiles::File {
  std::once_flag Once;
  std::string Error;  // why the file was not read
  ORN_dicom::TanDicomFileObject Object;
  std::unique_ptr<FunctionalGroups> Groups;
  ImageHeader Shared;  // what every frame shares
};

HeaderFiles::HeaderFiles() = default;
HeaderFiles::~HeaderFiles() = default;

ImageHeader HeaderFiles::Read(const std::string& path, int32_t frame) {
  std::shared_ptr<File> file;
  std::shared_ptr<File> dropped;  // let go of outside the lock
  {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = std::find_if(files_.begin(), files_.end(), [&](const auto& kept) { return kept.first == path; });
    if (it != files_.end()) {
      std::rotate(it, it + 1, files_.end());
    } else {
      if (files_.size() >= kKeptFiles) {
        dropped = std::move(files_.front().second);
        files_.erase(files_.begin());
      }
      files_.emplace_back(path, std::make_shared<File>());
    }
    file = files_.back().second;
  }
  std::call_once(file->Once, [&] {
    file->Error = file->Object.LoadHeaderFromFile(path, false);
    if (!file->Error.empty()) return;
    file->Groups = std::make_unique<FunctionalGroups>(file->Object.FDataSet);
    FillFileHeader(file->Shared, file->Object);
  });
  ImageHeader h;
  if (!file->Error.empty()) {
    h.Path = path;
    h.Frame = std::max(frame, 0);
    h.Error = file->Error;
    return h;
  }
  h = file->Shared;
  h.HeaderRead = true;
  h.Path = path;
  h.Frame = std::max(frame, 0);
  FillFrameHeader(h, file->Object.FDataSet, *file->Groups);
  h.Error = Check(h, *file->Groups);
  return h;
}

void HeaderFiles::Clear() {
  std::vector<std::pair<std::string, std::shared_ptr<File>>> dropped;
  std::lock_guard<std::mutex> hold(lock_);
  dropped.swap(files_);
}

ImageHeader ReadImageHeader(const std::string& path, int32_t frame) {
  ImageHeader h;
  h.Path = path;
  h.Frame = std::max(frame, 0);
  ORN_dicom::TanDicomFileObject file;
  h.Error = file.LoadHeaderFromFile(path, false);
  if (!h.Error.empty()) return h;
  h.HeaderRead = true;
  const FunctionalGroups groups(file.FDataSet);
  FillHeader(h, file, groups);
  h.Error = Check(h, groups);
  return h;
}

size_t ReadImageHeaders(const std::vector<std::string>& paths, const std::vector<int32_t>& frames, size_t first,
                        size_t count, ImageHeader* out, int threads, std::chrono::steady_clock::time_point until,
                        HeaderFiles* kept) {
  // Each thread takes the next image from a shared counter (a slow file holds up one thread,
  // not a share of the batch), until the images or the time run out: every image taken is
  // read before the threads return, so those read are the first `next`.
  std::atomic<size_t> next{0};
  auto take = [&](size_t& k) {
    k = next.load();
    do {
      if (k >= count || (k > 0 && std::chrono::steady_clock::now() >= until)) return false;
    } while (!next.compare_exchange_weak(k, k + 1));
    return true;
  };
  // The kept files also keep their elements while the next files are read, so the element
  // pools are not freed and made again for each file.
  std::unique_ptr<HeaderFiles> own;
  if (kept == nullptr) own = std::make_unique<HeaderFiles>();
  HeaderFiles& files = kept != nullptr ? *kept : *own;
  auto work = [&] {
    for (size_t k = 0; take(k);) {
      const size_t i = first + k;
      const int32_t frame = i < frames.size() ? frames[i] : 0;
      try {
        out[k] = files.Read(paths[i], frame);
      } catch (const std::exception& e) {
        // Nothing may leave a worker thread: the image is set aside with the reason.
        out[k] = ImageHeader{};
        out[k].Path = paths[i];
        out[k].Frame = std::max(frame, 0);
        out[k].Error = e.what();
      }
    }
  };
  if (count == 0) return 0;
  // Threads read files side by side; frames of a file are made from its one reading in moments,
  // so no more threads than the batch has files, which would only wait for one another.
  const size_t most = std::min<size_t>(size_t(std::max(threads, 1)), count);
  std::unordered_set<std::string_view> names;
  for (size_t k = 0; k < count && names.size() < most; ++k) names.insert(paths[first + k]);
  mpr::RunOnThreads(int(names.size()), work);
  return next.load();
}

double ModalityValue(const ImageHeader& h, int32_t stored) {
  if (!h.ModalityLut.Empty()) return h.ModalityLut.At(stored);
  return stored * h.Slope + h.Intercept;
}

std::shared_ptr<DecodedImage> DecodeImage(const ImageHeader& header, std::string& error) {
  if (!header.Error.empty()) {
    error = header.Error;
    return nullptr;
  }
  // The file may have changed since its header was read: its attributes are taken again.
  ImageHeader h;
  return ReadAndDecodeImage(header.Path, header.Frame, h, error);
}

std::shared_ptr<DecodedImage> ReadAndDecodeImage(const std::string& path, int32_t frameIndex, ImageHeader& h,
                                                 std::string& error) {
  h = ImageHeader{};
  h.Path = path;
  h.Frame = std::max(frameIndex, 0);
  ORN_dicom::TanDicomFileObject file;
  error = file.LoadFromFile(path, false);
  h.Error = error;
  if (!error.empty()) return nullptr;
  const FunctionalGroups groups(file.FDataSet);
  FillHeader(h, file, groups);
  error = h.Error = Check(h, groups);
  if (!error.empty()) return nullptr;
  iDDE* pixelData = file.FDataSet.Find(tag::PixelData);
  if (pixelData == nullptr) {
    error = "The file has no pixel data.";
    return nullptr;
  }

  const uint64_t pixels = uint64_t(h.Columns) * uint64_t(h.Rows);
  const uint64_t sampleBytes = h.BitsAllocated / 8;
  ORN_image::FrameLayout layout;
  layout.Rows = h.Rows;
  layout.Columns = h.Columns;
  layout.Samples = h.Samples;
  layout.BitsAllocated = h.BitsAllocated;
  layout.Planar = h.Planar;
  layout.Photometric = h.Photometric;
  layout.Kind = h.Kind;
  layout.Frames = h.Frames;
  ORN_image::TgbFrameDecoder decoder(layout);
  if (decoder.BufferBytes() > kMaxFrameBytes) {
    error = "The frame is too large.";
    return nullptr;
  }
  // The frame's samples in little-endian order: the file's own bytes where they are so
  // already, else a decoded copy.
  std::vector<uint8_t> buffer;
  const uint8_t* frame = decoder.Samples(*pixelData, h.Frame, buffer);
  const int32_t planar = decoder.Planar();
  if (frame == nullptr) {
    using Failure = ORN_image::TgbFrameDecoder::Failure;
    switch (decoder.GetFailure()) {
      case Failure::TooLarge: error = "The frame is too large."; break;
      case Failure::Short: error = "The pixel data is shorter than the frame."; break;
      case Failure::NotEncapsulated: error = "The pixel data is not encapsulated."; break;
      case Failure::NotInPixelData:
        error = decoder.ErrorText().empty() ? "The frame is not in the pixel data." : decoder.ErrorText();
        break;
      default: error = decoder.ErrorText().empty() ? "The frame cannot be decoded." : decoder.ErrorText(); break;
    }
    return nullptr;
  }

  auto image = std::make_shared<DecodedImage>();
  image->Columns = h.Columns;
  image->Rows = h.Rows;
  if (h.Samples == 3) {
    image->Colour = true;
    image->Rgb.resize(size_t(pixels) * 3);
    // Samples of 16 bits are shown scaled to 8.
    std::vector<uint8_t> narrow;
    const uint8_t* samples = frame;
    if (sampleBytes == 2) {
      narrow.resize(size_t(pixels) * 3);
      ORN_image::NarrowSamples(frame, narrow.size(), h.BitsStored, h.HighBit, narrow.data());
      samples = narrow.data();
    }
    if (planar == 1) {
      for (uint64_t i = 0; i < pixels; ++i)
        for (int c = 0; c < 3; ++c) image->Rgb[size_t(i * 3 + c)] = samples[size_t(c * pixels + i)];
    } else {
      std::memcpy(image->Rgb.data(), samples, size_t(pixels) * 3);
    }
    return image;
  }

  // Stored values: shifted down to bit 0, masked to the bits stored, sign extended.
  const int shift = h.HighBit + 1 - h.BitsStored;
  const uint32_t mask = h.BitsStored >= 32 ? 0xFFFFFFFFu : ((1u << h.BitsStored) - 1);
  const uint32_t signBit = 1u << (h.BitsStored - 1);
  image->Values.resize(size_t(pixels));
  int32_t lo = INT32_MAX, hi = INT32_MIN;
  for (uint64_t i = 0; i < pixels; ++i) {
    uint32_t raw = sampleBytes == 1 ? frame[size_t(i)] : uint32_t(frame[size_t(2 * i)] | (frame[size_t(2 * i + 1)] << 8));
    raw = (raw >> shift) & mask;
    int32_t v = int32_t(raw);
    if (h.Signed && (raw & signBit) != 0) v = int32_t(raw | ~mask);
    image->Values[size_t(i)] = v;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  image->StoredMinimum = lo;
  image->StoredMaximum = hi;
  // Planes in bits of the samples that hold no stored bit (the lossy decoder keeps none).
  if (h.Kind != TransferSyntaxKind::LossyJpeg)
    for (OverlayPlane plane : h.PixelDataOverlays)
      if (plane.BitPosition < int32_t(sampleBytes * 8) && (plane.BitPosition > h.HighBit || plane.BitPosition < shift)) {
        TakeBitsFromSamples(plane, frame, int(sampleBytes), h.Columns, h.Rows);
        image->Overlays.push_back(std::move(plane));
      }
  // The stored extremes of the pixels that are no padding: a second pass only for a padded
  // image whose extremes are padding.
  int32_t nativeLo = lo, nativeHi = hi;
  if (h.Padding(lo) || h.Padding(hi)) {
    nativeLo = INT32_MAX, nativeHi = INT32_MIN;
    for (int32_t v : image->Values)
      if (!h.Padding(v)) nativeLo = std::min(nativeLo, v), nativeHi = std::max(nativeHi, v);
    if (nativeLo > nativeHi) nativeLo = lo, nativeHi = hi;  // nothing but padding
  }
  const double a = ModalityValue(h, lo), b = ModalityValue(h, hi);
  image->Minimum = std::min(a, b);
  image->Maximum = std::max(a, b);
  const double na = ModalityValue(h, nativeLo), nb = ModalityValue(h, nativeHi);
  image->NativeMinimum = std::min(na, nb);
  image->NativeMaximum = std::max(na, nb);
  if (!h.ModalityLut.Empty()) {
    // A table need not be monotonic: take the extremes of what it gives.
    image->Minimum = image->Maximum = h.ModalityLut.At(image->Values.empty() ? 0 : image->Values[0]);
    bool native = false;
    for (int32_t v : image->Values) {
      const double m = h.ModalityLut.At(v);
      image->Minimum = std::min(image->Minimum, m);
      image->Maximum = std::max(image->Maximum, m);
      if (h.Padding(v)) continue;
      image->NativeMinimum = native ? std::min(image->NativeMinimum, m) : m;
      image->NativeMaximum = native ? std::max(image->NativeMaximum, m) : m;
      native = true;
    }
    if (!native) image->NativeMinimum = image->Minimum, image->NativeMaximum = image->Maximum;
  }
  return image;
}

}  // namespace ORN_engine
