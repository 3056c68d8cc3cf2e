// The message line after a DICOM print was handed to the print manager: the PDF file the job
// goes to at once, then what became of it as the print manager leaves it (written, failed,
// still waiting), without ever holding up the GUI thread.
#include "print/dialog/PrintManagerPdfNotice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/tests/FakeClock.h"
#include "platform/process/Process.h"
#include "platform/windows/tests/Pump.h"

namespace fs = std::filesystem;
using vistrel::print::PrintManagerPdfFolder;
using vistrel::print::TPrintManagerPdfNotice;

namespace {

class PrintManagerPdfNotice : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() /
            ("pm-notice-" + std::to_string(platform::CurrentProcessId()) + "-" + test->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "print");
    fs::create_directories(root_ / "manager");
    fs::create_directories(root_ / "pdfs");
    program_ = (root_ / "manager" / "PrintManager.exe").string();
    WriteIni("[PRINT MANAGER]\nOutputDIR=" + (root_ / "pdfs").string() + "\n");
  }
  void TearDown() override { fs::remove_all(root_); }

  void WriteIni(const std::string& text) { std::ofstream(root_ / "manager" / "PrintManager.ini") << text; }
  // What RunPrintManagerJob leaves in the print folder: the job's folder and its job file.
  void WriteJob(const std::string& id) {
    fs::create_directories(root_ / "print" / id);
    std::ofstream(root_ / "print" / (id + ".JOB")) << "<Root/>";
  }
  // What the print manager does with a finished job.
  void RemoveJob(const std::string& id) {
    fs::remove_all(root_ / "print" / id);
    fs::remove(root_ / "print" / (id + ".JOB"));
  }
  void WritePdf(const std::string& id) { std::ofstream(root_ / "pdfs" / (id + ".pdf")) << "%PDF-1.4 " << id; }
  std::string Pdf(const std::string& id) const { return (root_ / "pdfs" / (id + ".pdf")).string(); }

  fs::path root_;
  std::string program_;
  std::vector<std::string> messages_;
  vistrel::print::TMessageLine line_ = [this](const std::string& m) { messages_.push_back(m); };
};

// The PDF names are the print manager's: "<id>.pdf", else the first free of "<id>-2.pdf", ...;
// the message line names the one it takes, also when an earlier job of the id left its PDF or
// something else holds a name.
TEST_F(PrintManagerPdfNotice, TheMessageLineNamesThePdfThenSaysWhatBecameOfIt) {
  struct Case {
    const char* what;
    std::function<void()> before;     // what the PDF folder holds before the job is written
    std::function<void()> meanwhile;  // what another process does after the hand-over
    bool quicker;                     // the print manager printed and removed the job before the hand-over ended
    const char* writes;               // the name it writes the PDF under; null: it fails the job
    std::vector<std::string> messages;
  };
  const std::string pdf = Pdf("00000001"), second = Pdf("00000001-2"), third = Pdf("00000001-3");
  const auto earlier = [this] {
    WritePdf("00000001");
    fs::last_write_time(Pdf("00000001"), fs::last_write_time(Pdf("00000001")) - std::chrono::hours(1));
  };
  const auto nothing = [] {};
  const Case cases[] = {
      {"written", nothing, nothing, false, "00000001", {"Printing to the PDF file " + pdf, "Printed to the PDF file " + pdf}},
      {"written beside an earlier job's", earlier, nothing, false, "00000001-2",
       {"Printing to the PDF file " + second, "Printed to the PDF file " + second}},
      {"written beside an earlier job's and a folder",
       [&] {
         earlier();
         fs::create_directory(second);
       },
       nothing, false, "00000001-3", {"Printing to the PDF file " + third, "Printed to the PDF file " + third}},
      {"written beside a dangling link",
       [&] { fs::create_symlink(root_ / "nowhere.pdf", pdf); },
       nothing, false, "00000001-2", {"Printing to the PDF file " + second, "Printed to the PDF file " + second}},
      {"the name said taken by a folder before the print manager came", earlier,
       [&] { fs::create_directory(second); }, false, "00000001-3",
       {"Printing to the PDF file " + second, "Printed to the PDF file " + third}},
      {"failed", nothing, nothing, false, nullptr,
       {"Printing to the PDF file " + pdf, "The PDF file " + pdf + " could not be printed."}},
      {"failed, an earlier job's left", earlier, nothing, false, nullptr,
       {"Printing to the PDF file " + second, "The PDF file " + second + " could not be printed."}},
      {"printed before the hand-over ended", nothing, nothing, true, "00000001", {"Printed to the PDF file " + pdf}},
      {"printed beside an earlier job's before the hand-over ended", earlier, nothing, true, "00000001-2",
       {"Printed to the PDF file " + second}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages_.clear();
    fs::remove_all(root_ / "pdfs");
    fs::create_directories(root_ / "pdfs");
    WriteJob("00000000");  // another job, still waiting
    c.before();
    TPrintManagerPdfNotice notice(root_.string() + "/print/", program_);
    WriteJob("00000001");
    if (c.quicker) {
      WritePdf(c.writes);
      RemoveJob("00000001");
    }
    notice.Handed(line_);
    if (!c.quicker) {
      ASSERT_EQ(messages_, std::vector<std::string>{c.messages[0]});
      c.meanwhile();
      // The print manager at work: nothing more is said until it is done.
      platform::testing::PumpUntil([] { return false; }, 3 * int(TPrintManagerPdfNotice::kLookMs));
      EXPECT_EQ(messages_.size(), 1u);
      if (c.writes) WritePdf(c.writes);
      RemoveJob("00000001");
    }
    EXPECT_TRUE(platform::testing::PumpUntil([&] { return messages_.size() >= c.messages.size(); }));
    platform::testing::PumpUntil([] { return false; }, 2 * int(TPrintManagerPdfNotice::kLookMs));
    EXPECT_EQ(messages_, c.messages);
  }
}

// A job the print manager keeps for its next start is looked for only so long; then the
// message line stays as it is.
TEST_F(PrintManagerPdfNotice, TheLookingEndsAfterItsTime) {
  platform::testing::FakeClock clock;
  TPrintManagerPdfNotice notice(root_.string() + "/print/", program_);
  WriteJob("00000000");
  notice.Handed(line_);
  ASSERT_EQ(messages_, std::vector<std::string>{"Printing to the PDF file " + Pdf("00000000")});
  clock.Advance(TPrintManagerPdfNotice::kWatchMs);
  platform::testing::PumpUntil([] { return false; }, 3 * int(TPrintManagerPdfNotice::kLookMs));
  WritePdf("00000000");
  RemoveJob("00000000");
  platform::testing::PumpUntil([] { return false; }, 3 * int(TPrintManagerPdfNotice::kLookMs));
  EXPECT_EQ(messages_.size(), 1u);
}

// The PDF folder as the print manager's own settings give it; a printer of the system makes no
// PDF file, and then nothing is said.
TEST_F(PrintManagerPdfNotice, ThePdfFolderIsThePrintManagers) {
  EXPECT_EQ(PrintManagerPdfFolder(program_), (root_ / "pdfs").string());
  WriteIni("[PRINT MANAGER]\nIdleSeconds=5\n");
  EXPECT_EQ(PrintManagerPdfFolder(program_), (root_ / "manager" / "PrintedJobs").string());
  fs::remove(root_ / "manager" / "PrintManager.ini");
  EXPECT_EQ(PrintManagerPdfFolder(program_), (root_ / "manager" / "PrintedJobs").string());
  WriteIni("[PRINT MANAGER]\nPrinter=Ward_Laser\nOutputDIR=" + (root_ / "pdfs").string() + "\n");
  EXPECT_EQ(PrintManagerPdfFolder(program_), "");

  TPrintManagerPdfNotice notice(root_.string() + "/print/", program_);
  WriteJob("00000000");
  notice.Handed(line_);
  EXPECT_TRUE(messages_.empty());
}

}  // namespace
