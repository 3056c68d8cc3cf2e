// PrintManager.exe over a job of six secondary-capture images in a 3 x 2 matrix: one PDF page
// whose pictures equal the images scaled (pdftoppm and check_pdf.py); the job is removed; a
// second start while one runs ends at once, also while the running one stops; failures are
// logged. The outside programs' reading of what the workstation writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "outside/composer/ComposerPages.h"
#include "outside/printjobs/PrintJob.h"
#include "outside/printmanager/PageComposer.h"
#include "platform/process/Process.h"
#include "print/jobs/JobFile.h"
#include "print/jobs/PrintFolders.h"
#include "print/overlay/ScreenInfoHandler.h"
#include "print/overlay/tests/ScreenInfoBlock.h"
#include "print/state/PresentationStateFiles.h"

namespace fs = std::filesystem;

namespace {

const std::string kProgram = VISTREL_OUT_DIR "/PrintManager.exe";

bool Eventually(const std::function<bool()>& done, int ms = 60000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

class PrintManager : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("printmanager-" + std::to_string(platform::CurrentProcessId()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "print");
    // The program's own settings: PDF files into the test's folder, a short idle time.
    ini_ = fs::path(kProgram).parent_path() / "PrintManager.ini";
    std::ofstream(ini_) << "[PRINT MANAGER]\nOutputDIR=" << (root_ / "pdf").string() << "\nIdleSeconds=3\nLogFile="
                        << (root_ / "pm.log").string() << "\n";
  }
  void TearDown() override {
    fs::remove(ini_);
    fs::remove_all(root_);
  }
  // A job of `count` images in the matrix, written as the workstation writes it.
  std::string WriteJob(const std::string& id, int count, int columns, int rows) {
    MakeImages(id, count);
    return CommitJob(id, count, columns, rows);
  }
  void MakeImages(const std::string& id, int count) {
    const std::string command = "/usr/bin/python3 " PRINTMANAGER_TEST_DIR "/make_sc_images.py " +
                                (root_ / "print" / id).string() + " " + std::to_string(count);
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
  // The job file of images made before: under its temporary name, then its final one.
  std::string CommitJob(const std::string& id, int count, int columns, int rows) {
    const fs::path folder = root_ / "print" / id;
    vistrel::print::TJobFile job(folder.string());
    EXPECT_TRUE(job.Create());
    job.WriteHeader(vistrel::print::kJobTypePrint, columns, rows, std::nullopt);
    for (int i = 0; i < count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "%08X", i);
      job.WriteFile({(folder / name).string(), {}, "", {}, {}});
    }
    EXPECT_TRUE(job.Finish());
    EXPECT_TRUE(job.Commit(false));
    return job.JobPath();
  }
  void WriteSettings(const std::string& lines) {
    std::ofstream(ini_) << "[PRINT MANAGER]\n" << lines << "LogFile=" << (root_ / "pm.log").string() << "\n";
  }
  std::vector<std::string> LogLines() const {
    std::ifstream log(root_ / "pm.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    return lines;
  }
  std::string Start(const std::string& job) const { return "\"" + kProgram + "\" \"" + job + "\" -1 end"; }
  fs::path root_, ini_;
};

}  // namespace

TEST(PrintManagerLayout, ImagesTakeTheirCellsOrTheNextFreeOne) {
  outside_print::TPrintJob job;
  job.Columns = 2, job.Rows = 2;
  for (int i = 0; i < 6; ++i) job.Images.push_back({"f" + std::to_string(i), "", {}, {}});
  job.Images[2].Row = 0, job.Images[2].Column = 0;
  job.Images[3].Row = 5, job.Images[3].Column = 0;  // outside the matrix: placed in order
  const auto placed = outside_print::PlaceImages(job);
  ASSERT_EQ(placed.size(), 6u);
  EXPECT_EQ(placed[0].Image, 2u);
  EXPECT_EQ(placed[1].Image, 0u);
  EXPECT_EQ(placed[4].Page, 1);
  const auto rect = outside_print::PictureRect(300, 200, 3, 2, 1, 2, 60, 40);
  EXPECT_EQ(rect.Width, 96);
  EXPECT_EQ(rect.Height, 64);
  EXPECT_EQ(rect.X, 200 + (100 - 96) / 2);
}

TEST_F(PrintManager, SixImagesInAThreeByTwoMatrixMakeOnePdfPage) {
  const std::string job = WriteJob("00000000", 6, 3, 2);
  // The same pictures again (the script is deterministic): the job's own go with the job.
  ASSERT_EQ(std::system(("/usr/bin/python3 " PRINTMANAGER_TEST_DIR "/make_sc_images.py " + (root_ / "pictures").string() +
                         " 6")
                            .c_str()),
            0);
  auto process = platform::Process::Start("\"" + kProgram + "\" \"" + job + "\" -1 end", {});
  ASSERT_NE(process, nullptr);
  const fs::path pdf = root_ / "pdf" / "00000000.pdf";
  ASSERT_TRUE(Eventually([&] { return fs::exists(pdf); }));
  EXPECT_EQ(std::system(("/usr/bin/python3 " PRINTMANAGER_TEST_DIR "/check_pdf.py '" + pdf.string() + "' '" +
                         (root_ / "pictures").string() + "' 3 2")
                            .c_str()),
            0);
  // The finished job is removed with its folder, and the program ends when no job follows.
  ASSERT_TRUE(Eventually([&] { return !fs::exists(job); }));
  EXPECT_FALSE(fs::exists(root_ / "print" / "00000000"));
  ASSERT_TRUE(Eventually([&] { return process->ExitCode() != platform::kStillActive; }));
  EXPECT_EQ(process->ExitCode(), 0u);
}

TEST_F(PrintManager, ASecondStartWhileOneRunsEndsAtOnceAndTheFirstTakesTheNewJob) {
  const std::string first = WriteJob("00000000", 2, 2, 1);
  auto running = platform::Process::Start("\"" + kProgram + "\" \"" + first + "\" -1 end", {});
  ASSERT_NE(running, nullptr);
  ASSERT_TRUE(Eventually([&] { return fs::exists(root_ / "pdf" / "00000000.pdf"); }));
  const std::string second = WriteJob("00000001", 3, 3, 1);
  auto again = platform::Process::Start("\"" + kProgram + "\" \"" + second + "\" -1 end", {});
  ASSERT_NE(again, nullptr);
  ASSERT_TRUE(Eventually([&] { return again->ExitCode() != platform::kStillActive; }, 10000));
  EXPECT_EQ(running->ExitCode(), platform::kStillActive);
  // The running one finds the new job by itself.
  EXPECT_TRUE(Eventually([&] { return fs::exists(root_ / "pdf" / "00000001.pdf"); }));
  EXPECT_TRUE(Eventually([&] { return running->ExitCode() != platform::kStillActive; }));
}

TEST_F(PrintManager, AJobWithAMissingImageIsLoggedAndRemoved) {
  const std::string job = WriteJob("00000000", 2, 2, 1);
  fs::remove(root_ / "print" / "00000000" / "00000001");
  auto process = platform::Process::Start("\"" + kProgram + "\" \"" + job + "\" -1 end", {});
  ASSERT_NE(process, nullptr);
  ASSERT_TRUE(Eventually([&] { return process->ExitCode() != platform::kStillActive; }));
  EXPECT_FALSE(fs::exists(job));
  EXPECT_FALSE(fs::exists(root_ / "pdf" / "00000000.pdf"));
  EXPECT_FALSE(fs::exists(root_ / "pdf" / "00000000.pdf.part"));
  std::ifstream log(root_ / "pm.log");
  std::string line;
  std::getline(log, line);
  EXPECT_NE(line.find("00000000.JOB: "), std::string::npos) << line;
}

// A job written while the running manager prints its last job, with a start of its own as the
// workstation makes one: that start meets the running manager holding the single-instance event
// and ends at once; the running one, about to stop (no idle time), gives the event up and looks
// once more, so it prints the job, once.
TEST_F(PrintManager, AJobThatAStartLeftToAStoppingManagerIsPrinted) {
  WriteSettings("OutputDIR=" + (root_ / "pdf").string() + "\nIdleSeconds=0\n");
  // A long job: one picture on 400 pages, so that the second start happens while it prints.
  MakeImages("00000000", 1);
  vistrel::print::TJobFile longJob((root_ / "print" / "00000000").string());
  ASSERT_TRUE(longJob.Create());
  ASSERT_TRUE(longJob.WriteHeader(vistrel::print::kJobTypePrint, 1, 1, std::nullopt));
  const std::string picture = (root_ / "print" / "00000000" / "00000000").string();
  for (int i = 0; i < 400; ++i) longJob.WriteFile({picture, {}, "", {}, {}});
  ASSERT_TRUE(longJob.Finish());
  ASSERT_TRUE(longJob.Commit(false));
  MakeImages("00000001", 2);

  auto running = platform::Process::Start(Start(longJob.JobPath()), {});
  ASSERT_NE(running, nullptr);
  ASSERT_TRUE(Eventually([&] { return fs::exists(root_ / "pdf" / "00000000.pdf.part"); }));
  const std::string late = CommitJob("00000001", 2, 2, 1);
  auto again = platform::Process::Start(Start(late), {});
  ASSERT_NE(again, nullptr);
  ASSERT_TRUE(Eventually([&] { return again->ExitCode() != platform::kStillActive; }));
  EXPECT_EQ(running->ExitCode(), platform::kStillActive) << "the long job ended before the second start looked";
  ASSERT_TRUE(Eventually([&] { return running->ExitCode() != platform::kStillActive; }));
  for (const char* id : {"00000000", "00000001"}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(fs::exists(root_ / "pdf" / (std::string(id) + ".pdf")));
    EXPECT_FALSE(fs::exists(root_ / "print" / (std::string(id) + ".JOB")));
  }
  const std::vector<std::string> lines = LogLines();
  EXPECT_EQ(lines.size(), 2u);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [&](const std::string& line) { return line.rfind(late + ": printed to ", 0) == 0; }),
            1);
}

// A PDF that cannot be finished is said in the log and leaves no partial file; the job goes.
TEST_F(PrintManager, APdfThatCannotBeFinishedIsLoggedAndLeavesNoPart) {
  const struct {
    const char* what;
    std::function<void(const fs::path& output)> block;
    const char* logged;
  } cases[] = {
      {"a folder holds the PDF's name",
       [](const fs::path& output) {
         fs::create_directories(output / "00000000.pdf" / "inside");
       },
       ".pdf.part cannot be renamed to "},
      {"a file stands where the output folder goes",
       [](const fs::path& output) {
         fs::create_directories(output.parent_path());
         std::ofstream(output) << "in the way";
       },
       ": the folder "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path output = root_ / "blocked" / "pdf";
    fs::remove_all(root_ / "blocked");
    fs::remove(root_ / "pm.log");
    c.block(output);
    WriteSettings("OutputDIR=" + output.string() + "\nIdleSeconds=0\n");
    const std::string job = WriteJob("00000000", 1, 1, 1);
    auto process = platform::Process::Start(Start(job), {});
    ASSERT_NE(process, nullptr);
    ASSERT_TRUE(Eventually([&] { return process->ExitCode() != platform::kStillActive; }));
    EXPECT_EQ(process->ExitCode(), 0u);
    EXPECT_FALSE(fs::exists(job));
    EXPECT_FALSE(fs::exists(output / "00000000.pdf.part"));
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(job + ": ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
  }
}

// The readers of the outside programs take the values as the workstation escapes them.
TEST(PrintJobReading, AttributeValuesAreUnescaped) {
  const struct {
    std::string written, read;
  } cases[] = {
      {"a&amp;b&lt;c&gt;d&quot;e&apos;f", "a&b<c>d\"e'f"},
      {"1&#9;2&#10;3&#13;4", "1\t2\n3\r4"},
      {"&#xe9;&#233;&#x1F600;", "\xC3\xA9\xC3\xA9\xF0\x9F\x98\x80"},
      {"&amp;#10;", "&#10;"},  // decoded once only
      {"&#0; &#xD800; &#x110000; &#; &#x; &#1a; &unknown; & alone",  // kept as they stand
       "&#0; &#xD800; &#x110000; &#; &#x; &#1a; &unknown; & alone"},
  };
  for (const auto& c : cases) EXPECT_EQ(outside_print::UnescapeXml(c.written), c.read) << c.written;
}

// The composer reads the corner notes of a presentation state as they were written, also notes
// with line breaks, tabs, reserved characters and characters XML cannot carry (then U+FFFD).
TEST_F(PrintManager, ComposerReadsTheNotesThePresentationStateHolds) {
  const print_test::Bytes block = print_test::ScreenInfoBlock(
      {print_test::LayoutBlock({{u"Doe^John", u"two\nlines", u"a\tb & <c>"}, {u"1/2"}, {}, {u"bell\a"}}, u"Main"),
       print_test::LayoutBlock({{u"second layout"}, {}, {}, {}}, u"Other")},
      {u"A", u"R", u"L", u"P"}, u"");
  ORN_image::TanScreenInfoHandler texts;
  ASSERT_TRUE(texts.Load(block.data(), block.size()));
  const std::string base = (root_ / "state").string();
  ASSERT_TRUE(vistrel::print::WritePresentationStateFiles(true, {}, texts, base, nullptr));
  std::vector<std::string> corners[4];
  outside_print::ReadStateNotes(base + ".xml", corners);
  EXPECT_EQ(corners[0], (std::vector<std::string>{"Doe^John", "two\nlines", "a\tb & <c>"}));
  EXPECT_EQ(corners[1], std::vector<std::string>{"1/2"});
  EXPECT_TRUE(corners[2].empty());
  EXPECT_EQ(corners[3], std::vector<std::string>{"bell\xEF\xBF\xBD"});
}
