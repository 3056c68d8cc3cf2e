/*
 * Maps transfer syntax kinds to UIDs and back, and keeps FKind and FTransferSyntaxUID as a pair:
 * both name a known syntax, or they are Unsupported and an empty string. The setters touch these
 * two fields alone, so elements already in the set are not converted.
 */
#include "dicom/elements/dataset/TanIOD.h"

namespace ORN_dicom {

void TanIOD::SetTransferSyntax(TransferSyntaxKind kind) {
  const char* uid = nullptr;
  switch (kind) {
    case TransferSyntaxKind::ImplicitLittle: uid = "1.2.840.10008.1.2"; break;
    case TransferSyntaxKind::ExplicitLittle: uid = "1.2.840.10008.1.2.1"; break;
    case TransferSyntaxKind::ExplicitBig: uid = "1.2.840.10008.1.2.2"; break;
    case TransferSyntaxKind::LosslessJpeg: uid = "1.2.840.10008.1.2.4.70"; break;
    case TransferSyntaxKind::Rle: uid = "1.2.840.10008.1.2.5"; break;
    case TransferSyntaxKind::LossyJpeg: uid = "1.2.840.10008.1.2.4.51"; break;
    default: break;
  }
  // A null uid marks a kind the switch does not list, so the kind passed in is dropped along with
  // the UID.
  FKind = uid != nullptr ? kind : TransferSyntaxKind::Unsupported;
  FTransferSyntaxUID = uid != nullptr ? uid : "";
}

TransferSyntaxKind TanIOD::KindOfUID(const std::string& uid) {
  if (uid == "1.2.840.10008.1.2") return TransferSyntaxKind::ImplicitLittle;
  if (uid == "1.2.840.10008.1.2.1") return TransferSyntaxKind::ExplicitLittle;
  if (uid == "1.2.840.10008.1.2.2") return TransferSyntaxKind::ExplicitBig;
  if (uid == "1.2.840.10008.1.2.4.70") return TransferSyntaxKind::LosslessJpeg;
  if (uid == "1.2.840.10008.1.2.5") return TransferSyntaxKind::Rle;
  // Three UIDs share one kind, so the kind alone does not give the UID back:
  // "1.2.840.10008.1.2.4.50" reads as LossyJpeg, for which SetTransferSyntax() stores the UID
  // ending in .51.
  if (uid == "1.2.840.10008.1.2.4.51" || uid == "1.2.840.10008.1.2.4.50" || uid == "1.2.840.10008.1.2.4.55")
    return TransferSyntaxKind::LossyJpeg;
  return TransferSyntaxKind::Unsupported;
}

void TanIOD::SetTransferSyntaxUID(const std::string& uid) {
  FKind = KindOfUID(uid);
  FTransferSyntaxUID = FKind != TransferSyntaxKind::Unsupported ? uid : "";
}

}  // namespace ORN_dicom
