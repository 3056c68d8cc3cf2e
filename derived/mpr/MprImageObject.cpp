/*
 * Builds one computed slice into a CT image object and saves it as a DICOM file. The slice's data
 * file gives pixels and geometry, the DICOMDIR records give the source stack and numbering, and
 * the source file gives the copied patient, study and acquisition elements. BuildMprImage checks
 * the pointers and turns every exception into false; BuildMprDataSet does the work and lets
 * exceptions out. It checks pixels, indexes and geometry first, then picks the character set,
 * because the new texts are encoded in it, then fills the data set, and saves as its last step.
 */
#include "derived/mpr/MprImageObject.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <vector>

#include "components/tagbook/TagNames.h"
#include "derived/DerivedDataSetBuilder.h"
#include "derived/mpr/SecondaryMprData.h"
#include "dicom/elements/charset/TanDicomAnsiToUnicode.h"
#include "dicom/elements/dataset/TanDDEItemValue.h"
#include "dicom/elements/header/VRCodes.h"
#include "dicom/entities/records/InstanceRecords.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanPrivateIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "dicom/modules/DecimalText.h"
#include "fileset/set/TanDicomFileSet.h"
#include "platform/core/Clock.h"
#include "platform/text/CForm.h"

namespace ORN_vistrel {

using namespace ORN_dicom;
using ORN_derived::TDataSetBuilder;

namespace {

// Only handed to ChangeTransferSyntax, which is asked for the uncompressed explicit little-endian
// form.
constexpr uint8_t kQuality = 50;
// The longest value a DICOM decimal string (DS) may have, sign, point and exponent included.
constexpr size_t kMaxDecimalLength = 16;
constexpr const char* kDefaultCharacterSet = "ISO_IR 6";

// The elements copied from the source, "or empty" ones present without value when it lacks them.
constexpr uint32_t kCopiedOrEmpty[] = {
    tag::StudyDate, tag::StudyTime, tag::AccessionNumber, tag::ReferringPhysicianName, tag::PatientName, tag::PatientID,
    tag::PatientBirthDate, tag::PatientBirthTime, tag::PatientSex, tag::OtherPatientIDs, tag::OtherPatientNames,
    tag::PatientComments, tag::ContrastBolusAgent, tag::KVP, tag::StudyInstanceUID, tag::StudyID,
    tag::PositionReferenceIndicator, tag::ImageComments,
    // Patient Position and Laterality, empty when the source has none: a CT image without them
    // is one that DICOM validation refuses (missing type 2C attributes of the series).
    tag::PatientPosition, tag::Laterality};
// CharacterSetOf scans this list and the one above for non-ASCII bytes, so an element added to
// either also takes part in the choice of the character set.
constexpr uint32_t kCopiedIfPresent[] = {tag::IssuerOfAccessionNumberSequence,
                                         tag::StudyDescription,
                                         tag::ProcedureCodeSequence,
                                         tag::InstitutionalDepartmentName,
                                         tag::AdmittingDiagnosesDescription,
                                         tag::AdmittingDiagnosesCodeSequence,
                                         tag::ReferencedPerformedProcedureStepSequence,
                                         tag::PatientSize,
                                         tag::PatientWeight,
                                         tag::AdditionalPatientHistory,
                                         tag::ContrastBolusAgentSequence,
                                         tag::ContrastBolusAdministrationRouteSequence,
                                         tag::BodyPartExamined,
                                         tag::ScanOptions,
                                         tag::AdditionalDrugSequence,
                                         tag::DataCollectionDiameter,
                                         tag::ContrastBolusRoute,
                                         tag::ContrastBolusVolume,
                                         tag::ContrastBolusStartTime,
                                         tag::ContrastBolusStopTime,
                                         tag::ContrastBolusTotalDose,
                                         tag::ContrastFlowRate,
                                         tag::ContrastFlowDuration,
                                         tag::ContrastBolusIngredient,
                                         tag::ContrastBolusIngredientConcentration,
                                         tag::ReconstructionDiameter,
                                         tag::GantryDetectorTilt,
                                         tag::TableHeight,
                                         tag::XRayTubeCurrent,
                                         tag::Exposure,
                                         tag::FilterType,
                                         tag::ConvolutionKernel,
                                         tag::PerformedProcedureStepID,
                                         tag::PerformedProcedureStepDescription,
                                         tag::PerformedProtocolCodeSequence,
                                         tag::RequestAttributesSequence,
                                         tag::CommentsOnThePerformedProcedureStep};
// Copied into the Contributing Equipment item after its Manufacturer.
constexpr uint32_t kEquipmentCopies[] = {tag::InstitutionName,       tag::InstitutionAddress,
                                         tag::StationName,           tag::InstitutionalDepartmentName,
                                         tag::OperatorsName,         tag::OperatorIdentificationSequence,
                                         tag::ManufacturerModelName, tag::DeviceSerialNumber,
                                         tag::SoftwareVersions};

// Removes blanks at both ends and nothing else; a text of blanks alone becomes empty.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A missing or blank character set counts as the default repertoire, as DICOM defines it.
bool IsDefaultCharacterSet(const std::string& characterSet) {
  const std::string t = Trimmed(characterSet);
  return t.empty() || t == kDefaultCharacterSet;
}

// The loop variable is unsigned on purpose: with a signed char, bytes from 0x80 up would be
// negative and the comparison would miss them.
bool HasNonAscii(const std::string& bytes) {
  for (unsigned char c : bytes)
    if (c > 0x7F) return true;
  return false;
}

// Without trailing zeros and a bare "."; "-0" is "0".
std::string WithoutTrailingZeros(std::string s) {
  // Both conditions protect the value. Without a point the zeros count, as in "100", and with an
  // exponent they belong to it: "1.5e+10" would turn into "1.5e+1".
  if (s.find('.') != std::string::npos && s.find_first_of("eE") == std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  // Catches small negative values that rounding has brought to zero: "-0.000" has become "-0" by
  // now.
  if (s == "-0") s = "0";
  return s;
}

// The value with as many significant digits as fit into 16 characters, starting at `digits`.
std::string GeneralFitting(double value, int digits) {
  // Gives up one significant digit per turn until the text fits. 1234567890123.456 with 15 digits
  // is "1234567890123.46", exactly 16 characters, and is taken at the first turn.
  for (; digits > 0; --digits) {
    std::string s = WithoutTrailingZeros(platform::FormatC("%.*g", digits, value));
    if (s.size() <= kMaxDecimalLength) return s;
  }
  return {};
}

struct TClock {
  std::string Today, Now;  // "yyyymmdd", "hhnnss.zzz"
};

// Date and time come from a single reading of the local clock, so they cannot fall on different
// sides of midnight. At 09:05:07 and 42 milliseconds, Now is "090507.042".
TClock ReadClock() {
  int millis = 0;
  const std::tm local = platform::LocalTimeNow(&millis);
  char date[16] = {}, time[24] = {};
  std::strftime(date, sizeof date, "%Y%m%d", &local);
  std::snprintf(time, sizeof time, "%02d%02d%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec, millis);
  return {date, time};
}

// The wide text of 8-bit text in the ANSI code page.
std::wstring FromAnsi(const char* text) {
  // The operator's name may be null; it then becomes an empty text and the performer element gets
  // no name.
  if (text == nullptr) return {};
  const std::string bytes(text);
  return ORN_string_utils::TanDicomAnsiToUnicode().ToWide(0, bytes.data(), int64_t(bytes.size()));
}

// Operator names: trimmed, every blank then a caret.
std::wstring PersonNameOf(std::wstring text) {
  const size_t first = text.find_first_not_of(L' ');
  if (first == std::wstring::npos) return {};
  text = text.substr(first, text.find_last_not_of(L' ') - first + 1);
  // Only the outer blanks are gone by now, and each inner one is replaced separately, so "A  B"
  // with two blanks becomes "A^^B". The caret is the DICOM separator of name components.
  for (wchar_t& c : text)
    if (c == L' ') c = L'^';
  return text;
}

// The character set of the new image: the PATIENT record's; when that is the default
// repertoire but copied texts hold other bytes, the source's own set (what those bytes are);
// when still the default and a new text needs more than ASCII, ISO_IR 100 or ISO_IR 192.
std::string CharacterSetOf(const TanPatientIE& patient, const TanDicomFileObject& source,
                           const std::vector<const std::wstring*>& texts) {
  // The choice is made in order of precedence, and the first rule that applies ends it. A
  // non-default set of the patient record wins without a look at the texts.
  std::string characterSet = patient.GetSpecificCharacterSet();
  if (!IsDefaultCharacterSet(characterSet)) return characterSet;
  // The source's own set matters only when it is not the default and at least one copied element
  // holds a byte above 0x7F. With pure ASCII copies the new texts alone decide below.
  if (const iDDE* own = source.FDataSet.Find(tag::SpecificCharacterSet);
      own != nullptr && !IsDefaultCharacterSet(own->GetString())) {
    for (uint32_t tag : kCopiedOrEmpty)
      if (const iDDE* e = source.FDataSet.Find(tag); e != nullptr && HasNonAscii(e->GetString())) return own->GetString();
    for (uint32_t tag : kCopiedIfPresent)
      if (const iDDE* e = source.FDataSet.Find(tag); e != nullptr && HasNonAscii(e->GetString())) return own->GetString();
  }
  // Code points up to 0xFF are the range of ISO_IR 100 (Latin-1). A text with U+00E9 therefore
  // gives ISO_IR 100, and a single U+0416 in one of the texts moves the whole image to ISO_IR 192
  // (UTF-8).
  bool latin1 = true, ascii = true;
  for (const std::wstring* text : texts)
    for (wchar_t c : *text) {
      if (uint32_t(c) > 0x7F) ascii = false;
      if (uint32_t(c) > 0xFF) latin1 = false;
    }
  if (ascii) return kDefaultCharacterSet;
  return latin1 ? "ISO_IR 100" : "ISO_IR 192";
}

// The source stack and its records; false when an index lies outside the DICOMDIR tree or the
// stack has no image.
struct TSource {
  TanPatientIE* Patient = nullptr;
  TanStudyIE* Study = nullptr;
  TanSeriesIE* Series = nullptr;
  TanPrivateIE* Stack = nullptr;
};

// Walks down patient, study, series and stack, checking each index against the count of its level
// before it is used. On false the structure may be partly filled and must not be used. The
// pointers refer to records of the file set's directory, so they are good only while that tree is
// unchanged.
bool FindSource(TanDicomFileSet& fileSet, const TMprImageInputs& in, TSource& s) {
  TanDicomDirObject* dir = fileSet.GetDicomDir();
  if (dir == nullptr || in.Patient < 0 || in.Study < 0 || in.Series < 0 || in.Stack < 0) return false;
  if (in.Patient >= int32_t(dir->Patients().Count())) return false;
  s.Patient = dir->Patients().At(in.Patient);
  if (in.Study >= int32_t(s.Patient->FStudies.Count())) return false;
  s.Study = s.Patient->FStudies.At(in.Study);
  if (in.Series >= int32_t(s.Study->FSeries.Count())) return false;
  s.Series = s.Study->FSeries.At(in.Series);
  if (in.Stack >= int32_t(s.Series->Stacks().Count())) return false;
  s.Stack = s.Series->Stacks().At(in.Stack);
  return s.Stack->GetStackImageCount() > 0;
}

// The pixel module of the slice: grey samples of 8 or 16 bits, enough bytes for every sample.
// 8-bit samples are widened to words (sign-extended when signed) and Bits Stored is at least 12,
// which every narrower value fits: a CT image holds 16-bit samples, and a CT object of 8-bit
// samples is refused by DICOM validation and by archives the new series is sent to.
struct TPixels {
  int32_t Rows = 0, Columns = 0, BitsStored = 0, Representation = 0;
  std::string Photometric;
  std::vector<uint8_t> Words;
};

// Fills the pixel description and the words from the slice's data, or returns false when the
// format is not one that can be written. On false the fields may be partly set.
bool PixelsOf(const ISecondaryMprData& data, TPixels& p) {
  const IPixelMacro& m = *data.FPixelMacro;
  p.Rows = m.GetRows();
  p.Columns = m.GetColumns();
  // Any nonzero value is taken as signed, so that the header gets one of the two values DICOM
  // allows, 0 or 1.
  p.Representation = m.GetPixelRepresentation() != 0 ? 1 : 0;
  p.Photometric = Trimmed(m.GetPhotometricInterpretation());
  const int32_t allocated = m.GetBitsAllocated();
  if (p.Rows <= 0 || p.Columns <= 0 || m.GetSamplesPerPixel() != 1) return false;
  if (p.Photometric != "MONOCHROME1" && p.Photometric != "MONOCHROME2") return false;
  if (allocated != 8 && allocated != 16) return false;
  // Computed in 64 bits, since rows times columns can exceed 32 bits. Both are known to be
  // positive here, so the casts keep their values.
  const uint64_t samples = uint64_t(p.Rows) * uint64_t(p.Columns);
  // Too few bytes refuse the slice, because the copy below reads one or two bytes for every
  // sample. Surplus bytes are accepted and ignored.
  if (uint64_t(data.FPixelData->GetSize()) < samples * uint64_t(allocated / 8)) return false;
  const uint8_t* bytes = data.FPixelData->GetData();
  p.BitsStored = m.GetBitsStored();
  // A Bits Stored outside 1 to the allocated width is replaced by the full width before the
  // minimum of 12 is applied. So 0 of 16 becomes 16, while 10 of 16 and 8 of 8 both become 12.
  if (p.BitsStored < 1 || p.BitsStored > allocated) p.BitsStored = allocated;
  if (p.BitsStored < 12) p.BitsStored = 12;
  if (allocated == 16) {
    // 16-bit samples are taken over byte for byte, with no swap: the data is little endian
    // already, as the file will be.
    p.Words.assign(bytes, bytes + samples * 2);
    return true;
  }
  p.Words.resize(samples * 2);
  for (uint64_t i = 0; i < samples; ++i) {
    // The high byte repeats the sign. Signed 0xF0 is -16 and becomes the bytes F0 FF, the word
    // 0xFFF0, again -16; unsigned 0xF0 becomes F0 00, which is 240.
    const uint8_t high = (p.Representation != 0 && bytes[i] >= 0x80) ? 0xFF : 0x00;
    p.Words[2 * i] = bytes[i];
    p.Words[2 * i + 1] = high;
  }
  return true;
}

// Every number the image carries is finite: a DS cannot hold anything else.
bool GeometryIsFinite(const ISecondaryMprData& d) {
  // Needed before any text is made, because DecimalFixed3 and DecimalGeneral answer an infinite or
  // not-a-number value with an empty string. In a position or orientation that would leave a gap
  // between two backslashes instead of failing the slice.
  const IImagePlane& plane = *d.FImagePlane;
  const double values[] = {plane.FPosition->GetX(),
                           plane.FPosition->GetY(),
                           plane.FPosition->GetZ(),
                           plane.FOrientation->FRowVector->GetX(),
                           plane.FOrientation->FRowVector->GetY(),
                           plane.FOrientation->FRowVector->GetZ(),
                           plane.FOrientation->FColumnVector->GetX(),
                           plane.FOrientation->FColumnVector->GetY(),
                           plane.FOrientation->FColumnVector->GetZ(),
                           plane.FPixelSpacing->GetRowSpacing(),
                           plane.FPixelSpacing->GetColumnSpacing(),
                           plane.GetSliceThickness(),
                           plane.GetSliceLocation(),
                           d.FWindowLevel->GetWidth(),
                           d.FWindowLevel->GetCenter()};
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// Joins the numbers with the backslash that separates DICOM values: 1, 2.5 and 0 give "1\2.5\0".
// The list must not be empty, since the last separator is removed without a check.
std::string Joined(std::initializer_list<double> values) {
  std::string text;
  for (double v : values) text += DecimalFixed3(v) + "\\";
  text.pop_back();
  return text;
}

// A new sequence of defined length holding the items `fill` appends; it goes when fill throws.
template <class Fill>
iDDE* MakeSequence(TDataSetBuilder& b, uint32_t tag, Fill&& fill) {
  // The 32-bit tag holds the group in its upper half and the element in its lower half.
  iDDE* sequence = b.Factory().MakeSequence(uint16_t(tag >> 16), uint16_t(tag), 0);
  if (sequence == nullptr) throw std::runtime_error("no sequence");
  try {
    // Until the return the sequence belongs to this function, so an exception of the filler must
    // delete it here. After that the caller has to insert it into a data set or delete it.
    fill(*sequence);
  } catch (...) {
    delete sequence;
    throw;
  }
  return sequence;
}

// A new item of defined length made by `fill`, appended to the sequence; it goes when fill throws.
template <class Fill>
void AppendItem(TDataSetBuilder& b, iDDE& sequence, Fill&& fill) {
  iDDE* item = b.Factory().MakeItem(0);
  if (item == nullptr) throw std::runtime_error("no item");
  try {
    // The item is filled before it is joined to the sequence, so a half-filled item never becomes
    // part of it and the handler can delete it without touching the sequence.
    fill(*item->GetItem());
  } catch (...) {
    delete item;
    throw;
  }
  b.Insert(*sequence.GetSequence(), item);
}

// The Source Image Sequence: consecutive positions of one image make one item; a run of two or
// more positions lists their frame numbers.
void AddSourceImages(TDataSetBuilder& b, const ISecondaryMprData& data, const TSource& s) {
  // Image is an index into the series' images. Frames holds frame numbers counted from one.
  struct TGroup {
    int32_t Image;
    std::vector<int32_t> Frames;
  };
  std::vector<TGroup> groups;
  const ISourceImageIndxes& indexes = *data.FSourceImageIndxes;
  const int32_t count = indexes.GetCount();
  for (int32_t i = 0; i < count; ++i) {
    const int32_t position = indexes.IndexAt(uint32_t(i));
    const int32_t image = s.Stack->GetStackImageIndex(position);
    // The exception abandons the whole image, since a reference list with a missing source would
    // be wrong. BuildMprImage turns it into false.
    if (position < 0 || image < 0 || image >= int32_t(s.Series->FImages.Count()))
      throw std::out_of_range("source position outside the stack");
    const int32_t frame = s.Stack->GetStackFrameNumber(position);
    // Only the last group is compared, so the order of the positions is kept and an image can
    // appear again. Positions on images 4, 4, 5, 4 give three items: 4 with two frames, then 5,
    // then 4 with one frame.
    if (groups.empty() || groups.back().Image != image) groups.push_back({image, {}});
    // The stack counts frames from zero, DICOM's Referenced Frame Number from one.
    groups.back().Frames.push_back(frame + 1);
  }
  b.Insert(MakeSequence(b, tag::SourceImageSequence, [&](iDDE& sequence) {
    for (const TGroup& g : groups) {
      const TanImageIE* record = s.Series->FImages.At(uint32_t(g.Image));
      AppendItem(b, sequence, [&](TanDDESet<iDDE>& item) {
        b.Insert(item, b.MakeText(tag::ReferencedSOPClassUID, record->GetReferencedSOPClassUID()));
        b.Insert(item, b.MakeText(tag::ReferencedSOPInstanceUID, record->GetReferencedSOPInstanceUID()));
        if (g.Frames.size() > 1) {
          std::string frames;
          for (int32_t f : g.Frames) frames += std::to_string(f) + "\\";
          frames.pop_back();
          b.Insert(item, b.MakeText(tag::ReferencedFrameNumber, frames));
        }
      });
    }
  }));
}

// An item of defined length made by `fill`, appended to a new sequence of defined length.
template <class Fill>
void AddOneItemSequence(TDataSetBuilder& b, TanDDESet<iDDE>& target, uint32_t tag, Fill&& fill) {
  b.Insert(target, MakeSequence(b, tag, [&](iDDE& sequence) { AppendItem(b, sequence, fill); }));
}

// Records the equipment that acquired the source. The new image's own Manufacturer, model and
// software version describe the creating workstation and its institution elements are emptied, so
// the source's values are kept in this item.
void AddContributingEquipment(TDataSetBuilder& b, TanIOD& set, const TanDicomFileObject& source) {
  AddOneItemSequence(b, set, tag::ContributingEquipmentSequence, [&](TanDDESet<iDDE>& item) {
    const iDDE* manufacturer = source.FDataSet.Find(tag::Manufacturer);
    // Manufacturer must have a value in this item, so a source element that is missing or empty is
    // replaced by a fixed text.
    if (manufacturer != nullptr && manufacturer->GetLength() > 0) {
      b.Insert(item, b.Factory().MakeDDEFromDDE(const_cast<iDDE*>(manufacturer)));
    } else {
      b.Insert(item, b.MakeText(tag::Manufacturer, "unknown"));
    }
    for (uint32_t tag : kEquipmentCopies)
      if (iDDE* e = source.FDataSet.Find(tag)) b.Insert(item, b.Factory().MakeDDEFromDDE(e));
    // The nested code tells readers in what role the equipment contributed: it acquired the images
    // and did not derive them.
    AddOneItemSequence(b, item, tag::PurposeOfReferenceCodeSequence, [&](TanDDESet<iDDE>& purpose) {
      b.Insert(purpose, b.MakeText(tag::CodeValue, "109101"));
      b.Insert(purpose, b.MakeText(tag::CodingSchemeDesignator, "DCM"));
      b.Insert(purpose, b.MakeText(tag::CodeMeaning, "Acquisition Equipment"));
    });
  });
}

}  // namespace

// Turns a wide text into the bytes the image's character set calls for. BuildMprDataSet calls it
// only with the set that CharacterSetOf has chosen with the same texts in view.
std::string EncodeForCharacterSet(const std::string& characterSet, const std::wstring& text) {
  const ORN_string_utils::TanDicomAnsiToUnicode converter;
  const std::string t = Trimmed(characterSet);
  std::string result;
  // The default repertoire is tried through the ANSI code page first. CharacterSetOf returns it
  // only when every new text is plain ASCII.
  if (t.empty() || t == kDefaultCharacterSet) result = converter.ToMultiByte(0, text.data(), int64_t(text.size()));
  // Reached for every other character set, and also when the ANSI conversion gave nothing for a
  // text that is not empty. An empty text stays empty.
  if (result.empty() && !text.empty()) {
    result = t.find("ISO_IR 192") != std::string::npos
                 ? converter.EncodeUtf8(text.data(), int64_t(text.size()))
                 : converter.Encode(characterSet, text.data(), int64_t(text.size()));
  }
  return result;
}

// Rounds to three decimals and drops what is not needed: 12.3456 gives "12.346", 12.5 gives "12.5"
// and -0.0004 gives "0". A value that is not finite gives an empty text.
std::string DecimalFixed3(double value) {
  if (!std::isfinite(value)) return {};
  const std::string s = WithoutTrailingZeros(platform::FormatC("%.3f", value));
  // A large value with three decimals can pass 16 characters, and decimals are then given up for
  // length: 1234567890123.456 has 17 and becomes "1234567890123.46".
  return s.size() <= kMaxDecimalLength ? s : GeneralFitting(value, 15);
}

// Used for the window values, which are not rounded to three decimals here. Negative zero is
// written as "0", as DecimalFixed3 does.
std::string DecimalGeneral(double value) {
  if (!std::isfinite(value)) return {};
  const std::string text = ndl_impl::DecimalText(value);
  return text == "-0" ? "0" : text;
}

std::string MprImageType(bool mip) { return std::string("DERIVED\\SECONDARY\\AXIAL\\") + (mip ? "MIP" : "MPR"); }

// Makes a UID that depends on the text alone, so the same text gives the same UID in every call
// and every run. A 128-bit number has at most 39 decimal digits, so with the five characters of
// the prefix the UID stays within 44 of the 64 allowed.
std::string UidFromText(const std::string& text) {
  // FNV-1a over 128 bits.
  unsigned __int128 hash = (unsigned __int128)0x6C62272E07BB0142ull << 64 | 0x62B821756295C58Dull;
  // The prime is 2 to the power of 88 plus 0x13B. Changing it or the start value would change
  // every UID made from a text, and slices made before and after would no longer share one.
  const unsigned __int128 prime = (unsigned __int128)0x0000000001000000ull << 64 | 0x000000000000013Bull;
  for (unsigned char c : text) {
    hash ^= c;
    // The product is meant to wrap at 128 bits; unsigned arithmetic makes that well defined.
    hash *= prime;
  }
  std::string digits;
  // Digits come out lowest first and are put in front. The loop runs at least once, so a hash of
  // zero gives "0" and not an empty component, and no other number starts with a zero.
  do {
    digits.insert(digits.begin(), char('0' + int(hash % 10)));
    hash /= 10;
  } while (hash != 0);
  return "2.25." + digits;
}

// The entry for callers that want a plain answer: whatever is thrown while the image is built ends
// as false. The operator's name is not checked here, because a null one is allowed.
bool BuildMprImage(TanDicomFileSet& fileSet, TanDicomFileObject& source, const TMprImageInputs& inputs) {
  if (inputs.MprDataPath == nullptr || inputs.TargetPath == nullptr || inputs.SopInstanceUid == nullptr ||
      inputs.SeriesInstanceUid == nullptr)
    return false;
  try {
    return BuildMprDataSet(fileSet, source, inputs);
  } catch (...) {
    return false;
  }
}

// Returns false for unusable input and for a failed transfer syntax, pixel information or save
// step. Errors while the sequences are made come out as exceptions, so a direct caller must be
// ready to catch them.
bool BuildMprDataSet(TanDicomFileSet& fileSet, TanDicomFileObject& source, const TMprImageInputs& in) {
  TanSecondaryMprData data;
  if (!ReadMprDataFile(data, in.MprDataPath)) return false;
  TSource s;
  if (!FindSource(fileSet, in, s)) return false;
  TPixels pixels;
  if (!PixelsOf(data, pixels) || !GeometryIsFinite(data)) return false;

  // Read once, so that the creation, acquisition and content times of the image are identical.
  const TClock clock = ReadClock();
  const std::string seriesUid = in.SeriesInstanceUid;
  // When the study already holds a series with this UID, its date, time and number are taken from
  // its record, so that the images of one series agree on them. Otherwise the series gets the
  // current time and the number after the study's highest.
  const int32_t existingIndex = s.Study->FindSeriesByUID(seriesUid);
  const TanSeriesIE* existing = existingIndex >= 0 ? s.Study->FSeries.At(uint32_t(existingIndex)) : nullptr;
  const std::string seriesDate = existing != nullptr ? Trimmed(existing->GetSeriesDate()) : clock.Today;
  // Cuts the fraction off: "090507.042" becomes "090507".
  const std::string seriesTime = existing != nullptr ? Trimmed(existing->GetSeriesTime()) : clock.Now.substr(0, 6);
  const int32_t seriesNumber = existing != nullptr ? existing->GetSeriesNumber() : s.Study->GetMaxSeriesNumber() + 1;
  // A positive number from the caller wins. Without one the image is numbered after those already
  // in the series, so with three images it becomes 4, and in a new series 1.
  const int32_t instanceNumber =
      in.InstanceNumber > 0 ? in.InstanceNumber : existing != nullptr ? int32_t(existing->FImages.Count()) + 1 : 1;

  const std::wstring performer = PersonNameOf(FromAnsi(in.OperatorName));
  // Must come before the three encodings below and must see all three texts. A text left out of
  // the list could hold characters that the chosen set cannot express.
  const std::string characterSet = CharacterSetOf(*s.Patient, source, {&in.Name, &in.Description, &performer});
  const std::string protocol = EncodeForCharacterSet(characterSet, in.Name);
  const std::string description = EncodeForCharacterSet(characterSet, in.Description);
  const std::string physician = EncodeForCharacterSet(characterSet, performer);

  const IImagePlane& plane = *data.FImagePlane;
  const IPoint3d& position = *plane.FPosition;
  const IPoint3d& row = *plane.FOrientation->FRowVector;
  const IPoint3d& column = *plane.FOrientation->FColumnVector;

  TanDicomFileObject file;
  // The builder works directly on the file's data set, so the file is declared first and outlives
  // it.
  TDataSetBuilder b(file.FDataSet);
  for (uint32_t tag : kCopiedOrEmpty) b.Copied(&source, tag);
  for (uint32_t tag : kCopiedIfPresent) b.CopiedIfPresent(source, tag);

  b.Text(tag::SpecificCharacterSet, characterSet);
  b.Text(tag::ImageType, MprImageType(in.Mip));
  b.Text(tag::InstanceCreationDate, clock.Today);
  b.Text(tag::InstanceCreationTime, clock.Now);
  b.Text(tag::SOPClassUID, kCtImageSOPClassUID);
  b.Text(tag::SOPInstanceUID, in.SopInstanceUid);
  b.Text(tag::SeriesDate, seriesDate);
  b.Text(tag::AcquisitionDate, clock.Today);
  b.Text(tag::ContentDate, clock.Today);
  b.Text(tag::SeriesTime, seriesTime);
  b.Text(tag::AcquisitionTime, clock.Now);
  b.Text(tag::ContentTime, clock.Now);
  b.Text(tag::Modality, "CT");
  b.Text(tag::Manufacturer, "Tessary");
  // Left without value here; the source's institution name and address go into the Contributing
  // Equipment item.
  b.Empty(tag::InstitutionName);
  b.Empty(tag::InstitutionAddress);
  b.Text(tag::SeriesDescription, description);
  b.Text(tag::PerformingPhysicianName, physician);
  b.Text(tag::ManufacturerModelName, "Quill");
  b.Text(tag::DerivationDescription, in.Mip ? "Maximum intensity projection" : "Multiplanar reformatting");
  // Throws when a source position does not belong to the stack, which ends the build before
  // anything is saved.
  AddSourceImages(b, data, s);
  // A thickness that three decimals turn into 0 gets no value either: a Slice Thickness of 0
  // makes the object one that DICOM validation refuses.
  std::string thickness = DecimalFixed3(plane.GetSliceThickness());
  // A thickness of 0.0004 arrives as "0" and is cleared, while 0.0006 arrives as "0.001" and is
  // kept.
  if (thickness == "0" || thickness == "-0") thickness.clear();
  b.Text(tag::SliceThickness, thickness);
  b.Text(tag::SoftwareVersions, "5.6.5");
  b.Text(tag::ProtocolName, protocol);
  AddContributingEquipment(b, file.FDataSet, source);
  b.Text(tag::SeriesInstanceUID, seriesUid);
  b.Text(tag::SeriesNumber, std::to_string(seriesNumber));
  b.Empty(tag::AcquisitionNumber);
  b.Text(tag::InstanceNumber, std::to_string(instanceNumber));
  b.Empty(tag::PatientOrientation);
  b.Text(tag::ImagePositionPatient, Joined({position.GetX(), position.GetY(), position.GetZ()}));
  // The order is fixed by DICOM: the three cosines of the row direction, then the three of the
  // column direction.
  b.Text(tag::ImageOrientationPatient,
         Joined({row.GetX(), row.GetY(), row.GetZ(), column.GetX(), column.GetY(), column.GetZ()}));
  // The slices lie in the source's patient coordinates: its frame of reference, or, when it
  // names none, one made from the source series so that every slice of it shares the same. A
  // CT object without a Frame of Reference UID is refused by DICOM validation and by archives.
  const iDDE* frame = source.FDataSet.Find(tag::FrameOfReferenceUID);
  const std::string frameUid = frame != nullptr ? Trimmed(frame->GetString()) : std::string();
  // The made UID rests on the series and study UIDs only. Anything that differs between slices,
  // such as an index or a time, must stay out of this text, or each slice would get a frame of its
  // own.
  b.Text(tag::FrameOfReferenceUID, !frameUid.empty() ? frameUid
                                        : UidFromText("frame of reference " + s.Series->GetSeriesInstanceUID() + " " +
                                                      s.Study->GetStudyInstanceUID()));
  b.Text(tag::SliceLocation, DecimalFixed3(plane.GetSliceLocation()));
  b.UShort(tag::SamplesPerPixel, 1);
  b.Text(tag::PhotometricInterpretation, pixels.Photometric);
  b.UShort(tag::Rows, uint32_t(pixels.Rows));
  b.UShort(tag::Columns, uint32_t(pixels.Columns));
  // Three decimals: the engine samples each slice at the spacing these three decimals give, so
  // the pixels stand where the header places them.
  b.Texts(tag::PixelSpacing, DecimalFixed3(plane.FPixelSpacing->GetRowSpacing()),
          DecimalFixed3(plane.FPixelSpacing->GetColumnSpacing()));
  // Fixed at 16, because PixelsOf has widened 8-bit samples to words.
  b.UShort(tag::BitsAllocated, 16);
  b.UShort(tag::BitsStored, uint32_t(pixels.BitsStored));
  // The samples sit at the low end of the word, so the highest used bit is one less than the
  // stored bits: 11 for 12.
  b.UShort(tag::HighBit, uint32_t(pixels.BitsStored - 1));
  b.UShort(tag::PixelRepresentation, uint32_t(pixels.Representation));
  b.Text(tag::WindowCenter, DecimalGeneral(data.FWindowLevel->GetCenter()));
  b.Text(tag::WindowWidth, DecimalGeneral(data.FWindowLevel->GetWidth()));
  // Slope 1 and intercept 0 leave the stored values as they are, so the window above applies to
  // them directly.
  b.Text(tag::RescaleIntercept, "0");
  b.Text(tag::RescaleSlope, "1");
  // The length is given in bytes, two for each sample, not in samples.
  b.Insert(b.Factory().MakePixelData(vr::OW, 1, uint32_t(pixels.Words.size()),
                                     static_cast<const void*>(pixels.Words.data())));
  // The data set and the file object each keep a transfer syntax kind. Both are set before the
  // steps below and must name the same one.
  file.FDataSet.SetTransferSyntaxKind(ORN_dicom::TransferSyntaxKind::ExplicitLittle);
  file.FKind = ORN_dicom::TransferSyntaxKind::ExplicitLittle;

  if (!file.ChangeTransferSyntax(ORN_dicom::TransferSyntaxKind::ExplicitLittle, kQuality)) return false;
  if (!file.BuildPrivatePixelDataInfo()) return false;
  // The target is written only after every earlier step has succeeded.
  return file.SaveToFile(in.TargetPath);
}

}  // namespace ORN_vistrel
