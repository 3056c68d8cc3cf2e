// The hanging-protocol proxy as the main window asks for it: the window's requests handed to
// the proxy of the hanging-protocol side (hp/proxy), which reads the program's [HANGING
// PROTOCOL] settings and drives the engine component they name. The program makes one at start
// and lets its engine go when the message loop has ended.
#pragma once

#include <string>
#include <vector>

#include "app/mainwindow/iHP_PROXY.h"
#include "hp/proxy/TsgHPStub.h"

namespace vistrel_program {

class THangingProtocolProxy : public vistrel_main::I_HP_PROXY {
 public:
  using TStub = ORN_hp::TsgHPStub<ORN_hp::TsgFileSetWrapper, ORN_hp::iHP_DISPLAY_CALLBACK>;

  // Settings from the ini of the program at `programPath` (empty: the running program).
  explicit THangingProtocolProxy(std::string programPath = std::string()) : FStub(std::move(programPath)) {}

  bool Initialize(ORN_hp::TsgFileSetWrapper* fileSet, ORN_hp::iHP_DISPLAY_CALLBACK* display) override {
    return FStub.Initialize(fileSet, display);
  }
  bool AddStudiesOfPatient(int patient) override { return FStub.AddStudiesOfPatient(patient); }
  bool HasEngine() override { return FStub.IsAvailable(); }
  bool GetStudyProtocolNames(const std::string& study, std::vector<std::wstring>& names) override {
    return FStub.GetProtocolNames(study.c_str(), names);
  }
  bool ApplyStudyProtocol(const std::string& study, int protocol) override {
    return FStub.ApplyProtocol(study.c_str(), protocol);
  }
  bool PrepareStackProtocol(const std::string& stackKey, const std::string& study, int protocol) override {
    return FStub.IsProtocolForStack(stackKey.c_str(), study.c_str(), protocol);
  }
  bool ApplyStackProtocol(const std::string& stackKey, const std::string& study, int protocol) override {
    return FStub.ApplyProtocolToStack(stackKey.c_str(), study.c_str(), protocol);
  }
  int FirstProtocolForStack(const std::string& stackKey, const std::string& study, bool apply) override {
    return FStub.FirstProtocolForStack(stackKey.c_str(), study.c_str(), apply);
  }

  // The stack tiles' StackInitialization flag, read afresh.
  bool StackInitialization() const { return FStub.ReadSettings().GetStackInitialization(); }
  // Ends the engine's hold on the callbacks and lets it go (at the end of the message loop).
  void ReleaseEngine() { FStub.ReleaseEngine(); }

 private:
  TStub FStub;
};

}  // namespace vistrel_program
