/*
 * Checks the text, numbers and bitmaps the navigator's rows hold, from single DICOM values up to
 * whole file sets. The first tests feed tables of literal values to the converters and row
 * setters, with a null expectation meaning that no text may come back. The later ones build a
 * DICOMDIR from generated images, then read it level by level: patient rows from the directory,
 * study rows from a patient, stack rows from a study. Stacks have to be built on a file set made
 * from a folder before its rows are read. Scratch images live in a temporary folder that goes away
 * with its test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "browser/navigator/NavigatorRows.h"
#include "browser/navigator/tests/NavigatorFixture.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "dicom/io/file/TanCommitBatch.h"
#include "fileset/dicomdir/TanDicomDirObject.h"

using namespace ORN_dicomdir;

// Outer blanks and the dots of the older form are dropped, and eight digits of a real calendar
// date must remain. September 31 fails, and February 29 passes in 2000 but not in 1900, which was
// no leap year. Month and day lose their leading zeros in the text.
TEST(NavigatorDateText, DicomDatesBecomeShortDates) {
  struct Case {
    const char* value;
    const char* text;  // null: no text
  };
  const Case cases[] = {
      {"19630927", "9/27/1963"},   {"1963.09.27", "9/27/1963"}, {" 20010102 ", "1/2/2001"},
      {"1963", nullptr},           {"196300", nullptr},         {"19630027", nullptr},
      {"19631327", nullptr},       {"00000927", nullptr},       {"19630931", nullptr},
      {"20000229", "2/29/2000"},   {"19000229", nullptr},       {"1963092", nullptr},
      {"19630900", nullptr},       {"", nullptr},               {"abcd0927", nullptr},
      {"15000101", nullptr},  // before the formatter's first year
  };
  for (const Case& c : cases) {
    const auto text = DicomDateText(c.value);
    if (c.text) {
      ASSERT_TRUE(text.has_value()) << c.value;
      EXPECT_EQ(*text, c.text) << c.value;
    } else {
      // value_or only serves the failure message, which then shows the text that should not have
      // been there.
      EXPECT_FALSE(text.has_value()) << c.value << " -> " << text.value_or("");
    }
  }
}

// Hours and minutes are required, so "10" gives no text, while missing seconds read as 00. A
// fraction is cut off, and so is a lone fifth digit: "08301" becomes 08:30:00. Hour 24 and second
// 60 are refused.
TEST(NavigatorTimeText, DicomTimesBecome24HourTimes) {
  struct Case {
    const char* value;
    const char* text;
  };
  const Case cases[] = {
      {"1015", "10:15:00"},       {"10:15:30", "10:15:30"}, {"101530.123456", "10:15:30"},
      {"235959", "23:59:59"},     {"2400", nullptr},        {"10", nullptr},
      {"1060", nullptr},          {"101560", nullptr},      {"2500", nullptr},
      {"", nullptr},              {" 0830 ", "08:30:00"},   {"08301", "08:30:00"},
  };
  for (const Case& c : cases) {
    const auto text = DicomTimeText(c.value);
    if (c.text) {
      ASSERT_TRUE(text.has_value()) << c.value;
      EXPECT_EQ(*text, c.text) << c.value;
    } else {
      EXPECT_FALSE(text.has_value()) << c.value << " -> " << text.value_or("");
    }
  }
}

// Blank text gives 0; otherwise the first character of the text as it stands, blank or not.
TEST(NavigatorRows, SexIsTheFirstCharacterOfANonBlankText) {
  struct Case {
    const char* value;
    char sex;
  };
  for (const Case& c : {Case{"M", 'M'}, Case{" F", ' '}, Case{"O ", 'O'}, Case{"", 0}, Case{"   ", 0}, Case{"\t\n", 0}}) {
    TanPatientInfoObj<char> row;
    row.SetSex(c.value);
    EXPECT_EQ(row.m_Sex, c.sex) << "[" << c.value << "]";
  }
}

// "2024" has neither month nor day, so the second call must leave the 1/2/2024 of the first. The
// time starts out empty and stays so, because hour 24 is refused.
TEST(NavigatorRows, UnreadableDateOrTimeKeepsTheMember) {
  TanStudyInfoObj<char> row;
  row.SetStudyDate("20240102");
  row.SetStudyDate("2024");
  EXPECT_EQ(row.m_StudyDate, "1/2/2024");
  row.SetStudyTime("2400");
  EXPECT_EQ(row.m_StudyTime, "");
}

TEST(NavigatorRows, StackRowCopiesOwnTheirIconsAndRefuseUnsoundBitmaps) {
  TanStackInfoObj<char> source;
  source.m_Icon = platform::CreateDibSection24(5, 3);
  // One marked byte, in the second stored row, shows later whether the pixels were really copied.
  source.m_Icon->StoredRow(1)[2] = 77;
  source.m_Index = 4;
  {
    // The inner scope destroys the copy before the source is looked at again. If both rows shared
    // one bitmap, the pointers would be equal here and the source's pixels would be gone after the
    // scope.
    TanStackInfoObj<char> copy(source);
    ASSERT_NE(copy.m_Icon, nullptr);
    EXPECT_NE(copy.m_Icon, source.m_Icon);
    EXPECT_EQ(copy.m_Icon->StoredRow(1)[2], 77);
    EXPECT_EQ(copy.m_Index, 4);
    copy.Clear();
    EXPECT_EQ(copy.m_Icon, nullptr);
    EXPECT_EQ(copy.m_Index, -1);
  }
  EXPECT_EQ(source.m_Icon->StoredRow(1)[2], 77);  // still valid

  // A bitmap whose rows are shorter than it claims is not read.
  platform::HBITMAP bad = platform::CreateDibSection24(8, 8);
  // Four rows of bytes remain for a bitmap that still claims eight.
  bad->Bits.resize(bad->Stride * 4);
  EXPECT_FALSE(IsSoundBitmap(bad));
  EXPECT_EQ(TanStackInfoObj<char>::CopyBitmap(bad), nullptr);
  // The buffer gets its full length back, so that the stride alone is at fault in the next check:
  // 8 pixels need 24 bytes and the stride says 8.
  bad->Bits.resize(bad->Stride * 8);
  bad->Stride = 8;  // narrower than 8 pixels of 3 bytes
  EXPECT_EQ(TanStackInfoObj<char>::CopyBitmap(bad), nullptr);
  // A refused copy leaves its argument alone, so the test still has to free the bitmap itself.
  platform::DeleteBitmap(bad);
  EXPECT_EQ(TanStackInfoObj<char>::CopyBitmap(nullptr), nullptr);
}

// The result is count - 1 - index: index 0 of 3 becomes 2, and the middle one stays 1. An index
// below 0 or not below the count gives -1.
TEST(NavigatorRows, MainWindowCountsStacksInReverse) {
  struct Case {
    int index, count, expected;
  };
  for (const Case& c : {Case{0, 1, 0}, Case{0, 3, 2}, Case{2, 3, 0}, Case{1, 3, 1}, Case{-1, 3, -1}, Case{3, 3, -1}}) {
    EXPECT_EQ(ToMainWindowStackIndex(c.index, c.count), c.expected) << c.index << " of " << c.count;
  }
}

TEST(NavigatorRows, RowsOfAGeneratedFileSet) {
  browser_testing::ThreePatientFileSet fixture;
  auto* dir = fixture.Set().GetDicomDir();
  ASSERT_NE(dir, nullptr);
  TPatientRows patients;
  BuildPatientRows(*dir, patients);
  ASSERT_EQ(patients.size(), 3u);
  struct PatientCase {
    const char* name;
    const char* id;
    int studies;
  };
  const PatientCase expectedPatients[] = {{"Alpha^Ann", "PID-A", 1}, {"Bravo^Bob", "PID-B", 2}, {"Charlie^Cy", "PID-C", 1}};
  for (int i = 0; i < 3; ++i) {
    // Rows keep the directory's order, and m_Index is the position in it.
    EXPECT_EQ(patients[i].m_Index, i);
    EXPECT_EQ(patients[i].m_PatientName, expectedPatients[i].name);
    EXPECT_EQ(patients[i].m_PatientID, expectedPatients[i].id);
    EXPECT_EQ(patients[i].m_StudyCount, expectedPatients[i].studies);
    EXPECT_EQ(patients[i].m_Sex, 'M');
    EXPECT_EQ(patients[i].m_BirthDate, "1/1/1970");
    EXPECT_EQ(patients[i].m_CharacterSet, "ISO_IR 6");
  }

  struct StudyCase {
    int patient, study;
    const char* date;
    const char* time;
    int series, stacks;
    const char* modalities;
  };
  // Patient and study are positions, not IDs. The first case has two series of different
  // modalities, and its modality text joins them with a comma in sorted order.
  const StudyCase studyCases[] = {
      {0, 0, "1/2/2024", "10:15:30", 2, 2, "CT,MR"},
      // The file set puts the later study first; the earlier one is written in the dotted form.
      {1, 0, "12/31/2023", "23:59:59", 1, 1, "CT"},
      {1, 1, "11/5/2023", "08:30:00", 1, 1, "CT"},
      {2, 0, "", "", 1, 1, "MR"},  // month 13 and hour 24 give no text
  };
  for (const StudyCase& c : studyCases) {
    TStudyRows studies;
    BuildStudyRows(*dir->Patients().At(c.patient), studies);
    // Stops the test before studies[c.study] could read past the end of a list that came out too
    // short.
    ASSERT_GT(int(studies.size()), c.study);
    const auto& row = studies[c.study];
    EXPECT_EQ(row.m_Index, c.study);
    EXPECT_EQ(row.m_StudyDate, c.date) << c.patient << "/" << c.study;
    EXPECT_EQ(row.m_StudyTime, c.time) << c.patient << "/" << c.study;
    EXPECT_EQ(row.m_SeriesCount, c.series);
    EXPECT_EQ(row.m_StackCount, c.stacks);
    EXPECT_EQ(row.m_Modalities, c.modalities);
  }

  // Stacks: running numbers over the series, instance counts per file.
  TStackRows stacks;
  BuildStackRows(*dir->Patients().At(0)->FStudies.At(0), stacks);
  ASSERT_EQ(stacks.size(), 2u);
  EXPECT_EQ(stacks[0].m_Index, 0);
  EXPECT_EQ(stacks[1].m_Index, 1);
  // A set is compared because the test does not depend on which of the two series comes first.
  std::set<std::string> modalities{stacks[0].m_Modality, stacks[1].m_Modality};
  EXPECT_EQ(modalities, (std::set<std::string>{"CT", "MR"}));
  for (const auto& row : stacks) {
    // The CT series has three files and the MR series two, each with a single frame, so frames and
    // instances agree here.
    const int slices = row.m_Modality == "CT" ? 3 : 2;
    EXPECT_EQ(row.m_FrameCount, slices);
    EXPECT_EQ(row.m_InstanceCount, slices);
    EXPECT_EQ(row.m_PresentationStateCount, 0);
  }
  TStackRows multiframe;
  BuildStackRows(*dir->Patients().At(2)->FStudies.At(0), multiframe);
  ASSERT_EQ(multiframe.size(), 1u);
  // One file with four frames: frames are counted inside the file, instances by file, hence 4
  // against 1.
  EXPECT_EQ(multiframe[0].m_FrameCount, 4);
  EXPECT_EQ(multiframe[0].m_InstanceCount, 1);
  EXPECT_EQ(multiframe[0].m_SeriesNumber, 7);
}

namespace {

// A scratch folder of generated images, removed at the end.
class ScratchFolder {
 public:
  // The random suffix keeps runs that share the temporary directory out of each other's folders.
  ScratchFolder() : path_(std::filesystem::temp_directory_path() / ("navigator_rows_" + std::to_string(std::random_device{}()))) {
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    // The overload with an error code does not throw, so a file that cannot be removed does not
    // end the program from within a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  void Write(const std::string& name, const ORN_dicom::testing::TestImage& image) const {
    // A failing ASSERT returns from Write only. The calling test is marked as failed but goes on
    // to its next line.
    ASSERT_TRUE(ORN_dicom::testing::WriteTestImage((path_ / name).string(), image));
  }
  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace

// A patient row holds the Patient ID as its record gives it: a patient whose files had none shows
// the ID the file set made for it, bare, while the folder is open and after its save.
TEST(NavigatorRows, ThePatientIDStandsAsTheRecordGivesIt) {
  ScratchFolder folder;
  ORN_dicom::testing::TestImage own;
  own.patientName = "Alpha^Ann";
  folder.Write("own.dcm", own);
  ORN_dicom::testing::TestImage none;
  // The ID is blanked on purpose. The file set then makes one, which equals this image's study
  // UID, as the expected list below shows.
  none.patientID = "";
  none.patientName = "Bravo^Bob";
  none.studyUID = "1.2.3.4.2";
  none.seriesUID = "1.2.3.4.2.1";
  none.sopInstance = "1.2.3.4.2.1.1";
  folder.Write("none.dcm", none);

  // Collects the Patient IDs in row order, so the same comparison serves the set before its save,
  // after it, and when opened again.
  const auto ids = [](const ORN_dicom::TanDicomFileSet& set) {
    TPatientRows rows;
    BuildPatientRows(*set.GetDicomDir(), rows);
    std::vector<std::string> texts;
    for (const auto& row : rows) texts.push_back(row.m_PatientID);
    return texts;
  };
  const std::vector<std::string> expected{"PID1", "1.2.3.4.2"};
  ORN_dicom::TanDicomFileSet built{std::string()};
  ASSERT_TRUE(built.BuildFromFolder(folder.Path(), false)) << built.GetLastError();
  ASSERT_TRUE(built.BuildStacks(true));
  EXPECT_EQ(ids(built), expected);
  ASSERT_TRUE(built.SaveWithImages()) << built.GetLastError();
  ASSERT_TRUE(ORN_dicom::TanCommitBatch::WaitForOldFiles(std::chrono::minutes(1)));  // before the folder goes
  EXPECT_EQ(ids(built), expected);

  // A second file set reads the saved DICOMDIR from disk, which proves that the made ID was
  // written and not merely kept in memory.
  ORN_dicom::TanDicomFileSet opened{std::string()};
  ASSERT_TRUE(opened.OpenDicomDir(folder.Path() + "/DICOMDIR")) << opened.GetLastError();
  EXPECT_EQ(ids(opened), expected);
}

// The stack of a key-image series carries no icon: the details panel shows the series' caption.
TEST(NavigatorRows, KeyImageStackHasNoIcon) {
  ScratchFolder folder;
  for (int i = 1; i <= 2; ++i) {
    ORN_dicom::testing::TestImage key;
    key.seriesUID = "1.2.3.2.25.40263187551.0.5";
    key.seriesDescription = "Key Image Series";
    // Both files share the series UID but need instance UIDs of their own to count as two images
    // of one series.
    key.sopInstance = key.seriesUID + "." + std::to_string(i);
    key.instanceNumber = i;
    folder.Write("key" + std::to_string(i) + ".dcm", key);
  }
  ORN_dicom::TanDicomFileSet set{std::string()};
  ASSERT_TRUE(set.BuildFromFolder(folder.Path(), false)) << set.GetLastError();
  ASSERT_TRUE(set.BuildStacks(true));
  TStackRows stacks;
  BuildStackRows(*set.GetDicomDir()->Patients().At(0)->FStudies.At(0), stacks);
  // The two files join into one stack of two frames, named after the series description.
  ASSERT_EQ(stacks.size(), 1u);
  EXPECT_EQ(stacks[0].m_ProtocolName, "Key Image Series");
  EXPECT_EQ(stacks[0].m_FrameCount, 2);
  EXPECT_EQ(stacks[0].m_Icon, nullptr);
}
