// What the hanging-protocol proxy asks of the engine: the engine's requests with flag answers.
// A COM object (counted references); every operation answers false when no engine is held.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/Unknown.h"

namespace orn_hp {

class IHPMachineComWrapper : public platform::com::IUnknown {
 public:
  // Hands the engine the protocol file and the callback interfaces it asks and draws through.
  virtual bool Initialize(const char* protocolFile) = 0;
  virtual bool AddStudy(const char* studyKey) = 0;
  virtual bool HasStudy(const char* studyKey) = 0;
  virtual bool ApplyProtocol(const char* studyKey, int32_t protocol) = 0;
  // The names of the protocols for the study, appended to `names`.
  virtual bool GetProtocolNames(const char* studyKey, std::vector<std::wstring>& names) = 0;
  virtual bool ApplyProtocolToStack(const char* stackKey, const char* studyKey, int32_t protocol) = 0;
  virtual bool IsProtocolForStack(const char* stackKey, const char* studyKey, int32_t protocol) = 0;
  // Lets the engine go before the holder drops its reference: the engine keeps references to
  // the callback interfaces of this object, which would otherwise keep both alive for ever.
  // Every request answers false afterwards.
  virtual void ReleaseEngine() = 0;
  virtual ~IHPMachineComWrapper() = default;
};

}  // namespace orn_hp
