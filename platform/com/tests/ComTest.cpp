/*
 * Tests the COM layer from error texts and module loading up to ComClient, then UUID creation. The
 * client tests load real shared objects by bare file name, so these must lie where LoadModule
 * looks. ComClient's load and use counts are shared by the whole process: tests compare load
 * counts with a value taken at their start, and block scopes decide when clients die and the
 * module is let go. The UUID test stands apart and needs no component.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <cctype>
#include <memory>
#include <set>
#include <string>

#include "platform/com/ComClient.h"
#include "platform/com/HResult.h"
#include "platform/com/Library.h"
#include "platform/com/Uuid.h"
#include "platform/com/tests/TestComponent.h"
#include "platform/core/LastError.h"

namespace platform::com {
namespace {

using testing::CLSID_TestAdder;
using testing::IID_ITestAdder;
using testing::ITestAdder;
using Client = ComClient<ITestAdder>;

// The table pairs each status with its exact text, trailing "\r\n" included; a status without a
// known text, here -1, gives an empty string.
TEST(HResult, MessagesAreTheSystemTexts) {
  const struct { HRESULT status; const char* text; } cases[] = {
      {hr::DllNotFound, "DLL for class not found\r\n"},
      {hr::Fail, "Unspecified error\r\n"},
      {hr::NoInterface, "No such interface supported\r\n"},
      {hr::Unexpected, "Catastrophic failure\r\n"},
      {hr::NoAggregation, "Class does not support aggregation (or class object is remote)\r\n"},
      {hr::InvalidArg, "The parameter is incorrect.\r\n"},
      {hr::OutOfMemory, "Not enough memory resources are available to complete this operation.\r\n"},
      {HResultFromWin32(err::FileNotFound), "The system cannot find the file specified.\r\n"},
      {-1, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(HResultMessage(c.status), c.text) << std::hex << c.status;
  EXPECT_EQ(HResultFromWin32(0), hr::Ok);
  // A Win32 code sits in the low 16 bits under 0x8007: FileNotFound is 2, hence 0x80070002. Zero
  // is the exception and stays Ok, as checked above.
  EXPECT_EQ(static_cast<uint32_t>(HResultFromWin32(err::FileNotFound)), 0x80070002u);
  EXPECT_TRUE(Failed(hr::DllNotFound));
  // hr::False is a success code, so Failed must not treat everything other than Ok as a failure.
  EXPECT_FALSE(Failed(hr::False));
}

TEST(Library, ProgramFolderHoldsTheRunningProgram) {
  const std::string exe = ModuleFileName();
  const std::string folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  // Ties the test to its executable's name: renaming the test program means changing this string
  // too.
  EXPECT_EQ(exe, folder + "test_platform_com");
  EXPECT_EQ(ModuleFileNameW(), Utf8ToWide(exe));
}

TEST(Library, WideTextRoundTripsThroughUtf8) {
  const std::wstring wide = L"C:/Bilder/\u00e9t\u00e9/\u65e5\u672c/\U0001F600";
  const std::string utf8 = WideToUtf8(wide);
  EXPECT_EQ(utf8, "C:/Bilder/\xc3\xa9t\xc3\xa9/\xe6\x97\xa5\xe6\x9c\xac/\xf0\x9f\x98\x80");
  EXPECT_EQ(Utf8ToWide(utf8), wide);
  EXPECT_EQ(WideToUtf8(L""), "");
}

// Each failure is followed at once by its GetLastError check, since a later platform call may
// overwrite the code.
TEST(Library, LoadFailuresSetTheLastError) {
  EXPECT_EQ(LoadModule("NoSuchComponent.dll"), nullptr);
  EXPECT_EQ(GetLastError(), err::ModNotFound);

  const std::string notAModule = ProgramFolder() + "com_test_not_a_module.dll";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before LoadModule opens it. The file exists but is no module, so the expected code
  // differs from that of a missing one.
  std::ofstream(notAModule) << "not an ELF file";
  EXPECT_EQ(LoadModule(notAModule), nullptr);
  EXPECT_EQ(GetLastError(), err::BadExeFormat);
  std::remove(notAModule.c_str());

  ModuleHandle module = LoadModule("ComTestAdder.dll");
  ASSERT_NE(module, nullptr);
  EXPECT_NE(ModuleSymbol(module, "DllGetClassObject"), nullptr);
  EXPECT_EQ(ModuleSymbol(module, "NoSuchSymbol"), nullptr);
  EXPECT_EQ(GetLastError(), err::ProcNotFound);
  EXPECT_TRUE(FreeModule(module));
}

TEST(ComClient, MissingDllGivesDllNotFound) {
  Client client(nullptr, CLSID_TestAdder, IID_ITestAdder, "NoSuchComponent.dll");
  EXPECT_EQ(client.Get(), nullptr);
  EXPECT_EQ(static_cast<uint32_t>(client.Status()), 0x800401F8u);
  // ErrorText carries the loader's reason (module not found), while the message of Status names
  // the COM failure; the two differ on purpose of this check.
  EXPECT_EQ(client.ErrorText(), "The specified module could not be found.\r\n");
  EXPECT_EQ(HResultMessage(client.Status()), "DLL for class not found\r\n");
}

TEST(ComClient, MissingEntryPointGivesTheSystemText) {
  Client client(nullptr, CLSID_TestAdder, IID_ITestAdder, "ComTestNoEntry.dll");
  EXPECT_EQ(client.Get(), nullptr);
  // The module loads but lacks DllGetClassObject, so no HRESULT comes from a component: Status
  // stays -1 and only ErrorText tells the reason.
  EXPECT_EQ(client.Status(), -1);
  EXPECT_EQ(client.ErrorText(), "The specified procedure could not be found.\r\n");
}

TEST(ComClient, ClientsShareOneLoadAndEachHoldsAnObject) {
  // The load count runs over the whole process: count from where it stands.
  const auto loadsBefore = Client::LoadCount();
  {
    Client first(nullptr, CLSID_TestAdder, IID_ITestAdder, "ComTestAdder.dll");
    Client second(nullptr, CLSID_TestAdder, IID_ITestAdder, "ComTestAdder.dll");
    ASSERT_NE(first.Get(), nullptr);
    ASSERT_NE(second.Get(), nullptr);
    EXPECT_EQ(first.Status(), hr::Ok);
    EXPECT_TRUE(first.ErrorText().empty());
    // The module is shared but the objects are not: each client gets an adder of its own.
    EXPECT_NE(static_cast<void*>(first.Get()), static_cast<void*>(second.Get()));
    int32_t sum = 0;
    EXPECT_EQ(first.Get()->Add(40, 2, &sum), hr::Ok);
    EXPECT_EQ(sum, 42);
    int32_t live = 0;
    first.Get()->LiveObjects(&live);
    // The counter lives inside the loaded module, so a call through the first client also counts
    // the second one's object.
    EXPECT_EQ(live, 2);
    // Two clients, one load: the load count rises by 1 while the use count stands at 2.
    EXPECT_EQ(Client::LoadCount() - loadsBefore, 1u);
    EXPECT_EQ(Client::UseCount(), 2u);
  }
  // Both clients ended with the block above. The expected zero also means that no client from an
  // earlier test may still be alive here.
  EXPECT_EQ(Client::UseCount(), 0u);
  // The last client unloaded the module; the next one loads it again.
  Client again(nullptr, CLSID_TestAdder, IID_ITestAdder, "ComTestAdder.dll");
  EXPECT_NE(again.Get(), nullptr);
  EXPECT_EQ(Client::LoadCount() - loadsBefore, 2u);
}

TEST(ComClient, FailuresOfTheClassObjectAndInstanceAreReported) {
  {
    // The component loads and has its entry point, but it is asked for a class it does not make,
    // so the failure comes from the class object request.
    const CLSID unknownClass = {0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};
    Client wrongClass(nullptr, unknownClass, IID_ITestAdder, "ComTestAdder.dll");
    EXPECT_EQ(wrongClass.Get(), nullptr);
    EXPECT_EQ(wrongClass.Status(), hr::ClassNotAvailable);
    EXPECT_EQ(wrongClass.ErrorText(), "ClassFactory cannot supply requested class\r\n");
  }

  // Kept alive to the end of the test: it holds the module loaded across the failing requests and
  // gives access to the live-object counter afterwards.
  Client good(nullptr, CLSID_TestAdder, IID_ITestAdder, "ComTestAdder.dll");
  ASSERT_NE(good.Get(), nullptr);

  const IID unknownInterface = {0x9, 0x9, 0x9, {9, 9, 9, 9, 9, 9, 9, 9}};
  Client wrongInterface(nullptr, CLSID_TestAdder, unknownInterface, "ComTestAdder.dll");
  EXPECT_EQ(wrongInterface.Get(), nullptr);
  EXPECT_EQ(wrongInterface.Status(), hr::NoInterface);

  // A non-null outer object asks for aggregation, which the component's factory refuses; the live
  // adder merely serves as that pointer.
  auto outer = reinterpret_cast<IUnknown*>(good.Get());
  Client aggregated(outer, CLSID_TestAdder, IID_ITestAdder, "ComTestAdder.dll");
  EXPECT_EQ(aggregated.Get(), nullptr);
  EXPECT_EQ(aggregated.Status(), hr::NoAggregation);

  int32_t live = 0;
  good.Get()->LiveObjects(&live);
  // The one object left is the adder of `good`; a higher count would mean that a refused request
  // leaked its object.
  EXPECT_EQ(live, 1) << "objects made for a failed request were released";
}

TEST(ComClient, ExportsOfTheLoadedModuleAndFailuresWithTheComponentsReason) {
  {
    Client missing(nullptr, CLSID_TestAdder, IID_ITestAdder, "NoSuchComponent.dll");
    EXPECT_EQ(missing.ModuleExport("DllGetClassObject"), nullptr) << "no module is loaded";
  }
  Client client(nullptr, CLSID_TestAdder, IID_ITestAdder, "ComTestAdder.dll");
  ASSERT_NE(client.Get(), nullptr);
  // Loading the same file again yields the module already in the process, so both lookups must
  // give the same address. FreeModule below balances this extra load.
  ModuleHandle module = LoadModule("ComTestAdder.dll");
  EXPECT_EQ(client.ModuleExport("DllGetClassObject"), ModuleSymbol(module, "DllGetClassObject"));
  FreeModule(module);
  EXPECT_EQ(client.ModuleExport("NoSuchExport"), nullptr);

  // A reason is put on a line of its own before the status text; an empty reason adds no blank
  // line.
  const struct { const char* reason; const char* text; } cases[] = {
      {"", "The parameter is incorrect.\r\n"},
      {"file.xml: not well-formed", "file.xml: not well-formed\r\nThe parameter is incorrect.\r\n"},
  };
  for (const auto& c : cases) {
    client.SetError(hr::InvalidArg, c.reason);
    EXPECT_EQ(client.Status(), hr::InvalidArg);
    EXPECT_EQ(client.ErrorText(), c.text);
  }
}

TEST(ComClient, AfterAFailedLoadLaterClientsMakeNoCallUntilTheFailedOneIsGone) {
  const std::string folder = ProgramFolder();
  const std::string name = "ComTestLate.dll";
  // A copy left by an interrupted run would let the first client succeed, so it is removed before
  // anything is loaded.
  std::remove((folder + name).c_str());
  const auto loadsBefore = Client::LoadCount();
  {
    Client missing(nullptr, CLSID_TestAdder, IID_ITestAdder, name);
    EXPECT_EQ(missing.Status(), hr::DllNotFound);
    // The DLL is in place now, but the failed client still lives: a later one loads nothing,
    // calls no factory and stays without an interface.
    std::ifstream src(folder + "ComTestAdder.dll", std::ios::binary);
    // The copy is closed at the end of this statement, so the complete DLL is on disk before
    // `later` is made.
    std::ofstream(folder + name, std::ios::binary) << src.rdbuf();
    Client later(nullptr, CLSID_TestAdder, IID_ITestAdder, name);
    EXPECT_EQ(later.Get(), nullptr);
    // -1 with an empty text marks a client that attempted nothing, unlike `missing`, which reports
    // DllNotFound.
    EXPECT_EQ(later.Status(), -1);
    EXPECT_EQ(later.ErrorText(), "");
    // Neither client raised the count: a failed load is not counted.
    EXPECT_EQ(Client::LoadCount(), loadsBefore);
  }
  // With every client gone the next one is the first again and loads the DLL.
  Client next(nullptr, CLSID_TestAdder, IID_ITestAdder, name);
  EXPECT_NE(next.Get(), nullptr);
  EXPECT_EQ(next.Status(), hr::Ok);
  EXPECT_EQ(Client::LoadCount() - loadsBefore, 1u);
  // `next` still has the module loaded; Linux allows its file to be unlinked while mapped.
  std::remove((folder + name).c_str());
}

}  // namespace
}  // namespace platform::com

// UUIDs: version 4 with the RFC 4122 variant, 36 lower-case characters, a new one every call.
TEST(Uuid, TextFormAndFreshness) {
  using namespace platform::com;
  // A set drops duplicates, so 100 entries at the end mean that no text came twice.
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    UUID uuid;
    ASSERT_EQ(UuidCreate(&uuid), RPC_S_OK);
    unsigned char* text = nullptr;
    ASSERT_EQ(UuidToStringA(&uuid, &text), RPC_S_OK);
    const std::string s(reinterpret_cast<const char*>(text));
    // The text was copied into `s` first, since this call frees it and nulls the pointer.
    EXPECT_EQ(RpcStringFreeA(&text), RPC_S_OK);
    EXPECT_EQ(text, nullptr);
    ASSERT_EQ(s.size(), 36u);
    for (size_t k = 0; k < s.size(); ++k) {
      if (k == 8 || k == 13 || k == 18 || k == 23)
        EXPECT_EQ(s[k], '-');
      else
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(s[k])) || (s[k] >= 'a' && s[k] <= 'f')) << s;
    }
    // Index 14 is the first digit after the second hyphen, the version; index 19, after the third,
    // holds the variant bits 10xx, hence 8 to b.
    EXPECT_EQ(s[14], '4') << s;
    EXPECT_NE(std::string("89ab").find(s[19]), std::string::npos) << s;
    seen.insert(s);
  }
  EXPECT_EQ(seen.size(), 100u);
  EXPECT_EQ(UuidCreate(nullptr), RPC_S_INVALID_ARG);
}
