// Uidsmith.dll through its binary interface: every round of lengths and copies gives a new
// string of two decimal parts without leading zeros, and wrong buffers are refused.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "components/uidsmith/UidsmithInterface.h"
#include "platform/com/Library.h"

using namespace orn_com;

namespace {

// Loads Uidsmith.dll by hand and drives one object through its interface. SetUp goes from module
// to entry point to class factory to object; TearDown releases the object before it frees the
// module, because the object's code lives there. Round is the step the string tests build on:
// asking for the first length renews the string, so it has to come before the second length and
// the copies, and the parts stay current until that length is asked for again.
class Uidsmith : public ::testing::Test {
 protected:
  void SetUp() override {
    FModule = platform::LoadModule(platform::ProgramFolder() + kUidsmithFileName);
    ASSERT_NE(FModule, nullptr);
    auto entry = reinterpret_cast<platform::com::DllGetClassObjectFunction>(
        platform::ModuleSymbol(FModule, platform::com::kDllGetClassObjectName));
    ASSERT_NE(entry, nullptr);
    void* factory = nullptr;
    ASSERT_EQ(entry(CLSID_Uidsmith, platform::com::IID_IClassFactory, &factory), 0);
    void* object = nullptr;
    // Not a fatal check, so that the factory is released even when creation fails; the check on
    // FObject below then stops the test.
    EXPECT_EQ(static_cast<platform::com::IClassFactory*>(factory)->CreateInstance(nullptr, IID_IUidsmithID, &object),
              0);
    static_cast<platform::com::IClassFactory*>(factory)->Release();
    FObject = static_cast<IUidsmithID*>(object);
    ASSERT_NE(FObject, nullptr);
  }
  void TearDown() override {
    // TearDown also runs after a failed SetUp, when there may be no object.
    if (FObject != nullptr) FObject->Release();
    platform::FreeModule(FModule);
  }

  // One round as the client does it: two lengths, then the two parts.
  std::pair<std::string, std::string> Round() {
    uint16_t a = 0, b = 0;
    EXPECT_EQ(FObject->GetFirstPartLength(&a), 0);
    EXPECT_EQ(FObject->GetSecondPartLength(&b), 0);
    // A copy needs exactly the reported length and writes no terminator. A "?" left over would
    // make IsNumber fail.
    std::string first(a, '?'), second(b, '?');
    EXPECT_EQ(FObject->CopyFirstPart(a, first.data()), 0);
    EXPECT_EQ(FObject->CopySecondPart(b, second.data()), 0);
    return {first, second};
  }

  // The largest 56-bit value, 72,057,594,037,927,935, has 17 digits, so two parts and the dot take
  // at most 35 characters.
  static bool IsNumber(const std::string& part) {
    if (part.empty() || part.size() > 17) return false;
    if (part.find_first_not_of("0123456789") != std::string::npos) return false;
    return part == "0" || part[0] != '0';
  }

  platform::ModuleHandle FModule = nullptr;
  IUidsmithID* FObject = nullptr;
};

TEST_F(Uidsmith, EveryRoundGivesANewStringOfTwoDecimalParts) {
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) {
    const auto [first, second] = Round();
    EXPECT_TRUE(IsNumber(first)) << first;
    EXPECT_TRUE(IsNumber(second)) << second;
    EXPECT_LE(first.size() + 1 + second.size(), 36u);
    // insert reports false for a string already in the set, so a repeat within the 2000 rounds
    // fails here.
    EXPECT_TRUE(seen.insert(first + "." + second).second) << first << "." << second;
  }
}

TEST_F(Uidsmith, TheWholeStringJoinsTheCurrentParts) {
  const auto [first, second] = Round();
  uint16_t length = 0;
  // Neither this call nor CopyString renews the string, so the whole must match the parts of the
  // round before.
  ASSERT_EQ(FObject->GetStringLength(&length), 0);
  std::string whole(length, '?');
  ASSERT_EQ(FObject->CopyString(length, whole.data()), 0);
  EXPECT_EQ(whole, first + "." + second);
}

TEST_F(Uidsmith, RefusesNullPointersAndBuffersOfAnotherLength) {
  uint16_t a = 0;
  ASSERT_EQ(FObject->GetFirstPartLength(&a), 0);
  char buffer[64] = {};
  // The null check comes before the renewal, so the current string is kept and a still fits it in
  // the calls below.
  EXPECT_LT(FObject->GetFirstPartLength(nullptr), 0);
  EXPECT_LT(FObject->GetSecondPartLength(nullptr), 0);
  EXPECT_LT(FObject->CopyFirstPart(a, nullptr), 0);
  EXPECT_LT(FObject->CopyFirstPart(uint16_t(a + 1), buffer), 0);
  EXPECT_LT(FObject->CopyFirstPart(uint16_t(a - 1), buffer), 0);
  // Still zero: the refused copies wrote no digit.
  EXPECT_EQ(buffer[0], 0);
}

TEST_F(Uidsmith, RefusesAnotherClassOrInterface) {
  auto entry = reinterpret_cast<platform::com::DllGetClassObjectFunction>(
      platform::ModuleSymbol(FModule, platform::com::kDllGetClassObjectName));
  void* factory = reinterpret_cast<void*>(1);
  // An interface id stands in the place of a class id. The pointer starts as non-null to prove
  // that the refusal itself sets it to null.
  EXPECT_LT(entry(IID_IUidsmithID, platform::com::IID_IClassFactory, &factory), 0);
  EXPECT_EQ(factory, nullptr);
  void* other = reinterpret_cast<void*>(1);
  EXPECT_LT(FObject->QueryInterface(CLSID_Uidsmith, &other), 0);
  EXPECT_EQ(other, nullptr);
}

}  // namespace
