/*
 * Keeps two lookup tables beside the file set's record tree: stack references by stack key and
 * study references by patient index. The operations that replace the tree empty both tables, run
 * the base operation and then fill the tables again if the set is valid. Stack lookups and the
 * ordered study lists come from the tables, while the UID and count queries walk the tree itself.
 */
#include "hp/references/TsgDFSWrapper.h"

#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanPrivateIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "hp/references/FileTimeOrder.h"

namespace ORN_hp {

template <class F, class R>
bool TsgDFSWrapper<F, R>::AfterTreeChange(bool result) {
  // The state of the file set decides, not result: an operation that returned false but left a
  // valid tree still gets its tables.
  if (this->FValid && this->GetDicomDir() != nullptr)
    RebuildReferences();
  else
    ClearReferences();
  return result;
}

template <class F, class R>
bool TsgDFSWrapper<F, R>::OpenDicomDir(const std::string& path) {
  // Must come before the base call, which may free the records the references point to. The same
  // order holds in the operations below.
  ClearReferences();
  return AfterTreeChange(F::OpenDicomDir(path));
}

template <class F, class R>
bool TsgDFSWrapper<F, R>::OpenFromBlob(const void* address, uint32_t length) {
  ClearReferences();
  return AfterTreeChange(F::OpenFromBlob(address, length));
}

template <class F, class R>
bool TsgDFSWrapper<F, R>::BuildFromFolder(const std::string& folder, bool moveRejected) {
  ClearReferences();
  return AfterTreeChange(F::BuildFromFolder(folder, moveRejected));
}

template <class F, class R>
bool TsgDFSWrapper<F, R>::Refresh() {
  ClearReferences();
  return AfterTreeChange(F::Refresh());
}

template <class F, class R>
bool TsgDFSWrapper<F, R>::BuildStacks(bool rebuild) {
  ClearReferences();
  return AfterTreeChange(F::BuildStacks(rebuild));
}

template <class F, class R>
void TsgDFSWrapper<F, R>::Close() {
  ClearReferences();
  F::Close();
}

template <class F, class R>
void TsgDFSWrapper<F, R>::ClearReferences() {
  FStackReferences.clear();
  FStudyReferences.clear();
}

template <class F, class R>
bool TsgDFSWrapper<F, R>::RebuildReferences() {
  if (!this->FValid || this->GetDicomDir() == nullptr) return false;
  // Without this a second rebuild would append every study to its patient's list again.
  ClearReferences();
  bool anyStack = false;
  auto& patients = this->GetDicomDir()->Patients();
  for (int32_t i = 0; i < patients.Count(); ++i) {
    ORN_dicom::TanPatientIE* patient = patients.At(i);
    const std::string patientId = patient->GetStoredPatientID();
    // Makes an entry even for a patient without studies, who then has an empty list rather than
    // none.
    TStudyReferences& studies = FStudyReferences[i];
    for (int32_t j = 0; j < patient->FStudies.Count(); ++j) {
      ORN_dicom::TanStudyIE* study = patient->FStudies.At(j);
      const std::string studyUid = study->GetStudyInstanceUID();
      // j is the study's position in the tree. It is stored because the sort below changes the
      // place in the list.
      studies.push_back(
          std::make_unique<TsgStudyReference>(studyUid, j, study->GetStudyDate(), study->GetStudyTime()));
      for (int32_t k = 0; k < study->FSeries.Count(); ++k) {
        ORN_dicom::TanSeriesIE* series = study->FSeries.At(k);
        const std::string seriesUid = series->GetSeriesInstanceUID();
        auto& stacks = series->Stacks();
        for (int32_t s = 0; s < stacks.Count(); ++s) {
          ORN_dicom::TanPrivateIE* stack = stacks.At(s);
          const std::string key = stack->GetStackKey();
          // A stack without a key cannot be looked up and gets no reference, yet it still counts
          // for anyStack.
          if (key.empty()) continue;
          auto reference = std::make_unique<R>(stack);
          reference->SetSeriesInstanceUid(seriesUid);
          reference->SetStudyInstanceUid(studyUid);
          reference->SetPatientId(patientId);
          reference->SetIndexes(i, j, k, s);
          FStackReferences[key] = std::move(reference);  // the one met last stays
        }
        if (stacks.Count() > 0) anyStack = true;
      }
    }
    OrderStudiesNewestFirst(studies);
  }
  return anyStack;
}

template <class F, class R>
R* TsgDFSWrapper<F, R>::GetStackReference(std::string key) const {
  const auto found = FStackReferences.find(key);
  return found == FStackReferences.end() ? nullptr : found->second.get();
}

template <class F, class R>
const typename TsgDFSWrapper<F, R>::TStudyReferences* TsgDFSWrapper<F, R>::GetStudyReferences(
    int32_t patient) const {
  const auto found = FStudyReferences.find(patient);
  return found == FStudyReferences.end() ? nullptr : &found->second;
}

// Both arguments are positions in the tree, not places in the newest-first list, and are passed on
// without a range check here.
template <class F, class R>
std::string TsgDFSWrapper<F, R>::GetStudyInstanceUid(int32_t patient, int32_t study) const {
  if (!this->FValid || this->GetDicomDir() == nullptr) return std::string();
  return this->GetDicomDir()->Patients().At(patient)->FStudies.At(study)->GetStudyInstanceUID();
}

template <class F, class R>
int32_t TsgDFSWrapper<F, R>::GetStudyCount(int32_t patient) const {
  if (!this->FValid || this->GetDicomDir() == nullptr) return -1;
  return this->GetDicomDir()->Patients().At(patient)->FStudies.Count();
}

template class TsgDFSWrapper<ORN_dicom::TanDicomFileSet, TsgStackReference<ORN_dicom::TanPrivateIE>>;

}  // namespace ORN_hp
