// The key-image operations on the open file set: a key image made from an engine's capture
// block into a transient file of the run's folder and added to the study's key-image series;
// a transient key image taken back (the later ones renumbered); the keys of a stack's image;
// and the marking of transient files for saving or as discarded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "derived/capture/PrintedImageCapture.h"

namespace ORN_dicom {
class TanDicomFileSet;
class TanDirectoryRecord;
}  // namespace ORN_dicom

namespace ORN_key_images {

enum class TKeyImageError { None, UidGeneration, TempFolder, UidCreation, Saving };

class TanKeyImageStore {
 public:
  using TUidMaker = ORN_image::TanPrintedImageCapture::TUidMaker;

  explicit TanKeyImageStore(std::string componentFile = "Uidsmith.dll");
  ~TanKeyImageStore();

  // Writes the block as a key image into a new file of `folder`, adds it to the file set and
  // makes it transient. `newSeries` becomes 1 when the study had no key-image series;
  // `position` receives the number of the study's stacks before that series. `uidError` gets
  // the UID maker's error text with UidGeneration; `path` the file written.
  TKeyImageError Create(ORN_dicom::TanDicomFileSet& fileSet, const ORN_image::TStackPosition& at, const void* block,
                        int64_t byteCount, const std::string& folder, uint8_t& newSeries, int32_t& position,
                        std::string* uidError = nullptr, std::string* path = nullptr);

  // Removes the transient key image of that SOP Instance UID (its record and its file); the
  // transient key images after it in its series are renumbered. False when it is not found, is
  // no transient key image (nothing is changed), its file cannot be deleted (the record comes
  // back) or a renumbering fails.
  static bool Remove(ORN_dicom::TanDicomFileSet& fileSet, const std::string& sopInstanceUid);

  // Referenced SOP Instance UID in File and the image's path for the image at `index` of the
  // stack; false when either is empty or a number lies outside the set.
  static bool GetStackImageKeys(ORN_dicom::TanDicomFileSet& fileSet, int32_t patient, int32_t study,
                                int32_t series, int32_t stack, int32_t index, std::string& uid, std::string& path);

  // Marks the transient key images of the stack for saving; the number marked.
  static int MarkStackForSaving(ORN_dicom::TanDicomFileSet& fileSet, int32_t patient, int32_t study,
                                int32_t series, int32_t stack);
  // The same for every transient "*.ornkitmp" of a folder and its subfolders.
  static int MarkFolderForSaving(const std::string& folder);
  // Marks every transient "*.ornkitmp" directly in the folder discarded; the number marked.
  static int DiscardTransient(const std::string& folder);

  // The path of an image record's file: below the file set's folder, or the run's own
  // key-image file, which the file set names by its full path.
  static std::string ImagePath(const ORN_dicom::TanDicomFileSet& fileSet, const ORN_dicom::TanDirectoryRecord& image);

 private:
  std::string FComponentFile;
  std::unique_ptr<TUidMaker> FUidMaker;
};

}  // namespace ORN_key_images
