// The writers that turn screen-capture blocks into Secondary Capture Image Storage files: a
// printed image searched through the whole file set, a run of printed images of one stack, and
// a key image that joins or starts its study's key-image series.
//
// Each builds a new data set from the block (header and pixels), from the patient, study and
// series records that hold the block's source image and, for the printed images, from elements
// of the source image's own file; then it re-encodes and writes it. Every failure is the result
// false; an exception inside a writer is caught and reported the same way.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ORN_dicom {
class TanDicomFileObject;
class TanDicomFileSet;
}  // namespace ORN_dicom

namespace ORN_image {

inline constexpr const char* kSecondaryCaptureSOPClassUID = "1.2.840.10008.5.1.4.1.1.7";

// Makes one more SOP Instance UID; an empty text when that failed.
using TUidSource = std::function<std::string()>;

// One block read as it stands; its source image is searched through the whole file set (the
// first match in patient, study, series and image order). source may be null.
bool WriteSecondaryCapture(ORN_dicom::TanDicomFileSet& fileSet, const void* block, int64_t byteCount,
                           const char* fileName, const std::string& sopInstanceUid,
                           const std::string& seriesInstanceUid, ORN_dicom::TanDicomFileObject* source);

// A run of blocks back to back, each one file: the first to fileName, later ones to fileName
// + ".00", ".01", ... Their source images are searched among the images of one stack. Every
// file gets its own SOP Instance UID: the first the one handed in, later ones from moreUids
// (or, without it, the first with ".<n>" appended when that stays within 64 characters).
// True when a file was written for every block; files of earlier blocks stay after a failure.
bool WriteStackSecondaryCapture(ORN_dicom::TanDicomFileSet& fileSet, const void* blocks, int64_t byteCount,
                                int32_t patient, int32_t study, int32_t series, int32_t stack,
                                const char* fileName, const std::string& sopInstanceUid,
                                const std::string& seriesInstanceUid, ORN_dicom::TanDicomFileObject* source,
                                const TUidSource& moreUids = {});

// One block read with row reordering into the study's key-image series. *newSeries is set to 1
// when the study has no key-image series yet (and left as it was otherwise). A new series is
// written lossless; a key image that joins one takes the transfer syntax of its last image.
bool WriteKeyImageObject(ORN_dicom::TanDicomFileSet& fileSet, const void* block, int64_t byteCount,
                         int32_t patient, int32_t study, int32_t series, int32_t stack, const char* fileName,
                         const std::string& sopInstanceUid, const std::string& seriesInstanceUid,
                         uint8_t* newSeries);

// The Bits Stored that the smallest and largest sample values need (8 to 16).
int32_t BitsStoredForRange(int32_t smallest, int32_t largest, bool isSigned);
// A spacing as Pixel Spacing text: at least one and at most four decimals, "." always.
std::string SpacingText(double spacing);
// Frame numbers as one text, "1\2\5".
std::string FrameNumbersText(const std::vector<int32_t>& frames);

}  // namespace ORN_image
