#include "print/jobs/JobFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "print/jobs/PrintFolders.h"
#include "tests/tools/ReadAll.h"

namespace fs = std::filesystem;
using namespace vistrel::print;

namespace {

using vistrel_tests::ReadAll;

class JobFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("print_job_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                         "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

}  // namespace

// The golden file was written by hand from the format's rules: declaration, Root, Job with id
// and type, Matrix, Page, Status, one File a line, CR LF after every line.
TEST_F(JobFileTest, PageJobMatchesTheHandWrittenGolden) {
  std::string text = JobHeader("00000003", kJobTypePrint, 2, 2, TJobPage{2, 2});
  text += JobFileLine({"/jobs/run/00000003/00000004", "/jobs/run/00000003/00000004", "info", 0, 0});
  text += JobFileLine({"/jobs/run/00000003/00000005", "/jobs/run/00000003/00000005", "name", {}, {}});
  text += JobFileLine({"/jobs/R&D <1>/00000003/00000006", {}, "", {}, {}});
  text += JobFooter();
  EXPECT_EQ(text, ReadAll(PRINT_TEST_DIR "/jobs/tests/golden_print_page.JOB"));
}

TEST_F(JobFileTest, HeaderWithoutPageAndRowWithoutColumn) {
  EXPECT_EQ(JobHeader("0000000A", kJobTypePreviewImage, 1, 1, std::nullopt),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Root>\r\n<Job id=\"0000000A\" type=\"PREVIEW_IMAGE\">\r\n"
            "<Matrix columns=\"1\" rows=\"1\"></Matrix>\r\n</Job>\r\n<Status></Status>\r\n<Files>\r\n");
  EXPECT_EQ(JobFileLine({"a", {}, "", 3, {}}), "<File name=\"a\"></File>\r\n");
}

TEST_F(JobFileTest, TemporaryNameUntilCommitted) {
  const std::string folder = CreateUniqueFolder(root_.string(), "", "");
  ASSERT_EQ(folder, (root_ / "00000000").string());
  TJobFile job(folder);
  EXPECT_EQ(job.Id(), "00000000");
  ASSERT_TRUE(job.Create());
  ASSERT_TRUE(job.WriteHeader(kJobTypePrintPreview, 3, 2, std::nullopt));
  ASSERT_TRUE(job.WriteFile({folder + "/00000000", {}, "", {}, {}}));
  ASSERT_TRUE(job.Finish());
  EXPECT_TRUE(fs::exists(folder + ".TMP"));
  EXPECT_FALSE(fs::exists(folder + ".JOB"));
  ASSERT_TRUE(job.Commit(false));
  EXPECT_FALSE(fs::exists(folder + ".TMP"));
  const std::string text = ReadAll(folder + ".JOB");
  EXPECT_NE(text.find("<Job id=\"00000000\" type=\"PRINT_PREVIEW\">\r\n<Matrix columns=\"3\" rows=\"2\">"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 19), "</Files>\r\n</Root>\r\n");
}

// A job that could not make its temporary file discards nothing: a file left at that name (an
// earlier run's or a user's) and a link there, with its target, stay.
TEST_F(JobFileTest, ADiscardRemovesOnlyTheTemporaryItMade) {
  std::ofstream(root_ / "target") << "the user's";
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"a file left", [](const std::string& path) { std::ofstream(path) << "left"; }},
      {"a link", [&](const std::string& path) { fs::create_symlink(root_ / "target", path); }},
      {"a dangling link", [&](const std::string& path) { fs::create_symlink(root_ / "absent", path); }},
  };
  for (const Case& c : cases) {
    const std::string folder = (root_ / c.name).string();
    c.make(folder + ".TMP");
    TJobFile job(folder);
    EXPECT_FALSE(job.Create()) << c.name;
    job.Discard();
    EXPECT_TRUE(fs::exists(fs::symlink_status(folder + ".TMP"))) << c.name;
  }
  EXPECT_EQ(ReadAll(root_ / "a file left.TMP"), "left");
  EXPECT_EQ(ReadAll(root_ / "target"), "the user's");
  EXPECT_FALSE(fs::exists(root_ / "absent"));
}

TEST_F(JobFileTest, ExistingFilesDecideCreateAndCommit) {
  const std::string folder = (root_ / "00000001").string();
  fs::create_directory(folder);
  std::ofstream(folder + ".TMP") << "left";
  TJobFile blocked(folder);
  EXPECT_FALSE(blocked.Create());
  blocked.Discard();                             // as the writers do after a failed Create
  EXPECT_EQ(ReadAll(folder + ".TMP"), "left");  // neither truncated nor removed
  fs::remove(folder + ".TMP");
  // A link at the temporary's name, even to nothing, is never written through.
  const std::string elsewhere = (root_ / "elsewhere").string();
  fs::create_symlink(elsewhere, folder + ".TMP");
  TJobFile linked(folder);
  EXPECT_FALSE(linked.Create());
  linked.Discard();
  EXPECT_FALSE(fs::exists(elsewhere));
  EXPECT_TRUE(fs::is_symlink(folder + ".TMP"));
  fs::remove(folder + ".TMP");

  std::ofstream(folder + ".JOB") << "owned by the composer";
  TJobFile job(folder);
  ASSERT_TRUE(job.Create());
  ASSERT_TRUE(job.WriteHeader(kJobTypePrint, 1, 1, std::nullopt));
  ASSERT_TRUE(job.Finish());
  EXPECT_FALSE(job.Commit(false));
  EXPECT_EQ(ReadAll(folder + ".JOB"), "owned by the composer");
  EXPECT_TRUE(job.Commit(true));
  EXPECT_NE(ReadAll(folder + ".JOB"), "owned by the composer");

  TJobFile discarded((root_ / "00000002").string());
  ASSERT_TRUE(discarded.Create());
  discarded.Discard();
  EXPECT_FALSE(fs::exists(discarded.TemporaryPath()));
}

// Something put at the temporary's name after Create (a link to a user's file, a hard link to
// one, another file) gets none of the job: the lines go to the file Create made, wherever it was
// moved, and Commit refuses to give the job file's name to what is at the temporary's name, so
// the job fails cleanly; Discard leaves what it did not make.
TEST_F(JobFileTest, WritesReachOnlyTheFileCreateMade) {
  const std::string users = (root_ / "users").string();
  struct Case {
    const char* name;
    std::function<void(const std::string&)> plant;
  } cases[] = {
      {"a link", [&](const std::string& path) { fs::create_symlink(users, path); }},
      {"a hard link", [&](const std::string& path) { fs::create_hard_link(users, path); }},
      {"another file", [](const std::string& path) { std::ofstream(path) << "another"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(users) << "the user's";
    const std::string folder = (root_ / "00000001").string(), aside = (root_ / "aside").string();
    TJobFile job(folder);
    ASSERT_TRUE(job.Create());
    ASSERT_TRUE(job.WriteHeader(kJobTypePrint, 1, 1, std::nullopt));
    fs::rename(job.TemporaryPath(), aside);
    c.plant(job.TemporaryPath());
    EXPECT_TRUE(job.WriteFile({folder + "/00000000", {}, "", {}, {}}));
    EXPECT_TRUE(job.Finish());
    EXPECT_FALSE(job.Commit(false));
    EXPECT_FALSE(job.Commit(true));
    job.Discard();
    EXPECT_FALSE(fs::exists(fs::symlink_status(job.JobPath())));
    EXPECT_TRUE(fs::exists(fs::symlink_status(job.TemporaryPath())));
    EXPECT_EQ(ReadAll(users), "the user's");
    EXPECT_EQ(ReadAll(aside), JobHeader("00000001", kJobTypePrint, 1, 1, std::nullopt) +
                                  JobFileLine({folder + "/00000000", {}, "", {}, {}}) + JobFooter());
    fs::remove(job.TemporaryPath());
    fs::remove(aside);
  }
}
