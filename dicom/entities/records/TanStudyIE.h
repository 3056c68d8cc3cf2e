// The "STUDY" record: the study's attributes for the DICOMDIR and its series, visits, results,
// study components and PRIVATE records. Its series set hands every series a parent link that
// yields the study.
#pragma once

#include <cstdint>
#include <string>

#include "base/memory/HeapAllocated.h"
#include "components/tagbook/TagNames.h"
#include "dicom/entities/records/StudyLevelRecords.h"
#include "dicom/entities/records/TanDirectoryRecord.h"
#include "dicom/entities/records/TanIESet.h"
#include "dicom/entities/records/TanPrivateIE.h"
#include "dicom/entities/records/TanSeriesIE.h"

namespace ORN_dicom {

class TanDicomFileObject;

class TanStudyIE : public nalloc::HeapAllocated<TanStudyIE>, public TanDirectoryRecord {
 public:
  static constexpr const char* kKeyImageSeriesDescription = "Key Image Series";
  static constexpr const char* kKeyImageSeriesUIDRoot = "2.25.40263187551.0";

  // From a parsed file; throws std::invalid_argument "Cannot find Study Instance UID
  // (0020,000D).".
  explicit TanStudyIE(TanDicomFileObject& file);
  // Over an item read from a DICOMDIR (null: an empty item).
  explicit TanStudyIE(iDDE* item);
  ~TanStudyIE() override;

  std::string GetStudyDate() const { return GetText(tag::StudyDate); }
  void SetStudyDate(const std::string& date) { SetText(tag::StudyDate, date); }
  std::string GetStudyTime() const { return GetText(tag::StudyTime); }
  void SetStudyTime(const std::string& time) { SetText(tag::StudyTime, time); }
  std::string GetStudyDescription() const { return GetText(tag::StudyDescription); }
  std::string GetStudyInstanceUID() const { return GetText(tag::StudyInstanceUID); }
  std::string GetStudyID() const { return GetText(tag::StudyID); }
  std::string GetAccessionNumber() const { return GetText(tag::AccessionNumber); }
  std::string GetReferringPhysicianName() const { return GetText(tag::ReferringPhysicianName); }
  // "ISO_IR 6" when absent or blank.
  std::string GetSpecificCharacterSet() const;
  std::wstring GetStudyDescriptionW() const { return GetWideText(GetSpecificCharacterSet(), tag::StudyDescription); }
  std::wstring GetStudyIDW() const { return GetWideText(GetSpecificCharacterSet(), tag::StudyID); }
  std::wstring GetAccessionNumberW() const { return GetWideText(GetSpecificCharacterSet(), tag::AccessionNumber); }

  int32_t GetImageCount() const;
  int32_t GetStackCount() const;
  // The modalities of the series, each once in order of first use, joined by ",".
  std::string GetModalitiesInStudy() const;
  // The series, visit, results and study-component sets are all empty.
  bool IsEmpty() const;
  // Position of the first series described "Key Image Series" whose UID holds the system's
  // key-image root; -1 when none.
  int32_t FindKeyImageSeries() const;
  int32_t GetMaxSeriesNumber() const;
  // Position of the first series with the UID; -1 when none.
  int32_t FindSeriesByUID(const std::string& uid) const;
  // Orders the series set through the installed series work (SeriesWork.h).
  void OrganizeSeries();

  void ForEachChild(const std::function<void(TanDirectoryRecord&)>& visit) const override;

  TanIESet<TanSeriesIE> FSeries;
  TanIESet<TanVisitIE> FVisits;
  TanIESet<TanResultIE> FResults;
  TanIESet<TanStudyComponentIE> FStudyComponents;
  TanIESet<TanPrivateIE> FPrivateRecords;
};

}  // namespace ORN_dicom
