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
