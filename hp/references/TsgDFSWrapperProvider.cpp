// The file-set wrapper as the engine's data-set provider.
#include <stdexcept>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/dataset/TanTags.h"
#include "dicom/entities/records/InstanceRecords.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanPrivateIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "hp/references/ElementAnswers.h"
#include "hp/references/StudyKey.h"
#include "hp/references/TsgDFSWrapper.h"

namespace ORN_hp {

namespace ea = element_answers;
using ORN_dicom::iDDE;

namespace {


// True when the caller names no nested sequence, so that the macro itself is searched. For
// example, (0018, FFFF) answers true and (0018, 9114) false.
bool NoNestedSequence(uint16_t group, uint16_t element) {
  return group == 0x0000 || group == 0xFFFF || element == 0xFFFF;
}

}  // namespace

// Leads from a stack key to its study, series, first image and stack records. The reference holds
// positions in the tree and the stack record holds image positions within the series: indexes 0, 1
// and 2 with first image 5 give patient 0, its study 1, that study's series 2 and that series'
// image 5. out is written only at the end, so a false answer leaves it as it was.
template <class F, class R>
bool TsgDFSWrapper<F, R>::FindStackRecords(const char* stackKey, TStackRecords& out) const {
  if (stackKey == nullptr || this->GetDicomDir() == nullptr) return false;
  try {
    const R* reference = GetStackReference(stackKey);
    if (reference == nullptr || reference->GetPrivateIE() == nullptr) return false;
    ORN_dicom::TanPrivateIE* stack = reference->GetPrivateIE();
    // The next line asks for image 0 of the stack, which needs at least one image.
    if (stack->GetStackImageCount() < 1) return false;
    const int32_t first = stack->GetStackImageIndex(0);
    if (reference->GetPatientIndex() < 0 || reference->GetStudyIndex() < 0 || reference->GetSeriesIndex() < 0 ||
        first < 0)
      return false;
    ORN_dicom::TanStudyIE* study =
        this->GetDicomDir()->Patients().At(reference->GetPatientIndex())->FStudies.At(reference->GetStudyIndex());
    ORN_dicom::TanSeriesIE* series = study->FSeries.At(reference->GetSeriesIndex());
    out = {study, series, series->FImages.At(first), stack};
    return true;
  } catch (...) {
    return false;  // indexes that no longer fit the tree
  }
}

// Searches the study, then the series, then the first image, so a tag held by both study and
// series is answered from the study. Only null moves the search on. Whether the found element
// converts is decided later by the caller, with no return to the next level.
template <class F, class R>
iDDE* TsgDFSWrapper<F, R>::ResolveAttribute(const char* stackKey, uint16_t group, uint16_t element,
                                            const wchar_t* creator, std::string& characterSet) const {
  TStackRecords records;
  if (!FindStackRecords(stackKey, records)) return nullptr;
  try {
    // Noted before characterSet is written. A caller that brings its own set keeps it, and the
    // records are then not asked for theirs.
    const bool decide = characterSet.empty();
    const std::string studySet = decide ? records.study->GetSpecificCharacterSet() : std::string();
    const std::string seriesSet = decide ? records.series->GetSpecificCharacterSet() : std::string();
    iDDE* found = ea::FindElement(records.study->GetDataSet(), group, element, creator, studySet);
    bool fromStudy = found != nullptr;
    if (found == nullptr) found = ea::FindElement(records.series->GetDataSet(), group, element, creator, seriesSet);
    // An image element is looked up under the series' character set, and that set is also the one
    // reported for it.
    if (found == nullptr) found = ea::FindElement(records.image->GetDataSet(), group, element, creator, seriesSet);
    if (found != nullptr && decide) characterSet = fromStudy ? studySet : seriesSet;
    return found;
  } catch (...) {
    // A throw while reading the records counts as an absent element, so the value queries answer
    // false.
    return nullptr;
  }
}

template <class F, class R>
bool TsgDFSWrapper<F, R>::GetNumericValue(const char* stackKey, uint16_t group, uint16_t element, const char* vr,
                                          uint16_t valueNumber, double& answer, const wchar_t* creator) {
  // Starts empty so that a private creator is decoded under the record's own set. The conversion
  // to a number takes no character set.
  std::string characterSet;
  iDDE* e = ResolveAttribute(stackKey, group, element, creator, characterSet);
  return e != nullptr && ea::ConvertToNumber(*e, vr, valueNumber, answer);
}

template <class F, class R>
bool TsgDFSWrapper<F, R>::GetTextValue(const char* stackKey, uint16_t group, uint16_t element, const char* vr,
                                       uint16_t valueNumber, std::wstring& answer, const wchar_t* creator) {
  // Starts empty and comes back as the set chosen for the record that held the element, which the
  // conversion needs to decode the text.
  std::string characterSet;
  iDDE* e = ResolveAttribute(stackKey, group, element, creator, characterSet);
  return e != nullptr && ea::ConvertToText(*e, vr, valueNumber, answer, characterSet);
}

template <class F, class R>
bool TsgDFSWrapper<F, R>::GetItemNumericValue(const char* stackKey, uint16_t sequenceGroup, uint16_t sequenceElement,
                                              const wchar_t* sequenceCreator, uint16_t group, uint16_t element,
                                              const char* vr, uint16_t valueNumber, double& answer,
                                              const wchar_t* creator) {
  // Filled along with the sequence, then used to decode private creators inside its items,
  // whatever set an item might name itself.
  std::string characterSet;
  iDDE* sequence = ResolveAttribute(stackKey, sequenceGroup, sequenceElement, sequenceCreator, characterSet);
  return sequence != nullptr &&
         ea::FindInItemsNumeric(*sequence, group, element, creator, vr, valueNumber, answer, characterSet);
}

template <class F, class R>
bool TsgDFSWrapper<F, R>::GetItemTextValue(const char* stackKey, uint16_t sequenceGroup, uint16_t sequenceElement,
                                           const wchar_t* sequenceCreator, uint16_t group, uint16_t element,
                                           const char* vr, uint16_t valueNumber, std::wstring& answer,
                                           const wchar_t* creator) {
  std::string characterSet;
  iDDE* sequence = ResolveAttribute(stackKey, sequenceGroup, sequenceElement, sequenceCreator, characterSet);
  return sequence != nullptr &&
         ea::FindInItemsText(*sequence, group, element, creator, vr, valueNumber, answer, characterSet);
}

// Takes the groups sequence from the stack's first image, picks one item and looks the macro up
// there. Null stands for a missing stack, sequence or macro; a frame without an item throws
// instead.
template <class F, class R>
iDDE* TsgDFSWrapper<F, R>::FindFunctionalGroupMacro(const char* stackKey, uint16_t macroGroup, uint16_t macroElement,
                                                    const wchar_t* macroCreator, uint32_t groupsTag,
                                                    std::string& characterSet) const {
  TStackRecords records;
  if (!FindStackRecords(stackKey, records)) return nullptr;
  // Written even when no macro is found, so a set chosen in the shared attempt is kept for the
  // per-frame attempt that follows.
  if (characterSet.empty()) characterSet = records.series->GetSpecificCharacterSet();
  auto* groups = ea::SequenceOf(records.image->GetDataSet().Find(groupsTag));
  if (groups == nullptr) return nullptr;
  const ORN_dicom::TanItems items(*groups);
  if (items.IsEmpty()) return nullptr;
  // Frame numbers of a stack count from 0; a single-frame image has none below 0 either.
  const int32_t frame = records.stack->GetStackFrameNumber(0);
  // Applies to the shared groups too, although their position does not depend on the frame.
  if (frame < 0) return nullptr;
  // The shared sequence has one item for all frames, hence position 0. In the per-frame sequence
  // the stack's first frame chooses: frame 4 takes position 4, the fifth item.
  const uint32_t position = groupsTag == tag::SharedFunctionalGroupsSequence ? 0u : static_cast<uint32_t>(frame);
  // A frame beyond the per-frame items leaves the operation, as the item list's own range
  // check would; the engine's callback object answers it as an unexpected failure.
  if (position >= items.Count()) throw std::out_of_range("vector");
  ORN_dicom::TanDDEItemValue* item = items.Item(position);
  return item != nullptr ? ea::FindElement(*item, macroGroup, macroElement, macroCreator, characterSet) : nullptr;
}

// Finds the macro, steps into a nested sequence if one is named, and hands the resulting sequence
// to find, which does the conversion. Numbers and texts share this path and differ only in find.
template <class F, class R>
template <class A, class Find>
bool TsgDFSWrapper<F, R>::FindInFunctionalGroup(const char* stackKey, uint16_t macroGroup, uint16_t macroElement,
                                                const wchar_t* macroCreator, uint16_t nestedGroup,
                                                uint16_t nestedElement, const wchar_t* nestedCreator,
                                                Find find) const {
  std::string characterSet;
  iDDE* macro = FindFunctionalGroupMacro(stackKey, macroGroup, macroElement, macroCreator,
                                         tag::SharedFunctionalGroupsSequence, characterSet);
  // The per-frame groups are tried only when the shared ones lack the macro. A shared macro that
  // is present but has no items ends the search with false. Only this second attempt can throw for
  // a frame out of range, since position 0 exists in any sequence that is not empty.
  if (macro == nullptr)
    macro = FindFunctionalGroupMacro(stackKey, macroGroup, macroElement, macroCreator,
                                     tag::PerFrameFunctionalGroupsSequence, characterSet);
  auto* items = ea::SequenceOf(macro);
  if (items == nullptr || ORN_dicom::TanItems(*items).IsEmpty()) return false;
  if (NoNestedSequence(nestedGroup, nestedElement)) return find(*macro, characterSet);
  // The nested sequence is sought in the macro's first item alone, whereas find may go through
  // several items of the sequence it receives.
  ORN_dicom::TanDDEItemValue* first = ORN_dicom::TanItems(*items).Item(0);
  iDDE* nested = first != nullptr
                     ? ea::FindElement(*first, nestedGroup, nestedElement, nestedCreator, characterSet)
                     : nullptr;
  return nested != nullptr && find(*nested, characterSet);
}

template <class F, class R>
bool TsgDFSWrapper<F, R>::GetFunctionalGroupNumericValue(const char* stackKey, uint16_t macroGroup,
                                                         uint16_t macroElement, const wchar_t* macroCreator,
                                                         uint16_t nestedGroup, uint16_t nestedElement,
                                                         const wchar_t* nestedCreator, uint16_t group,
                                                         uint16_t element, const char* vr, uint16_t valueNumber,
                                                         double& answer, const wchar_t* creator) {
  // Capturing by reference holds because find is called before this method returns and is not
  // kept. The answer is written straight into the caller's variable.
  return FindInFunctionalGroup<double>(
      stackKey, macroGroup, macroElement, macroCreator, nestedGroup, nestedElement, nestedCreator,
      [&](iDDE& sequence, const std::string& characterSet) {
        return ea::FindInItemsNumeric(sequence, group, element, creator, vr, valueNumber, answer, characterSet);
      });
}

template <class F, class R>
bool TsgDFSWrapper<F, R>::GetFunctionalGroupTextValue(const char* stackKey, uint16_t macroGroup,
                                                      uint16_t macroElement, const wchar_t* macroCreator,
                                                      uint16_t nestedGroup, uint16_t nestedElement,
                                                      const wchar_t* nestedCreator, uint16_t group,
                                                      uint16_t element, const char* vr, uint16_t valueNumber,
                                                      std::wstring& answer, const wchar_t* creator) {
  // The character set given to the lambda is the one settled while finding the macro, and here it
  // decodes the text as well as the creators.
  return FindInFunctionalGroup<std::wstring>(
      stackKey, macroGroup, macroElement, macroCreator, nestedGroup, nestedElement, nestedCreator,
      [&](iDDE& sequence, const std::string& characterSet) {
        return ea::FindInItemsText(sequence, group, element, creator, vr, valueNumber, answer, characterSet);
      });
}

// Goes by the reference's indexes without FindStackRecords, so a stack without images still gets
// the modality of its series.
template <class F, class R>
bool TsgDFSWrapper<F, R>::GetStackModality(const char* stackKey, std::string& answer) {
  if (stackKey == nullptr || this->GetDicomDir() == nullptr) return false;
  // Indexes that no longer fit the tree throw out of here; the engine's callback answers them.
  const R* reference = GetStackReference(stackKey);
  if (reference == nullptr || reference->GetPrivateIE() == nullptr) return false;
  answer = this->GetDicomDir()
               ->Patients()
               .At(reference->GetPatientIndex())
               ->FStudies.At(reference->GetStudyIndex())
               ->FSeries.At(reference->GetSeriesIndex())
               ->GetModality();
  // Says that the series was reached, whatever text it gave.
  return true;
}

template <class F, class R>
bool TsgDFSWrapper<F, R>::GetStackLaterality(const char* stackKey, char* answer) {
  if (answer == nullptr) return false;
  // The series' laterality, else the stack's first image's. Nothing found leaves the caller's
  // character, which then gives the answer (callers start it as NUL). Indexes that no longer
  // fit the tree throw out of here, as in GetStackModality.
  const R* reference = stackKey != nullptr && this->GetDicomDir() != nullptr ? GetStackReference(stackKey) : nullptr;
  if (reference != nullptr && reference->GetPrivateIE() != nullptr) {
    ORN_dicom::TanSeriesIE* series = this->GetDicomDir()
                                         ->Patients()
                                         .At(reference->GetPatientIndex())
                                         ->FStudies.At(reference->GetStudyIndex())
                                         ->FSeries.At(reference->GetSeriesIndex());
    std::string laterality = series->GetLaterality();
    // The image is asked only when the series gives an empty text, so a series value wins over a
    // differing image value.
    if (laterality.empty())
      laterality = series->FImages.At(reference->GetPrivateIE()->GetStackImageIndex(0))->GetImageLaterality();
    if (!laterality.empty()) *answer = laterality[0];
  }
  // With both texts empty, a character that started as NUL answers false and one that started as
  // 'L' answers true.
  return *answer != '\0';
}

// True means the stack is known, even if its count is 0. On false, count keeps its old value.
template <class F, class R>
bool TsgDFSWrapper<F, R>::GetStackImageCount(const char* stackKey, int32_t* count) {
  if (stackKey == nullptr || count == nullptr) return false;
  const R* reference = GetStackReference(stackKey);
  if (reference == nullptr || reference->GetPrivateIE() == nullptr) return false;
  *count = reference->GetPrivateIE()->GetStackImageCount();
  return true;
}

// Appends the stack keys of a study, trying patients from the key's index upward until one adds a
// key. "1-1.2.3" tries patients 1, 2 and so on but not 0; a bare UID starts at 0.
template <class F, class R>
bool TsgDFSWrapper<F, R>::GetStudyStackKeys(const char* studyKey, std::vector<std::string>& list) {
  // The result tells whether list holds anything, so entries the caller brought along give true
  // even when the key is empty.
  if (!this->FValid || this->GetDicomDir() == nullptr || studyKey == nullptr || *studyKey == '\0')
    return !list.empty();
  const std::string key(studyKey);
  const std::string uid = UidOfStudyKey(key);
  const int32_t patients = this->GetDicomDir()->Patients().Count();
  // The index text ends before the first hyphen, so it cannot carry a minus sign. An index at or
  // beyond the patient count skips the loop.
  for (int32_t p = PatientIndexOfStudyKey(key); p < patients; ++p) {
    const TStudyReferences* studies = GetStudyReferences(p);
    if (studies == nullptr) continue;
    for (const auto& study : *studies) {
      if (study == nullptr || study->GetStudyInstanceUid() != uid) continue;
      // list may already hold entries, so growth, not content, shows whether this patient's study
      // gave any keys.
      const std::size_t before = list.size();
      GetStackKeysOfStudy(p, uid, list);
      if (list.size() > before) return true;
      break;  // the first study of the UID only; go on with the next patient
    }
  }
  return !list.empty();
}

// An explicit instantiation covers the members whose bodies are visible at this point, so the
// provider methods defined above need one here.
template class TsgDFSWrapper<ORN_dicom::TanDicomFileSet, TsgStackReference<ORN_dicom::TanPrivateIE>>;

}  // namespace ORN_hp
