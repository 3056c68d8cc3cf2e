// The binary interface of Hangwright.dll, the hanging-protocol engine, shared by the engine and
// its client: the engine's two interfaces and the three callback interfaces the engine calls
// (the file set's answers and the display commands). Slots 0 to 2 are IUnknown's, the rest in
// declaration order. Every method answers an HRESULT; callers count exactly 0 as success.
//
// Texts: keys are 8-bit and NUL-terminated; names and private creators are wide texts. A
// callback's text answer is a buffer the callback object allocated with its Allocate (the
// engine gives it back with Free); an 8-bit list is the texts one after the other, each with
// one NUL, its length the sum of (length + 1). The engine's protocol names come as one block of
// wide texts, each with one NUL, counted in wide characters, given back with FreeBuffer.
#pragma once

#include <cstdint>

#include "platform/com/Unknown.h"

namespace orn_hp {

using platform::com::HRESULT;

class IHPCallbackMemoryProvider : public platform::com::IUnknown {
 public:
  virtual HRESULT Allocate(uint32_t size, void** buffer) = 0;  // slot 3
  virtual HRESULT Free(void* buffer) = 0;                      // slot 4

 protected:
  ~IHPCallbackMemoryProvider() = default;
};

// The file set as the engine asks it (first form: the item and functional-group questions
// name two tags and are never answered).
class IHPDefinitionCallback : public IHPCallbackMemoryProvider {
 public:
  virtual HRESULT GetNumericValue(const char* stackKey, uint16_t group, uint16_t element, const char* vr,
                                  uint16_t valueNumber, double* value, const wchar_t* creator) = 0;  // 5
  virtual HRESULT GetTextValue(const char* stackKey, uint16_t group, uint16_t element, const char* vr,
                               uint16_t valueNumber, wchar_t** text, const wchar_t* creator) = 0;  // 6
  virtual HRESULT GetItemNumericValueV1(const char* stackKey, uint16_t groupA, uint16_t elementA, uint16_t groupB,
                                        uint16_t elementB, const char* vr, uint16_t valueNumber, double* value,
                                        const wchar_t* creator) = 0;  // 7
  virtual HRESULT GetItemTextValueV1(const char* stackKey, uint16_t groupA, uint16_t elementA, uint16_t groupB,
                                     uint16_t elementB, const char* vr, uint16_t valueNumber, wchar_t** text,
                                     const wchar_t* creator) = 0;  // 8
  virtual HRESULT GetFunctionalGroupNumericValueV1(const char* stackKey, uint16_t groupA, uint16_t elementA,
                                                   uint16_t groupB, uint16_t elementB, const char* vr,
                                                   uint16_t valueNumber, double* value,
                                                   const wchar_t* creator) = 0;  // 9
  virtual HRESULT GetFunctionalGroupTextValueV1(const char* stackKey, uint16_t groupA, uint16_t elementA,
                                                uint16_t groupB, uint16_t elementB, const char* vr,
                                                uint16_t valueNumber, wchar_t** text,
                                                const wchar_t* creator) = 0;  // 10
  virtual HRESULT GetStackModality(const char* stackKey, char** modality) = 0;                      // 11
  virtual HRESULT GetStackLaterality(const char* stackKey, char* laterality) = 0;                   // 12
  virtual HRESULT GetRelatedStudies(const char* studyKey, int32_t first, int32_t second, int32_t kind,
                                    uint32_t* count, char** list) = 0;                              // 13
  virtual HRESULT GetStudyStackKeys(const char* studyKey, uint32_t* count, char** list) = 0;       // 14

 protected:
  ~IHPDefinitionCallback() = default;
};

// The second form: sequence items and functional groups named with their private creators.
class IHPDefinitionCallback2 : public IHPCallbackMemoryProvider {
 public:
  virtual HRESULT GetNumericValue(const char* stackKey, uint16_t group, uint16_t element, const char* vr,
                                  uint16_t valueNumber, double* value, const wchar_t* creator) = 0;  // 5
  virtual HRESULT GetTextValue(const char* stackKey, uint16_t group, uint16_t element, const char* vr,
                               uint16_t valueNumber, wchar_t** text, const wchar_t* creator) = 0;  // 6
  virtual HRESULT GetItemNumericValue(const char* stackKey, uint16_t sequenceGroup, uint16_t sequenceElement,
                                      const wchar_t* sequenceCreator, uint16_t group, uint16_t element,
                                      const char* vr, uint16_t valueNumber, double* value,
                                      const wchar_t* creator) = 0;  // 7
  virtual HRESULT GetItemTextValue(const char* stackKey, uint16_t sequenceGroup, uint16_t sequenceElement,
                                   const wchar_t* sequenceCreator, uint16_t group, uint16_t element, const char* vr,
                                   uint16_t valueNumber, wchar_t** text, const wchar_t* creator) = 0;  // 8
  virtual HRESULT GetFunctionalGroupNumericValue(const char* stackKey, uint16_t macroGroup, uint16_t macroElement,
                                                 const wchar_t* macroCreator, uint16_t nestedGroup,
                                                 uint16_t nestedElement, const wchar_t* nestedCreator,
                                                 uint16_t group, uint16_t element, const char* vr,
                                                 uint16_t valueNumber, double* value,
                                                 const wchar_t* creator) = 0;  // 9
  virtual HRESULT GetFunctionalGroupTextValue(const char* stackKey, uint16_t macroGroup, uint16_t macroElement,
                                              const wchar_t* macroCreator, uint16_t nestedGroup,
                                              uint16_t nestedElement, const wchar_t* nestedCreator, uint16_t group,
                                              uint16_t element, const char* vr, uint16_t valueNumber,
                                              wchar_t** text, const wchar_t* creator) = 0;  // 10
  virtual HRESULT GetStackModality(const char* stackKey, char** modality) = 0;                      // 11
  virtual HRESULT GetStackLaterality(const char* stackKey, char* laterality) = 0;                   // 12
  virtual HRESULT GetRelatedStudies(const char* studyKey, int32_t first, int32_t second, int32_t kind,
                                    uint32_t* count, char** list) = 0;                              // 13
  virtual HRESULT GetStudyStackKeys(const char* studyKey, uint32_t* count, char** list) = 0;       // 14

 protected:
  ~IHPDefinitionCallback2() = default;
};

// The display commands, in the engine's order: layout and view, two without effect, the six
// that switch on or apply, the six that switch off or remove, window to rotation.
class IHPDisplayCallback : public IHPCallbackMemoryProvider {
 public:
  virtual HRESULT SetLayout(int32_t columns, int32_t rows) = 0;                                         // 5
  virtual HRESULT PlaceStack(const char* stackKey, double left, double top, double width, double height) = 0;  // 6
  virtual HRESULT ShowStack(const char* stackKey) = 0;                                                  // 7
  virtual HRESULT SetStackMatrix(const char* stackKey, int32_t first, int32_t second) = 0;              // 8
  virtual HRESULT ResetStackView(const char* stackKey) = 0;                                             // 9
  virtual HRESULT StartCine(const char* stackKey, int32_t loopMode, int32_t frameRate) = 0;             // 10
  virtual HRESULT StartReconstruction(const char* stackKey, int32_t kind) = 0;                          // 11
  virtual HRESULT NoOpCommand1(const char* stackKey, int32_t value) = 0;                                // 12
  virtual HRESULT NoOpCommand2(const char* stackKey) = 0;                                               // 13
  virtual HRESULT ShowInformation(const char* stackKey) = 0;                                            // 14
  virtual HRESULT SetInverse(const char* stackKey) = 0;                                                 // 15
  virtual HRESULT LinkStack(const char* stackKey) = 0;                                                  // 16
  virtual HRESULT ApplyPresentationState(const char* stackKey, int32_t number) = 0;                     // 17
  virtual HRESULT ApplyPaletteColor(const char* stackKey, const wchar_t* presetName) = 0;               // 18
  virtual HRESULT ApplyVoiPreset(const char* stackKey, const wchar_t* presetName) = 0;                  // 19
  virtual HRESULT HideInformation(const char* stackKey) = 0;                                            // 20
  virtual HRESULT ClearInverse(const char* stackKey) = 0;                                               // 21
  virtual HRESULT UnlinkStack(const char* stackKey) = 0;                                                // 22
  virtual HRESULT RemovePresentationState(const char* stackKey) = 0;                                    // 23
  virtual HRESULT ResetPaletteColor(const char* stackKey) = 0;                                          // 24
  virtual HRESULT ResetVoiPreset(const char* stackKey) = 0;                                             // 25
  virtual HRESULT SetWindowLevel(const char* stackKey, double centre, double width) = 0;                // 26
  virtual HRESULT SetZoom(const char* stackKey, double factor) = 0;                                     // 27
  virtual HRESULT FlipVertical(const char* stackKey) = 0;                                               // 28
  virtual HRESULT FlipHorizontal(const char* stackKey) = 0;                                             // 29
  virtual HRESULT Rotate(const char* stackKey, uint32_t degrees) = 0;                                   // 30

 protected:
  ~IHPDisplayCallback() = default;
};

// The engine. Slots 3 to 6, 8, 12, 13 and 15 are kept for the engine's own use; its client
// never calls them.
class IHangingProtocolMachine : public platform::com::IUnknown {
 public:
  virtual HRESULT Reserved3() = 0;  // 3
  virtual HRESULT Reserved4() = 0;  // 4
  virtual HRESULT Reserved5() = 0;  // 5
  virtual HRESULT Reserved6() = 0;  // 6
  virtual HRESULT Initialize(const char* protocolFile, IHPDefinitionCallback* definition,
                             IHPDisplayCallback* display) = 0;  // 7
  virtual HRESULT Reinitialize(const char* protocolFile, IHPDefinitionCallback* definition,
                               IHPDisplayCallback* display) = 0;  // 8
  virtual HRESULT AddStudy(const char* studyKey) = 0;                           // 9
  virtual HRESULT HasStudy(const char* studyKey) = 0;                           // 10
  virtual HRESULT ApplyProtocol(const char* studyKey, int32_t protocol) = 0;    // 11
  virtual HRESULT Reserved12() = 0;                                             // 12
  virtual HRESULT Reserved13() = 0;                                             // 13
  virtual HRESULT GetProtocolNames(const char* studyKey, uint32_t* count, wchar_t** names) = 0;  // 14
  virtual HRESULT Reserved15() = 0;                                             // 15
  virtual HRESULT FreeBuffer(wchar_t* names) = 0;                               // 16

 protected:
  ~IHangingProtocolMachine() = default;
};

class IHangingProtocolMachine2 : public IHangingProtocolMachine {
 public:
  virtual HRESULT ApplyProtocolToStack(const char* stackKey, const char* studyKey, int32_t protocol) = 0;  // 17
  virtual HRESULT IsProtocolForStack(const char* stackKey, const char* studyKey, int32_t protocol) = 0;    // 18

 protected:
  ~IHangingProtocolMachine2() = default;
};

// {7C3E5A10-52B4-4D8E-9F61-2A7B0C4D8E01} and the interfaces that follow it.
inline constexpr platform::com::CLSID CLSID_Hangwright = {
    0x7C3E5A10, 0x52B4, 0x4D8E, {0x9F, 0x61, 0x2A, 0x7B, 0x0C, 0x4D, 0x8E, 0x01}};
inline constexpr platform::com::IID IID_IHangingProtocolMachine = {
    0x7C3E5A11, 0x52B4, 0x4D8E, {0x9F, 0x61, 0x2A, 0x7B, 0x0C, 0x4D, 0x8E, 0x01}};
inline constexpr platform::com::IID IID_IHangingProtocolMachine2 = {
    0x7C3E5A12, 0x52B4, 0x4D8E, {0x9F, 0x61, 0x2A, 0x7B, 0x0C, 0x4D, 0x8E, 0x01}};
inline constexpr platform::com::IID IID_IHPCallbackMemoryProvider = {
    0x7C3E5A13, 0x52B4, 0x4D8E, {0x9F, 0x61, 0x2A, 0x7B, 0x0C, 0x4D, 0x8E, 0x01}};
inline constexpr platform::com::IID IID_IHPDefinitionCallback = {
    0x7C3E5A14, 0x52B4, 0x4D8E, {0x9F, 0x61, 0x2A, 0x7B, 0x0C, 0x4D, 0x8E, 0x01}};
inline constexpr platform::com::IID IID_IHPDefinitionCallback2 = {
    0x7C3E5A15, 0x52B4, 0x4D8E, {0x9F, 0x61, 0x2A, 0x7B, 0x0C, 0x4D, 0x8E, 0x01}};
inline constexpr platform::com::IID IID_IHPDisplayCallback = {
    0x7C3E5A16, 0x52B4, 0x4D8E, {0x9F, 0x61, 0x2A, 0x7B, 0x0C, 0x4D, 0x8E, 0x01}};

inline constexpr const char* kHangwrightFileName = "Hangwright.dll";

// The engine module's export with the reason its last Initialize failed (C linkage): writes up
// to size - 1 bytes of the UTF-8 text and a NUL, answers the text's whole length; empty after
// a successful Initialize.
using HangwrightErrorTextFunction = uint32_t (*)(char* buffer, uint32_t size);
inline constexpr const char* kHangwrightErrorTextName = "HangwrightErrorText";

}  // namespace orn_hp
