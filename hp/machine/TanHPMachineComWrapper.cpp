/*
 * Joins the program to a hanging-protocol engine, a COM component reached through the client in
 * FClient. Requests go out to the engine and come back as plain flags; the engine in turn calls
 * back into the same object, which asks FProvider for values from the file set and passes display
 * commands to FDisplay. The callbacks turn flags into status codes and stop exceptions from
 * reaching the engine. Texts and lists for the engine are copied into buffers from Allocate, which
 * go back through Free. Since the engine holds references to this object, ReleaseEngine has to
 * come before the holder drops its own.
 */
#include "hp/machine/TanHPMachineComWrapper.h"

#include <cstring>
#include <new>
#include <stdexcept>

namespace orn_hp_impl {

namespace hr = platform::com::hr;
using namespace orn_hp;

namespace {

// The answer of a numeric or character question: yes 0, no 1.
HRESULT Answer(bool yes) { return yes ? hr::Ok : hr::False; }

// Runs `call` and gives its result. No exception may cross the COM boundary back into the
// engine (or out of the factory): one that escapes `call` gives `onThrow` instead.
template <class Result, class Call>
Result Guarded(Result onThrow, Call&& call) {
  // Result is taken from `onThrow`, and what `call` returns is converted to it. A provider that
  // throws std::bad_alloc during GetNumericValue thus gives the engine Unexpected, while the same
  // exception in the factory gives an empty reference.
  try {
    return call();
  } catch (...) {
    return onThrow;
  }
}

}  // namespace

TanHPMachineComWrapper::TanHPMachineComWrapper(ORN_hp::iHP_DATASET_PROVIDER* provider,
                                               ORN_hp::iHP_DISPLAY_CALLBACK* display, const std::string& dllPath)
    : FClient(std::make_unique<platform::com::ComClient<IHangingProtocolMachine>>(
          nullptr, CLSID_Hangwright, IID_IHangingProtocolMachine, dllPath)),
      FProvider(provider),
      FDisplay(display) {
  // The members are already set when the body runs, so the client's attempt to get an engine can
  // be judged here. The callbacks below use FProvider and FDisplay without a null check and rely
  // on this test. The factory turns the exception into an empty reference.
  if (Engine() == nullptr || provider == nullptr || display == nullptr)
    throw std::runtime_error("TanHPMachineComWrapper cannot be created.");
}

// Destroying the members lets go of the client if ReleaseEngine has not already taken it out.
TanHPMachineComWrapper::~TanHPMachineComWrapper() = default;

// ---- IUnknown ----

HRESULT TanHPMachineComWrapper::QueryInterface(const platform::com::IID& iid, void** object) {
  // With nowhere to put a pointer there is nothing to clear either, so this comes before the
  // branches that write to `object`.
  if (object == nullptr) return hr::InvalidArg;
  // COM decides whether two interface pointers belong to one object by comparing their IUnknown
  // pointers, so this request must give the same address each time. The casts matter in all
  // branches: the object has several interface bases, and storing a bare `this` in the void
  // pointer could give the caller the wrong function table.
  if (iid == platform::com::IID_IUnknown) {
    *object = static_cast<IHPMachineComWrapper*>(this);
  } else if (iid == IID_IHPDefinitionCallback) {
    *object = static_cast<IHPDefinitionCallback*>(this);
  } else if (iid == IID_IHPDefinitionCallback2) {
    *object = static_cast<IHPDefinitionCallback2*>(this);
  } else if (iid == IID_IHPDisplayCallback) {
    *object = static_cast<IHPDisplayCallback*>(this);
  } else {
    // The memory interface is only the front of the three callback interfaces, and the
    // proxy's interface is the program's own: neither is given out.
    *object = nullptr;
    // COM requires the out pointer to be null on refusal, so a caller that looks at the pointer
    // instead of the status does not use an old value.
    return hr::NoInterface;
  }
  // The pointer handed out carries a reference of its own, which the caller gives back with
  // Release.
  AddRef();
  return hr::Ok;
}

// fetch_add returns the count before the addition, so 1 is added again to report the new one: from
// 1 to 2 it returns 2.
uint32_t TanHPMachineComWrapper::AddRef() { return static_cast<uint32_t>(FRefs.fetch_add(1) + 1); }

uint32_t TanHPMachineComWrapper::Release() {
  // Subtracting and reading are one atomic step. When two threads release the last two references,
  // one sees 1 and the other 0, so exactly one of them deletes the object.
  const int32_t left = FRefs.fetch_sub(1) - 1;
  if (left == 0) delete this;
  // `left` is a local copy, so returning it does not touch the object that may just have been
  // deleted.
  return static_cast<uint32_t>(left);
}

// ---- the proxy's requests ----

bool TanHPMachineComWrapper::Initialize(const char* protocolFile) {
  IHangingProtocolMachine* engine = Engine();
  if (!engine) return false;
  // The object passes itself twice, once as each interface. The references the engine keeps
  // through them are what ReleaseEngine later has to undo.
  const HRESULT status = engine->Initialize(protocolFile, static_cast<IHPDefinitionCallback*>(this),
                                            static_cast<IHPDisplayCallback*>(this));
  // The test is for Ok itself and not for success in general: False is a success code in COM, but
  // here it means no.
  return status == hr::Ok;
}

bool TanHPMachineComWrapper::AddStudy(const char* studyKey) {
  // Without an engine the left side ends the expression, so the call is not made and the answer is
  // no. The two requests below work the same way.
  return Engine() && Engine()->AddStudy(studyKey) == hr::Ok;
}

bool TanHPMachineComWrapper::HasStudy(const char* studyKey) {
  return Engine() && Engine()->HasStudy(studyKey) == hr::Ok;
}

bool TanHPMachineComWrapper::ApplyProtocol(const char* studyKey, int32_t protocol) {
  return Engine() && Engine()->ApplyProtocol(studyKey, protocol) == hr::Ok;
}

bool TanHPMachineComWrapper::GetProtocolNames(const char* studyKey, std::vector<std::wstring>& names) {
  IHangingProtocolMachine* engine = Engine();
  if (!engine) return false;
  return Guarded(false, [&] {
    // `count` is the length of the whole block in characters, not the number of names. A block of
    // A B NUL C NUL has count 5: the first name ends at 2, the next starts at 3 and ends at 4, and
    // position 5 ends the loop with AB and C appended. Without the last NUL, count is 4 and C ends
    // at the count instead.
    uint32_t count = 0;
    wchar_t* block = nullptr;
    if (engine->GetProtocolNames(studyKey, &count, &block) != hr::Ok) return false;
    // No names is still a yes; `names` stays as the caller passed it.
    if (count == 0 || block == nullptr) return true;
    // The names are read within the block's count: a last name without its NUL ends there.
    for (uint32_t position = 0; position < count;) {
      uint32_t end = position;
      while (end < count && block[end] != L'\0') ++end;
      names.emplace_back(block + position, block + end);
      // Steps over the NUL. Two NULs in a row therefore give an empty name rather than being
      // skipped.
      position = end + 1;
    }
    // The block is the engine's memory and goes back through the engine's own call, not through
    // Free, which belongs to buffers from Allocate. The names are copies by now, so they outlive
    // it.
    engine->FreeBuffer(block);
    return true;
  });
}

bool TanHPMachineComWrapper::ApplyProtocolToStack(const char* stackKey, const char* studyKey, int32_t protocol) {
  if (!Engine()) return false;
  void* second = nullptr;
  // Requests for a single stack belong to the engine's second interface. An engine that does not
  // offer it answers no here, while the requests above go on working.
  if (Engine()->QueryInterface(IID_IHangingProtocolMachine2, &second) != hr::Ok || second == nullptr) return false;
  // QueryInterface has already counted a reference for us. ComRef adopts it without another AddRef
  // and releases it on return, after the status has been compared.
  ComRef<IHangingProtocolMachine2> engine(static_cast<IHangingProtocolMachine2*>(second));
  return engine->ApplyProtocolToStack(stackKey, studyKey, protocol) == hr::Ok;
}

bool TanHPMachineComWrapper::IsProtocolForStack(const char* stackKey, const char* studyKey, int32_t protocol) {
  if (!Engine()) return false;
  void* second = nullptr;
  if (Engine()->QueryInterface(IID_IHangingProtocolMachine2, &second) != hr::Ok || second == nullptr) return false;
  // Adopted as in ApplyProtocolToStack, so the interface is held for this one question and not
  // kept between calls.
  ComRef<IHangingProtocolMachine2> engine(static_cast<IHangingProtocolMachine2*>(second));
  return engine->IsProtocolForStack(stackKey, studyKey, protocol) == hr::Ok;
}

void TanHPMachineComWrapper::ReleaseEngine() {
  // The client goes first out of the member: the engine's release calls back into Release.
  auto client = std::move(FClient);
  // Dropping the engine makes it drop its callback references, which arrive in Release while this
  // function is still running. The caller must hold a reference of its own until it returns. If
  // the engine kept one reference for each interface given to Initialize, the count would go from
  // 3 to 2 to 1; without the caller's it would reach 0 and delete the object in the middle of the
  // call.
  client.reset();
}

// ---- memory ----

HRESULT TanHPMachineComWrapper::Allocate(uint32_t size, void** buffer) {
  if (buffer == nullptr) return hr::InvalidArg;
  // A size of 0 is a no and leaves `buffer` unwritten, so a caller must look at the status before
  // it uses the pointer.
  if (size == 0) return hr::False;
  return Guarded(hr::Unexpected, [&] {
    // Out of memory leaves `buffer` as it was.
    auto* bytes = new (std::nothrow) uint8_t[size];
    // The nothrow form of new reports a lack of memory as null, which becomes an ordinary no
    // instead of the Unexpected that Guarded gives for an exception.
    if (bytes == nullptr) return hr::False;
    *buffer = bytes;
    return hr::Ok;
  });
}

HRESULT TanHPMachineComWrapper::Free(void* buffer) {
  if (buffer == nullptr) return hr::False;
  // The cast restores the type Allocate created the array with; delete[] needs that same type, so
  // this takes pointers from Allocate and no others.
  delete[] static_cast<uint8_t*>(buffer);
  return hr::Ok;
}

HRESULT TanHPMachineComWrapper::HandOverText(const std::wstring& text, wchar_t** out) {
  // An empty text counts as no value: the engine gets False and `out` is not written.
  if (text.empty()) return hr::False;
  // A size beyond 32 bits would be cut short by Allocate and overrun the buffer it gave.
  if (text.size() >= UINT32_MAX / sizeof(wchar_t)) return hr::False;
  void* buffer = nullptr;
  // The limit above leaves room for the NUL. With a 2-byte wchar_t the longest text let through
  // has 2147483646 characters and takes 4294967294 bytes with its NUL, which still fits 32 bits.
  // The text CT takes 3 characters, so 6 bytes there.
  const HRESULT result = Allocate(static_cast<uint32_t>((text.size() + 1) * sizeof(wchar_t)), &buffer);
  if (result != hr::Ok) return result;
  // An array of uint8_t from new is aligned for larger types too, so it can hold wchar_t.
  auto* chars = static_cast<wchar_t*>(buffer);
  std::memcpy(chars, text.data(), text.size() * sizeof(wchar_t));
  chars[text.size()] = L'\0';
  *out = chars;
  return hr::Ok;
}

HRESULT TanHPMachineComWrapper::HandOverList(const std::vector<std::string>& list, uint32_t* count, char** out) {
  size_t length = 0;
  // Each text takes its own bytes and one NUL: the keys 1.2 and 34 need 4 + 3 = 7 bytes. Because
  // even an empty text adds 1, a length of 0 can only mean an empty list.
  for (const std::string& text : list) length += text.size() + 1;
  if (length == 0) return hr::Ok;  // an empty list: yes, neither out written
  if (length > UINT32_MAX) return hr::False;
  void* buffer = nullptr;
  const HRESULT result = Allocate(static_cast<uint32_t>(length), &buffer);
  if (result != hr::Ok) return result;
  // The texts are packed one after another in list order, and `at` ends exactly at `length`. There
  // is no extra NUL to close the list, so the reader depends on the count. Both outs are written
  // after the copying is done.
  char* at = static_cast<char*>(buffer);
  for (const std::string& text : list) {
    std::memcpy(at, text.data(), text.size());
    at += text.size();
    *at++ = '\0';
  }
  *out = static_cast<char*>(buffer);
  *count = static_cast<uint32_t>(length);
  return hr::Ok;
}

// ---- the file set's answers ----

HRESULT TanHPMachineComWrapper::GetNumericValue(const char* stackKey, uint16_t group, uint16_t element,
                                                const char* vr, uint16_t valueNumber, double* value,
                                                const wchar_t* creator) {
  // Checked first because the call below dereferences the pointer to let the provider fill the
  // engine's variable directly.
  if (value == nullptr) return hr::InvalidArg;
  return Guarded(hr::Unexpected, [&] {
    return Answer(FProvider->GetNumericValue(stackKey, group, element, vr, valueNumber, *value, creator));
  });
}

HRESULT TanHPMachineComWrapper::GetTextValue(const char* stackKey, uint16_t group, uint16_t element, const char* vr,
                                             uint16_t valueNumber, wchar_t** text, const wchar_t* creator) {
  if (text == nullptr) return hr::InvalidArg;
  return Guarded(hr::Unexpected, [&] {
    std::wstring answer;
    // The provider fills a local string, so a no leaves the engine's pointer untouched.
    if (!FProvider->GetTextValue(stackKey, group, element, vr, valueNumber, answer, creator)) return hr::False;
    // A value that is present but empty also ends as False, so the engine cannot tell it from a
    // missing one. Otherwise the engine receives a buffer that goes back through Free.
    return HandOverText(answer, text);
  });
}

// The first definition interface names the sequence second: the provider takes it first.
HRESULT TanHPMachineComWrapper::GetItemNumericValueV1(const char* stackKey, uint16_t groupA, uint16_t elementA,
                                                      uint16_t groupB, uint16_t elementB, const char* vr,
                                                      uint16_t valueNumber, double* value, const wchar_t* creator) {
  if (value == nullptr) return hr::InvalidArg;
  return Guarded(hr::Unexpected, [&] {
    // The pairs change places here. A question for element 0008,0100 inside sequence 0054,0220
    // arrives with 0008,0100 as A and 0054,0220 as B, and goes on with 0054,0220 first. Passing A
    // before B would look for the sequence inside the element.
    return Answer(FProvider->GetItemNumericValueV1(stackKey, groupB, elementB, groupA, elementA, vr, valueNumber,
                                                   *value, creator));
  });
}

HRESULT TanHPMachineComWrapper::GetItemTextValueV1(const char* stackKey, uint16_t groupA, uint16_t elementA,
                                                   uint16_t groupB, uint16_t elementB, const char* vr,
                                                   uint16_t valueNumber, wchar_t** text, const wchar_t* creator) {
  if (text == nullptr) return hr::InvalidArg;
  return Guarded(hr::Unexpected, [&] {
    std::wstring answer;
    // The same exchange of the two pairs as in the numeric question; the two must stay alike, or a
    // number and a text would be looked up in different places.
    if (!FProvider->GetItemTextValueV1(stackKey, groupB, elementB, groupA, elementA, vr, valueNumber, answer, creator))
      return hr::False;
    return HandOverText(answer, text);
  });
}

HRESULT TanHPMachineComWrapper::GetFunctionalGroupNumericValueV1(const char* stackKey, uint16_t groupA,
                                                                 uint16_t elementA, uint16_t groupB,
                                                                 uint16_t elementB, const char* vr,
                                                                 uint16_t valueNumber, double* value,
                                                                 const wchar_t* creator) {
  if (value == nullptr) return hr::InvalidArg;
  return Guarded(hr::Unexpected, [&] {
    // The functional group comes second in this interface as well, so B goes ahead of A here too.
    return Answer(FProvider->GetFunctionalGroupNumericValueV1(stackKey, groupB, elementB, groupA, elementA, vr,
                                                              valueNumber, *value, creator));
  });
}

HRESULT TanHPMachineComWrapper::GetFunctionalGroupTextValueV1(const char* stackKey, uint16_t groupA,
                                                              uint16_t elementA, uint16_t groupB, uint16_t elementB,
                                                              const char* vr, uint16_t valueNumber, wchar_t** text,
                                                              const wchar_t* creator) {
  if (text == nullptr) return hr::InvalidArg;
  return Guarded(hr::Unexpected, [&] {
    std::wstring answer;
    if (!FProvider->GetFunctionalGroupTextValueV1(stackKey, groupB, elementB, groupA, elementA, vr, valueNumber,
                                                  answer, creator))
      return hr::False;
    return HandOverText(answer, text);
  });
}

HRESULT TanHPMachineComWrapper::GetItemNumericValue(const char* stackKey, uint16_t sequenceGroup,
                                                    uint16_t sequenceElement, const wchar_t* sequenceCreator,
                                                    uint16_t group, uint16_t element, const char* vr,
                                                    uint16_t valueNumber, double* value, const wchar_t* creator) {
  if (value == nullptr) return hr::InvalidArg;
  return Guarded(hr::Unexpected, [&] {
    // This later form already names the sequence first, so nothing is exchanged. The sequence has
    // a creator of its own, apart from the one for the element, and the two must not be mixed up.
    return Answer(FProvider->GetItemNumericValue(stackKey, sequenceGroup, sequenceElement, sequenceCreator, group,
                                                 element, vr, valueNumber, *value, creator));
  });
}

HRESULT TanHPMachineComWrapper::GetItemTextValue(const char* stackKey, uint16_t sequenceGroup,
                                                 uint16_t sequenceElement, const wchar_t* sequenceCreator,
                                                 uint16_t group, uint16_t element, const char* vr,
                                                 uint16_t valueNumber, wchar_t** text, const wchar_t* creator) {
  if (text == nullptr) return hr::InvalidArg;
  return Guarded(hr::Unexpected, [&] {
    std::wstring answer;
    if (!FProvider->GetItemTextValue(stackKey, sequenceGroup, sequenceElement, sequenceCreator, group, element, vr,
                                     valueNumber, answer, creator))
      return hr::False;
    return HandOverText(answer, text);
  });
}

HRESULT TanHPMachineComWrapper::GetFunctionalGroupNumericValue(
    const char* stackKey, uint16_t macroGroup, uint16_t macroElement, const wchar_t* macroCreator,
    uint16_t nestedGroup, uint16_t nestedElement, const wchar_t* nestedCreator, uint16_t group, uint16_t element,
    const char* vr, uint16_t valueNumber, double* value, const wchar_t* creator) {
  if (value == nullptr) return hr::InvalidArg;
  return Guarded(hr::Unexpected, [&] {
    // Three levels go down in order: the macro, the nested sequence and the element, each with its
    // own creator. The arguments pass through in the order they arrive.
    return Answer(FProvider->GetFunctionalGroupNumericValue(stackKey, macroGroup, macroElement, macroCreator,
                                                            nestedGroup, nestedElement, nestedCreator, group,
                                                            element, vr, valueNumber, *value, creator));
  });
}

HRESULT TanHPMachineComWrapper::GetFunctionalGroupTextValue(
    const char* stackKey, uint16_t macroGroup, uint16_t macroElement, const wchar_t* macroCreator,
    uint16_t nestedGroup, uint16_t nestedElement, const wchar_t* nestedCreator, uint16_t group, uint16_t element,
    const char* vr, uint16_t valueNumber, wchar_t** text, const wchar_t* creator) {
  if (text == nullptr) return hr::InvalidArg;
  return Guarded(hr::Unexpected, [&] {
    std::wstring answer;
    if (!FProvider->GetFunctionalGroupTextValue(stackKey, macroGroup, macroElement, macroCreator, nestedGroup,
                                                nestedElement, nestedCreator, group, element, vr, valueNumber,
                                                answer, creator))
      return hr::False;
    return HandOverText(answer, text);
  });
}

HRESULT TanHPMachineComWrapper::GetStackModality(const char* stackKey, char** modality) {
  if (modality == nullptr) return hr::InvalidArg;
  return Guarded(hr::Unexpected, [&] {
    std::string answer;
    // A no from the provider and an empty modality give the same answer. The size limit keeps the
    // addition of 1 below within 32 bits.
    if (!FProvider->GetStackModality(stackKey, answer) || answer.empty() || answer.size() >= UINT32_MAX)
      return hr::False;
    void* buffer = nullptr;
    const HRESULT result = Allocate(static_cast<uint32_t>(answer.size() + 1), &buffer);
    if (result != hr::Ok) return result;
    // Copying size + 1 bytes from c_str() brings the NUL along, so CT fills 3 bytes.
    std::memcpy(buffer, answer.c_str(), answer.size() + 1);
    *modality = static_cast<char*>(buffer);
    return hr::Ok;
  });
}

HRESULT TanHPMachineComWrapper::GetStackLaterality(const char* stackKey, char* laterality) {
  if (laterality == nullptr) return hr::InvalidArg;
  return Guarded(hr::Unexpected, [&] {
    // The answer is a single character written into the engine's own variable, so no buffer is
    // allocated and none has to be freed.
    return Answer(FProvider->GetStackLaterality(stackKey, laterality));
  });
}

HRESULT TanHPMachineComWrapper::GetRelatedStudies(const char* studyKey, int32_t first, int32_t second, int32_t kind,
                                                  uint32_t* count, char** list) {
  if (count == nullptr || list == nullptr) return hr::InvalidArg;
  return Guarded(hr::Unexpected, [&] {
    std::vector<std::string> keys;
    // The cast keeps the bits of a negative `kind`: -1 reaches the provider as 4294967295.
    if (!FProvider->GetRelatedStudies(studyKey, first, second, static_cast<uint32_t>(kind), keys)) return hr::False;
    // No related studies is a yes with `count` and `list` left unwritten, while False means the
    // provider refused the question or the buffer could not be made.
    return HandOverList(keys, count, list);
  });
}

HRESULT TanHPMachineComWrapper::GetStudyStackKeys(const char* studyKey, uint32_t* count, char** list) {
  if (count == nullptr || list == nullptr) return hr::InvalidArg;
  return Guarded(hr::Unexpected, [&] {
    std::vector<std::string> keys;
    if (!FProvider->GetStudyStackKeys(studyKey, keys)) return hr::False;
    // Packed like the related studies, so the engine can read both lists in the same way.
    return HandOverList(keys, count, list);
  });
}

// ---- the display commands ----

template <class Call>
HRESULT TanHPMachineComWrapper::Display(Call call) {
  // The common path of the display commands: the flag becomes Ok or False, and an exception from
  // the form becomes Unexpected. The lambdas below may capture by reference because they run
  // before this returns. FDisplay needs no check, as the constructor refuses null.
  return Guarded(hr::Unexpected, [&] { return call(*FDisplay) ? hr::Ok : hr::False; });
}

using D = ORN_hp::iHP_DISPLAY_CALLBACK;

HRESULT TanHPMachineComWrapper::SetLayout(int32_t columns, int32_t rows) {
  return Display([&](D& d) { return d.SetLayout(columns, rows); });
}
HRESULT TanHPMachineComWrapper::PlaceStack(const char* k, double left, double top, double width, double height) {
  return Display([&](D& d) { return d.PlaceStack(k, left, top, width, height); });
}
HRESULT TanHPMachineComWrapper::ShowStack(const char* k) {
  return Display([&](D& d) { return d.ShowStack(k); });
}
HRESULT TanHPMachineComWrapper::SetStackMatrix(const char* k, int32_t first, int32_t second) {
  // The two counts keep the engine's order here; turning them into rows and columns is left to the
  // receiver.
  return Display([&](D& d) { return d.SetStackMatrix(k, first, second); });
}
HRESULT TanHPMachineComWrapper::ResetStackView(const char* k) {
  return Display([&](D& d) { return d.ResetStackView(k); });
}
HRESULT TanHPMachineComWrapper::StartCine(const char* k, int32_t loopMode, int32_t frameRate) {
  return Display([&](D& d) { return d.StartCine(k, loopMode, frameRate); });
}
HRESULT TanHPMachineComWrapper::StartReconstruction(const char* k, int32_t kind) {
  return Display([&](D& d) { return d.StartReconstruction(k, kind); });
}
HRESULT TanHPMachineComWrapper::NoOpCommand1(const char* k, int32_t value) {
  // Commands without an effect are still passed on, so the display side decides the answer. The
  // display provider says no to both, which the engine sees as False.
  return Display([&](D& d) { return d.NoOpCommand1(k, value); });
}
HRESULT TanHPMachineComWrapper::NoOpCommand2(const char* k) {
  return Display([&](D& d) { return d.NoOpCommand2(k); });
}
HRESULT TanHPMachineComWrapper::ShowInformation(const char* k) {
  // Showing and hiding are two separate commands at this level; the display provider joins them
  // into one form operation with a flag, and does the same for inverse and link.
  return Display([&](D& d) { return d.ShowInformation(k); });
}
HRESULT TanHPMachineComWrapper::SetInverse(const char* k) {
  return Display([&](D& d) { return d.SetInverse(k); });
}
HRESULT TanHPMachineComWrapper::LinkStack(const char* k) {
  return Display([&](D& d) { return d.LinkStack(k); });
}
HRESULT TanHPMachineComWrapper::ApplyPresentationState(const char* k, int32_t number) {
  return Display([&](D& d) { return d.ApplyPresentationState(k, number); });
}
HRESULT TanHPMachineComWrapper::ApplyPaletteColor(const char* k, const wchar_t* presetName) {
  // A null name is not stopped here; the display provider refuses it, and the engine gets False.
  return Display([&](D& d) { return d.ApplyPaletteColor(k, presetName); });
}
HRESULT TanHPMachineComWrapper::ApplyVoiPreset(const char* k, const wchar_t* presetName) {
  return Display([&](D& d) { return d.ApplyVoiPreset(k, presetName); });
}
HRESULT TanHPMachineComWrapper::HideInformation(const char* k) {
  return Display([&](D& d) { return d.HideInformation(k); });
}
HRESULT TanHPMachineComWrapper::ClearInverse(const char* k) {
  return Display([&](D& d) { return d.ClearInverse(k); });
}
HRESULT TanHPMachineComWrapper::UnlinkStack(const char* k) {
  return Display([&](D& d) { return d.UnlinkStack(k); });
}
HRESULT TanHPMachineComWrapper::RemovePresentationState(const char* k) {
  return Display([&](D& d) { return d.RemovePresentationState(k); });
}
HRESULT TanHPMachineComWrapper::ResetPaletteColor(const char* k) {
  return Display([&](D& d) { return d.ResetPaletteColor(k); });
}
HRESULT TanHPMachineComWrapper::ResetVoiPreset(const char* k) {
  return Display([&](D& d) { return d.ResetVoiPreset(k); });
}
HRESULT TanHPMachineComWrapper::SetWindowLevel(const char* k, double centre, double width) {
  return Display([&](D& d) { return d.SetWindowLevel(k, centre, width); });
}
HRESULT TanHPMachineComWrapper::SetZoom(const char* k, double factor) {
  return Display([&](D& d) { return d.SetZoom(k, factor); });
}
HRESULT TanHPMachineComWrapper::FlipVertical(const char* k) {
  return Display([&](D& d) { return d.FlipVertical(k); });
}
HRESULT TanHPMachineComWrapper::FlipHorizontal(const char* k) {
  return Display([&](D& d) { return d.FlipHorizontal(k); });
}
HRESULT TanHPMachineComWrapper::Rotate(const char* k, uint32_t degrees) {
  // The angle is not brought into the range of a full turn here: 450 goes on as 450, and -90 as
  // 4294967206.
  return Display([&](D& d) { return d.Rotate(k, degrees); });
}

}  // namespace orn_hp_impl

namespace orn_hp {

ComRef<IHPMachineComWrapper> CreateHPMachineComWrapper(ORN_hp::iHP_DATASET_PROVIDER* provider,
                                                       ORN_hp::iHP_DISPLAY_CALLBACK* display,
                                                       const std::string& dllPath) {
  // An empty path is no component (loading it would name the program itself).
  if (dllPath.empty()) return {};
  // A constructor that throws ends here as an empty reference, so the caller tests the result
  // instead of catching. ComRef adopts the new object's own reference without adding one; the
  // holder should call ReleaseEngine before letting it go.
  return orn_hp_impl::Guarded(ComRef<IHPMachineComWrapper>(), [&] {
    return ComRef<IHPMachineComWrapper>(new orn_hp_impl::TanHPMachineComWrapper(provider, display, dllPath));
  });
}

}  // namespace orn_hp
