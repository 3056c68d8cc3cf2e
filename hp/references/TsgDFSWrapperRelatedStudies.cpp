// The related-study search of the file-set wrapper.
#include <cstdlib>

#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanPrivateIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "hp/datetime/TsgDateTimeBuilder.h"
#include "hp/datetime/TsgDateTimeMath.h"
#include "hp/references/FileTimeOrder.h"
#include "hp/references/StudyKey.h"
#include "hp/references/TsgDFSWrapper.h"

namespace ORN_hp {

namespace {

using TShift = bool (TsgDateTimeMath::*)(bool, int32_t, platform::FileTime&, char) const;

TShift ShiftOfKind(uint32_t kind) {
  static const TShift shifts[] = {&TsgDateTimeMath::ShiftSeconds, &TsgDateTimeMath::ShiftMinutes,
                                  &TsgDateTimeMath::ShiftHours,   &TsgDateTimeMath::ShiftDays,
                                  &TsgDateTimeMath::ShiftWeeks,   &TsgDateTimeMath::ShiftMonths,
                                  &TsgDateTimeMath::ShiftYears};
  return shifts[kind - 1];
}

}  // namespace

template <class F, class R>
bool TsgDFSWrapper<F, R>::GetRelatedStudies(const char* key, int32_t first, int32_t second, uint32_t kind,
                                            std::vector<std::string>& list) {
  if (first != 0 || (second != 0 && kind != 0)) {
    if (kind >= 1 && kind <= 7) return GetRelatedStudiesByUnit(key, first, second, kind, list);
    return GetRelatedStudiesByPosition(key, first, second, list);
  }
  if (key == nullptr || *key == '\0') return false;
  // The study itself: the key as given, with its patient prefix (the stack-key look-up of a
  // study reads that form as well as a bare UID).
  list.push_back(key);
  return true;
}

template <class F, class R>
bool TsgDFSWrapper<F, R>::FindStudy(const char* key, int32_t& patient, int32_t& position) const {
  if (key == nullptr || *key == '\0' || this->GetDicomDir() == nullptr) return false;
  const std::string text(key);
  const int32_t start = PatientIndexOfStudyKey(text);
  const std::string uid = UidOfStudyKey(text);
  const int32_t patients = this->GetDicomDir()->Patients().Count();
  for (int32_t p = start; p < patients; ++p) {
    const TStudyReferences* studies = GetStudyReferences(p);
    if (studies == nullptr) continue;
    for (std::size_t i = 0; i < studies->size(); ++i) {
      const TsgStudyReference* study = (*studies)[i].get();
      if (study != nullptr && study->GetStudyInstanceUid() == uid) {
        patient = p;
        position = static_cast<int32_t>(i);
        return true;
      }
    }
  }
  return false;
}

template <class F, class R>
bool TsgDFSWrapper<F, R>::BuildStudyTime(int32_t patient, int32_t studyIndex, platform::FileTime& out) const {
  const ORN_dicom::TanStudyIE* study = this->GetDicomDir()->Patients().At(patient)->FStudies.At(studyIndex);
  return TsgDateTimeBuilder().Build(study->GetStudyDate(), study->GetStudyTime(), out);
}

template <class F, class R>
bool TsgDFSWrapper<F, R>::GetRelatedStudiesByUnit(const char* key, int32_t first, int32_t second, uint32_t kind,
                                                  std::vector<std::string>& list) {
  int32_t patient = 0, position = 0;
  if (!FindStudy(key, patient, position)) return !list.empty();
  const TStudyReferences& studies = *GetStudyReferences(patient);
  platform::FileTime given;
  if (!BuildStudyTime(patient, studies[position]->GetStudyIndex(), given)) return !list.empty();
  const TsgStudyReference* oldest = studies.back().get();
  if (first == -1 && second == -1) {
    list.push_back(oldest->GetStudyInstanceUid());
    return true;
  }
  const TsgDateTimeMath math(given);
  const TShift shift = ShiftOfKind(kind);
  platform::FileTime upper = given;
  // A window that ends before the first representable time holds nothing.
  if (first != 0 && !(math.*shift)(false, first, upper, '<')) return !list.empty();
  platform::FileTime lower{0};  // no lower bound where none can be built
  if (second == -1) {
    if (!BuildStudyTime(patient, oldest->GetStudyIndex(), lower)) lower.ticks = 0;
  } else {
    // In 64 bits: first + second - 1 overflows 32 bits for large offsets.
    const int64_t back = second != 0 ? int64_t{first} + second - 1 : first;
    platform::FileTime shifted;
    if (back >= INT32_MIN && back <= INT32_MAX && (math.*shift)(false, static_cast<int32_t>(back), shifted, '>'))
      lower = shifted;
  }
  for (std::size_t i = static_cast<std::size_t>(position); i < studies.size(); ++i) {
    const TsgStudyReference* study = studies[i].get();
    // A study without a date has no time to compare: its date-time field was never written,
    // and taken for a time it fell into windows it has nothing to do with.
    if (study == nullptr || !study->IsDated()) continue;
    if (FileTimeGreaterEqual(study->GetStudyDateTime(), &lower) && FileTimeLessEqual(study->GetStudyDateTime(), &upper)) {
      list.push_back(study->GetStudyInstanceUid());
      if (second == 0) break;
    }
  }
  return !list.empty();
}

template <class F, class R>
bool TsgDFSWrapper<F, R>::GetRelatedStudiesByPosition(const char* key, int32_t first, int32_t second,
                                                      std::vector<std::string>& list) {
  int32_t patient = 0, position = 0;
  if (!this->FValid || !FindStudy(key, patient, position)) return !list.empty();
  const TStudyReferences& studies = *GetStudyReferences(patient);
  // Positions in unsigned 32-bit arithmetic (wrapping, never overflowing): a negative position
  // reads as one beyond the oldest study, so a negative reach runs down to the oldest.
  const uint32_t count = static_cast<uint32_t>(studies.size());
  const uint32_t reach = static_cast<uint32_t>(second) + (first == 0 ? 1u : 0u);
  uint32_t start = static_cast<uint32_t>(position) + static_cast<uint32_t>(first);
  uint32_t end = start + reach - 1u;
  if (first == -1 && start >= count)
    start = end = count - 1u;  // one newer than the newest study wraps round to the oldest
  else if (end >= count && start < count)
    end = count - 1u;  // cut at the oldest
  if (start >= count || end >= count || start > end) return !list.empty();
  for (uint32_t i = start; i <= end; ++i)
    if (studies[i]) list.push_back(studies[i]->GetStudyInstanceUid());
  return !list.empty();
}

template <class F, class R>
bool TsgDFSWrapper<F, R>::GetStackKeysOfStudy(int32_t patient, const std::string& uid,
                                              std::vector<std::string>& list) const {
  const ORN_dicom::TanPatientIE* record = this->GetDicomDir()->Patients().At(patient);
  for (int32_t j = 0; j < record->FStudies.Count(); ++j) {
    const ORN_dicom::TanStudyIE* study = record->FStudies.At(j);
    if (study->GetStudyInstanceUID() != uid) continue;
    for (int32_t k = 0; k < study->FSeries.Count(); ++k) {
      const auto& stacks = study->FSeries.At(k)->Stacks();
      for (int32_t s = 0; s < stacks.Count(); ++s) list.push_back(stacks.At(s)->GetStackKey());
    }
    break;
  }
  return !list.empty();
}

template class TsgDFSWrapper<ORN_dicom::TanDicomFileSet, TsgStackReference<ORN_dicom::TanPrivateIE>>;

}  // namespace ORN_hp
