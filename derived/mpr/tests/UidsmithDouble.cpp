// UidsmithDouble.dll: a unique-identifier component whose strings the test scripts. Scripted
// pairs (or failures) are handed out in order, one per round; with none left, the string is
// "9.<n>" with n counting up. Tests reach the script through the exported functions below.
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>

#include "components/uidsmith/UidsmithInterface.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ComObject.h"

using namespace platform::com;
using namespace orn_com;

namespace {

// One scripted round: the two strings and the results its calls give. Only negative statuses count
// as failures.
struct Step {
  std::string First;
  std::string Second;
  HRESULT LengthStatus = hr::Ok;
  HRESULT CopyStatus = hr::Ok;
};

// Shared by every component object in the module and not locked, so rounds go to whichever object
// asks next.
std::deque<Step> GScript;
uint64_t GCounter = 0;

// Serves the strings in parts only; the whole-string calls answer NotImpl. A client asks for the
// first length, then the second, then copies both parts of the same round.
class ScriptedString final : public ComObject<IUidsmithID> {
 public:
  ScriptedString() : ComObject(IID_IUidsmithID) {}
  HRESULT Renew() override {
    if (!GScript.empty()) {
      FStep = GScript.front();
      GScript.pop_front();
    } else {
      // The counter is raised before use, so after a reset the first unscripted string is "9.1".
      FStep = Step{"9", std::to_string(++GCounter)};
    }
    return hr::Ok;
  }
  HRESULT CopyFirstPart(uint16_t length, char* buffer) override { return Copy(FStep.First, length, buffer); }
  HRESULT CopySecondPart(uint16_t length, char* buffer) override { return Copy(FStep.Second, length, buffer); }
  HRESULT GetStringLength(uint16_t*) override { return hr::NotImpl; }
  // Asking for the first length starts a new round, even when it then reports a failure. A client
  // that also called Renew beforehand would use up two rounds.
  HRESULT GetFirstPartLength(uint16_t* length) override {
    Renew();
    if (FStep.LengthStatus < 0) return FStep.LengthStatus;
    *length = uint16_t(FStep.First.size());
    return hr::Ok;
  }
  HRESULT GetSecondPartLength(uint16_t* length) override {
    *length = uint16_t(FStep.Second.size());
    return hr::Ok;
  }
  HRESULT CopyString(uint16_t, char*) override { return hr::NotImpl; }

 private:
  // The length must match the part exactly, and no terminating zero is written after the
  // characters, so the caller has to end the text itself.
  HRESULT Copy(const std::string& part, uint16_t length, char* buffer) {
    if (FStep.CopyStatus < 0) return FStep.CopyStatus;
    if (length != part.size()) return hr::InvalidArg;
    std::memcpy(buffer, part.data(), part.size());
    return hr::Ok;
  }
  Step FStep;
};

}  // namespace

// Both texts are copied into the queue, so the caller may free them afterwards; neither may be
// null.
extern "C" __attribute__((visibility("default"))) void UidsmithDoubleScript(const char* first, const char* second,
                                                                            int32_t lengthStatus, int32_t copyStatus) {
  GScript.push_back(Step{first, second, lengthStatus, copyStatus});
}

// Objects that already exist keep the round they hold until they start another.
extern "C" __attribute__((visibility("default"))) void UidsmithDoubleReset() {
  GScript.clear();
  GCounter = 0;
}

extern "C" __attribute__((visibility("default")))
HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** object) {
  return GetClassObject<ClassFactory<ScriptedString>>(CLSID_Uidsmith, clsid, iid, object);
}
