// The engine's client and its callback object in one counted COM object: loads the engine
// component by path (platform/com), forwards the proxy's requests to the engine, and answers
// the engine's callbacks: questions about the file set go to the data-set provider, display
// commands to the display provider. The engine receives the callback interfaces without an
// added reference and must AddRef them to keep them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "components/hangwright/HangwrightInterface.h"
#include "hp/display/iHP_DISPLAY_CALLBACK.h"
#include "hp/machine/ComRef.h"
#include "hp/machine/IHPMachineComWrapper.h"
#include "hp/references/iHP_DATASET_PROVIDER.h"
#include "platform/com/ComClient.h"

namespace orn_hp_impl {

using platform::com::HRESULT;

class TanHPMachineComWrapper : public orn_hp::IHPMachineComWrapper,
                               public orn_hp::IHPDefinitionCallback,
                               public orn_hp::IHPDefinitionCallback2,
                               public orn_hp::IHPDisplayCallback {
 public:
  // Throws std::runtime_error when the engine object was not made or a provider is null.
  TanHPMachineComWrapper(ORN_hp::iHP_DATASET_PROVIDER* provider, ORN_hp::iHP_DISPLAY_CALLBACK* display,
                         const std::string& dllPath);
  ~TanHPMachineComWrapper() override;

  // IUnknown, shared by all four interfaces.
  HRESULT QueryInterface(const platform::com::IID& iid, void** object) override;
  uint32_t AddRef() override;
  uint32_t Release() override;

  // The proxy's requests.
  bool Initialize(const char* protocolFile) override;
  bool AddStudy(const char* studyKey) override;
  bool HasStudy(const char* studyKey) override;
  bool ApplyProtocol(const char* studyKey, int32_t protocol) override;
  bool GetProtocolNames(const char* studyKey, std::vector<std::wstring>& names) override;
  bool ApplyProtocolToStack(const char* stackKey, const char* studyKey, int32_t protocol) override;
  bool IsProtocolForStack(const char* stackKey, const char* studyKey, int32_t protocol) override;
  void ReleaseEngine() override;

  // Memory handed to the engine.
  HRESULT Allocate(uint32_t size, void** buffer) override;
  HRESULT Free(void* buffer) override;

  // The file set's answers (both definition interfaces).
  HRESULT GetNumericValue(const char* stackKey, uint16_t group, uint16_t element, const char* vr,
                          uint16_t valueNumber, double* value, const wchar_t* creator) override;
  HRESULT GetTextValue(const char* stackKey, uint16_t group, uint16_t element, const char* vr,
                       uint16_t valueNumber, wchar_t** text, const wchar_t* creator) override;
  HRESULT GetItemNumericValueV1(const char* stackKey, uint16_t groupA, uint16_t elementA, uint16_t groupB,
                                uint16_t elementB, const char* vr, uint16_t valueNumber, double* value,
                                const wchar_t* creator) override;
  HRESULT GetItemTextValueV1(const char* stackKey, uint16_t groupA, uint16_t elementA, uint16_t groupB,
                             uint16_t elementB, const char* vr, uint16_t valueNumber, wchar_t** text,
                             const wchar_t* creator) override;
  HRESULT GetFunctionalGroupNumericValueV1(const char* stackKey, uint16_t groupA, uint16_t elementA,
                                           uint16_t groupB, uint16_t elementB, const char* vr,
                                           uint16_t valueNumber, double* value, const wchar_t* creator) override;
  HRESULT GetFunctionalGroupTextValueV1(const char* stackKey, uint16_t groupA, uint16_t elementA, uint16_t groupB,
                                        uint16_t elementB, const char* vr, uint16_t valueNumber, wchar_t** text,
                                        const wchar_t* creator) override;
  HRESULT GetItemNumericValue(const char* stackKey, uint16_t sequenceGroup, uint16_t sequenceElement,
                              const wchar_t* sequenceCreator, uint16_t group, uint16_t element, const char* vr,
                              uint16_t valueNumber, double* value, const wchar_t* creator) override;
  HRESULT GetItemTextValue(const char* stackKey, uint16_t sequenceGroup, uint16_t sequenceElement,
                           const wchar_t* sequenceCreator, uint16_t group, uint16_t element, const char* vr,
                           uint16_t valueNumber, wchar_t** text, const wchar_t* creator) override;
  HRESULT GetFunctionalGroupNumericValue(const char* stackKey, uint16_t macroGroup, uint16_t macroElement,
                                         const wchar_t* macroCreator, uint16_t nestedGroup, uint16_t nestedElement,
                                         const wchar_t* nestedCreator, uint16_t group, uint16_t element,
                                         const char* vr, uint16_t valueNumber, double* value,
                                         const wchar_t* creator) override;
  HRESULT GetFunctionalGroupTextValue(const char* stackKey, uint16_t macroGroup, uint16_t macroElement,
                                      const wchar_t* macroCreator, uint16_t nestedGroup, uint16_t nestedElement,
                                      const wchar_t* nestedCreator, uint16_t group, uint16_t element,
                                      const char* vr, uint16_t valueNumber, wchar_t** text,
                                      const wchar_t* creator) override;
  HRESULT GetStackModality(const char* stackKey, char** modality) override;
  HRESULT GetStackLaterality(const char* stackKey, char* laterality) override;
  HRESULT GetRelatedStudies(const char* studyKey, int32_t first, int32_t second, int32_t kind, uint32_t* count,
                            char** list) override;
  HRESULT GetStudyStackKeys(const char* studyKey, uint32_t* count, char** list) override;

  // The display commands.
  HRESULT SetLayout(int32_t columns, int32_t rows) override;
  HRESULT PlaceStack(const char* stackKey, double left, double top, double width, double height) override;
  HRESULT ShowStack(const char* stackKey) override;
  HRESULT SetStackMatrix(const char* stackKey, int32_t first, int32_t second) override;
  HRESULT ResetStackView(const char* stackKey) override;
  HRESULT StartCine(const char* stackKey, int32_t loopMode, int32_t frameRate) override;
  HRESULT StartReconstruction(const char* stackKey, int32_t kind) override;
  HRESULT NoOpCommand1(const char* stackKey, int32_t value) override;
  HRESULT NoOpCommand2(const char* stackKey) override;
  HRESULT ShowInformation(const char* stackKey) override;
  HRESULT SetInverse(const char* stackKey) override;
  HRESULT LinkStack(const char* stackKey) override;
  HRESULT ApplyPresentationState(const char* stackKey, int32_t number) override;
  HRESULT ApplyPaletteColor(const char* stackKey, const wchar_t* presetName) override;
  HRESULT ApplyVoiPreset(const char* stackKey, const wchar_t* presetName) override;
  HRESULT HideInformation(const char* stackKey) override;
  HRESULT ClearInverse(const char* stackKey) override;
  HRESULT UnlinkStack(const char* stackKey) override;
  HRESULT RemovePresentationState(const char* stackKey) override;
  HRESULT ResetPaletteColor(const char* stackKey) override;
  HRESULT ResetVoiPreset(const char* stackKey) override;
  HRESULT SetWindowLevel(const char* stackKey, double centre, double width) override;
  HRESULT SetZoom(const char* stackKey, double factor) override;
  HRESULT FlipVertical(const char* stackKey) override;
  HRESULT FlipHorizontal(const char* stackKey) override;
  HRESULT Rotate(const char* stackKey, uint32_t degrees) override;

 private:
  template <class Call>
  HRESULT Display(Call call);
  HRESULT HandOverText(const std::wstring& text, wchar_t** out);
  HRESULT HandOverList(const std::vector<std::string>& list, uint32_t* count, char** out);

  orn_hp::IHangingProtocolMachine* Engine() const { return FClient ? FClient->Get() : nullptr; }

  // Null once the engine was let go.
  std::unique_ptr<platform::com::ComClient<orn_hp::IHangingProtocolMachine>> FClient;
  ORN_hp::iHP_DATASET_PROVIDER* FProvider;  // not owned
  ORN_hp::iHP_DISPLAY_CALLBACK* FDisplay;   // not owned
  std::atomic<int32_t> FRefs{1};
};

}  // namespace orn_hp_impl

namespace orn_hp {

// The engine wrapper over the two providers with the engine component at `dllPath`; null when
// the component cannot be loaded (an empty path included), its engine object is not made or a
// provider is null. The result holds the object's first reference.
ComRef<IHPMachineComWrapper> CreateHPMachineComWrapper(ORN_hp::iHP_DATASET_PROVIDER* provider,
                                                       ORN_hp::iHP_DISPLAY_CALLBACK* display,
                                                       const std::string& dllPath);

}  // namespace orn_hp
