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

TEST_F(PrintManagerPdfNotice, TheMessageLineNamesThePdfThenSaysWhatBecameOfIt) {
  struct Case {
    const char* what;
    bool earlierPdf;      // an earlier job of that id left its PDF
    bool quicker;         // the print manager printed and removed the job before the hand-over ended
    bool writes;          // it writes the PDF (else it fails the job)
    std::vector<std::string> messages;
  };
  const std::string pdf = Pdf("00000001");
  const Case cases[] = {
      {"written", false, false, true, {"Printing to the PDF file " + pdf, "Printed to the PDF file " + pdf}},
      {"written over an earlier job's", true, false, true,
       {"Printing to the PDF file " + pdf, "Printed to the PDF file " + pdf}},
      {"failed", false, false, false,
       {"Printing to the PDF file " + pdf, "The PDF file " + pdf + " could not be printed."}},
      {"failed, an earlier job's left", true, false, false,
       {"Printing to the PDF file " + pdf, "The PDF file " + pdf + " could not be printed."}},
      {"printed before the hand-over ended", false, true, true, {"Printed to the PDF file " + pdf}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages_.clear();
    fs::remove(pdf);
    WriteJob("00000000");  // another job, still waiting
    if (c.earlierPdf) {
      WritePdf("00000001");
      fs::last_write_time(pdf, fs::last_write_time(pdf) - std::chrono::hours(1));
    }
    TPrintManagerPdfNotice notice(root_.string() + "/print/", program_);
    WriteJob("00000001");
    if (c.quicker) {
      WritePdf("00000001");
      RemoveJob("00000001");
    }
    notice.Handed(line_);
    if (!c.quicker) {
      ASSERT_EQ(messages_, std::vector<std::string>{c.messages[0]});
      // The print manager at work: nothing more is said until it is done.
      platform::testing::PumpUntil([] { return false; }, 3 * int(TPrintManagerPdfNotice::kLookMs));
      EXPECT_EQ(messages_.size(), 1u);
      if (c.writes) WritePdf("00000001");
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
