/*
 * Keeps at most one File-set ID element, owned here from construction to destruction even while
 * WriteTo has lent it out. The data set must therefore let go of the element before it is
 * destroyed, or it would be deleted twice.
 */
#include "fileset/dicomdir/TanFileSetIdentification.h"

#include "components/tagbook/TagNames.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/elements/factory/MakeElement.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "dicom/io/iod/TanDDEFactory.h"

namespace ORN_dicom {

TanFileSetIdentification::TanFileSetIdentification() {
  TanDDEFactory factory(TransferSyntaxKind::ExplicitLittle);
  FFileSetID = MakeElement<tag::FileSetID>(*factory, kFileSetID);
}

TanFileSetIdentification::TanFileSetIdentification(TanDicomFileObject& file) {
  const int32_t i = file.FDataSet.IndexOf(tag::FileSetID);
  if (i >= 0) FFileSetID = file.FDataSet.Remove(static_cast<uint32_t>(i));
}

TanFileSetIdentification::~TanFileSetIdentification() { delete FFileSetID; }

void TanFileSetIdentification::WriteTo(TanDicomFileObject& file) const {
  if (FFileSetID != nullptr) file.FDataSet.Append(FFileSetID);
}

}  // namespace ORN_dicom
