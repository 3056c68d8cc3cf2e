// The stack window's export and print buttons with real widgets (offscreen) against a
// recording window standing for the engine: the names the forms get, the requests they send
// through the frame, the series job and the removal of its folder on failure, the print
// record, and the cine and keys around the forms.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/process/Process.h"
#include "platform/vcl/tests/MessageBoxAnswers.h"
#include "viewer/stackwindow/tests/RecordedStackWindow.h"

namespace fs = std::filesystem;
namespace msg = ORN_image::engine_msg;

namespace {

class ExportTest : public RecordedStackWindowTest {
 protected:
  void SetUp() override {
    RecordedStackWindowTest::SetUp();
    EngineReady(20);
  }
  void TearDown() override {
    TPrintDialog::TestAnswer() = nullptr;
    SetMessageBoxAnswers({});
    RecordedStackWindowTest::TearDown();
  }
  void Describe(const std::wstring& name, const std::wstring& id, const std::wstring& accession,
                const std::wstring& study, const std::string& modalities, const std::string& series) {
    auto* d = frame_->GetEmbeddedObject();
    d->PatientName = name;
    d->PatientId = id;
    d->AccessionNumber = accession;
    d->StudyId = study;
    d->ModalitiesInStudy = modalities;
    d->SeriesNumber = series;
  }
  fs::path Scratch() {
    const fs::path p = fs::temp_directory_path() / ("stackwindow-export-" + std::to_string(platform::CurrentProcessId()));
    fs::create_directories(p);
    return p;
  }
};

TEST_F(ExportTest, NamesOfFilmPictureAndJobFolder) {
  struct Case {
    std::wstring name, id, accession, study;
    std::string modalities, series;
    int image;
    std::wstring film, picture, suffix;
  } cases[] = {
      {L"Doe, John^X", L"A/B", L"", L"7", "CT\\MR", "3", -1, L"A_B__7_3", L"AB__7_3", L"Doe__JohnX_AB_CTMR_7"},
      // The picture is named with the index of the image shown: the fifth is "_4".
      {L"Doe, John^X", L"A/B", L"", L"7", "CT", "3", 4, L"A_B__7_3", L"AB__7_3_4", L"Doe__JohnX_AB_CT_7"},
      {L"O'Brien", L"P1", L"ACC 9", L"7", "", "12", 0, L"P1_ACC 9_7_12", L"P1_ACC_9_7_12_0", L"OBrien_P1_ACC_9"},
      // A name's component separator is dropped with the other characters a name keeps out.
      {L"Trial^Volume Patient", L"TRIAL-0001", L"ACC2024", L"024", "CT", "2", 19, L"TRIAL-0001_ACC2024_024_2",
       L"TRIAL0001_ACC2024_024_2_19", L"TrialVolume_Patient_TRIAL0001_CT_ACC2024"},
      {L"", L"<>:\"|?*", L"", L"", "", "", -1, L"__________", L"___", L""},
  };
  for (const Case& c : cases) {
    Describe(c.name, c.id, c.accession, c.study, c.modalities, c.series);
    frame_->WorkAreaImageChanged(c.image < 0 ? 0 : c.image, c.image < 0 ? 0 : c.image);
    if (c.image < 0) frame_->WorkAreaImageChanged(-1, -1);
    EXPECT_EQ(frame_->AviExportName(), c.film);
    EXPECT_EQ(frame_->PictureExportName(), c.picture);
    EXPECT_EQ(frame_->ExportJobSuffix(), c.suffix);
  }
  // A reconstructed plane shown: the picture is no image of the stack and takes no index.
  Describe(L"Trial^Volume Patient", L"TRIAL0001", L"ACC2024", L"024", "CT", "2");
  frame_->WorkAreaImageChanged(1, 1);
  frame_->tbMPR->SetVisible(true);
  frame_->tbMPR->SetDown(true);
  EXPECT_EQ(frame_->PictureExportName(), L"TRIAL0001_ACC2024_024_2");
  frame_->tbMPR->SetDown(false);
  EXPECT_EQ(frame_->PictureExportName(), L"TRIAL0001_ACC2024_024_2_1");
  // Nothing usable gives the plain names.
  Describe(L"", L"", L"", L"", "", "");
  EXPECT_EQ(frame_->AviExportName(), L"___");
  EXPECT_EQ(TFrameStackWindow::KeepNameCharacters(L"\u00e9/:"), L"");
  EXPECT_EQ(TFrameStackWindow::ReplaceFileNameCharacters(L"a<b>c:d\"e\\f/g|h?i*j"), L"a_b_c_d_e_f_g_h_i_j");
}

TEST_F(ExportTest, FilmFormSendsTheRequestAndTheCancelThroughTheFrame) {
  Describe(L"N", L"P", L"A", L"S", "CT", "1");
  msg::AviExportRequest request{};
  std::strcpy(request.Path, "/tmp/film.avi");
  request.Quality = 10000;
  request.FramesPerSecond = 25;
  TFrameStackWindow::TExportTarget seen;
  const platform::WindowHandle form = main_.Handle();
  frame_->OnAviExportForm = [&](TFrameStackWindow* frame, const TFrameStackWindow::TExportTarget& target) {
    seen = target;
    frame->SendAviExportRequest(&request, form);
    frame->SendAviExportRequest(nullptr, form);  // nothing without a record
    frame->SendAviExportRequest(&request, 0);    // or without the form
    frame->CancelAviExport();
  };
  frame_->tbExportAVI->Click();
  engine_.Settle();
  EXPECT_EQ(seen.Name, L"P_A_S_1");
  EXPECT_FALSE(seen.Automatic);
  const auto sent = engine_.Of(msg::kAviExport);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].wParam, platform::WParam(form));
  ASSERT_EQ(sent[0].bytes.size(), 276u);
  EXPECT_EQ(std::memcmp(sent[0].bytes.data(), &request, 276), 0);
  EXPECT_EQ(engine_.Of(msg::kCancelAviExport).size(), 1u);
  // Without an engine window the forms still open, but nothing reaches an engine.
  engine_.Clear();
  frame_->WorkAreaEngineWindow(0);
  frame_->tbExportAVI->Click();
  engine_.Settle();
  EXPECT_TRUE(engine_.Of(msg::kAviExport).empty());
  EXPECT_TRUE(engine_.Of(msg::kCancelAviExport).empty());
}

TEST_F(ExportTest, RunningCineStopsForTheFormAndRunsAgainAfterIt) {
  frame_->tbForward->Click();
  Settle();
  ASSERT_TRUE(frame_->tbForward->Down());
  ASSERT_FALSE(frame_->CineStopped());
  bool keysOffDuringForm = false;
  size_t stoppedDuringForm = 0;
  frame_->OnAviExportForm = [&](TFrameStackWindow* frame, const TFrameStackWindow::TExportTarget&) {
    keysOffDuringForm = !frame->ApplicationEvents1->OnShortCut;
    engine_.Settle();
    stoppedDuringForm = engine_.Of(msg::kCineStopped).size();
    EXPECT_TRUE(engine_.Of(msg::kCineStarted).empty());
  };
  frame_->tbExportAVI->Click();
  engine_.Settle();
  EXPECT_TRUE(keysOffDuringForm);
  EXPECT_EQ(stoppedDuringForm, 1u);
  EXPECT_TRUE(frame_->ApplicationEvents1->OnShortCut);
  EXPECT_EQ(engine_.Of(msg::kCineStarted).size(), 1u);
  // A stopped cine stays stopped.
  frame_->tbForward->Click();
  Settle();
  ASSERT_TRUE(frame_->CineStopped());
  frame_->tbExportAVI->Click();
  engine_.Settle();
  EXPECT_EQ(stoppedDuringForm, 0u);
  EXPECT_TRUE(engine_.Of(msg::kCineStarted).empty());
}

TEST_F(ExportTest, TheEnginesReportOfTheStopDoesNotEndTheCineOfTheForm) {
  frame_->tbForward->Click();
  Settle();
  // The engine answers the stop of its running cine with its stop report (0x8403, the image).
  engine_.Answer = [this](const RecordedMessage& m) {
    if (m.message == msg::kCineStopped)
      platform::PostMessage(frame_->WorkArea()->Handle(), msg::kCineStopped, 0, 7);
  };
  bool reportServed = false;
  const auto form = [&](TFrameStackWindow*) {
    engine_.Settle();  // the stop reaches the engine and its report the frame while the form is open
    reportServed = !engine_.Of(msg::kCineStopped).empty();
  };
  frame_->OnAviExportForm = [&](TFrameStackWindow* f, const TFrameStackWindow::TExportTarget&) { form(f); };
  frame_->OnPictureExportForm = [&](TFrameStackWindow* f, const TFrameStackWindow::TExportTarget&,
                                    const System::WideString&, TFrameStackWindow::TPictureExportChoice&) {
    form(f);
    return false;
  };
  for (TToolButton* button : {frame_->tbExportAVI, frame_->tbExportBMP}) {
    SCOPED_TRACE(button == frame_->tbExportAVI ? "AVI" : "BMP");
    engine_.Clear();
    button->Click();
    engine_.Settle();
    EXPECT_TRUE(reportServed);
    EXPECT_EQ(engine_.Of(msg::kCineStarted).size(), 1u);
    EXPECT_FALSE(frame_->CineStopped());
    EXPECT_TRUE(frame_->tbForward->Down());
  }
}

TEST_F(ExportTest, PictureFormAsksTheEngineForThePicture) {
  Describe(L"N", L"P", L"", L"S", "CT", "1");
  frame_->WorkAreaImageChanged(2, 2);
  platform::WindowHandle form = main_.Handle();
  std::wstring suffix, name;
  frame_->OnPictureExportForm = [&](TFrameStackWindow* frame, const TFrameStackWindow::TExportTarget& target,
                                    const std::wstring& jobSuffix, TFrameStackWindow::TPictureExportChoice&) {
    name = target.Name;
    suffix = jobSuffix;
    frame->RequestExportPicture(form);
    frame->RequestExportPicture(0);
    return true;
  };
  bool jobRun = false;
  frame_->OnRunExportJob = [&](TFrameStackWindow*, const TFrameStackWindow::TExportJob&) { return jobRun = true; };
  frame_->tbExportBMP->Click();
  engine_.Settle();
  EXPECT_EQ(name, L"P__S_1_2");  // the index of the image shown
  EXPECT_EQ(suffix, L"N_P_CT_S");
  const auto asked = engine_.Of(msg::kPicture);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].wParam, 0u);
  EXPECT_EQ(asked[0].lParam, platform::LParam(form));
  EXPECT_FALSE(jobRun);  // a single image is no job
}

TEST_F(ExportTest, SeriesJobGetsTheChoiceAndAFailedJobRemovesOnlyItsFolder) {
  const fs::path chosen = Scratch() / "chosen";
  fs::create_directories(chosen);
  { std::ofstream(chosen / "users-file.txt") << "keep"; }
  frame_->GetStackNumbers = [](int32_t& study, int32_t& series, int32_t& stack) { study = 1, series = 2, stack = 3; };
  for (const bool started : {true, false}) {
    const fs::path job = chosen / (started ? "job-started" : "job-failed");
    fs::create_directories(job);
    { std::ofstream(job / "JobDocument.xml") << "<x/>"; }
    frame_->OnPictureExportForm = [&](TFrameStackWindow*, const TFrameStackWindow::TExportTarget&, const std::wstring&,
                                      TFrameStackWindow::TPictureExportChoice& choice) {
      choice.Scope = 2;
      choice.Path = job.string();
      choice.Jpeg = true;
      choice.Colour = false;
      choice.Quality = 77;
      return true;
    };
    TFrameStackWindow::TExportJob seen;
    frame_->OnRunExportJob = [&](TFrameStackWindow*, const TFrameStackWindow::TExportJob& j) {
      seen = j;
      // A job that does not start takes out the document it wrote, as the program's does.
      if (!started) fs::remove(job / "JobDocument.xml");
      return started;
    };
    frame_->tbExportBMP->Click();
    EXPECT_EQ(seen.Scope, 2);
    EXPECT_EQ(seen.Study, 1);
    EXPECT_EQ(seen.Series, 2);
    EXPECT_EQ(seen.Stack, 3);
    EXPECT_EQ(seen.Folder, job.string());
    EXPECT_TRUE(seen.Jpeg);
    EXPECT_FALSE(seen.Colour);
    EXPECT_EQ(seen.Quality, 77);
    EXPECT_EQ(seen.Information, frame_->tbInfo->Down());
    EXPECT_EQ(fs::exists(job), started);
  }
  EXPECT_TRUE(fs::exists(chosen / "users-file.txt"));
  fs::remove_all(Scratch());
}

// After a failed job its folder goes only when empty: a user's file or an earlier export's
// picture in it stays with the folder, and a link in the folder's place is never followed.
TEST_F(ExportTest, AFailedJobLeavesEveryFileItDidNotWrite) {
  const fs::path root = Scratch() / "kept";
  fs::create_directories(root / "elsewhere");
  { std::ofstream(root / "elsewhere" / "users-file.txt") << "keep"; }
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* kept;  // the file that stays, below the job's path
  } cases[] = {
      {"a user's file", [](const fs::path& job) { fs::create_directory(job), std::ofstream(job / "notes.txt") << "keep"; },
       "notes.txt"},
      {"an earlier export's picture",
       [](const fs::path& job) { fs::create_directory(job), std::ofstream(job / "IM_0001.jpg") << "jpeg"; }, "IM_0001.jpg"},
      {"a link to a folder", [&](const fs::path& job) { fs::create_directory_symlink(root / "elsewhere", job); },
       "users-file.txt"},
  };
  frame_->GetStackNumbers = [](int32_t& study, int32_t& series, int32_t& stack) { study = 1, series = 2, stack = 3; };
  frame_->OnRunExportJob = [](TFrameStackWindow*, const TFrameStackWindow::TExportJob&) { return false; };
  for (const Case& c : cases) {
    const fs::path job = root / c.name;
    c.make(job);
    for (const std::string& path : {job.string(), job.string() + "/"}) {
      frame_->OnPictureExportForm = [&](TFrameStackWindow*, const TFrameStackWindow::TExportTarget&,
                                        const std::wstring&, TFrameStackWindow::TPictureExportChoice& choice) {
        choice.Scope = 1;
        choice.Path = path;
        return true;
      };
      frame_->tbExportBMP->Click();
      EXPECT_TRUE(fs::is_regular_file(job / c.kept)) << c.name << " " << path;
    }
  }
  EXPECT_TRUE(fs::is_symlink(root / "a link to a folder"));
  fs::remove_all(Scratch());
}

TEST_F(ExportTest, PrintRecordFromThePrintDialog) {
  std::string printer = "HP_LaserJet";
  bool accept = true;
  TPrintDialog::TestAnswer() = [&](TPrintDialog& d) {
    d.Copies = 3;
    d.Collate = true;
    d.PrinterName = printer;
    return accept;
  };
  frame_->tbPrint->Click();
  engine_.Settle();
  auto sent = engine_.Of(msg::kPrintPicture);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].wParam, platform::WParam(frame_->Handle()));
  const std::vector<uint8_t>& b = sent[0].bytes;
  ASSERT_EQ(b.size(), 268u);
  EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 5), (std::vector<uint8_t>{3, 0, 0, 0, 1}));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[5])), printer);
  for (size_t i = 5 + printer.size(); i < b.size(); ++i) ASSERT_EQ(b[i], 0) << i;
  // Cancelled, nameless, too long for the record, or no engine: nothing is sent.
  struct Case {
    const char* what;
    bool accept;
    std::string name;
  } cases[] = {{"cancelled", false, "HP"}, {"no name", true, ""}, {"262 bytes fit", true, std::string(262, 'p')},
               {"263 bytes do not", true, std::string(263, 'p')}};
  for (const Case& c : cases) {
    engine_.Clear();
    accept = c.accept;
    printer = c.name;
    SetMessageBoxAnswers({IDOK});
    frame_->tbPrint->Click();
    engine_.Settle();
    EXPECT_EQ(engine_.Of(msg::kPrintPicture).size(), std::string(c.what) == "262 bytes fit" ? 1u : 0u) << c.what;
  }
  engine_.Clear();
  accept = true;
  printer = "HP";
  frame_->WorkAreaEngineWindow(0);
  frame_->tbPrint->Click();
  engine_.Settle();
  EXPECT_TRUE(engine_.Of(msg::kPrintPicture).empty());
}

// After a print into a PDF file the message line says where the file is, when the engine wrote
// it anew; otherwise that it could not be printed. A printer of the system gets no message.
TEST_F(ExportTest, APrintIntoAPdfFileSaysWhereTheFileIs) {
  const fs::path folder = fs::absolute(Scratch());
  fs::create_directories(folder);
  const fs::path pdf = folder / "page.pdf";
  std::string printer;
  TPrintDialog::TestAnswer() = [&](TPrintDialog& d) {
    d.PrinterName = printer;
    return true;
  };
  bool engineWrites = true;
  engine_.Answer = [&](const RecordedMessage& m) {
    if (m.message == platform::kWmCopyData && m.dwData == msg::kPrintPicture && engineWrites)
      std::ofstream(pdf) << "%PDF-1.4";
  };
  std::vector<std::string> messages;
  frame_->OnPrintMessage = [&](const std::string& message) { messages.push_back(message); };
  struct Case {
    const char* what;
    std::string printer;
    bool earlierFile, engineWrites;
    std::string message;
  } cases[] = {
      {"written", "PDF file:" + pdf.string(), false, true, "Printed to the PDF file " + pdf.string()},
      {"an earlier file written anew", "PDF file:" + pdf.string(), true, true, "Printed to the PDF file " + pdf.string()},
      {"not written", "PDF file:" + pdf.string(), false, false, "The PDF file " + pdf.string() + " could not be printed."},
      {"an earlier file left as it was", "PDF file:" + pdf.string(), true, false,
       "The PDF file " + pdf.string() + " could not be printed."},
      {"a printer", "HP_LaserJet", false, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(pdf);
    if (c.earlierFile) {
      std::ofstream(pdf) << "earlier";
      fs::last_write_time(pdf, fs::last_write_time(pdf) - std::chrono::hours(1));
    }
    printer = c.printer;
    engineWrites = c.engineWrites;
    messages.clear();
    frame_->tbPrint->Click();
    engine_.Settle();
    EXPECT_EQ(messages, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
  }
  engine_.Answer = nullptr;
  fs::remove_all(Scratch());
}

// A PDF file named without its folder is printed into the folder the main window gives for it
// (the one exports use), never into the working folder; without such a folder nothing is
// printed and a message box says why. A full path is sent as it is.
TEST_F(ExportTest, APdfFileNamedWithoutAFolderGoesWhereExportsGo) {
  std::string printer;
  TPrintDialog::TestAnswer() = [&](TPrintDialog& d) {
    d.PrinterName = printer;
    return true;
  };
  std::vector<std::string> asked;
  std::string folder = "/home/user/Pictures";
  frame_->OnPdfFilePath = [&](const std::string& typed) {
    asked.push_back(typed);
    return folder.empty() ? std::string() : folder + "/" + typed;
  };
  struct Case {
    const char* what;
    std::string folder, printer, sent;
  } cases[] = {
      {"a bare name", "/home/user/Pictures", "PDF file:page.pdf", "PDF file:/home/user/Pictures/page.pdf"},
      {"a relative path", "/home/user/Pictures", "PDF file:sub/page.pdf", "PDF file:/home/user/Pictures/sub/page.pdf"},
      {"a full path", "/home/user/Pictures", "PDF file:/tmp/page.pdf", "PDF file:/tmp/page.pdf"},
      {"no folder", "", "PDF file:page.pdf", ""},
      {"a printer", "", "HP_LaserJet", "HP_LaserJet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine_.Clear();
    folder = c.folder;
    printer = c.printer;
    SetMessageBoxAnswers({IDOK});
    frame_->tbPrint->Click();
    engine_.Settle();
    auto sent = engine_.Of(msg::kPrintPicture);
    if (c.sent.empty()) {
      EXPECT_TRUE(sent.empty());
      continue;
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&sent[0].bytes[5])), c.sent);
  }
  frame_->OnPdfFilePath = nullptr;
  engine_.Clear();
  printer = "PDF file:page.pdf";
  SetMessageBoxAnswers({IDOK});
  frame_->tbPrint->Click();
  engine_.Settle();
  EXPECT_TRUE(engine_.Of(msg::kPrintPicture).empty()) << "without the main window's folder nothing is printed";
}

}  // namespace
