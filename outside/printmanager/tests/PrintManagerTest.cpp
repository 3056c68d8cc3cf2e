// PrintManager.exe over a job of six secondary-capture images in a 3 x 2 matrix: one PDF page
// whose pictures equal the images scaled (pdftoppm and check_pdf.py); the job is removed; a
// second start while one runs ends at once, also while the running one stops, and a start for
// another print folder prints beside it; failures are logged. The outside programs' reading of what the workstation writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "outside/composer/ComposerPages.h"
#include "outside/printjobs/PrintJob.h"
#include "outside/printmanager/PageComposer.h"
#include "outside/printmanager/PdfNames.h"
#include "platform/files/WriterJournal.h"
#include "platform/process/Process.h"
#include "print/jobs/JobFile.h"
#include "print/jobs/PrintFolders.h"
#include "print/overlay/ScreenInfoHandler.h"
#include "print/overlay/tests/ScreenInfoBlock.h"
#include "print/state/PresentationStateFiles.h"
#include "tests/tools/Eventually.h"
#include "tests/tools/KillPoints.h"
#include "tests/tools/ReadAll.h"

namespace fs = std::filesystem;

namespace {

const std::string kProgram = VISTREL_OUT_DIR "/PrintManager.exe";

using vistrel_tests::Eventually;
using vistrel_tests::ReadAll;

class PrintManager : public ::testing::Test {
 protected:
  // Declared first: the writers' journals of the whole test are its own.
  vistrel_tests::OwnWriterJournals journals_;

  void SetUp() override {
    root_ = fs::temp_directory_path() / ("printmanager-" + std::to_string(platform::CurrentProcessId()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "print");
    // The print manager's single-instance mark is the test's own: a manager started by another
    // test (or a user's) must not take this test's jobs, nor this test's its own.
    fs::create_directories(root_ / "named");
    fs::permissions(root_ / "named", fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("VISTREL_NAMED_FOLDER", (root_ / "named").c_str(), 1);
    // The program's own settings: PDF files into the test's folder, a short idle time.
    ini_ = fs::path(kProgram).parent_path() / "PrintManager.ini";
    std::ofstream(ini_) << "[PRINT MANAGER]\nOutputDIR=" << (root_ / "pdf").string() << "\nIdleSeconds=3\nLogFile="
                        << (root_ / "pm.log").string() << "\n";
  }
  void TearDown() override {
    fs::remove(ini_);
    fs::remove_all(root_);
  }
  // A job of `count` images in the matrix, written as the workstation writes it into the print
  // folder `print` below the test's folder.
  std::string WriteJob(const std::string& id, int count, int columns, int rows, const std::string& print = "print") {
    MakeImages(id, count, print);
    return CommitJob(id, count, columns, rows, print);
  }
  void MakeImages(const std::string& id, int count, const std::string& print = "print") {
    const std::string command = "/usr/bin/python3 " PRINTMANAGER_TEST_DIR "/make_sc_images.py " +
                                (root_ / print / id).string() + " " + std::to_string(count);
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
  // The job file of images made before: under its temporary name, then its final one.
  std::string CommitJob(const std::string& id, int count, int columns, int rows, const std::string& print = "print") {
    const fs::path folder = root_ / print / id;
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
  // Runs the print manager on the job to its end (with the settings' IdleSeconds=0), the shell
  // commands `before` first (a file-size limit); its exit status, or -1 when it did not end.
  int Run(const std::string& job, const std::string& before = "") const {
    // A file-size limit fails the writes past it, as a full disk does, instead of ending the
    // process with SIGXFSZ.
    const std::string command = "timeout -s KILL " + std::to_string(vistrel_tests::kWaitBoundMs / 1000) + " bash -c 'trap \"\" XFSZ; " + before + "exec \"$0\" \"$1\" -1 end' '" +
                                kProgram + "' '" + job + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // A job file of the given text under its final name.
  std::string WriteRawJob(const std::string& id, const std::string& text) const {
    const fs::path path = root_ / "print" / (id + ".JOB");
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  static std::vector<std::string> PartFiles(const fs::path& folder) {
    std::vector<std::string> names;
    if (!fs::is_directory(folder)) return names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (entry.path().extension() == ".part" || platform::HasWriterTemporaryToken(entry.path().filename().string()))
        names.push_back(entry.path().string());
    return names;
  }
  // Whether the process writes a file into the folder that has no name yet (a PDF in the making).
  static bool WritesUnnamedInto(uint32_t pid, const fs::path& folder) {
    std::error_code error;
    const std::string prefix = fs::canonical(folder, error).string() + "/#";
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
      std::error_code unreadable;
      if (fs::read_symlink(entry.path(), unreadable).string().rfind(prefix, 0) == 0) return true;
    }
    return false;
  }
  // Whether the file is a whole PDF of that many pages (pdfinfo reads it all).
  static bool HasPages(const fs::path& pdf, int pages) {
    const std::string command =
        "pdfinfo '" + pdf.string() + "' 2>/dev/null | grep -q '^Pages: *" + std::to_string(pages) + "$'";
    return std::system(command.c_str()) == 0;
  }
  static std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
  }
  // What a folder holds, never through a link: each name below it with the file's bytes, "link
  // to <target>" or "folder".
  static std::map<std::string, std::string> Entries(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      const std::string name = fs::relative(entry.path(), folder).string();
      if (entry.is_symlink()) entries[name] = "link to " + fs::read_symlink(entry.path()).string();
      else if (entry.is_directory()) entries[name] = "folder";
      else entries[name] = ReadAll(entry.path());
    }
    return entries;
  }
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

// The header names the patient when the page holds one patient's pictures of one study; else
// each caption names its own, so no picture is printed under another patient's name.
TEST(PrintManagerLayout, TheHeaderOrEachCaptionNamesThePatient) {
  using outside_print::TPictureTexts;
  const TPictureTexts doe{"Doe, Jane", "P1", "1961-02-03", "2024-05-17", "Hill Clinic", "12"};
  TPictureTexts otherImage = doe, otherPatient = doe, otherStudy = doe, bare;
  otherImage.ImageNumber = "13";
  otherPatient.PatientName = "Roe, Richard", otherPatient.PatientId = "P2";
  otherStudy.StudyDate = "2025-01-02";
  bare.ImageNumber = "4";
  EXPECT_EQ(outside_print::PageHeader({&doe, &otherImage}),
            (std::vector<std::string>{"Patient: Doe, Jane   ID: P1   DOB: 1961-02-03", "Study date: 2024-05-17   Hill Clinic"}));
  EXPECT_EQ(outside_print::PictureCaption(otherImage, false), "Image 13");
  for (const TPictureTexts* other : {&otherPatient, &otherStudy}) {
    ASSERT_FALSE(outside_print::OnePatient({&doe, other}));
    EXPECT_EQ(outside_print::PageHeader({&doe, other}).size(), 1u);
    EXPECT_EQ(outside_print::PictureCaption(*other, true),
              "Image 12   Patient: " + other->PatientName + "   ID: " + other->PatientId +
                  "   DOB: 1961-02-03   Study date: " + other->StudyDate + "   Hill Clinic");
  }
  EXPECT_EQ(outside_print::PictureCaption(bare, true), "Image 4");
  TPictureTexts control = doe;
  control.PatientName = "Doe\nJane\r";  // a file's text stays on its line
  EXPECT_EQ(outside_print::PageHeader({&control})[0], "Patient: Doe Jane    ID: P1   DOB: 1961-02-03");
  // The caption's room is kept below the picture, inside its cell.
  const auto rect = outside_print::PictureRect(300, 200, 3, 2, 1, 2, 60, 40, 20);
  EXPECT_LE(rect.Y + rect.Height + 20, 200);
  EXPECT_GE(rect.Y, 100);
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
  // The first stays for as long as the test runs: however long the second takes to start on a
  // loaded machine, it finds the first still there (the idle end has tests of its own).
  std::ofstream(ini_) << "[PRINT MANAGER]\nOutputDIR=" << (root_ / "pdf").string() << "\nIdleSeconds=3600\nLogFile="
                      << (root_ / "pm.log").string() << "\n";
  const std::string first = WriteJob("00000000", 2, 2, 1);
  auto running = platform::Process::Start("\"" + kProgram + "\" \"" + first + "\" -1 end", {});
  ASSERT_NE(running, nullptr);
  ASSERT_TRUE(Eventually([&] { return fs::exists(root_ / "pdf" / "00000000.pdf"); }));
  const std::string second = WriteJob("00000001", 3, 3, 1);
  auto again = platform::Process::Start("\"" + kProgram + "\" \"" + second + "\" -1 end", {});
  ASSERT_NE(again, nullptr);
  ASSERT_TRUE(Eventually([&] { return again->ExitCode() != platform::kStillActive; }));
  EXPECT_EQ(running->ExitCode(), platform::kStillActive);
  // The running one finds the new job by itself.
  EXPECT_TRUE(Eventually([&] { return fs::exists(root_ / "pdf" / "00000001.pdf"); }));
  EXPECT_EQ(running->ExitCode(), platform::kStillActive);
  running->Terminate(0);
  EXPECT_TRUE(Eventually([&] { return running->ExitCode() != platform::kStillActive; }));
}

// A start for another print folder (another workstation's, or another test's, of this user)
// while one runs: it does not end at once, leaving its job to a manager that never looks in its
// folder, but prints it beside the running one.
TEST_F(PrintManager, AStartForAnotherPrintFolderPrintsItsJobBesideTheRunningOne) {
  WriteSettings("OutputDIR=" + (root_ / "pdf").string() + "\nIdleSeconds=3600\n");
  // Both stay until the test ends them, whatever it finds.
  struct Managers {
    std::unique_ptr<platform::Process> running, beside;
    ~Managers() {
      for (auto* process : {running.get(), beside.get()})
        if (process && process->ExitCode() == platform::kStillActive) process->Terminate(0);
    }
  } managers;
  const std::string first = WriteJob("00000000", 1, 1, 1);
  managers.running = platform::Process::Start(Start(first), {});
  ASSERT_NE(managers.running, nullptr);
  ASSERT_TRUE(Eventually([&] { return fs::exists(root_ / "pdf" / "00000000.pdf"); }));
  fs::create_directories(root_ / "other");
  const std::string other = WriteJob("00000001", 1, 1, 1, "other");
  managers.beside = platform::Process::Start(Start(other), {});
  ASSERT_NE(managers.beside, nullptr);
  EXPECT_TRUE(Eventually([&] { return fs::exists(root_ / "pdf" / "00000001.pdf"); }));
  EXPECT_TRUE(Eventually([&] { return !fs::exists(other); }));
  EXPECT_EQ(managers.running->ExitCode(), platform::kStillActive);
  EXPECT_EQ(managers.beside->ExitCode(), platform::kStillActive) << "the start for the other folder ended";
}

TEST_F(PrintManager, AJobWithAMissingImageIsLoggedAndRemoved) {
  const std::string job = WriteJob("00000000", 2, 2, 1);
  fs::remove(root_ / "print" / "00000000" / "00000001");
  auto process = platform::Process::Start("\"" + kProgram + "\" \"" + job + "\" -1 end", {});
  ASSERT_NE(process, nullptr);
  ASSERT_TRUE(Eventually([&] { return process->ExitCode() != platform::kStillActive; }));
  EXPECT_FALSE(fs::exists(job));
  EXPECT_FALSE(fs::exists(root_ / "pdf" / "00000000.pdf"));
  EXPECT_EQ(PartFiles(root_), std::vector<std::string>{});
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
  ASSERT_TRUE(Eventually([&] { return fs::exists(root_ / "pdf") && WritesUnnamedInto(running->Id(), root_ / "pdf"); }));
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

// A PDF that cannot be finished is said in the log and leaves no partial file; the job stays
// for a later start, which prints it once the way is clear.
TEST_F(PrintManager, APdfThatCannotBeFinishedIsLoggedAndTheJobKept) {
  const struct {
    const char* what;
    std::function<void(const fs::path& output)> block;
    const char* logged;
  } cases[] = {
      {"every PDF name of the job is taken",
       [](const fs::path& output) {
         fs::create_directories(output);
         std::ofstream(output / "00000000.pdf") << "an earlier print";
         for (int n = 2; n <= 10000; ++n) fs::create_symlink("nowhere", output / ("00000000-" + std::to_string(n) + ".pdf"));
       },
       "the PDF names 00000000.pdf to 00000000-10000.pdf in "},
      {"a file stands where the output folder goes",
       [](const fs::path& output) {
         fs::create_directories(output.parent_path());
         std::ofstream(output) << "in the way";
       },
       ": not printed: the folder "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path output = root_ / "blocked" / "pdf";
    fs::remove_all(root_ / "blocked");
    fs::remove_all(root_ / "print");
    fs::remove(root_ / "pm.log");
    c.block(output);
    const bool folder = fs::is_directory(output);
    const std::map<std::string, std::string> before = folder ? Entries(output) : std::map<std::string, std::string>{};
    WriteSettings("OutputDIR=" + output.string() + "\nIdleSeconds=0\n");
    const std::string job = WriteJob("00000000", 1, 1, 1);
    EXPECT_EQ(Run(job), 0);
    EXPECT_TRUE(fs::exists(job));
    EXPECT_TRUE(fs::exists(root_ / "print" / "00000000" / "00000000"));
    EXPECT_EQ(PartFiles(output), std::vector<std::string>{});
    if (folder) {
      EXPECT_EQ(Entries(output), before);
    }
    std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(job + ": not printed: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("The job is kept and tried again at the next start."), std::string::npos) << lines[0];

    fs::remove_all(root_ / "blocked");
    EXPECT_EQ(Run(job), 0);
    EXPECT_FALSE(fs::exists(job));
    EXPECT_TRUE(fs::exists(output / "00000000.pdf"));
    lines = LogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], job + ": printed to " + (output / "00000000.pdf").string());
  }
}

// Job ids are reused once a job is done: each print of an id keeps its own PDF, the first under
// "<id>.pdf", the next ones under "<id>-2.pdf", "<id>-3.pdf", and the log names each.
TEST_F(PrintManager, JobsOfTheSameIdKeepEachTheirPdf) {
  WriteSettings("OutputDIR=" + (root_ / "pdf").string() + "\nIdleSeconds=0\n");
  const fs::path pdfs = root_ / "pdf";
  std::vector<std::string> expectedLog;
  std::string first;
  for (int pages = 1; pages <= 3; ++pages) {
    SCOPED_TRACE(std::to_string(pages) + " pages");
    const std::string job = WriteJob("00000000", pages, 1, 1);
    EXPECT_EQ(Run(job), 0);
    EXPECT_FALSE(fs::exists(job));
    const fs::path pdf = pdfs / (pages == 1 ? "00000000.pdf" : "00000000-" + std::to_string(pages) + ".pdf");
    EXPECT_TRUE(HasPages(pdf, pages));
    expectedLog.push_back(job + ": printed to " + pdf.string());
    if (pages == 1) first = ReadAll(pdf);
  }
  EXPECT_EQ(ReadAll(pdfs / "00000000.pdf"), first);
  EXPECT_EQ(Names(pdfs), (std::set<std::string>{"00000000.pdf", "00000000-2.pdf", "00000000-3.pdf"}));
  EXPECT_EQ(LogLines(), expectedLog);
}

// A name that something else holds is skipped like the PDF of an earlier job: a folder, a
// dangling link, a link to a file or folder elsewhere. Each stays as it was, what it points to
// is neither made nor touched, and the PDF takes the next free name.
TEST_F(PrintManager, ANameTakenByAFolderOrALinkIsSkippedAndLeftAlone) {
  WriteSettings("OutputDIR=" + (root_ / "pdf").string() + "\nIdleSeconds=0\n");
  const fs::path pdfs = root_ / "pdf", elsewhere = root_ / "elsewhere";
  const struct {
    const char* what;
    std::function<void()> take;
    const char* pdf;  // the name the PDF takes
  } cases[] = {
      {"a folder", [&] { fs::create_directories(pdfs / "00000000.pdf" / "inside"); }, "00000000-2.pdf"},
      {"a dangling link", [&] { fs::create_symlink(elsewhere / "missing.pdf", pdfs / "00000000.pdf"); }, "00000000-2.pdf"},
      {"a link to a file elsewhere", [&] { fs::create_symlink(elsewhere / "user.pdf", pdfs / "00000000.pdf"); },
       "00000000-2.pdf"},
      {"a link to a folder elsewhere", [&] { fs::create_directory_symlink(elsewhere, pdfs / "00000000.pdf"); },
       "00000000-2.pdf"},
      {"an earlier PDF, then a dangling link, then a folder",
       [&] {
         std::ofstream(pdfs / "00000000.pdf") << "%PDF-1.4 an earlier print";
         fs::create_symlink(elsewhere / "missing.pdf", pdfs / "00000000-2.pdf");
         fs::create_directory(pdfs / "00000000-3.pdf");
       },
       "00000000-4.pdf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(pdfs);
    fs::remove_all(elsewhere);
    fs::remove(root_ / "pm.log");
    fs::create_directories(pdfs);
    fs::create_directories(elsewhere / "folder");
    std::ofstream(elsewhere / "user.pdf") << "the user's file";
    c.take();
    std::map<std::string, std::string> expected = Entries(pdfs);
    const std::map<std::string, std::string> elsewhereBefore = Entries(elsewhere);
    const std::string job = WriteJob("00000000", 1, 1, 1);
    EXPECT_EQ(Run(job), 0);
    EXPECT_FALSE(fs::exists(job));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(pdfs / c.pdf)));
    EXPECT_TRUE(HasPages(pdfs / c.pdf, 1));
    expected[c.pdf] = Entries(pdfs)[c.pdf];
    EXPECT_EQ(Entries(pdfs), expected);
    EXPECT_EQ(Entries(elsewhere), elsewhereBefore);
    EXPECT_EQ(LogLines(), std::vector<std::string>{job + ": printed to " + (pdfs / c.pdf).string()});
  }
}

// A full disk, as a file-size limit: the write of the PDF fails early (the first bytes), in the
// middle (a page's pictures) or at the very end (the last buffered bytes, written by the flush
// at the end). Each time the job fails: no temporary is left, the old PDF stays byte for byte
// and no other PDF name is taken, the job stays and the log says why; the next start with room
// prints it.
TEST_F(PrintManager, AFullDiskFailsTheJobAndKeepsTheOldPdf) {
  WriteSettings("OutputDIR=" + (root_ / "pdf").string() + "\nIdleSeconds=0\n");
  // The size of the whole PDF of this job, to put the limit at its end. Its 30 pages make it
  // larger than what the writer holds back before writing.
  const std::string job = WriteJob("00000000", 30, 1, 1);
  ASSERT_TRUE(fs::copy_file(job, root_ / "job.copy"));
  fs::copy(root_ / "print" / "00000000", root_ / "images.copy");
  ASSERT_EQ(Run(job), 0);
  const fs::path pdf = root_ / "pdf" / "00000000.pdf";
  ASSERT_TRUE(fs::exists(pdf));
  const uintmax_t whole = fs::file_size(pdf);
  ASSERT_GT(whole, 8192u);
  const std::string old = "%PDF-1.4 the old PDF of an earlier job\n";
  for (const uintmax_t limit : {uintmax_t{1024}, whole / 2 / 1024 * 1024, (whole - 1) / 1024 * 1024}) {
    SCOPED_TRACE("file-size limit " + std::to_string(limit) + " of " + std::to_string(whole) + " bytes");
    std::ofstream(pdf, std::ios::binary | std::ios::trunc) << old;
    fs::remove(root_ / "pm.log");
    fs::copy_file(root_ / "job.copy", job, fs::copy_options::overwrite_existing);
    fs::remove_all(root_ / "print" / "00000000");
    fs::copy(root_ / "images.copy", root_ / "print" / "00000000");
    // The log is written before the limit is set (its lines count against it too).
    std::ofstream(root_ / "pm.log") << "";
    EXPECT_EQ(Run(job, "ulimit -f " + std::to_string(limit / 1024) + "; "), 0);
    EXPECT_EQ(ReadAll(pdf), old);
    EXPECT_EQ(Names(root_ / "pdf"), std::set<std::string>{"00000000.pdf"});
    EXPECT_TRUE(fs::exists(job));
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(job + ": not printed: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[0].find("printed to"), std::string::npos) << lines[0];
  }
  // With room again the kept job is printed, beside the earlier PDF of its id.
  EXPECT_EQ(Run(job), 0);
  EXPECT_FALSE(fs::exists(job));
  EXPECT_EQ(fs::file_size(root_ / "pdf" / "00000000-2.pdf"), whole);
  EXPECT_EQ(ReadAll(pdf), old);
}

// The job id names the PDF: an id that is no plain file name would write outside the PDF folder
// (over another file). Such a job is refused and set aside; nothing is written anywhere.
TEST_F(PrintManager, AJobIdThatIsNoPlainFileNameIsRefused) {
  WriteSettings("OutputDIR=" + (root_ / "pdf").string() + "\nIdleSeconds=0\n");
  fs::create_directories(root_ / "pdf");
  const fs::path victim = root_ / "victim.pdf";
  const std::string ids[] = {"../victim", (root_ / "victim").string(), "..", "a/b", "a\\b", "tab\there",
                             "line\nbreak", std::string(300, 'x')};
  for (const std::string& id : ids) {
    SCOPED_TRACE(id);
    fs::remove(root_ / "pm.log");
    std::ofstream(victim) << "the user's file";
    MakeImages("00000000", 1);
    const std::string job = WriteRawJob("00000000", vistrel::print::JobHeader(id, "PRINT", 1, 1, std::nullopt) +
                                                        vistrel::print::JobFileLine({(root_ / "print" / "00000000" / "00000000").string(), {}, "", {}, {}}) +
                                                        vistrel::print::JobFooter());
    EXPECT_EQ(Run(job), 0);
    EXPECT_EQ(ReadAll(victim), "the user's file");
    EXPECT_TRUE(fs::is_empty(root_ / "pdf"));
    EXPECT_EQ(PartFiles(root_), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(job));
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("is not a plain file name. The job was set aside as " +
                            (root_ / "print" / "Rejected").string()),
              std::string::npos)
        << lines[0];
    fs::remove_all(root_ / "print");
  }
}

// Job files that cannot be read, among them one with a name of 100,000 characters (it overflowed
// the stack of the former reader's regular expression, so every start crashed on it again):
// the print manager sets each aside into the rejected-jobs folder with a log line, and the next
// start does not meet it again.
TEST_F(PrintManager, AJobFileThatCannotBeReadIsSetAsideOnce) {
  WriteSettings("OutputDIR=" + (root_ / "pdf").string() + "\nIdleSeconds=0\n");
  const struct {
    const char* what;
    std::string text;
    const char* logged;
  } cases[] = {
      {"a name of 100,000 characters",
       vistrel::print::JobHeader("00000000", "PRINT", 1, 1, std::nullopt) +
           vistrel::print::JobFileLine({"/" + std::string(100000, 'n'), {}, "", {}, {}}) + vistrel::print::JobFooter(),
       "The job file has a line longer than 65536 characters."},
      {"no matrix", "<?xml version=\"1.0\"?>\r\n<Root>\r\n<Job id=\"00000000\" type=\"PRINT\">\r\n</Job>\r\n</Root>\r\n",
       "The job file is not a print job."},
      {"binary bytes", std::string("\x00\xff<Root>\x01\n<Matrix", 17), "The job file is not a print job."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_ / "print");
    fs::remove(root_ / "pm.log");
    MakeImages("00000000", 1);
    const std::string job = WriteRawJob("00000000", c.text);
    EXPECT_EQ(Run(job), 0);
    EXPECT_FALSE(fs::exists(job));
    EXPECT_FALSE(fs::exists(root_ / "print" / "00000000"));
    const fs::path rejected = root_ / "print" / "Rejected";
    EXPECT_EQ(ReadAll(rejected / "00000000.JOB"), c.text);
    EXPECT_TRUE(fs::exists(rejected / "00000000" / "00000000"));
    std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], job + ": " + c.logged + " The job was set aside as " + (rejected / "00000000.JOB").string() + ".");
    std::ifstream log(rejected / "Rejected.log");
    std::string line;
    ASSERT_TRUE(std::getline(log, line));
    EXPECT_NE(line.find(job + " set aside as " + (rejected / "00000000.JOB").string() + ": " + c.logged), std::string::npos)
        << line;
    // The next start has nothing to do; a new job of the same id is set aside beside the first.
    EXPECT_EQ(Run(job), 0);
    EXPECT_EQ(LogLines().size(), 1u);
    WriteRawJob("00000000", c.text);
    EXPECT_EQ(Run(job), 0);
    EXPECT_EQ(ReadAll(rejected / "00000000-1.JOB"), c.text);
    EXPECT_EQ(ReadAll(rejected / "00000000.JOB"), c.text);
  }
}

// A rejected-jobs folder that is a symbolic link to a folder elsewhere, or one whose log is a
// link to a user's file: the print manager moves and writes nothing through it; the job stays
// where it is and the log says why.
TEST_F(PrintManager, ALinkedRejectedFolderIsNeverFollowed) {
  WriteSettings("OutputDIR=" + (root_ / "pdf").string() + "\nIdleSeconds=0\n");
  const fs::path elsewhere = root_ / "elsewhere";
  const fs::path rejected = root_ / "print" / "Rejected";
  const struct {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"the folder a link", [&] { fs::create_directory_symlink(elsewhere, rejected); }},
      {"its log a link",
       [&] {
         fs::create_directories(rejected);
         fs::create_symlink(elsewhere / "notes.txt", rejected / "Rejected.log");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_ / "print");
    fs::remove_all(elsewhere);
    fs::remove(root_ / "pm.log");
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere / "notes.txt") << "the user's";
    MakeImages("00000000", 1);
    const std::string text = "<?xml version=\"1.0\"?>\r\n<Root>\r\n</Root>\r\n";
    const std::string job = WriteRawJob("00000000", text);
    c.make();
    EXPECT_EQ(Run(job), 0);
    EXPECT_EQ(ReadAll(job), text);
    EXPECT_TRUE(fs::exists(root_ / "print" / "00000000" / "00000000"));
    std::set<std::string> there;
    for (const auto& entry : fs::directory_iterator(elsewhere)) there.insert(entry.path().filename().string());
    EXPECT_EQ(there, std::set<std::string>{"notes.txt"});
    EXPECT_EQ(ReadAll(elsewhere / "notes.txt"), "the user's");
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("is a symbolic link or no folder; nothing is moved there, and the job stays."),
              std::string::npos)
        << lines[0];
  }
}

// A rejected-jobs folder that cannot be made (here its print folder is immutable, which stops
// root too, as a disk without inodes does): the log gives the system's reason, not a link.
TEST_F(PrintManager, ARejectedFolderThatCannotBeMadeIsLoggedWithTheSystemsReason) {
  WriteSettings("OutputDIR=" + (root_ / "pdf").string() + "\nIdleSeconds=0\n");
  const std::string text = "<?xml version=\"1.0\"?>\r\n<Root>\r\n</Root>\r\n";
  const std::string job = WriteRawJob("00000000", text);
  const std::string print = (root_ / "print").string();
  if (std::system(("chattr +i '" + print + "' 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "no immutable folders here";
  const int status = Run(job);
  ASSERT_EQ(std::system(("chattr -i '" + print + "'").c_str()), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadAll(job), text);
  EXPECT_FALSE(fs::exists(root_ / "print" / "Rejected"));
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("The rejected-jobs folder " + (root_ / "print" / "Rejected").string() +
                          " could not be made (Operation not permitted); nothing is moved there, and the job stays."),
            std::string::npos)
      << lines[0];
}

// With every PDF name of the job taken, the job stays and the log says so before anything is
// printed: its pictures are not read (one is missing here, which a print would report and
// remove the job for).
TEST_F(PrintManager, WithEveryPdfNameTakenNothingIsPrinted) {
  WriteSettings("OutputDIR=" + (root_ / "pdf").string() + "\nIdleSeconds=0\n");
  const fs::path pdfs = root_ / "pdf";
  fs::create_directories(pdfs);
  for (int n = 1; n <= outside_print::kPdfNameTries; ++n) std::ofstream(pdfs / outside_print::PdfName("00000000", n));
  const std::string job = WriteJob("00000000", 2, 2, 1);
  fs::remove(root_ / "print" / "00000000" / "00000001");
  EXPECT_EQ(Run(job), 0);
  EXPECT_TRUE(fs::exists(job));
  EXPECT_EQ(LogLines(), std::vector<std::string>{job + ": not printed: the PDF names 00000000.pdf to 00000000-10000.pdf in " +
                                                 pdfs.string() +
                                                 " are all taken. The job is kept and tried again at the next start."});
  EXPECT_EQ(std::distance(fs::directory_iterator(pdfs), fs::directory_iterator()), outside_print::kPdfNameTries);
}

// What is planted at the name of the manager's log or of the rejected-jobs log (a link to a
// user's file, a pipe without a reader) takes no line and never holds the manager up: the job
// is printed or set aside as ever, the run ends, and the planted name and the user's file stay
// as they were.
TEST_F(PrintManager, WhatIsPlantedAtALogsNameTakesNoLineAndHoldsNothingUp) {
  WriteSettings("OutputDIR=" + (root_ / "pdf").string() + "\nIdleSeconds=0\n");
  const fs::path notes = root_ / "notes.txt";
  const fs::path rejected = root_ / "print" / "Rejected";
  const struct {
    const char* what;
    fs::path log;
    bool pipe;
    bool printable;  // a job that prints, else one that is set aside
  } cases[] = {
      {"the manager's log a link", root_ / "pm.log", false, true},
      {"the manager's log a pipe", root_ / "pm.log", true, true},
      {"the rejected-jobs log a pipe", rejected / "Rejected.log", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_ / "print");
    fs::remove_all(root_ / "pdf");
    fs::remove(root_ / "pm.log");
    std::ofstream(notes) << "the user's";
    fs::create_directories(rejected);
    if (c.pipe) {
      ASSERT_EQ(::mkfifo(c.log.c_str(), 0600), 0);
    } else {
      fs::create_symlink(notes, c.log);
    }
    const std::string job = c.printable ? WriteJob("00000000", 1, 1, 1) : WriteRawJob("00000000", "not a job");
    EXPECT_EQ(Run(job), 0);
    EXPECT_FALSE(fs::exists(job));
    if (c.printable) {
      EXPECT_TRUE(HasPages(root_ / "pdf" / "00000000.pdf", 1));
    } else {
      EXPECT_EQ(ReadAll(rejected / "00000000.JOB"), "not a job");
    }
    EXPECT_EQ(fs::symlink_status(c.log).type(), c.pipe ? fs::file_type::fifo : fs::file_type::symlink);
    EXPECT_EQ(ReadAll(notes), "the user's");
  }
}

// A finished job takes out what it names in its folder and nothing else: a user's file or a link
// in the folder stays (with the folder), and the link's target too.
TEST_F(PrintManager, AFinishedJobRemovesOnlyWhatItNames) {
  WriteSettings("OutputDIR=" + (root_ / "pdf").string() + "\nIdleSeconds=0\n");
  const fs::path folder = root_ / "print" / "00000000";
  MakeImages("00000000", 2);
  std::ofstream(folder / "notes.txt") << "the user's";
  std::ofstream(root_ / "victim.txt") << "the user's";
  fs::create_symlink(root_ / "victim.txt", folder / "00000002");
  const std::string job = CommitJob("00000000", 2, 2, 1);
  EXPECT_EQ(Run(job), 0);
  EXPECT_TRUE(fs::exists(root_ / "pdf" / "00000000.pdf"));
  EXPECT_FALSE(fs::exists(job));
  EXPECT_EQ(Names(folder), (std::set<std::string>{"00000002", "notes.txt"}));
  EXPECT_TRUE(fs::is_symlink(folder / "00000002"));
  EXPECT_EQ(ReadAll(root_ / "victim.txt"), "the user's");
}

// A file that reads as no job and cannot be set aside (every name in the rejected-jobs folder is
// taken) is not known to be a job: it stays, with the folder of its name and what is in it.
TEST_F(PrintManager, AnUnreadableJobThatCannotBeSetAsideStays) {
  WriteSettings("OutputDIR=" + (root_ / "pdf").string() + "\nIdleSeconds=0\n");
  const fs::path rejected = root_ / "print" / "Rejected";
  fs::create_directories(rejected);
  for (int n = 0; n < 1000; ++n) std::ofstream(rejected / ("report" + (n == 0 ? "" : "-" + std::to_string(n)) + ".JOB"));
  fs::create_directories(root_ / "print" / "report");
  std::ofstream(root_ / "print" / "report" / "notes.txt") << "the user's";
  const std::string job = WriteRawJob("report", "the user's report");
  EXPECT_EQ(Run(job), 0);
  EXPECT_EQ(ReadAll(job), "the user's report");
  EXPECT_EQ(ReadAll(root_ / "print" / "report" / "notes.txt"), "the user's");
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("it stays where it is."), std::string::npos) << lines[0];
}

// kill -9 at many points of a job of 30 pages, with the PDF of an earlier job of that id in the
// folder; a point is right after one of the operations a whole run makes in its folders, drawn
// with a seed that VISTREL_KILL_SEED replays: afterwards the earlier PDF is there byte for byte and the job's new
// PDF, if any, is whole (pdfinfo reads all 30 pages), never a part, and no temporary of it is
// left (it is written unnamed); the next start prints the job if it was not finished, and
// leaves no temporary itself.
TEST_F(PrintManager, KilledAtAnyPointLeavesNoHalfWrittenPdfAndTheNextStartRecovers) {
  WriteSettings("OutputDIR=" + (root_ / "pdf").string() + "\nIdleSeconds=0\n");
  const std::string job = WriteJob("00000000", 30, 1, 1);
  fs::copy_file(job, root_ / "job.copy");
  fs::copy(root_ / "print" / "00000000", root_ / "images.copy");
  const fs::path pdf = root_ / "pdf" / "00000000.pdf";
  auto restore = [&] {
    fs::remove_all(root_ / "print");
    fs::create_directories(root_ / "print");
    fs::copy_file(root_ / "job.copy", job);
    fs::copy(root_ / "images.copy", root_ / "print" / "00000000");
  };
  // The PDFs the job made beside the earlier one, each checked whole.
  auto newPdfs = [&] {
    std::set<std::string> names;
    for (const std::string& name : Names(root_ / "pdf")) {
      if (name == pdf.filename()) continue;
      EXPECT_TRUE(HasPages(root_ / "pdf" / name, 30)) << name << " is not a whole PDF";
      names.insert(name);
    }
    return names;
  };
  ASSERT_EQ(Run(job), 0);
  ASSERT_TRUE(HasPages(pdf, 30));

  // Each round starts from the job and an earlier PDF of its id.
  const std::string old = "%PDF-1.4 the old PDF\n";
  auto prepare = [&] {
    restore();
    fs::remove_all(root_ / "pdf");
    fs::create_directories(root_ / "pdf");
    std::ofstream(pdf, std::ios::binary | std::ios::trunc) << old;
    fs::remove(root_ / "pm.log");
  };
  // The folders a run writes in, and the operations of a whole run there: the kill points.
  const std::vector<fs::path> folders{root_, root_ / "print", root_ / "pdf"};
  size_t operations = 0;
  {
    prepare();
    vistrel_tests::WriterOperations operationsMade(folders);
    ASSERT_EQ(Run(job), 0);
    operations = operationsMade.Seen();
  }
  ASSERT_GT(operations, 0u);

  const uint32_t seed = vistrel_tests::KillSeed(20261214);
  std::mt19937 random(seed);
  std::uniform_int_distribution<size_t> point(1, operations);
  const int rounds = vistrel_tests::KillRounds(5);
  int kills = 0, newWhole = 0, jobsDone = 0;
  for (int round = 0; round < rounds; ++round) {
    const size_t after = point(random);
    SCOPED_TRACE("round " + std::to_string(round) + ", seed " + std::to_string(seed) + ", after operation " +
                 std::to_string(after) + " of " + std::to_string(operations));
    prepare();
    vistrel_tests::WriterOperations operationsMade(folders);
    auto process = platform::Process::Start(Start(job), {});
    ASSERT_NE(process, nullptr);
    operationsMade.WaitFor(after, [&] { return process->ExitCode() != platform::kStillActive; });
    if (process->ExitCode() == platform::kStillActive) {
      ::kill(pid_t(process->Id()), SIGKILL);
      ++kills;
    }
    ASSERT_TRUE(Eventually([&] { return process->ExitCode() != platform::kStillActive; }));

    // The earlier PDF as it was; beside it at most the job's whole new one and a temporary.
    EXPECT_TRUE(ReadAll(pdf) == old) << "the earlier PDF was replaced";
    const std::set<std::string> made = newPdfs();
    EXPECT_TRUE(made.empty() || made == std::set<std::string>{"00000000-2.pdf"});
    newWhole += !made.empty();
    EXPECT_EQ(PartFiles(root_ / "pdf"), std::vector<std::string>{});
    jobsDone += !fs::exists(job);

    // The next start.
    EXPECT_EQ(Run(job), 0);
    EXPECT_EQ(PartFiles(root_), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(job));
    EXPECT_TRUE(ReadAll(pdf) == old) << "the earlier PDF was replaced";
    EXPECT_TRUE(newPdfs().count("00000000-2.pdf") || !fs::exists(root_ / "print" / "00000000"))
        << "the job was neither printed nor finished before";
  }
  std::printf("%d kills in %d rounds over a run of %zu operations: a whole new PDF %d times, the job was done %d times\n",
              kills, rounds, operations, newWhole, jobsDone);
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

// A rejection's reason may quote a hostile job file and its path may hold a line break: each
// rejection is still one line of the rejected-jobs log, control characters shown as \xNN, UTF-8
// text as it is.
TEST_F(PrintManager, EachRejectionIsOneLineOfTheRejectedJobsLog) {
  const fs::path print = root_ / "print", rejected = print / "Rejected";
  const struct {
    const char* what;
    std::string name, reason, shownName, shownReason;
  } cases[] = {
      {"plain", "00000001", "The job file is not a print job.", "00000001", "The job file is not a print job."},
      {"CR LF", "00000002", "Line 3: bad\r\n2026-01-01 00:00:00 /x.JOB set aside as /y.JOB: forged\r\n", "00000002",
       "Line 3: bad\\x0D\\x0A2026-01-01 00:00:00 /x.JOB set aside as /y.JOB: forged\\x0D\\x0A"},
      {"other control characters", "00000003", std::string("a\tb\x01" "c\x1b[2Kd\x7f\0e", 13), "00000003",
       "a\\x09b\\x01c\\x1B[2Kd\\x7F\\x00e"},
      {"UTF-8", "00000004", "Überprüfung – 患者 «Müller» ✓", "00000004", "Überprüfung – 患者 «Müller» ✓"},
      {"a line break in the path", "line\nbreak", "plain", "line\\x0Abreak", "plain"},
  };
  size_t count = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string job = WriteRawJob(c.name, "not a job");
    const std::string moved = outside_print::RejectJob(job, c.reason);
    ASSERT_EQ(moved, (rejected / (c.name + ".JOB")).string());
    std::vector<std::string> lines;
    std::ifstream log(rejected / "Rejected.log", std::ios::binary);
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), ++count);
    const std::string entry = (print / c.shownName).string() + ".JOB set aside as " + (rejected / c.shownName).string() +
                              ".JOB: " + c.shownReason;
    ASSERT_GE(lines.back().size(), entry.size());
    EXPECT_EQ(lines.back().substr(lines.back().size() - entry.size()), entry);
    EXPECT_EQ(lines.back().find('\r'), std::string::npos);
  }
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

// The job reader over job files as they may come: the matrix whatever the order of its
// attributes, and the limits beyond which a job is refused instead of read.
TEST(PrintJobReading, TheMatrixAndTheLimits) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Root>\r\n<Job id=\"00000001\" type=\"PRINT\">\r\n";
  const std::string tail = "</Job>\r\n<Status></Status>\r\n<Files>\r\n<File name=\"a\"></File>\r\n</Files>\r\n</Root>\r\n";
  std::string manyImages = head + "<Matrix columns=\"1\" rows=\"1\"></Matrix>\r\n";
  for (size_t i = 0; i <= 100000; ++i) manyImages += "<File name=\"f\"></File>\n";
  const struct {
    const char* what;
    std::string text;
    int32_t columns, rows;  // 0: refused
  } cases[] = {
      {"columns, rows", head + "<Matrix columns=\"3\" rows=\"2\"></Matrix>\r\n" + tail, 3, 2},
      {"rows, columns", head + "<Matrix rows=\"2\" columns=\"3\"></Matrix>\r\n" + tail, 3, 2},
      {"blanks around =", head + "<Matrix rows = \"4\"  columns= \"5\"></Matrix>\r\n" + tail, 5, 4},
      {"LF line ends", "<Root>\n<Matrix rows=\"2\" columns=\"1\"></Matrix>\n<File name=\"a\"></File>\n", 1, 2},
      {"no rows", head + "<Matrix columns=\"3\"></Matrix>\r\n" + tail, 0, 0},
      {"a count that is no number", head + "<Matrix columns=\"3x\" rows=\"2\"></Matrix>\r\n" + tail, 0, 0},
      {"too many columns", head + "<Matrix columns=\"65\" rows=\"1\"></Matrix>\r\n" + tail, 0, 0},
      {"no root", "<Matrix columns=\"1\" rows=\"1\"></Matrix>\r\n", 0, 0},
      {"a line of 65,537 characters",
       head + "<Matrix columns=\"1\" rows=\"1\"></Matrix>\r\n<File name=\"" + std::string(65537 - 20, 'n') + "\"></File>\r\n", 0, 0},
      {"more images than the limit", manyImages, 0, 0},
      {"a file beyond the size limit", head + "<Matrix columns=\"1\" rows=\"1\"></Matrix>\r\n" + std::string(16 << 20, '\n'), 0, 0},
  };
  const fs::path path = fs::temp_directory_path() / ("printjob-" + std::to_string(platform::CurrentProcessId()) + ".JOB");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
    outside_print::TPrintJob job;
    std::string error;
    const bool read = outside_print::ReadPrintJob(path.string(), job, error);
    EXPECT_EQ(read, c.columns > 0) << error;
    if (read) {
      EXPECT_EQ(job.Columns, c.columns);
      EXPECT_EQ(job.Rows, c.rows);
      EXPECT_EQ(job.Images.size(), 1u);
    }
  }
  fs::remove(path);
}

// The composer sets a job file it cannot read aside; the workstation may then give the freed
// name to a new job, which the composer takes.
TEST_F(PrintManager, ComposerTakesANewJobUnderTheNameOfOneSetAside) {
  const fs::path composerRoot = root_ / "composer";
  fs::create_directories(composerRoot / "00000000");
  std::ofstream(composerRoot / "00000000.JOB") << "<Root>\r\n<Matrix columns=\"0\" rows=\"1\"></Matrix>\r\n";
  outside_print::TComposerPages pages(composerRoot.string());
  EXPECT_EQ(pages.Scan(), 0);
  ASSERT_EQ(pages.Rejected().size(), 1u);
  EXPECT_NE(pages.Rejected()[0].find("The job file is not a print job."), std::string::npos) << pages.Rejected()[0];
  EXPECT_TRUE(fs::exists(composerRoot / "Rejected" / "00000000.JOB"));

  fs::create_directories(composerRoot / "00000000");
  vistrel::print::TJobFile job((composerRoot / "00000000").string());
  ASSERT_TRUE(job.Create());
  job.WriteHeader(vistrel::print::kJobTypePreviewImage, 2, 1, std::nullopt);
  job.WriteFile({(composerRoot / "00000000" / "missing").string(), {}, "", {}, {}});
  ASSERT_TRUE(job.Finish());
  ASSERT_TRUE(job.Commit(false));
  EXPECT_EQ(pages.Scan(), 1);
  EXPECT_EQ(pages.Rejected().size(), 1u);
  ASSERT_EQ(pages.Pages().size(), 1u);
  EXPECT_EQ(pages.Pages()[0].Columns, 2);
  EXPECT_EQ(pages.Scan(), 0);
}

// A start removes no file of the PDF folder for its name: files named like the temporary PDFs
// of earlier versions, of ended and of running processes, a browser's partial download and
// the user's other files all stay, and nothing is logged of them.
TEST_F(PrintManager, AStartRemovesNoFileOfThePdfFolderByItsName) {
  WriteSettings("OutputDIR=" + (root_ / "pdf").string() + "\nIdleSeconds=0\n");
  auto ended = platform::Process::Start("/bin/true", {});
  ASSERT_NE(ended, nullptr);
  ASSERT_TRUE(Eventually([&] { return ended->ExitCode() != platform::kStillActive; }));
  const std::string dead = std::to_string(ended->Id()), alive = std::to_string(platform::CurrentProcessId());
  fs::create_directories(root_ / "pdf");
  const std::vector<std::string> kept = {"00000001.pdf." + dead + ".part", "00000002.pdf.part", ".pdf.part",
                                         "report.pdf.part", ".00000005.pdf.vtmp-0123456789abcdef",
                                         "00000003.pdf." + alive + ".part", "00000004.pdf", "notes.part", "notes.txt"};
  for (const std::string& name : kept) std::ofstream(root_ / "pdf" / name) << "x";
  EXPECT_EQ(Run((root_ / "print" / "00000000.JOB").string()), 0);
  for (const std::string& name : kept) EXPECT_EQ(ReadAll(root_ / "pdf" / name), "x") << name;
  EXPECT_EQ(LogLines(), std::vector<std::string>{});
}
