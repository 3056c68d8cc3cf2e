// Re-encoding a file object into another transfer-syntax kind: the data-set factory of the
// target kind converts the whole data set, the result replaces the object's own data set and
// the meta group is brought into line (transfer syntax, group length, no stale index).
#include <stdexcept>
#include <string>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/elements/factory/MakeElement.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "dicom/io/file/TanPrivatePixelDataInfo.h"
#include "dicom/io/iod/TanDDEFactory.h"

namespace ORN_dicom {

namespace {

uint32_t UShortOf(const TanIOD& set, uint32_t tag) {
  iDDE* e = set.Find(tag);
  return e != nullptr && e->Length() >= 2 ? e->GetUShort() : 0;
}

// Added refusal. Native pixel data must hold what Rows, Columns, Samples per Pixel, Bits
// Allocated and Number of Frames describe: a converted data set that contradicts itself (one frame declared over
// three frames of pixel data, three samples over one) would be written as a valid-looking
// file that every reader decodes wrongly. Fewer bytes than declared, or a whole frame more,
// is refused with a text; a padding byte or a partial frame of trailing bytes is tolerated,
// as other readers tolerate it. Without the attributes there is nothing to check against.
std::string NativePixelDataContradiction(const TanIOD& set) {
  iDDE* pixels = set.Find(tag::PixelData);
  if (pixels == nullptr || pixels->Length() == 0xFFFFFFFFu) return "";
  const uint64_t rows = UShortOf(set, tag::Rows), columns = UShortOf(set, tag::Columns);
  const uint64_t samples = UShortOf(set, tag::SamplesPerPixel), bits = UShortOf(set, tag::BitsAllocated);
  if (rows == 0 || columns == 0 || samples == 0 || bits == 0) return "";
  uint64_t frames = 1;
  if (iDDE* n = set.Find(tag::NumberOfFrames)) {
    try {
      const long long v = std::stoll(n->GetString());
      if (v > 0) frames = static_cast<uint64_t>(v);
    } catch (...) {
    }
  }
  // 4:2:2 colour stores two luminance samples with one pair of chrominance samples.
  iDDE* photometric = set.Find(tag::PhotometricInterpretation);
  const bool subsampled = samples == 3 && photometric != nullptr && photometric->GetString().find("_422") != std::string::npos;
  const uint64_t frameBits = rows * columns * (subsampled ? 2 : samples) * bits;
  const uint64_t expected = (frames * frameBits + 7) / 8;
  const uint64_t length = pixels->Length();
  if (length < expected)
    return "The pixel data holds " + std::to_string(length) + " bytes, fewer than the " + std::to_string(expected) +
           " that Rows, Columns, Samples per Pixel, Bits Allocated and Number of Frames declare.";
  if (length - expected > 1 && (length - expected) * 8 >= frameBits)
    return "The pixel data holds " + std::to_string(length * 8 / frameBits) +
           " frames, more than Number of Frames (" + std::to_string(frames) + ") declares.";
  return "";
}
// Added refusal. Bits Allocated of an image with pixel data must be one of the values the
// standard allows (1, 8, 16, 32, 64); a converter sizing its output from another would write
// nonsense.
std::string BitsAllocatedError(const TanIOD& set) {
  if (set.Find(tag::PixelData) == nullptr) return "";
  iDDE* e = set.Find(tag::BitsAllocated);
  if (e == nullptr || e->Length() < 2) return "";
  const uint32_t bits = e->GetUShort();
  if (bits == 1 || bits == 8 || bits == 16 || bits == 32 || bits == 64) return "";
  return "Bits Allocated (" + std::to_string(bits) + ") is not 1, 8, 16, 32 or 64.";
}

// The checks of the declared image before any conversion takes room for it.
std::string DeclarationError(const TanIOD& set) {
  if (std::string bits = BitsAllocatedError(set); !bits.empty()) return bits;
  return NativePixelDataContradiction(set);
}
}  // namespace

TransferSyntaxKind TanDicomFileObject::ResolveKindFor(const TanIOD& set, TransferSyntaxKind kind) {
  if (!HasPixelDataIn(set)) return IsEncapsulatedKind(kind) ? TransferSyntaxKind::ExplicitLittle : kind;
  if (kind != TransferSyntaxKind::Lossless) return kind;
  // Lossless without a syntax of its own: lossless JPEG for grey images, RLE for the rest.
  iDDE* photometric = set.Find(tag::PhotometricInterpretation);
  return photometric != nullptr && photometric->GetString().find("MONOCHROME") != std::string::npos
             ? TransferSyntaxKind::LosslessJpeg
             : TransferSyntaxKind::Rle;
}

TransferSyntaxKind TanDicomFileObject::ResolveTargetKind(TransferSyntaxKind kind) const {
  return ResolveKindFor(FDataSet, kind);
}

void TanDicomFileObject::ReplaceDataSet(TanIOD& source) {
  FDataSet.Clear();
  while (!source.IsEmpty()) {
    iDDE* e = source.PopFront();
    if (!FDataSet.Append(e)) delete e;
  }
}

bool TanDicomFileObject::ConvertSet(TanIOD& source, TransferSyntaxKind kind, uint8_t quality, TanIOD& target) {
  TanIODFactory factory(kind, quality);
  // Guard: a kind without a data-set factory is refused with a text rather than dereferenced.
  if (factory.Get() == nullptr) {
    FLastError = "No data-set factory for transfer-syntax kind " + std::to_string(KindNumber(kind)) + ".";
    return false;
  }
  if (factory->ConvertIOD(target, source, false)) return true;
  FLastError = factory->GetLastMessage();
  // Added: a failure whose factory gave no message still says what failed; an empty text reads
  // as success to the callers that look at it.
  if (FLastError.empty())
    FLastError = "Cannot convert the data set to transfer-syntax kind " + std::to_string(KindNumber(kind)) + ".";
  return false;
}

void TanDicomFileObject::TakeConverted(TanIOD& converted, TransferSyntaxKind kind) {
  ReplaceDataSet(converted);
  if (FDataSet.GetTransferSyntaxKind() != kind) FDataSet.SetTransferSyntaxKind(kind);
  if (FMetaGroup.IsEmpty()) {
    BuildDefaultMetaGroup();
  } else {
    // The index's offsets describe the file as it was encoded before.
    TanPrivatePixelDataInfo index(*this);
    if (!index.FFrames.IsEmpty()) {
      FMetaGroup.DeleteByTag(tag::PrivateInformationCreatorUID);
      FMetaGroup.DeleteByTag(tag::PrivateInformation);
    }
    SetMetaTransferSyntax(kind);
    SetMetaGroupLength();
  }
  FKind = kind;
}

void TanDicomFileObject::SetMetaTransferSyntax(TransferSyntaxKind kind) {
  // Kinds without a syntax of their own (none, or lossless still to be resolved) write nothing.
  if (kind == TransferSyntaxKind::Unsupported || kind == TransferSyntaxKind::Lossless ||
      kind > TransferSyntaxKind::LossyJpeg)
    return;
  TanIOD probe;
  probe.SetTransferSyntaxKind(kind);
  std::string uid = probe.GetTransferSyntaxUID();
  // Lossy JPEG has three syntaxes: the data set's own is kept.
  if (kind == TransferSyntaxKind::LossyJpeg && !FDataSet.GetTransferSyntaxUID().empty())
    uid = FDataSet.GetTransferSyntaxUID();
  if (iDDE* ts = FMetaGroup.Find(tag::TransferSyntaxUID)) {
    ts->SetString(uid);
    return;
  }
  TanDDEFactory factory(TransferSyntaxKind::ExplicitLittle);
  iDDE* made = MakeElement<tag::TransferSyntaxUID>(*factory, uid);
  if (made == nullptr || !made->IsValid() || !FMetaGroup.Insert(made)) {
    delete made;
    throw std::runtime_error("Cannot make the file meta information.");
  }
}

void TanDicomFileObject::SetMetaGroupLength() {
  if (iDDE* length = FMetaGroup.Find(tag::FileMetaInformationGroupLength)) {
    // A group length read with another VR or size cannot take the value: it is made anew.
    if (length->VRText() == "UL" && length->GetLength() == 4) {
      length->SetULong(FMetaGroup.GetLength() - 12);
      return;
    }
    FMetaGroup.DeleteByTag(tag::FileMetaInformationGroupLength);
  }
  TanDDEFactory factory(TransferSyntaxKind::ExplicitLittle);
  iDDE* made = MakeElement<tag::FileMetaInformationGroupLength>(*factory, FMetaGroup.GetLength());
  if (made == nullptr || !made->IsValid() || !FMetaGroup.Insert(made)) {
    delete made;
    throw std::runtime_error("Cannot make the file meta information.");
  }
}

bool TanDicomFileObject::ConvertTo(TransferSyntaxKind kind, uint8_t quality) {
  const TransferSyntaxKind k = ResolveTargetKind(kind);
  if (k == TransferSyntaxKind::Unsupported) return false;
  // Guard: a code above LossyJpeg has no factory; refused with a text.
  if (k > TransferSyntaxKind::LossyJpeg) {
    FLastError = "Cannot convert the data set to transfer-syntax kind " + std::to_string(KindNumber(kind)) + ".";
    return false;
  }
  // Added refusal: pixel data left in the source file is not in memory; converting the rest
  // would drop it from the object.
  if (HasSourceTail()) {
    FLastError = "The pixel data is left in the source file and cannot be converted.";
    return false;
  }
  if (const std::string contradiction = DeclarationError(FDataSet); !contradiction.empty()) {
    FLastError = contradiction;
    return false;
  }
  TanIOD converted(FDataSet.Count());
  if (!ConvertSet(FDataSet, k, quality, converted)) return false;
  TakeConverted(converted, k);
  return true;
}

bool TanDicomFileObject::ChangeTransferSyntax(TransferSyntaxKind kind, uint8_t quality) {
  if (kind == TransferSyntaxKind::Unsupported || kind > TransferSyntaxKind::LossyJpeg) return false;
  const TransferSyntaxKind current = GetTransferSyntaxKind();
  // One encapsulated kind reaches another only through explicit VR little endian; when the
  // second step fails the object stays in explicit VR little endian.
  const bool direct =
      IsNativeKind(kind) || IsNativeKind(current) || (kind != TransferSyntaxKind::Lossless && current == kind);
  if (direct) return ConvertTo(kind, quality);
  return ConvertTo(TransferSyntaxKind::ExplicitLittle, quality) && ConvertTo(kind, quality);
}

}  // namespace ORN_dicom
