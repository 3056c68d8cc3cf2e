// The main window with real widgets (offscreen) on generated file sets: construction, the
// start-up opening, the patient display box by box, opening a DICOMDIR or a folder, the stack
// tiles and placement, the relay of the stack windows' requests, the studies panel, key images
// across file sets, the lossy switch's setting and closing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "app/mainwindow/TFormAbout.h"
#include "app/mainwindow/TFormApplication.h"
#include "app/mainwindow/ToolBarSkinning.h"
#include "app/mainwindow/tests/FakeHost.h"
#include "app/mainwindow/tests/StandInOpener.h"
#include "app/mainwindow/tests/FakeStartup.h"
#include "app/mainwindow/tests/MainWindowFakes.h"
#include "components/tagbook/TagNames.h"
#include "dicom/entities/records/SeriesWork.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "derived/keyimages/KeyImageCleaner.h"
#include "derived/keyimages/KeyImageFiles.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "dicom/io/file/TanCommitBatch.h"
#include "fileset/proxy/FileAccessProxies.h"
#include "fileset/proxy/KeyObjectFolder.h"
#include "fileset/proxy/TanWebSettingsIni.h"
#include "fileset/stacks/FileSetSeriesWork.h"
#include "fileset/testing/TestImages.h"
#include "gui/startup/ProgramEntry.h"
#include "gui/startup/TResourceInitialization.h"
#include "platform/com/Library.h"
#include "platform/core/LastError.h"
#include "platform/files/FileAttributes.h"
#include "fileset/testing/KeyObjectDocument.h"
#include "platform/files/FileOperations.h"
#include "platform/files/OwnFolders.h"
#include "platform/files/WriterJournal.h"
#include "platform/process/Process.h"
#include "platform/process/ProcessSnapshot.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/windows/Messages.h"
#include "platform/windows/Window.h"
#include "platform/windows/tests/Pump.h"
#include "tests/tools/KillPoints.h"

using namespace vistrel_main;
using vistrel_main::test::FakeClientArea;
using vistrel_main::test::FakeStackWindow;
using vistrel_main::test::FakeStudiesPanel;
using vistrel_main::test::Received;
namespace fs = std::filesystem;

namespace {

struct Box {
  std::wstring text, caption;
  uint32_t flags;
};

// A temporary folder of its own for each test.
class TempFolder {
 public:
  TempFolder() {
    path_ = fs::temp_directory_path() / ("mainwindow_" + std::to_string(std::random_device{}()));
    fs::create_directories(path_);
  }
  ~TempFolder() {
    // A save's old images are removed behind it: the folder goes once they are.
    ORN_dicom::TanCommitBatch::WaitForOldFiles(std::chrono::minutes(1));
    fs::remove_all(path_);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Patient p has studies[p] studies, each of one series of `images` slices (one stack).
// Images of patients "PID<n>"; withPatientID clear writes them without Patient ID.
void WriteImages(const fs::path& folder, const std::vector<int>& studies, int images = 2, bool withPatientID = true) {
  int n = 0;
  for (size_t p = 0; p < studies.size(); ++p)
    for (int s = 0; s < studies[p]; ++s)
      for (int i = 0; i < images; ++i) {
        ORN_dicom::testing::TestImage image;
        image.patientID = withPatientID ? "PID" + std::to_string(p + 1) : std::string();
        image.patientName = "Patient^" + std::to_string(p + 1);
        image.studyUID = "1.2.3." + std::to_string(p + 1) + "." + std::to_string(s + 1);
        image.seriesUID = image.studyUID + ".1";
        image.sopInstance = image.seriesUID + "." + std::to_string(i + 1);
        image.studyDate = "2004010" + std::to_string(s + 1);
        image.instanceNumber = i + 1;
        image.position = std::vector<double>{0, 0, static_cast<double>(i)};
        fs::create_directories(folder / "IMG");
        ASSERT_TRUE(ORN_dicom::testing::WriteTestImage((folder / "IMG" / ("IM" + std::to_string(++n))).string(), image));
      }
}

// A DICOMDIR of this system over the images.
void WriteOwnDicomDir(const fs::path& folder) {
  ORN_dicom::TanDicomFileSet set;
  ASSERT_TRUE(set.BuildFromFolder(folder.string(), false)) << set.GetLastError();
  ASSERT_TRUE(set.BuildStacks(true)) << set.GetLastError();
  ASSERT_TRUE(set.SaveDicomDir(false)) << set.GetLastError();
}

std::map<std::string, std::string> Checksums(const fs::path& folder) {
  std::map<std::string, std::string> sums;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    sums[fs::relative(entry.path(), folder).string()] = std::to_string(std::hash<std::string>{}(bytes.str())) + ":" +
                                                       std::to_string(bytes.str().size()) + ":" +
                                                       std::to_string(platform::GetFileAttributes(entry.path().string()));
  }
  return sums;
}

// Serves the window's timers until the study boxes are complete.
void RunUntilBoxesComplete(TFormApplication& form) {
  EXPECT_TRUE(platform::testing::PumpUntil([&] { return form.FStudyBoxesComplete; }));
}

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    parts_.MakeStudiesPanel = [this] {
      auto panel = std::make_unique<FakeStudiesPanel>();
      panels_.push_back(panel.get());
      return std::unique_ptr<iSTUDIES_PANEL>(std::move(panel));
    };
    parts_.MakeClientArea = [this] {
      auto area = std::make_unique<FakeClientArea>();
      areas_.push_back(area.get());
      return std::unique_ptr<iCLIENT_AREA>(std::move(area));
    };
    form_ = std::make_unique<TFormApplication>(nullptr, parts_);
    form_->ExecutableFolderPath = program_.path().string() + "/";
    form_->MessageBoxHook = [this](const std::wstring& text, const std::wstring& caption, uint32_t flags) {
      boxes_.push_back({text, caption, flags});
      if (answers_.empty()) return IDOK;
      const int answer = answers_.front();
      answers_.erase(answers_.begin());
      return answer;
    };
    form_->RunPatientNavigator = [this](int32_t& patient, int32_t& study, int32_t& stack) {
      ++navigatorRuns_;
      if (navigatorChoice_ < 0) return false;
      patient = navigatorChoice_, study = -1, stack = -1;
      return true;
    };
    form_->TerminateProcess = [this] { ++terminated_; };
  }
  FakeStudiesPanel* Panel() { return panels_.empty() ? nullptr : panels_.back(); }
  // The key-image button as a session shows it once key images wait.
  void ShowKeyImageButtonByHand() {
    form_->tbSaveKeyImages->SetVisible(true);
    form_->tbSaveKeyImages->SetEnabled(true);
  }
  std::vector<int> ShownStudies() {
    std::vector<int> studies;
    if (Panel())
      for (auto& box : Panel()->Boxes) studies.push_back(box->Study);
    return studies;
  }

  // The folder the open-folder action's dialog gives.
  void ChooseFolder(const fs::path& path) {
    form_->SelectFolder = [path](std::wstring& folder) {
      folder = platform::Utf8ToWide(path.string());
      return true;
    };
  }

  TempFolder program_;
  TMainWindowParts parts_;
  std::vector<FakeStudiesPanel*> panels_;
  std::vector<FakeClientArea*> areas_;
  std::unique_ptr<TFormApplication> form_;
  std::vector<Box> boxes_;
  std::vector<int> answers_;
  int navigatorRuns_ = 0;
  int navigatorChoice_ = -1;
  int terminated_ = 0;
};

TEST_F(MainWindow, ConstructionGivesTheFirstValues) {
  TFormApplication& f = *form_;
  EXPECT_EQ(f.FPatientIndex, -1);
  EXPECT_EQ(f.FListedPatient, -1);
  EXPECT_EQ(f.FChooserColumns, 5);
  EXPECT_EQ(f.FStudiesPanelHideDelay, 400);
  EXPECT_EQ(f.FPanelHideTimerId, reinterpret_cast<uintptr_t>(f.pnlLeft));
  EXPECT_EQ(f.FStudyBoxTimerId, reinterpret_cast<uintptr_t>(f.pnlStudies));
  ASSERT_TRUE(f.FReferenceLines);
  ASSERT_EQ(f.FReferenceLines->Planes().size(), 1u);
  EXPECT_EQ(f.FReferenceLines->Planes()[0].Rows, 0);
  EXPECT_EQ(f.FReferenceLines->EngineWindow(), platform::WindowHandle(0));
  EXPECT_EQ(f.CGaugeProgressBarBottom->Progress(), 1);
  EXPECT_EQ(f.CGaugeProgressBarBottom->MaxValue, 1);
  EXPECT_EQ(f.FStatisticsFlags, 1);  // no Base.ini beside the test program's stand-in folder
  EXPECT_EQ(f.Texts.FStudiesTitle, L"Studies");
  EXPECT_EQ(f.Texts.msgDicomDirIncorrect, L"The DICOMDIR file you are attempting to load was not built by ORN's tools.");
  int texts = 0;
  f.Texts.ForEach([&](const wchar_t*, std::wstring& text) { texts += !text.empty(); });
  EXPECT_EQ(texts, 42);
  EXPECT_FALSE(f.tbStudyStatus->Visible());
  EXPECT_FALSE(f.tbHP->Enabled());
  // The tool strip stays hidden until the start-up shows it; the patient buttons are there but
  // greyed until a file set enables them.
  EXPECT_FALSE(f.pnlToolButtons->Visible());
  for (TToolButton* b : {f.tbFirstPatient, f.tbPrevPatient, f.tbPatientsList, f.tbNextPatient, f.tbLastPatient}) {
    EXPECT_TRUE(b->Visible()) << b->Name();
    EXPECT_FALSE(b->Enabled()) << b->Name();
  }
  // The key-image and lossy buttons and their separators are in the strip, the two buttons
  // greyed, until the window is shown; the DICOM print button waits for a session, the
  // advanced tools button for a tools list. The matrix button is enabled from the start.
  for (TToolButton* b : {f.tbSaveKeyImages, f.tbLossyMode, f.ToolButton1, f.ToolButton8, f.ToolButton5})
    EXPECT_TRUE(b->Visible()) << b->Name();
  EXPECT_FALSE(f.tbSaveKeyImages->Enabled());
  EXPECT_FALSE(f.tbLossyMode->Enabled());
  EXPECT_FALSE(f.tbDicomPrint->Visible());
  EXPECT_FALSE(f.tbDicomPrint->Enabled());
  EXPECT_FALSE(f.ToolButton9->Visible());
  EXPECT_FALSE(f.tbAdvancedTools->Visible());
  EXPECT_TRUE(f.tbAdvancedTools->Enabled());
  EXPECT_TRUE(f.tbStackMatrix->Enabled());
  EXPECT_EQ(f.OpenDicomDirFileDialog->Title, L"Open DICOM Data");
  EXPECT_EQ(f.OpenDicomDirFileDialog->Filter, L"DICOM files|DICOMDIR");
  EXPECT_EQ(f.opendicomdirfile1->Caption(), L"open dicomdir file");
  EXPECT_EQ(f.exit1->Caption(), L"exit");
  EXPECT_EQ(f.tbAbout->Hint(), L"about this product");
}

// Shown, the window hides the key-image and lossy buttons and their separators: a stand-alone
// run never shows them (nor a lossy switch on its study boxes), a session shows them anew from
// its settings.
TEST_F(MainWindow, ShowingTheWindowHidesTheKeyImageAndLossyButtons) {
  ASSERT_EQ(form_->SessionNumber(), -1);
  form_->FormShow(form_.get());
  platform::KillTimer(form_->Handle(), form_->StartTimerId());
  for (TToolButton* b : {form_->tbSaveKeyImages, form_->ToolButton1, form_->tbLossyMode, form_->ToolButton8})
    EXPECT_FALSE(b->Visible()) << b->Name();
}

// The tools that act on every stack window sit in this order: link, a separator, the seven
// mouse tools, a separator, inverse, palette colour, reset.
TEST_F(MainWindow, ToolBarHoldsTheBroadcastToolsInOrder) {
  TFormApplication& f = *form_;
  std::vector<TToolButton*> shown;
  for (int i = 0; i < f.tbPatients->ButtonCount(); ++i) shown.push_back(f.tbPatients->Buttons(i));
  auto at = std::find(shown.begin(), shown.end(), f.tbLink);
  ASSERT_NE(at, shown.end());
  auto separator = [](TToolButton* b) { return b->Style() == tbsSeparator; };
  const std::vector<TToolButton*> tools{f.tbZoom,        f.tbVOI,         f.tbPan,        f.tbNavigator,
                                        f.tbMagnifier,   f.tbMeasurement, f.tbEdgeEnhancement};
  ASSERT_GE(shown.end() - at, 13);
  EXPECT_TRUE(separator(at[1]));
  for (size_t i = 0; i < tools.size(); ++i) EXPECT_EQ(at[2 + i], tools[i]) << i;
  EXPECT_TRUE(separator(at[9]));
  EXPECT_EQ(at[10], f.tbInverse);
  EXPECT_EQ(at[11], f.tbPaletteColor);
  EXPECT_EQ(at[12], f.tbReset);
}

// A window too narrow for the tool bar's buttons in one row: the strip takes a second row, so
// the last button stays inside the bar, uncovered; the close button keeps the strip's right
// end beside it; wide again, one row.
TEST_F(MainWindow, TheToolStripTakesARowMoreWhenTheButtonsDoNotFit) {
  TFormApplication& f = *form_;
  f.pnlToolButtons->SetVisible(true);  // as the start-up shows it
  const int oneRow = f.pnlTop->Height();
  for (const int width : {600, 1900}) {
    SCOPED_TRACE(width);
    f.SetBounds(0, 0, width, 700);
    f.AlignControls();
    EXPECT_LE(f.tbLossyMode->Left() + f.tbLossyMode->Width(), f.tbPatients->Width());
    EXPECT_LE(f.tbLossyMode->Top() + f.tbLossyMode->Height(), f.tbPatients->Height());
    EXPECT_EQ(f.tbSystemButtons->Left() + f.tbSystemButtons->Width(), f.pnlToolButtons->Width());
    EXPECT_LE(f.tbClose->Left() + f.tbClose->Width(), f.tbSystemButtons->Width());
    EXPECT_GE(f.tbSystemButtons->Left(), f.tbPatients->Left() + f.tbPatients->Width());
    EXPECT_EQ(f.pnlTop->Height(), oneRow + (f.tbPatients->RowCount() - 1) * f.tbPatients->ButtonHeight);
    EXPECT_EQ(f.tbPatients->RowCount() > 1, width == 600);
  }
}

// The start-up question keeps the button text that the About texts gave it: a strings page
// with "ok" but no "yes" shows its "ok"; Cancel ends the process, Yes goes on to the start.
TEST_F(MainWindow, StartupQuestionShowsTheAboutTextsButton) {
  const struct {
    const char* what;
    std::wstring strings;
    int answer;
    std::wstring button;
    int terminated;
  } cases[] = {
      {"ok without yes, answered Yes", L"<GUI_STRINGS><ok value=\"Fine\"/></GUI_STRINGS>", mrOk, L"Fine", 0},
      {"ok and yes, answered Cancel", L"<GUI_STRINGS><ok value=\"Fine\"/><yes value=\"Sure\"/></GUI_STRINGS>",
       mrCancel, L"Sure", 1},
      {"no page", L"", mrOk, L"Yes", 0},
  };
  ASSERT_EQ(form_->SessionNumber(), -1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    app::test::FakeStartup startup;
    if (!c.strings.empty()) startup.pages[L"GUI_STRINGS"] = c.strings;
    app::TFormAbout question(nullptr);
    question.ApplyGuiResources(&startup, nullptr, nullptr);
    std::wstring shown;
    bool cancelVisible = false;
    question.OnShow = [&](TObject*) {
      shown = question.lblOk->Caption();
      cancelVisible = question.lblCancell->Visible();
      question.SetModalResult(c.answer);
    };
    terminated_ = 0;
    form_->StartupQuestion = &question;
    form_->FormShow(form_.get());
    form_->StartupQuestion = nullptr;
    platform::KillTimer(form_->Handle(), form_->StartTimerId());
    EXPECT_EQ(shown, c.button);
    EXPECT_TRUE(cancelVisible);
    EXPECT_EQ(terminated_, c.terminated);
  }
}

// Nothing of the file set's opening runs while the start-up question is up: while its loop
// serves the window's messages for a second, the DICOMDIR beside the program is not opened and
// the opening's timer does not exist. Answered, the file set opens from that timer.
TEST_F(MainWindow, NothingOfTheOpeningRunsWhileTheStartupQuestionIsUp) {
  WriteImages(program_.path(), {1});
  WriteOwnDicomDir(program_.path());
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  struct Close {
    int fd;
    ~Close() { ::close(fd); }
  } closeWatch{watch};
  ASSERT_GE(::inotify_add_watch(watch, (program_.path() / "DICOMDIR").c_str(), IN_OPEN), 0);
  const auto opened = [watch] {
    alignas(inotify_event) char events[4096];
    return ::read(watch, events, sizeof events) > 0;
  };
  bool ticked = false;
  platform::Window clock([&](uint32_t message, platform::WParam, platform::LParam) -> platform::LResult {
    if (message == platform::kWmTimer) ticked = true;
    return 0;
  });
  app::TFormAbout question(nullptr);
  bool openedWhileUp = true, openingTimerWhileUp = true;
  question.OnShow = [&](TObject*) {
    platform::SetTimer(clock.Handle(), 1, 1000);
    ASSERT_TRUE(platform::testing::PumpUntil([&] { return ticked; }));
    platform::KillTimer(clock.Handle(), 1);
    openedWhileUp = opened();
    openingTimerWhileUp = platform::KillTimer(form_->Handle(), form_->StartTimerId());
    question.SetModalResult(mrOk);
  };
  ASSERT_EQ(form_->SessionNumber(), -1);
  form_->StartupQuestion = &question;
  form_->FormShow(form_.get());
  form_->StartupQuestion = nullptr;
  EXPECT_FALSE(openedWhileUp);
  EXPECT_FALSE(openingTimerWhileUp);
  EXPECT_EQ(terminated_, 0);
  ASSERT_TRUE(platform::testing::PumpUntil([&] { return form_->FileSetOpen(); }));
  EXPECT_TRUE(opened());
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(form_->FFileSet.GetDicomDir()->Patients().Count(), 1);
}

// A folder's save killed after its first swap: the next start's clean-up puts the folder back,
// and the window, once shown, says so once.
TEST_F(MainWindow, ASaveCutShortIsToldOnceAtTheNextStart) {
  const vistrel_tests::OwnWriterJournals state;  // the journals and notices of this test
  TempFolder data;
  WriteImages(data.path(), {3});
  const pid_t child = fork();
  if (child == 0) {
    int exchanges = 0;
    ORN_dicom::TanCommitBatch::FBeforeRename = [&] {
      if (++exchanges == 2) ::raise(SIGKILL);
    };
    ORN_dicom::TanDicomFileSet set;
    _exit(set.BuildFromFolder(data.path().string(), false) && set.SaveWithImages() ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  platform::RemoveEndedWritersTemporaries();  // what every program does first at its start

  for (int show = 0; show < 2; ++show) {
    form_->FormShow(form_.get());
    platform::KillTimer(form_->Handle(), form_->StartTimerId());
  }
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].caption, L"Notification");
  EXPECT_EQ(boxes_[0].flags, uint32_t(MB_OK | MB_ICONINFORMATION));
  EXPECT_NE(boxes_[0].text.find(L"was cut short after it had replaced 1 of its"), std::wstring::npos) << boxes_[0].text;
  EXPECT_NE(boxes_[0].text.find(platform::Utf8ToWide(fs::canonical(data.path()).string())), std::wstring::npos);
}

TEST(DicomTexts, DatesAndTimesReadLeniently) {
  platform::FileTime compact, dotted, hyphen;
  ASSERT_TRUE(ParseDicomDate("20040101", &compact));
  ASSERT_TRUE(ParseDicomDate("2004.01.01", &dotted));
  ASSERT_TRUE(ParseDicomDate(" 2004-01-01 ", &hyphen));
  EXPECT_EQ(compact.ticks, dotted.ticks);
  EXPECT_EQ(compact.ticks, hyphen.ticks);
  const char* refused[] = {"200401", "2004AB01", "", "0000101", "20041301", "20040145", "20040231", "20040431"};
  for (const char* text : refused) EXPECT_FALSE(ParseDicomDate(text, &compact)) << text;

  EXPECT_EQ(FormatDicomDate("20040105"), "1/5/2004");
  EXPECT_EQ(FormatDicomDate("2004.01.05"), "1/5/2004");
  EXPECT_EQ(FormatDicomDate("20040145"), "");  // read, then refused by the locale formatting
  EXPECT_EQ(FormatDicomDate("bad"), "");

  EXPECT_EQ(FormatDicomTime("1030"), "10:30:00");
  EXPECT_EQ(FormatDicomTime("103015.123456"), "10:30:15");
  EXPECT_EQ(FormatDicomTime("10:30:15"), "10:30:15");
  EXPECT_EQ(FormatDicomTime("103015+0100"), "10:30:15");
  EXPECT_EQ(FormatDicomTime("103099"), "");
  EXPECT_EQ(FormatDicomTime("2530"), "");
  EXPECT_EQ(FormatDicomTime("1"), "");

  platform::FileTime a{5}, b{5}, c{6};
  EXPECT_FALSE(FileTimeLess(&a, &b));
  EXPECT_TRUE(FileTimeEqual(&a, &b));
  EXPECT_TRUE(FileTimeLess(&a, &c));
}

TEST_F(MainWindow, StandaloneStartOnThreePatientsShowsOneBoxPerTick) {
  WriteImages(program_.path(), {3, 1, 2});
  WriteOwnDicomDir(program_.path());
  // As at start: the window is shown before the file set opens.
  form_->FormShow(form_.get());
  platform::KillTimer(form_->Handle(), form_->StartTimerId());
  // The navigator opens over the first patient before the tool strip and the patient buttons
  // are shown.
  bool stripShownUnderNavigator = true, patientButtonsShownUnderNavigator = true;
  int patientUnderNavigator = -1;
  form_->RunPatientNavigator = [&](int32_t&, int32_t&, int32_t&) {
    ++navigatorRuns_;
    stripShownUnderNavigator = form_->pnlToolButtons->Visible();
    patientButtonsShownUnderNavigator = form_->tbNextPatient->Enabled();
    patientUnderNavigator = form_->FListedPatient;
    return false;
  };
  form_->OpenStandaloneFileSet();
  ASSERT_TRUE(boxes_.empty()) << platform::WideToUtf8(boxes_[0].text);
  EXPECT_EQ(navigatorRuns_, 1);  // several patients: the navigator opens at once; cancelled
  EXPECT_FALSE(stripShownUnderNavigator);
  EXPECT_FALSE(patientButtonsShownUnderNavigator);
  EXPECT_EQ(patientUnderNavigator, 0);
  EXPECT_TRUE(form_->pnlToolButtons->Visible());
  EXPECT_EQ(form_->FPatientIndex, 0);
  EXPECT_EQ(form_->FListedPatient, 0);
  EXPECT_EQ(form_->lblStudiesListTitle->Caption(), L"Studies: 3");
  EXPECT_EQ(form_->FPatientInfo->lblName->Caption(), L"Patient^1");
  EXPECT_EQ(form_->FPatientInfo->lblPatient->Caption(), L"patient 1/3:");
  EXPECT_TRUE(form_->tbNextPatient->Visible());
  EXPECT_TRUE(form_->tbNextPatient->Enabled());
  EXPECT_FALSE(form_->tbPrevPatient->Enabled());
  EXPECT_TRUE(form_->tbClose->Enabled());
  // No box before the first tick; then one per tick.
  ASSERT_NE(Panel(), nullptr);
  EXPECT_TRUE(Panel()->Boxes.empty());
  // Each box is asked for ahead, while its tick is awaited: the first with the listing.
  const auto prepared = [this] {
    std::vector<int> studies;
    for (const auto& [study, title] : Panel()->Prepared) studies.push_back(study);
    return studies;
  };
  EXPECT_EQ(prepared(), std::vector<int>({0}));
  form_->OnTimer(form_->FStudyBoxTimerId);
  EXPECT_EQ(ShownStudies(), std::vector<int>({0}));
  EXPECT_EQ(prepared(), std::vector<int>({0, 1}));
  form_->OnTimer(form_->FStudyBoxTimerId);
  EXPECT_EQ(ShownStudies(), std::vector<int>({0, 1}));
  RunUntilBoxesComplete(*form_);
  EXPECT_EQ(ShownStudies(), std::vector<int>({0, 1, 2}));
  EXPECT_EQ(prepared(), std::vector<int>({0, 1, 2}));  // none after the last
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(Panel()->Prepared[i].second, Panel()->Boxes[i]->Title) << i;
  EXPECT_EQ(Panel()->Boxes[0]->Stacks, 1);
  // Title: date, time, modalities, accession number and description, blanks between; the
  // patient's studies come newest first.
  EXPECT_EQ(Panel()->Boxes[0]->Title, L"1/3/2004 10:10:10 CT  ");
  EXPECT_EQ(Panel()->Boxes[2]->Title, L"1/1/2004 10:10:10 CT  ");
  EXPECT_EQ(Panel()->Boxes[2]->LossyState, -1);
  EXPECT_TRUE(Panel()->Boxes[2]->Callbacks.TileDescription);

  // The age limits of the patient: three distinct dates, newest first.
  EXPECT_GT(form_->FStudyAgeLimits[0].ticks, form_->FStudyAgeLimits[1].ticks);
  EXPECT_GT(form_->FStudyAgeLimits[1].ticks, form_->FStudyAgeLimits[2].ticks);

  // Next patient: a new panel, numbering starts again.
  form_->tbNextPatient->Click();
  EXPECT_EQ(form_->FPatientIndex, 1);
  EXPECT_EQ(form_->lblStudiesListTitle->Caption(), L"Studies: 1");
  RunUntilBoxesComplete(*form_);
  EXPECT_EQ(ShownStudies(), std::vector<int>({0}));
  EXPECT_TRUE(form_->tbPrevPatient->Enabled());
}

// The box title lists each distinct Modality of the study's series once, an empty one too.
TEST_F(MainWindow, StudyBoxTitleListsEveryDistinctModalityOfTheSeries) {
  const struct {
    const char* seriesNumber;
    const char* modality;
  } series[] = {{"1", "CT"}, {"2", ""}, {"3", "CT"}};
  int n = 0;
  for (const auto& one : series) {
    ORN_dicom::testing::TestImage image;
    image.studyUID = "1.2.3.9.1";
    image.seriesUID = image.studyUID + "." + one.seriesNumber;
    image.seriesNumber = one.seriesNumber;
    image.sopInstance = image.seriesUID + ".1";
    image.modality = one.modality;
    image.studyDate = "20040101";
    fs::create_directories(program_.path() / "IMG");
    ASSERT_TRUE(ORN_dicom::testing::WriteTestImage((program_.path() / "IMG" / ("IM" + std::to_string(++n))).string(),
                                                   image));
  }
  WriteOwnDicomDir(program_.path());
  form_->OpenStandaloneFileSet();
  RunUntilBoxesComplete(*form_);
  ASSERT_NE(Panel(), nullptr);
  ASSERT_EQ(Panel()->Boxes.size(), 1u);
  std::vector<std::string> modalities;
  auto* study = form_->FFileSet.GetDicomDir()->Patients().At(0)->FStudies.At(0);
  ASSERT_EQ(study->FSeries.Count(), 3);
  for (int32_t i = 0; i < study->FSeries.Count(); ++i) {
    const std::string m = study->FSeries.At(i)->GetModality();
    if (std::find(modalities.begin(), modalities.end(), m) == modalities.end()) modalities.push_back(m);
  }
  ASSERT_EQ(modalities.size(), 2u);
  EXPECT_EQ(Panel()->Boxes[0]->Title,
            L"1/1/2004 10:10:10 " + platform::Utf8ToWide(modalities[0] + "," + modalities[1]) + L"  ");
}

TEST_F(MainWindow, OnePatientWithOneStackOpensThatStackWithoutNavigation) {
  WriteImages(program_.path(), {1});
  WriteOwnDicomDir(program_.path());
  form_->OpenStandaloneFileSet();
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(navigatorRuns_, 0);
  EXPECT_EQ(form_->FPatientIndex, 0);
  EXPECT_EQ(form_->FStudyIndex, 0);
  EXPECT_EQ(form_->FStackIndex, 0);
  EXPECT_FALSE(form_->tbNextPatient->Visible());
  EXPECT_FALSE(static_cast<bool>(form_->tbNextPatient->OnClick));
  EXPECT_TRUE(form_->tbPatientsList->Visible());
}

// Without the start-up record the patient display skips the GUI defaults: the link, palette
// and inverse buttons are set up, and the studies panel and its pin keep their state.
TEST_F(MainWindow, PatientDisplayWithoutStartupRecordKeepsThePanelAsItIs) {
  WriteImages(program_.path(), {1, 1});
  WriteOwnDicomDir(program_.path());
  ASSERT_EQ(form_->FResources, nullptr);
  form_->OpenStandaloneFileSet();
  ASSERT_TRUE(form_->FileSetOpen());
  for (const bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "panel shown" : "panel hidden");
    form_->pnlLeft->SetVisible(shown);
    form_->Splitter->SetVisible(shown);
    form_->tbStudiesPanelPin->SetDown(shown);
    for (TToolButton* b : {form_->tbLink, form_->tbPaletteColor, form_->tbInverse}) b->SetDown(true);
    form_->ShowPatient(0);
    EXPECT_EQ(form_->pnlLeft->Visible(), shown);
    EXPECT_EQ(form_->Splitter->Visible(), shown);
    EXPECT_EQ(form_->tbStudiesPanelPin->Down(), shown);
    for (TToolButton* b : {form_->tbLink, form_->tbPaletteColor, form_->tbInverse}) EXPECT_FALSE(b->Down());
  }
}

// In stand-alone mode the message line stays empty: a DICOMDIR whose image files are partly
// gone opens without a word there.
TEST_F(MainWindow, StandaloneStartLeavesTheMessageLineEmpty) {
  WriteImages(program_.path(), {1, 1}, 6);
  WriteOwnDicomDir(program_.path());
  for (int i : {2, 3, 5, 8, 12}) fs::remove(program_.path() / "IMG" / ("IM" + std::to_string(i)));
  form_->OpenStandaloneFileSet();
  RunUntilBoxesComplete(*form_);
  Application->ProcessMessages();
  EXPECT_EQ(form_->FMessagePanel->lblMessage->Caption(), L"");
  EXPECT_FALSE(form_->FMessagePanel->tmrMessages->Enabled()) << "nothing polls in stand-alone mode";
}

TEST_F(MainWindow, StandaloneStartFailuresCloseWithTheirTexts) {
  // No DICOMDIR beside the program.
  form_->OpenStandaloneFileSet();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, L"DICOMDIR file was not found.\nVistrel will be closed");
  EXPECT_EQ(boxes_[0].caption, L"Error");
  EXPECT_TRUE(form_->ProgramClosed);

  // A DICOMDIR that does not read.
  boxes_.clear();
  std::ofstream(program_.path() / "DICOMDIR") << "not a DICOMDIR";
  form_->ProgramClosed = false;
  form_->OpenStandaloneFileSet();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text.rfind(L"DICOMDIR Initialization Error.\n", 0), 0u);
  EXPECT_NE(boxes_[0].text.find(L"\nVistrel will be closed"), std::wstring::npos);
  EXPECT_TRUE(form_->ProgramClosed);
  EXPECT_FALSE(form_->FFileSet.FValid);
  EXPECT_TRUE(form_->tbClose->Enabled());
}

TEST_F(MainWindow, FileSetWithoutPatientsShowsAnEmptyWindow) {
  WriteImages(program_.path(), {1});
  {
    ORN_dicom::TanDicomFileSet set;
    ASSERT_TRUE(set.BuildFromFolder(program_.path().string(), false));
    ASSERT_TRUE(set.DeleteSeries("1.2.3.1.1.1", "1.2.3.1.1", "PID1")) << set.GetLastError();
    if (set.GetDicomDir()->Patients().Count() != 0) GTEST_SKIP() << "the patient stays with its last series";
    ASSERT_TRUE(set.SaveDicomDir(false)) << set.GetLastError();
  }
  form_->OpenStandaloneFileSet();
  EXPECT_TRUE(boxes_.empty());
  EXPECT_FALSE(form_->ProgramClosed);
  EXPECT_EQ(form_->FListedPatient, -1);
  EXPECT_EQ(form_->FMessagePanel->lblMessage->Caption(), L"") << "the message line stays empty";
}

TEST(HostTexts, TheCodePageReadsEveryByte) {
  // The ANSI code page (Windows-1252) reads the bytes as they come, mark bytes too: the start
  // drops those before the host's documents, never from the icon folder's name.
  const struct {
    std::string bytes;
    std::wstring text;
  } cases[] = {
      {"<s>\xC3\xA9</s>", L"<s>\u00C3\u00A9</s>"},
      {"<s>\xE9</s>", L"<s>\u00E9</s>"},
      {"\xBF" "Iconos", L"\u00BFIconos"},
      {"\xEF\xBB\xBF<s>", L"\u00EF\u00BB\u00BF<s>"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TFormApplication::DecodeHostText(-1, c.bytes.data(), static_cast<int32_t>(c.bytes.size())), c.text)
        << c.bytes;
  const char ansi[] = "<s>\xE9</s>";  // Windows-1252
  EXPECT_EQ(TFormApplication::DecodeHostText(-1, nullptr, 4), L"");
  // A conversion that fails gives its failure's name: a code page the system does not know.
  EXPECT_EQ(TFormApplication::DecodeHostText(54321, ansi, static_cast<int32_t>(sizeof ansi - 1)), L"INVALID_PARAMETER");
}

// A DICOMDIR of another writer (dcmmkdir), listing a key object document in KEYOBJ as a KEY
// OBJECT DOC record and an image: refused, and nothing in it is touched on the way, although no
// other run works on it.
TEST_F(MainWindow, ForeignDicomDirIsRefused) {
  if (!ORN_dicom::testing::HaveDcmtk()) GTEST_SKIP() << "no dcmtk";
  WriteImages(program_.path(), {1, 1});
  fs::create_directories(program_.path() / "KEYOBJ");
  ASSERT_TRUE(ORN_dicom::testing::WriteKeyObjectDocument((program_.path() / "KEYOBJ" / "KO000001").string()));
  const std::string command =
      "cd '" + program_.path().string() + "' && dcmmkdir -q --invent +r IMG KEYOBJ >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ASSERT_TRUE(fs::exists(program_.path() / "DICOMDIR"));
  std::map<std::string, std::string> before;
  auto contents = [&] {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(program_.path()))
      if (entry.is_regular_file()) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
      }
    return files;
  };
  before = contents();
  form_->TempFoldersInUse = nullptr;
  form_->OpenStandaloneFileSet();
  EXPECT_EQ(contents(), before);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text,
            L"The DICOMDIR file you are attempting to load was not built by ORN's tools.\nVistrel will be closed");
  EXPECT_TRUE(form_->ProgramClosed);
  EXPECT_FALSE(form_->FFileSet.FValid);

  // The same through the menu: refused, and the program keeps running.
  boxes_.clear();
  form_->ProgramClosed = false;
  struct Dialog : TOpenDialog {
    using TOpenDialog::TOpenDialog;
    bool Execute() override { return true; }
  };
  auto* dialog = new Dialog(form_.get());
  dialog->FileName = platform::Utf8ToWide((program_.path() / "DICOMDIR").string());
  form_->OpenDicomDirFileDialog = dialog;
  form_->OpenDicomDirFileExecute(nullptr);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, L"The DICOMDIR file you are attempting to load was not built by ORN's tools.");
  EXPECT_FALSE(form_->ProgramClosed);
  EXPECT_TRUE(form_->tbClose->Enabled());
}

TEST_F(MainWindow, RefusedDicomDirKeepsTheOpenFileSetShown) {
  WriteImages(program_.path(), {3, 1});
  WriteOwnDicomDir(program_.path());
  form_->OpenStandaloneFileSet();
  RunUntilBoxesComplete(*form_);
  ASSERT_NE(Panel(), nullptr);
  // Panels are counted, not told by address: a new one may take a freed one's room.
  const size_t panelsMade = panels_.size();
  const std::wstring title = form_->lblStudiesListTitle->Caption();
  const int patient = form_->FPatientIndex;

  TempFolder other;
  std::ofstream(other.path() / "garbage") << "not a DICOMDIR";
  const bool foreign = std::system("command -v dcmmkdir >/dev/null 2>&1") == 0;
  if (foreign) {
    WriteImages(other.path(), {1});
    const std::string command = "cd '" + other.path().string() + "' && dcmmkdir -q --invent +r IMG >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  struct Dialog : TOpenDialog {
    using TOpenDialog::TOpenDialog;
    bool Execute() override { return true; }
  };
  auto* dialog = new Dialog(form_.get());
  form_->OpenDicomDirFileDialog = dialog;
  struct Case {
    const char* name;
    std::string file;
    std::wstring boxStart;
  } cases[] = {
      {"missing", "no_such_dir/DICOMDIR", L"DICOMDIR Initialization Error.\n"},
      {"not DICOM", "garbage", L"DICOMDIR Initialization Error.\n"},
      {"another system's", foreign ? "DICOMDIR" : "",
       L"The DICOMDIR file you are attempting to load was not built by ORN's tools."},
  };
  for (const Case& c : cases) {
    if (c.file.empty()) continue;  // no dcmmkdir to write a foreign DICOMDIR
    SCOPED_TRACE(c.name);
    boxes_.clear();
    dialog->FileName = platform::Utf8ToWide((other.path() / c.file).string());
    form_->OpenDicomDirFileExecute(nullptr);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text.rfind(c.boxStart, 0), 0u) << platform::WideToUtf8(boxes_[0].text);
    // The open file set stays open and shown, as it was.
    EXPECT_TRUE(form_->FileSetOpen());
    EXPECT_EQ(panels_.size(), panelsMade);
    EXPECT_EQ(form_->FPatientIndex, patient);
    EXPECT_EQ(form_->lblStudiesListTitle->Caption(), title);
    EXPECT_EQ(form_->FFileSet.GetFolder(), program_.path().string());
    EXPECT_TRUE(form_->tbClose->Enabled());
  }

  // An accepted DICOMDIR replaces it.
  TempFolder accepted;
  WriteImages(accepted.path(), {1});
  WriteOwnDicomDir(accepted.path());
  boxes_.clear();
  dialog->FileName = platform::Utf8ToWide((accepted.path() / "DICOMDIR").string());
  form_->OpenDicomDirFileExecute(nullptr);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(panels_.size(), panelsMade + 1);
  EXPECT_EQ(form_->FFileSet.GetFolder(), accepted.path().string());
  RunUntilBoxesComplete(*form_);
  EXPECT_EQ(form_->lblStudiesListTitle->Caption(), L"Studies: 1");
}

// The patient buttons and the navigator's Ok without a study show the patient as ShowStudy
// gives it: a patient of one study opens that study; a patient of three studies shows none of
// them until the user chooses one.
TEST_F(MainWindow, PatientButtonsAndNavigatorShowThePatientAsShowStudyGivesIt) {
  WriteImages(program_.path(), {1, 3});  // the second patient has three studies, a stack each
  WriteOwnDicomDir(program_.path());
  form_->OpenStandaloneFileSet();
  RunUntilBoxesComplete(*form_);
  struct Case {
    const char* name;
    std::function<void()> move;
    int patient;
  } cases[] = {
      {"next patient", [this] { form_->tbNextPatient->Click(); }, 1},
      {"previous patient", [this] { form_->tbPrevPatient->Click(); }, 0},
      {"last patient", [this] { form_->tbLastPatient->Click(); }, 1},
      {"first patient", [this] { form_->tbFirstPatient->Click(); }, 0},
      {"navigator's Ok without a study",
       [this] {
         navigatorChoice_ = 1;
         form_->tbPatientsList->Click();
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.move();
    RunUntilBoxesComplete(*form_);
    Application->ProcessMessages();
    EXPECT_EQ(form_->FPatientIndex, c.patient);
    ASSERT_NE(Panel(), nullptr);
    ASSERT_FALSE(Panel()->Boxes.empty());
    const bool oneStudy = Panel()->Boxes.size() == 1;
    EXPECT_EQ(oneStudy, c.patient == 0);
    EXPECT_EQ(form_->FStudyIndex, oneStudy ? 0 : -1);
    for (const auto& box : Panel()->Boxes) EXPECT_EQ(box->Expanded, oneStudy) << "box of study " << box->Study;
  }
}

// A study of the shown patient asked for before its box has come: ShowStudy waits for the
// boxes, serving the window's timer, then opens the study and its stack; a window that goes
// while it waits for another patient's boxes ends the wait, and nothing of it is touched
// afterwards.
TEST_F(MainWindow, ShowStudyWaitsForTheBoxesOrEndsWhenTheWindowGoes) {
  WriteImages(program_.path(), {3, 2});
  WriteOwnDicomDir(program_.path());
  form_->OpenStandaloneFileSet();
  ASSERT_EQ(form_->FPatientIndex, 0);
  ASSERT_FALSE(form_->FStudyBoxesComplete);
  form_->ShowStudy(0, 2, 0);
  EXPECT_TRUE(form_->FStudyBoxesComplete);
  ASSERT_EQ(ShownStudies().size(), 3u);
  EXPECT_EQ(form_->FStudyIndex, 2);
  EXPECT_EQ(form_->FStackIndex, 0);
  EXPECT_TRUE(Panel()->Boxes[2]->Expanded);
  Panel()->Boxes[2]->TileCount();
  EXPECT_GE(Panel()->Boxes[2]->Tiles.at(0)->Clicks, 1);

  // The second patient asked for, and a message that closes the window before its boxes come.
  platform::Window closer([&](uint32_t message, platform::WParam, platform::LParam) -> platform::LResult {
    if (message == 0x8003) form_.reset();
    return 0;
  });
  ASSERT_TRUE(platform::PostMessage(closer.Handle(), 0x8003, 0, 0));
  TFormApplication* form = form_.get();
  form->ShowStudy(1, 1, 0);
  EXPECT_EQ(form_, nullptr);
}

TEST_F(MainWindow, FolderActionAnsweredNoChangesNoFile) {
  TempFolder data;
  WriteImages(data.path(), {2, 1, 1});
  const auto before = Checksums(data.path());
  ChooseFolder(data.path());
  answers_ = {IDNO};
  form_->OpenFolderExecute(nullptr);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, L"DICOMDIR data created successfully.\nWould You like to save?");
  EXPECT_EQ(boxes_[0].caption, L"Warning");
  EXPECT_EQ(Checksums(data.path()), before);
  EXPECT_EQ(form_->lblStudiesListTitle->Caption(), L"Studies: 2");
  EXPECT_EQ(navigatorRuns_, 1);
  EXPECT_TRUE(form_->tbClose->Enabled());

  // Yes writes the DICOMDIR; a second Yes then asks before replacing it, and No keeps it.
  boxes_.clear();
  answers_ = {IDYES};
  form_->OpenFolderExecute(nullptr);
  ASSERT_EQ(boxes_.size(), 2u);
  const std::wstring target = platform::Utf8ToWide(data.path().string() + "/DICOMDIR");
  EXPECT_EQ(boxes_[1].text, target + L"\n saved successfully.");
  EXPECT_EQ(boxes_[1].caption, L"Notification");
  ASSERT_TRUE(fs::exists(data.path() / "DICOMDIR"));
  // The old images are removed behind the save.
  ASSERT_TRUE(ORN_dicom::TanCommitBatch::WaitForOldFiles(std::chrono::minutes(1)));
  const auto saved = Checksums(data.path());
  boxes_.clear();
  answers_ = {IDYES, IDNO};
  form_->OpenFolderExecute(nullptr);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1].text, L"File already exists:\n" + target + L"\nOverwrite?");
  EXPECT_EQ(Checksums(data.path()), saved);
}

// Two studies under one Patient ID whose files name two different people: the folder opens
// as one patient (the records merge by Patient ID), and a warning names the ID before the save
// question; a folder of one person each gets no such warning.
TEST_F(MainWindow, FolderWithOnePatientIDForTwoPeopleWarns) {
  TempFolder data;
  fs::create_directories(data.path() / "IMG");
  for (int s = 0; s < 2; ++s) {
    ORN_dicom::testing::TestImage image;
    image.patientID = "PID7";
    image.patientName = s == 0 ? "Trial^Anna" : "Other^Bert";
    image.studyUID = "1.2.3.7." + std::to_string(s + 1);
    image.seriesUID = image.studyUID + ".1";
    image.sopInstance = image.seriesUID + ".1";
    ASSERT_TRUE(ORN_dicom::testing::WriteTestImage((data.path() / "IMG" / ("IM" + std::to_string(s))).string(), image));
  }
  ChooseFolder(data.path());
  answers_ = {IDOK, IDNO};
  form_->OpenFolderExecute(nullptr);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].text,
            L"The images of Patient ID \"PID7\" disagree on the patient's name, sex or birth date: they may belong to "
            L"different patients.");
  EXPECT_EQ(boxes_[0].caption, L"Warning");
  EXPECT_EQ(boxes_[1].text, L"DICOMDIR data created successfully.\nWould You like to save?");
  EXPECT_EQ(form_->FFileSet.GetDicomDir()->Patients().Count(), 1);

  TempFolder plain;
  WriteImages(plain.path(), {2, 1});
  ChooseFolder(plain.path());
  boxes_.clear();
  answers_ = {IDNO};
  form_->OpenFolderExecute(nullptr);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, L"DICOMDIR data created successfully.\nWould You like to save?");
}

// Files without Patient ID get one derived in their records; answered No the folder keeps every
// byte, answered Yes the files get the IDs their records hold, with the save.
TEST_F(MainWindow, FolderWithoutPatientIDsAnsweredNoChangesNoFile) {
  TempFolder data;
  WriteImages(data.path(), {1, 1}, 2, false);
  const auto before = Checksums(data.path());
  ChooseFolder(data.path());
  answers_ = {IDNO};
  form_->OpenFolderExecute(nullptr);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(Checksums(data.path()), before);
  ASSERT_EQ(form_->FFileSet.GetDicomDir()->Patients().Count(), 2);
  EXPECT_EQ(form_->FFileSet.GetDicomDir()->Patients().At(0)->GetPatientID().rfind("1.2.3.", 0), 0u);
  // The caption shows the stand-in marked as the program's, never as the patient's own ID.
  const auto shownID = [&] {
    const auto* patient = form_->FFileSet.GetDicomDir()->Patients().At(std::max(form_->FListedPatient, 0));
    return platform::Utf8ToWide(patient->GetPatientID()) + L" (no Patient ID)";
  };
  EXPECT_EQ(form_->FPatientInfo->lblID->Caption(), shownID());
  EXPECT_TRUE(form_->FPatientInfo->lblID->Visible());

  boxes_.clear();
  answers_ = {IDYES};
  form_->OpenFolderExecute(nullptr);
  // The old images are removed behind the save.
  ASSERT_TRUE(ORN_dicom::TanCommitBatch::WaitForOldFiles(std::chrono::minutes(1)));
  const auto after = Checksums(data.path());
  EXPECT_EQ(after.size(), before.size() + 1);  // the DICOMDIR
  for (const auto& [name, sum] : before) {
    ORN_dicom::TanDicomFileObject file;
    ASSERT_EQ(file.LoadFromFile((data.path() / name).string(), false), "") << name;
    const ORN_dicom::iDDE* id = file.FDataSet.Find(tag::PatientID);
    ASSERT_NE(id, nullptr) << name;
    EXPECT_EQ(id->GetString().rfind("1.2.3.", 0), 0u) << name;
  }
  // Saved into the files, the stand-in is still shown marked.
  EXPECT_EQ(form_->FPatientInfo->lblID->Caption(), shownID());
}

// A save of four images that fails from the third written file on (as a disk that fills):
// every file of the folder keeps its bytes, no DICOMDIR is written, and the box gives the
// reason and says that nothing was changed.
TEST_F(MainWindow, FolderSaveThatFailsPartWayChangesNoFile) {
  TempFolder data;
  WriteImages(data.path(), {1, 1}, 2, false);
  const auto before = Checksums(data.path());
  ChooseFolder(data.path());
  int writes = 0;
  ORN_dicom::TanDicomFileObject::FWriteFaultHook = [&](uint64_t) {
    if (++writes < 3) return true;
    platform::SetLastError(platform::err::DiskFull);
    return false;
  };
  answers_ = {IDYES};
  form_->OpenFolderExecute(nullptr);
  ORN_dicom::TanDicomFileObject::FWriteFaultHook = nullptr;
  EXPECT_EQ(Checksums(data.path()), before);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1].caption, L"Error");
  EXPECT_EQ(boxes_[1].text.rfind(L"Error saving DICOMDIR file:\n", 0), 0u) << boxes_[1].text;
  EXPECT_NE(boxes_[1].text.find(L"There is not enough space on the disk."), std::wstring::npos) << boxes_[1].text;
  EXPECT_NE(boxes_[1].text.find(L"No file was changed."), std::wstring::npos) << boxes_[1].text;
}

// While the save question stands, a saver of key images of another run stores three key images
// into the folder's file set (the DICOMDIR an earlier save wrote). Yes then saves under the file
// set's lock, with what was stored meanwhile: the DICOMDIR lists the three copies, each once.
TEST_F(MainWindow, FolderSaveKeepsKeyImagesStoredWhileTheQuestionStood) {
  const vistrel_tests::OwnWriterJournals records;  // the key images' copy records of this test
  TempFolder data, keys;
  WriteImages(data.path(), {1});
  WriteOwnDicomDir(data.path());
  for (int k = 1; k <= 3; ++k) {
    ORN_dicom::testing::TestImage key;
    key.patientID = "PID1";
    key.patientName = "Patient^1";
    key.studyUID = "1.2.3.1.1";
    key.studyDate = "20040101";
    key.seriesUID = "1.2.3.1.1.9";
    key.sopInstance = "1.2.3.1.1.9." + std::to_string(k);
    key.sopClass = "1.2.840.10008.5.1.4.1.1.88.59";  // key object selection
    key.modality = "KO";
    ASSERT_TRUE(ORN_dicom::testing::WriteTestImage((keys.path() / ("K" + std::to_string(k))).string(), key));
  }
  ChooseFolder(data.path());
  form_->MessageBoxHook = [this, &keys, &data](const std::wstring& text, const std::wstring& caption, uint32_t flags) {
    boxes_.push_back({text, caption, flags});
    if (boxes_.size() == 1) {
      ORN_dicom::TanDicomFileSet store;
      EXPECT_TRUE(store.OpenDicomDir((data.path() / "DICOMDIR").string()));
      for (int k = 1; k <= 3; ++k)
        EXPECT_TRUE(ORN_dicom_impl::key_objects::StoreKeyObject(store, (keys.path() / ("K" + std::to_string(k))).string()));
    }
    return IDYES;  // save, and replace the DICOMDIR
  };
  form_->OpenFolderExecute(nullptr);
  ASSERT_EQ(boxes_.size(), 3u);
  EXPECT_EQ(boxes_[2].caption, L"Notification") << boxes_[2].text;

  ORN_dicom::TanDicomFileSet saved;
  ASSERT_TRUE(saved.OpenDicomDir((data.path() / "DICOMDIR").string()));
  EXPECT_EQ(ORN_dicom_impl::key_objects::ReferencedFileIds(saved),
            (std::set<std::string>{"IMG\\IM1", "IMG\\IM2", "KEYOBJ\\KO000001", "KEYOBJ\\KO000002", "KEYOBJ\\KO000003"}));
  for (int k = 1; k <= 3; ++k)
    EXPECT_TRUE(ORN_dicom_impl::key_objects::ListsInstance(saved, "1.2.3.1.1.9." + std::to_string(k))) << k;
}

// A study of patient PID1 holding one object of the class alone (a report, a dose grid): its
// series ".1" and instance ".1.1" below the study's UID.
ORN_dicom::testing::TestImage LoneObjectStudyOfPatient1(const std::string& study, const char* date,
                                                        const char* sopClass, const char* modality) {
  ORN_dicom::testing::TestImage object;
  object.patientID = "PID1";
  object.patientName = "Patient^1";
  object.studyUID = study;
  object.seriesUID = study + ".1";
  object.sopInstance = study + ".1.1";
  object.studyDate = date;
  object.sopClass = sopClass;
  object.modality = modality;
  return object;
}

// A folder with files left out (a cut file, a second copy of an image) opens with the message
// line empty.
TEST_F(MainWindow, FolderWithFilesLeftOutLeavesTheMessageLineEmpty) {
  TempFolder data;
  WriteImages(data.path(), {2});
  std::ofstream(data.path() / "a_cut.dcm", std::ios::binary) << std::string(128, '\0') + "DICM";
  fs::copy_file(data.path() / "IMG" / "IM1", data.path() / "b_copy.dcm");
  ChooseFolder(data.path());
  answers_ = {IDNO};
  form_->OpenFolderExecute(nullptr);
  EXPECT_EQ(form_->FMessagePanel->lblMessage->Caption(), L"");
}

// Files an opened folder leaves out stay untouched in the user's folder; each is named with
// its reason in the reject log beside the program. The message line stays empty, also for a
// study whose series give no stack.
TEST_F(MainWindow, FolderLeavesNoFileOutWithoutAWord) {
  TempFolder data;
  WriteImages(data.path(), {2});
  std::ofstream(data.path() / "j2k.dcm", std::ios::binary)
      << ORN_dicom::testing::Part10HeaderBytes("1.2.840.10008.1.2.4.90");  // JPEG 2000
  std::ofstream(data.path() / "IMG" / "cut.dcm", std::ios::binary) << std::string(128, '\0') + "DICM";
  // a second study of the patient holding only a report
  const ORN_dicom::testing::TestImage report =
      LoneObjectStudyOfPatient1("1.2.3.1.9", "20040109", "1.2.840.10008.5.1.4.1.1.88.11", "SR");
  ASSERT_TRUE(ORN_dicom::testing::WriteTestImage((data.path() / "report.dcm").string(), report));
  const auto before = Checksums(data.path());
  ChooseFolder(data.path());
  answers_ = {IDNO};
  form_->OpenFolderExecute(nullptr);
  EXPECT_EQ(Checksums(data.path()), before) << "the user's folder is left as it was";

  const std::string log = program_.path().string() + "/DicomkDirErrors.log";
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  const std::string full = fs::canonical(data.path()).string() + "/";
  for (const std::string name : {"j2k.dcm", "IMG/cut.dcm"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(text.str().find("[ file: " + full + name + "]"), std::string::npos) << text.str();
  }
  EXPECT_NE(text.str().find("Unsupported representation type (1.2.840.10008.1.2.4.90)"), std::string::npos);
  EXPECT_EQ(form_->FMessagePanel->lblMessage->Caption(), L"");
  RunUntilBoxesComplete(*form_);
  EXPECT_EQ(form_->FMessagePanel->lblMessage->Caption(), L"");
}

// The files of an opened folder that are no DICOM files are passed over silently: named in no
// log and counted nowhere, in a folder of such files only and in one with images too.
TEST_F(MainWindow, FolderPassesOverFilesThatAreNoDicomFilesSilently) {
  const std::vector<std::string> others = {"notes.txt", "scan.pdf", "read me"};
  for (const bool images : {false, true}) {
    SCOPED_TRACE(images ? "with images" : "no DICOM file");
    TempFolder data;
    if (images) WriteImages(data.path(), {2});
    for (const std::string& name : others) std::ofstream(data.path() / name, std::ios::binary) << "no DICOM";
    const std::string log = program_.path().string() + "/DicomkDirErrors.log";
    fs::remove(log);
    boxes_.clear();
    ChooseFolder(data.path());
    answers_ = {IDNO};
    form_->OpenFolderExecute(nullptr);

    ASSERT_EQ(boxes_.size(), 1u);
    for (const std::string& name : others)
      EXPECT_EQ(boxes_[0].text.find(platform::Utf8ToWide(name)), std::wstring::npos) << name;
    EXPECT_FALSE(fs::exists(log));
    EXPECT_EQ(form_->FMessagePanel->lblMessage->Caption(), L"");
  }
}

// A folder whose files are all refused (two transfer syntaxes the program does not read): the
// error box gives the file set's last error; the log beside the program names every file with
// its own reason.
TEST_F(MainWindow, FolderOfRefusedFilesOnlyGivesTheLastErrorInTheBox) {
  TempFolder data;
  std::map<std::string, std::string> syntaxes;  // file name: its transfer syntax
  for (int i = 1; i <= 4; ++i) syntaxes["j2k_" + std::to_string(i) + ".dcm"] = "1.2.840.10008.1.2.4.90";
  for (int i = 1; i <= 3; ++i) syntaxes["jls_" + std::to_string(i) + ".dcm"] = "1.2.840.10008.1.2.4.80";
  for (const auto& [name, syntax] : syntaxes)
    std::ofstream(data.path() / name, std::ios::binary) << ORN_dicom::testing::Part10HeaderBytes(syntax);
  ChooseFolder(data.path());
  answers_ = {IDOK};
  form_->OpenFolderExecute(nullptr);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].caption, L"Error");
  const std::string text = platform::WideToUtf8(boxes_[0].text);
  const std::string prefix = "DICOMDIR Initialization Error.\n";
  ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
  const std::string lastError = text.substr(prefix.size());
  EXPECT_EQ(lastError.find('\n'), std::string::npos) << "one reason, the last error: " << text;
  EXPECT_NE(lastError.find("(1.2.840.10008.1.2.4."), std::string::npos) << text;
  std::ifstream in(program_.path() / "DicomkDirErrors.log", std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const auto& [name, syntax] : syntaxes) {
    EXPECT_NE(log.find(name), std::string::npos) << name;
    EXPECT_NE(log.find("(" + syntax + ")"), std::string::npos) << syntax;
  }
}

// A study without stacks (an RT Dose alone) gets its box; the message line says nothing of it.
TEST_F(MainWindow, AStudyWithoutStacksLeavesTheMessageLineEmpty) {
  WriteImages(program_.path(), {1, 1});
  // a second study of the first patient: a dose grid only
  const ORN_dicom::testing::TestImage dose =
      LoneObjectStudyOfPatient1("1.2.3.1.8", "20040108", "1.2.840.10008.5.1.4.1.1.481.2", "RTDOSE");
  ASSERT_TRUE(ORN_dicom::testing::WriteTestImage((program_.path() / "IMG" / "DOSE").string(), dose));
  WriteOwnDicomDir(program_.path());
  form_->OpenStandaloneFileSet();
  RunUntilBoxesComplete(*form_);
  ASSERT_EQ(form_->FPatientIndex, 0);
  EXPECT_EQ(form_->FMessagePanel->lblMessage->Caption(), L"");
}

TEST_F(MainWindow, OpeningAnotherFileSetStopsTheOldBoxes) {
  WriteImages(program_.path(), {3, 1});
  WriteOwnDicomDir(program_.path());
  form_->OpenStandaloneFileSet();
  form_->OnTimer(form_->FStudyBoxTimerId);  // one box of the old patient
  ASSERT_EQ(Panel()->Boxes.size(), 1u);
  const size_t panelsMade = panels_.size();

  TempFolder other;
  WriteImages(other.path(), {1});
  ChooseFolder(other.path());
  answers_ = {IDNO};
  form_->OpenFolderExecute(nullptr);
  // One patient with one stack: shown at once, on a new panel whose boxes are its own (counted,
  // not told by its address: the new panel may take the old one's freed room).
  EXPECT_EQ(panels_.size(), panelsMade + 1);
  RunUntilBoxesComplete(*form_);
  EXPECT_EQ(ShownStudies(), std::vector<int>({0}));
  EXPECT_EQ(form_->lblStudiesListTitle->Caption(), L"Studies: 1");
  EXPECT_EQ(form_->FStudyIndex, 0);
}

// A series with a slice missing is shown as two stacks: the description of each tile holds the
// fields of the record and nothing more (no hint naming the missing slice), in their order.
TEST_F(MainWindow, TileDescriptionsHoldTheRecordsFieldsOnly) {
  struct Slices {
    const char* SeriesNumber;
    std::vector<int> Numbers;  // instance numbers; slice n lies at z = 2.5 (n - 1)
  };
  int n = 0;
  for (const Slices& series : {Slices{"4", {1, 2, 3, 5, 6}}, Slices{"5", {1, 2, 3, 4, 5}}})
    for (int number : series.Numbers) {
      ORN_dicom::testing::TestImage image;
      image.studyUID = "1.2.3.7";
      image.seriesUID = image.studyUID + "." + series.SeriesNumber;
      image.seriesNumber = series.SeriesNumber;
      image.sopInstance = image.seriesUID + "." + std::to_string(number);
      image.instanceNumber = number;
      image.position = std::vector<double>{0, 0, 2.5 * (number - 1)};
      fs::create_directories(program_.path() / "IMG");
      ASSERT_TRUE(ORN_dicom::testing::WriteTestImage((program_.path() / "IMG" / ("IM" + std::to_string(++n))).string(), image));
    }
  WriteOwnDicomDir(program_.path());
  form_->OpenStandaloneFileSet();
  const struct {
    int Series, Stack, SeriesNumber, ImageCount;
  } expected[] = {{0, 0, 4, 3}, {0, 1, 4, 2}, {1, 0, 5, 5}};
  for (int stack = 0; stack < 3; ++stack) {
    TStackTileDescription tile;
    ASSERT_TRUE(form_->GetStackTileInfo(0, stack, tile));
    // Exactly the twelve fields of the record, in its order: a field more does not bind.
    auto& [studyIndex, seriesIndex, stackIndex, icon, seriesNumber, imageCount, mainLabel, seriesDate, seriesTime,
           modality, bodyPart, description] = tile;
    platform::DeleteBitmap(icon);
    EXPECT_EQ(studyIndex, 0) << stack;
    EXPECT_EQ(seriesIndex, expected[stack].Series) << stack;
    EXPECT_EQ(stackIndex, expected[stack].Stack) << stack;
    EXPECT_EQ(seriesNumber, expected[stack].SeriesNumber) << stack;
    EXPECT_EQ(imageCount, expected[stack].ImageCount) << stack;
    EXPECT_EQ(modality, "CT") << stack;
    (void)mainLabel, (void)seriesDate, (void)seriesTime, (void)bodyPart, (void)description;
  }
}

TEST_F(MainWindow, StackTilesAndPlacementCarryTheWindowsSettings) {
  WriteImages(program_.path(), {2, 1});
  WriteOwnDicomDir(program_.path());
  form_->OpenStandaloneFileSet();
  TStackTileDescription tile;
  ASSERT_TRUE(form_->GetStackTileInfo(1, 0, tile));
  EXPECT_EQ(tile.StudyIndex, 1);
  EXPECT_EQ(tile.SeriesIndex, 0);
  EXPECT_EQ(tile.ImageCount, 2);
  EXPECT_EQ(tile.Modality, "CT");
  EXPECT_EQ(tile.SeriesNumber, 1);
  platform::DeleteBitmap(tile.Icon);
  EXPECT_THROW(form_->GetStackTileInfo(1, 5, tile), std::out_of_range);

  std::ostringstream images, states, frames;
  std::string key;
  ASSERT_TRUE(form_->FillEngineFileLists(0, 0, 0, false, images, states, frames, key));
  // Study 0 is the newer one, of the third and fourth file.
  EXPECT_EQ(images.str(), program_.path().string() + "/IMG/IM3\n" + program_.path().string() + "/IMG/IM4\n" +
                              std::string(1, '\0'));
  EXPECT_EQ(frames.str(), std::string("0\n0\n") + '\0');
  EXPECT_EQ(states.str(), std::string(1, '\0'));
  EXPECT_FALSE(key.empty());

  // Placing: the matrix is 1 x 1; the window gets the settings and the texts of its series.
  std::vector<Received> log;
  FakeStackWindow window(&log, "A");
  window.Study = 1, window.Series = 0, window.Stack = 0;
  form_->tbInverse->SetDown(true);
  form_->FOppositePan = true;
  form_->FStatisticsFlags = 0x5;
  ASSERT_TRUE(form_->PlaceNewStackWindow(window));
  EXPECT_EQ(areas_.back()->Cells[0], &window);
  EXPECT_TRUE(window.Shown);
  EXPECT_TRUE(window.InverseSet);
  EXPECT_TRUE(window.OppositePan);
  EXPECT_TRUE(window.ToolbarPinned);
  EXPECT_TRUE(window.Statistics[0]);
  EXPECT_FALSE(window.Statistics[1]);
  EXPECT_TRUE(window.Statistics[2]);
  EXPECT_EQ(window.Embedded.PatientName, L"Patient^1");
  EXPECT_EQ(window.Embedded.SeriesInstanceUID, "1.2.3.1.1.1");
  EXPECT_EQ(window.Embedded.SeriesNumber, "1");
  EXPECT_EQ(window.Chronological, 1);  // its study is the second newest of the patient
  // A full matrix without an active window has no cell; a negative cell is refused.
  FakeStackWindow second(&log, "B");
  EXPECT_FALSE(form_->PlaceNewStackWindow(second));
  EXPECT_FALSE(form_->PlaceStackWindowInCell(second, -1));
  EXPECT_TRUE(form_->PlaceStackWindowInCell(second, 0));
  EXPECT_EQ(areas_.back()->Cells[0], &second);
  EXPECT_FALSE(second.Shown);
}

// A DICOMDIR holds one patient record per Patient ID: the windows' first images tell whether its
// studies name one patient. Once images of two studies disagree the message line says so, once
// for the ID; the records stay one patient. This is the one notice of the program's own on the
// line (a wrong patient's images shown as a prior are a plainly wrong result).
TEST_F(MainWindow, StacksOfOnePatientIDWhoseImagesNameTwoPeopleAreToldOnce) {
  struct Case {
    const char* what;
    ORN_dicom::TPatientIdentity first, second;
    bool secondRead;
    bool toldAfterSecond;
  };
  const Case cases[] = {
      {"sex and birth date differ", {"DOE^JANE", "F", "19600101"}, {"DOE^JANE", "M", "19700101"}, true, true},
      {"the names differ", {"DOE^JANE", "", ""}, {"ROE^JOHN", "", ""}, true, true},
      {"one person, padding and case aside", {"DOE^JANE", "F", "19600101"}, {"Doe^Jane^^", "F", "19600101"}, true,
       false},
      {"a value one image lacks", {"DOE^JANE", "F", "19600101"}, {"DOE^JANE", "", ""}, true, false},
      {"the second image's header not read", {"DOE^JANE", "F", "19600101"}, {"ROE^JOHN", "M", "19700101"}, false,
       false},
  };
  // A patient of two studies for each case.
  WriteImages(program_.path(), std::vector<int>(std::size(cases), 2));
  WriteOwnDicomDir(program_.path());
  form_->OpenStandaloneFileSet();
  ASSERT_EQ(form_->FFileSet.GetDicomDir()->Patients().Count(), int(std::size(cases)));
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.what);
    form_->ShowPatient(int(k));
    const std::string id = "PID" + std::to_string(k + 1);
    ORN_dicom::TanPatientIE* patient = form_->FFileSet.GetDicomDir()->Patients().At(int(k));
    ASSERT_EQ(patient->GetPatientID(), id);
    ASSERT_EQ(patient->FStudies.Count(), 2);
    std::vector<std::wstring> notices;
    form_->FMessagePanel->OnNotice = [&](const std::wstring& text) {
      if (!text.empty()) notices.push_back(text);
    };
    std::vector<Received> log;
    FakeStackWindow current(&log, "A"), prior(&log, "B"), again(&log, "C");
    current.Study = 0, prior.Study = 1, again.Study = 0;
    current.Series = prior.Series = again.Series = 0;
    current.Stack = prior.Stack = again.Stack = 0;
    current.HasImageFile = again.HasImageFile = true;
    prior.HasImageFile = c.secondRead;
    current.ImagePatient = c.first;
    prior.ImagePatient = again.ImagePatient = c.second;
    ASSERT_TRUE(form_->PlaceStackWindowInCell(current, 0));
    EXPECT_TRUE(notices.empty());  // one study alone has nothing to disagree with
    ASSERT_TRUE(form_->PlaceStackWindowInCell(prior, 0));
    ASSERT_EQ(notices.size(), c.toldAfterSecond ? 1u : 0u);
    if (c.toldAfterSecond) {
      EXPECT_EQ(form_->FMessagePanel->lblMessage->Caption(),
                L"The images of Patient ID \"" + platform::Utf8ToWide(id) +
                    L"\" disagree on the patient's name, sex or birth date: they may belong to different patients.");
    }
    // A third window, over the first study again: an ID is told once, and the images of one
    // study are not compared with each other.
    ASSERT_TRUE(form_->PlaceStackWindowInCell(again, 0));
    EXPECT_EQ(notices.size(), c.toldAfterSecond ? 1u : 0u);
    EXPECT_EQ(form_->FFileSet.GetDicomDir()->Patients().Count(), int(std::size(cases)));  // still merged by ID
    form_->FMessagePanel->OnNotice = nullptr;
    areas_.back()->ReleaseAllWindows();  // the windows end with the case
  }
}

// The relay of the stack windows' requests, with real windows receiving real messages.
class Relay : public MainWindow {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    WriteImages(program_.path(), {1, 1});
    WriteOwnDicomDir(program_.path());
    form_->OpenStandaloneFileSet();
    form_->SetMatrix(2, 2);
    area_ = areas_.back();
    area_->Cells = {&a_, &b_, &c_, nullptr};
    Application->ProcessMessages();
    log_.clear();
  }
  std::vector<Received> Served() {
    Application->ProcessMessages();
    std::vector<Received> served = log_;
    log_.clear();
    return served;
  }
  static platform::LParam Code(int code, int high = 0) { return static_cast<platform::LParam>(code | (high << 16)); }

  std::vector<Received> log_;
  FakeStackWindow a_{&log_, "A"}, b_{&log_, "B"}, c_{&log_, "C"};
  FakeClientArea* area_ = nullptr;
};

TEST_F(Relay, ToolCodesPressButtonsStoreSettingsAndReachEveryWindow) {
  const platform::WParam fromA = a_.Handle();
  struct Case {
    int code;
    TToolButton* TFormApplication::*button;
  } pressed[] = {{1, &TFormApplication::tbZoom},         {2, &TFormApplication::tbVOI},
                 {3, &TFormApplication::tbPan},          {4, &TFormApplication::tbNavigator},
                 {5, &TFormApplication::tbMagnifier},    {7, &TFormApplication::tbEdgeEnhancement},
                 {10, &TFormApplication::tbNavigator}};
  for (const Case& c : pressed) {
    form_->OnStackWindowTool(fromA, Code(c.code));
    EXPECT_TRUE((form_.get()->*c.button)->Down()) << c.code;
    const std::vector<Received> expected = {{"A", kWmStackTool, fromA, Code(c.code)},
                                            {"B", kWmStackTool, fromA, Code(c.code)},
                                            {"C", kWmStackTool, fromA, Code(c.code)}};
    EXPECT_EQ(Served(), expected) << c.code;
  }
  // Codes without an action of the main window pass on unchanged.
  for (int code : {9, 11, 15, 21, 40}) {
    form_->OnStackWindowTool(fromA, Code(code));
    EXPECT_EQ(Served().size(), 3u) << code;
  }
  // Settings carry their value in WParam and reach every window.
  form_->OnStackWindowTool(0, Code(12));
  EXPECT_FALSE(form_->FStackToolsPanelFix);
  form_->OnStackWindowTool(1, Code(13));
  EXPECT_TRUE(form_->FNavigatorPanelFix);
  form_->OnStackWindowTool(7, Code(16));
  EXPECT_EQ(form_->FLinkAutomated, 7);
  form_->OnStackWindowTool(0, Code(18));
  EXPECT_FALSE(form_->FShowStackInfo);
  form_->OnStackWindowTool(fromA, Code(20, 0xB));
  EXPECT_EQ(form_->FStatisticsFlags, 0xB);
  EXPECT_EQ(Served().size(), 15u);

  // Code 6: every window, the sender included, gets the tool and then the measurement type.
  form_->FMeasurementType = 3;
  form_->OnStackWindowTool(fromA, Code(6));
  EXPECT_TRUE(form_->tbMeasurement->Down());
  const std::vector<Received> measurement = {
      {"A", kWmStackTool, fromA, Code(6)}, {"A", kWmMeasurementType, 0, 3}, {"B", kWmStackTool, fromA, Code(6)},
      {"B", kWmMeasurementType, 0, 3},     {"C", kWmStackTool, fromA, Code(6)}, {"C", kWmMeasurementType, 0, 3}};
  EXPECT_EQ(Served(), measurement);
}

TEST_F(Relay, QueriesMirrorsOppositePanAndActivation) {
  const platform::WParam fromB = b_.Handle();
  // A query while the magnifier is down is answered to the asker only.
  form_->tbMagnifier->SetDown(true);
  form_->OnStackWindowTool(fromB, Code(0));
  EXPECT_EQ(Served(), std::vector<Received>({{"B", kWmStackTool, 0, 5}}));
  // No tool down: no answer.
  form_->tbMagnifier->SetDown(false);
  form_->OnStackWindowTool(fromB, Code(0));
  EXPECT_TRUE(Served().empty());

  // Palette colour on all three windows of a 2 x 2 matrix with one empty cell: unchanged.
  a_.Palette = b_.Palette = c_.Palette = true;
  form_->OnStackWindowTool(fromB, Code(19));
  EXPECT_FALSE(form_->tbPaletteColor->Down());
  FakeStackWindow d(&log_, "D");
  d.Palette = true;
  area_->Cells[3] = &d;
  form_->OnStackWindowTool(fromB, Code(19));
  EXPECT_TRUE(form_->tbPaletteColor->Down());
  // Link on two of three windows: unchanged; on none: up.
  area_->Cells[3] = nullptr;
  form_->tbLink->SetDown(true);
  a_.Link = b_.Link = true;
  form_->OnStackWindowTool(fromB, Code(17));
  EXPECT_TRUE(form_->tbLink->Down());
  a_.Link = b_.Link = false;
  form_->OnStackWindowTool(fromB, Code(17));
  EXPECT_FALSE(form_->tbLink->Down());
  // Inverse on all three windows of a 2 x 2 matrix with one empty cell: the empty cell stops
  // the all-on case and the button keeps its state; with all four cells inverse it goes down;
  // a mixed matrix keeps it; none inverse puts it up.
  a_.Inverse = b_.Inverse = c_.Inverse = true;
  form_->OnStackWindowTool(fromB, Code(8));
  EXPECT_FALSE(form_->tbInverse->Down());
  d.Inverse = true;
  area_->Cells[3] = &d;
  form_->OnStackWindowTool(fromB, Code(8));
  EXPECT_TRUE(form_->tbInverse->Down());
  b_.Inverse = false;
  form_->OnStackWindowTool(fromB, Code(8));
  EXPECT_TRUE(form_->tbInverse->Down());
  a_.Inverse = c_.Inverse = d.Inverse = false;
  form_->OnStackWindowTool(fromB, Code(8));
  EXPECT_FALSE(form_->tbInverse->Down());
  area_->Cells[3] = nullptr;
  EXPECT_TRUE(Served().empty());

  // Code 33 sets the option on every window but the sender (which set its own), posting nothing.
  form_->OnStackWindowTool(fromB, Code(33, 1));
  EXPECT_TRUE(form_->FOppositePan);
  EXPECT_TRUE(a_.OppositePan);
  EXPECT_FALSE(b_.OppositePan);
  EXPECT_TRUE(c_.OppositePan);
  EXPECT_TRUE(Served().empty());

  // Activation is sent to every window, the sender included.
  form_->OnStackWindowActivated(fromB, 0);
  EXPECT_EQ(log_, std::vector<Received>({{"A", kWmStackDeactivate, fromB, 0},
                                         {"B", kWmStackDeactivate, fromB, 0},
                                         {"C", kWmStackDeactivate, fromB, 0}}));
  log_.clear();
  // The measurement type goes to the others; a detach empties the sender's cell.
  form_->OnMeasurementType(fromB, 4);
  EXPECT_EQ(Served(), std::vector<Received>({{"A", kWmMeasurementType, fromB, 4}, {"C", kWmMeasurementType, fromB, 4}}));
  form_->OnStackWindowDetach(fromB, 0);
  EXPECT_EQ(area_->Cells[1], nullptr);
  EXPECT_EQ(area_->Relayouts, 1);
  form_->OnStackWindowDetach(12345, 0);  // a handle no cell holds
  EXPECT_EQ(area_->Relayouts, 1);
}

// Monitors of the desktop as the start-up record reports them: every point is on `at`.
class FakeMonitors : public app::TResourceInitialization {
 public:
  int GetMonitorCount() override { return count; }
  int GetMonitorAt(const TPoint&, TRect* rect) override {
    if (at >= 0 && rect) *rect = monitors.at(static_cast<size_t>(at));
    return at;
  }
  bool GetMonitorRectAt(int index, TRect* rect) override {
    if (index < 0 || index >= static_cast<int>(monitors.size())) return false;
    *rect = monitors[static_cast<size_t>(index)];
    return true;
  }
  int count = 2, at = 1;
  std::vector<TRect> monitors;
};

// A cell maximized while the window spans two monitors fills the part of pnlBase on the cell's
// monitor, keeps to that part when the window changes size, and covers all of pnlBase again
// when the cell is restored.
TEST_F(Relay, MaximizedCellOnOneOfTwoMonitorsKeepsToItsMonitor) {
  FakeMonitors monitors;
  struct Forget {
    TFormApplication* form;
    ~Forget() { form->FResources = nullptr; }
  } forget{form_.get()};
  form_->SetBounds(0, 0, 900, 600);
  form_->Show();  // a hidden panel hears of no resize
  platform::KillTimer(form_->Handle(), form_->StartTimerId());
  Application->ProcessMessages();
  form_->FResources = &monitors;
  const TPoint origin = form_->pnlBase->ClientToScreen(Point(0, 0));
  // The second monitor starts 200 pixels into pnlBase and reaches far past it.
  monitors.monitors = {Rect(origin.x - 5000, origin.y - 5000, origin.x + 200, origin.y + 5000),
                       Rect(origin.x + 200, origin.y - 5000, origin.x + 5000, origin.y + 5000)};
  auto bounds = [&] {
    TControl* c = form_->pnlClientArea;
    return std::vector<int>{c->Left(), c->Top(), c->Width(), c->Height()};
  };

  // One monitor: nothing moves.
  monitors.count = 1;
  form_->OnClientMaximizeChanged(true, 1);
  EXPECT_EQ(form_->pnlClientArea->Align(), alClient);

  monitors.count = 2;
  form_->OnClientMaximizeChanged(true, 1);
  EXPECT_EQ(form_->pnlClientArea->Tag, 1);
  EXPECT_EQ(form_->pnlClientArea->Align(), alNone);
  EXPECT_EQ(bounds(), (std::vector<int>{200, 0, form_->pnlBase->ClientWidth() - 200, form_->pnlBase->ClientHeight()}));

  // The window grows: the client area grows with pnlBase's part on the monitor.
  form_->pnlClientArea->SetVisible(false);
  const int before = form_->pnlBase->ClientWidth();
  form_->SetBounds(0, 0, 1100, 700);
  Application->ProcessMessages();
  ASSERT_GT(form_->pnlBase->ClientWidth(), before);
  ASSERT_EQ(form_->pnlBase->ClientToScreen(Point(0, 0)).x, origin.x);
  EXPECT_EQ(bounds(), (std::vector<int>{200, 0, form_->pnlBase->ClientWidth() - 200, form_->pnlBase->ClientHeight()}));
  EXPECT_TRUE(form_->pnlClientArea->Visible());
  bool resize = false;
  int w = 1, h = 1;
  form_->pnlBaseCanResize(form_->pnlBase, w, h, resize);
  EXPECT_TRUE(resize);

  // A cell without a window, or a point on no monitor, leaves the layout.
  area_->Cells[3] = nullptr;
  form_->OnClientMaximizeChanged(false, -1);
  EXPECT_EQ(form_->pnlClientArea->Align(), alClient);
  EXPECT_EQ(form_->pnlClientArea->Tag, -1);
  form_->OnClientMaximizeChanged(true, 3);
  EXPECT_EQ(form_->pnlClientArea->Align(), alClient);
  monitors.at = -1;
  form_->OnClientMaximizeChanged(true, 0);
  EXPECT_EQ(form_->pnlClientArea->Align(), alClient);
  EXPECT_EQ(form_->pnlClientArea->Tag, -1);
  // Restored, a resize keeps the whole of pnlBase.
  form_->SetBounds(0, 0, 1000, 650);
  Application->ProcessMessages();
  EXPECT_EQ(bounds(), (std::vector<int>{0, 0, form_->pnlBase->ClientWidth(), form_->pnlBase->ClientHeight()}));
}

TEST_F(Relay, ReferenceLineContainersLiveUntilEveryWindowHasReadThem) {
  // Each window reads the container it is handed when its message is served (ASan sees a read
  // of a freed one).
  std::vector<size_t> planesRead;
  for (FakeStackWindow* w : {&a_, &b_, &c_})
    w->Frame.WindowProc = [&planesRead](uint32_t message, platform::WParam wParam, platform::LParam lParam) {
      if (message == kWmStackTool && (lParam & 0xFFFF) == 14)
        planesRead.push_back(wParam ? reinterpret_cast<TgbReferenceLineContainer*>(wParam)->Planes().size() : 99);
      return platform::LResult(0);
    };
  auto* first = new TgbReferenceLineContainer(7);
  const std::vector<uint8_t> two(2 * 384);
  first->Assign(two.data(), uint32_t(two.size()));
  form_->OnStackWindowTool(reinterpret_cast<platform::WParam>(first), Code(14));
  EXPECT_EQ(form_->FReferenceLines.get(), first);
  const std::weak_ptr<TgbReferenceLineContainer> firstHeld = form_->FReferenceLines;
  // The same pointer again: kept, passed on.
  form_->OnStackWindowTool(reinterpret_cast<platform::WParam>(first), Code(14));
  EXPECT_EQ(form_->FReferenceLines.get(), first);
  // A new one before any window read the first: the deliveries waiting hold the first.
  auto* second = new TgbReferenceLineContainer(8);
  second->Assign(nullptr, 0);
  form_->OnStackWindowTool(reinterpret_cast<platform::WParam>(second), Code(14));
  EXPECT_EQ(form_->FReferenceLines.get(), second);
  EXPECT_FALSE(firstHeld.expired());
  Application->ProcessMessages();
  // The first container, twice to three windows, then the empty second.
  EXPECT_EQ(planesRead, (std::vector<size_t>{2, 2, 2, 2, 2, 2, 0, 0, 0}));
  EXPECT_TRUE(firstHeld.expired()) << "read by every window: nothing holds it any more";
  // Handing back a null pointer clears the lines, and the windows are told so.
  planesRead.clear();
  form_->OnStackWindowTool(0, Code(14));
  EXPECT_FALSE(form_->FReferenceLines);
  Application->ProcessMessages();
  EXPECT_EQ(planesRead, (std::vector<size_t>{99, 99, 99}));
  Served();
}

TEST_F(MainWindow, StudiesPanelWidthRules) {
  WriteImages(program_.path(), {1, 1});
  WriteOwnDicomDir(program_.path());
  // Shown, as the program's first patient display shows it from the start-up record.
  form_->pnlLeft->SetVisible(true);
  form_->Splitter->SetVisible(true);
  form_->OpenStandaloneFileSet();
  Panel()->PreferredWidth = 60;
  form_->FFitStudiesPanel = true;
  form_->tbStudiesPanelPin->SetDown(false);
  form_->tbStudiesPanelPinClick(nullptr);
  EXPECT_TRUE(form_->pnlStudiesResize->Visible());
  EXPECT_FALSE(form_->Splitter->Visible());
  form_->FitStudiesPanelWidth(300);
  EXPECT_EQ(form_->pnlLeft->Width(), 309);
  form_->tbStudiesPanelPin->SetDown(true);
  form_->tbStudiesPanelPinClick(nullptr);
  EXPECT_FALSE(form_->pnlStudiesResize->Visible());
  form_->FitStudiesPanelWidth(300);
  EXPECT_EQ(form_->pnlLeft->Width(), 302);
  EXPECT_EQ(form_->FStudiesPanelWidth, 302);
  // Down: the icon width; up again: the remembered width.
  form_->tbMinimizeToIcons->SetDown(true);
  form_->tbMinimizeToIconsClick(nullptr);
  EXPECT_EQ(form_->pnlLeft->Width(), 60);
  EXPECT_TRUE(form_->tbMinimizeToIcons->Down());
  form_->tbMinimizeToIcons->SetDown(false);
  form_->tbMinimizeToIconsClick(nullptr);
  EXPECT_EQ(form_->pnlLeft->Width(), 302);
  // Dragging the pinned panel's splitter: a wider width is remembered; dragged below the icons,
  // the panel stops at the icon width, the icons button goes down and the wider width is kept.
  form_->Splitter->MoveBy(50);
  EXPECT_EQ(form_->pnlLeft->Width(), 352);
  EXPECT_EQ(form_->FStudiesPanelWidth, 352);
  EXPECT_FALSE(form_->tbMinimizeToIcons->Down());
  form_->Splitter->MoveBy(-320);
  EXPECT_EQ(form_->pnlLeft->Width(), 60);
  EXPECT_TRUE(form_->tbMinimizeToIcons->Down());
  EXPECT_EQ(form_->FStudiesPanelWidth, 352);
  form_->tbMinimizeToIcons->SetDown(false);
  form_->tbMinimizeToIconsClick(nullptr);
  EXPECT_EQ(form_->pnlLeft->Width(), 352);
  // Sorting: reverses the boxes and inserts later ones first.
  form_->tbSortingForward->SetDown(true);
  form_->tbSortingForwardClick(nullptr);
  EXPECT_EQ(Panel()->Reversals, 1);
  EXPECT_FALSE(form_->FAppendStudyBoxes);
  EXPECT_EQ(form_->tbSortingForward->Hint(), L"sort forward");
  EXPECT_FALSE(form_->MoveCell(0, 0));
}

// The panel buttons' pictures: without a skin the window's fixed pictures; a skinned button
// switches between its own normal and pressed pictures and keeps its place in the list.
TEST_F(MainWindow, StudiesPanelButtonsShowTheirPictures) {
  form_->tbStudiesPanelPin->SetDown(true);
  form_->tbStudiesPanelPinClick(nullptr);
  EXPECT_EQ(form_->tbStudiesPanelPin->ImageIndex(), 14);
  form_->tbStudiesPanelPin->SetDown(false);
  form_->tbStudiesPanelPinClick(nullptr);
  EXPECT_EQ(form_->tbStudiesPanelPin->ImageIndex(), 13);

  TImageList *normal = form_->ilNormal24x24, *store = form_->ilStore24x24;
  const auto colour = [](TColor c) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(16, 16);
    bitmap->Canvas()->Brush.Color = c;
    bitmap->Canvas()->FillRect(Rect(0, 0, 16, 16));
    bitmap->Canvas()->Release();
    return bitmap;
  };
  const auto pixel = [](TImageList* list, int index) {
    TBitmap bitmap;
    if (!list->GetBitmap(index, &bitmap)) return -2L;
    const uint8_t* p = bitmap.ScanLine(8) + 4 * 8;
    return long(p[2] | p[1] << 8 | p[0] << 16);
  };
  for (TImageList* list : {normal, store}) {
    list->Clear();
    list->Width = list->Height = 16;
  }
  normal->AddMasked(colour(clRed).get(), clFuchsia);
  store->AddMasked(colour(clRed).get(), clFuchsia);
  store->AddMasked(colour(clBlue).get(), clFuchsia);
  app::TToolButtonImages* record = app::EnsureButtonImages(form_->tbSortingForward);
  ASSERT_NE(record, nullptr);
  record->normalIndex = 0;
  record->pressedIndex = 1;
  dynamic_cast<TToolBar*>(form_->tbSortingForward->Parent())->Images = normal;
  form_->tbSortingForward->SetImageIndex(0);
  form_->tbSortingForward->SetDown(true);
  form_->tbSortingForwardClick(nullptr);
  EXPECT_EQ(form_->tbSortingForward->ImageIndex(), 0);
  EXPECT_EQ(pixel(normal, 0), pixel(store, 1));
  form_->tbSortingForward->SetDown(false);
  form_->tbSortingForwardClick(nullptr);
  EXPECT_EQ(form_->tbSortingForward->ImageIndex(), 0);
  EXPECT_EQ(pixel(normal, 0), pixel(store, 0));
  EXPECT_NE(pixel(store, 0), pixel(store, 1));
}

// The stand-alone start over a key-image and a reconstruction root that hold a live run's
// folders (one as it looks after a step of the clock), folders of ended runs and another
// program's folders: only the ended runs' folders that the program recorded lose what they left
// (transient, discarded, the reconstruction's task files); files marked for saving keep theirs, and so does a folder named like a run's that no
// run recorded. Nothing changes while another run of this user works on the same file set, or
// with the settings off; a run of another user, or on another file set, holds nothing up.
TEST_F(MainWindow, StandaloneStartCleansOnlyTheFoldersOfEndedRuns) {
  WriteImages(program_.path(), {1});
  WriteOwnDicomDir(program_.path());
  TempFolder temp;
  const fs::path keys = temp.path() / "keys", mpr = temp.path() / "mpr", outside = temp.path() / "outside";
  const std::string live = ORN_key_images::OwnProcessFolderName();
  uint32_t id = 0;
  uint64_t created = 0;
  ASSERT_TRUE(ORN_key_images::ParseProcessFolderName(live, id, created));
  // Ended runs: one whose process id this process has since, one whose id no process has.
  const std::string reused = ORN_key_images::ProcessFolderName(id, created + 1);
  const std::string ended = ORN_key_images::ProcessFolderName(0xFFFFFFF0u, created);
  const std::string linked = ORN_key_images::ProcessFolderName(0xFFFFFFF1u, created);
  const std::string unrecorded = ORN_key_images::ProcessFolderName(0xFFFFFFF2u, created);
  // This run's folder as another run sees it once the clock was set on by an hour after this run
  // named it: the name's creation time is not the one this process has now, its recorded start
  // since boot is.
  const std::string stepped = ORN_key_images::ProcessFolderName(id, created - 3600 * 10000000ull);
  platform::StartSinceBoot start;
  ASSERT_TRUE(platform::ProcessStartSinceBoot(id, start));
  // The records and presence locks of this test alone; another user's are elsewhere.
  const fs::path state = temp.path() / "state", otherUser = temp.path() / "other-user";
  ASSERT_TRUE(platform::MakeOwnFolder(state.string()));
  ASSERT_TRUE(platform::MakeOwnFolder(otherUser.string()));
  const char* oldState = std::getenv("XDG_STATE_HOME");
  const std::string keptState = oldState ? oldState : "";
  ::setenv("XDG_STATE_HOME", state.c_str(), 1);
  auto file = [](const fs::path& path, uint32_t word) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
    EXPECT_TRUE(platform::SetFileAttributes(path.string(), word));
  };
  // A secondary reconstruction's task as a run leaves it: a slice, the half-written one, the
  // engine's folder with its files.
  auto task = [&](const fs::path& folder) {
    file(folder / "0000000A" / "00000001.ornkitmp", platform::attr::Hidden);
    file(folder / "0000000A" / "00000002", platform::attr::Normal);
    for (const char* name : {"00000001", "00000002.part", "success"})
      file(folder / "0000000A" / "TEM_0000000A" / name, platform::attr::Normal);
  };
  auto make = [&] {
    fs::remove_all(keys);
    fs::remove_all(mpr);
    fs::remove_all(outside);
    for (const fs::path& root : {keys, mpr}) {
      // The ended runs' folders as those runs made them: recorded, closed to others.
      fs::create_directories(root);
      EXPECT_FALSE(ORN_key_images::MakeProcessFolder(root.string(), reused).empty());
      EXPECT_FALSE(ORN_key_images::MakeProcessFolder(root.string(), ended).empty());
      EXPECT_FALSE(ORN_key_images::MakeProcessFolder(root.string(), stepped).empty());
      EXPECT_TRUE(ORN_key_images::RecordProcessFolderOwner((root / stepped).string(), id, start));
      file(root / stepped / "1.ornkitmp", platform::attr::Hidden);
      file(root / stepped / "2.ornkitmp", platform::attr::Offline);
      task(root / stepped);
      file(root / unrecorded / "1.ornkitmp", platform::attr::Hidden);
      file(root / live / "1.ornkitmp", platform::attr::Hidden);
      task(root / live);
      file(root / reused / "1.ornkitmp", platform::attr::Hidden);
      file(root / reused / "2.ornkitmp", platform::attr::Offline);
      task(root / reused);
      file(root / ended / "1.ornkitmp", platform::attr::ReadOnly | platform::attr::Archive);
      file(root / ended / "2.ornkitmp", platform::attr::Hidden);
      // Another program's: names that are no process folder's, a link named like one.
      file(root / "photos" / "1.ornkitmp", platform::attr::Hidden);
      task(root / "photos");
      file(root / "0000000000000000000000ff" / "1.ornkitmp", platform::attr::Hidden);
      file(outside / root.filename() / "1.ornkitmp", platform::attr::Hidden);
      fs::create_directory_symlink(outside / root.filename(), root / linked);
    }
  };
  auto entries = [&] {
    std::set<std::string> names;
    for (const fs::path& root : {keys, mpr, outside})
      for (const auto& entry : fs::recursive_directory_iterator(root))
        names.insert(fs::relative(entry.path(), temp.path()).generic_string());
    return names;
  };
  const std::string on = "[KEY IMAGES]\nAllow=1\nTempDIR=" + keys.string() + "/\n[SECONDARY MPR SERIES]\nAllow=1\nTempDIR=" +
                         mpr.string() + "\n";
  const std::string off = "[KEY IMAGES]\nAllow=0\nTempDIR=" + keys.string() + "\n[SECONDARY MPR SERIES]\nAllow=0\nTempDIR=" +
                          mpr.string() + "\n";
  std::string programFolder;
  ASSERT_TRUE(platform::ResolvedPath(program_.path().string(), &programFolder));
  // Another run, as it holds its presence: on a file set, in a user's state folder.
  auto runOn = [](const fs::path& userState, const std::string& fileSet) {
    fs::create_directories(userState / "vistrel" / "runs");
    fs::permissions(userState / "vistrel", fs::perms::owner_all, fs::perm_options::replace);
    fs::permissions(userState / "vistrel" / "runs", fs::perms::owner_all, fs::perm_options::replace);
    return std::make_unique<platform::Lock>(platform::Lock::File(
        (userState / "vistrel" / "runs" / (platform::TextKey(fileSet) + ".lock")).string(), platform::Lock::Mode::Shared, 0));
  };
  struct Case {
    const char* name;
    const std::string& settings;
    std::function<std::unique_ptr<platform::Lock>()> other;
    bool cleaned;
  } cases[] = {
      {"another run of this user on this file set", on, [&] { return runOn(state, programFolder); }, false},
      {"settings off", off, nullptr, false},
      {"another user's run on this file set", on, [&] { return runOn(otherUser, programFolder); }, true},
      {"a run on another file set", on, [&] { return runOn(state, (temp.path() / "elsewhere").string()); }, true},
      {"alone", on, nullptr, true},
  };
  form_->ProgramIniPath = (program_.path() / "Vistrel.ini").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make();
    const std::set<std::string> before = entries();
    std::ofstream(form_->ProgramIniPath, std::ios::trunc) << c.settings;
    form_->TempFoldersInUse = nullptr;
    const std::unique_ptr<platform::Lock> other = c.other ? c.other() : nullptr;
    boxes_.clear();
    form_->OpenStandaloneFileSet();
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(form_->FPatientIndex, 0);
    std::set<std::string> expected = before;
    if (c.cleaned) {
      for (const std::string root : {"keys", "mpr"}) {
        std::erase_if(expected, [&](const std::string& name) { return name.rfind(root + "/" + reused, 0) == 0; });
        expected.erase(root + "/" + ended + "/2.ornkitmp");
      }
    }
    EXPECT_EQ(entries(), expected);
  }
  if (oldState) ::setenv("XDG_STATE_HOME", keptState.c_str(), 1);
  else ::unsetenv("XDG_STATE_HOME");
}

// A DICOMDIR of another writer is refused, and what ended runs left is settled only for a file
// set that was accepted: the ended run's transient key image stays.
TEST_F(MainWindow, StandaloneStartSettlesEndedRunsOnlyForAnAcceptedFileSet) {
  WriteImages(program_.path(), {1});
  WriteOwnDicomDir(program_.path());
  TempFolder temp;
  const fs::path keys = temp.path() / "keys", state = temp.path() / "state";
  ASSERT_TRUE(platform::MakeOwnFolder(state.string()));
  const char* oldState = std::getenv("XDG_STATE_HOME");
  const std::string keptState = oldState ? oldState : "";
  ::setenv("XDG_STATE_HOME", state.c_str(), 1);
  uint32_t id = 0;
  uint64_t created = 0;
  ASSERT_TRUE(ORN_key_images::ParseProcessFolderName(ORN_key_images::OwnProcessFolderName(), id, created));
  const std::string ended = ORN_key_images::ProcessFolderName(0xFFFFFFF0u, created);
  fs::create_directories(keys);
  ASSERT_FALSE(ORN_key_images::MakeProcessFolder(keys.string(), ended).empty());
  const fs::path left = keys / ended / "2.ornkitmp";
  std::ofstream(left) << "x";
  ASSERT_TRUE(platform::SetFileAttributes(left.string(), platform::attr::Hidden));
  form_->ProgramIniPath = (program_.path() / "Vistrel.ini").string();
  std::ofstream(form_->ProgramIniPath, std::ios::trunc) << "[KEY IMAGES]\nAllow=1\nTempDIR=" << keys.string() << "/\n";
  form_->TempFoldersInUse = nullptr;

  // The DICOMDIR names another writer in its meta information: it is read, then refused.
  {
    const fs::path dicomDir = program_.path() / "DICOMDIR";
    std::string bytes;
    {
      std::ifstream in(dicomDir, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const size_t at = bytes.find("ORN_V3");
    ASSERT_NE(at, std::string::npos);
    bytes[at + 5] = '9';
    std::ofstream(dicomDir, std::ios::binary | std::ios::trunc) << bytes;
  }
  form_->OpenStandaloneFileSet();
  if (oldState) ::setenv("XDG_STATE_HOME", keptState.c_str(), 1);
  else ::unsetenv("XDG_STATE_HOME");

  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text,
            L"The DICOMDIR file you are attempting to load was not built by ORN's tools.\nVistrel will be closed");
  EXPECT_TRUE(form_->ProgramClosed);
  EXPECT_TRUE(fs::exists(left));
}

// The session start's cleaning of a root with an ended run's transient key image asks whether
// to archive it while this process alone bears the program's name, also beside one running
// key-object saver; a second process of the program's name, or two running savers, hold it back.
TEST_F(MainWindow, ASecondInstanceOrTwoRunningSaversHoldTheCleaningBack) {
  TempFolder temp;
  const fs::path root = temp.path() / "keys";
  fs::create_directories(root);
  const std::string live = ORN_key_images::OwnProcessFolderName();
  uint32_t id = 0;
  uint64_t created = 0;
  ASSERT_TRUE(ORN_key_images::ParseProcessFolderName(live, id, created));
  const std::string ended = ORN_key_images::ProcessFolderName(0xFFFFFFF0u, created);
  const fs::path transient = root / ended / "1.ornkitmp";
  // The ended run's transient key image, as it left it.
  auto leaveTransient = [&] {
    if (!fs::exists(root / ended)) {
      ASSERT_FALSE(ORN_key_images::MakeProcessFolder(root.string(), ended).empty());
    }
    platform::SetFileAttributes(transient.string(), platform::attr::Normal);
    std::ofstream(transient) << "x";
    ASSERT_TRUE(platform::SetFileAttributes(transient.string(), platform::attr::Hidden));
  };
  // The cleaning savers this process started have ended (they work on the root meanwhile).
  auto cleanersEnded = [] {
    for (const platform::ProcessEntry& entry : platform::ProcessSnapshot())
      if (entry.exeName == "Markstow.exe" && entry.parentPid == platform::CurrentProcessId()) return false;
    return true;
  };
  // The program and the savers under names of this test's own: copies of sleep. One copy of the
  // program's name stands for this run, a second for another instance.
  const std::string own = std::to_string(platform::CurrentProcessId());
  form_->ProgramProcessName = "Vis" + own + ".exe";
  form_->SaverProcessName = "Kis" + own + ".exe";
  for (const std::string& name : {form_->ProgramProcessName, form_->SaverProcessName})
    fs::copy_file("/bin/sleep", temp.path() / name);
  // The saver a cleaning starts finds no host store: it ends without touching anything.
  const char* oldStore = std::getenv("VISTREL_HOST_STORE");
  const std::string keptStore = oldStore ? oldStore : "";
  ::setenv("VISTREL_HOST_STORE", (temp.path() / "no-host").c_str(), 1);
  std::map<std::string, std::vector<std::unique_ptr<platform::Process>>> running;
  auto countRunning = [&](const std::string& name) {
    int32_t n = 0;
    orn_key_images::TanKeyImageCleanerImplementation().IsProcessRunning(name, &n);
    return n;
  };
  // Starts or ends copies until `count` of the name run.
  auto runCopies = [&](const std::string& name, int count) {
    std::vector<std::unique_ptr<platform::Process>>& copies = running[name];
    while (int(copies.size()) < count) {
      copies.push_back(platform::Process::Start((temp.path() / name).string() + " 60", {}));
      ASSERT_TRUE(copies.back());
    }
    while (int(copies.size()) > count) {
      copies.back()->Terminate(0);
      copies.pop_back();
    }
    ASSERT_TRUE(platform::testing::PumpUntil([&] { return countRunning(name) == count; }));
  };
  const struct {
    int programs;
    int savers;
    bool asked;
  } cases[] = {{1, 0, true}, {1, 1, true}, {1, 2, false}, {2, 0, false}, {2, 1, false}, {1, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.programs) + " programs, " + std::to_string(c.savers) + " savers");
    runCopies(form_->ProgramProcessName, c.programs);
    runCopies(form_->SaverProcessName, c.savers);
    ASSERT_TRUE(platform::testing::PumpUntil(cleanersEnded));
    leaveTransient();
    boxes_.clear();
    answers_ = {IDYES};
    form_->CleanStaleTempFolders(root.string(), true);
    const bool asked = !boxes_.empty() && boxes_.front().text.find(form_->Texts.msgFoundTemporaryKeyObjects) == 0;
    EXPECT_EQ(asked, c.asked);
    answers_.clear();
  }
  runCopies(form_->ProgramProcessName, 0);
  runCopies(form_->SaverProcessName, 0);
  EXPECT_TRUE(platform::testing::PumpUntil(cleanersEnded));
  if (oldStore) ::setenv("VISTREL_HOST_STORE", keptStore.c_str(), 1);
  else ::unsetenv("VISTREL_HOST_STORE");
}

TEST_F(MainWindow, ClosingMarksThisRunsHiddenKeyImagesDiscarded) {
  TempFolder keys;
  form_->RunKeyImageFolder = keys.path().string();
  const std::pair<const char*, uint32_t> files[] = {
      {"a.ornkitmp", platform::attr::Hidden},
      {"b.ornkitmp", platform::attr::Hidden | platform::attr::Archive},
      {"c.ornkitmp", platform::attr::Archive},
      {"d.other", platform::attr::Hidden}};
  for (const auto& [name, attributes] : files) {
    const std::string path = (keys.path() / name).string();
    std::ofstream(path) << "x";
    ASSERT_TRUE(platform::SetFileAttributes(path, attributes));
  }
  // A link in the run's folder to a key image elsewhere: that file is not the run's.
  TempFolder elsewhere;
  const std::string linked = (elsewhere.path() / "e.ornkitmp").string();
  std::ofstream(linked) << "x";
  ASSERT_TRUE(platform::SetFileAttributes(linked, platform::attr::Hidden));
  std::filesystem::create_symlink(linked, keys.path() / "e.ornkitmp");
  // Without the key-image button nothing is asked.
  form_->tbCloseClick(nullptr);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(terminated_, 1);

  form_->tbSaveKeyImages->SetVisible(true);
  form_->tbSaveKeyImages->SetEnabled(true);
  answers_ = {IDNO};
  form_->exit1Click(nullptr);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, L"Some temporary key image objects were not saved to archive.\nWould You like to save?");
  EXPECT_EQ(terminated_, 2);
  auto attributes = [&](const char* name) { return platform::GetFileAttributes((keys.path() / name).string()); };
  // Discarded, and in stand-alone mode then removed with the run's finished key images; the
  // others are no transient key images and stay.
  EXPECT_EQ(attributes("a.ornkitmp"), platform::kInvalidFileAttributes);
  EXPECT_EQ(attributes("b.ornkitmp"), platform::attr::Hidden | platform::attr::Archive);
  EXPECT_EQ(attributes("c.ornkitmp"), platform::attr::Archive);
  EXPECT_EQ(attributes("d.other"), platform::attr::Hidden);
  EXPECT_EQ(platform::GetFileAttributes(linked), platform::attr::Hidden);
}

// A file-set proxy that takes key-image folders as the program's own proxy does: it reports
// one object per ready file to the main window (0x8407), with the results the test chooses.
class KeyImageProxy : public vistrel_main::test::FakeHostProxy {
 public:
  struct State {
    std::vector<std::string> folders;
    std::vector<int32_t> results;  // one per reported object; 0 when missing
    int32_t answer = 0;
  };
  explicit KeyImageProxy(std::shared_ptr<State> state)
      : FakeHostProxy(std::make_shared<vistrel_main::test::FakeHostState>()), state_(std::move(state)) {}

 protected:
  int32_t SaveKeyObjects(const char* folder, platform::WindowHandle notify) override {
    state_->folders.push_back(folder);
    // A refused hand-over reports nothing.
    if (state_->answer != 0) return state_->answer;
    size_t reported = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      const uint32_t word = platform::GetFileAttributes(entry.path().string());
      if (word != (platform::attr::ReadOnly | platform::attr::Archive)) continue;
      const int32_t result = reported < state_->results.size() ? state_->results[reported] : 0;
      ++reported;
      platform::PostMessage(notify, kWmKeyImageArchived, 0, result);
    }
    return state_->answer;
  }

 private:
  std::shared_ptr<State> state_;
};

class MainWindowKeyImages : public MainWindow {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    proxy_ = std::make_shared<KeyImageProxy::State>();
    ORN_dicom_impl::InstallFileSetProxy(new KeyImageProxy(proxy_));
    form_->KeyImagesAllowed = [] { return true; };
    form_->RunKeyImageFolder = keys_.path().string();
  }
  void TearDown() override { ORN_dicom_impl::InstallFileSetProxy(nullptr); }
  std::string Transient(const std::string& name) {
    const std::string path = (keys_.path() / name).string();
    std::ofstream(path) << "x";
    EXPECT_TRUE(platform::SetFileAttributes(path, platform::attr::Hidden));
    return path;
  }
  TempFolder keys_;
  std::shared_ptr<KeyImageProxy::State> proxy_;
};

TEST_F(MainWindowKeyImages, ThreeArchivedObjectsRunTheGaugeToSuccessAndResetIt) {
  const std::string a = Transient("a.ornkitmp"), b = Transient("b.ornkitmp"), c = Transient("c.ornkitmp");
  ASSERT_TRUE(form_->ArchiveKeyImageFolder(keys_.path().string()));
  ASSERT_EQ(proxy_->folders, std::vector<std::string>{keys_.path().string()});
  for (const std::string& path : {a, b, c})
    EXPECT_EQ(platform::GetFileAttributes(path), platform::attr::ReadOnly | platform::attr::Archive);
  EXPECT_TRUE(form_->CGaugeProgressBarBottom->Visible());
  EXPECT_EQ(form_->CGaugeProgressBarBottom->MaxValue, 4);
  EXPECT_EQ(form_->ldlProgresBarBottom->Caption(), L"Archiving of Key Image Series...0\\3");
  platform::ProcessMessages();
  EXPECT_FALSE(form_->CGaugeProgressBarBottom->Visible());
  EXPECT_FALSE(form_->ldlProgresBarBottom->Visible());
  EXPECT_EQ(form_->ldlProgresBarBottom->Caption(), L"Archivation of Key Image objects completed successfully.");
  EXPECT_EQ(form_->CGaugeProgressBarBottom->MaxValue, 1);
  EXPECT_TRUE(boxes_.empty());
  // Nothing transient left: nothing is handed over.
  EXPECT_TRUE(form_->ArchiveKeyImageFolder(keys_.path().string()));
  EXPECT_EQ(proxy_->folders.size(), 1u);
}

TEST_F(MainWindowKeyImages, AFailedObjectOrARefusedFolderEndsWithTheErrorBox) {
  Transient("a.ornkitmp");
  Transient("b.ornkitmp");
  proxy_->results = {0, 5};
  ASSERT_TRUE(form_->ArchiveKeyImageFolder(keys_.path().string()));
  platform::ProcessMessages();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, L"Error occured during archiving some Key Image Object...");
  EXPECT_FALSE(form_->CGaugeProgressBarBottom->Visible());

  // The proxy refuses the folder: the files stay marked for saving, for the saver or the cleaner.
  const std::string c = Transient("c.ornkitmp");
  proxy_->answer = 5;
  proxy_->results.clear();
  EXPECT_FALSE(form_->ArchiveKeyImageFolder(keys_.path().string()));
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(form_->ldlProgresBarBottom->Caption(), L"Error occured during archiving some Key Image Object...");
  EXPECT_EQ(platform::GetFileAttributes(c), platform::attr::ReadOnly | platform::attr::Archive);
  // Nothing waits for the refused files: the gauge goes, and the next batch ends on its own reports.
  EXPECT_FALSE(form_->CGaugeProgressBarBottom->Visible());
  EXPECT_EQ(form_->CGaugeProgressBarBottom->MaxValue, 1);
  proxy_->answer = 0;
  proxy_->results = {0};
  for (const char* stored : {"a.ornkitmp", "b.ornkitmp", "c.ornkitmp"}) {
    platform::SetFileAttributes((keys_.path() / stored).string(), platform::attr::Normal);
    fs::remove(keys_.path() / stored);
  }
  Transient("d.ornkitmp");
  ASSERT_TRUE(form_->ArchiveKeyImageFolder(keys_.path().string()));
  EXPECT_EQ(form_->CGaugeProgressBarBottom->MaxValue, 2);
  platform::ProcessMessages();
  EXPECT_FALSE(form_->CGaugeProgressBarBottom->Visible());
  EXPECT_EQ(form_->ldlProgresBarBottom->Caption(), L"Archivation of Key Image objects completed successfully.");
}

// Yes at close runs the archive button: its count question comes next, and OK there has every
// study box save its transient key images, Cancel nothing. The close goes on either way, and no
// file of the run's folder is handed over whole (a key image no box shows stays transient).
TEST_F(MainWindowKeyImages, YesAtCloseRunsTheArchiveButtonWithItsCountQuestion) {
  // A studies panel of two boxes, as a patient's showing leaves it.
  auto made = std::make_unique<FakeStudiesPanel>();
  FakeStudiesPanel* panel = made.get();
  form_->FStudyBoxFrameSet = std::move(made);
  panel->Add(false, L"first", 0, 1);
  panel->Add(false, L"second", 1, 1);
  panel->TransientKeyImages = 2;
  const std::string unshown = Transient("other_patient.ornkitmp");
  const struct {
    int count;
    int saves;
  } cases[] = {{IDOK, 1}, {IDCANCEL, 0}};
  int terminated = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    for (auto& box : panel->Boxes) box->KeyImageSaves = 0;
    form_->tbSaveKeyImages->SetVisible(true);
    form_->tbSaveKeyImages->SetEnabled(true);
    boxes_.clear();
    answers_ = {IDYES, c.count};
    form_->tbCloseClick(nullptr);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0].text, L"Some temporary key image objects were not saved to archive.\nWould You like to save?");
    EXPECT_EQ(boxes_[0].flags, uint32_t(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(boxes_[1].text, L"Number of images to archive:2\nPress OK to confirm.");
    EXPECT_EQ(boxes_[1].caption, L"Warning");
    EXPECT_EQ(boxes_[1].flags, uint32_t(MB_ICONWARNING | MB_OKCANCEL));
    for (auto& box : panel->Boxes) EXPECT_EQ(box->KeyImageSaves, c.saves);
    EXPECT_EQ(terminated_, ++terminated);
    EXPECT_TRUE(proxy_->folders.empty());
    EXPECT_EQ(platform::GetFileAttributes(unshown), platform::attr::Hidden);
  }
}

TEST_F(MainWindowKeyImages, ArchivedMessagesReachTheGaugeThroughTheWindow) {
  Transient("a.ornkitmp");
  proxy_->results = {0};
  // The report arrives through the window's message queue, as from a saver: the gauge waits.
  ASSERT_TRUE(form_->ArchiveKeyImageFolder(keys_.path().string()));
  EXPECT_TRUE(form_->CGaugeProgressBarBottom->Visible());
  platform::ProcessMessages();
  EXPECT_FALSE(form_->CGaugeProgressBarBottom->Visible());
  // A report nobody waited for ends at once and leaves the gauge at rest.
  platform::PostMessage(form_->Handle(), kWmKeyImageArchived, 0, 0);
  platform::ProcessMessages();
  EXPECT_FALSE(form_->CGaugeProgressBarBottom->Visible());
  EXPECT_EQ(form_->CGaugeProgressBarBottom->MaxValue, 1);
}

// An open dialog that accepts the file name the test gives.
struct AcceptingOpenDialog : TOpenDialog {
  using TOpenDialog::TOpenDialog;
  bool Execute() override { return true; }
};

// A transient key image of the study in the run's folder, as a mark leaves it.
fs::path WaitingKeyImage(const fs::path& folder, const std::string& studyUID) {
  ORN_dicom::testing::TestImage image;
  image.patientID = "PID1";
  image.patientName = "Patient^1";
  image.studyUID = studyUID;
  image.seriesUID = studyUID + ".99";
  image.sopInstance = image.seriesUID + ".1";
  image.modality = "OT";
  const fs::path path = folder / "20240101120000000.ornkitmp";
  fs::create_directories(folder);
  EXPECT_TRUE(ORN_dicom::testing::WriteTestImage(path.string(), image));
  EXPECT_TRUE(platform::SetFileAttributes(path.string(), platform::attr::Hidden));
  return path;
}

// The Referenced File IDs a DICOMDIR lists, each joined by "\".
std::vector<std::string> ListedFileIDs(const fs::path& dicomDir) {
  std::vector<std::string> ids;
  ORN_dicom::TanDicomFileSet set;
  if (!set.OpenDicomDir(dicomDir.string())) return ids;
  for (auto* patient : set.GetDicomDir()->Patients())
    for (auto* study : patient->FStudies)
      for (auto* series : study->FSeries)
        for (int32_t i = 0; i < series->FImages.Count(); ++i)
          ids.push_back(series->FImages.At(i)->GetReferencedFileID());
  return ids;
}

bool Lists(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

const std::wstring kKeyImageQuestion =
    L"Some temporary key image objects were not saved to archive.\nWould You like to save?";

// A stand-alone run shows no key-image button, whatever the key-image settings say, after the
// start's file set and after another one opened: it takes no key images, and its close asks
// nothing about the run's folder.
TEST_F(MainWindow, AStandAloneRunShowsNoKeyImageButton) {
  WriteImages(program_.path(), {1});
  WriteOwnDicomDir(program_.path());
  for (const bool allowed : {false, true}) {
    SCOPED_TRACE(allowed ? "key images allowed" : "key images not allowed");
    form_->KeyImagesAllowed = [allowed] { return allowed; };
    form_->OpenStandaloneFileSet();
    ASSERT_TRUE(form_->FFileSet.FValid);
    EXPECT_FALSE(form_->tbSaveKeyImages->Visible());
    TempFolder other, keys;
    WriteImages(other.path(), {1});
    ChooseFolder(other.path());
    answers_ = {IDNO};
    form_->OpenFolderExecute(nullptr);
    ASSERT_TRUE(form_->FFileSet.FValid);
    EXPECT_FALSE(form_->tbSaveKeyImages->Visible());
    // A transient key image in the run's folder is not asked about.
    form_->RunKeyImageFolder = keys.path().string();
    const fs::path key = WaitingKeyImage(keys.path(), "1.2.3.1.1");
    boxes_.clear();
    form_->CheckTemporaryKeyImages();
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(platform::GetFileAttributes(key.string()), platform::attr::Hidden);
  }
}

// The run's key-image folder keeps its name; every call makes it again when it has gone, and
// answers no folder when it cannot be made.
TEST_F(MainWindow, TheKeyImageFolderIsMadeAgainWhenItHasGone) {
  TempFolder keys;
  form_->KeyImagesAllowed = [] { return true; };
  const fs::path run = keys.path() / "run";
  form_->RunKeyImageFolder = run.string();
  EXPECT_EQ(form_->GetKeyImageTempFolder(), run.string());
  EXPECT_TRUE(fs::is_directory(run));
  fs::remove_all(run);
  EXPECT_EQ(form_->GetKeyImageTempFolder(), run.string());
  EXPECT_TRUE(fs::is_directory(run));
  const fs::path unreachable = keys.path() / "gone" / "run";
  form_->RunKeyImageFolder = unreachable.string();
  EXPECT_EQ(form_->GetKeyImageTempFolder(), "");
  EXPECT_FALSE(fs::exists(unreachable));
}

// Key images go into the DICOMDIR the program shows, also after File > "open dicomdir file" or
// "open folder" (never into the one of the start); a folder whose DICOMDIR was not saved takes
// none, and the error says so. No stand-alone run shows the key-image button any more; the
// run's folder is archived here by hand to drive the in-process saving that stays in the
// program.
TEST_F(MainWindow, KeyImagesAreSavedIntoTheFileSetOpenedLast) {
  WriteImages(program_.path(), {1});
  WriteOwnDicomDir(program_.path());
  form_->KeyImagesAllowed = [] { return true; };
  form_->OpenStandaloneFileSet();
  const auto startUp = Checksums(program_.path());
  auto* dialog = new AcceptingOpenDialog(form_.get());
  form_->OpenDicomDirFileDialog = dialog;
  struct Case {
    const char* name;
    bool throughDialog;
    int saveDicomDir;  // the folder's question
    bool saved;
  } cases[] = {
      {"a DICOMDIR", true, 0, true},
      {"a folder whose DICOMDIR was saved", false, IDYES, true},
      {"a folder whose DICOMDIR was not saved", false, IDNO, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder other, keys;
    WriteImages(other.path(), {1});
    if (c.throughDialog) WriteOwnDicomDir(other.path());
    form_->RunKeyImageFolder = keys.path().string();
    boxes_.clear();
    if (c.throughDialog) {
      dialog->FileName = platform::Utf8ToWide((other.path() / "DICOMDIR").string());
      form_->OpenDicomDirFileExecute(nullptr);
    } else {
      ChooseFolder(other.path());
      answers_ = {c.saveDicomDir};
      form_->OpenFolderExecute(nullptr);
    }
    ASSERT_TRUE(form_->FFileSet.FValid);
    EXPECT_FALSE(form_->tbSaveKeyImages->Enabled());
    const size_t opening = boxes_.size();

    const fs::path key = WaitingKeyImage(keys.path(), "1.2.3.1.1");
    EXPECT_FALSE(form_->tbSaveKeyImages->Visible());  // a stand-alone run takes no key images
    EXPECT_EQ(form_->ArchiveKeyImageFolder(keys.path().string()), c.saved);
    platform::ProcessMessages();
    EXPECT_EQ(Lists(ListedFileIDs(other.path() / "DICOMDIR"), "KEYOBJ\\KO000001"), c.saved);
    EXPECT_EQ(fs::exists(other.path() / "KEYOBJ" / "KO000001"), c.saved);
    if (c.saved) {
      EXPECT_EQ(boxes_.size(), opening);
      EXPECT_EQ(platform::GetFileAttributes(key.string()), platform::attr::Offline);
    } else {
      EXPECT_EQ(boxes_.back().text, L"Error occured during archiving some Key Image Object...");
      EXPECT_EQ(platform::GetFileAttributes(key.string()), platform::attr::ReadOnly | platform::attr::Archive);
    }
    EXPECT_EQ(Checksums(program_.path()), startUp) << "the start-up file set changed";
  }
}

// Key images that wait when another file set is opened are the old file set's: the question
// of the close comes first; Yes runs the archive button (its count question, then every box of
// the old file set saves its own), No discards them. The new file set gets none, and nothing
// is asked about them again. (The button is shown by hand, as above.)
TEST_F(MainWindow, OpeningAnotherFileSetAsksAboutTheWaitingKeyImagesFirst) {
  WriteImages(program_.path(), {1});
  WriteOwnDicomDir(program_.path());
  form_->KeyImagesAllowed = [] { return true; };
  form_->OpenStandaloneFileSet();
  auto* dialog = new AcceptingOpenDialog(form_.get());
  form_->OpenDicomDirFileDialog = dialog;
  struct Case {
    const char* name;
    bool throughDialog;
    int answer;
  } cases[] = {
      {"a DICOMDIR, Yes", true, IDYES},
      {"a DICOMDIR, No", true, IDNO},
      {"a folder, Yes", false, IDYES},
      {"a folder, No", false, IDNO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder left, next, keys;
    WriteImages(left.path(), {1});
    WriteOwnDicomDir(left.path());
    WriteImages(next.path(), {1});
    if (c.throughDialog) WriteOwnDicomDir(next.path());
    form_->RunKeyImageFolder = keys.path().string();
    // The file set to be left, opened through the menu; a key image of it waits.
    dialog->FileName = platform::Utf8ToWide((left.path() / "DICOMDIR").string());
    form_->OpenDicomDirFileExecute(nullptr);
    const fs::path key = WaitingKeyImage(keys.path(), "1.2.3.1.1");
    ShowKeyImageButtonByHand();
    const auto nextBefore = Checksums(next.path());

    ASSERT_NE(Panel(), nullptr);
    Panel()->TransientKeyImages = 1;
    boxes_.clear();
    // The key images (with Yes the archive button's count); then the folder's DICOMDIR is not
    // saved.
    answers_ = c.answer == IDYES ? std::vector<int>{IDYES, IDOK, IDNO} : std::vector<int>{IDNO, IDNO};
    if (c.throughDialog) {
      dialog->FileName = platform::Utf8ToWide((next.path() / "DICOMDIR").string());
      form_->OpenDicomDirFileExecute(nullptr);
    } else {
      ChooseFolder(next.path());
      form_->OpenFolderExecute(nullptr);
    }
    platform::ProcessMessages();
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_[0].text, kKeyImageQuestion);
    EXPECT_EQ(form_->FFileSet.GetFolder(), next.path().string());
    if (c.answer == IDYES) {
      ASSERT_GE(boxes_.size(), 2u);
      EXPECT_EQ(boxes_[1].text, L"Number of images to archive:1\nPress OK to confirm.");
    }
    // The boxes save the key images they show; this one, which no box shows, waits on. No
    // discards it.
    EXPECT_FALSE(Lists(ListedFileIDs(left.path() / "DICOMDIR"), "KEYOBJ\\KO000001"));
    EXPECT_EQ(platform::GetFileAttributes(key.string()),
              c.answer == IDYES ? platform::attr::Hidden : platform::attr::Offline);
    EXPECT_EQ(Checksums(next.path()), nextBefore);
    EXPECT_FALSE(form_->tbSaveKeyImages->Enabled());
    boxes_.clear();
    form_->CheckTemporaryKeyImages();
    EXPECT_TRUE(boxes_.empty());
  }
}

// The lossy switch writes the state that holds into the program's ini: a refused switch leaves
// the value as it was.
TEST_F(MainWindow, TheLossySwitchKeepsTheStateThatHoldsInTheIni) {
  WriteImages(program_.path(), {1});
  WriteOwnDicomDir(program_.path());
  form_->OpenStandaloneFileSet();
  RunUntilBoxesComplete(*form_);
  ASSERT_NE(Panel(), nullptr);
  ASSERT_FALSE(Panel()->Boxes.empty());
  // The program's ini is the test program's: made for the test, whatever it held put back.
  const std::string ini = orn_ini::TanWebSettingsIni().IniPath();
  struct KeptFile {
    std::string path;
    std::optional<std::string> bytes;
    ~KeptFile() {
      if (bytes) std::ofstream(path, std::ios::binary | std::ios::trunc) << *bytes;
      else fs::remove(path);
    }
  } kept{ini, std::nullopt};
  if (fs::exists(ini)) {
    std::ifstream in(ini, std::ios::binary);
    kept.bytes = std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::ofstream(ini, std::ios::trunc) << "[WEB SETTINGS]\nLossy=0\n";
  struct Case {
    const char* name;
    bool down;
    int answer;
    bool held;
  } cases[] = {
      {"pressed, cancelled", true, IDCANCEL, false},
      {"pressed, confirmed", true, IDOK, true},
      {"released, cancelled", false, IDCANCEL, true},
      {"released, confirmed", false, IDOK, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.clear();
    answers_ = {c.answer};
    form_->RequestLossyMode(c.down);
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(form_->tbLossyMode->Down(), c.held);
    EXPECT_TRUE(orn_ini::TanWebSettingsIni(ini).HasLossy());
    EXPECT_EQ(orn_ini::TanWebSettingsIni(ini).GetLossy(), c.held);
    if (c.answer == IDOK) {
      EXPECT_EQ(Panel()->Boxes[0]->LossyState, c.held ? 1 : 0);
    }
  }
}

TEST_F(MainWindow, AttachmentsOpenOnlyFromAUidFolder) {
  const vistrel_main::testing::StandInOpener opener;
  struct Dialog : TOpenDialog {
    using TOpenDialog::TOpenDialog;
    std::wstring seen;
    bool Execute() override {
      seen = InitialDir;
      FileName = InitialDir + L"/report.pdf";
      return true;
    }
  };
  auto* dialog = new Dialog(form_.get());
  form_->dlgOpenAttachments = dialog;
  fs::create_directories(program_.path() / "Attachment" / "1.2.3");
  std::ofstream(program_.path() / "Attachment" / "1.2.3" / "report.pdf") << "%PDF-1.4\n";
  form_->OpenStudyAttachments("1.2.3");
  EXPECT_EQ(dialog->seen, (program_.path() / "Attachment" / "1.2.3").wstring());
  const std::vector<std::string> opened = opener.Opened();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], (program_.path() / "Attachment" / "1.2.3" / "report.pdf").string());
  // Not a UID (a path that climbs out), or no folder: nothing opens.
  fs::create_directories(program_.path() / "x");
  form_->OpenStudyAttachments("../x");
  form_->OpenStudyAttachments("1.2.4");
  EXPECT_EQ(opener.Opened().size(), 1u);
  form_->OpenHostStudyAttachments(nullptr);
}

}  // namespace

namespace {

TEST_F(MainWindow, RefusedOpenShowsTheShellText) {
  struct Case {
    std::string file;
    const wchar_t* text;  // empty: no box
  };
  const std::string folder = program_.path().string();
  const Case cases[] = {
      {"", nullptr},
      {folder + "/missing.htm", L"The file was not found."},
      {folder + "/no folder/missing.htm", L"The specified path was not found."},
  };
  for (const Case& c : cases) {
    boxes_.clear();
    form_->ShellOpenFile(c.file, {});
    if (!c.text) {
      EXPECT_TRUE(boxes_.empty()) << c.file;
      continue;
    }
    ASSERT_EQ(boxes_.size(), 1u) << c.file;
    EXPECT_EQ(boxes_[0].text, c.text);
    EXPECT_EQ(boxes_[0].caption, L"Error");
  }
}

// The desktop's queries before a document is opened wait on outside programs: the window serves
// its events meanwhile. Here the stand-in query answers only once a timer of the window has run
// (it gives up after 50 s, which fails its query): the document is opened after an answer the
// window's own event brought about. The stand-in's PATH holds only its own scripts, so the wait
// names /bin/sleep: a bare "sleep" is not found, and the loop ended at once.
TEST_F(MainWindow, OpeningADocumentServesTheWindowsEventsWhileTheDesktopAnswers) {
  const vistrel_main::testing::StandInOpener opener;
  const fs::path go = opener.Root() / "go";
  opener.Script("xdg-mime",
                "i=0\n"
                "while [ ! -e '" + go.string() + "' ] && [ $i -lt 500 ]; do /bin/sleep 0.1; i=$((i+1)); done\n"
                "[ -e '" + go.string() + "' ] || exit 1\n"
                "case \"$1 $2\" in\n"
                "  'query filetype') echo text/plain ;;\n"
                "  'query default') echo viewer.desktop ;;\n"
                "esac\n");
  const std::string document = (program_.path() / "report.txt").string();
  std::ofstream(document) << "report\n";
  TTimer timer(form_.get());
  timer.SetInterval(10);
  timer.OnTimer = [&](TObject*) {
    timer.SetEnabled(false);
    std::ofstream{go};
  };
  form_->ShellOpenFile(document, {});
  EXPECT_TRUE(fs::exists(go)) << "the window's timer did not run while the desktop was asked";
  EXPECT_EQ(opener.Opened(), std::vector<std::string>{document});
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
