// Snapsheaf.exe on jobs of the bundled sample's real images: one picture per image whose
// pixels match a pydicom rendering under the same window, the job's size and overlay, a
// patient name full of markup characters, and clear errors for broken job documents.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "derived/export/ExportExit.h"
#include "derived/export/ExportJob.h"
#include "engine/TextDrawing.h"
#include "outside/snapsheaf/JobDocumentReader.h"
#include "outside/snapsheaf/JobExport.h"
#include "platform/com/Library.h"
#include "platform/windows/Application.h"
#include "tests/tools/Eventually.h"
#include "tests/tools/ReadAll.h"

namespace fs = std::filesystem;

namespace {

const std::string kSample = platform::ProgramFolder() + "SAMPLE/";

ORN_xml::TanJobStackInfo StackOf(const std::vector<std::string>& files, int rows, int columns) {
  ORN_xml::TanJobStackInfo stack;
  stack.guid = "6f1c2d3e-0000-4000-8000-000000000001";
  stack.rows = rows, stack.columns = columns;
  for (const auto& f : files) stack.frame_file_ids.push_back(kSample + f), stack.frame_indexes.push_back("0");
  return stack;
}

// The sample's phantom CT (three 64 x 64 slices), the real CT (128 x 128, no window: the full
// range) and the real MR (64 x 64 with its window), each at its own size.
ORN_xml::TanJobInfo SampleJob(const fs::path& folder) {
  ORN_xml::TanJobInfo job;
  job.location_path = folder.wstring();
  job.jpeg = true;
  job.quality = 100;
  ORN_xml::TanJobSeriesInfo phantom{"1.2.3.1", "1", "", "", {}};
  phantom.stacks.push_back(StackOf({"PHANTOM/CT/IM0001", "PHANTOM/CT/IM0002", "PHANTOM/CT/IM0003"}, 64, 64));
  ORN_xml::TanJobSeriesInfo ct{"1.2.3.2", "2", "", "", {StackOf({"CT1/CT/IM0001"}, 128, 128)}};
  ORN_xml::TanJobSeriesInfo mr{"1.2.3.3", "3", "", "", {StackOf({"MR1/MR/IM0001"}, 64, 64)}};
  ORN_xml::TanJobStudyInfo study{L"ACC&1", L"S<1>", "CT,MR", "20261212", "101010", {phantom, ct, mr}};
  job.patients.push_back({L"O'Brien & <Sons>", L"ID\"1\"", "M", {study}});
  return job;
}

int RunShell(const std::string& command) {
  const int status = std::system(command.c_str());
  // The shell's wait status: the exit code in the second byte, a signal in the low bits.
  return (status & 0x7f) == 0 ? (status >> 8) & 0xff : -1;
}

std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// Bounded: a run that waits on something is ended after a minute (exit code 124).
int RunSnapsheaf(const fs::path& document, const fs::path& errors) {
  return RunShell("timeout -s KILL " + std::to_string(vistrel_tests::kWaitBoundMs / 1000) + " " + Quoted(platform::ProgramFolder() + "Snapsheaf.exe") + " " + Quoted(document) +
                  " 2>" + Quoted(errors));
}

using vistrel_tests::ReadAll;

std::set<std::string> FilesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

class SnapsheafTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("snapsheaf_test_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    ASSERT_TRUE(fs::exists(kSample + "MR1/MR/IM0001")) << "the bundled sample is not built";
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_F(SnapsheafTest, OnePicturePerImageMatchingPydicomUnderTheSameWindow) {
  struct Case {
    bool jpeg, colour;
    const char* extension;
  };
  for (const Case c : {Case{true, false, ".jpg"}, Case{true, true, ".jpg"}, Case{false, true, ".bmp"}}) {
    SCOPED_TRACE(std::string(c.extension) + (c.colour ? " colour" : " grey"));
    const fs::path target = folder_ / (std::string("out") + c.extension + (c.colour ? "c" : "g"));
    fs::create_directories(target);
    ORN_xml::TanJobInfo job = SampleJob(target);
    job.jpeg = c.jpeg;
    job.color = c.colour;
    const fs::path document = target / "JobDocument.xml";
    ASSERT_TRUE(ORN_xml::WriteExportJobDocument(job, document.wstring()));
    EXPECT_EQ(RunShell("xmllint --noout " + Quoted(document)), 0);
    ASSERT_EQ(RunSnapsheaf(document, folder_ / "errors.txt"), 0) << ReadAll(folder_ / "errors.txt");

    const std::vector<std::pair<std::string, std::string>> expected = {
        {"1_001_0001", "PHANTOM/CT/IM0001"}, {"1_001_0002", "PHANTOM/CT/IM0002"}, {"1_001_0003", "PHANTOM/CT/IM0003"},
        {"2_002_0001", "CT1/CT/IM0001"},     {"3_003_0001", "MR1/MR/IM0001"}};
    std::set<std::string> names = {"JobDocument.xml"};
    std::ostringstream list;
    list << "[";
    for (const auto& [name, dicom] : expected) {
      names.insert(name + c.extension);
      list << (list.tellp() > 1 ? "," : "") << "{\"picture\":\"" << (target / (name + c.extension)).string()
           << "\",\"dicom\":\"" << kSample + dicom << "\",\"frame\":0}";
    }
    list << "]";
    EXPECT_EQ(FilesIn(target), names);
    std::ofstream(folder_ / "list.json") << list.str();
    EXPECT_EQ(RunShell("/usr/bin/python3 " SNAPSHEAF_TEST_DIR "/check_pictures.py " + Quoted(folder_ / "list.json")), 0);
  }
}

// The document tells no window and no band: the program finds the window in the images (their
// first window, else the full range) and draws no band. Attributes of another document (a
// window on a stack, a band on the pictures) are not read.
TEST_F(SnapsheafTest, TheWindowComesFromTheImagesNotFromTheDocument) {
  ORN_xml::TanJobInfo job = SampleJob(folder_);
  const fs::path document = folder_ / "JobDocument.xml";
  ASSERT_TRUE(ORN_xml::WriteExportJobDocument(job, document.wstring()));
  std::string text = ReadAll(document);
  EXPECT_EQ(text.find("window_"), std::string::npos);
  EXPECT_EQ(text.find("band"), std::string::npos);
  const std::string image = "view_info=\"False\"";
  ASSERT_NE(text.find(image), std::string::npos);
  text.insert(text.find(image) + image.size(), " band=\"This image is not for diagnostic purposes\"");
  const size_t stack = text.find("<Stack ", text.find("<Stack ") + 1);  // the second series' stack
  ASSERT_NE(stack, std::string::npos);
  text.insert(text.find('>', stack), " window_center=\"-600\" window_width=\"1500\"");
  std::ofstream(document, std::ios::trunc) << text;
  ASSERT_EQ(RunSnapsheaf(document, folder_ / "errors.txt"), 0) << ReadAll(folder_ / "errors.txt");
  std::ofstream(folder_ / "list.json")
      << "[{\"picture\":\"" << (folder_ / "2_002_0001.jpg").string() << "\",\"dicom\":\"" << kSample
      << "CT1/CT/IM0001\"},"
      << "{\"picture\":\"" << (folder_ / "3_003_0001.jpg").string() << "\",\"dicom\":\"" << kSample
      << "MR1/MR/IM0001\"}]";
  EXPECT_EQ(RunShell("/usr/bin/python3 " SNAPSHEAF_TEST_DIR "/check_pictures.py " + Quoted(folder_ / "list.json")), 0);
}

TEST_F(SnapsheafTest, PicturesTakeTheJobsSizeAndTheOverlayWhenAsked) {
  // The overlay's texts are drawn in the platform's font, as in Snapsheaf.exe: an off-screen
  // application while the pictures are made.
  int argc = 1;
  char name[] = "test_snapsheaf";
  char* argv[] = {name, nullptr};
  platform::Application application(argc, argv, platform::Application::OffscreenText{});
  ORN_xml::TanJobInfo job = SampleJob(folder_);
  job.patients[0].studies[0].series.resize(1);
  auto& stack = job.patients[0].studies[0].series[0].stacks[0];
  stack.rows = 200, stack.columns = 300;
  stack.frame_file_ids.resize(1), stack.frame_indexes.resize(1);
  job.jpeg = false;
  std::ostringstream log;
  ASSERT_EQ(snapsheaf::ExportJobPictures(job, log).Written, 1) << log.str();
  fs::rename(folder_ / "1_001_0001.bmp", folder_ / "plain.bmp");
  job.view_info = true;
  ASSERT_EQ(snapsheaf::ExportJobPictures(job, log).Written, 1) << log.str();
  // The 64 x 64 image fitted into 300 x 200 (black bars left and right); the overlay's texts
  // in the black corners only with view_info.
  const std::string check =
      "/usr/bin/python3 -c \"import sys; from PIL import Image; import numpy as np; "
      "a=np.asarray(Image.open(sys.argv[1]).convert('L')); b=np.asarray(Image.open(sys.argv[2]).convert('L')); "
      "assert a.shape==(200,300) and b.shape==(200,300), a.shape; "
      "assert a[:, :40].max()==0 and a[:, -40:].max()==0, 'bars'; "
      "assert b[:20, :40].max()>200 and b[:20, -60:].max()>200, 'overlay texts'; "
      "assert (a[:, 60:240]==b[:, 60:240]).mean()>0.95, 'image'\" ";
  EXPECT_EQ(RunShell(check + Quoted(folder_ / "plain.bmp") + " " + Quoted(folder_ / "1_001_0001.bmp")), 0);
}

TEST(SnapsheafOverlay, ThePatientIsCutBeforeItRunsIntoTheImageNumber) {
  // The name keeps as many characters as fit between the margins (4 pixels each) and a
  // blank's gap before "IM 1/3", whatever the font measures: all of it on a wide picture,
  // nothing on a narrow one.
  const std::string name = "SAMPLE^PHANTOM", number = "IM 1/3";
  for (const int width : {300, 120, 80, 64, 40}) {
    SCOPED_TRACE(width);
    const std::string text = snapsheaf::FittedTopLeft(name, number, width);
    const int room = width - 8 - ORN_engine::TextLineWidth(number) - ORN_engine::TextLineWidth(" ");
    EXPECT_EQ(name.compare(0, text.size(), text), 0) << text;
    EXPECT_LE(ORN_engine::TextLineWidth(text), std::max(room, 0));
    if (text.size() < name.size()) {
      EXPECT_GT(ORN_engine::TextLineWidth(name.substr(0, text.size() + 1)), room) << text;
    }
  }
  EXPECT_EQ(snapsheaf::FittedTopLeft(name, number, 300), name);
  EXPECT_EQ(snapsheaf::FittedTopLeft(name, number, 40), "");
}

TEST_F(SnapsheafTest, AnImageThatCannotBeReadIsNamedAndTheOthersAreWritten) {
  ORN_xml::TanJobInfo job = SampleJob(folder_);
  auto& stack = job.patients[0].studies[0].series[0].stacks[0];
  stack.frame_file_ids[1] = (folder_ / "missing.dcm").string();
  const fs::path document = folder_ / "JobDocument.xml";
  ASSERT_TRUE(ORN_xml::WriteExportJobDocument(job, document.wstring()));
  EXPECT_EQ(RunSnapsheaf(document, folder_ / "errors.txt"), 1);
  EXPECT_NE(ReadAll(folder_ / "errors.txt").find("missing.dcm"), std::string::npos) << ReadAll(folder_ / "errors.txt");
  EXPECT_TRUE(fs::exists(folder_ / "1_001_0001.jpg"));
  EXPECT_FALSE(fs::exists(folder_ / "1_001_0002.jpg"));
  EXPECT_TRUE(fs::exists(folder_ / "3_003_0001.jpg"));
}

// A picture that cannot be written (the file-size limit of one block standing in for a full
// disk) is named with the failing write's own reason, never with the system's text of success.
// The errors go through a pipe, which the limit does not cut.
TEST_F(SnapsheafTest, AFailedWriteIsNamedWithItsReason) {
  ORN_xml::TanJobInfo job = SampleJob(folder_);
  const fs::path document = folder_ / "JobDocument.xml";
  ASSERT_TRUE(ORN_xml::WriteExportJobDocument(job, document.wstring()));
  const fs::path errors = folder_ / "errors.txt";
  EXPECT_EQ(RunShell("(ulimit -f 1 && exec timeout -s KILL 600 " + Quoted(platform::ProgramFolder() + "Snapsheaf.exe") +
                     " " + Quoted(document) + ") 2>&1 | cat >" + Quoted(errors)),
            0);  // the pipe's status: cat's
  const std::string text = ReadAll(errors);
  EXPECT_NE(text.find("1_001_0001.jpg not written: cannot write"), std::string::npos) << text;
  EXPECT_NE(text.find(": File too large"), std::string::npos) << text;
  EXPECT_EQ(text.find("completed successfully"), std::string::npos) << text;
  EXPECT_NE(text.find("0 pictures written, 5 failed."), std::string::npos) << text;
  EXPECT_EQ(FilesIn(folder_), (std::set<std::string>{"JobDocument.xml", "errors.txt"}));
}

// A FIFO (or a folder) where the job names an image, a presentation state or the job document
// itself is refused at once with a line that says so: nothing waits for a writer that never
// comes, and every other picture is written.
TEST_F(SnapsheafTest, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
  const fs::path fifo = folder_ / "pipe.dcm", state = folder_ / "pipe.pr", subfolder = folder_ / "folder.dcm";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(state.c_str(), 0600), 0);
  fs::create_directories(subfolder);
  ORN_xml::TanJobInfo job = SampleJob(folder_);
  auto& stack = job.patients[0].studies[0].series[0].stacks[0];
  stack.frame_file_ids[1] = fifo.string();
  stack.frame_file_ids[2] = subfolder.string();
  stack.presentation_state_file_ids.push_back(state.string());
  const fs::path document = folder_ / "JobDocument.xml";
  ASSERT_TRUE(ORN_xml::WriteExportJobDocument(job, document.wstring()));
  EXPECT_EQ(RunSnapsheaf(document, folder_ / "errors.txt"), 1) << ReadAll(folder_ / "errors.txt");
  const std::string errors = ReadAll(folder_ / "errors.txt");
  for (const std::string& line : {"Image " + fifo.string() + " (frame 0) not exported: it is no regular file",
                                 "Presentation state " + state.string() + " left out: it is no regular file",
                                 "Image " + subfolder.string() + " (frame 0) not exported: it is a folder"})
    EXPECT_NE(errors.find(line), std::string::npos) << line << "\n" << errors;
  EXPECT_TRUE(fs::exists(folder_ / "1_001_0001.jpg"));
  EXPECT_TRUE(fs::exists(folder_ / "3_003_0001.jpg"));

  // The job document itself a FIFO: refused as a broken document.
  const fs::path pipeDocument = folder_ / "PipeDocument.xml";
  ASSERT_EQ(::mkfifo(pipeDocument.c_str(), 0600), 0);
  EXPECT_EQ(RunSnapsheaf(pipeDocument, folder_ / "errors.txt"), 2);
  EXPECT_NE(ReadAll(folder_ / "errors.txt").find("is no regular file"), std::string::npos) << ReadAll(folder_ / "errors.txt");
}

TEST_F(SnapsheafTest, ReadsBackTheDocumentOfAJob) {
  const ORN_xml::TanJobInfo job = SampleJob(folder_);
  const fs::path document = folder_ / "JobDocument.xml";
  ASSERT_TRUE(ORN_xml::WriteExportJobDocument(job, document.wstring()));
  ORN_xml::TanJobInfo read;
  std::string error;
  ASSERT_TRUE(snapsheaf::ReadJobDocument(document.string(), read, error)) << error;
  EXPECT_EQ(read.location_path, job.location_path);
  EXPECT_TRUE(read.jpeg);
  EXPECT_EQ(read.quality, 100);
  ASSERT_EQ(read.patients.size(), 1u);
  EXPECT_EQ(read.patients[0].name, L"O'Brien & <Sons>");
  EXPECT_EQ(read.patients[0].id, L"ID\"1\"");
  EXPECT_EQ(read.patients[0].studies[0].id, L"S<1>");
  ASSERT_EQ(read.patients[0].studies[0].series.size(), 3u);
  EXPECT_EQ(read.patients[0].studies[0].series[0].stacks[0].frame_file_ids,
            job.patients[0].studies[0].series[0].stacks[0].frame_file_ids);
  EXPECT_EQ(read.patients[0].studies[0].series[1].stacks[0].columns, 128);
}

TEST_F(SnapsheafTest, ABrokenJobDocumentIsAClearErrorAndWritesNothing) {
  const std::string good = ORN_xml::ExportJobDocumentText(SampleJob(folder_));
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  struct Case {
    const char* name;
    std::string text;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"empty", "", "not well-formed XML"},
      {"cut short", good.substr(0, good.size() / 2), "not well-formed XML"},
      {"raw ampersand", replaced("O&apos;Brien &amp;", "O'Brien &"), "not well-formed XML"},
      {"another program's job", replaced("vistrel_bmp_jpej_export", "other"), "no export job of this system"},
      {"no folder", replaced("<Location path=", "<Place path="), "no target folder"},
      {"quality 0", replaced("quality=\"100\"", "quality=\"0\""), "quality outside 1 to 100"},
      {"unknown format", replaced("format=\"JPEG\"", "format=\"GIF\""), "unknown picture format"},
      {"size no number", replaced("rows=\"64\"", "rows=\"6x4\""), "picture size"},
      {"huge size", replaced("rows=\"64\"", "rows=\"99999999\""), "picture size"},
      {"frame index no number", replaced("index=\"0\"", "index=\"-1\""), "frame index"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path document = folder_ / "JobDocument.xml";
    std::ofstream(document, std::ios::binary | std::ios::trunc) << c.text;
    ORN_xml::TanJobInfo job;
    std::string error;
    EXPECT_FALSE(snapsheaf::ReadJobDocument(document.string(), job, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(RunSnapsheaf(document, folder_ / "errors.txt"), 2);
    EXPECT_NE(ReadAll(folder_ / "errors.txt").find(c.reason), std::string::npos);
    EXPECT_EQ(FilesIn(folder_), (std::set<std::string>{"JobDocument.xml", "errors.txt"}));
  }
  std::string error;
  ORN_xml::TanJobInfo job;
  EXPECT_FALSE(snapsheaf::ReadJobDocument((folder_ / "none.xml").string(), job, error));
  EXPECT_NE(error.find("cannot be opened"), std::string::npos);
  EXPECT_EQ(RunSnapsheaf(folder_ / "none.xml", folder_ / "errors.txt"), 2);
}

// The workstation hears how a run ended only through the exit code: each end keeps its number,
// and the program's last line on standard error names it in that end's words.
TEST_F(SnapsheafTest, EachEndKeepsItsCodeAndItsText) {
  struct Case {
    const char* name;
    ORN_xml::TExportExit end;
    int code;  // as the workstation reads it
  };
  const std::vector<Case> cases = {
      {"every picture", ORN_xml::TExportExit::AllWritten, 0},
      {"an image missing", ORN_xml::TExportExit::SomeNotWritten, 1},
      {"no job document", ORN_xml::TExportExit::JobUnreadable, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ORN_xml::TanJobInfo job = SampleJob(folder_);
    if (c.end == ORN_xml::TExportExit::SomeNotWritten)
      job.patients[0].studies[0].series[0].stacks[0].frame_file_ids[1] = (folder_ / "missing.dcm").string();
    const fs::path document = folder_ / "JobDocument.xml";
    ASSERT_TRUE(ORN_xml::WriteExportJobDocument(job, document.wstring()));
    const fs::path errors = folder_ / "errors.txt";
    const int code = RunSnapsheaf(c.end == ORN_xml::TExportExit::JobUnreadable ? folder_ / "none.xml" : document, errors);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(uint32_t(c.end), uint32_t(c.code));
    const std::string text = ORN_xml::ExportExitText(uint32_t(code));
    EXPECT_TRUE(ReadAll(errors).ends_with("Snapsheaf: " + text + "\n")) << ReadAll(errors);
  }
}

}  // namespace
