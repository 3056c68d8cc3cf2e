// The engine client and callback object over a stand-in engine component loaded by path: the
// creation failures, the proxy's requests with the engine's answers, the protocol-name blocks
// (read within their count, given back once), and the callbacks' answers to the engine.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "hp/machine/TanHPMachineComWrapper.h"
#include "platform/com/ComClient.h"
#include "platform/com/Library.h"
#include "platform/text/CForm.h"

namespace {

namespace fs = std::filesystem;
namespace hr = platform::com::hr;
using orn_hp::ComRef;
using orn_hp::IHPMachineComWrapper;

// The folder and the file name are joined as they are, so this counts on ProgramFolder ending in a
// separator. The creation cases build the paths of the other components the same way.
std::string StandIn() { return platform::ProgramFolder() + "HPStandInEngine.dll"; }

// A file set of one study "S" with two stacks, k1 (CT) and k2 (MR).
class FakeProvider : public ORN_hp::iHP_DATASET_PROVIDER {
 public:
  // When set, GetStackModality throws before it looks at the key, so even "k1", which otherwise
  // answers, shows how the callback object handles an exception from the provider.
  bool throwOnModality = false;
  bool GetNumericValue(const char*, uint16_t group, uint16_t, const char*, uint16_t, double& a,
                       const wchar_t*) override {
    // Numbers exist for group 0x0028 only, whatever the stack or element. A question about group
    // 0x0008 takes the refusal path and leaves the output unwritten.
    if (group != 0x0028) return false;
    a = 512;
    return true;
  }
  bool GetTextValue(const char* key, uint16_t, uint16_t, const char*, uint16_t, std::wstring& a,
                    const wchar_t*) override {
    // The key "blank" answers yes with an empty text, which is not the same as a refusal here; the
    // callback must still turn it into hr::False and hand out no block. Any other key gets "HEAD",
    // so the stack need not exist.
    a = std::string(key) == "blank" ? L"" : L"HEAD";
    return true;
  }
  bool GetItemNumericValueV1(const char*, uint16_t, uint16_t, uint16_t, uint16_t, const char*, uint16_t, double&,
                             const wchar_t*) override {
    return false;
  }
  bool GetItemTextValueV1(const char*, uint16_t, uint16_t, uint16_t, uint16_t, const char*, uint16_t, std::wstring&,
                          const wchar_t*) override {
    return false;
  }
  bool GetFunctionalGroupNumericValueV1(const char*, uint16_t, uint16_t, uint16_t, uint16_t, const char*, uint16_t,
                                        double&, const wchar_t*) override {
    return false;
  }
  bool GetFunctionalGroupTextValueV1(const char*, uint16_t, uint16_t, uint16_t, uint16_t, const char*, uint16_t,
                                     std::wstring&, const wchar_t*) override {
    return false;
  }
  bool GetItemNumericValue(const char*, uint16_t, uint16_t, const wchar_t*, uint16_t, uint16_t, const char*, uint16_t,
                           double& a, const wchar_t*) override {
    // The numeric answers differ by question: 512 for a plain value, 2.5 for an item and 1.25 for
    // a functional group. A call forwarded to the wrong provider method therefore shows up as a
    // wrong number.
    a = 2.5;
    return true;
  }
  bool GetItemTextValue(const char*, uint16_t, uint16_t, const wchar_t*, uint16_t, uint16_t, const char*, uint16_t,
                        std::wstring& a, const wchar_t*) override {
    a = L"ITEM";
    return true;
  }
  bool GetFunctionalGroupNumericValue(const char*, uint16_t, uint16_t, const wchar_t*, uint16_t, uint16_t,
                                      const wchar_t*, uint16_t, uint16_t, const char*, uint16_t, double& a,
                                      const wchar_t*) override {
    a = 1.25;
    return true;
  }
  bool GetFunctionalGroupTextValue(const char*, uint16_t, uint16_t, const wchar_t*, uint16_t, uint16_t,
                                   const wchar_t*, uint16_t, uint16_t, const char*, uint16_t, std::wstring&,
                                   const wchar_t*) override {
    // Refuses while its numeric counterpart answers, which gives the text callbacks a plain "no"
    // to pass on, next to the empty text of "blank".
    return false;
  }
  bool GetStackModality(const char* key, std::string& a) override {
    if (throwOnModality) throw std::out_of_range("vector");
    const std::string k = key;
    // Keys outside the study are refused before the output is touched, so the caller sees
    // hr::False and gets no block to free.
    if (k != "k1" && k != "k2") return false;
    a = k == "k1" ? "CT" : "MR";
    return true;
  }
  bool GetStackLaterality(const char* key, char* a) override {
    // Only k1 has a laterality. k2 is a known stack without one, so the refusal can be tested on a
    // stack that exists.
    if (std::string(key) != "k1") return false;
    *a = 'L';
    return true;
  }
  bool GetStackImageCount(const char*, int32_t*) override { return false; }
  bool GetRelatedStudies(const char* key, int32_t, int32_t, uint32_t, std::vector<std::string>& list) override {
    // The list stays empty although the answer is true. The callback has to keep this apart from
    // the false below: the first becomes hr::Ok with nothing written, the second hr::False.
    if (std::string(key) == "alone") return true;  // yes, but none
    if (std::string(key) != "S") return false;
    list = {"1.2.3", "4"};
    return true;
  }
  bool GetStudyStackKeys(const char* key, std::vector<std::string>& list) override {
    if (std::string(key) != "S") return false;
    // The order matters: the engine gives out columns in the order of the keys, so k1 lands at 0/2
    // and k2 at 1/2 of the width.
    list = {"k1", "k2"};
    return true;
  }
};

// Records each command; a key "boom" throws, "no" answers false.
class RecordingDisplay : public ORN_hp::iHP_DISPLAY_CALLBACK {
 public:
  std::vector<std::string> calls;
  // Shared by the recorded commands. The throw comes before the push, so a "boom" command leaves
  // no record, while a "no" command is recorded and then refused. A null key is noted as an empty
  // text.
  bool Note(const std::string& what, const char* key) {
    const std::string k = key ? key : "";
    if (k == "boom") throw std::runtime_error("boom");
    calls.push_back(what + " " + k);
    return k != "no";
  }
  // This command has no stack key, so the grid takes its place: 2 columns and 1 row are recorded
  // as "SetLayout 2x1".
  bool SetLayout(int32_t c, int32_t r) override { return Note("SetLayout", (std::to_string(c) + "x" + std::to_string(r)).c_str()); }
  bool PlaceStack(const char* k, double l, double, double, double) override {
    // Only the left edge is recorded, cut to four characters: 0.5 is formatted as "0.500000" and
    // kept as "0.50". That suits fractions from 0 up to below 10; the other three numbers are not
    // checked through the record.
    return Note("PlaceStack@" + platform::FormatC("%f", l).substr(0, 4), k);
  }
  bool ShowStack(const char* k) override { return Note("ShowStack", k); }
  bool SetStackMatrix(const char* k, int32_t, int32_t) override { return Note("SetStackMatrix", k); }
  bool ResetStackView(const char* k) override { return Note("ResetStackView", k); }
  bool StartCine(const char* k, int32_t, int32_t) override { return Note("StartCine", k); }
  bool StartReconstruction(const char* k, int32_t) override { return Note("StartReconstruction", k); }
  // The two no-op commands refuse without making a record, so they never appear in `calls`.
  bool NoOpCommand1(const char*, int32_t) override { return false; }
  bool NoOpCommand2(const char*) override { return false; }
  bool ShowInformation(const char* k) override { return Note("ShowInformation", k); }
  bool HideInformation(const char* k) override { return Note("HideInformation", k); }
  bool SetInverse(const char* k) override { return Note("SetInverse", k); }
  bool ClearInverse(const char* k) override { return Note("ClearInverse", k); }
  bool LinkStack(const char* k) override { return Note("LinkStack", k); }
  bool UnlinkStack(const char* k) override { return Note("UnlinkStack", k); }
  bool ApplyPresentationState(const char* k, int32_t n) override { return Note("PS" + std::to_string(n), k); }
  bool RemovePresentationState(const char* k) override { return Note("RemovePS", k); }
  bool ApplyPaletteColor(const char* k, const wchar_t*) override { return Note("Palette", k); }
  bool ResetPaletteColor(const char* k) override { return Note("ResetPalette", k); }
  bool ApplyVoiPreset(const char* k, const wchar_t*) override { return Note("Voi", k); }
  bool ResetVoiPreset(const char* k) override { return Note("ResetVoi", k); }
  bool SetWindowLevel(const char* k, double, double) override { return Note("WindowLevel", k); }
  bool SetZoom(const char* k, double) override { return Note("Zoom", k); }
  bool FlipVertical(const char* k) override { return Note("FlipVertical", k); }
  bool FlipHorizontal(const char* k) override { return Note("FlipHorizontal", k); }
  bool Rotate(const char* k, uint32_t d) override { return Note("Rotate" + std::to_string(d), k); }
};

// Calls an export of the stand-in engine with the module held loaded for the call: its log and
// counters live in the module's memory, which may go when the last reference is freed.
template <class F>
auto CallStandIn(const char* name, F&& use) {
  // While a wrapper holds the engine, this load reaches the same module, so the log and counters
  // read are those the engine wrote. `result` must not point into the module, because the module
  // may be gone after FreeModule; the callers return copies or plain numbers.
  platform::ModuleHandle module = platform::LoadModule(StandIn());
  auto result = use(platform::ModuleSymbol(module, name));
  platform::FreeModule(module);
  return result;
}
std::string EngineLog() {
  // The text is copied into a std::string inside the call, while the module is still held.
  // Returning the exported pointer itself would leave it pointing into memory that may have been
  // unloaded.
  return CallStandIn("StandInEngineLog", [](void* f) { return std::string(reinterpret_cast<const char* (*)()>(f)()); });
}
int FreedBlocks() {
  return CallStandIn("StandInEngineFreedBlocks", [](void* f) { return reinterpret_cast<int (*)()>(f)(); });
}
void ClearEngineLog() {
  // The export returns nothing, but CallStandIn stores the result in a variable, which cannot be
  // void; the 0 only fills that place.
  CallStandIn("StandInEngineClearLog", [](void* f) { reinterpret_cast<void (*)()>(f)(); return 0; });
}

class MachineComWrapper : public ::testing::Test {
 protected:
  void SetUp() override {
    // The wrapper comes first because it loads the engine module and keeps it loaded. Clearing the
    // log after that removes what an earlier test may have left in the same module.
    wrapper_ = orn_hp::CreateHPMachineComWrapper(&provider_, &display_, StandIn());
    ASSERT_TRUE(wrapper_);
    ClearEngineLog();
    // The process number in the name keeps test programs that run at the same time from sharing,
    // and deleting, one another's file.
    protocolFile_ = (fs::temp_directory_path() / ("hp_protocols_" + std::to_string(::getpid()) + ".xml")).string();
    std::ofstream(protocolFile_) << "<protocols/>\n";
  }
  void TearDown() override {
    // After Initialize the wrapper holds the engine and the engine holds two references to the
    // wrapper. Letting the engine go breaks this circle; otherwise dropping wrapper_ would leave
    // the count at 2 and both objects alive.
    wrapper_->ReleaseEngine();
    fs::remove(protocolFile_);
  }
  // One of the callback interfaces of the wrapper, through its QueryInterface.
  template <class I>
  ComRef<I> Callback(const platform::com::IID& iid) {
    // The pointer comes back as void*, and the cast below cannot adjust it. The iid must therefore
    // name exactly the interface I: the wrapper has several interface bases, and a mismatch would
    // call through the wrong one.
    void* object = nullptr;
    EXPECT_EQ(wrapper_->QueryInterface(iid, &object), hr::Ok);
    return ComRef<I>(static_cast<I*>(object));
  }

  // The wrapper keeps plain pointers to the provider and the display and owns neither. Members are
  // destroyed in reverse order, so declaring both before wrapper_ lets them outlive the fixture's
  // reference to it.
  FakeProvider provider_;
  RecordingDisplay display_;
  ComRef<IHPMachineComWrapper> wrapper_;
  std::string protocolFile_;
};

TEST(MachineComWrapperCreation, FailuresGiveNoWrapper) {
  FakeProvider provider;
  RecordingDisplay display;
  struct Case {
    const char* name;
    ORN_hp::iHP_DATASET_PROVIDER* provider;
    ORN_hp::iHP_DISPLAY_CALLBACK* display;
    std::string path;
    bool made;
  };
  // The first row is the control: the same providers with the right component do give a wrapper.
  // The other rows change one thing each, so a failure points at the path, the component or the
  // missing provider.
  const std::vector<Case> cases = {
      {"the stand-in engine", &provider, &display, StandIn(), true},
      {"a missing file", &provider, &display, platform::ProgramFolder() + "NoSuchEngine.dll", false},
      {"an empty path", &provider, &display, "", false},
      {"a component without its entry point", &provider, &display, platform::ProgramFolder() + "ComTestNoEntry.dll",
       false},
      {"a component of another class", &provider, &display, platform::ProgramFolder() + "ComTestAdder.dll", false},
      {"no file set", nullptr, &display, StandIn(), false},
      {"no display", &provider, nullptr, StandIn(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComRef<IHPMachineComWrapper> wrapper = orn_hp::CreateHPMachineComWrapper(c.provider, c.display, c.path);
    EXPECT_EQ(static_cast<bool>(wrapper), c.made);
    if (wrapper) wrapper->ReleaseEngine();
  }
}

TEST(MachineComWrapperCreation, AMissingComponentIsDllNotFound) {
  // The factory reports each failure as a plain null, so this test makes the client directly to
  // see the reason. The expected status 0x800401F8 is COM's code for a DLL that was not found.
  platform::com::ComClient<orn_hp::IHangingProtocolMachine> client(
      nullptr, orn_hp::CLSID_Hangwright, orn_hp::IID_IHangingProtocolMachine,
      platform::ProgramFolder() + "NoSuchEngine.dll");
  EXPECT_EQ(client.Get(), nullptr);
  EXPECT_EQ(client.Status(), static_cast<platform::com::HRESULT>(0x800401F8u));
  EXPECT_FALSE(client.ErrorText().empty());
}

TEST_F(MachineComWrapper, RequestsGiveTheEnginesAnswers) {
  // A refused Initialize must not spoil the wrapper: the next call with the existing file succeeds
  // on the same object.
  EXPECT_FALSE(wrapper_->Initialize((protocolFile_ + ".missing").c_str()));
  EXPECT_TRUE(wrapper_->Initialize(protocolFile_.c_str()));
  EXPECT_FALSE(wrapper_->HasStudy("S"));
  EXPECT_TRUE(wrapper_->AddStudy("S"));
  EXPECT_TRUE(wrapper_->HasStudy("S"));
  EXPECT_FALSE(wrapper_->AddStudy("refuse"));
  // The engine refuses because this study was never added, before it asks the file set or sends a
  // display command.
  EXPECT_FALSE(wrapper_->ApplyProtocol("unknown", 0));
  EXPECT_TRUE(wrapper_->IsProtocolForStack("k1", "S", 0));
  EXPECT_FALSE(wrapper_->IsProtocolForStack("k1", "S", 1));
  EXPECT_TRUE(wrapper_->ApplyProtocolToStack("k2", "S", 0));
  EXPECT_FALSE(wrapper_->ApplyProtocolToStack("k2", "S", 3));
  // The two lines are searched for as one text, which proves that the requests arrived in this
  // order with nothing logged between them, and that the stack key was passed before the study
  // key.
  EXPECT_NE(EngineLog().find("IsProtocolForStack k1 S 1\nApplyProtocolToStack k2 S 0\n"), std::string::npos);
}

TEST_F(MachineComWrapper, ApplyingAProtocolAsksTheFileSetAndDrivesTheDisplay) {
  ASSERT_TRUE(wrapper_->Initialize(protocolFile_.c_str()));
  ASSERT_TRUE(wrapper_->AddStudy("S"));
  EXPECT_TRUE(wrapper_->ApplyProtocol("S", 0));
  // The engine receives "k1\0k2\0", counts 2 keys and asks for 2 columns in 1 row, then places
  // column 0 at 0/2 and column 1 at 1/2. Each stack is linked right after it is placed.
  EXPECT_EQ(display_.calls, (std::vector<std::string>{"SetLayout 2x1", "PlaceStack@0.00 k1", "LinkStack k1",
                                                       "PlaceStack@0.50 k2", "LinkStack k2"}));
  // The modality does not reach the display, so the engine's log is the only place that shows the
  // engine got it back from the file set.
  EXPECT_NE(EngineLog().find("stack k1 CT\n"), std::string::npos);
  EXPECT_NE(EngineLog().find("stack k2 MR\n"), std::string::npos);
}

// The engine keeps the callback interfaces it was given; letting it go releases them, so the
// holder's reference is the last (the leak check of the sanitizer build watches this).
TEST_F(MachineComWrapper, LettingTheEngineGoEndsItsHoldOnTheCallbacks) {
  ASSERT_TRUE(wrapper_->Initialize(protocolFile_.c_str()));
  // The count cannot be read directly. Adding a reference and giving it back leaves it unchanged,
  // and Release returns what remains.
  wrapper_->AddRef();
  EXPECT_EQ(wrapper_->Release(), 3u);  // the holder's and the engine's two
  wrapper_->ReleaseEngine();
  wrapper_->AddRef();
  EXPECT_EQ(wrapper_->Release(), 1u);
  EXPECT_FALSE(wrapper_->AddStudy("S"));
  std::vector<std::wstring> names;
  // The study "two" would give names, and protocol 0 would fit k1, if the engine were still there.
  // The false answers therefore come from the released engine and not from a refusal by it.
  EXPECT_FALSE(wrapper_->GetProtocolNames("two", names));
  EXPECT_FALSE(wrapper_->IsProtocolForStack("k1", "S", 0));
  wrapper_->ReleaseEngine();  // twice is harmless
}

TEST_F(MachineComWrapper, ProtocolNamesAreReadWithinTheirBlockAndGivenBackOnce) {
  struct Case {
    const char* study;
    bool answer;
    std::vector<std::wstring> names;
    // How many blocks the wrapper must give back for this study: one when the engine handed out
    // names, none when it answered without a block or failed.
    int freed;
  };
  // "two" is a block of 5 characters, A, NUL, B, C, NUL. "open-end" has 4, X, NUL, Y, Z, so a
  // reader that looks for a closing NUL instead of stopping at the count would run past the block.
  const std::vector<Case> cases = {
      {"two", true, {L"A", L"BC"}, 1},
      {"open-end", true, {L"X", L"YZ"}, 1},  // the last name ends with the block
      {"empty", true, {}, 0},
      {"fail", false, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.study);
    // The engine's counter only grows, and clearing the log does not reset it, so each case
    // compares the values before and after its own call.
    const int before = FreedBlocks();
    // The name already in the list must survive: new names are added behind it, and an empty or
    // failed answer leaves the list as it was.
    std::vector<std::wstring> names = {L"kept"};
    EXPECT_EQ(wrapper_->GetProtocolNames(c.study, names), c.answer);
    std::vector<std::wstring> expected = {L"kept"};
    expected.insert(expected.end(), c.names.begin(), c.names.end());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(FreedBlocks() - before, c.freed);
  }
}

TEST_F(MachineComWrapper, InterfacesAndMemoryAnswerByTheirRules) {
  // Starts as a non-null pointer so that the check below proves a refused QueryInterface sets the
  // output to null, and does not merely leave it alone.
  void* object = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(wrapper_->QueryInterface(orn_hp::IID_IHPCallbackMemoryProvider, &object), hr::NoInterface);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(wrapper_->QueryInterface(orn_hp::IID_IHangingProtocolMachine, &object), hr::NoInterface);
  EXPECT_EQ(wrapper_->QueryInterface(platform::com::IID_IUnknown, nullptr), hr::InvalidArg);
  ASSERT_EQ(wrapper_->QueryInterface(platform::com::IID_IUnknown, &object), hr::Ok);
  // Compared as plain addresses: the IUnknown handed out is the one reached through
  // IHPMachineComWrapper, though the object has four interface bases. COM identifies an object by
  // this pointer.
  EXPECT_EQ(object, static_cast<void*>(wrapper_.Get()));
  // Gives back the reference that the successful QueryInterface added. `object` is a raw pointer,
  // so nothing else would do it and the wrapper would never reach zero.
  wrapper_->Release();

  auto memory = Callback<orn_hp::IHPDisplayCallback>(orn_hp::IID_IHPDisplayCallback);
  void* buffer = reinterpret_cast<void*>(0x2);
  EXPECT_EQ(memory->Allocate(16, nullptr), hr::InvalidArg);
  // A request for zero bytes is neither an error nor a success: it answers hr::False and leaves
  // the caller's pointer as it was, so the caller must look at the result before using the buffer.
  EXPECT_EQ(memory->Allocate(0, &buffer), hr::False);
  EXPECT_EQ(buffer, reinterpret_cast<void*>(0x2));  // untouched
  ASSERT_EQ(memory->Allocate(16, &buffer), hr::Ok);
  EXPECT_EQ(memory->Free(buffer), hr::Ok);
  EXPECT_EQ(memory->Free(nullptr), hr::False);
}

TEST_F(MachineComWrapper, DefinitionCallbacksAnswerFromTheFileSet) {
  auto v2 = Callback<orn_hp::IHPDefinitionCallback2>(orn_hp::IID_IHPDefinitionCallback2);
  auto v1 = Callback<orn_hp::IHPDefinitionCallback>(orn_hp::IID_IHPDefinitionCallback);
  double number = -1;
  EXPECT_EQ(v2->GetNumericValue("k1", 0x0028, 0x0010, "US", 1, &number, nullptr), hr::Ok);
  EXPECT_EQ(number, 512);
  EXPECT_EQ(v2->GetNumericValue("k1", 0x0008, 0x0010, "US", 1, &number, nullptr), hr::False);
  EXPECT_EQ(v2->GetNumericValue("k1", 0x0028, 0x0010, "US", 1, nullptr, nullptr), hr::InvalidArg);
  EXPECT_EQ(v2->GetItemNumericValue("k1", 1, 2, nullptr, 3, 4, "DS", 1, &number, nullptr), hr::Ok);
  EXPECT_EQ(number, 2.5);
  EXPECT_EQ(v2->GetFunctionalGroupNumericValue("k1", 1, 2, nullptr, 3, 4, nullptr, 5, 6, "DS", 1, &number, nullptr),
            hr::Ok);
  EXPECT_EQ(number, 1.25);
  // The first form's item questions are never answered.
  EXPECT_EQ(v1->GetItemNumericValueV1("k1", 1, 2, 3, 4, "DS", 1, &number, nullptr), hr::False);
  EXPECT_EQ(v1->GetItemNumericValueV1("k1", 1, 2, 3, 4, "DS", 1, nullptr, nullptr), hr::InvalidArg);

  wchar_t* text = nullptr;
  ASSERT_EQ(v2->GetTextValue("k1", 0x0018, 0x0015, "CS", 1, &text, nullptr), hr::Ok);
  EXPECT_EQ(std::wstring(text), L"HEAD");
  // The callback allocated this block for its caller, who must return it through the interface's
  // own Free. The modality and the list blocks follow the same rule.
  v2->Free(text);
  // Cleared so that the null check after the "blank" question shows that no block was handed out.
  text = nullptr;
  EXPECT_EQ(v2->GetTextValue("blank", 0x0018, 0x0015, "CS", 1, &text, nullptr), hr::False);  // empty text
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(v2->GetFunctionalGroupTextValue("k1", 1, 2, nullptr, 3, 4, nullptr, 5, 6, "CS", 1, &text, nullptr),
            hr::False);

  char* modality = nullptr;
  ASSERT_EQ(v1->GetStackModality("k2", &modality), hr::Ok);
  EXPECT_EQ(std::string(modality), "MR");
  v1->Free(modality);
  EXPECT_EQ(v1->GetStackModality("unknown", &modality), hr::False);
  provider_.throwOnModality = true;
  // The exception thrown by the provider must end inside the callback and reach the engine as a
  // result code, not travel through the COM call.
  EXPECT_EQ(v1->GetStackModality("k1", &modality), hr::Unexpected);
  provider_.throwOnModality = false;

  char laterality = '?';
  EXPECT_EQ(v1->GetStackLaterality("k1", &laterality), hr::Ok);
  EXPECT_EQ(laterality, 'L');
  EXPECT_EQ(v1->GetStackLaterality("k2", &laterality), hr::False);
  EXPECT_EQ(v1->GetStackLaterality("k1", nullptr), hr::InvalidArg);
}

TEST_F(MachineComWrapper, ListAnswersAreBlocksOfTextsEachWithItsNul) {
  auto v2 = Callback<orn_hp::IHPDefinitionCallback2>(orn_hp::IID_IHPDefinitionCallback2);
  uint32_t count = 99;
  char* list = nullptr;
  ASSERT_EQ(v2->GetRelatedStudies("S", 0, 1, 0, &count, &list), hr::Ok);
  // The count is in characters with the NULs included, not in texts: "1.2.3" takes 6 and "4" takes
  // 2, which makes 8.
  EXPECT_EQ(count, 8u);
  // Both strings are built with a length because they contain NULs. The literal is split in two
  // because "\04" written together would be read as a single octal escape.
  EXPECT_EQ(std::string(list, count), std::string("1.2.3\0" "4\0", 8));
  v2->Free(list);
  ASSERT_EQ(v2->GetStudyStackKeys("S", &count, &list), hr::Ok);
  EXPECT_EQ(std::string(list, count), std::string("k1\0k2\0", 6));
  v2->Free(list);
  // Yes without keys: yes, and neither the count nor the block is written.
  count = 99;
  // Together with the count of 99 this is a marker that no real answer gives, so the checks below
  // can tell "not written" from "set to null" or "set to zero".
  list = reinterpret_cast<char*>(0x1);
  EXPECT_EQ(v2->GetRelatedStudies("alone", 0, 1, 0, &count, &list), hr::Ok);
  EXPECT_EQ(count, 99u);
  EXPECT_EQ(list, reinterpret_cast<char*>(0x1));
  EXPECT_EQ(v2->GetStudyStackKeys("unknown", &count, &list), hr::False);
  EXPECT_EQ(v2->GetStudyStackKeys("S", nullptr, &list), hr::InvalidArg);
  EXPECT_EQ(v2->GetRelatedStudies("S", 0, 1, 0, &count, nullptr), hr::InvalidArg);
}

TEST_F(MachineComWrapper, DisplayCommandsAnswerZeroOneOrUnexpected) {
  auto display = Callback<orn_hp::IHPDisplayCallback>(orn_hp::IID_IHPDisplayCallback);
  struct Case {
    const char* key;
    platform::com::HRESULT result;
  };
  // One key for each outcome of the display provider: true, false and an exception. The four
  // commands take different arguments, so the same mapping is checked across several signatures.
  for (const Case& c : std::vector<Case>{{"k1", hr::Ok}, {"no", hr::False}, {"boom", hr::Unexpected}}) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(display->ShowStack(c.key), c.result);
    EXPECT_EQ(display->ApplyPaletteColor(c.key, L"Hot Iron"), c.result);
    EXPECT_EQ(display->UnlinkStack(c.key), c.result);
    EXPECT_EQ(display->Rotate(c.key, 270), c.result);
  }
  // The key k1 gets hr::Ok from the recorded commands, so the hr::False here belongs to the
  // command and not to the stack.
  EXPECT_EQ(display->NoOpCommand1("k1", 4), hr::False);
  EXPECT_EQ(display->NoOpCommand2("k1"), hr::False);
  // The engine's order reaches the display provider's own operations.
  display_.calls.clear();
  // Each record names the provider method that ran. If a command were forwarded to its opposite,
  // say HideInformation to ShowInformation, the result code would be the same and only the record
  // would differ.
  display->HideInformation("k1");
  display->ClearInverse("k1");
  display->RemovePresentationState("k1");
  display->ApplyPresentationState("k1", 2);
  display->ResetVoiPreset("k1");
  EXPECT_EQ(display_.calls, (std::vector<std::string>{"HideInformation k1", "ClearInverse k1", "RemovePS k1",
                                                       "PS2 k1", "ResetVoi k1"}));
}

}  // namespace
