// The derived CT image of one secondary MPR slice: the slice's data file turned into a CT Image
// Storage file of a new series, with the patient, study and equipment context of the first
// image of the source stack and the source positions as its Source Image Sequence.
//
// The file is always one a CT reader accepts: 16-bit samples (8-bit slices are widened), a
// Frame of Reference UID (made from the source series when the source has none), decimal
// strings of at most 16 characters, and texts whose bytes are those of the Specific Character
// Set it names (the default repertoire gives way to ISO_IR 100 or ISO_IR 192 when a text needs
// more than ASCII).
#pragma once

#include <cstdint>
#include <string>

namespace ORN_dicom {
class TanDicomFileObject;
class TanDicomFileSet;
}  // namespace ORN_dicom

namespace ORN_vistrel {

inline constexpr const char* kCtImageSOPClassUID = "1.2.840.10008.5.1.4.1.1.2";

struct TMprImageInputs {
  int32_t Patient = -1, Study = -1, Series = -1, Stack = -1;  // the source stack in the DICOMDIR tree
  const char* MprDataPath = nullptr;
  const char* TargetPath = nullptr;
  const char* SopInstanceUid = nullptr;
  const char* SeriesInstanceUid = nullptr;
  const char* OperatorName = nullptr;  // [USER] RealName in the ANSI code page; may be null or empty
  std::wstring Name;                   // becomes Protocol Name
  std::wstring Description;            // becomes Series Description
  bool Mip = false;                    // the window shows a maximum rather than an average projection
  // Above 0: the slice's Instance Number as given (a creation run numbers its slices); else the
  // number of images the series already holds in the file set plus 1.
  int32_t InstanceNumber = 0;
};

// False when a path or UID is missing; otherwise BuildMprDataSet, false when it throws.
bool BuildMprImage(ORN_dicom::TanDicomFileSet& fileSet, ORN_dicom::TanDicomFileObject& source,
                   const TMprImageInputs& inputs);
// Reads the slice, checks the source stack, builds the data set and writes it to the target.
bool BuildMprDataSet(ORN_dicom::TanDicomFileSet& fileSet, ORN_dicom::TanDicomFileObject& source,
                     const TMprImageInputs& inputs);

// Wide text as the bytes of a Specific Character Set value: the ANSI code page for the default
// repertoire, UTF-8 for ISO_IR 192, otherwise the code page of the defined term.
std::string EncodeForCharacterSet(const std::string& characterSet, const std::wstring& text);

// Decimal strings, "." whatever the locale, never longer than 16 characters (a value that does
// not fit loses precision). Fixed: at most three decimals, no trailing zeros (1.23456 -> 1.235,
// 2.0 -> 2). General: the most significant digits (up to 15) that fit. Empty for a value that
// is not finite.
std::string DecimalFixed3(double value);
std::string DecimalGeneral(double value);

// Image Type of a slice: "DERIVED\SECONDARY\AXIAL\" and "MIP" for a maximum intensity
// projection, else "MPR".
std::string MprImageType(bool mip);

// A UID for a value that is not unique by itself (the source series' own UID): "2.25." and the
// decimal of a 128-bit hash of the text, so that every slice made from one source gets the same.
std::string UidFromText(const std::string& text);

}  // namespace ORN_vistrel
