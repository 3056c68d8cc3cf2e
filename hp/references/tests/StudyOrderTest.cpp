// File-time comparisons and the newest-first order of study references.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hp/references/FileTimeOrder.h"
#include "hp/references/TsgStudyReference.h"

namespace {

using ORN_hp::OrderStudiesNewestFirst;
using ORN_hp::StudyIsLater;
using ORN_hp::TsgStudyReference;
using platform::FileTime;

TEST(FileTimeOrder, ComparisonsOfTwoTimes) {
  const FileTime early{100}, late{200};
  const struct {
    const FileTime* a;
    const FileTime* b;
    bool lessEqual, greaterEqual, greater;
  } cases[] = {{&early, &late, true, false, false}, {&late, &early, false, true, true}, {&early, &early, true, true, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(ORN_hp::FileTimeLessEqual(c.a, c.b), c.lessEqual);
    EXPECT_EQ(ORN_hp::FileTimeGreaterEqual(c.a, c.b), c.greaterEqual);
    EXPECT_EQ(ORN_hp::FileTimeGreater(c.a, c.b), c.greater);
  }
}

TEST(StudyOrder, StudyIsLaterWithNullsAndEqualTimes) {
  const TsgStudyReference early("1", 0, "20050101", ""), late("2", 1, "20060101", ""), same("3", 2, "20050101", "");
  EXPECT_TRUE(StudyIsLater(&late, &early));
  EXPECT_FALSE(StudyIsLater(&early, &late));
  EXPECT_FALSE(StudyIsLater(&early, &same));
  EXPECT_FALSE(StudyIsLater(nullptr, &early));
  EXPECT_FALSE(StudyIsLater(nullptr, nullptr));
  EXPECT_TRUE(StudyIsLater(&early, nullptr));
}

struct OrderCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> datesAndTimes;  // in set order
  std::vector<int32_t> expectedIndexes;                            // study indexes, newest first
};

TEST(StudyOrder, NewestFirstBySelectionWithExchanges) {
  const OrderCase cases[] = {
      {"empty vector", {}, {}},
      {"single study", {{"20050101", ""}}, {0}},
      {"2005, 2007, 2006", {{"20050101", ""}, {"20070101", ""}, {"20060101", ""}}, {1, 2, 0}},
      // A, B, C, D at t1, t2, t1, t2: the exchanges give B, D, C, A.
      {"ties", {{"20050101", "100000"}, {"20050101", "110000"}, {"20050101", "100000"}, {"20050101", "110000"}}, {1, 3, 2, 0}},
      {"undated studies go last",
       {{"", ""}, {"20040229", ""}, {"20041301", ""}, {"19000101", ""}},
       {1, 3, 2, 0}},
      {"half a second apart", {{"20240101", "120000"}, {"20240101", "120000.500"}}, {1, 0}},
  };
  for (const OrderCase& c : cases) {
    std::vector<std::unique_ptr<TsgStudyReference>> studies;
    for (std::size_t i = 0; i < c.datesAndTimes.size(); ++i)
      studies.push_back(std::make_unique<TsgStudyReference>("uid" + std::to_string(i), static_cast<int32_t>(i),
                                                            c.datesAndTimes[i].first, c.datesAndTimes[i].second));
    OrderStudiesNewestFirst(studies);
    std::vector<int32_t> indexes;
    for (const auto& s : studies) indexes.push_back(s->GetStudyIndex());
    EXPECT_EQ(indexes, c.expectedIndexes) << c.name;
  }
}

TEST(StudyOrder, NullEntriesGoLast) {
  std::vector<std::unique_ptr<TsgStudyReference>> studies;
  studies.push_back(nullptr);
  studies.push_back(std::make_unique<TsgStudyReference>("a", 0, "20050101", ""));
  studies.push_back(nullptr);
  studies.push_back(std::make_unique<TsgStudyReference>("b", 1, "20060101", ""));
  OrderStudiesNewestFirst(studies);
  ASSERT_NE(studies[0], nullptr);
  ASSERT_NE(studies[1], nullptr);
  EXPECT_EQ(studies[0]->GetStudyInstanceUid(), "b");
  EXPECT_EQ(studies[1]->GetStudyInstanceUid(), "a");
  EXPECT_EQ(studies[2], nullptr);
  EXPECT_EQ(studies[3], nullptr);
}

}  // namespace
