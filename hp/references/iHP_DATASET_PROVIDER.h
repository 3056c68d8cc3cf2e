// What the hanging-protocol engine may ask about the file set: values of a stack's attributes
// (directly, in the items of a sequence, in the functional groups of an enhanced image), the
// modality, laterality and image count of a stack, the related studies of a study and the
// stacks of a study. A stack is named by its stack key, a study by its study key (StudyKey.h).
//
// Argument forms: an odd group is a private group found through the private creator that
// follows it (a null or empty creator finds nothing); the VR is two characters; the value
// number counts from 1 (0 answers false). An answer is written only when the operation
// answers true.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ORN_hp {

class iHP_DATASET_PROVIDER {
 public:
  virtual bool GetNumericValue(const char* stackKey, uint16_t group, uint16_t element, const char* vr,
                               uint16_t valueNumber, double& answer, const wchar_t* creator) = 0;
  virtual bool GetTextValue(const char* stackKey, uint16_t group, uint16_t element, const char* vr,
                            uint16_t valueNumber, std::wstring& answer, const wchar_t* creator) = 0;
  // The engine's first definition interface: never answered.
  virtual bool GetItemNumericValueV1(const char* stackKey, uint16_t groupA, uint16_t elementA, uint16_t groupB,
                                     uint16_t elementB, const char* vr, uint16_t valueNumber, double& answer,
                                     const wchar_t* creator) = 0;
  virtual bool GetItemTextValueV1(const char* stackKey, uint16_t groupA, uint16_t elementA, uint16_t groupB,
                                  uint16_t elementB, const char* vr, uint16_t valueNumber, std::wstring& answer,
                                  const wchar_t* creator) = 0;
  virtual bool GetFunctionalGroupNumericValueV1(const char* stackKey, uint16_t groupA, uint16_t elementA,
                                                uint16_t groupB, uint16_t elementB, const char* vr,
                                                uint16_t valueNumber, double& answer, const wchar_t* creator) = 0;
  virtual bool GetFunctionalGroupTextValueV1(const char* stackKey, uint16_t groupA, uint16_t elementA,
                                             uint16_t groupB, uint16_t elementB, const char* vr,
                                             uint16_t valueNumber, std::wstring& answer,
                                             const wchar_t* creator) = 0;
  // The first item of the sequence whose attribute is present and converts.
  virtual bool GetItemNumericValue(const char* stackKey, uint16_t sequenceGroup, uint16_t sequenceElement,
                                   const wchar_t* sequenceCreator, uint16_t group, uint16_t element, const char* vr,
                                   uint16_t valueNumber, double& answer, const wchar_t* creator) = 0;
  virtual bool GetItemTextValue(const char* stackKey, uint16_t sequenceGroup, uint16_t sequenceElement,
                                const wchar_t* sequenceCreator, uint16_t group, uint16_t element, const char* vr,
                                uint16_t valueNumber, std::wstring& answer, const wchar_t* creator) = 0;
  // The macro sequence of the shared functional groups (else of the stack's first frame), an
  // optional nested sequence in its first item (group 0x0000 or 0xFFFF, or element 0xFFFF:
  // none), then the attribute in their items.
  virtual bool GetFunctionalGroupNumericValue(const char* stackKey, uint16_t macroGroup, uint16_t macroElement,
                                              const wchar_t* macroCreator, uint16_t nestedGroup,
                                              uint16_t nestedElement, const wchar_t* nestedCreator, uint16_t group,
                                              uint16_t element, const char* vr, uint16_t valueNumber,
                                              double& answer, const wchar_t* creator) = 0;
  virtual bool GetFunctionalGroupTextValue(const char* stackKey, uint16_t macroGroup, uint16_t macroElement,
                                           const wchar_t* macroCreator, uint16_t nestedGroup,
                                           uint16_t nestedElement, const wchar_t* nestedCreator, uint16_t group,
                                           uint16_t element, const char* vr, uint16_t valueNumber,
                                           std::wstring& answer, const wchar_t* creator) = 0;
  virtual bool GetStackModality(const char* stackKey, std::string& answer) = 0;
  // True exactly when a laterality was found and its first character written.
  virtual bool GetStackLaterality(const char* stackKey, char* answer) = 0;
  virtual bool GetStackImageCount(const char* stackKey, int32_t* count) = 0;
  virtual bool GetRelatedStudies(const char* studyKey, int32_t first, int32_t second, uint32_t kind,
                                 std::vector<std::string>& list) = 0;
  virtual bool GetStudyStackKeys(const char* studyKey, std::vector<std::string>& list) = 0;

 protected:
  // Not deleted through this interface: the file set owns the object.
  ~iHP_DATASET_PROVIDER() = default;
};

}  // namespace ORN_hp
