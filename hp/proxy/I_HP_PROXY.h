// What the program asks of the hanging-protocol side: initialising the engine over the file set
// and the main window's display commands, the studies of a patient, the protocols of a study and
// applying one to a study or a stack. Studies are named by their study key (patient index in
// the file set, "-", Study Instance UID), stacks by their stack key; protocols by their position
// in the list GetProtocolNames gives for the same study, from 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ORN_hp {

template <class TFileSet, class TDisplay>
class I_HP_PROXY {
 public:
  virtual ~I_HP_PROXY() = default;
  virtual bool Initialize(TFileSet* fileSet, TDisplay* display) = 0;
  virtual bool ApplyProtocol(const char* studyKey, int32_t protocol) = 0;
  virtual bool GetProtocolNames(const char* studyKey, std::vector<std::wstring>& names) = 0;
  virtual bool AddStudiesOfPatient(int32_t patient) = 0;
  virtual bool ApplyProtocolToStack(const char* stackKey, const char* studyKey, int32_t protocol) = 0;
  virtual bool IsProtocolForStack(const char* stackKey, const char* studyKey, int32_t protocol) = 0;
  virtual bool IsAvailable() = 0;
};

}  // namespace ORN_hp
