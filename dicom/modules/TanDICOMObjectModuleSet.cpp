/*
 * Two helpers shared by the module sets. One turns a set's reference collection into a sequence
 * element that the caller then owns, and the other lends a write callback a factory that fits the
 * data set's transfer syntax.
 */
#include "dicom/modules/TanDICOMObjectModuleSet.h"

#include "components/tagbook/TagNames.h"
#include "dicom/elements/factory/MakeElement.h"
#include "dicom/io/iod/TanDDEFactory.h"

namespace ndl_impl {

using ORN_dicom::iDDE;

iDDE* MakeReferencedImageSequence(ORN_dicom::iDDEFactory* factory,
                                  const ndl::iCOLLECTION<ndl::iIMAGE_SOP_INSTANCE_REFERENCE_MACRO>& references) {
  std::unique_ptr<iDDE> sequence(factory->MakeSequence(0x0008, 0x1140, 0));
  if (!sequence || sequence->GetSequence() == nullptr) return nullptr;
  if (!references.IsEmpty()) {
    for (uint32_t i = 0; i < references.GetCount(); ++i) {
      const auto& reference = references.At(i);
      if (reference.IsEmpty()) continue;
      const std::string classUID = reference.GetSOPClassUID();
      const std::string instanceUID = reference.GetSOPInstanceUID();
      const std::string frame = std::to_string(reference.GetFrameNumber());
      std::unique_ptr<iDDE> item(factory->MakeItem(0));
      // Leaving the loop keeps the items appended so far: if the second of three references has no
      // instance UID, the sequence holds just the first.
      if (!item || item->GetItem() == nullptr || classUID.empty() || instanceUID.empty()) break;
      // The elements stay in unique_ptrs until all that are needed exist, so an early exit frees
      // them and no half-filled item is appended.
      std::unique_ptr<iDDE> e1(ORN_dicom::MakeElement<tag::ReferencedSOPClassUID>(*factory, classUID));
      std::unique_ptr<iDDE> e2(ORN_dicom::MakeElement<tag::ReferencedSOPInstanceUID>(*factory, instanceUID));
      // Frame 0 stands for every frame: written without (0008,1160), as it is read, since
      // frame numbers count from 1 and a "0" would name a frame no image has.
      std::unique_ptr<iDDE> e3(reference.GetFrameNumber() > 0
                                   ? ORN_dicom::MakeElement<tag::ReferencedFrameNumber>(*factory, frame)
                                   : nullptr);
      if (!e1 || !e2 || (!e3 && reference.GetFrameNumber() > 0)) break;
      item->GetItem()->Append(e1.release());
      item->GetItem()->Append(e2.release());
      if (e3) item->GetItem()->Append(e3.release());
      sequence->GetSequence()->Append(item.release());
    }
  }
  if (sequence->GetSequence()->GetValueLength() == 0) return nullptr;
  return sequence.release();
}

// The facade is gone when this returns, so the callback must not keep the factory pointer. A
// runtime_error becomes false, while other exceptions, such as the out_of_range that a set's
// accessors throw, pass through to the caller.
bool WriteWithKindFactory(ndl::DataSet& dataSet, const std::function<bool(ORN_dicom::iDDEFactory*)>& write) {
  try {
    ORN_dicom::TanDDEFactory facade(dataSet.GetTransferSyntaxKind());
    if (facade.Get() == nullptr) return false;
    return write(facade.Get());
  } catch (const std::runtime_error&) {
    return false;
  }
}

}  // namespace ndl_impl
