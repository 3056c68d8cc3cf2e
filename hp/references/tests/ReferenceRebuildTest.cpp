// The reference tables rebuilt from a file set that pydicom wrote (make_dated_studies.py):
// stack references lead back to their records, study references come newest first as
// Python's datetime orders the studies, and no reference outlives the tree it points into.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanPrivateIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "hp/references/TsgDFSWrapper.h"
#include "hp/tests/PythonOutput.h"

namespace {

namespace fs = std::filesystem;
using ORN_hp::TsgFileSetWrapper;

using hp_testing::kPython;

struct ExpectedStudy {
  std::string uid;
  bool dated;
  uint64_t ticks;
};

class ReferenceRebuild : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!fs::exists(kPython)) return;
    Folder() = (fs::temp_directory_path() / ("hp_references_" + std::to_string(::getpid()))).string();
    fs::remove_all(Folder());
    std::istringstream lines(
        hp_testing::PythonOutput(std::string(HP_REFERENCES_TESTS_DIR) + "/make_dated_studies.py " + Folder()));
    std::string word, patient, uid, ticks;
    while (lines >> word >> patient >> uid >> ticks)
      Expected()[patient].push_back({uid, ticks != "NONE", ticks == "NONE" ? 0 : std::stoull(ticks)});
  }
  static void TearDownTestSuite() {
    if (!Folder().empty()) fs::remove_all(Folder());
  }
  static std::string& Folder() {
    static std::string folder;
    return folder;
  }
  static std::map<std::string, std::vector<ExpectedStudy>>& Expected() {
    static std::map<std::string, std::vector<ExpectedStudy>> expected;
    return expected;
  }
  // The main window's road: build the tree from the folder, then its stacks.
  static bool Open(TsgFileSetWrapper& wrapper) {
    return wrapper.BuildFromFolder(Folder(), false) && wrapper.BuildStacks(true);
  }
  void SetUp() override {
    ASSERT_FALSE(Expected().empty()) << "pydicom could not write the file set";
  }
};

TEST_F(ReferenceRebuild, StackReferencesLeadBackToTheirRecords) {
  TsgFileSetWrapper wrapper;
  ASSERT_TRUE(Open(wrapper)) << wrapper.GetLastError();
  ASSERT_TRUE(wrapper.RebuildReferences());
  auto& patients = wrapper.GetDicomDir()->Patients();
  std::size_t keyed = 0, untrimmed = 0;
  for (int32_t i = 0; i < patients.Count(); ++i) {
    auto* patient = patients.At(i);
    for (int32_t j = 0; j < patient->FStudies.Count(); ++j) {
      auto* study = patient->FStudies.At(j);
      for (int32_t k = 0; k < study->FSeries.Count(); ++k) {
        auto* series = study->FSeries.At(k);
        for (int32_t s = 0; s < series->Stacks().Count(); ++s) {
          auto* stack = series->Stacks().At(s);
          const std::string key = stack->GetStackKey();
          if (key.empty()) continue;
          ++keyed;
          const auto* reference = wrapper.GetStackReference(key);
          ASSERT_NE(reference, nullptr) << key;
          EXPECT_EQ(reference->GetPrivateIE(), stack);
          EXPECT_EQ(reference->GetPatientIndex(), i);
          EXPECT_EQ(reference->GetStudyIndex(), j);
          EXPECT_EQ(reference->GetSeriesIndex(), k);
          EXPECT_EQ(reference->GetStackIndex(), s);
          // The Patient ID as the record stores it, blanks and padding kept.
          EXPECT_EQ(reference->GetPatientId(), patient->GetStoredPatientID());
          if (patient->GetPatientID() == "HP-E") {
            EXPECT_EQ(reference->GetPatientId(), " HP-E ");
            ++untrimmed;
          }
          EXPECT_EQ(reference->GetStudyInstanceUid(), study->GetStudyInstanceUID());
          EXPECT_EQ(reference->GetSeriesInstanceUid(), series->GetSeriesInstanceUID());
        }
      }
    }
  }
  // Eighteen studies of one series each: one stack each.
  EXPECT_EQ(keyed, 18u);
  EXPECT_EQ(untrimmed, 1u);
  EXPECT_EQ(wrapper.GetStackReferenceCount(), keyed);
  const std::size_t before = wrapper.GetStackReferenceCount();
  EXPECT_EQ(wrapper.GetStackReference("no such key"), nullptr);
  EXPECT_EQ(wrapper.GetStackReference(""), nullptr);
  EXPECT_EQ(wrapper.GetStackReferenceCount(), before);
}

TEST_F(ReferenceRebuild, StudiesComeNewestFirstAsPythonOrdersThem) {
  TsgFileSetWrapper wrapper;
  ASSERT_TRUE(Open(wrapper)) << wrapper.GetLastError();
  auto& patients = wrapper.GetDicomDir()->Patients();
  ASSERT_EQ(patients.Count(), static_cast<int32_t>(Expected().size()));
  for (int32_t i = 0; i < patients.Count(); ++i) {
    auto* patient = patients.At(i);
    std::vector<ExpectedStudy> expected = Expected()[patient->GetPatientID()];
    // No two dated studies of the corpus share a time: the order is fully defined.
    std::stable_sort(expected.begin(), expected.end(), [](const ExpectedStudy& a, const ExpectedStudy& b) {
      return a.dated && (!b.dated || a.ticks > b.ticks);
    });
    const auto* studies = wrapper.GetStudyReferences(i);
    ASSERT_NE(studies, nullptr);
    ASSERT_EQ(studies->size(), expected.size()) << patient->GetPatientID();
    for (std::size_t p = 0; p < expected.size(); ++p) {
      const auto& reference = *(*studies)[p];
      EXPECT_EQ(reference.IsDated(), expected[p].dated) << patient->GetPatientID() << " position " << p;
      if (expected[p].dated) {
        EXPECT_EQ(reference.GetStudyInstanceUid(), expected[p].uid) << patient->GetPatientID() << " position " << p;
        EXPECT_EQ(reference.GetStudyDateTime()->ticks, expected[p].ticks);
      }
      // The index names the study record with the same UID.
      EXPECT_EQ(patient->FStudies.At(reference.GetStudyIndex())->GetStudyInstanceUID(),
                reference.GetStudyInstanceUid());
    }
    EXPECT_EQ(wrapper.GetStudyCount(i), static_cast<int32_t>(expected.size()));
  }
}

TEST_F(ReferenceRebuild, NoReferenceOutlivesItsTree) {
  TsgFileSetWrapper wrapper;
  EXPECT_EQ(wrapper.GetStudyCount(0), -1);
  EXPECT_EQ(wrapper.GetStudyInstanceUid(0, 0), "");
  EXPECT_FALSE(wrapper.RebuildReferences());  // nothing open

  ASSERT_TRUE(Open(wrapper));
  ASSERT_GT(wrapper.GetStackReferenceCount(), 0u);  // the build rebuilt them
  wrapper.Close();
  EXPECT_EQ(wrapper.GetStackReferenceCount(), 0u);
  EXPECT_EQ(wrapper.GetStudyReferences(0), nullptr);

  // A failed open leaves no reference into the tree it dropped.
  ASSERT_TRUE(Open(wrapper));
  EXPECT_FALSE(wrapper.OpenDicomDir(Folder() + "/no such DICOMDIR"));
  if (!wrapper.FValid) {
    EXPECT_EQ(wrapper.GetStackReferenceCount(), 0u);
  }
  // Building again gives references into the new tree, usable under the sanitizer.
  ASSERT_TRUE(Open(wrapper));
  for (int32_t i = 0; i < wrapper.GetDicomDir()->Patients().Count(); ++i)
    for (const auto& study : *wrapper.GetStudyReferences(i)) EXPECT_FALSE(study->GetStudyInstanceUid().empty());
  const auto* stacks = wrapper.GetDicomDir()->Patients().At(0)->FStudies.At(0)->FSeries.At(0);
  const auto* reference = wrapper.GetStackReference(stacks->Stacks().At(0)->GetStackKey());
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(reference->GetPrivateIE()->GetStackKey(), stacks->Stacks().At(0)->GetStackKey());
}

TEST_F(ReferenceRebuild, WrapperMadeOnItsOwnHeap) {
  auto* wrapper = new TsgFileSetWrapper();
  ASSERT_NE(wrapper, nullptr);
  ASSERT_TRUE(Open(*wrapper));
  EXPECT_GT(wrapper->GetStackReferenceCount(), 0u);
  delete wrapper;
}

}  // namespace
