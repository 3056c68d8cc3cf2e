// The hanging-protocol proxy over the stand-in engine and a file set that pydicom wrote: the
// [HANGING PROTOCOL] settings, initialising and replacing the engine, registering the studies
// of a patient under the keys the later requests use, and the first protocol fitting a stack.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hp/proxy/TsgHPStub.h"
#include "hp/references/TsgDFSWrapper.h"
#include "hp/tests/PythonOutput.h"
#include "platform/com/Library.h"

namespace {

namespace fs = std::filesystem;
using ORN_hp::TsgFileSetWrapper;
using orn_ini::TsgHangingProtocolIni;

std::string StandIn() { return platform::ProgramFolder() + "HPStandInEngine.dll"; }

// The stand-in engine's log lives in the module's memory: each call holds the module loaded.
std::string EngineLog() {
  platform::ModuleHandle module = platform::LoadModule(StandIn());
  auto* log = reinterpret_cast<const char* (*)()>(platform::ModuleSymbol(module, "StandInEngineLog"));
  std::string text = log();
  platform::FreeModule(module);
  return text;
}
void ClearEngineLog() {
  platform::ModuleHandle module = platform::LoadModule(StandIn());
  reinterpret_cast<void (*)()>(platform::ModuleSymbol(module, "StandInEngineClearLog"))();
  platform::FreeModule(module);
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Records where the engine put stacks; every other command answers yes.
class RecordingDisplay : public ORN_hp::iHP_DISPLAY_CALLBACK {
 public:
  std::vector<std::string> placed;
  bool SetLayout(int32_t, int32_t) override { return true; }
  bool PlaceStack(const char* k, double, double, double, double) override {
    placed.push_back(k);
    return true;
  }
  bool ShowStack(const char*) override { return true; }
  bool SetStackMatrix(const char*, int32_t, int32_t) override { return true; }
  bool ResetStackView(const char*) override { return true; }
  bool StartCine(const char*, int32_t, int32_t) override { return true; }
  bool StartReconstruction(const char*, int32_t) override { return true; }
  bool NoOpCommand1(const char*, int32_t) override { return false; }
  bool NoOpCommand2(const char*) override { return false; }
  bool ShowInformation(const char*) override { return true; }
  bool HideInformation(const char*) override { return true; }
  bool SetInverse(const char*) override { return true; }
  bool ClearInverse(const char*) override { return true; }
  bool LinkStack(const char*) override { return true; }
  bool UnlinkStack(const char*) override { return true; }
  bool ApplyPresentationState(const char*, int32_t) override { return true; }
  bool RemovePresentationState(const char*) override { return true; }
  bool ApplyPaletteColor(const char*, const wchar_t*) override { return true; }
  bool ResetPaletteColor(const char*) override { return true; }
  bool ApplyVoiPreset(const char*, const wchar_t*) override { return true; }
  bool ResetVoiPreset(const char*) override { return true; }
  bool SetWindowLevel(const char*, double, double) override { return true; }
  bool SetZoom(const char*, double) override { return true; }
  bool FlipVertical(const char*) override { return true; }
  bool FlipHorizontal(const char*) override { return true; }
  bool Rotate(const char*, uint32_t) override { return true; }
};

using Stub = ORN_hp::TsgHPStub<TsgFileSetWrapper, RecordingDisplay>;

// A program folder of its own per test: "Vistrel.exe" (never run) and its ini beside it.
class HPStubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = (fs::temp_directory_path() / ("hp_proxy_" + std::to_string(::getpid()))).string() + "/";
    fs::remove_all(folder_);
    fs::create_directories(folder_ + "elsewhere");
    program_ = folder_ + "Vistrel.exe";
    ClearEngineLog();
  }
  void TearDown() override { fs::remove_all(folder_); }
  void WriteIni(const std::string& section) { std::ofstream(folder_ + "Vistrel.ini") << section; }
  void Touch(const std::string& path) { std::ofstream(path) << "x\n"; }
  // Settings naming the stand-in engine and a protocol file beside the program.
  void UseStandIn() {
    Touch(folder_ + "HangingProtocol.xml");
    WriteIni("[HANGING PROTOCOL]\nHPDLLName=" + StandIn() + "\nStackInitialization=1\n");
  }

  std::string folder_, program_;
};

TEST_F(HPStubTest, SettingsResolveNamesAndNeedTheirFiles) {
  struct Case {
    const char* name;
    std::string ini;            // empty: no ini file
    std::vector<std::string> files;  // made beside the program
    bool valid;
    std::string protocol, engine;  // expected paths, relative to the program folder
    bool stackInitialization;
  };
  const std::vector<Case> cases = {
      {"no ini file", "", {"HangingProtocol.xml", "Hangwright.dll"}, false, "", "", false},
      {"the defaults beside the program", "[HANGING PROTOCOL]\nStackInitialization=1\n",
       {"HangingProtocol.xml", "Hangwright.dll"}, true, "HangingProtocol.xml", "Hangwright.dll", true},
      {"names trimmed, a folder part kept",
       "[HANGING PROTOCOL]\nHPFileName=  " + folder_ + "elsewhere/P.xml  \nHPDLLName= E.dll \nStackInitialization=0\n",
       {"elsewhere/P.xml", "E.dll"}, true, "elsewhere/P.xml", "E.dll", false},
      {"a missing protocol file", "[HANGING PROTOCOL]\nStackInitialization=1\n", {"Hangwright.dll"}, false, "",
       "Hangwright.dll", false},
      {"no engine, but the definition component", "[HANGING PROTOCOL]\nStackInitialization=1\n",
       {"HangingProtocol.xml", "Hangscribe.dll"}, true, "HangingProtocol.xml", "", true},
      {"no engine at all", "[HANGING PROTOCOL]\nStackInitialization=1\n", {"HangingProtocol.xml"}, false,
       "HangingProtocol.xml", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (!c.ini.empty()) WriteIni(c.ini);
    for (const std::string& f : c.files) Touch(folder_ + f);
    const TsgHangingProtocolIni settings(program_);
    EXPECT_EQ(settings.IsValid(), c.valid);
    EXPECT_EQ(settings.GetProtocolFile(), c.protocol.empty() ? "" : folder_ + c.protocol);
    EXPECT_EQ(settings.GetEngineDll(), c.engine.empty() ? "" : folder_ + c.engine);
    EXPECT_EQ(settings.GetStackInitialization(), c.stackInitialization);
  }
}

TEST_F(HPStubTest, InitializeNeedsAnEngineThatTakesTheProtocolFile) {
  RecordingDisplay display;
  TsgFileSetWrapper fileSet;
  Stub stub(program_);
  EXPECT_FALSE(stub.IsAvailable());
  EXPECT_FALSE(stub.Initialize(&fileSet, &display));  // no settings

  // The definition component alone makes valid settings but no engine.
  Touch(folder_ + "HangingProtocol.xml");
  Touch(folder_ + "Hangscribe.dll");
  WriteIni("[HANGING PROTOCOL]\n");
  EXPECT_FALSE(stub.Initialize(&fileSet, &display));
  EXPECT_FALSE(stub.IsAvailable());

  UseStandIn();
  EXPECT_TRUE(stub.Initialize(&fileSet, &display));
  EXPECT_TRUE(stub.IsAvailable());
  EXPECT_NE(EngineLog().find("Initialize " + folder_ + "HangingProtocol.xml"), std::string::npos);

  // Settings gone invalid change nothing: the engine stays.
  fs::remove(folder_ + "HangingProtocol.xml");
  EXPECT_FALSE(stub.Initialize(&fileSet, &display));
  EXPECT_TRUE(stub.IsAvailable());

  // An engine that cannot be made replaces the one held by none: here the engine path is
  // empty (no such component; the definition component makes the settings valid).
  Touch(folder_ + "HangingProtocol.xml");
  WriteIni("[HANGING PROTOCOL]\nHPDLLName=Missing.dll\n");
  EXPECT_FALSE(stub.Initialize(&fileSet, &display));
  EXPECT_FALSE(stub.IsAvailable());
  EXPECT_FALSE(stub.AddStudiesOfPatient(0));
  std::vector<std::wstring> names;
  EXPECT_FALSE(stub.GetProtocolNames("two", names));
  EXPECT_EQ(stub.FirstProtocolForStack("k", "two", false), -1);

  // A component that does not load gives no engine either.
  Touch(folder_ + "Broken.dll");
  WriteIni("[HANGING PROTOCOL]\nHPDLLName=Broken.dll\n");
  EXPECT_FALSE(stub.Initialize(&fileSet, &display));
  EXPECT_FALSE(stub.IsAvailable());
}

// Each Initialize makes a new engine while the old one is still held: the new one comes from
// the component already loaded, which is never unloaded and loaded again in between.
TEST_F(HPStubTest, ANewEngineComesFromTheLoadedComponent) {
  using Client = platform::com::ComClient<orn_hp::IHangingProtocolMachine>;
  UseStandIn();
  RecordingDisplay display;
  TsgFileSetWrapper fileSet;
  Stub stub(program_);
  ASSERT_TRUE(stub.Initialize(&fileSet, &display));
  const uint32_t loads = Client::LoadCount();
  EXPECT_TRUE(stub.Initialize(&fileSet, &display));
  EXPECT_TRUE(stub.Initialize(&fileSet, &display));
  EXPECT_EQ(Client::LoadCount(), loads);
  EXPECT_EQ(Client::UseCount(), 1u);  // the old engines went
  EXPECT_EQ(Count(EngineLog(), "Initialize " + folder_ + "HangingProtocol.xml"), 3u) << EngineLog();
}

TEST_F(HPStubTest, RequestsMakeTheStudyKnownFirst) {
  UseStandIn();
  RecordingDisplay display;
  TsgFileSetWrapper fileSet;
  Stub stub(program_);
  ASSERT_TRUE(stub.Initialize(&fileSet, &display));
  ClearEngineLog();

  std::vector<std::wstring> names;
  EXPECT_TRUE(stub.GetProtocolNames("two", names));
  EXPECT_EQ(names, (std::vector<std::wstring>{L"A", L"BC"}));
  EXPECT_TRUE(stub.IsProtocolForStack("k", "two", 0));
  EXPECT_TRUE(stub.ApplyProtocolToStack("k", "two", 0));
  EXPECT_EQ(Count(EngineLog(), "AddStudy two"), 1u) << EngineLog();

  // A study the engine refuses to learn is never asked about.
  EXPECT_FALSE(stub.ApplyProtocol("refuse", 0));
  EXPECT_FALSE(stub.IsProtocolForStack("k", "refuse", 0));
  EXPECT_EQ(Count(EngineLog(), "ApplyProtocol refuse"), 0u);
  EXPECT_EQ(Count(EngineLog(), "IsProtocolForStack k refuse"), 0u);
  EXPECT_FALSE(stub.ApplyProtocol(nullptr, 0));
}

TEST_F(HPStubTest, FirstProtocolFittingAStack) {
  UseStandIn();
  RecordingDisplay display;
  TsgFileSetWrapper fileSet;
  Stub stub(program_);
  ASSERT_TRUE(stub.Initialize(&fileSet, &display));
  struct Case {
    const char* stack;
    const char* study;
    bool apply;
    int32_t expected;
  };
  // Study "two" has two protocols; "late" fits only the second, "picky" fits both but takes only
  // the second; the engine refuses the names of study "fail".
  const std::vector<Case> cases = {
      {"k", "two", false, 0},     {"k", "two", true, 0},     {"late", "two", false, 1}, {"late", "two", true, 1},
      {"picky", "two", false, 0}, {"picky", "two", true, 1}, {"k", "fail", false, -1},  {"k", "empty", true, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(stub.FirstProtocolForStack(c.stack, c.study, c.apply), c.expected)
        << c.stack << " " << c.study << " apply " << c.apply;
}

// The studies of a patient of a real file set go to the engine under their bare UIDs, every
// time; a request with the main window's study key then adds that key as well.
TEST_F(HPStubTest, StudiesOfAPatientAreHandedOverUnderTheirUids) {
  ASSERT_TRUE(fs::exists(hp_testing::kPython)) << "no " << hp_testing::kPython;
  const std::string data = folder_ + "studies";
  const std::string printed =
      hp_testing::PythonOutput(std::string(HP_REFERENCES_TESTS_DIR) + "/make_dated_studies.py " + data);
  ASSERT_FALSE(printed.empty()) << "pydicom could not write the file set";
  TsgFileSetWrapper fileSet;
  ASSERT_TRUE(fileSet.BuildFromFolder(data, false) && fileSet.BuildStacks(true)) << fileSet.GetLastError();
  UseStandIn();
  RecordingDisplay display;
  Stub stub(program_);
  ASSERT_TRUE(stub.Initialize(&fileSet, &display));
  ClearEngineLog();

  // The first patient with several studies.
  int32_t patient = 0;
  while (patient < fileSet.GetDicomDir()->Patients().Count() && fileSet.GetStudyCount(patient) < 2) ++patient;
  const int32_t studies = fileSet.GetStudyCount(patient);
  ASSERT_GT(studies, 1);
  EXPECT_TRUE(stub.AddStudiesOfPatient(patient));
  EXPECT_TRUE(stub.AddStudiesOfPatient(patient));  // again: handed over again
  const std::string log = EngineLog();
  EXPECT_EQ(Count(log, "AddStudy "), static_cast<std::size_t>(2 * studies)) << log;
  for (int32_t s = 0; s < studies; ++s) {
    const std::string uid = fileSet.GetStudyInstanceUid(patient, s);
    EXPECT_EQ(Count(log, "AddStudy " + uid + "\n"), 2u) << uid;
  }

  // A request with the main window's key adds the key and reaches the study's stack.
  const std::string key = std::to_string(patient) + "-" + fileSet.GetStudyInstanceUid(patient, 0);
  ClearEngineLog();
  EXPECT_TRUE(stub.ApplyProtocol(key.c_str(), 0));
  EXPECT_EQ(Count(EngineLog(), "AddStudy " + key + "\n"), 1u) << EngineLog();
  EXPECT_EQ(display.placed.size(), 1u);
  std::vector<std::string> stacks;
  ASSERT_TRUE(fileSet.GetStudyStackKeys(key.c_str(), stacks));
  EXPECT_EQ(display.placed, stacks);

  // A patient the file set lacks registers nothing; the answer is still yes.
  ClearEngineLog();
  EXPECT_TRUE(stub.AddStudiesOfPatient(1000));
  EXPECT_TRUE(stub.AddStudiesOfPatient(-1));
  EXPECT_EQ(Count(EngineLog(), "AddStudy"), 0u);

  // A closed file set: no studies, still yes.
  fileSet.Close();
  EXPECT_TRUE(stub.AddStudiesOfPatient(patient));
}

}  // namespace
