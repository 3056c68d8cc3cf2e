// The related-study search over the pydicom-written patient HP-D: a study of 15 March 2005
// 12:00 and its priors (newest first: s0 the given study, s1 14 March 20:00, s2 14 March 08:00,
// s3 10 March, s4 8 March 23:00, s5 1 January 2005, s6 15 December 2004).
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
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
const std::string kRoot = "1.2.826.0.1.3680043.9.7781.3.";  // the studies of HP-D

std::string Uid(int study) { return kRoot + std::to_string(study); }

class RelatedStudies : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!fs::exists(kPython)) return;
    Folder() = (fs::temp_directory_path() / ("hp_related_" + std::to_string(::getpid()))).string();
    fs::remove_all(Folder());
    const std::string command = std::string(kPython) + " " + HP_REFERENCES_TESTS_DIR + "/make_dated_studies.py " +
                                Folder() + " > /dev/null";
    if (std::system(command.c_str()) != 0) Folder().clear();
  }
  static void TearDownTestSuite() {
    if (!Folder().empty()) fs::remove_all(Folder());
  }
  static std::string& Folder() {
    static std::string folder;
    return folder;
  }
  void SetUp() override {
    ASSERT_FALSE(Folder().empty()) << "pydicom could not write the file set";
    ASSERT_TRUE(FWrapper.BuildFromFolder(Folder(), false) && FWrapper.BuildStacks(true));
    auto& patients = FWrapper.GetDicomDir()->Patients();
    for (int32_t i = 0; i < patients.Count(); ++i)
      if (patients.At(i)->GetPatientID() == "HP-D") FPatient = i;
    ASSERT_GE(FPatient, 0);
  }
  std::string Key(int study) const { return std::to_string(FPatient) + "-" + Uid(study); }

  TsgFileSetWrapper FWrapper;
  int32_t FPatient = -1;
};

struct RelatedCase {
  const char* name;
  int given;  // the study of the key
  int32_t first, second;
  uint32_t kind;
  std::vector<int> expected;  // studies, in the order appended
};

TEST_F(RelatedStudies, EdgeTable) {
  const RelatedCase cases[] = {
      {"days 1,1: the whole day before", 0, 1, 1, 4, {1, 2}},
      {"days 1,0: the newest of the day before", 0, 1, 0, 4, {1}},
      {"months 0,3: from 1 January to the study", 0, 0, 3, 6, {0, 1, 2, 3, 4, 5}},
      {"years -1,-1: the oldest", 0, -1, -1, 7, {6}},
      {"weeks 1,1: the day seven days before", 0, 1, 1, 5, {4}},
      {"hours 0,-1: down to the oldest", 2, 0, -1, 3, {2, 3, 4, 5, 6}},
      {"days 2,3: 11 to 13 March, none", 0, 2, 3, 4, {}},
      {"days 2,4: 10 to 13 March", 0, 2, 4, 4, {3}},
      {"position 0,2", 0, 0, 2, 9, {0, 1, 2}},
      {"position 2,3", 0, 2, 3, 9, {2, 3, 4}},
      {"position -1,1 from s2", 2, -1, 1, 9, {1}},
      {"position -1,1 from the newest: wraps round to the oldest", 0, -1, 1, 9, {6}},
      {"position -1,5 from the newest: the oldest alone", 0, -1, 5, 9, {6}},
      {"position -2,1 from the newest: none", 0, -2, 1, 9, {}},
      {"position 5,10: cut at the oldest", 0, 5, 10, 9, {5, 6}},
      // A last position below 0 reads as past the oldest study: down to the oldest; one that
      // stays at or above 0 but before the first is none.
      {"position 1,-1 from the newest: down to the oldest", 0, 1, -1, 9, {1, 2, 3, 4, 5, 6}},
      {"position 4,-1: none", 0, 4, -1, 9, {}},
      {"position 0,-2 from the newest: all", 0, 0, -2, 9, {0, 1, 2, 3, 4, 5, 6}},
      {"position 0,-2 from s2: none", 2, 0, -2, 9, {}},
      {"position past the oldest", 0, 7, 1, 9, {}},
      {"position INT_MAX,INT_MAX", 1, INT_MAX, INT_MAX, 9, {}},
      {"position INT_MIN,INT_MIN", 1, INT_MIN, INT_MIN, 9, {}},
      {"days INT_MAX,INT_MAX", 0, INT_MAX, INT_MAX, 4, {}},
      {"weeks 1,INT_MAX: no lower bound", 0, 1, INT_MAX, 5, {4, 5, 6}},
  };
  for (const RelatedCase& c : cases) {
    std::vector<std::string> list;
    const bool found = FWrapper.GetRelatedStudies(Key(c.given).c_str(), c.first, c.second, c.kind, list);
    std::vector<std::string> expected;
    for (int s : c.expected) expected.push_back(Uid(s));
    EXPECT_EQ(list, expected) << c.name;
    EXPECT_EQ(found, !expected.empty()) << c.name;
  }
}

TEST_F(RelatedStudies, KeysAndTheStudyItself) {
  std::vector<std::string> list;
  // Kind 0 with offsets 0 and n: the key itself, unchanged, with its patient prefix (no
  // search: also for a study the file set does not hold).
  EXPECT_TRUE(FWrapper.GetRelatedStudies(Key(3).c_str(), 0, 5, 0, list));
  EXPECT_EQ(list, std::vector<std::string>{Key(3)});
  list.clear();
  EXPECT_TRUE(FWrapper.GetRelatedStudies("7-no such study", 0, 0, 9, list));
  EXPECT_EQ(list, std::vector<std::string>{"7-no such study"});

  list.clear();  // a bare UID is searched from the first patient
  EXPECT_TRUE(FWrapper.GetRelatedStudies(Uid(0).c_str(), 1, 0, 4, list));
  EXPECT_EQ(list, std::vector<std::string>{Uid(1)});

  list.clear();  // the search never goes back to earlier patients
  const std::string beyond = std::to_string(FPatient + 1) + "-" + Uid(0);
  EXPECT_FALSE(FWrapper.GetRelatedStudies(beyond.c_str(), 1, 0, 4, list));
  EXPECT_FALSE(FWrapper.GetRelatedStudies("99999999999999999999-x", 0, 1, 9, list));
  EXPECT_FALSE(FWrapper.GetRelatedStudies("", 1, 1, 4, list));
  EXPECT_FALSE(FWrapper.GetRelatedStudies(nullptr, 0, 0, 0, list));
  EXPECT_FALSE(FWrapper.GetRelatedStudies(Uid(99).c_str(), 0, 1, 9, list));
  EXPECT_TRUE(list.empty());

  list = {"held"};  // a list that held entries answers true, unchanged
  EXPECT_TRUE(FWrapper.GetRelatedStudies(Uid(99).c_str(), 0, 1, 9, list));
  EXPECT_EQ(list.size(), 1u);
}

TEST_F(RelatedStudies, StackKeysOfAStudy) {
  std::vector<std::string> keys;
  EXPECT_TRUE(FWrapper.GetStackKeysOfStudy(FPatient, Uid(2), keys));
  ASSERT_EQ(keys.size(), 1u);
  const auto* reference = FWrapper.GetStackReference(keys[0]);
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(reference->GetStudyInstanceUid(), Uid(2));
  keys.clear();
  EXPECT_FALSE(FWrapper.GetStackKeysOfStudy(FPatient, "no such UID", keys));
  EXPECT_THROW(FWrapper.GetStackKeysOfStudy(1000, Uid(2), keys), std::out_of_range);
}

}  // namespace
