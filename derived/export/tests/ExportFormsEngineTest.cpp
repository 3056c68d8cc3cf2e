// The export forms against a real engine started through the launcher: the AVI dialog's film
// read back with ffprobe, its cancel, a path too long for the record, an engine that dies
// while the dialog waits; the picture dialog's BMP and JPEG files read back with PIL, a reply
// whose byte count does not fit its size, and job folders of two exports in one second.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "derived/export/ExportPaths.h"
#include "derived/export/PictureFile.h"
#include "derived/export/TFormExportAVI.h"
#include "derived/export/TFormExportBMP.h"
#include "engine/tests/EngineHarness.h"
#include "engine/tests/TestStacks.h"
#include "platform/core/Clock.h"
#include "platform/vcl/tests/KeyPresses.h"
#include "platform/vcl/tests/MessageBoxAnswers.h"
#include "platform/windows/Messages.h"
#include "platform/windows/tests/Pump.h"

namespace fs = std::filesystem;
namespace msg = ORN_image::engine_msg;
using ORN_engine::testing::EngineHarness;
using ORN_engine::testing::Stacks;

namespace {

ORN_engine::testing::StacksCleanup g_cleanup;

std::vector<std::string> CtStack(int n) {
  const std::string folder = Stacks() + "/forms" + std::to_string(n);
  if (!fs::exists(folder)) {
    const std::string command = "/usr/bin/python3 -c \"import sys; sys.path.insert(0, '" + std::string(ENGINE_TEST_DIR) +
                                "'); import make_stacks; make_stacks.write_ct('" + folder + "', " + std::to_string(n) +
                                ", 64, 96)\"";
    if (std::system(command.c_str()) != 0) return {};
  }
  std::vector<std::string> files;
  for (int k = 0; k < n; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "/ct%03d.dcm", k);
    files.push_back(folder + name);
  }
  return files;
}

std::string Output(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::array<char, 256> buffer{};
  while (pipe && fgets(buffer.data(), int(buffer.size()), pipe.get()) != nullptr) out += buffer.data();
  return out;
}

fs::path Scratch(const std::string& name) {
  const fs::path p = fs::path(Stacks()) / name;
  fs::create_directories(p);
  return p;
}

// An InfoScreen.ini of these lines in its own folder.
std::string BandSettings(const std::string& name, const std::string& lines) {
  const fs::path file = Scratch("band-settings") / name;
  FILE* f = std::fopen(file.c_str(), "w");
  if (f == nullptr) return {};
  std::fputs(lines.c_str(), f);
  std::fclose(f);
  return file.string();
}

const char kBandFont[] = "[General]\nFontName=\"DejaVu Sans\"\n";

class FormsTest : public ::testing::Test {
 protected:
  void TearDown() override { SetMessageBoxAnswers({}); }
  void Wire(ORN_export::TFormExportAVIBase& form) {
    form.OnRequest = [this](const msg::AviExportRequest& request, platform::WindowHandle to) {
      ++requests_;
      platform::CopyDataStruct cds{msg::kAviExport, sizeof request, &request};
      platform::SendMessage(engine_.Engine(), platform::kWmCopyData, platform::WParam(to), platform::LParam(&cds));
    };
    form.OnCancel = [this] { platform::PostMessage(engine_.Engine(), msg::kCancelAviExport, 0, 0); };
  }
  EngineHarness engine_;
  int requests_ = 0;
};

TEST_F(FormsTest, FilmDialogWritesFortyFramesAtTheAskedRate) {
  ASSERT_TRUE(engine_.Open(CtStack(40), 300, 200));
  const fs::path folder = Scratch("film-dialog");
  ORN_export::TFormExportAVI form(nullptr);
  form.Setup(ORN_export::Widen(folder.string()), L"P_A_S_1");
  EXPECT_EQ(form.edPath->Text(), ORN_export::Widen((folder / "P_A_S_1.avi").string()));
  EXPECT_TRUE(form.sbSetLossless->Down());
  form.edFPS->SetText(L"70");
  EXPECT_EQ(form.edFPS->Text(), L"50");
  form.edFPS->SetText(L"0");
  EXPECT_EQ(form.edFPS->Text(), L"1");
  form.edFPS->SetText(L"12");
  form.sbSetLossless->Click();  // released at 100: 99
  EXPECT_EQ(form.trbQuality->Position(), 99);
  form.sbSetLossless->Click();
  EXPECT_EQ(form.trbQuality->Position(), 100);
  Wire(form);
  form.OnShow = [&form](TObject*) {
    form.lblOk_Click();
    // While the engine writes: the settings and the path button are off, the gauge shows.
    EXPECT_FALSE(form.sbPath->Enabled());
    EXPECT_FALSE(form.edPath->Enabled());
    EXPECT_FALSE(form.lblOk->Visible());
    EXPECT_TRUE(form.pbAVIExport->Visible());
  };
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_EQ(form.pbAVIExport->Progress(), 40);
  EXPECT_TRUE(form.sbPath->Enabled());
  EXPECT_EQ(Output("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=codec_name,nb_read_frames,"
                "r_frame_rate -of csv=p=0 '" + (folder / "P_A_S_1.avi").string() + "'"),
            "mjpeg,12/1,40\n");
}

TEST_F(FormsTest, CancelledFilmLeavesNoFile) {
  ASSERT_TRUE(engine_.Open(CtStack(40), 300, 200));
  const fs::path folder = Scratch("film-cancel");
  ORN_export::TFormExportAVI form(nullptr);
  form.Setup(ORN_export::Widen(folder.string()), L"cancelled");
  Wire(form);
  form.OnShow = [&form](TObject*) {
    form.lblOk_Click();
    form.lblCancell_Click();
  };
  EXPECT_EQ(form.ShowModal(), mrCancel);
  ASSERT_TRUE(engine_.Settle());
  ASSERT_TRUE(engine_.Settle());
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(FormsTest, PathTooLongForTheRecordIsRefusedNotCut) {
  ASSERT_TRUE(engine_.Open(CtStack(3), 100, 100));
  const fs::path folder = Scratch(std::string(120, 'a')) / std::string(120, 'b');
  for (const bool automatic : {false, true}) {
    requests_ = 0;
    SetMessageBoxAnswers({IDOK});
    if (automatic) {
      ORN_export::TFormExportAVIHint form(nullptr);
      Wire(form);
      form.Setup(ORN_export::Widen(folder.string()), std::wstring(40, L'n'));
      EXPECT_FALSE(form.Exporting());
    } else {
      ORN_export::TFormExportAVI form(nullptr);
      form.Setup(ORN_export::Widen(folder.string()), std::wstring(40, L'n'));
      Wire(form);
      form.lblOk_Click();
      EXPECT_FALSE(form.Exporting());
      EXPECT_TRUE(form.lblOk->Visible());  // back to editing
    }
    EXPECT_EQ(requests_, 0);
  }
}

// Any negative count the engine posts is a failed film: the Retry/Cancel box comes.
TEST_F(FormsTest, AnyNegativeCountIsAFailedFilm) {
  const fs::path folder = Scratch("film-negative");
  ORN_export::TFormExportAVI form(nullptr);
  form.Setup(ORN_export::Widen(folder.string()), L"negative");
  form.OnRequest = [this](const msg::AviExportRequest&, platform::WindowHandle to) {
    ++requests_;
    platform::PostMessage(to, msg::kAviExport, 40, platform::LParam(-7));
  };
  form.OnShow = [&form](TObject*) { form.lblOk_Click(); };
  TakeAnsweredMessageBoxFlags();
  SetMessageBoxAnswers({IDCANCEL});  // the failure box: give up
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_EQ(requests_, 1);
  EXPECT_FALSE(form.Exporting());
  const std::vector<uint32_t> boxes = TakeAnsweredMessageBoxFlags();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0] & 0xF, uint32_t(MB_RETRYCANCEL));
}

// An engine that goes without answering, or a request that reached no engine, leaves the film
// dialog exporting, without a box, until Cancel; Cancel asks the engine to stop and closes it.
TEST_F(FormsTest, TheFilmDialogWaitsForCancelWhenNoEngineAnswers) {
  ASSERT_TRUE(engine_.Open(CtStack(3), 100, 100));
  const fs::path folder = Scratch("film-dead");
  for (const bool engineStops : {true, false}) {
    SCOPED_TRACE(engineStops ? "the engine stops" : "no engine window");
    ORN_export::TFormExportAVI form(nullptr);
    form.Setup(ORN_export::Widen(folder.string()), engineStops ? L"dead" : L"unsent");
    int cancels = 0;
    form.OnRequest = [&](const msg::AviExportRequest&, platform::WindowHandle) {
      ++requests_;
      if (engineStops) engine_.Stop();  // the engine goes away without answering
    };
    form.OnCancel = [&] { ++cancels; };
    form.OnShow = [&form](TObject*) { form.lblOk_Click(); };
    bool stillExporting = false;
    auto* later = new TTimer(&form);
    later->SetInterval(1600);  // well past any half-second look at the engine
    later->OnTimer = [&, later](TObject*) {
      later->SetEnabled(false);
      stillExporting = form.Exporting() && form.ModalResult() == 0 && form.lblCancell->Enabled();
      form.lblCancell_Click();
    };
    later->SetEnabled(true);
    TakeAnsweredMessageBoxFlags();
    SetMessageBoxAnswers({IDCANCEL});
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_TRUE(stillExporting);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(TakeAnsweredMessageBoxFlags().empty()) << "a box was shown";
  }
  EXPECT_EQ(requests_, 2);
}

TEST_F(FormsTest, PictureDialogWritesBmpAndGreyJpegWithTheBandOnTop) {
  ASSERT_TRUE(engine_.Open(CtStack(3), 200, 150));
  const fs::path folder = Scratch("pictures");
  struct Case {
    bool bmp, grey;
    const char* name;
    const char* mode;
  } cases[] = {{true, false, "shown.bmp", "RGB"}, {false, true, "shown.jpg", "L"}, {false, false, "colour.jpg", "RGB"}};
  for (const Case& c : cases) {
    ORN_export::TFormExportBMP form(nullptr, L"suffix");
    form.BandFontFile = BandSettings("InfoScreen.ini", kBandFont);
    form.Setup(ORN_export::Widen(folder.string()), ORN_export::Widen(fs::path(c.name).stem().string()));
    if (c.bmp) form.rbToBMP->SetChecked(true);
    form.cbGrayscale->SetChecked(c.grey);
    EXPECT_EQ(form.edFilePath->Text(), ORN_export::Widen((folder / c.name).string()));
    EXPECT_EQ(form.GetExportScope(), 0);  // the format buttons leave the scope alone
    form.OnRequestPicture = [this](platform::WindowHandle to) {
      platform::PostMessage(engine_.Engine(), msg::kPicture, 0, platform::LParam(to));
    };
    form.OnShow = [&form](TObject*) { form.lblButtonOk_Click(); };
    ASSERT_EQ(form.ShowModal(), mrOk) << c.name;
    // PIL reads it: the picture's width, its height plus the band, the band white and red on top.
    const std::string probe = Output(
        "/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" + (folder / c.name).string() +
        "'); g = im.convert('RGB'); w, h = im.size; top = [g.getpixel((x, y)) for y in range(0, h - 150) for x in range(w)]; "
        "print(w, h, im.mode, g.getpixel((0, 0)), max(p[0] - p[1] for p in top))\"");
    EXPECT_EQ(probe.substr(0, 4), "200 ") << c.name << ": " << probe;
    int w = 0, h = 0, redness = 0;
    char mode[8] = {};
    std::sscanf(probe.c_str(), "%d %d %7s (255, 255, 255) %d", &w, &h, mode, &redness);
    EXPECT_GT(h, 150 + 6) << probe;
    EXPECT_EQ(std::string(mode), c.mode);
    // The band's corner is white; its text is red in colour and grey in a grey picture.
    EXPECT_NE(probe.find("(255, 255, 255)"), std::string::npos) << probe;
    if (c.grey)
      EXPECT_LT(redness, 10) << probe;
    else
      EXPECT_GT(redness, 100) << probe;
  }
}

// The picture dialog with the keyboard in its path field: Enter does what Ok does, the picture
// is written and the dialog closes with OK; Escape does what Cancel does, it closes with Cancel
// and nothing was asked or written.
TEST_F(FormsTest, EnterAndEscapeInThePictureDialogsPathFieldAreOkAndCancel) {
  ASSERT_TRUE(engine_.Open(CtStack(3), 200, 150));
  const fs::path folder = Scratch("picture-keys");
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
    const bool enter = key == Qt::Key_Return;
    const std::wstring name = enter ? L"entered" : L"escaped";
    ORN_export::TFormExportBMP form(nullptr, L"suffix");
    form.BandFontFile = BandSettings("InfoScreen.ini", kBandFont);
    form.Setup(ORN_export::Widen(folder.string()), name);
    form.OnRequestPicture = [this](platform::WindowHandle to) {
      ++requests_;
      platform::PostMessage(engine_.Engine(), msg::kPicture, 0, platform::LParam(to));
    };
    PressKeysWhileModal(form, {{[&form] { return form.edFilePath; }, key}});
    EXPECT_EQ(form.ShowModal(), enter ? mrOk : mrCancel);
    EXPECT_EQ(fs::is_regular_file(folder / (ORN_export::Narrow(name) + ".jpg")), enter);
  }
  EXPECT_EQ(requests_, 1);
}

// The picture dialog's Enter is the focused button's when a button holds the focus: on Cancel
// it closes with Cancel and nothing is asked or written. Escape is Cancel also with the focus
// on Ok. On a control that is no button (the quality bar, the file-type choice) Enter is Ok's:
// the picture is written.
TEST_F(FormsTest, EnterOnAFocusedButtonIsThatButtonsInThePictureDialog) {
  ASSERT_TRUE(engine_.Open(CtStack(3), 200, 150));
  const fs::path folder = Scratch("picture-button-keys");
  using Form = ORN_export::TFormExportBMP;
  struct Case {
    const char* name;
    std::function<TWinControl*(Form&)> control;
    Qt::Key key;
    int result;
  };
  const Case cases[] = {
      {"enter-on-cancel", [](Form& f) { return f.lblButtonCancel; }, Qt::Key_Return, mrCancel},
      {"escape-on-ok", [](Form& f) { return f.lblButtonOk; }, Qt::Key_Escape, mrCancel},
      {"enter-on-quality", [](Form& f) { return f.trbJPGQuality; }, Qt::Key_Return, mrOk},
      {"enter-on-type", [](Form& f) { return f.rbToJPG; }, Qt::Key_Return, mrOk},
  };
  for (const Case& c : cases) {
    const int before = requests_;
    Form form(nullptr, L"suffix");
    form.BandFontFile = BandSettings("InfoScreen.ini", kBandFont);
    form.Setup(ORN_export::Widen(folder.string()), ORN_export::Widen(c.name));
    form.OnRequestPicture = [this](platform::WindowHandle to) {
      ++requests_;
      platform::PostMessage(engine_.Engine(), msg::kPicture, 0, platform::LParam(to));
    };
    PressKeysWhileModal(form, {{[&form, &c] { return c.control(form); }, c.key}});
    EXPECT_EQ(form.ShowModal(), c.result) << c.name;
    const bool written = c.result == mrOk;
    EXPECT_EQ(requests_ - before, written ? 1 : 0) << c.name;
    EXPECT_EQ(fs::is_regular_file(folder / (std::string(c.name) + ".jpg")), written) << c.name;
  }
}

// The film dialog with the keyboard in its path field: Enter does what Ok does, the engine
// writes the film and the dialog closes with OK; Escape closes it with Cancel, unasked. Enter in
// the frame-rate field starts the film too, and Escape while the engine writes (the fields are
// off then) is Cancel: the engine is asked to stop and the dialog closes with Cancel.
TEST_F(FormsTest, EnterAndEscapeInTheFilmDialogAreOkAndCancel) {
  ASSERT_TRUE(engine_.Open(CtStack(3), 100, 80));
  const fs::path folder = Scratch("film-keys");
  {
    ORN_export::TFormExportAVI form(nullptr);
    form.Setup(ORN_export::Widen(folder.string()), L"entered");
    Wire(form);
    PressKeysWhileModal(form, {{[&form] { return form.edPath; }, Qt::Key_Return}});
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(requests_, 1);
    EXPECT_EQ(Output("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 '" +
                     (folder / "entered.avi").string() + "'"),
              "3\n");
  }
  {
    ORN_export::TFormExportAVI form(nullptr);
    form.Setup(ORN_export::Widen(folder.string()), L"escaped");
    Wire(form);
    PressKeysWhileModal(form, {{[&form] { return form.edPath; }, Qt::Key_Escape}});
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_EQ(requests_, 1);
    EXPECT_FALSE(fs::exists(folder / "escaped.avi"));
  }
  {
    ORN_export::TFormExportAVI form(nullptr);
    form.Setup(ORN_export::Widen(folder.string()), L"stopped");
    int cancels = 0;
    form.OnRequest = [&](const msg::AviExportRequest&, platform::WindowHandle) { ++requests_; };  // no answer
    form.OnCancel = [&] { ++cancels; };
    PressKeysWhileModal(form, {{[&form] { return form.edFPS; }, Qt::Key_Return}, {[&form] { return &form; }, Qt::Key_Escape}});
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_EQ(requests_, 2);
    EXPECT_EQ(cancels, 1);
  }
}

// The film dialog's Enter on its focused Cancel button is Cancel's, not Ok's, and Escape with
// the focus on Ok is Cancel: each closes with Cancel, no film asked for.
TEST_F(FormsTest, EnterOnAFocusedButtonIsThatButtonsInTheFilmDialog) {
  ASSERT_TRUE(engine_.Open(CtStack(3), 100, 80));
  const fs::path folder = Scratch("film-button-keys");
  using Form = ORN_export::TFormExportAVI;
  struct Case {
    const char* name;
    std::function<TWinControl*(Form&)> control;
    Qt::Key key;
  };
  const Case cases[] = {
      {"enter-on-cancel", [](Form& f) { return f.lblCancell; }, Qt::Key_Return},
      {"escape-on-ok", [](Form& f) { return f.lblOk; }, Qt::Key_Escape},
  };
  for (const Case& c : cases) {
    Form form(nullptr);
    form.Setup(ORN_export::Widen(folder.string()), ORN_export::Widen(c.name));
    Wire(form);
    PressKeysWhileModal(form, {{[&form, &c] { return c.control(form); }, c.key}});
    EXPECT_EQ(form.ShowModal(), mrCancel) << c.name;
    EXPECT_EQ(requests_, 0) << c.name;
    EXPECT_FALSE(fs::exists(folder / (std::string(c.name) + ".avi"))) << c.name;
  }
}

// The automatic export asks for the picture first; its folder is made and a free name chosen
// when the picture arrives, an older file of the name kept.
TEST_F(FormsTest, AutomaticExportMakesItsFolderWhenThePictureArrives) {
  ASSERT_TRUE(engine_.Open(CtStack(3), 120, 80));
  const fs::path folder = Scratch("automatic") / "made-on-reply";
  ORN_export::THintExportBMP form(nullptr);
  form.Setup(ORN_export::Widen(folder.string()), L"auto");
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(form.edFilePath->Text(), ORN_export::Widen((folder / "auto.jpg").string()));
  form.OnRequestPicture = [this, &folder](platform::WindowHandle to) {
    ++requests_;
    EXPECT_TRUE(fs::is_empty(folder.parent_path()));  // nothing made before the picture
    platform::PostMessage(engine_.Engine(), msg::kPicture, 0, platform::LParam(to));
  };
  fs::create_directories(folder.parent_path());
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_EQ(requests_, 1);
  EXPECT_TRUE(form.Written());
  EXPECT_TRUE(fs::is_regular_file(folder / "auto.jpg"));
}

TEST_F(FormsTest, ReplyWhoseByteCountDoesNotFitItsSizeWritesNothing) {
  const fs::path folder = Scratch("bad-reply");
  ORN_export::TFormExportBMP form(nullptr, L"s");
  form.Setup(ORN_export::Widen(folder.string()), L"bad");
  std::vector<uint8_t> bytes(100, 0x80);
  form.OnRequestPicture = [&](platform::WindowHandle to) {
    platform::CopyDataStruct cds{msg::kPicture, uint32_t(bytes.size()), bytes.data()};
    platform::SendMessage(to, platform::kWmCopyData, platform::WParam(64 | (64 << 16)), platform::LParam(&cds));
  };
  SetMessageBoxAnswers({IDOK});
  form.lblButtonOk_Click();
  EXPECT_FALSE(form.Waiting());
  EXPECT_TRUE(form.lblButtonOk->Enabled());
  EXPECT_FALSE(fs::exists(folder / "bad.jpg"));
  EXPECT_EQ(ORN_export::PictureByteCount(64, 64), 64u * 192u);
  EXPECT_EQ(ORN_export::PictureByteCount(65, 2), 2u * 196u);
}

// The missing levels are made; a second job of the same second finds the folder and goes on
// in it (the clock is read around the calls, so a second that turned between them shows).
TEST_F(FormsTest, TwoJobsInOneSecondShareTheirFolder) {
  const fs::path parent = Scratch("jobs") / "new" / "more";
  fs::remove_all(Scratch("jobs") / "new");
  // Read from the clock the folder's stamp reads (std::time() reads a coarser one, a tick late).
  const auto seconds = [] { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); };
  for (int attempt = 0; attempt < 5; ++attempt) {
    const std::time_t before = seconds();
    const std::wstring first = ORN_export::MakeJobFolder(ORN_export::Widen(parent.string()), L"Doe_P1");
    const std::wstring second = ORN_export::MakeJobFolder(ORN_export::Widen(parent.string()), L"Doe_P1");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_TRUE(fs::is_directory(ORN_export::Narrow(first)));
    EXPECT_EQ(ORN_export::FolderPart(first), ORN_export::Widen(parent.string()) + L"/");
    EXPECT_EQ(ORN_export::NamePart(first).size(), 14u + 1 + 6);
    if (seconds() != before) continue;  // the second turned: try again
    EXPECT_EQ(first, second);
    return;
  }
  FAIL() << "the clock turned a second during every attempt";
}

// A folder made level by level from the top, blanks trimmed at both ends of the path and of
// each parent level, trailing "/" dropped; the nearest existing folder of a path.
TEST(ExportFolders, EnsureFolderAndFindExistingFolder) {
  const fs::path base = Scratch("ensure");
  fs::remove_all(base);
  fs::create_directories(base);
  const std::wstring b = ORN_export::Widen(base.string());
  const struct {
    std::wstring path, result;
  } made[] = {
      {L"  " + b + L"/new/more  ", b + L"/new/more"},
      {b + L"/a /b", b + L"/a/b"},  // the parent level loses its blank
      {b + L"/slashes///", b + L"/slashes"},
      {b, b},
      {L"", L""},
      {L"   ", L""},
      {L"relative", L""},
  };
  for (const auto& c : made) {
    EXPECT_EQ(ORN_export::EnsureFolder(c.path), c.result) << ORN_export::Narrow(c.path);
    if (!c.result.empty()) {
      EXPECT_TRUE(fs::is_directory(ORN_export::Narrow(c.result)));
    }
  }
  EXPECT_FALSE(fs::exists(base / "a "));
  EXPECT_FALSE(fs::exists(fs::path("relative")));
  const struct {
    std::wstring path, found;
  } found[] = {
      {b + L"/new/missing/deeper/", b + L"/new"},
      {L" " + b + L"/new/more ", b + L"/new/more"},
      {L"nowhere", L""},
      {L"", L""},
      {L"/", L"/"},
  };
  for (const auto& c : found) EXPECT_EQ(ORN_export::FindExistingFolder(c.path), c.found) << ORN_export::Narrow(c.path);
  EXPECT_FALSE(fs::exists(base / "new" / "missing"));
  // A job's parent with blanks around it: the job lands inside the trimmed folder.
  const std::wstring job = ORN_export::MakeJobFolder(L" " + b + L"/jobs ", L"Doe");
  EXPECT_EQ(ORN_export::FolderPart(job), b + L"/jobs/");
  fs::remove_all(base);
}

TEST(BandFont, ReadFromTheSettingsFile) {
  struct Case {
    const char* lines;
    bool defined;
    const char* face;
    int min, max, weight;
  } cases[] = {
      {"[General]\nFontName=\"DejaVu Sans\"\n", true, "DejaVu Sans", 8, 20, 400},
      {"[General]\nFontName='Arial'\nMinFontHeight=10\nMaxFontHeight=14\nFontWeight=700\n", true, "Arial", 10, 14, 700},
      // Only the first and the last character are dropped, whatever they are.
      {"[General]\nFontName=xLiberation Sansx\n", true, "Liberation Sans", 8, 20, 400},
      // At most 31 characters of the face.
      {"[General]\nFontName=\"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij\"\n", true, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcde", 8, 20, 400},
      // Heights out of reason are kept within 1 to 1000, so the fit stays bounded.
      {"[General]\nFontName=\"Sans\"\nMinFontHeight=-5\nMaxFontHeight=2000000000\n", true, "Sans", 1, 1000, 400},
      // The weight is taken as given.
      {"[General]\nFontName=\"Sans\"\nFontWeight=5000\n", true, "Sans", 8, 20, 5000},
      {"[General]\nFontName=\"Sans\"\nFontWeight=-3\n", true, "Sans", 8, 20, -3},
      {"[General]\nMinFontHeight=10\n", false, "", 10, 20, 400},
      {"[General]\nFontName=\n", false, "", 8, 20, 400},
      {"[Other]\nFontName=\"Sans\"\n", false, "", 8, 20, 400},
  };
  int n = 0;
  for (const Case& c : cases) {
    const ORN_export::BandFont font = ORN_export::ReadBandFont(BandSettings("case" + std::to_string(n++) + ".ini", c.lines));
    EXPECT_EQ(font.Defined, c.defined) << c.lines;
    EXPECT_EQ(font.Face, c.face) << c.lines;
    EXPECT_EQ(font.MinHeight, c.min) << c.lines;
    EXPECT_EQ(font.MaxHeight, c.max) << c.lines;
    EXPECT_EQ(font.Weight, c.weight) << c.lines;
  }
  EXPECT_FALSE(ORN_export::ReadBandFont((Scratch("band-settings") / "missing.ini").string()).Defined);
}

// The picture's rows with the band's rows above them, read back from a BMP file.
struct WrittenPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // top row first
  bool Red(int x, int y) const {
    const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
    return p[0] > 200 && p[1] < 80 && p[2] < 80;
  }
  bool White(int x, int y) const {
    const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
    return p[0] == 255 && p[1] == 255 && p[2] == 255;
  }
};

bool ReadBmp(const fs::path& file, WrittenPicture& out) {
  FILE* f = std::fopen(file.c_str(), "rb");
  if (f == nullptr) return false;
  std::vector<uint8_t> bytes;
  for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(uint8_t(c));
  std::fclose(f);
  if (bytes.size() < 54) return false;
  auto le = [&](size_t at) { return int32_t(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24); };
  const int offset = le(10), w = le(18), h = le(22);
  const size_t row = (size_t(w) * 3 + 3) / 4 * 4;
  if (w <= 0 || h <= 0 || bytes.size() < size_t(offset) + row * size_t(h)) return false;
  out.width = w;
  out.height = h;
  out.rgb.assign(size_t(w) * h * 3, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < 3; ++k)
        out.rgb[(size_t(y) * w + x) * 3 + k] = bytes[offset + row * size_t(h - 1 - y) + size_t(x) * 3 + 2 - k];
  return true;
}

TEST(BandFont, BandHeightAndFitFollowTheFont) {
  const fs::path folder = Scratch("band-pictures");
  const int side = 512;
  const std::vector<uint8_t> grey(ORN_export::PictureByteCount(side, side), 0x40);
  ORN_export::PictureReply picture{side, side, grey.data(), grey.size()};
  ORN_export::BandFont font = ORN_export::ReadBandFont(BandSettings("fit.ini", kBandFont));
  ASSERT_TRUE(font.Defined);
  std::string error;
  auto write = [&](const ORN_export::PictureReply& p, const ORN_export::BandFont& f, const std::wstring& text,
                   const char* name, WrittenPicture& out) {
    const fs::path file = folder / name;
    fs::remove(file);
    EXPECT_TRUE(ORN_export::WritePictureFile(p, &f, text, false, 100, false, ORN_export::Widen(file.string()), error))
        << name << ": " << error;
    return ReadBmp(file, out);
  };
  // The default text at 20 pixels: the band on top, the picture's grey below it untouched.
  WrittenPicture large;
  ASSERT_TRUE(write(picture, font, ORN_export::kDefaultBandText, "large.bmp", large));
  const int band = large.height - side;
  EXPECT_EQ(large.width, side);
  EXPECT_GE(band, 20 + 6);
  EXPECT_LE(band, 30 + 6);
  EXPECT_TRUE(large.White(0, 0));
  EXPECT_TRUE(large.White(side - 1, band - 1));
  EXPECT_EQ(large.rgb[size_t(band) * side * 3], 0x40);
  int red = 0;
  for (int y = 0; y < band; ++y)
    for (int x = 0; x < side; ++x) red += large.Red(x, y);
  EXPECT_GT(red, 100);
  // A smaller largest height gives a lower band.
  ORN_export::BandFont small = font;
  small.MaxHeight = 10;
  WrittenPicture lower;
  ASSERT_TRUE(write(picture, small, ORN_export::kDefaultBandText, "small.bmp", lower));
  EXPECT_LT(lower.height, large.height);
  // An empty text: a plain white band of 6 pixels.
  WrittenPicture empty;
  ASSERT_TRUE(write(picture, font, L"", "empty.bmp", empty));
  EXPECT_EQ(empty.height, side + 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < side; x += 7) EXPECT_TRUE(empty.White(x, y)) << x << " " << y;
  // A narrow picture: the text does not fit even at the smallest height, so it is drawn at that
  // height, centred and cut at both sides (red reaches both edges).
  const std::vector<uint8_t> narrowBytes(ORN_export::PictureByteCount(60, 40), 0);
  ORN_export::PictureReply narrow{60, 40, narrowBytes.data(), narrowBytes.size()};
  WrittenPicture cut;
  ASSERT_TRUE(write(narrow, font, ORN_export::kDefaultBandText, "cut.bmp", cut));
  const int cutBand = cut.height - 40;
  EXPECT_LE(cutBand, 8 + 6 + 4);
  bool leftRed = false, rightRed = false;
  for (int y = 0; y < cutBand; ++y)
    for (int x = 0; x < 6; ++x) leftRed |= cut.Red(x, y), rightRed |= cut.Red(59 - x, y);
  EXPECT_TRUE(leftRed && rightRed);
}

TEST(BandFont, WithoutAFontNothingIsWritten) {
  const fs::path folder = Scratch("band-missing");
  const std::vector<uint8_t> bytes(ORN_export::PictureByteCount(32, 32), 0);
  ORN_export::PictureReply picture{32, 32, bytes.data(), bytes.size()};
  const ORN_export::BandFont none = ORN_export::ReadBandFont(BandSettings("none.ini", "[General]\nMaxFontHeight=12\n"));
  std::string error;
  const fs::path file = folder / "none.jpg";
  EXPECT_FALSE(ORN_export::WritePictureFile(picture, &none, L"text", true, 90, false, ORN_export::Widen(file.string()), error));
  EXPECT_NE(error.find("FontName"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(file));
  // Without a band (automatic export, the export program) no font is needed.
  EXPECT_TRUE(ORN_export::WritePictureFile(picture, nullptr, L"", true, 90, false, ORN_export::Widen(file.string()), error));
}

TEST_F(FormsTest, PictureDialogWithoutBandFontShowsTheErrorAndStaysOpen) {
  ASSERT_TRUE(engine_.Open(CtStack(3), 200, 150));
  const fs::path folder = Scratch("no-band-font");
  ORN_export::TFormExportBMP form(nullptr, L"suffix");
  form.BandFontFile = BandSettings("nofont.ini", "[General]\nMinFontHeight=8\n");
  form.Setup(ORN_export::Widen(folder.string()), L"shown");
  bool asked = false;
  form.OnRequestPicture = [&](platform::WindowHandle to) {
    asked = true;
    platform::PostMessage(engine_.Engine(), msg::kPicture, 0, platform::LParam(to));
  };
  SetMessageBoxAnswers({IDOK});
  form.lblButtonOk_Click();
  platform::testing::PumpUntil([&] { return !form.Waiting(); });
  EXPECT_TRUE(asked);
  EXPECT_FALSE(form.Waiting());
  EXPECT_TRUE(form.lblButtonOk->Enabled());
  EXPECT_FALSE(fs::exists(folder / "shown.jpg"));
}

TEST(BandText, FromTheStringsPage) {
  auto page = [](const std::wstring& body) { return L"<?xml version=\"1.0\"?><GUI_STRINGS>" + body + L"</GUI_STRINGS>"; };
  struct Case {
    std::wstring page, text;
  } cases[] = {
      {page(L"<title_not_for_diagnose value=\"Nur zur Ansicht &amp; Demo\"/>"), L"Nur zur Ansicht & Demo"},
      {page(L"<title_not_for_diagnose/>"), ORN_export::kDefaultBandText},  // the key without a value
      {page(L"<title_not_for_diagnose value=\"\"/>"), L""},
      {page(L"<ok value=\"Gut\"/>"), L"kept"},  // no key: the text stays
      {L"", L"kept"},
      {L"<GUI_STRINGS><unclosed", L"kept"},  // a page that does not parse changes nothing
  };
  for (const Case& c : cases) {
    ORN_export::TFormExportBMP form(nullptr, L"s");
    form.BandText = L"kept";
    form.ApplyGuiTexts(c.page);
    EXPECT_EQ(form.BandText, c.text) << ORN_export::Narrow(c.page);
  }
}

// HOME set for one test, given back afterwards.
class HomeFolder {
 public:
  explicit HomeFolder(const fs::path& home) {
    if (const char* h = std::getenv("HOME")) saved_ = h;
    setenv("HOME", home.c_str(), 1);
  }
  ~HomeFolder() { setenv("HOME", saved_.c_str(), 1); }

 private:
  std::string saved_;
};

TEST_F(FormsTest, ProposedNamesLandInAFolderTheUserSees) {
  ASSERT_TRUE(engine_.Open(CtStack(3), 120, 100));
  const fs::path home = Scratch("home-without-pictures");
  HomeFolder scoped(home);
  const std::wstring homeText = ORN_export::Widen(home.string());
  EXPECT_EQ(ORN_export::DefaultExportFolder(), homeText);
  auto writePicture = [this](ORN_export::TFormExportBMP& form) {
    form.BandFontFile = BandSettings("InfoScreen.ini", kBandFont);
    form.OnRequestPicture = [this](platform::WindowHandle to) {
      platform::PostMessage(engine_.Engine(), msg::kPicture, 0, platform::LParam(to));
    };
    form.OnShow = [&form](TObject*) { form.lblButtonOk_Click(); };
    return form.ShowModal() == mrOk && form.Written();
  };
  // Nothing configured, nothing used yet: the home folder, never the root or the current folder.
  // The picture dialog proposes a configured folder as it stands, and a relative one lands in
  // its initial folder at OK. The film dialog has no initial folder without a pictures or
  // documents folder: it proposes the file name alone, or the configured folder as it stands.
  for (const std::wstring configured : {L"", L"relative/folder"}) {
    ORN_export::TFormExportBMP picture(nullptr, L"s");
    picture.Setup(configured, L"P_A_S_1_20");
    EXPECT_EQ(picture.edFilePath->Text(), (configured.empty() ? homeText : configured) + L"/P_A_S_1_20.jpg");
    ORN_export::TFormExportAVI film(nullptr);
    film.Setup(configured, L"P_A_S_1");
    EXPECT_EQ(film.edPath->Text(), (configured.empty() ? L"" : configured + L"/") + L"P_A_S_1.avi");
  }
  {
    ORN_export::TFormExportBMP form(nullptr, L"s");
    form.Setup(L"relative/folder", L"proposed");
    ASSERT_TRUE(writePicture(form));
    EXPECT_EQ(form.TargetFile(), homeText + L"/relative/folder/proposed.jpg");
  }
  // A name typed without its folder goes there too.
  {
    ORN_export::TFormExportBMP form(nullptr, L"s");
    form.Setup(L"", L"proposed");
    form.edFilePath->SetText(L"typed.jpg");
    ASSERT_TRUE(writePicture(form));
    EXPECT_EQ(form.TargetFile(), homeText + L"/typed.jpg");
    EXPECT_TRUE(fs::is_regular_file(home / "typed.jpg"));
  }
  // A picture written into another folder changes nothing the next exports propose.
  const fs::path chosen = Scratch("chosen-folder");
  {
    ORN_export::TFormExportBMP form(nullptr, L"s");
    form.Setup(L"", L"x");
    form.edFilePath->SetText(ORN_export::Widen((chosen / "picked.jpg").string()));
    ASSERT_TRUE(writePicture(form));
  }
  EXPECT_TRUE(fs::is_regular_file(chosen / "picked.jpg"));
  // The picture dialog, the film and the automatic export propose the home folder again, or
  // the configured one.
  {
    ORN_export::TFormExportBMP picture(nullptr, L"s");
    picture.Setup(L"", L"again");
    EXPECT_EQ(picture.edFilePath->Text(), homeText + L"/again.jpg");
  }
  ORN_export::TFormExportAVI film(nullptr);
  film.Setup(L"", L"film");
  EXPECT_EQ(film.edPath->Text(), L"film.avi");
  const std::wstring configured = ORN_export::Widen(Scratch("configured").string());
  film.Setup(configured, L"film");
  EXPECT_EQ(film.edPath->Text(), configured + L"/film.avi");
  ORN_export::THintExportBMP hint(nullptr);
  hint.Setup(L"", L"automatic");
  EXPECT_EQ(hint.edFilePath->Text(), homeText + L"/automatic.jpg");
}

// The current folder set for one test, given back afterwards.
class CurrentFolder {
 public:
  explicit CurrentFolder(const fs::path& folder) : saved_(fs::current_path()) { fs::current_path(folder); }
  ~CurrentFolder() { fs::current_path(saved_); }

 private:
  fs::path saved_;
};

// The film forms' folders: the default is the pictures folder, else the documents folder, else
// none for the dialog (the file name alone; an emptied field or a bare name then goes to the
// root, as the folder's separator before the name) and the root for the automatic form; a folder typed or configured,
// relative or full, is used as written (a relative one below the current folder).
TEST(FilmFolders, DefaultsAndTypedFoldersAsWritten) {
  const fs::path root = Scratch("film-folders");
  const fs::path home = root / "home";
  fs::create_directories(home / "Documents");
  HomeFolder scopedHome(home);
  CurrentFolder scopedFolder(root);
  const std::wstring documents = ORN_export::Widen((home / "Documents").string());
  std::vector<std::string> sent;
  auto capture = [&](const msg::AviExportRequest& request, platform::WindowHandle) { sent.emplace_back(request.Path); };
  {
    SCOPED_TRACE("documents folder only");
    ORN_export::TFormExportAVI film(nullptr);
    EXPECT_EQ(film.InitialFolder(), documents);
    EXPECT_EQ(film.edPath->Text(), documents + L"/stack.avi");
    film.OnRequest = capture;
    for (const wchar_t* typed : {L"clips/a.avi", L"b", L""}) {
      film.edPath->SetText(typed);
      film.lblOk_Click();
      film.lblCancell_Click();
    }
    EXPECT_EQ(sent, (std::vector<std::string>{"clips/a.avi", (home / "Documents/b.avi").string(),
                                              (home / "Documents/stack.avi").string()}));
    EXPECT_TRUE(fs::is_directory(root / "clips"));
    sent.clear();
    ORN_export::TFormExportAVIHint hint(nullptr);
    hint.OnRequest = capture;
    hint.Setup(L"saved/films", L"x");
    EXPECT_EQ(hint.edPath->Text(), L"saved/films/x.avi");
    ORN_export::TFormExportAVIHint other(nullptr);
    other.OnRequest = capture;
    other.Setup(L"", L"y");
    EXPECT_EQ(other.edPath->Text(), documents + L"/y.avi");
    EXPECT_EQ(sent, (std::vector<std::string>{"saved/films/x.avi", (home / "Documents/y.avi").string()}));
    EXPECT_TRUE(fs::is_directory(root / "saved/films"));
    hint.lblCancell_Click();
    other.lblCancell_Click();
  }
  fs::remove(home / "Documents");
  {
    SCOPED_TRACE("neither folder");
    ORN_export::TFormExportAVI film(nullptr);
    EXPECT_EQ(film.InitialFolder(), L"");
    EXPECT_EQ(film.edPath->Text(), L"stack.avi");
    EXPECT_EQ(film.edPath->Hint(), L"/stack.avi");
    sent.clear();
    film.OnRequest = capture;
    film.edPath->SetText(L"");
    film.lblOk_Click();
    film.lblCancell_Click();
    EXPECT_EQ(sent, std::vector<std::string>{"/stack.avi"});
    ORN_export::TFormExportAVIHint hint(nullptr);  // no request callback: nothing is sent
    hint.Setup(L"", L"z");
    EXPECT_EQ(hint.edPath->Text(), L"/z.avi");
  }
}

// The automatic forms wait for the engine until Cancel, however long it takes: neither an
// engine window that is gone nor a request that could not go out ends them with a box. Cancel
// closes them 300 ms later.
TEST(AutomaticExports, WaitUntilCancelWhateverTheEngineDoes) {
  const std::wstring folder = ORN_export::Widen(Scratch("automatic-waits").string());
  struct Case {
    const char* name;
    std::function<std::unique_ptr<TForm>(std::function<bool()>&)> make;
  } cases[] = {
      {"picture, engine gone",
       [&](std::function<bool()>& waiting) {
         auto form = std::make_unique<ORN_export::THintExportBMP>(nullptr);
         form->IsEngineAlive = [] { return false; };
         form->OnRequestPicture = [](platform::WindowHandle) {};
         form->Setup(folder, L"gone");
         auto* f = form.get();
         waiting = [f] { return f->Waiting(); };
         return std::unique_ptr<TForm>(std::move(form));
       }},
      {"picture, no request",
       [&](std::function<bool()>& waiting) {
         auto form = std::make_unique<ORN_export::THintExportBMP>(nullptr);
         form->IsEngineAlive = [] { return false; };
         form->Setup(folder, L"unasked");
         waiting = [] { return true; };
         return std::unique_ptr<TForm>(std::move(form));
       }},
      {"film, no answer",
       [&](std::function<bool()>& waiting) {
         auto form = std::make_unique<ORN_export::TFormExportAVIHint>(nullptr);
         form->OnRequest = [](const msg::AviExportRequest&, platform::WindowHandle) {};
         form->Setup(folder, L"gone");
         auto* f = form.get();
         waiting = [f] { return f->Exporting(); };
         return std::unique_ptr<TForm>(std::move(form));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetMessageBoxAnswers({IDOK, IDOK});
    TakeAnsweredMessageBoxFlags();
    std::function<bool()> waiting;
    std::unique_ptr<TForm> form = c.make(waiting);
    // Well past the half-second watch of the dialogs, the form still waits; then Cancel.
    bool stillWaiting = false;
    auto* later = new TTimer(form.get());
    later->SetInterval(1600);
    later->OnTimer = [&, later](TObject*) {
      later->SetEnabled(false);
      stillWaiting = waiting() && form->ModalResult() == 0;
      if (auto* picture = dynamic_cast<ORN_export::THintExportBMP*>(form.get())) picture->Button1->Click();
      if (auto* film = dynamic_cast<ORN_export::TFormExportAVIHint*>(form.get())) film->lblCancell_Click();
    };
    later->SetEnabled(true);
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_TRUE(stillWaiting);
    EXPECT_TRUE(TakeAnsweredMessageBoxFlags().empty()) << "a box was shown";
  }
  SetMessageBoxAnswers({});
}

// Escape in the automatic forms, the keyboard in their path line, is their Cancel: the picture
// form stops waiting, the film form asks the engine to stop, and each closes 300 ms later
// with OK, nothing written.
TEST(AutomaticExports, EscapeIsTheirCancel) {
  const std::wstring folder = ORN_export::Widen(Scratch("automatic-escape").string());
  {
    ORN_export::THintExportBMP form(nullptr);
    form.IsEngineAlive = [] { return true; };
    int requests = 0;
    form.OnRequestPicture = [&](platform::WindowHandle) { ++requests; };  // no answer
    form.Setup(folder, L"escaped");
    PressKeysWhileModal(form, {{[&form] { return form.edFilePath; }, Qt::Key_Escape}});
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(requests, 1);
    EXPECT_FALSE(form.Waiting());
    EXPECT_FALSE(form.Written());
  }
  {
    ORN_export::TFormExportAVIHint form(nullptr);
    int requests = 0, cancels = 0;
    form.OnRequest = [&](const msg::AviExportRequest&, platform::WindowHandle) { ++requests; };  // no answer
    form.OnCancel = [&] { ++cancels; };
    form.Setup(folder, L"escaped");
    PressKeysWhileModal(form, {{[&form] { return form.edPath; }, Qt::Key_Escape}});
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(cancels, 1);
  }
}

// The automatic film form's gauge takes the engine's count whenever it differs, also a count
// of 0 that comes with a failure.
TEST(AutomaticExports, TheFilmGaugeTakesEveryCountTheEngineGives) {
  ORN_export::TFormExportAVIHint form(nullptr);
  form.OnRequest = [](const msg::AviExportRequest&, platform::WindowHandle) {};
  form.Setup(ORN_export::Widen(Scratch("film-gauge").string()), L"gauge");
  ASSERT_TRUE(form.Exporting());
  platform::SendMessage(form.Handle(), msg::kAviExport, 5, 2);
  EXPECT_EQ(form.pbAVIExport->MaxValue, 5);
  EXPECT_EQ(form.pbAVIExport->Progress(), 2);
  SetMessageBoxAnswers({IDOK});
  platform::SendMessage(form.Handle(), msg::kAviExport, 0, platform::LParam(-1));
  EXPECT_EQ(form.pbAVIExport->MaxValue, 0);
  EXPECT_FALSE(form.Exporting());
  SetMessageBoxAnswers({});
}

TEST_F(FormsTest, AFilmTheEngineCannotWriteSaysWhy) {
  ASSERT_TRUE(engine_.Open(CtStack(5), 100, 100));
  const fs::path folder = Scratch("film-fails");
  // A folder stands at the film's name: the engine cannot put the film there.
  fs::create_directories(folder / "taken.avi");
  ORN_export::TFormExportAVI form(nullptr);
  form.Setup(ORN_export::Widen(folder.string()), L"taken");
  Wire(form);
  form.OnShow = [&form](TObject*) { form.lblOk_Click(); };
  SetMessageBoxAnswers({IDYES, IDCANCEL});  // overwrite: yes; the failure box: give up
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_FALSE(form.FilmWritten());
  EXPECT_FALSE(form.FailureReason().empty());
  EXPECT_NE(form.FailureReason().find(L"taken.avi"), std::wstring::npos) << ORN_export::Narrow(form.FailureReason());
}

// Folders as they stand: the automatic export's configured folder and the folder typed for a
// series, relative ones below the current folder, never moved into the pictures folder.
TEST_F(FormsTest, RelativeFoldersAreUsedAsTheyStand) {
  const fs::path root = Scratch("relative-folders");
  fs::remove_all(root);
  fs::create_directories(root / "jobs");
  CurrentFolder here(root);
  ASSERT_TRUE(engine_.Open(CtStack(3), 120, 80));
  {
    ORN_export::THintExportBMP form(nullptr);
    form.Setup(L"shots", L"auto");
    EXPECT_EQ(form.edFilePath->Text(), L"shots/auto.jpg");
    form.OnRequestPicture = [this](platform::WindowHandle to) {
      platform::PostMessage(engine_.Engine(), msg::kPicture, 0, platform::LParam(to));
    };
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_TRUE(fs::is_regular_file(root / "shots" / "auto.jpg"));
  }
  {
    ORN_export::TFormExportBMP form(nullptr, L"Doe");
    form.rbSeriesImages->SetEnabled(true);
    form.rbSeriesImages->SetChecked(true);
    form.edFilePath->SetText(L"jobs");
    form.lblButtonOk_Click();
    EXPECT_EQ(form.ModalResult(), mrOk);
    const std::wstring job = form.edFilePath->Text();
    EXPECT_EQ(job.rfind(L"jobs/", 0), 0u) << ORN_export::Narrow(job);
    EXPECT_TRUE(fs::is_directory(root / ORN_export::Narrow(job)));
  }
  fs::remove_all(root);
}

}  // namespace
