// The UID maker over the real Uidsmith.dll (many valid, distinct UIDs) and over a scripted
// component (the unique string's forms, the 64-character limit, the component's failures).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "derived/mpr/DicomInstanceUid.h"
#include "derived/mpr/UniqueStringsComWrapper.h"
#include "platform/com/Library.h"
#include "platform/files/tests/TempFolder.h"

using Maker = orn_dicom_impl::dicom_instance_uid_impl<orn_com::unique_strings_ms_com_wrapper<36>>;
using orn_dicom_impl::kUidRoot;

namespace {

// The maker and the wrapper report a refused string with this same text, and the tests compare it
// word for word.
constexpr const char* kCapacity = "A required string size exceeds the capacity.";

// One maker serves all the rounds, so the set shows whether any string comes back within its
// lifetime: a repeated UID would leave fewer than 10000 entries.
TEST(UidMaker, MakesTenThousandDistinctValidUidsFromTheRealComponent) {
  Maker maker(kUidRoot, "Uidsmith.dll");
  ASSERT_TRUE(UidMakerIsValid(&maker)) << UidMakerGetErrorText(&maker);
  vistrel_test::TempFolder folder;
  const std::string path = folder / "uids.txt";
  std::ofstream out(path);
  std::set<std::string> seen;
  for (int i = 0; i < 10000; ++i) {
    ASSERT_TRUE(UidMakerMakeUid(&maker)) << UidMakerGetErrorText(&maker);
    const std::string uid = UidMakerGetUid(&maker);
    // With a start position of 0, rfind can match only at the very front, so this checks the
    // prefix and not just that the root occurs somewhere.
    EXPECT_EQ(uid.rfind(kUidRoot, 0), 0u) << uid;
    EXPECT_LE(uid.size(), 64u);
    EXPECT_EQ(maker.GetUidLength(), int(uid.size()));
    EXPECT_STREQ(UidMakerGetErrorText(&maker), "");
    seen.insert(uid);
    out << uid << "\n";
  }
  // Closing writes out what is still buffered; without it the script could read a file that lacks
  // its last UIDs.
  out.close();
  EXPECT_EQ(seen.size(), 10000u);
  const std::string command =
      "/usr/bin/python3 " + std::string(DERIVED_TEST_DIR) + "/mpr/tests/check_uids.py " + path + " 10000";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// The free functions must cope with a maker that failed to load and with a null pointer: they
// answer false or an empty text, and the reason stays readable on the failed maker.
TEST(UidMaker, AMissingComponentLeavesTheMakerNotValid) {
  Maker maker(kUidRoot, "NoSuchUidsmith.dll");
  EXPECT_FALSE(UidMakerIsValid(&maker));
  EXPECT_STRNE(UidMakerGetErrorText(&maker), "");
  EXPECT_FALSE(UidMakerMakeUid(&maker));
  EXPECT_STREQ(UidMakerGetUid(&maker), "");
  EXPECT_FALSE(UidMakerIsValid(nullptr));
  EXPECT_FALSE(UidMakerMakeUid(nullptr));
  EXPECT_EQ(UidMakerNewUid(&maker), "");
  EXPECT_EQ(UidMakerNewUid(nullptr), "");
}

TEST(UidMaker, AMakerMadeWhileAFailedOneLivesIsNotValidEither) {
  {
    // The inner block sets the lifetimes: this failed maker must still exist while the second one
    // is built.
    Maker failed(kUidRoot, "NoSuchUidsmith.dll");
    ASSERT_FALSE(UidMakerIsValid(&failed));
    // The component is there, but the module was loaded by nobody: no call is made.
    Maker later(kUidRoot, "Uidsmith.dll");
    EXPECT_FALSE(UidMakerIsValid(&later));
    EXPECT_STRNE(UidMakerGetErrorText(&later), "");
    EXPECT_FALSE(UidMakerMakeUid(&later));
  }
  // Both makers above are destroyed at the end of their block, so this one loads the component
  // afresh. Built inside the block, it would fail as the second one did.
  Maker next(kUidRoot, "Uidsmith.dll");
  EXPECT_TRUE(UidMakerIsValid(&next));
  EXPECT_TRUE(UidMakerMakeUid(&next));
}

// A maker over the scripted component; what it made while being built is not scripted.
class ScriptedUidMaker : public ::testing::Test {
 protected:
  // The fixture holds its own handle on the module, so the two exported functions stay callable
  // and the script outlives the makers a test creates and destroys.
  void SetUp() override {
    FModule = platform::LoadModule(platform::ProgramFolder() + "UidsmithDouble.dll");
    ASSERT_NE(FModule, nullptr);
    FScript = reinterpret_cast<ScriptFunction>(platform::ModuleSymbol(FModule, "UidsmithDoubleScript"));
    auto reset = reinterpret_cast<void (*)()>(platform::ModuleSymbol(FModule, "UidsmithDoubleReset"));
    ASSERT_NE(FScript, nullptr);
    ASSERT_NE(reset, nullptr);
    // Script and counter are globals of the module, so rounds left over from an earlier test are
    // dropped here.
    reset();
  }
  // The makers are locals of the test body and are gone before this runs, so the fixture's handle
  // is given back after theirs.
  void TearDown() override { platform::FreeModule(FModule); }

  // Queues one round for the component. A negative lengthStatus makes the first length call fail,
  // a negative copyStatus makes the copies fail, and 0 lets both pass.
  void Script(const std::string& first, const std::string& second, int32_t lengthStatus = 0, int32_t copyStatus = 0) {
    FScript(first.c_str(), second.c_str(), lengthStatus, copyStatus);
  }

  using ScriptFunction = void (*)(const char*, const char*, int32_t, int32_t);
  platform::ModuleHandle FModule = nullptr;
  ScriptFunction FScript = nullptr;
};

// The two strings are joined by a dot before they go behind the root. A first string of zeros
// alone disappears together with its dot: "000" and "5" give "5".
TEST_F(ScriptedUidMaker, PutsTheUniqueStringWithoutLeadingZerosBehindTheRoot) {
  struct Case {
    std::string first, second, expected;
  } cases[] = {
      {"0012", "34", "12.34"},
      {"000", "5", "5"},
      {"12", "0034", "12.34"},  // every component loses its leading zeros
      {"7", "000", "7.0"},      // a component of zeros alone stays one zero
      {"1", "0", "1.0"},
  };
  // Built while the script is empty, because construction takes rounds itself; each pair scripted
  // below then reaches the MakeUid that follows it.
  Maker maker(kUidRoot, "UidsmithDouble.dll");
  ASSERT_TRUE(maker.IsValid()) << maker.GetErrorText();
  for (const auto& c : cases) {
    Script(c.first, c.second);
    ASSERT_TRUE(maker.MakeUid()) << c.first << "." << c.second;
    EXPECT_EQ(std::string(maker.GetUid()), std::string(kUidRoot) + c.expected);
  }
}

TEST_F(ScriptedUidMaker, RefusesUniqueStringsThatGiveNoValidComponent) {
  Maker maker(kUidRoot, "UidsmithDouble.dll");
  ASSERT_TRUE(maker.MakeUid());
  const std::string last = maker.GetUid();
  // The three refusals are zeros in both strings, an empty second string and a character that is
  // no digit.
  for (const auto& [first, second] : {std::pair<std::string, std::string>{"000", "0"}, {"12", ""}, {"1a", "2"}}) {
    Script(first, second);
    EXPECT_FALSE(maker.MakeUid()) << first << "." << second;
    // The capacity text is expected here too, although these strings are short.
    EXPECT_STREQ(maker.GetErrorText(), kCapacity);
    EXPECT_EQ(maker.GetUid(), last);  // the last good UID stays
    EXPECT_TRUE(maker.IsValid());
    // The MakeUid above used up its round, so the same pair is queued again for the second way of
    // asking.
    Script(first, second);
    EXPECT_EQ(UidMakerNewUid(&maker), "");  // never the last good one again
  }
  // The script is empty again, so the component falls back to its counting strings and the same
  // maker recovers.
  ASSERT_TRUE(maker.MakeUid());
  EXPECT_STREQ(maker.GetErrorText(), "");
  EXPECT_NE(maker.GetUid(), last);
  const std::string next = UidMakerNewUid(&maker);
  EXPECT_EQ(next, maker.GetUid());
  EXPECT_NE(next, last);
}

TEST_F(ScriptedUidMaker, KeepsRootAndUniquePartWithin64Characters) {
  const std::string root(29, '1');  // with the added dot 30 characters
  Maker maker(root.c_str(), "UidsmithDouble.dll");
  ASSERT_TRUE(maker.IsValid());
  Script(std::string(17, '1'), std::string(16, '2'));  // 34 characters: 64 in all
  ASSERT_TRUE(maker.MakeUid()) << maker.GetErrorText();
  EXPECT_EQ(maker.GetUidLength(), 64);
  // The unique string has 17 + 1 + 17 = 35 characters, still within the 36 the wrapper takes, so
  // it is the limit on the whole UID that refuses it.
  Script(std::string(17, '1'), std::string(17, '2'));  // 65
  EXPECT_FALSE(maker.MakeUid());
  EXPECT_STREQ(maker.GetErrorText(), kCapacity);
  // The refused UID has not replaced the last good one, which was 64 long.
  EXPECT_EQ(maker.GetUidLength(), 64);
}

// The limit counts the joining dot: 17 + 1 + 18 = 36 passes and 18 + 1 + 18 = 37 does not.
TEST_F(ScriptedUidMaker, TheWrapperTakesAtMost36Characters) {
  orn_com::unique_strings_ms_com_wrapper<36> wrapper("UidsmithDouble.dll");
  ASSERT_TRUE(wrapper.HasInterface());
  Script(std::string(17, '1'), std::string(18, '2'));
  EXPECT_TRUE(wrapper.MakeUniqueText());
  EXPECT_EQ(wrapper.GetUniqueText().size(), 36u);
  Script(std::string(18, '1'), std::string(18, '2'));
  EXPECT_FALSE(wrapper.MakeUniqueText());
  EXPECT_EQ(wrapper.GetErrorText(), kCapacity);
  // Unlike the maker, which keeps its last good UID, the wrapper is left with an empty text after
  // a failure.
  EXPECT_EQ(wrapper.GetUniqueText(), "");
}

TEST_F(ScriptedUidMaker, ReportsTheComponentsFailuresWithTheirMessages) {
  Maker maker(kUidRoot, "UidsmithDouble.dll");
  ASSERT_TRUE(maker.MakeUid());
  const std::string last = maker.GetUid();
  // This round fails at the first length call, before any character is copied.
  Script("1", "2", platform::com::hr::OutOfMemory, 0);
  EXPECT_FALSE(maker.MakeUid());
  EXPECT_EQ(std::string(maker.GetErrorText()), platform::com::HResultMessage(platform::com::hr::OutOfMemory));
  // Here the lengths are delivered and the copy fails, so the second error path is reached.
  Script("1", "2", 0, platform::com::hr::Fail);
  EXPECT_FALSE(maker.MakeUid());
  EXPECT_EQ(std::string(maker.GetErrorText()), platform::com::HResultMessage(platform::com::hr::Fail));
  EXPECT_EQ(maker.GetUid(), last);
  EXPECT_TRUE(maker.IsValid());
}

TEST_F(ScriptedUidMaker, AFailingFirstUidLeavesTheMakerNotValid) {
  Script("0", "0");  // the first string is not used
  Script("0", "0");  // the first UID fails
  // Construction takes both queued rounds; with only one queued, the first UID would come from the
  // counter and succeed.
  Maker maker(kUidRoot, "UidsmithDouble.dll");
  EXPECT_FALSE(maker.IsValid());
  EXPECT_STREQ(maker.GetErrorText(), kCapacity);
  EXPECT_STREQ(maker.GetUid(), "");
  // The script is empty by now and the component would deliver a good string, yet a maker that
  // failed at the start stays unusable.
  EXPECT_FALSE(maker.MakeUid());
}

// An empty or null root adds no dot, so the UID begins directly with the component's "9.".
TEST_F(ScriptedUidMaker, TrimsTheRootAndEndsItWithOneDot) {
  struct Case {
    const char* root;
    std::string expected;
  } cases[] = {{"  1.2.3  ", "1.2.3.9."}, {"1.2.3.", "1.2.3.9."}, {"", "9."}, {nullptr, "9."}};
  for (const auto& c : cases) {
    Maker maker(c.root, "UidsmithDouble.dll");
    ASSERT_TRUE(maker.IsValid());
    ASSERT_TRUE(maker.MakeUid());
    // Only the start is compared, because the number after "9." keeps rising from one maker to the
    // next.
    EXPECT_EQ(std::string(maker.GetUid()).substr(0, c.expected.size()), c.expected) << maker.GetUid();
  }
}

}  // namespace
