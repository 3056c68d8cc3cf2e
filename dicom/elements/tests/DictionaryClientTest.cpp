/*
 * Exercises the client side of the data dictionary: loading the component, looking elements up
 * through registry objects, and the behaviour when loading or a single call fails. A lookup needs
 * a successful InitializeDDERegistry first; after that a TanDDERegistry gives a group, the group
 * gives an element entry, and the entry answers VR, name and the rest. The load state is shared by
 * the whole process, and several cases expect to start with nothing loaded, so they cannot follow
 * a successful load in the same process. A probe component counts calls and can hold a load at a
 * gate for the threading cases.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "dicom/elements/DDERegistryLoader.h"
#include "dicom/elements/IDicomDataElementRegistry.h"
#include "dicom/elements/TanDDERegistry.h"
#include "dicom/elements/tests/RegistryUsers.h"
#include "platform/com/Library.h"

namespace orn_dicom {
namespace {

using orn_dicom_impl::TanDDERegistry;
using Client = orn_com::com_client<orn_com_wrapper::IDicomDataElementRegistry>;

// What the factory facades do before they make a factory.
void LoadDictionaryLikeTheFacades(const std::string& dll = "Tagbook.dll") {
  // The check and the load are two separate steps, so several threads can pass the check together;
  // InitializeDDERegistry itself has to make sure that only one load happens.
  if (IsDDERegistryReady()) return;
  if (!InitializeDDERegistry(dll, GetStandardDDEPath())) throw std::runtime_error(GetDDERegistryError());
}

struct Answer {
  std::string vr, name;
  bool retired;
};

// Copies the texts into strings while the registry object is still alive, so the answer can be
// used after the object is gone.
Answer Lookup(uint16_t group, uint16_t element) {
  TanDDERegistry registry;
  iDDE_PROPERTIES& entry = registry.Group(group).Element(element);
  return {entry.VR(), entry.Name(), entry.IsRetired()};
}

void ExpectThrowsUninitialized() {
  try {
    // The constructor itself must throw; reaching the next line means that an object exists
    // without a dictionary behind it.
    TanDDERegistry registry;
    FAIL() << "a registry object was made without a loaded dictionary";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "DICOM Data Element Registry is uninitialized.");
  }
}

// The probe component's own counters, reached through the same loaded module.
struct Probe {
  Probe() : module(platform::LoadModule("TagbookProbe.dll")) {}
  ~Probe() { platform::FreeModule(module); }
  // The cast checks nothing: F must be exactly the type of the exported function, and the name
  // must exist in the module.
  template <class F>
  F* Fn(const char* name) { return reinterpret_cast<F*>(platform::ModuleSymbol(module, name)); }
  int Calls() { return Fn<int()>("ProbeCallCount")(); }
  int Initializes() { return Fn<int()>("ProbeInitializeCount")(); }
  bool InGate() { return Fn<bool()>("ProbeInGate")(); }
  void OpenGate() { Fn<void()>("ProbeOpenGate")(); }
  platform::ModuleHandle module;
};

TEST(DictionaryClient, StandardDataPathIsBesideTheExecutable) {
  const std::wstring path = GetStandardDDEPath();
  EXPECT_EQ(path, platform::Utf8ToWide(platform::ProgramFolder()) + L"LEXICA_DATA");
  // A path without a folder part gives nothing to build on, so the previous value, the second
  // argument, is kept.
  EXPECT_EQ(detail::StandardDDEPathFrom(L"Vistrel.exe", L"kept"), L"kept");
  EXPECT_EQ(detail::StandardDDEPathFrom(L"", L""), L"");
  EXPECT_EQ(detail::StandardDDEPathFrom(L"/opt/vistrel/Vistrel.exe", L""), L"/opt/vistrel/LEXICA_DATA");
  // The only slash is the first character, so cutting the long name still leaves "/" as the
  // folder.
  EXPECT_EQ(detail::StandardDDEPathFrom(L"/" + std::wstring(2000, L'a'), L"kept"), L"/LEXICA_DATA")
      << "a path longer than the buffer is taken cut";
}

TEST(DictionaryClient, LookupBeforeAnyLoadThrows) {
  EXPECT_FALSE(IsDDERegistryReady());
  ExpectThrowsUninitialized();
  // A constructor that throws gets no destructor call, so it must not leave itself counted as a
  // user.
  EXPECT_EQ(detail::DDERegistryUserCount(), 0);
}

TEST(DictionaryClient, AnswersStandardPrivateAndUnknownElements) {
  LoadDictionaryLikeTheFacades();
  ASSERT_TRUE(IsDDERegistryReady());
  EXPECT_TRUE(GetDDERegistryError().empty());
  const struct {
    uint16_t group, element;
    const char* vr;
    const char* name;
    bool retired;
  } cases[] = {
      {0x0010, 0x0010, "PN", "Patient's Name", false},
      {0x0028, 0x0106, "US or SS", "Smallest Image Pixel Value", false},
      {0x0008, 0x0040, "US", "Data Set Type", true},
      {0x6004, 0x3000, "OB or OW", "Overlay Data", false},
      {0x0009, 0x0010, "LO", "Private Creator Data Element", false},
      {0x0009, 0x00FF, "LO", "Private Creator Data Element", false},
      {0x0009, 0x0100, "UN", "Private Data Element", false},
      {0x0009, 0x000F, "UN", "Private Data Element", false},
      {0x0029, 0x0000, "UN", "Private Data Element", false},
      {0x0006, 0x0010, "UN", "Unknown Data Element", false},  // even group the dictionary lacks
      {0x0010, 0x0011, "UN", "Unknown Data Element", false},  // known group, unknown element
  };
  // In the odd group 0x0009, elements 0x0010 to 0x00FF are private creators; the cases sit on both
  // sides of each limit: 0x000F and 0x0100 are plain private elements, 0x0010 and 0x00FF creators.
  for (const auto& c : cases) {
    const Answer a = Lookup(c.group, c.element);
    EXPECT_EQ(a.vr, c.vr) << std::hex << c.group << "," << c.element;
    EXPECT_EQ(a.name, c.name) << std::hex << c.group << "," << c.element;
    EXPECT_EQ(a.retired, c.retired) << std::hex << c.group << "," << c.element;
  }

  TanDDERegistry registry;
  EXPECT_TRUE(registry.Group(0x0011).IsPrivate());
  EXPECT_FALSE(registry.Group(0x0006).IsPrivate());
  EXPECT_TRUE(registry.Group(0x0006).IsUnknown());
  iDDE_GROUP& standard = registry.Group(0x0028);
  EXPECT_FALSE(standard.IsUnknown());
  iDDE_PROPERTIES& descriptor = standard.Element(0x1101);
  EXPECT_FALSE(descriptor.IsUnknown());
  EXPECT_EQ(descriptor.FirstNumber(), 3);
  EXPECT_EQ(descriptor.SecondNumber(), 3);
  // Private elements have a name text but still count as unknown; the private creator entry does
  // not.
  EXPECT_TRUE(registry.Group(0x0009).Element(0x1000).IsUnknown());
  EXPECT_FALSE(registry.Group(0x0009).Element(0x0010).IsUnknown());
  EXPECT_EQ(registry.Group(0x0009).Element(0x0010).FirstNumber(), 0xFFFF);
  // Only the registry object of this test is alive; the ones made inside Lookup have already left
  // the count.
  EXPECT_EQ(detail::DDERegistryUserCount(), 1);
}

TEST(DictionaryClient, MissingComponentGivesTheLoadErrorThenLoadsOnceInPlace) {
  const std::string folder = platform::ProgramFolder();
  const std::string name = "TagbookLate.dll";
  // A copy left by an interrupted run would make the first load succeed and spoil the case.
  std::remove((folder + name).c_str());

  EXPECT_FALSE(InitializeDDERegistry(name, GetStandardDDEPath()));
  EXPECT_EQ(GetDDERegistryError(), "DLL for class not found\r\n");
  EXPECT_FALSE(IsDDERegistryReady());
  try {
    LoadDictionaryLikeTheFacades(name);
    FAIL() << "the facades must throw";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "DLL for class not found\r\n");
  }
  ExpectThrowsUninitialized();
  EXPECT_EQ(Client::UseCount(), 0u) << "the failed client released what it had taken";

  {
    std::ifstream src(folder + "Tagbook.dll", std::ios::binary);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the load below opens it.
    std::ofstream(folder + name, std::ios::binary) << src.rdbuf();
  }
  EXPECT_NO_THROW(LoadDictionaryLikeTheFacades(name));
  EXPECT_TRUE(GetDDERegistryError().empty());
  // A failed load is not remembered as final: the same name works once the file is there.
  EXPECT_EQ(Lookup(0x0010, 0x0020).name, "Patient ID");
  std::remove((folder + name).c_str());
}

TEST(DictionaryClient, ComponentWithoutEntryPointOrRefusingItsDataFails) {
  // No class-object entry point: the system has no text for the client's status -1.
  EXPECT_FALSE(InitializeDDERegistry("ComTestNoEntry.dll", GetStandardDDEPath()));
  EXPECT_EQ(GetDDERegistryError(), "");
  EXPECT_EQ(Client::UseCount(), 0u);

  // Here the module itself loads and the failure comes from its data folder, so the error text is
  // about a file and not about a missing DLL.
  EXPECT_FALSE(InitializeDDERegistry("Tagbook.dll", L"/no/such/folder"));
  EXPECT_EQ(GetDDERegistryError(), "The system cannot find the file specified.\r\n");
  EXPECT_FALSE(IsDDERegistryReady());
  ExpectThrowsUninitialized();
  // The next attempt replaces the wrapper whose data was refused.
  EXPECT_TRUE(InitializeDDERegistry("Tagbook.dll", GetStandardDDEPath()));
  EXPECT_EQ(Lookup(0x0008, 0x0018).vr, "UI");
  // The module without an entry point was unloaded with its client; Tagbook.dll was loaded once
  // and stayed loaded while its refusing wrapper was replaced.
  EXPECT_EQ(Client::LoadCount(), 2u);
}

TEST(DictionaryClient, PrivateGroupsNeverReachTheComponentAndStandardOnesCostTwoCalls) {
  ASSERT_TRUE(InitializeDDERegistry("TagbookProbe.dll", L"probe"));
  Probe probe;
  // Taken after loading, so calls made during initialization do not disturb the comparison.
  const int before = probe.Calls();
  // All four groups are odd. With five elements each, 20 lookups and their answers must be
  // produced by the client alone.
  for (uint16_t group : {0x0009, 0x0011, 0x7FE1, 0xFFFF}) {
    for (uint16_t element : {0x0000, 0x0010, 0x00FF, 0x1000, 0xFFFF}) {
      TanDDERegistry registry;
      iDDE_PROPERTIES& e = registry.Group(group).Element(element);
      (void)e.VR();
      (void)e.Name();
      (void)e.IsRetired();
    }
  }
  EXPECT_EQ(probe.Calls(), before);

  TanDDERegistry registry;
  iDDE_PROPERTIES& e = registry.Group(0x0010).Element(0x0010);
  // One call for the group and one for the element. The VR text is fetched only when asked for,
  // which makes the third call below.
  EXPECT_EQ(probe.Calls(), before + 2);
  EXPECT_STREQ(e.VR(), "PN");
  EXPECT_EQ(probe.Calls(), before + 3);
}

TEST(DictionaryClient, FailedCallsForAFoundEntryGiveUsableAnswers) {
  ASSERT_TRUE(InitializeDDERegistry("TagbookProbe.dll", L"probe"));
  TanDDERegistry registry;
  iDDE_GROUP& group = registry.Group(0x0010);

  iDDE_PROPERTIES& failing = group.Element(0x0020);
  // The entry was found, so it is not unknown, even though each answer below falls back to the
  // default for an unknown element.
  EXPECT_FALSE(failing.IsUnknown());
  EXPECT_STREQ(failing.VR(), "UN") << "no VR text from the component";
  EXPECT_STREQ(failing.Name(), "Unknown Data Element");
  EXPECT_FALSE(failing.IsRetired());
  EXPECT_EQ(failing.FirstNumber(), 0xFFFF);
  EXPECT_EQ(failing.SecondNumber(), 0xFFFF);

  // The two texts are judged separately: the unusable VR becomes "UN" while the name from the
  // component is kept.
  EXPECT_STREQ(group.Element(0x0030).VR(), "UN") << "a VR text shorter than two characters";
  EXPECT_STREQ(group.Element(0x0030).Name(), "Short");

  // A failing call gives whatever the component wrote before failing.
  iDDE_PROPERTIES& wrote = group.Element(0x0040);
  EXPECT_STREQ(wrote.VR(), "SH");
  EXPECT_TRUE(wrote.IsRetired());
  EXPECT_EQ(wrote.FirstNumber(), 3);

  // A positive status is no success either.
  EXPECT_TRUE(registry.Group(0x0030).IsUnknown());
  EXPECT_TRUE(registry.Group(0x0040).IsUnknown());
}

TEST(DictionaryClient, InitializeWhileARegistryLivesDoesNotTouchTheComponent) {
  ASSERT_TRUE(InitializeDDERegistry("TagbookProbe.dll", L"probe"));
  Probe probe;
  const int initializes = probe.Initializes();
  {
    TanDDERegistry registry;
    // Both calls carry arguments that would fail if they were used, a missing DLL and a folder the
    // probe refuses, so true can only come from the existing state.
    EXPECT_TRUE(InitializeDDERegistry("NoSuch.dll", L"refuse"));
    EXPECT_TRUE(InitializeDDERegistry("TagbookProbe.dll", L"refuse"));
  }
  // Without a live registry object the ready state answers; the component is not asked again.
  EXPECT_TRUE(InitializeDDERegistry("TagbookProbe.dll", L"refuse"));
  EXPECT_EQ(probe.Initializes(), initializes);
  EXPECT_EQ(Client::LoadCount(), 1u);
}

TEST(DictionaryClient, RefusedDataFolderLeavesTheLoadRetryable) {
  EXPECT_FALSE(InitializeDDERegistry("TagbookProbe.dll", L"refuse"));
  EXPECT_EQ(GetDDERegistryError(), "The system cannot find the path specified.\r\n");
  // After a refusal the module is in memory but the dictionary is not ready, so registry objects
  // must still be rejected.
  ExpectThrowsUninitialized();
  EXPECT_TRUE(InitializeDDERegistry("TagbookProbe.dll", L"probe"));
  EXPECT_TRUE(GetDDERegistryError().empty());
  EXPECT_EQ(Client::LoadCount(), 1u) << "the DLL stayed loaded while the wrapper was replaced";
}

// A registry object made while another thread loads waits for the outcome.
void RegistryMadeDuringLoad(const std::wstring& path, bool expectReady) {
  // Made before the loader thread starts, so the gate can be polled from the outset.
  Probe probe;
  std::atomic<bool> loaded{false};
  // The lambdas use this function's locals by reference, which holds because the three threads are
  // joined before it returns.
  std::thread loader([&] { loaded = InitializeDDERegistry("TagbookProbe.dll", path); });
  while (!probe.InGate()) std::this_thread::yield();

  // The gate opens only once both users are about to ask, so they find the load under way.
  std::atomic<int> starting{0};
  std::atomic<int> outcome{-1};  // 1 made, 0 threw
  std::thread user([&] {
    try {
      starting.fetch_add(1);
      // The constructor should block while the load is held at the gate; outcome becomes 1 only if
      // it then returns normally.
      TanDDERegistry registry;
      outcome = 1;
    } catch (const std::runtime_error&) {
      outcome = 0;
    }
  });
  std::thread readiness([&] {
    starting.fetch_add(1);
    // The readiness query must wait as well: an answer given during a load that later succeeds
    // would be false and fail here.
    EXPECT_EQ(IsDDERegistryReady(), expectReady);
  });
  while (starting.load() < 2) std::this_thread::yield();
  // Must come before the joins, since the loader cannot finish while the gate is shut.
  probe.OpenGate();
  loader.join();
  user.join();
  readiness.join();
  EXPECT_EQ(loaded.load(), expectReady);
  EXPECT_EQ(outcome.load(), expectReady ? 1 : 0);
}

TEST(DictionaryClient, RegistryMadeDuringASuccessfulLoadWaitsAndSucceeds) {
  RegistryMadeDuringLoad(L"gate", true);
}

TEST(DictionaryClient, RegistryMadeDuringAFailedLoadWaitsAndThrows) {
  // The probe waits at the gate first and refuses afterwards, so the waiting user must see the
  // failure and not a half-loaded dictionary.
  RegistryMadeDuringLoad(L"gate-refuse", false);
}

TEST(DictionaryClient, ConcurrentFirstUsersLoadOnceAndAllEndReady) {
  constexpr int kThreads = 8;
  // Counts down from 8; each thread spins until it reaches 0, so that they reach the first load as
  // close together as possible.
  std::atomic<int> waiting{kThreads};
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();  // start together
      try {
        LoadDictionaryLikeTheFacades();
        if (Lookup(0x0020, 0x000D).name == "Study Instance UID") ready.fetch_add(1);
      } catch (const std::exception& e) {
        // An exception that left the thread function would end the whole process, so it is turned
        // into a test failure here.
        ADD_FAILURE() << e.what();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ready.load(), kThreads);
  EXPECT_TRUE(IsDDERegistryReady());
  EXPECT_EQ(Client::LoadCount(), 1u);
  EXPECT_EQ(detail::DDERegistryUserCount(), 0);
}

TEST(DictionaryClient, ConcurrentLookupsAgree) {
  // Loaded before the threads start, so that only lookups run in parallel.
  LoadDictionaryLikeTheFacades();
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        // The thread number shifts the pattern: thread 0 asks for 0x0010 at steps 0, 4, 8 and
        // thread 1 at 3, 7, 11. Known and unknown elements are thus mixed across threads, and an
        // answer leaking from one to another would show as a wrong VR.
        const uint16_t element = static_cast<uint16_t>((i + t) % 4 == 0 ? 0x0010 : 0x0011);
        const Answer a = Lookup(0x0010, element);
        if (a.vr != (element == 0x0010 ? "PN" : "UN")) wrong.fetch_add(1);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace orn_dicom
