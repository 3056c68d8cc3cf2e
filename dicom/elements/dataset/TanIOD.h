// One information object: a data set with its transfer syntax. Its byte length is the set's.
#pragma once

#include <cstdint>
#include <string>

#include "dicom/elements/dataset/TanDDESet.h"

namespace ORN_dicom {

class TanIOD : public TanDDESet<iDDE> {
 public:
  explicit TanIOD(uint32_t room = 0) : TanDDESet<iDDE>(room, 0) {}

  // Stores the kind with the UID of its syntax (LossyJpeg: the extended-process UID); any
  // other kind (Lossless included) stores Unsupported and an empty UID.
  void SetTransferSyntax(TransferSyntaxKind kind);
  void SetTransferSyntaxKind(TransferSyntaxKind kind) { SetTransferSyntax(kind); }
  // Stores the UID as given and the kind it reads as; a UID of no kind stores Unsupported and
  // an empty UID.
  void SetTransferSyntaxUID(const std::string& uid);
  // The kind of a UID compared exactly; Unsupported for any text of no kind.
  static TransferSyntaxKind KindOfUID(const std::string& uid);

  uint32_t FWord = 0;
};

}  // namespace ORN_dicom
