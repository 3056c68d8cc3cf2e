// Hangwright.dll: the hanging-protocol engine. It reads the protocol file named at Initialize,
// learns study keys, offers the protocols that fit a study and lays a study (or one stack) out
// by a protocol through the display callbacks, asking the file set through the definition
// callbacks. Every request answers 0 for done, 1 for no, E_INVALIDARG for a bad argument or
// protocol file and E_UNEXPECTED for a request before a successful Initialize or an exception.
// The reason of the last failed Initialize is offered by the export HangwrightErrorText.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>

#include "components/hangwright/HangwrightInterface.h"
#include "components/hangwright/ProtocolPlan.h"
#include "components/hangwright/ProtocolSet.h"
#include "components/hangwright/StudyQuestions.h"
#include "platform/com/ClassFactory.h"

using namespace platform::com;
using namespace orn_hp;

namespace hangwright {
namespace {

std::mutex gErrorLock;
std::string gErrorText;

void SetErrorText(const std::string& text) {
  std::lock_guard<std::mutex> lock(gErrorLock);
  gErrorText = text;
}

// One counted reference for as long as the holder lives.
template <class Interface>
class Hold {
 public:
  explicit Hold(Interface* object) : FObject(object) {
    if (FObject != nullptr) FObject->AddRef();
  }
  ~Hold() {
    if (FObject != nullptr) FObject->Release();
  }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
  Interface* get() const { return FObject; }

 private:
  Interface* FObject;
};

using Protocols = std::vector<Protocol>;

// What one request works with, kept alive until it returns (see Engine::Guarded).
struct Request {
  IHPDefinitionCallback* definition;
  IHPDisplayCallback* display;
  const Protocols& protocols;
};

class Engine final : public IHangingProtocolMachine2 {
 public:
  ~Engine() {
    DropCallbacks();
    for (wchar_t* block : FBlocks) delete[] block;
  }

  // ---- IUnknown: both engine interfaces are this one table ----
  HRESULT QueryInterface(const IID& iid, void** object) override {
    if (object == nullptr) return hr::Pointer;
    if (iid == IID_IUnknown || iid == IID_IHangingProtocolMachine || iid == IID_IHangingProtocolMachine2) {
      *object = static_cast<IHangingProtocolMachine2*>(this);
      AddRef();
      return hr::Ok;
    }
    *object = nullptr;
    return hr::NoInterface;
  }
  uint32_t AddRef() override { return ++FRefs; }
  uint32_t Release() override {
    const uint32_t left = --FRefs;
    if (left == 0) delete this;
    return left;
  }

  HRESULT Reserved3() override { return hr::NotImpl; }
  HRESULT Reserved4() override { return hr::NotImpl; }
  HRESULT Reserved5() override { return hr::NotImpl; }
  HRESULT Reserved6() override { return hr::NotImpl; }
  HRESULT Reserved12() override { return hr::NotImpl; }
  HRESULT Reserved13() override { return hr::NotImpl; }
  HRESULT Reserved15() override { return hr::NotImpl; }

  HRESULT Initialize(const char* protocolFile, IHPDefinitionCallback* definition,
                     IHPDisplayCallback* display) override {
    try {
      // A new file set: what was learnt about the old one goes, whatever the outcome.
      DropCallbacks();
      FProtocols.reset();
      FStudies.clear();
      if (protocolFile == nullptr || definition == nullptr || display == nullptr) {
        SetErrorText("Hangwright: Initialize without a protocol file or callbacks");
        return hr::InvalidArg;
      }
      auto protocols = std::make_shared<Protocols>();
      std::string error;
      if (!ReadProtocolFile(protocolFile, *protocols, error)) {
        SetErrorText(error);
        return hr::InvalidArg;
      }
      definition->AddRef();
      display->AddRef();
      FDefinition = definition;
      FDisplay = display;
      FProtocols = std::move(protocols);
      SetErrorText("");
      return hr::Ok;
    } catch (...) {
      SetErrorText("Hangwright: the protocol file could not be taken in");
      return hr::Unexpected;
    }
  }
  HRESULT Reinitialize(const char* protocolFile, IHPDefinitionCallback* definition,
                       IHPDisplayCallback* display) override {
    return Initialize(protocolFile, definition, display);
  }

  HRESULT AddStudy(const char* studyKey) override {
    return Guarded([&](const Request&) {
      if (studyKey == nullptr || *studyKey == '\0') return hr::InvalidArg;
      FStudies.insert(studyKey);
      return hr::Ok;
    });
  }
  HRESULT HasStudy(const char* studyKey) override {
    return Guarded([&](const Request&) {
      if (studyKey == nullptr) return hr::InvalidArg;
      return FStudies.count(studyKey) ? hr::Ok : hr::False;
    });
  }

  HRESULT GetProtocolNames(const char* studyKey, uint32_t* count, wchar_t** names) override {
    if (count == nullptr || names == nullptr) return hr::InvalidArg;
    *count = 0;
    *names = nullptr;
    return Guarded([&](const Request& request) {
      const HRESULT status = CheckStudy(studyKey);
      if (status != hr::Ok) return status;
      StudyQuestions questions(request.definition);
      std::wstring block;
      for (const Protocol& protocol : request.protocols)
        if (MakePlan(protocol, studyKey, questions)) block.append(protocol.name).push_back(L'\0');
      if (block.empty()) return hr::Ok;
      wchar_t* buffer = new wchar_t[block.size()];
      std::copy(block.begin(), block.end(), buffer);
      FBlocks.insert(buffer);
      *names = buffer;
      *count = static_cast<uint32_t>(block.size());
      return hr::Ok;
    });
  }
  HRESULT FreeBuffer(wchar_t* names) override {
    if (names == nullptr) return hr::False;
    // Only blocks this engine handed out, each once.
    if (FBlocks.erase(names) == 0) return hr::InvalidArg;
    delete[] names;
    return hr::Ok;
  }

  HRESULT ApplyProtocol(const char* studyKey, int32_t protocol) override {
    return Guarded([&](const Request& request) {
      const HRESULT status = CheckStudy(studyKey);
      if (status != hr::Ok) return status;
      StudyQuestions questions(request.definition);
      std::optional<ProtocolPlan> plan = FindPlan(request, studyKey, protocol, questions);
      if (!plan) return hr::InvalidArg;
      return SendLayout(request.display, *plan);
    });
  }

  // The protocol laid out around the stack: the stack goes into the cell of its display set,
  // in place of the stack the protocol would put there, the other cells as for the study.
  HRESULT ApplyProtocolToStack(const char* stackKey, const char* studyKey, int32_t protocol) override {
    return Guarded([&](const Request& request) {
      HRESULT status = CheckStudy(studyKey);
      if (status != hr::Ok) return status;
      if (stackKey == nullptr || *stackKey == '\0') return hr::InvalidArg;
      StudyQuestions questions(request.definition);
      std::optional<ProtocolPlan> plan = FindPlan(request, studyKey, protocol, questions);
      if (!plan) return hr::InvalidArg;
      const DisplaySet* display = DisplaySetForStack(*plan, stackKey, questions);
      if (display == nullptr) return hr::False;
      PlaceStackIn(*plan, display, stackKey);
      return SendLayout(request.display, *plan);
    });
  }
  HRESULT IsProtocolForStack(const char* stackKey, const char* studyKey, int32_t protocol) override {
    return Guarded([&](const Request& request) {
      const DisplaySet* display = nullptr;
      return StackDisplaySet(request, stackKey, studyKey, protocol, display);
    });
  }

 private:
  // The display callbacks let the main window handle its messages while they wait, and one of
  // those may initialise this engine again or release it: a request therefore keeps the engine,
  // its callbacks and its protocols alive until it returns, whatever happens meanwhile. A request
  // before a successful Initialize answers E_UNEXPECTED, an exception too.
  template <class Body>
  HRESULT Guarded(Body body) {
    try {
      if (FDefinition == nullptr || FDisplay == nullptr || FProtocols == nullptr) return hr::Unexpected;
      Hold<Engine> self(this);
      Hold<IHPDefinitionCallback> definition(FDefinition);
      Hold<IHPDisplayCallback> display(FDisplay);
      const std::shared_ptr<const Protocols> protocols = FProtocols;
      return body(Request{definition.get(), display.get(), *protocols});
    } catch (...) {
      return hr::Unexpected;
    }
  }

  void DropCallbacks() {
    IHPDefinitionCallback* definition = FDefinition;
    IHPDisplayCallback* display = FDisplay;
    FDefinition = nullptr;
    FDisplay = nullptr;
    if (definition != nullptr) definition->Release();
    if (display != nullptr) display->Release();
  }

  // A request about a study needs a study the engine was told of.
  HRESULT CheckStudy(const char* studyKey) const {
    if (studyKey == nullptr || *studyKey == '\0') return hr::InvalidArg;
    return FStudies.count(studyKey) ? hr::Ok : hr::False;
  }

  // Protocol `number` among those that fit the study, counted from 0 as GetProtocolNames lists them.
  static std::optional<ProtocolPlan> FindPlan(const Request& request, const std::string& studyKey, int32_t number,
                                              StudyQuestions& questions) {
    if (number < 0) return std::nullopt;
    for (const Protocol& protocol : request.protocols) {
      std::optional<ProtocolPlan> plan = MakePlan(protocol, studyKey, questions);
      if (plan && number-- == 0) return plan;
    }
    return std::nullopt;
  }

  HRESULT StackDisplaySet(const Request& request, const char* stackKey, const char* studyKey, int32_t protocol,
                          const DisplaySet*& display) {
    const HRESULT status = CheckStudy(studyKey);
    if (status != hr::Ok) return status;
    if (stackKey == nullptr || *stackKey == '\0') return hr::InvalidArg;
    StudyQuestions questions(request.definition);
    std::optional<ProtocolPlan> plan = FindPlan(request, studyKey, protocol, questions);
    if (!plan) return hr::InvalidArg;
    display = DisplaySetForStack(*plan, stackKey, questions);
    return display != nullptr ? hr::Ok : hr::False;
  }

  // The stack takes the cell of `display`; a stack the plan put there goes out. A stack the plan
  // places already stays where it is.
  static void PlaceStackIn(ProtocolPlan& plan, const DisplaySet* display, const std::string& stackKey) {
    auto& placements = plan.placements;
    if (std::any_of(placements.begin(), placements.end(),
                    [&](const Placement& placement) { return placement.stackKey == stackKey; }))
      return;
    for (Placement& placement : placements)
      if (placement.displaySet == display) {
        placement.stackKey = stackKey;
        return;
      }
    // A cell the plan left empty: in the order of the display sets.
    const auto& sets = plan.protocol->displaySets;
    auto at = std::find_if(placements.begin(), placements.end(), [&](const Placement& placement) {
      return placement.displaySet - sets.data() > display - sets.data();
    });
    placements.insert(at, Placement{display, stackKey});
  }

  // The layout, then each stack into its cell, then the views. Every command is sent even when
  // an earlier one failed, so the screen shows as much of the protocol as it can; the answer is
  // 0 only when all of them were carried out.
  static HRESULT SendLayout(IHPDisplayCallback* display, const ProtocolPlan& plan) {
    const Protocol& protocol = *plan.protocol;
    bool done = display->SetLayout(protocol.columns, protocol.rows) == hr::Ok;
    const double width = 1.0 / protocol.columns, height = 1.0 / protocol.rows;
    for (const Placement& placement : plan.placements) {
      const DisplaySet& set = *placement.displaySet;
      done = display->PlaceStack(placement.stackKey.c_str(), (set.column - 1) * width, (set.row - 1) * height, width,
                                 height) == hr::Ok &&
             done;
    }
    for (const Placement& placement : plan.placements)
      done = SendView(display, placement.stackKey.c_str(), placement.displaySet->view) && done;
    return done ? hr::Ok : hr::False;
  }

  // The view settings of one cell; linking goes last, so a linked window does not pass the
  // others' settings on while they are being made.
  static bool SendView(IHPDisplayCallback* display, const char* key, const ViewSettings& view) {
    bool done = true;
    auto send = [&](HRESULT status) { done = status == hr::Ok && done; };
    // The window answers no when its information was already in that state: the wanted state
    // holds, so the answer does not count (a stack no window shows fails the other commands).
    if (view.information) *view.information ? display->ShowInformation(key) : display->HideInformation(key);
    if (view.windowCentre) send(display->SetWindowLevel(key, *view.windowCentre, *view.windowWidth));
    if (view.zoom) send(display->SetZoom(key, *view.zoom));
    if (view.rotation) send(display->Rotate(key, *view.rotation));
    if (view.flipHorizontal) send(display->FlipHorizontal(key));
    if (view.flipVertical) send(display->FlipVertical(key));
    if (view.linked) send(*view.linked ? display->LinkStack(key) : display->UnlinkStack(key));
    return done;
  }

  std::atomic<uint32_t> FRefs{1};
  IHPDefinitionCallback* FDefinition = nullptr;
  IHPDisplayCallback* FDisplay = nullptr;
  std::shared_ptr<const Protocols> FProtocols;
  std::set<std::string> FStudies;
  std::set<wchar_t*> FBlocks;
};

}  // namespace
}  // namespace hangwright

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid,
                                                                            void** object) {
  return GetClassObject<ClassFactory<hangwright::Engine, IHangingProtocolMachine2>>(CLSID_Hangwright, clsid, iid,
                                                                                    object);
}

// The reason the last Initialize of this process failed (empty after a success), as UTF-8: up to
// size - 1 bytes and a NUL are written; the answer is the whole text's length.
extern "C" __attribute__((visibility("default"))) uint32_t HangwrightErrorText(char* buffer, uint32_t size) {
  std::lock_guard<std::mutex> lock(hangwright::gErrorLock);
  const std::string& text = hangwright::gErrorText;
  if (buffer != nullptr && size > 0) {
    const size_t copied = std::min<size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), copied);
    buffer[copied] = '\0';
  }
  return static_cast<uint32_t>(text.size());
}
