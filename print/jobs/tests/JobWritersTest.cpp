// The job writers over a real engine: a composer preview job and a two-page print job reach
// the composer (a stand-in that records its command line), with the job files, secondary-
// capture stand-ins and presentation states in place (the states' writer logging to the print
// log); a failing page leaves nothing behind while the pages before it stay with the composer;
// a composer or print manager that cannot start leaves each job file with its folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <fstream>
#include <sstream>

#include "engine/tests/EngineHarness.h"
#include "platform/com/Library.h"
#include "platform/process/Process.h"
#include "print/composer/ComposerRun.h"
#include "print/composer/tests/PrintErrorBox.h"
#include "print/composer/TanComposerProcess.h"
#include "print/jobs/JobWriters.h"
#include "print/jobs/PrintFolders.h"
#include "print/receive/tests/EnginePrintWindow.h"
#include "print/receive/tests/PrintStack.h"
#include "tests/tools/ReadAll.h"
#include "viewer/contextmenu/MenuSettingsIni.h"

namespace fs = std::filesystem;
using namespace vistrel::print;
using ORN_engine::testing::EngineHarness;

namespace {

// A stack window without the overlay, its matrix tool at 3 x 2.
struct ScreenWindow : print_test::EnginePrintWindow {
  explicit ScreenWindow(EngineHarness& engine) : EnginePrintWindow(engine) {
    info = false;
    columns = 3;
    rows = 2;
  }
};

using vistrel_tests::ReadAll;

class Dialog : public vistrel::iDICOM_PRINT_DIALOG_WRAPPER {
 public:
  void Execute(bool) override {}
  void Idle() override {}
  void SetProgress(int32_t, int32_t, int32_t, const std::string&) override {}
  void SetProgress(int32_t, int32_t, int32_t, const std::wstring&) override {}
  bool IsMarkedImagesMode() override { return false; }
  bool IsCurrentViewMode() override { return current; }
  bool GetRange(int32_t& f, int32_t& l, int32_t& s) override {
    f = 1, l = 4, s = 0;
    return true;
  }
  void SelectActiveStack(bool) override {}
  void SelectImageRange(int32_t, int32_t) override {}
  void SelectCurrentView() override {}
  void SetPrintTarget() override {}
  void SetPreviewTarget() override {}
  bool current = false;
};

// Two cells side by side on two monitors: two pages of one cell each.
class Area : public iPRINT_CLIENT_AREA {
 public:
  int32_t Columns() const override { return 2; }
  int32_t Rows() const override { return 1; }
  int32_t ColumnGranularity() const override { return 2; }
  int32_t RowGranularity() const override { return 1; }
  int32_t CellCount() const override { return 2; }
  int32_t ActiveCellIndex() const override { return 0; }
  iPRINT_WINDOW* CellWindow(int32_t index) override { return windows[size_t(index)]; }
  std::vector<iPRINT_WINDOW*> windows;
};

class JobWriters : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The program's ini beside this test program: the composer is the stand-in, which answers yes.
    root_ = fs::temp_directory_path() / ("print-writers-" + std::to_string(platform::CurrentProcessId()));
    fs::create_directories(root_);
    const fs::path composer = root_ / "Quill.exe";
    std::ofstream(composer) << "#!/bin/sh\nmkdir -p \"$1\"\necho \"$0 $*\" > \"$1/command\"\nexec " PRINT_OUT_DIR
                               "/print_composer_probe \"$1\" yes \"$2\"\n";
    fs::permissions(composer, fs::perms::owner_all);
    // The print manager is never started here; its settings name the print log.
    std::ofstream(root_ / "PrintManager.exe") << "#!/bin/sh\n";
    ini_ = orn_ini::ProgramIniPath();
    std::ofstream(ini_) << "[COMPOSER]\nTempDIR=" << (root_ / "composer").string() << "\nExecutive=" << composer.string()
                        << "\nLogFile=" << (root_ / "composer.log").string() << "\n[DICOM PRINT]\nTempDIR="
                        << (root_ / "print").string() << "\nPrintManager=" << (root_ / "PrintManager.exe").string()
                        << "\nLogFile=" << (root_ / "print.log").string() << "\n";
  }
  static void TearDownTestSuite() {
    if (auto* process = GetComposerProcess(false, nullptr)) process->Close();
    fs::remove(ini_);
    fs::remove_all(root_);
  }
  void SetUp() override { ASSERT_TRUE(engine_.Open(print_test::StackFiles(), 256, 256)); }
  void TearDown() override { engine_.Stop(); }
  static fs::path root_;
  static std::string ini_;
  EngineHarness engine_;
};
fs::path JobWriters::root_;
std::string JobWriters::ini_;

}  // namespace

TEST_F(JobWriters, PreviewImageJobReachesTheComposer) {
  ScreenWindow window(engine_);
  Dialog dialog;
  ASSERT_TRUE(RunComposerPreviewImageJob(window, dialog));
  auto* composer = GetComposerProcess(false, nullptr);
  ASSERT_NE(composer, nullptr);
  const fs::path root = root_ / "composer" / composer->Id();
  // The composer got its exact command line: its program, the root in quotes, the run id.
  ASSERT_TRUE(platform::testing::PumpUntil([&] {
    const std::string text = ReadAll(root / "command");
    return !text.empty() && text.back() == '\n';
  }));
  EXPECT_EQ(ReadAll(root / "command"), (root_ / "Quill.exe").string() + " " + root.string() + " " + composer->Id() + "\n");
  const std::string job = ReadAll(root / "00000000.JOB");
  EXPECT_EQ(std::system(("xmllint --noout '" + (root / "00000000.JOB").string() + "'").c_str()), 0);
  const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Root>\r\n<Job id=\"00000000\" type=\"PREVIEW_IMAGE\">\r\n"
                           "<Matrix columns=\"3\" rows=\"2\"></Matrix>\r\n</Job>\r\n<Status></Status>\r\n<Files>\r\n";
  EXPECT_EQ(job.substr(0, head.size()), head);
  EXPECT_EQ(job.substr(job.size() - 19), "</Files>\r\n</Root>\r\n");
  for (int i = 0; i < 4; ++i) {
    const std::string out = (root / "00000000" / Hex8(uint32_t(i))).string();
    EXPECT_NE(job.find("<File name=\"" + out + "\" info=\"" + out + "\" default=\"name\"></File>\r\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(out + ".xml"));
  }
  EXPECT_FALSE(fs::exists(root / "00000000.TMP"));
  const std::string log = ReadAll(root_ / "composer.log");
  EXPECT_NE(log.find("JOB was prepared."), std::string::npos);
  EXPECT_NE(log.find("The task was finished successfully."), std::string::npos);
  // The presentation-state writer's lines go to the print log, not to the composer's.
  const std::string written = "] - A Presentation State XML file was created.";
  EXPECT_NE(ReadAll(root_ / "print.log").find(written), std::string::npos);
  EXPECT_EQ(log.find(written), std::string::npos);
}

TEST_F(JobWriters, PrintJobPagesAreHandedOverOneByOne) {
  ScreenWindow window(engine_);
  Dialog dialog;
  dialog.current = true;
  Area area;
  area.windows = {&window, &window};
  ASSERT_TRUE(WriteComposerPrintJob(area, dialog));
  const fs::path root = root_ / "composer" / GetComposerProcess(false, nullptr)->Id();
  std::vector<std::string> jobs;
  for (const auto& e : fs::directory_iterator(root))
    if (e.path().extension() == ".JOB") jobs.push_back(e.path().filename().string());
  std::sort(jobs.begin(), jobs.end());
  ASSERT_GE(jobs.size(), 2u);
  const std::string first = ReadAll(root / jobs[jobs.size() - 2]), second = ReadAll(root / jobs.back());
  EXPECT_NE(first.find("<Page page_number=\"1\" number_of_pages=\"2\"></Page>"), std::string::npos);
  EXPECT_NE(second.find("<Page page_number=\"2\" number_of_pages=\"2\"></Page>"), std::string::npos);
  EXPECT_NE(second.find("/00000001\" info="), std::string::npos);  // the numbering runs on

  // A page whose engine is gone: the pages before it are with the composer, the failing page
  // leaves nothing, and the job reports the failure.
  const auto jobNames = [&root] {
    std::set<std::string> names;  // job folders, job files and temporary job files
    for (const auto& e : fs::directory_iterator(root))
      if (e.path().stem().string().size() == 8) names.insert(e.path().filename().string());
    return names;
  };
  std::set<std::string> before = jobNames();
  EngineHarness dead;
  ScreenWindow gone(dead);
  area.windows = {&window, &gone};
  EXPECT_FALSE(WriteComposerPrintJob(area, dialog));
  std::set<std::string> added;
  for (const std::string& name : jobNames())
    if (!before.count(name)) added.insert(name);
  ASSERT_EQ(added.size(), 2u);  // page 1: its folder and its job file
  const std::string handed = *added.begin();
  EXPECT_EQ(added, (std::set<std::string>{handed, handed + ".JOB"}));
  EXPECT_NE(ReadAll(root / (handed + ".JOB")).find("<Page page_number=\"1\" number_of_pages=\"2\"></Page>"),
            std::string::npos);
  EXPECT_EQ(ReadAll(root_ / "composer.log").find("The task was finished successfully."), std::string::npos);

  // A page whose cell holds no stack window leaves nothing, and the next page is still written.
  before = jobNames();
  area.windows = {nullptr, &window};
  EXPECT_TRUE(WriteComposerPrintJob(area, dialog));
  added.clear();
  for (const std::string& name : jobNames())
    if (!before.count(name)) added.insert(name);
  ASSERT_EQ(added.size(), 2u);
  const std::string page2 = *added.begin();
  const std::string text = ReadAll(root / (page2 + ".JOB"));
  EXPECT_NE(text.find("<Page page_number=\"2\" number_of_pages=\"2\"></Page>"), std::string::npos);
  EXPECT_NE(text.find("/00000000\" info="), std::string::npos);  // the numbering starts with the first image
}

namespace {

// The outside programs cannot start (their files may not be executed): the jobs were written,
// so each job file stays with its folder for a later start to find; nothing is half removed.
// The print manager has a name of its own, so that no print manager running on this machine
// counts as started.
class FailedHandOver : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("print-handover-" + std::to_string(platform::CurrentProcessId()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    for (const char* program : {"Quill.exe", "UnstartedPrintManager.exe"}) {
      std::ofstream(root_ / program) << "#!/bin/sh\ntouch \"" << (root_ / "ran").string() << "\"\n";
      fs::permissions(root_ / program, fs::perms::owner_read | fs::perms::owner_write);
    }
    ini_ = orn_ini::ProgramIniPath();
    std::ofstream(ini_) << "[COMPOSER]\nTempDIR=" << (root_ / "composer").string()
                        << "\nExecutive=" << (root_ / "Quill.exe").string()
                        << "\nLogFile=" << (root_ / "composer.log").string() << "\n[DICOM PRINT]\nTempDIR="
                        << (root_ / "print").string()
                        << "\nPrintManager=" << (root_ / "UnstartedPrintManager.exe").string()
                        << "\nLogFile=" << (root_ / "print.log").string() << "\n";
    SetPrintErrorBox([this](const std::string& text, const std::string&) { boxes_.push_back(text); });
    // A composer of an earlier test of this run would take the job: it is closed first.
    if (auto* composer = GetComposerProcess(false, nullptr)) {
      composer->Close();
      ASSERT_TRUE(platform::testing::PumpUntil([composer] { return !composer->IsRunning(); }));
    }
    ASSERT_TRUE(engine_.Open(print_test::StackFiles(), 256, 256));
  }
  void TearDown() override {
    engine_.Stop();
    SetPrintErrorBox(nullptr);
    fs::remove(ini_);
    fs::remove_all(root_);
  }
  // The job files below a folder, each with whether its folder of images is beside it.
  static std::vector<std::pair<fs::path, bool>> Jobs(const fs::path& folder) {
    std::vector<std::pair<fs::path, bool>> jobs;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
      if (e.path().extension() != ".JOB") continue;
      const fs::path images = fs::path(e.path()).replace_extension();
      jobs.emplace_back(e.path(), fs::is_directory(images) && fs::exists(images / "00000000"));
    }
    return jobs;
  }
  fs::path root_;
  std::string ini_;
  std::vector<std::string> boxes_;
  EngineHarness engine_;
};

}  // namespace

TEST_F(FailedHandOver, TheJobFileStaysWithItsFolder) {
  ScreenWindow window(engine_);
  Dialog dialog;
  const struct {
    const char* what;
    std::function<bool()> write;
    fs::path folder, log;
  } cases[] = {
      {"composer", [&] { return RunComposerPreviewImageJob(window, dialog); }, root_ / "composer",
       root_ / "composer.log"},
      {"print manager", [&] { return RunPrintManagerJob(window, dialog); }, root_ / "print", root_ / "print.log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.clear();
    EXPECT_FALSE(c.write());
    const auto jobs = Jobs(c.folder);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(jobs[0].second) << jobs[0].first;
    EXPECT_EQ(std::system(("xmllint --noout '" + jobs[0].first.string() + "'").c_str()), 0);
    const std::string log = ReadAll(c.log);
    EXPECT_NE(log.find("JOB was prepared."), std::string::npos);
    EXPECT_NE(log.find(" can't be started."), std::string::npos);
    EXPECT_EQ(log.find("The task was finished successfully."), std::string::npos);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].rfind("Unable to start ", 0), 0u) << boxes_[0];
  }
  EXPECT_FALSE(fs::exists(root_ / "ran"));
}
