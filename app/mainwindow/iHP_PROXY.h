// What the main window asks of the hanging-protocol engine's proxy. The start-up builds the
// proxy (the hanging-protocol subsystem implements it) and hands it over with SetHPStub; the
// main window keeps it without owning it. Studies are named by their study reference text
// (the current patient index in decimal, "-", the Study Instance UID), stacks by their key.
#pragma once

#include <string>
#include <vector>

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
};

}  // namespace vistrel_main
