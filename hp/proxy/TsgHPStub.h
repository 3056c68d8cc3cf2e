// The hanging-protocol proxy: reads the [HANGING PROTOCOL] settings, makes the engine's client
// over the application's file set (the data-set provider) and the main window's display
// commands, and makes sure the engine knows a study before any request about it. The program
// builds one at start, hands it to the main window and lets it go when the message loop ends.
//
// TFileSet is the file-set wrapper (an iHP_DATASET_PROVIDER with GetStudyCount and
// GetStudyInstanceUid); TDisplay an iHP_DISPLAY_CALLBACK.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "hp/machine/TanHPMachineComWrapper.h"
#include "hp/proxy/I_HP_PROXY.h"
#include "hp/proxy/TsgHangingProtocolIni.h"

namespace ORN_hp {

template <class TFileSet, class TDisplay>
class TsgHPStub : public I_HP_PROXY<TFileSet, TDisplay> {
 public:
  // The settings come from the ini of the program at `programPath` (empty: the running program).
  explicit TsgHPStub(std::string programPath = std::string()) : FProgramPath(std::move(programPath)) {}
  ~TsgHPStub() override { ReleaseEngine(); }
  TsgHPStub(const TsgHPStub&) = delete;
  TsgHPStub& operator=(const TsgHPStub&) = delete;

  // True when the settings are valid, the engine's client was made and the engine accepted the
  // protocol file. Each call with valid settings replaces the engine by a new one (or by none
  // when it cannot be made), so the engine learns the file set afresh after every open.
  bool Initialize(TFileSet* fileSet, TDisplay* display) override {
    const orn_ini::TsgHangingProtocolIni settings = ReadSettings();
    if (!settings.IsValid()) return false;
    FFileSet = fileSet;
    FDisplay = display;
    // The new engine is made while the old one is still held, so it comes from the component
    // the old one loaded; then the old one lets go of its callbacks and goes.
    orn_hp::ComRef<orn_hp::IHPMachineComWrapper> made =
        orn_hp::CreateHPMachineComWrapper(fileSet, display, settings.GetEngineDll());
    if (made.Get() != FEngine.Get()) {
      ReleaseEngine();
      FEngine = std::move(made);
    }
    return FEngine && FEngine->Initialize(settings.GetProtocolFile().c_str());
  }

  bool ApplyProtocol(const char* studyKey, int32_t protocol) override {
    return EnsureStudy(studyKey) && FEngine->ApplyProtocol(studyKey, protocol);
  }
  bool GetProtocolNames(const char* studyKey, std::vector<std::wstring>& names) override {
    return EnsureStudy(studyKey) && FEngine->GetProtocolNames(studyKey, names);
  }

  // Hands the engine every study of the patient under its bare Study Instance UID (a later
  // request under the study key adds the key too); the engine's answers are not looked at.
  // True whenever an engine is held.
  bool AddStudiesOfPatient(int32_t patient) override {
    if (!FEngine) return false;
    if (!FFileSet) return true;
    try {
      const int32_t count = FFileSet->GetStudyCount(patient);
      for (int32_t study = 0; study < count; ++study) {
        const std::string uid = FFileSet->GetStudyInstanceUid(patient, study);
        FEngine->AddStudy(uid.c_str());
      }
    } catch (const std::out_of_range&) {
      // A patient the file set does not have: nothing to register.
    }
    return true;
  }

  bool ApplyProtocolToStack(const char* stackKey, const char* studyKey, int32_t protocol) override {
    return EnsureStudy(studyKey) && FEngine->ApplyProtocolToStack(stackKey, studyKey, protocol);
  }
  bool IsProtocolForStack(const char* stackKey, const char* studyKey, int32_t protocol) override {
    return EnsureStudy(studyKey) && FEngine->IsProtocolForStack(stackKey, studyKey, protocol);
  }
  bool IsAvailable() override { return static_cast<bool>(FEngine); }

  // The first protocol of the study's list that fits the stack (IsProtocolForStack), and with
  // `apply` also was applied to it; -1 when none does or the list cannot be had.
  int32_t FirstProtocolForStack(const char* stackKey, const char* studyKey, bool apply) {
    std::vector<std::wstring> names;
    if (!IsAvailable() || !GetProtocolNames(studyKey, names)) return -1;
    for (int32_t n = 0; n < static_cast<int32_t>(names.size()); ++n) {
      if (!IsProtocolForStack(stackKey, studyKey, n)) continue;
      if (!apply || ApplyProtocolToStack(stackKey, studyKey, n)) return n;
    }
    return -1;
  }

  // The settings this proxy reads (also for the stack tiles' StackInitialization flag).
  orn_ini::TsgHangingProtocolIni ReadSettings() const {
    return FProgramPath.empty() ? orn_ini::TsgHangingProtocolIni() : orn_ini::TsgHangingProtocolIni(FProgramPath);
  }

  // Lets the engine go (its hold on the callbacks first); the proxy has none afterwards.
  void ReleaseEngine() {
    if (FEngine) FEngine->ReleaseEngine();
    FEngine.Reset();
  }

 private:
  // The engine knows the study: asked first, added only when it does not.
  bool EnsureStudy(const char* studyKey) {
    if (!FEngine || studyKey == nullptr) return false;
    return FEngine->HasStudy(studyKey) || FEngine->AddStudy(studyKey);
  }

  TDisplay* FDisplay = nullptr;    // not owned
  TFileSet* FFileSet = nullptr;    // not owned
  orn_hp::ComRef<orn_hp::IHPMachineComWrapper> FEngine;
  std::string FProgramPath;
};

}  // namespace ORN_hp
