// What the main window asks of the hanging-protocol engine's proxy. The start-up builds the
// proxy (the hanging-protocol subsystem implements it) and hands it over with SetHPStub; the
// main window keeps it without owning it. Studies are named by their study reference text
// (the current patient index in decimal, "-", the Study Instance UID), stacks by their key.
#pragma once

#include <string>
#include <vector>

#include "hp/display/iHP_DISPLAY_CALLBACK.h"
#include "hp/references/TsgDFSWrapper.h"

namespace vistrel_main {

class I_HP_PROXY {
 public:
  virtual ~I_HP_PROXY() = default;
  // The engine component was loaded and accepted the protocol file.
  virtual bool HasEngine() = 0;
  // The names of the protocols the engine offers for a study, in its order; false when it
  // offers none (no engine, or the engine refuses).
  virtual bool GetStudyProtocolNames(const std::string& study, std::vector<std::wstring>& names) = 0;
  // Applies a protocol to a study; the engine carries it out through the display operations.
  virtual bool ApplyStudyProtocol(const std::string& study, int protocol) = 0;
  // The two stack-level requests: prepared first, applied only when that succeeded.
  virtual bool PrepareStackProtocol(const std::string& stackKey, const std::string& study, int protocol) = 0;
  virtual bool ApplyStackProtocol(const std::string& stackKey, const std::string& study, int protocol) = 0;
  // Makes the engine anew over the file set (whose references are current) and the window's
  // display commands; true when it accepted its protocol file.
  virtual bool Initialize(ORN_hp::TsgFileSetWrapper* /*fileSet*/, ORN_hp::iHP_DISPLAY_CALLBACK* /*display*/) {
    return false;
  }
  // Makes every study of the patient known to the engine; true whenever there is an engine.
  virtual bool AddStudiesOfPatient(int /*patient*/) { return false; }
  // The first protocol of the study's list that fits the stack and, with `apply`, was applied
  // to it; -1 when none.
  virtual int FirstProtocolForStack(const std::string& /*stackKey*/, const std::string& /*study*/, bool /*apply*/) {
    return -1;
  }
};

}  // namespace vistrel_main
