// The session branch of the start with real widgets (offscreen) against the real data-broker
// stand-in Fetchbay.dll over a host store made by the test: the host's patient and start
// selection, its study statuses and navigation, and the texts of a host that fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "app/mainwindow/TFormApplication.h"
#include "app/mainwindow/tests/MainWindowFakes.h"
#include "gui/startup/ProgramEntry.h"
#include "gui/widgets/StudyStatusControl.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "fileset/proxy/FileAccessProxies.h"
#include "fileset/proxy/testing/HostStoreBuilder.h"
#include "platform/com/Library.h"
#include "platform/process/Process.h"
#include "platform/windows/Messages.h"
#include "tests/tools/ReadAll.h"

using namespace vistrel_main;
using vistrel_main::test::FakeClientArea;
using vistrel_main::test::FakeStudiesPanel;
using vistrel_main::test::FakeStudyBox;
namespace fs = std::filesystem;

namespace {

constexpr int64_t kSession = 4242;

using vistrel_tests::ReadAll;

// A studies panel whose selected study the test sets (the box that last reported a tile); a
// click on a tile is reported as the selection of the tile, as the real panel does.
struct SelectingPanel : FakeStudiesPanel {
  int Selected = -1;
  TStudiesPanelCallbacks Callbacks;
  int SelectedStudyKey() override { return Selected; }
  void SetCallbacks(const TStudiesPanelCallbacks& callbacks) override { Callbacks = callbacks; }
  iSTUDY_BOX* Reporting(iSTUDY_BOX* box) {
    static_cast<FakeStudyBox*>(box)->TileClicked = [this, box](iSTACK_INFO* tile) {
      if (Callbacks.StackSelected) Callbacks.StackSelected(box, tile);
    };
    return box;
  }
  iSTUDY_BOX* AddStudyFirst(const std::wstring& t, int32_t s, int32_t n) override { return Reporting(Add(true, t, s, n)); }
  iSTUDY_BOX* AddStudyLast(const std::wstring& t, int32_t s, int32_t n) override { return Reporting(Add(false, t, s, n)); }
};

class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = fs::temp_directory_path() / ("session_" + std::to_string(std::random_device{}()));
    std::string error;
    ASSERT_TRUE(host_store_test::BuildHostStore(store_, kSession, error)) << error;
    clean_ = ReadAll(store_ / "host.ini");
    ASSERT_TRUE(platform::SetEnvironmentVariable("VISTREL_HOST_STORE", store_.string()));
    app::SessionNumber() = kSession;
    parts_.MakeStudiesPanel = [this] {
      auto* panel = new SelectingPanel();
      panel_ = panel;
      return std::unique_ptr<iSTUDIES_PANEL>(panel);
    };
    parts_.MakeClientArea = [] { return std::unique_ptr<iCLIENT_AREA>(new FakeClientArea()); };
    form_ = std::make_unique<TFormApplication>(nullptr, parts_);
    form_->ExecutableFolderPath = store_.string() + "/";
    form_->MessageBoxHook = [this](const std::wstring& text, const std::wstring&, uint32_t) {
      boxes_.push_back(text);
      return IDOK;
    };
  }
  void TearDown() override {
    form_.reset();
    app::SessionNumber() = -1;
    ORN_dicom::NewLocalFileSetProxy(nullptr);
    ORN_dicom::NewLocalFileObjectProxy();
    fs::remove_all(store_);
  }
  void SetFault(const std::string& method, const std::string& result) {
    std::ofstream(store_ / "host.ini", std::ios::trunc) << clean_ << "[FAULTS]\nMethod=" << method
                                                         << "\nResult=" << result << "\n";
  }
  std::string ShownPatientID() {
    if (!form_->FileSetOpen() || form_->FPatientIndex < 0) return "";
    return form_->FFileSet.GetDicomDir()->Patients().At(form_->FPatientIndex)->GetPatientID();
  }

  fs::path store_;
  std::string clean_;
  TMainWindowParts parts_;
  std::unique_ptr<TFormApplication> form_;
  std::vector<std::wstring> boxes_;
  SelectingPanel* panel_ = nullptr;
};

TEST_F(Session, OpensTheHostsStartSelectionWithStatusesAndNavigates) {
  form_->OpenSessionFileSet();
  ASSERT_TRUE(boxes_.empty()) << platform::WideToUtf8(boxes_[0]);
  EXPECT_FALSE(form_->ProgramClosed);
  EXPECT_EQ(ShownPatientID(), "HOSTPID1");
  const std::string study = host_store_test::StudyUID(1, 2);  // the host's start study
  ASSERT_GE(form_->FStudyIndex, 0);
  EXPECT_EQ(form_->FFileSet.GetDicomDir()->Patients().At(0)->FStudies.At(form_->FStudyIndex)->GetStudyInstanceUID(),
            study);
  EXPECT_TRUE(form_->tbNextPatient->Visible());
  EXPECT_TRUE(form_->tbNextPatient->Enabled());
  EXPECT_FALSE(form_->tbPrevPatient->Enabled());
  ASSERT_TRUE(form_->FStudyStatus);
  EXPECT_TRUE(form_->tbStudyStatus->Visible());
  EXPECT_TRUE(form_->ToolButton9->Visible());
  EXPECT_EQ(form_->FStudyStatus->GetStudyStatus(study), 2);
  EXPECT_EQ(form_->FStudyStatus->GetHint(), L"Read");
  EXPECT_FALSE(form_->tbLossyMode->Visible());  // no [WEB SETTINGS] Lossy

  // The status button applies the next status to the selected study; the host stores it.
  ASSERT_NE(panel_, nullptr);
  panel_->Selected = form_->FStudyIndex;
  form_->tbStudyStatus->Click();
  EXPECT_EQ(form_->FStudyStatus->GetStudyStatus(study), 4);
  EXPECT_NE(ReadAll(store_ / "statuses" / "studies.txt").find(study + "=4"), std::string::npos);

  // The host moves to its next patient, whose file set replaces the first.
  form_->tbNextPatient->Click();
  EXPECT_EQ(ShownPatientID(), "HOSTPID2");
  EXPECT_TRUE(form_->tbPrevPatient->Enabled());
  form_->tbLastPatient->Click();
  EXPECT_EQ(ShownPatientID(), "HOSTPID3");
  EXPECT_FALSE(form_->tbNextPatient->Enabled());
  form_->tbFirstPatient->Click();
  EXPECT_EQ(ShownPatientID(), "HOSTPID1");
  // Read again from the host at 4; no study box is selected yet, so the opening rule's
  // status reaches no study and the host keeps 4.
  EXPECT_EQ(form_->FStudyStatus->GetStudyStatus(study), 4);
  EXPECT_NE(ReadAll(store_ / "statuses" / "studies.txt").find(study + "=4"), std::string::npos);
  form_->tbPatientsList->Click();
  EXPECT_NE(ReadAll(store_ / "requests.log").find("ShowPatientList"), std::string::npos);
  EXPECT_TRUE(boxes_.empty());
}

// A Patient ID of odd length is stored with the DICOM padding space; the host is asked for the
// patient's study statuses with the ID as stored, and finds the patient.
TEST_F(Session, StudyStatusesAreAskedWithThePatientIDAsStored) {
  fs::remove_all(store_);
  std::vector<host_store_test::HostPatient> patients = host_store_test::StorePatients();
  patients[0].patientID = "ODD";
  std::string error;
  ASSERT_TRUE(host_store_test::BuildHostStore(store_, kSession, error, patients)) << error;
  clean_ = ReadAll(store_ / "host.ini");
  form_->OpenSessionFileSet();
  ASSERT_TRUE(boxes_.empty()) << platform::WideToUtf8(boxes_[0]);
  ASSERT_EQ(form_->FPatientIndex, 0);
  ASSERT_EQ(form_->FFileSet.GetDicomDir()->Patients().At(0)->GetStoredPatientID(), "ODD ");
  const std::string log = ReadAll(store_ / "requests.log");
  EXPECT_NE(log.find("GetPatientStudyStatuses \"ODD \"\n"), std::string::npos) << log;
  ASSERT_TRUE(form_->FStudyStatus);
  EXPECT_TRUE(form_->tbStudyStatus->Visible());
  EXPECT_EQ(form_->FStudyStatus->GetStudyStatus(host_store_test::StudyUID(1, 2)), 2);
}

// The study-status button acts on the study of the box selected last: the start's click on its
// stack selects the start study, the user's selection of another box that study.
TEST_F(Session, TheSelectedBoxsStudyIsTheStatusButtonsStudy) {
  form_->OpenSessionFileSet();
  ASSERT_TRUE(boxes_.empty()) << platform::WideToUtf8(boxes_[0]);
  ASSERT_NE(panel_, nullptr);
  // Every study is at "New": the button offers "Read".
  EXPECT_EQ(form_->FStudyStatus->GetHint(), L"Read");
  panel_->Selected = form_->FStudyIndex;
  form_->tbStudyStatus->Click();
  const std::string start = host_store_test::StudyUID(1, 2);
  ASSERT_EQ(form_->FStudyStatus->GetStudyStatus(start), 4);
  ASSERT_NE(form_->FStudyStatus->GetHint(), L"Read");
  iSTUDY_BOX* other = nullptr;
  for (auto& box : panel_->Boxes)
    if (box->Study != form_->FStudyIndex) other = box.get();
  ASSERT_NE(other, nullptr);
  panel_->Callbacks.StackSelected(other, nullptr);
  EXPECT_EQ(form_->FStudyStatus->GetHint(), L"Read");
  EXPECT_EQ(form_->FStudyStatus->GetStudyStatus(start), 4);
}

// In a session the key-image button follows the key-image settings (a stand-alone run never
// shows it: TFormApplicationTest).
TEST_F(Session, TheKeyImageButtonFollowsItsSettings) {
  for (const bool allowed : {false, true}) {
    SCOPED_TRACE(allowed ? "key images allowed" : "key images not allowed");
    form_->KeyImagesAllowed = [allowed] { return allowed; };
    form_->OpenSessionFileSet();
    ASSERT_TRUE(boxes_.empty()) << platform::WideToUtf8(boxes_[0]);
    EXPECT_EQ(form_->tbSaveKeyImages->Visible(), allowed);
    EXPECT_FALSE(form_->tbSaveKeyImages->Enabled());
  }
}

TEST_F(Session, HostMessagesShowOneAtATimeUntilRead) {
  form_->OpenSessionFileSet();
  form_->FMessagePanel->tmrMessagesTimer(nullptr);
  EXPECT_EQ(form_->FMessagePanel->lblMessage->Caption(), L"Welcome from the host");
  form_->FMessagePanel->lblMessageClick(nullptr);
  EXPECT_EQ(form_->FMessagePanel->lblMessage->Caption(), L"The second host message");
  form_->OpenHostStudyAttachments(host_store_test::StudyUID(1, 1).c_str());
  form_->FMessagePanel->tmrMessagesTimer(nullptr);
  form_->FMessagePanel->lblMessageClick(nullptr);
  EXPECT_EQ(form_->FMessagePanel->lblMessage->Caption(),
            L"Attachments of study " + platform::Utf8ToWide(host_store_test::StudyUID(1, 1)) +
                L": referral.pdf, report.txt");
  form_->FMessagePanel->lblMessageClick(nullptr);
  EXPECT_EQ(form_->FMessagePanel->lblMessage->Caption(), L"");
}

TEST_F(Session, AShownSeriesIsToldToTheHost) {
  form_->OpenSessionFileSet();
  // The boxes come one per tick; the client area is there at once.
  std::vector<vistrel_main::test::Received> log;
  vistrel_main::test::FakeStackWindow window(&log, "A");
  window.Study = 0, window.Series = 0, window.Stack = 0;
  form_->PlaceNewStackWindow(window);
  const std::string study = host_store_test::StudyUID(1, 2);  // study 0: the newer one
  EXPECT_NE(ReadAll(store_ / "requests.log").find("NotifySeriesDisplayed HOSTPID1 " + study + " " + study + ".1 0"),
            std::string::npos)
      << ReadAll(store_ / "requests.log");
}

// A stack in lossy mode reads the host's copies in the "LOSSY" folder beside its files; without
// lossy mode, the files themselves.
TEST_F(Session, LossyModeReadsTheHostsLossyCopies) {
  form_->OpenSessionFileSet();
  ASSERT_TRUE(boxes_.empty()) << platform::WideToUtf8(boxes_[0]);
  const auto fetched = [&](bool lossy) {
    fs::remove(store_ / "requests.log");
    std::ostringstream images, states, frames;
    std::string key;
    EXPECT_TRUE(form_->FillEngineFileLists(0, 0, 0, lossy, images, states, frames, key));
    const std::string list = images.str();
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 3) << list;
    const std::string log = ReadAll(store_ / "requests.log");
    std::vector<std::string> ids;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("ReadFileRange ", 0) == 0) ids.push_back(line.substr(14, line.find(' ', 14) - 14));
    return ids;
  };
  const std::vector<std::string> lossy = fetched(true);
  ASSERT_FALSE(lossy.empty());
  for (const std::string& id : lossy) EXPECT_NE(id.find("LOSSY/IM"), std::string::npos) << id;
  const std::vector<std::string> lossless = fetched(false);
  ASSERT_FALSE(lossless.empty());
  for (const std::string& id : lossless) EXPECT_EQ(id.find("LOSSY"), std::string::npos) << id;
}

TEST_F(Session, AHostPatientThatCannotBeShownLeavesTheWindow) {
  form_->OpenSessionFileSet();
  SetFault("GetDicomDir", "0x80004005");
  form_->tbNextPatient->Click();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], L"Unsupported study type (frames count 0)");
  EXPECT_FALSE(form_->ProgramClosed);
  EXPECT_FALSE(form_->FileSetOpen());
  EXPECT_EQ(form_->FMessagePanel->lblMessage->Caption(), L"") << "the line holds the host's messages only";
}

// A host that fails one call of the start: the load's failures end the program with the
// code's text; the others leave the window running without what the call would have given.
TEST_F(Session, FailingHostCallsGiveTheirTexts) {
  const std::wstring closed = L"\nVistrel will be closed";
  const std::tuple<const char*, const char*, std::wstring> closing[] = {
      {"GetDicomDirSize", "0x80004005", L"Unsupported study type (frames count 0)" + closed},
      {"GetDicomDir", "0x80070057", L"Data initialization error(0x0057)" + closed},
      {"GetDicomDirSize", "0x80040000", L"Data initialization error(0x0005)" + closed},
      {"GetDicomDir", "throw", L"Data initialization error(0x0006)" + closed},
  };
  for (const auto& [method, result, text] : closing) {
    SetFault(method, result);
    boxes_.clear();
    form_->ProgramClosed = false;
    form_->OpenSessionFileSet();
    ASSERT_EQ(boxes_.size(), 1u) << method << " " << result;
    EXPECT_EQ(boxes_[0], text) << method << " " << result;
    EXPECT_TRUE(form_->ProgramClosed);
    EXPECT_FALSE(form_->FFileSet.FValid);
  }
  const char* going[] = {"GetStartSelection", "GetPatientPosition", "GetStudyStatusDefinitions",
                         "GetPatientStudyStatuses", "GetNextMessage"};
  for (const char* method : going) {
    SetFault(method, "throw");
    form_ = std::make_unique<TFormApplication>(nullptr, parts_);
    form_->MessageBoxHook = [this](const std::wstring& text, const std::wstring&, uint32_t) {
      boxes_.push_back(text);
      return IDOK;
    };
    boxes_.clear();
    form_->OpenSessionFileSet();
    form_->FMessagePanel->tmrMessagesTimer(nullptr);
    EXPECT_TRUE(boxes_.empty()) << method;
    EXPECT_FALSE(form_->ProgramClosed) << method;
    // The tool strip is there whatever the host failed to tell, Close and File included.
    EXPECT_TRUE(form_->pnlToolButtons->Visible()) << method;
    // Without a start selection no patient is chosen (ShowStudy(-1, -1, -1)); the others
    // show the host's start patient.
    EXPECT_EQ(ShownPatientID(), std::string(method) == "GetStartSelection" ? "" : "HOSTPID1") << method;
    if (std::string(method) == "GetStartSelection") {
      EXPECT_EQ(form_->FPatientIndex, -1);
      EXPECT_EQ(form_->FStudyIndex, -1);
    }
    if (std::string(method) == "GetStudyStatusDefinitions") {
      EXPECT_FALSE(form_->tbStudyStatus->Visible());
    }
  }
}

}  // namespace
