// The secondary capture of printed images: for each image the engine rendered for a print job,
// one Secondary Capture file (or one per block of a run) written beside it. The object makes
// the two UIDs of the new object with a UID maker it keeps for its life, loads the header of
// the asking stack's first image for the elements copied from it, and calls the writers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "derived/mpr/DicomInstanceUid.h"
#include "derived/mpr/UniqueStringsComWrapper.h"

namespace ORN_dicom {
class TanDicomFileObject;
class TanDicomFileSet;
}  // namespace ORN_dicom

namespace ORN_image {

// The position of the asking stack: the current patient and the tile's three numbers; -1 where
// a number is not known.
struct TStackPosition {
  int32_t Patient = -1, Study = -1, Series = -1, Stack = -1;
  bool Known() const { return Patient >= 0 && Study >= 0 && Series >= 0 && Stack >= 0; }
};

// The box texts: the main window's texts of msgUIDGenerationError, msgErrorUIDCreation and
// msgErrorCaption; these are their defaults.
struct TCaptureTexts {
  std::string UidGenerationError = "UID generator was not initialized.";
  std::string UidCreationError = "UID creation error.";
  std::string ErrorCaption = "Error";
};

class TanPrintedImageCapture {
 public:
  using TUidMaker = orn_dicom_impl::dicom_instance_uid_impl<orn_com::unique_strings_ms_com_wrapper<36>>;
  // Shows an error box with the text and the caption.
  using TErrorBox = std::function<void(const std::string& text, const std::string& caption)>;

  using TTexts = TCaptureTexts;

  explicit TanPrintedImageCapture(std::string componentFile = "Uidsmith.dll");
  ~TanPrintedImageCapture();

  // True when the secondary-capture file (every file of a run) was written. The maker is made
  // on the first call; a maker that is not ready or a UID that cannot be made shows the error
  // box and writes nothing.
  bool CreateSecondaryCapture(ORN_dicom::TanDicomFileSet& fileSet, const TStackPosition& position,
                              const void* blocks, int64_t byteCount, const char* fileName,
                              const TErrorBox& errorBox, const TTexts& texts = TTexts());

  // The header of the last call's source image; null when none was loaded.
  ORN_dicom::TanDicomFileObject* SourceFile() const { return FSource.get(); }

 private:
  std::string FComponentFile;
  std::unique_ptr<TUidMaker> FUidMaker;
  std::unique_ptr<ORN_dicom::TanDicomFileObject> FSource;
};

}  // namespace ORN_image
