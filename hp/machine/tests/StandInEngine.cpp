// A stand-in hanging-protocol engine for the client's tests: it keeps the callback interfaces
// it is given, learns studies, answers protocol names by study key and, applying a protocol,
// asks the file set for the study's stacks and their modality and lays them out side by side;
// which protocols fit a stack depends on its key (see IsProtocolForStack).
// Its log and the count of name blocks given back are read by the tests through two exports.
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "components/hangwright/HangwrightInterface.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ComObject.h"

using namespace platform::com;
using namespace orn_hp;

namespace {

std::string gLog;
int gFreedBlocks = 0;

class StandInEngine : public ComObject<IHangingProtocolMachine2> {
 public:
  StandInEngine() : ComObject(IID_IHangingProtocolMachine2) {}
  ~StandInEngine() override {
    if (FDefinition) FDefinition->Release();
    if (FDisplay) FDisplay->Release();
  }

  HRESULT QueryInterface(const IID& iid, void** object) override {
    if (object != nullptr && iid == IID_IHangingProtocolMachine) {
      *object = static_cast<IHangingProtocolMachine*>(this);
      AddRef();
      return hr::Ok;
    }
    return ComObject::QueryInterface(iid, object);
  }

  HRESULT Reserved3() override { return hr::NotImpl; }
  HRESULT Reserved4() override { return hr::NotImpl; }
  HRESULT Reserved5() override { return hr::NotImpl; }
  HRESULT Reserved6() override { return hr::NotImpl; }
  HRESULT Reserved12() override { return hr::NotImpl; }
  HRESULT Reserved13() override { return hr::NotImpl; }
  HRESULT Reserved15() override { return hr::NotImpl; }
  HRESULT Reinitialize(const char*, IHPDefinitionCallback*, IHPDisplayCallback*) override { return hr::NotImpl; }

  HRESULT Initialize(const char* file, IHPDefinitionCallback* definition, IHPDisplayCallback* display) override {
    gLog += std::string("Initialize ") + (file ? file : "<null>") + "\n";
    if (!file || !std::filesystem::is_regular_file(file) || !definition || !display) return hr::False;
    definition->AddRef();
    display->AddRef();
    if (FDefinition) FDefinition->Release();
    if (FDisplay) FDisplay->Release();
    FDefinition = definition;
    FDisplay = display;
    return hr::Ok;
  }
  HRESULT AddStudy(const char* key) override {
    gLog += std::string("AddStudy ") + key + "\n";
    if (std::string(key) == "refuse") return hr::False;
    FStudies.insert(key);
    return hr::Ok;
  }
  HRESULT HasStudy(const char* key) override { return FStudies.count(key) ? hr::Ok : hr::False; }

  HRESULT ApplyProtocol(const char* study, int32_t protocol) override {
    gLog += std::string("ApplyProtocol ") + study + " " + std::to_string(protocol) + "\n";
    if (!FDefinition || !FDisplay || !FStudies.count(study)) return hr::False;
    uint32_t length = 0;
    char* keys = nullptr;
    if (FDefinition->GetStudyStackKeys(study, &length, &keys) != hr::Ok) return hr::False;
    int count = 0;
    for (uint32_t at = 0; at < length; at += static_cast<uint32_t>(std::strlen(keys + at)) + 1) ++count;
    bool all = FDisplay->SetLayout(count, 1) == hr::Ok;
    int column = 0;
    for (uint32_t at = 0; at < length; at += static_cast<uint32_t>(std::strlen(keys + at)) + 1, ++column) {
      char* modality = nullptr;
      if (FDefinition->GetStackModality(keys + at, &modality) == hr::Ok) {
        gLog += std::string("stack ") + (keys + at) + " " + modality + "\n";
        FDefinition->Free(modality);
      }
      all = FDisplay->PlaceStack(keys + at, double(column) / count, 0, 1.0 / count, 1) == hr::Ok && all;
      all = FDisplay->LinkStack(keys + at) == hr::Ok && all;
    }
    if (keys) FDefinition->Free(keys);
    return all ? hr::Ok : hr::False;
  }

  // By study key: "two" two names, "open-end" a block whose last name has no NUL, "empty" no
  // names, "fail" a refusal.
  HRESULT GetProtocolNames(const char* study, uint32_t* count, wchar_t** names) override {
    const std::string key = study;
    if (key == "fail") return hr::Fail;
    if (key == "empty") return hr::Ok;
    std::wstring block;
    if (key == "two") block.assign(L"A\0BC\0", 5);
    if (key == "open-end") block.assign(L"X\0YZ", 4);
    if (block.empty()) return hr::False;
    *names = new wchar_t[block.size()];
    std::memcpy(*names, block.data(), block.size() * sizeof(wchar_t));
    *count = static_cast<uint32_t>(block.size());
    return hr::Ok;
  }
  HRESULT FreeBuffer(wchar_t* names) override {
    ++gFreedBlocks;
    delete[] names;
    return hr::Ok;
  }

  HRESULT ApplyProtocolToStack(const char* stack, const char* study, int32_t protocol) override {
    gLog += std::string("ApplyProtocolToStack ") + stack + " " + study + " " + std::to_string(protocol) + "\n";
    const std::string key = stack;
    if (key == "late" || key == "picky") return protocol == 1 ? hr::Ok : hr::False;
    return protocol == 0 ? hr::Ok : hr::False;
  }
  HRESULT IsProtocolForStack(const char* stack, const char* study, int32_t protocol) override {
    gLog += std::string("IsProtocolForStack ") + stack + " " + study + " " + std::to_string(protocol) + "\n";
    // Stack "late" fits protocol 1 only; "picky" fits 0 and 1 but takes only 1; others fit 0.
    const std::string key = stack;
    if (key == "late") return protocol == 1 ? hr::Ok : hr::False;
    if (key == "picky") return protocol <= 1 ? hr::Ok : hr::False;
    return protocol == 0 ? hr::Ok : hr::False;
  }

 private:
  IHPDefinitionCallback* FDefinition = nullptr;
  IHPDisplayCallback* FDisplay = nullptr;
  std::set<std::string> FStudies;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid,
                                                                            void** object) {
  return GetClassObject<ClassFactory<StandInEngine>>(CLSID_Hangwright, clsid, iid, object);
}

extern "C" __attribute__((visibility("default"))) const char* StandInEngineLog() { return gLog.c_str(); }
extern "C" __attribute__((visibility("default"))) void StandInEngineClearLog() { gLog.clear(); }
extern "C" __attribute__((visibility("default"))) int StandInEngineFreedBlocks() { return gFreedBlocks; }
