// The series and study job: collected from the bundled sample's file set (scopes, frames,
// sizes from the images under the settings), and handed to the export program found beside
// the running program with the document's path as its one argument.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "derived/export/CollectExportJob.h"
#include "derived/export/ExportJobRun.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "fileset/set/TanDicomFileSet.h"
#include "platform/com/Library.h"
#include "tests/tools/Eventually.h"

namespace fs = std::filesystem;

namespace {

// The program started as it stands (the program's own start with its box is the caller's).
std::unique_ptr<platform::Process> PlainStart(const std::string& commandLine) {
  return platform::Process::Start(commandLine, {});
}

TEST(ExportJobCollection, PictureSizeFromTheImagesUnderTheSmallestSide) {
  struct Case {
    int rows, columns, minSize, wantRows, wantColumns;
  };
  for (const Case c : {Case{480, 640, 0, 480, 640}, Case{256, 256, 512, 512, 512}, Case{300, 200, 512, 768, 512},
                       Case{200, 300, 512, 512, 768}, Case{1024, 800, 512, 1024, 800}, Case{100, 300, 512, 512, 1536}}) {
    SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.columns) + " min " + std::to_string(c.minSize));
    int32_t rows = -1, columns = -1;
    ASSERT_TRUE(ORN_xml::JobPictureSize(c.rows, c.columns, c.minSize, rows, columns));
    EXPECT_EQ(rows, c.wantRows);
    EXPECT_EQ(columns, c.wantColumns);
  }
  int32_t rows = 7, columns = 7;
  EXPECT_FALSE(ORN_xml::JobPictureSize(0, 64, 512, rows, columns));
  EXPECT_EQ(rows, 7);
}

class ExportJobCollectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("export_job_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    const std::string dicomdir = platform::ProgramFolder() + "DICOMDIR";
    ASSERT_TRUE(fs::exists(dicomdir)) << "the bundled sample is not built";
    ASSERT_TRUE(fileSet_.OpenDicomDir(dicomdir)) << fileSet_.GetLastError();
    // The sample's first patient with a study of more than one series, else the first.
    auto& patients = fileSet_.GetDicomDir()->Patients();
    ASSERT_GT(patients.Count(), 0);
    scope_.FileSet = &fileSet_;
    scope_.Patient = 0;
    scope_.DefaultColumns = 640, scope_.DefaultRows = 480;
  }
  void TearDown() override { fs::remove_all(folder_); }

  ORN_dicom::TanStudyIE& Study() { return *fileSet_.GetDicomDir()->Patients().At(scope_.Patient)->FStudies.At(0); }

  fs::path folder_;
  ORN_dicom::TanDicomFileSet fileSet_;
  ORN_xml::TanJobScope scope_;
};

TEST_F(ExportJobCollectionTest, StudyAndSeriesScopesWithEveryImageOfEachStack) {
  scope_.Study = 0;
  scope_.Series = -1;
  ORN_xml::TanJobInfo study;
  ORN_xml::CollectExportJob(scope_, study);
  ASSERT_EQ(study.patients.size(), 1u);
  ASSERT_EQ(study.patients[0].studies.size(), 1u);
  const auto& collected = study.patients[0].studies[0];
  EXPECT_FALSE(collected.modalities.empty());
  int32_t seriesWithStacks = 0;
  for (int32_t s = 0; s < Study().FSeries.Count(); ++s) seriesWithStacks += Study().FSeries.At(s)->Stacks().Count() > 0;
  EXPECT_EQ(int32_t(collected.series.size()), seriesWithStacks);
  for (const auto& series : collected.series) {
    ASSERT_FALSE(series.stacks.empty());
    for (const auto& stack : series.stacks) {
      EXPECT_EQ(stack.guid.size(), 36u);
      ASSERT_FALSE(stack.frame_file_ids.empty());
      EXPECT_EQ(stack.frame_indexes.size(), stack.frame_file_ids.size());
      for (const auto& f : stack.frame_file_ids) EXPECT_TRUE(fs::is_regular_file(f)) << f;
      // Without the settings file every stack gets the active frame's size.
      EXPECT_EQ(stack.columns, 640);
      EXPECT_EQ(stack.rows, 480);
    }
  }

  scope_.Series = 0;
  ORN_xml::TanJobInfo one;
  ORN_xml::CollectExportJob(scope_, one);
  ASSERT_EQ(one.patients.size(), 1u);
  ASSERT_EQ(one.patients[0].studies[0].series.size(), 1u);
  EXPECT_EQ(one.patients[0].studies[0].series[0].uid, collected.series[0].uid);
  EXPECT_FALSE(one.patients[0].studies[0].series[0].stacks.empty());

  // Indexes outside the lists collect nothing (the job then has no patients).
  for (int32_t bad : {Study().FSeries.Count(), 1000}) {
    scope_.Series = bad;
    ORN_xml::TanJobInfo none;
    ORN_xml::CollectExportJob(scope_, none);
    EXPECT_TRUE(none.patients.empty());
  }
  scope_.Study = 1000;
  ORN_xml::TanJobInfo none;
  ORN_xml::CollectExportJob(scope_, none);
  EXPECT_TRUE(none.patients.empty());
}

TEST_F(ExportJobCollectionTest, SizeFromTheFirstImageWhenTheSettingsAskForIt) {
  scope_.Study = 0;
  scope_.Series = 0;
  scope_.SettingsFile = (folder_ / "VistrelBase.ini").string();
  auto collect = [&] {
    ORN_xml::TanJobInfo job;
    ORN_xml::CollectExportJob(scope_, job);
    EXPECT_FALSE(job.patients.empty());
    return job.patients.empty() ? ORN_xml::TanJobStackInfo{} : job.patients[0].studies[0].series[0].stacks[0];
  };
  const ORN_xml::TanJobStackInfo plain = collect();
  EXPECT_EQ(plain.columns, 640);

  std::ofstream(scope_.SettingsFile) << "[EXPORT JPEG SERIES]\nUseDicomResolution=1\n";
  const ORN_xml::TanJobStackInfo own = collect();
  EXPECT_NE(own.columns, 640);
  EXPECT_GT(own.rows, 0);

  std::ofstream(scope_.SettingsFile) << "[EXPORT JPEG SERIES]\nUseDicomResolution=1\nMinSize=4000\n";
  const ORN_xml::TanJobStackInfo large = collect();
  EXPECT_TRUE(large.rows == 4000 || large.columns == 4000) << large.rows << "x" << large.columns;
  EXPECT_GE(std::min(large.rows, large.columns), 4000);
}

ORN_xml::TanJobInfo JobIn(const fs::path& folder) {
  ORN_xml::TanJobInfo job;
  job.location_path = folder.wstring();
  ORN_xml::TanJobStackInfo stack;
  stack.frame_file_ids = {"/data/IM1"};
  stack.frame_indexes = {"0"};
  ORN_xml::TanJobSeriesInfo series{"1.2", "1", "", "", {stack}};
  ORN_xml::TanJobStudyInfo study{L"", L"", "CT", "", "", {series}};
  job.patients.push_back({L"O'Brien & <Sons>", L"1", "", {study}});
  return job;
}

// A job that wrote its document and did not start takes the document out again; a job that wrote
// none leaves a file of that name alone, and a link at the name is never followed.
TEST(ExportJobRun, AnUnstartedJobRemovesOnlyTheDocumentItWrote) {
  const fs::path root = fs::temp_directory_path() / ("export_unstarted_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "programs");
  { std::ofstream(root / "target.xml") << "user's"; }
  struct Case {
    const char* name;
    bool link;  // the document's name is a link to the user's file
    bool missing;  // the job is refused before its document is written
    ORN_xml::ExportRunResult result;  // as the job reports it
    bool removed;
  } cases[] = {
      {"written", false, false, ORN_xml::ExportRunResult::ProgramMissing, true},
      {"written, then failed to start", false, false, ORN_xml::ExportRunResult::StartFailed, true},
      {"not written", false, true, ORN_xml::ExportRunResult::DocumentNotSaved, false},
      {"no patients", false, true, ORN_xml::ExportRunResult::NoPatients, false},
      {"a link", true, true, ORN_xml::ExportRunResult::DocumentNotSaved, false},
  };
  for (const Case& c : cases) {
    const fs::path job = root / c.name;
    fs::create_directories(job);
    const fs::path document = job / ORN_xml::kJobDocumentName;
    if (c.link)
      fs::create_symlink(root / "target.xml", document);
    else if (c.missing)
      std::ofstream(document) << "user's";
    else
      EXPECT_EQ(ORN_xml::StartExportJob(JobIn(job), (root / "programs").string() + "/", PlainStart),
                ORN_xml::ExportRunResult::ProgramMissing)
          << c.name;
    EXPECT_EQ(ORN_xml::RemoveUnstartedJobDocument(JobIn(job), c.result), c.removed) << c.name;
    EXPECT_EQ(fs::exists(fs::symlink_status(document)), !c.removed) << c.name;
  }
  EXPECT_TRUE(fs::is_regular_file(root / "target.xml"));
  fs::remove_all(root);
}

TEST(ExportJobRun, EachFailureHasItsMessageAndTheProgramIsLookedUpBesideTheExecutable) {
  const fs::path root = fs::temp_directory_path() / ("export_run_" + std::to_string(::getpid()));
  fs::remove_all(root);
  const fs::path job = root / "job \"one\" & two", programs = root / "bin";
  fs::create_directories(job);
  fs::create_directories(programs);

  EXPECT_EQ(ORN_xml::StartExportJob(ORN_xml::TanJobInfo{}, programs.string() + "/", PlainStart), ORN_xml::ExportRunResult::NoPatients);
  EXPECT_EQ(ORN_xml::StartExportJob(JobIn(root / "absent"), programs.string() + "/", PlainStart),
            ORN_xml::ExportRunResult::DocumentNotSaved);
  EXPECT_FALSE(fs::exists(root / "absent"));
  // The working folder of this test holds a Snapsheaf.exe; the program folder does not.
  EXPECT_EQ(ORN_xml::StartExportJob(JobIn(job), programs.string() + "/", PlainStart), ORN_xml::ExportRunResult::ProgramMissing);
  EXPECT_TRUE(fs::exists(job / "JobDocument.xml"));

  // A program that cannot start (not executable), then one that writes its arguments.
  const fs::path program = programs / "Snapsheaf.exe";
  std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << (root / "args.txt").string() << ".tmp\"\nmv \""
                         << (root / "args.txt").string() << ".tmp\" \"" << (root / "args.txt").string() << "\"\n";
  fs::permissions(program, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ORN_xml::StartExportJob(JobIn(job), programs.string() + "/", PlainStart), ORN_xml::ExportRunResult::StartFailed);
  fs::permissions(program, fs::perms::owner_all);
  ASSERT_EQ(ORN_xml::StartExportJob(JobIn(job), programs.string() + "/", PlainStart), ORN_xml::ExportRunResult::Started);
  vistrel_tests::Eventually([&] { return fs::exists(root / "args.txt"); });
  std::ifstream in(root / "args.txt");
  std::string count, argument;
  std::getline(in, count);
  std::getline(in, argument);
  EXPECT_EQ(count, "1");
  EXPECT_EQ(argument, (job / "JobDocument.xml").string());

  for (auto r : {ORN_xml::ExportRunResult::NoPatients, ORN_xml::ExportRunResult::DocumentNotSaved,
                 ORN_xml::ExportRunResult::ProgramMissing, ORN_xml::ExportRunResult::StartFailed})
    EXPECT_NE(std::wstring(ORN_xml::ExportRunMessage(r)), L"");
  EXPECT_EQ(std::wstring(ORN_xml::ExportRunMessage(ORN_xml::ExportRunResult::ProgramMissing)),
            L"Export BMP\\JPEG utility cannot be found.");
  fs::remove_all(root);
}

// The export programs this process started that have ended but were not collected (zombies).
int ZombieExportPrograms() {
  int zombies = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    if (!std::getline(in, stat)) continue;
    // "pid (name) state ppid ...": the name may hold blanks, so read after its last ")".
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || stat.find("(Snapsheaf.exe)") == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    char state = 0;
    long parent = 0;
    rest >> state >> parent;
    zombies += state == 'Z' && parent == long(::getpid());
  }
  return zombies;
}

TEST(ExportJobRun, AnExportProgramThatEndedIsCollectedWithoutAnotherExport) {
  const fs::path root = fs::temp_directory_path() / ("export_reap_" + std::to_string(::getpid()));
  fs::remove_all(root);
  const fs::path job = root / "job", programs = root / "bin";
  fs::create_directories(job);
  fs::create_directories(programs);
  const fs::path program = programs / "Snapsheaf.exe", ended = root / "ended";
  std::ofstream(program) << "#!/bin/sh\n: > '" << ended.string() << "'\n";
  fs::permissions(program, fs::perms::owner_all);
  for (int run = 0; run < 3; ++run) {
    fs::remove(ended);
    ASSERT_EQ(ORN_xml::StartExportJob(JobIn(job), programs.string() + "/", PlainStart), ORN_xml::ExportRunResult::Started);
    ASSERT_TRUE(vistrel_tests::Eventually([&] { return fs::exists(ended); }));
  }
  // Each program ends right after its mark; none may stay a zombie while no export follows.
  EXPECT_TRUE(vistrel_tests::Eventually([] { return ZombieExportPrograms() == 0; }));
  fs::remove_all(root);
}

}  // namespace
