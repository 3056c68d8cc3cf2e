/*
 * Draws one frame's icon through the imaging library and turns a refusal or an exception alike
 * into false.
 */
#include "fileset/stacks/StackIcon.h"

#include "base/memory/TanMSVirtualMemoryAlloc.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "dicom/elements/element/iDDE.h"
#include "imaging/TgbDicomIcon.h"

namespace ORN_dicom {

bool MakeStackIcon(TanDicomFileObject& file, int32_t width, int32_t height, int32_t frameNumber, iDDE*& out) {
  out = nullptr;
  try {
    ORN_image::TgbDisplayDicomIcon<ORN_std::TanMSVirtualMemoryAlloc> icon(&file.FDataSet);
    if (!icon.CreateIcon(width, height, frameNumber)) return false;
    if (icon.GetIconItem(&out, TransferSyntaxKind::ExplicitLittle) && out != nullptr) return true;
  } catch (...) {
  }
  // A failed attempt may have left an element in out, so it is freed before out is cleared.
  delete out;
  out = nullptr;
  return false;
}

}  // namespace ORN_dicom
