/*
 * Each build function empties its list, appends one blank row for each record in file set order
 * and has the row's Fill copy what the grids show. Fill sends dates and times through
 * DicomDateText and DicomTimeText, which peel the value from the left and give nothing when a part
 * cannot be read, so the row's text then stays as it was. Stack rows differ from the others in
 * owning an icon bitmap, which is why they have their own assignment and clearing. The last
 * function converts between the navigator's stack order and the main window's.
 */
#include "browser/navigator/NavigatorRows.h"

#include <cstring>
#include <stdexcept>

#include "base/memory/TanCPPAllocator.h"
#include "dicom/entities/records/InstanceRecords.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanPrivateIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "fileset/dicomdir/TanDicomDirObject.h"
#include "imaging/TgbDicomIcon.h"
#include "platform/core/DateTimeFormat.h"
#include "platform/vcl/SysUtils.h"

namespace ORN_dicomdir {
namespace {

// Blanks and control characters off both ends.
std::string TrimBlanks(const std::string& text) {
  // The casts to unsigned char matter where char is signed: a byte of 128 or more would otherwise
  // be negative, compare below a blank and be cut off as padding. Text of blanks alone ends with
  // begin equal to end and gives an empty string.
  size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(begin, end - begin);
}

// Skips separators such as '.', ':' or blanks between the parts of a date or time. Text without a
// digit is erased whole, which the callers then notice by its length.
void DropLeadingNonDigits(std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] < '0' || text[i] > '9')) ++i;
  text.erase(0, i);
}

// Unreadable text gives 0. The date code refuses 0 for year, month and day, so there it doubles as
// the error value; for hours, minutes and seconds 0 is an ordinary value.
int Number(const std::string& text) { return StrToIntDef(text, 0); }

}  // namespace

// Takes four characters for the year and two each for month and day, dropping separators in
// between. "2024.03.15" gives 2024, leaves ".03.15", then "03.15", then "15". A month written with
// one digit, as in "2024.3.15", is read as "3.", which is no number, and the date is refused.
std::optional<std::string> DicomDateText(const std::string& value) {
  std::string text = TrimBlanks(value);
  if (text.size() < 4) return std::nullopt;
  const int year = Number(text.substr(0, 4));
  if (year == 0) return std::nullopt;
  text.erase(0, 4);
  DropLeadingNonDigits(text);
  if (text.size() < 2) return std::nullopt;
  const int month = Number(text.substr(0, 2));
  if (month <= 0 || month > 12) return std::nullopt;
  text.erase(0, 2);
  DropLeadingNonDigits(text);
  if (text.size() < 2) return std::nullopt;
  const int day = Number(text.substr(0, 2));
  if (day == 0) return std::nullopt;
  return platform::FormatShortDate(year, month, day);
}

// Hours and minutes are required, seconds and fraction optional. "093015.123456" gives 9, 30 and
// 15, leaves ".123456", drops the point and takes "123" as milliseconds. "0930" runs out after the
// minutes and keeps 0 for the rest, while "09" is refused because no minutes follow.
std::optional<std::string> DicomTimeText(const std::string& value) {
  std::string text = TrimBlanks(value);
  if (text.size() < 2) return std::nullopt;
  const int hour = Number(text.substr(0, 2));
  if (hour >= 25 || hour < 0) return std::nullopt;
  text.erase(0, 2);
  DropLeadingNonDigits(text);
  if (text.size() < 2) return std::nullopt;
  const int minute = Number(text.substr(0, 2));
  if (minute >= 60) return std::nullopt;
  text.erase(0, 2);
  DropLeadingNonDigits(text);
  int second = 0, milliseconds = 0;
  if (text.size() >= 2) {
    second = Number(text.substr(0, 2));
    if (second >= 60) return std::nullopt;
    text.erase(0, 2);
    DropLeadingNonDigits(text);
    // Only the first three digits of the fraction are used, as milliseconds; a shorter fraction
    // leaves 0.
    if (text.size() >= 3) milliseconds = Number(text.substr(0, 3));
  }
  return platform::FormatTime24(hour, minute, second, milliseconds);
}

// Both tests must hold, as a description alone could also occur in a series made elsewhere. The
// UID root is accepted at any position in the UID.
bool IsOwnKeyImageSeries(const ORN_dicom::TanSeriesIE& series) {
  return series.GetSeriesDescription() == ORN_dicom::TanStudyIE::kKeyImageSeriesDescription &&
         series.GetSeriesInstanceUID().find(ORN_dicom::TanStudyIE::kKeyImageSeriesUIDRoot) != std::string::npos;
}

bool IsSoundBitmap(platform::HBITMAP bitmap) {
  if (bitmap == nullptr || bitmap->Width <= 0 || bitmap->Height <= 0) return false;
  // A row takes three bytes per pixel, rounded up to a multiple of four: 5 pixels need 15 bytes
  // and so 16, 4 pixels need exactly 12. The sums are done in 64 bits so that a large width or
  // height cannot overflow before the comparison. A Stride above this minimum is accepted.
  const uint64_t rowBytes = (3ull * uint64_t(bitmap->Width) + 3) / 4 * 4;
  return bitmap->Stride >= rowBytes && uint64_t(bitmap->Bits.size()) >= uint64_t(bitmap->Stride) * uint64_t(bitmap->Height);
}

// Patient rows.

template <class C>
void TanPatientInfoObj<C>::Clear() {
  *this = TanPatientInfoObj();
}

template <class C>
void TanPatientInfoObj<C>::SetSex(const String& text) {
  // Blank text gives none; otherwise the text's first character as the record has it.
  m_Sex = TrimBlanks(text).empty() ? C(0) : C(text[0]);
}

// Text is written only on success, so a failed conversion leaves the caller's string alone.
template <class C>
bool TanPatientInfoObj<C>::FormatDate(const String& value, String& text) {
  const auto date = DicomDateText(value);
  if (!date) return false;
  text = *date;
  return true;
}

// The result of FormatDate is dropped on purpose of the row: an unreadable date keeps the former
// text, which is empty in a fresh row.
template <class C>
void TanPatientInfoObj<C>::SetBirthDate(const String& text) {
  FormatDate(text, m_BirthDate);
}

// Expects a fresh or cleared row, since an unreadable birth date does not overwrite an older one.
// BuildPatientRows meets this by appending a new row for each patient.
template <class C>
void TanPatientInfoObj<C>::Fill(int32_t index, const ORN_dicom::TanPatientIE& patient) {
  m_Index = index;
  m_StudyCount = patient.FStudies.Count();
  SetPatientName(patient.GetPatientName());
  SetPatientID(patient.GetPatientID());
  SetBirthDate(patient.GetPatientBirthDate());
  SetSex(patient.GetPatientSex());
  SetCharacterSet(patient.GetSpecificCharacterSet());
}

// Study rows.

template <class C>
void TanStudyInfoObj<C>::Clear() {
  *this = TanStudyInfoObj();
}

// The value is converted completely before text is assigned, so both may be the same string.
template <class C>
bool TanStudyInfoObj<C>::FormatDate(const String& value, String& text) {
  const auto date = DicomDateText(value);
  if (!date) return false;
  text = *date;
  return true;
}

// Follows the same rule as FormatDate: false means that text was not touched.
template <class C>
bool TanStudyInfoObj<C>::FormatTime(const String& value, String& text) {
  const auto time = DicomTimeText(value);
  if (!time) return false;
  text = *time;
  return true;
}

template <class C>
void TanStudyInfoObj<C>::SetStudyDate(const String& text) {
  FormatDate(text, m_StudyDate);
}

template <class C>
void TanStudyInfoObj<C>::SetStudyTime(const String& text) {
  FormatTime(text, m_StudyTime);
}

// Both counts are taken from the study itself: the series by their list, the stacks through
// GetStackCount. As with patients, the row should be fresh, because an unreadable date or time
// leaves the earlier text in place.
template <class C>
void TanStudyInfoObj<C>::Fill(int32_t index, const ORN_dicom::TanStudyIE& study) {
  m_Index = index;
  m_SeriesCount = study.FSeries.Count();
  m_StackCount = study.GetStackCount();
  SetStudyDate(study.GetStudyDate());
  SetStudyTime(study.GetStudyTime());
  SetModalities(study.GetModalitiesInStudy());
  SetStudyID(study.GetStudyID());
  SetAccessionNumber(study.GetAccessionNumber());
  SetStudyDescription(study.GetStudyDescription());
  SetReferringPhysician(study.GetReferringPhysicianName());
  SetCharacterSet(study.GetSpecificCharacterSet());
}

// Stack rows.

template <class C>
TanStackInfoObj<C>& TanStackInfoObj<C>::operator=(const TanStackInfoObj& other) {
  // Without this test, assigning a row to itself would clear it, icon included, before anything
  // was copied.
  if (this == &other) return *this;
  Clear();
  m_Index = other.m_Index;
  m_SeriesNumber = other.m_SeriesNumber;
  m_InstanceCount = other.m_InstanceCount;
  m_FrameCount = other.m_FrameCount;
  m_PresentationStateCount = other.m_PresentationStateCount;
  m_ProtocolName = other.m_ProtocolName;
  m_SeriesDate = other.m_SeriesDate;
  m_SeriesTime = other.m_SeriesTime;
  m_Modality = other.m_Modality;
  m_BodyPart = other.m_BodyPart;
  m_SeriesDescription = other.m_SeriesDescription;
  // Each row owns its icon, so the copy needs a bitmap of its own; sharing the handle would make
  // two destructors delete it. An unsound icon becomes null and the rest of the row is still
  // copied.
  m_Icon = CopyBitmap(other.m_Icon);
  return *this;
}

template <class C>
void TanStackInfoObj<C>::Clear() {
  platform::DeleteBitmap(m_Icon);
  // The destructor calls Clear as well, so the handle must not survive its deletion.
  m_Icon = nullptr;
  // -1 marks a number not yet filled in, as in a newly made row.
  m_Index = m_SeriesNumber = m_InstanceCount = m_FrameCount = m_PresentationStateCount = -1;
  m_ProtocolName.clear();
  m_SeriesDate.clear();
  m_SeriesTime.clear();
  m_Modality.clear();
  m_BodyPart.clear();
  m_SeriesDescription.clear();
}

template <class C>
platform::HBITMAP TanStackInfoObj<C>::CopyBitmap(platform::HBITMAP source) {
  if (!IsSoundBitmap(source)) return nullptr;
  platform::HBITMAP copy = platform::CreateDibSection24(source->Width, source->Height);
  if (copy == nullptr) return nullptr;
  const size_t rowBytes = copy->Stride;
  // Rows are copied one at a time because the source's Stride may be larger than the minimum,
  // which puts its rows at other distances than the copy's.
  for (int32_t y = 0; y < copy->Height; ++y) std::memcpy(copy->StoredRow(y), source->StoredRow(y), rowBytes);
  return copy;
}

template <class C>
bool TanStackInfoObj<C>::FormatDate(const String& value, String& text) {
  const auto date = DicomDateText(value);
  if (!date) return false;
  text = *date;
  return true;
}

template <class C>
bool TanStackInfoObj<C>::FormatTime(const String& value, String& text) {
  const auto time = DicomTimeText(value);
  if (!time) return false;
  text = *time;
  return true;
}

template <class C>
void TanStackInfoObj<C>::SetSeriesDate(const String& text) {
  FormatDate(text, m_SeriesDate);
}

template <class C>
void TanStackInfoObj<C>::SetSeriesTime(const String& text) {
  FormatTime(text, m_SeriesTime);
}

namespace {
// The Referenced File ID of the series' image at a stack entry's image index; empty when the
// index names no image, so a damaged stack still gives a row.
std::string ImageFileID(const ORN_dicom::TanSeriesIE& series, int32_t imageIndex) {
  if (imageIndex < 0 || imageIndex >= series.FImages.Count()) return std::string();
  return series.FImages.At(imageIndex)->GetReferencedFileID();
}
}  // namespace

// Fills the row from one stack and from the series that holds it. The old icon is deleted first,
// and a stack without an icon sequence leaves the handle null. The bitmap that CreateBitmap
// returns belongs to the row from then on.
template <class C>
void TanStackInfoObj<C>::Fill(int32_t index, int32_t stackIndex, const ORN_dicom::TanSeriesIE& series) {
  const ORN_dicom::TanPrivateIE* stack = series.Stacks().At(stackIndex);
  platform::DeleteBitmap(m_Icon);
  m_Icon = nullptr;
  if (ORN_dicom::iDDE* sequence = stack->GetIconImageSequence()) {
    ORN_image::TgbDisplayDicomIcon<ORN_std::TanCPPAllocator> icon(sequence);
    m_Icon = icon.CreateBitmap();
  }
  m_Index = index;
  m_SeriesNumber = series.GetSeriesNumber();
  m_FrameCount = stack->GetStackImageCount();
  m_PresentationStateCount = stack->GetPresentationRefCount();
  // The system's own key-image series shows its description where others show the protocol name,
  // and its body part stays blank.
  if (IsOwnKeyImageSeries(series)) {
    SetProtocolName(series.GetSeriesDescription());
    SetBodyPart(String());
  } else {
    SetProtocolName(series.GetProtocolName());
    SetBodyPart(series.GetBodyPartExamined());
  }
  SetSeriesDescription(series.GetSeriesDescription());
  SetModality(series.GetModality());
  SetSeriesDate(series.GetSeriesDate());
  SetSeriesTime(series.GetSeriesTime());
  // Counts the places where the file changes from one frame to the next, starting at 1 for the
  // first. Frames from files A, A, B give 2. A file that comes back later counts again, so A, B, A
  // gives 3.
  m_InstanceCount = 1;
  for (int32_t k = 1; k < m_FrameCount; ++k) {
    if (ImageFileID(series, stack->GetStackImageIndex(k - 1)) != ImageFileID(series, stack->GetStackImageIndex(k)))
      ++m_InstanceCount;
  }
}

// The member templates are defined in this source file and the header declares these instances
// extern, so a row for another character type would need its own line here.
template class TanPatientInfoObj<char>;
template class TanStudyInfoObj<char>;
template class TanStackInfoObj<char>;

void BuildPatientRows(const ORN_dicom::TanDicomDirObject& dicomDir, TPatientRows& rows) {
  rows.clear();
  const auto& patients = dicomDir.Patients();
  for (int32_t i = 0; i < patients.Count(); ++i) {
    // The row is filled where it stands in the list. A deque does not move its elements when it
    // grows at the end, so references to earlier rows stay valid.
    rows.emplace_back();
    rows.back().Fill(i, *patients.At(i));
  }
}

void BuildStudyRows(const ORN_dicom::TanPatientIE& patient, TStudyRows& rows) {
  rows.clear();
  for (int32_t i = 0; i < patient.FStudies.Count(); ++i) {
    rows.emplace_back();
    rows.back().Fill(i, *patient.FStudies.At(i));
  }
}

void BuildStackRows(const ORN_dicom::TanStudyIE& study, TStackRows& rows) {
  rows.clear();
  // The running number goes on across series, while j starts again in each. With two stacks in the
  // first series and one in the second, the last row has index 2 and stack index 0. A series
  // without stacks adds no row.
  int32_t r = -1;
  for (int32_t s = 0; s < study.FSeries.Count(); ++s) {
    const ORN_dicom::TanSeriesIE& series = *study.FSeries.At(s);
    for (int32_t j = 0; j < series.Stacks().Count(); ++j) {
      rows.emplace_back();
      rows.back().Fill(++r, j, series);
    }
  }
}

// Applying it twice returns the start: of 5 stacks, 0 becomes 4 and 4 becomes 0. A negative index,
// meaning no choice, passes through unchanged, and one past the end becomes -1.
int32_t ToMainWindowStackIndex(int32_t index, int32_t stackCount) {
  if (index < 0 || index >= stackCount) return index < 0 ? index : -1;
  return stackCount - 1 - index;
}

}  // namespace ORN_dicomdir
