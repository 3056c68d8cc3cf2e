/*
 * Checks how the series of a study are put in order, both for a whole study and for two series
 * compared directly. Each case is a short table of series attributes, from which an in-memory
 * study is built through real data sets, with no file written. The whole-study test sorts it and
 * compares the resulting UIDs as one string; the pairwise test calls the comparison on the
 * unsorted study.
 */
#include <gtest/gtest.h>

#include "components/tagbook/TagNames.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "fileset/stacks/SeriesOrder.h"
#include "fileset/testing/TestImages.h"

using namespace ORN_dicom;
using ORN_dicom::testing::TestImage;

namespace {

struct SeriesSpec {
  // Doubles as the label by which a case's expected order names the series.
  const char* uid;
  const char* number;  // "" for none
  // An empty date or time adds no element to the data set.
  const char* date;
  const char* time;
  const char* modality;
};

std::unique_ptr<TanStudyIE> Study(const std::vector<SeriesSpec>& specs) {
  TanDicomFileObject studyFile;
  ORN_dicom::testing::BuildTestImage(studyFile, TestImage());
  auto study = std::make_unique<TanStudyIE>(studyFile);
  for (const SeriesSpec& s : specs) {
    TestImage image;
    image.seriesUID = s.uid;
    image.seriesNumber = s.number;
    image.modality = s.modality;
    image.extra = [s](TanDDESet<iDDE>& data, iDDEFactory& f) {
      // Removed first so that an empty number means no element at all, and a given one is not
      // inserted twice.
      data.DeleteByTag(tag::SeriesNumber);
      if (*s.number) data.Insert(f.MakeDDE(0x0020, 0x0011, 1, s.number));
      if (*s.date) data.Insert(f.MakeDDE(0x0008, 0x0021, 1, s.date));
      if (*s.time) data.Insert(f.MakeDDE(0x0008, 0x0031, 1, s.time));
    };
    TanDicomFileObject file;
    ORN_dicom::testing::BuildTestImage(file, image);
    // Appended in table order, which the test of negative grouping and the lookups by position
    // rely on.
    study->FSeries.Append(ntl::auto_ptr<TanSeriesIE>(new TanSeriesIE(file)));
  }
  return study;
}

std::string Order(TanStudyIE& study) {
  std::string order;
  // Every UID is followed by a space, so the expected strings end in one too.
  for (TanSeriesIE* s : study.FSeries) order += s->GetSeriesInstanceUID() + " ";
  return order;
}

}  // namespace

// In "numbers", series 1 precedes series 3 despite its later date, so number outranks date, and
// the unnumbered series leads. With grouping 1, CT number 5 precedes MR number 1, so modality
// outranks number.
TEST(SeriesOrder, GroupingChoosesTheOrder) {
  struct Case {
    const char* name;
    int32_t grouping;
    std::vector<SeriesSpec> series;
    const char* order;
  } cases[] = {
      {"numbers", 0, {{"3", "3", "20240101", "", "CT"}, {"1", "1", "20250101", "", "CT"}, {"2", "2", "", "", "CT"},
                      {"0", "", "20240101", "", "CT"}},
       "0 1 2 3 "},
      {"kept below 0", -1, {{"3", "3", "", "", "CT"}, {"1", "1", "", "", "CT"}}, "3 1 "},
      {"dates", 0, {{"u", "1", "", "", "CT"}, {"b", "1", "20240102", "", "CT"}, {"a", "1", "20240101", "", "CT"}},
       "a b u "},
      {"times", 0, {{"late", "1", "20240101", "101500", "CT"}, {"early", "1", "20240101", "093000.5", "CT"}},
       "early late "},
      {"modalities", 1,
       {{"pr", "1", "", "", "PR"}, {"mr2", "2", "", "", "MR"}, {"ct", "5", "", "", "CT"}, {"mr1", "1", "", "", "MR"}},
       "ct mr1 mr2 pr "},
  };
  for (const Case& c : cases) {
    auto study = Study(c.series);
    series_order::OrganizeSeries(*study, c.grouping);
    EXPECT_EQ(Order(*study), c.order) << c.name;
  }
}

TEST(SeriesOrder, EarlierTestRules) {
  auto study = Study({{"a", "1", "20240101", "000000", "CT"},
                      {"b", "1", "20240101", "", "CT"},
                      {"c", "1", "", "", "CT"},
                      {"d", "1", "", "", "CT"}});
  TanSeriesIE& a = *study->FSeries.At(0);
  TanSeriesIE& b = *study->FSeries.At(1);
  TanSeriesIE& c = *study->FSeries.At(2);
  TanSeriesIE& d = *study->FSeries.At(3);
  // A dated series goes before one without a date; two undated ones are before neither.
  EXPECT_TRUE(series_order::IsSeriesEarlier(b, c));
  EXPECT_FALSE(series_order::IsSeriesEarlier(c, b));
  EXPECT_FALSE(series_order::IsSeriesEarlier(c, d));
  // Asked both ways, because a single false would also fit d coming first.
  EXPECT_FALSE(series_order::IsSeriesEarlier(d, c));
  // Midnight against a missing time: equal times, so the first images decide (none here).
  EXPECT_FALSE(series_order::IsSeriesEarlier(a, b));
}
