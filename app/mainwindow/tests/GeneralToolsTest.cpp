// The general tools in the real main window, offscreen: the frame made while the GUI resources
// are applied, the program ini's cases that give no frame, the keys handed to the tools, the
// macros' services, and a click that starts a real program with a hostile patient name.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <fstream>
#include <thread>

#include "app/mainwindow/TFormApplication.h"
#include "app/mainwindow/tests/MainWindowFakes.h"
#include "fileset/testing/TestImages.h"
#include "gui/startup/ColorsAndFonts.h"
#include "gui/startup/TResourceInitialization.h"
#include "platform/com/Library.h"
#include "platform/windows/Messages.h"
#include "tools/ToolsFrame.h"
#include "tests/tools/Eventually.h"

using namespace vistrel_main;
namespace fs = std::filesystem;

namespace {

// Every test starts from the fixture's fresh main window and its own temporary program folder. A
// test writes the tools ini there, has the window make the tools frame from it, and then drives
// the frame by key or click. Handlers on the frame can be set only once it exists. Starts are
// recorded instead of run except in the last test, which reads back what a real child process
// received.
constexpr uint16_t kF1 = 0x70, kF5 = 0x74, kF6 = 0x75, kF11 = 0x7A, kF12 = 0x7B;

struct Launch {
  std::string program;
  std::vector<std::string> arguments;
  bool operator==(const Launch&) const = default;
};

class GeneralTools : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("vistrel_general_tools_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               "_" + std::to_string(std::random_device{}()));
    // A folder left under the same name would bring its ini files into this test, so it goes
    // first.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    form_ = std::make_unique<TFormApplication>(nullptr);
    // The hook answers every box with OK, so no modal box holds up the run, and keeps the text so
    // that a test can check that none was shown.
    form_->MessageBoxHook = [this](const std::wstring& text, const std::wstring&, uint32_t) {
      boxes_.push_back(text);
      return IDOK;
    };
    form_->ProgramIniPath = Write("Vistrel.ini", "[GENERAL TOOLS]\nIniFileName=tools/general.ini\n");
  }
  void TearDown() override {
    // The window goes while `boxes_` and `launches_` still exist. Its hooks write to them, and as
    // later members they would otherwise be destroyed before it.
    form_.reset();
    fs::remove_all(folder_);
  }
  std::string Write(const std::string& name, const std::string& text) {
    const fs::path path = folder_ / name;
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the whole text is on disk before
    // the path is returned. Existing content is replaced.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  // The frame's starts recorded instead of run.
  void RecordLaunches() {
    // Needs a frame already made. The handler belongs to that frame, so one made later would need
    // it set again.
    form_->FGeneralTools->OnOpenFile = [this](const std::string& program, const std::vector<std::string>& arguments) {
      launches_.push_back({program, arguments});
    };
  }

  fs::path folder_;
  std::unique_ptr<TFormApplication> form_;
  std::vector<std::wstring> boxes_;
  std::vector<Launch> launches_;
};

TEST_F(GeneralTools, TheGuiSetUpMakesTheFrameRightOfTheToolButtons) {
  // Only Echo has an `ExePath`. Broken has just an icon that is no picture, and the last section
  // has a space in its name and no entries, so one tool is expected in all.
  Write("tools/general.ini",
        "[Echo]\nDescription=Echo the patient\nExePath=/bin/echo\n"
        "[Broken]\nIcon=" + Write("not_a_picture.bmp", "text") + "\n[bad name]\n");
  app::TResourceInitialization record;
  app::TvsFonts fonts(nullptr);
  form_->ApplyGuiResources(&record, nullptr, &fonts);

  ASSERT_NE(form_->FGeneralTools, nullptr);
  EXPECT_EQ(form_->FGeneralTools->Name(), "frmGeneralTools");
  EXPECT_EQ(form_->FGeneralTools->Parent(), form_->pnlToolButtons);
  EXPECT_EQ(form_->FGeneralTools->Owner(), form_.get());
  EXPECT_TRUE(form_->FGeneralTools->Visible());
  ASSERT_NE(form_->FGeneralTools->ToolButton("Echo"), nullptr);
  EXPECT_EQ(form_->FGeneralTools->ToolButton("Echo")->Hint(), L"Echo the patient");
  EXPECT_EQ(form_->FGeneralTools->Tools.size(), 1u);
  EXPECT_EQ(form_->FGeneralTools->ToolButton("Echo")->Height(), form_->tbPatients->ButtonHeight);
  // Right of the tool bar's buttons, inside the strip.
  form_->SetBounds(0, 0, 1280, 900);  // the empty record's desktop is empty
  form_->Show();
  // This has to come before the messages are processed, or the timer could fire among them.
  platform::KillTimer(form_->Handle(), form_->StartTimerId());  // no file set is opened here
  Application->ProcessMessages();
  EXPECT_GE(form_->FGeneralTools->Left(), form_->tbPatients->Left());
  EXPECT_LE(form_->FGeneralTools->Left() + form_->FGeneralTools->Width(), form_->pnlToolButtons->Width());
  // It follows tbAdvanced; the system buttons keep the strip's right end.
  EXPECT_EQ(form_->FGeneralTools->Left(), form_->tbAdvanced->Left() + form_->tbAdvanced->Width());
  EXPECT_EQ(form_->tbSystemButtons->Left(), form_->FGeneralTools->Left() + form_->FGeneralTools->Width());
  // The tools left out are named on no message line.
  const std::wstring line = form_->FMessagePanel->lblMessage->Caption();
  EXPECT_EQ(line.find(L"Broken"), std::wstring::npos) << platform::WideToUtf8(line);
  EXPECT_EQ(line.find(L"bad name"), std::wstring::npos) << platform::WideToUtf8(line);

  // A second frame replaces the first.
  EXPECT_TRUE(form_->CreateGeneralTools(20, 20));
  // Counting by name among the strip's children shows that the old frame has left its parent,
  // which a check of `FGeneralTools` alone would not.
  int frames = 0;
  for (int i = 0; i < form_->pnlToolButtons->ControlCount(); ++i)
    frames += form_->pnlToolButtons->Controls(i)->Name() == "frmGeneralTools";
  EXPECT_EQ(frames, 1);
}

TEST_F(GeneralTools, NoFrameWithoutAToolsIni) {
  // This tools ini is valid throughout, so each refusal below comes from the program ini.
  Write("tools/general.ini", "[Echo]\nExePath=/bin/echo\n");
  const struct {
    const char* programIni;  // null: no program ini
    const char* why;
  } cases[] = {
      {nullptr, "no program ini"},
      {"[OTHER]\nIniFileName=tools/general.ini\n", "no section"},
      {"[GENERAL TOOLS]\n", "no key"},
      {"[GENERAL TOOLS]\nIniFileName=tools/missing.ini\n", "no such file"},
      {"[GENERAL TOOLS]\nIniFileName=tools\n", "a folder"},
  };
  for (const auto& c : cases) {
    // After the null case there is no file to remove. `fs::remove` then just returns false, so the
    // next round goes on.
    fs::remove(form_->ProgramIniPath);
    if (c.programIni) Write("Vistrel.ini", c.programIni);
    EXPECT_FALSE(form_->CreateGeneralTools(32, 32)) << c.why;
    EXPECT_EQ(form_->FGeneralTools, nullptr) << c.why;
  }
  // An absolute path is still taken as relative to the program folder.
  Write("Vistrel.ini", "[GENERAL TOOLS]\nIniFileName=" + (folder_ / "tools/general.ini").string() + "\n");
  // The file named does exist at that absolute path, so success here would mean that the path had
  // been used as it stands.
  EXPECT_FALSE(form_->CreateGeneralTools(32, 32));
}

TEST_F(GeneralTools, KeysReachTheMainWindowUnlessAToolTakesThem) {
  Write("tools/general.ini",
        "[Five]\nExePath=/bin/five\nShortcut=F5\n[CtrlA]\nExePath=/bin/a\nShortcut=!A\n"
        "[ShiftF11]\nExePath=/bin/f11\nShortcut=_F11\n[Help]\nExePath=/bin/help\nShortcut=F1\n");
  ASSERT_TRUE(form_->CreateGeneralTools(32, 32));
  RecordLaunches();
  int help = 0;
  form_->pmiHelp->OnClick = [&help](TObject*) { ++help; };
  // `handled` and `program` vary independently: F6 is taken although nothing runs, while Ctrl+A
  // runs its tool and is still reported as not handled.
  struct Case {
    uint16_t key;
    TShiftState shift;
    bool handled;
    const char* program;  // null: none ran
  } cases[] = {
      {kF5, 0, true, "/bin/five"},
      // F2 to F10, and F11 and F12 with a modifier, belong to the tools once there are any.
      {kF6, 0, true, nullptr},
      {kF5, ssCtrl, true, nullptr},
      {'A', ssCtrl, false, "/bin/a"},  // runs, and the key still goes on
      {'A', 0, false, nullptr},
      {kF11, ssShift, true, "/bin/f11"},
      {kF12, ssCtrl, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.key) + " shift " + std::to_string(c.shift));
    launches_.clear();
    EXPECT_EQ(form_->ApplicationEvents1->ShortCut(c.key, c.shift), c.handled);
    if (c.program) {
      // An assertion, not an expectation, so that element 0 is never read from an empty list.
      ASSERT_EQ(launches_.size(), 1u);
      EXPECT_EQ(launches_[0].program, c.program);
    } else {
      EXPECT_TRUE(launches_.empty());
    }
  }
  launches_.clear();
  // F1 does both: it starts the tool that claims it and still clicks the help item once.
  EXPECT_TRUE(form_->ApplicationEvents1->ShortCut(kF1, 0));
  ASSERT_EQ(launches_.size(), 1u);
  EXPECT_EQ(launches_[0].program, "/bin/help");
  EXPECT_EQ(help, 1);
}

TEST_F(GeneralTools, ServicesAnswerEmptyWhenAPieceIsMissing) {
  EXPECT_EQ(form_->GetSessionNumberText(), "-1");
  EXPECT_EQ(form_->GetFileSetFolder(), "");
  EXPECT_EQ(form_->GetCurrentImageTagValue("0x0010", "0x0010"), "");  // no client area

  ORN_dicom::testing::TestImage image;
  // The quotes and the shell substitution must come back unchanged from the tag lookup.
  image.patientName = "O'Brien^\"$(touch x)\"";
  const std::string file = (folder_ / "image.dcm").string();
  ASSERT_TRUE(ORN_dicom::testing::WriteTestImage(file, image));
  std::vector<test::Received> log;
  test::FakeStackWindow window(&log, "w");
  window.ImageFile = file;
  auto area = std::make_unique<test::FakeClientArea>();
  area->Cells = {&window};
  // Taken before the area is moved into the window, so that the cases can still change the active
  // cell.
  test::FakeClientArea* fake = area.get();
  form_->FClientArea = std::move(area);

  // Numbers may be decimal or hexadecimal: "16", "$10" and "0x0010" all give group 0x0010, and
  // "x20" gives element 0x0020, the patient ID. Text that is no number gives an empty value.
  const struct {
    int active;
    const char* group;
    const char* element;
    std::string value;
  } cases[] = {
      {-1, "0x0010", "0x0010", ""},
      {0, "0x0010", "0x0010", image.patientName},
      {0, "16", "16", image.patientName},
      {0, "$10", "x20", "PID1"},
      {0, "0x0010", "ten", ""},
      {0, "0x0010", "0x1010", ""},  // absent element
  };
  for (const auto& c : cases) {
    fake->Active = c.active;
    EXPECT_EQ(form_->GetCurrentImageTagValue(c.group, c.element), c.value) << c.group << "," << c.element;
  }
  // Cell 0 is still active from the last case, so the empty answer comes from the missing image
  // path.
  window.ImageFile.clear();
  EXPECT_EQ(form_->GetCurrentImageTagValue("0x0010", "0x0010"), "");
  // The area holds a plain pointer to the local `window`, and the form lives until `TearDown`, so
  // the area is dropped while the window still exists.
  form_->FClientArea.reset();
}

TEST_F(GeneralTools, AClickStartsTheProgramWithTheExactArguments) {
  const std::string out = (folder_ / "argv.out").string();
  // Set before the click because the child takes its environment when it starts.
  setenv("VISTREL_ARGV_ECHO_OUT", out.c_str(), 1);
  // Both the folder and the program have a space in their names, so a path split at spaces would
  // start nothing.
  const std::string echo = (folder_ / "my tools" / "argv echo").string();
  fs::create_directories(fs::path(echo).parent_path());
  fs::copy_file(VISTREL_ARGV_ECHO, echo);
  // The third item of each set joins the switch to its value: "=" gives the single argument
  // `-d=<path>`, while " " gives two, `--session` and `-1`.
  Write("tools/general.ini", "[Echo]\nExePath=" + echo +
                                 "\nParameters=folder session\n"
                                 "folder={\"-d\", \"\", \"=\", DICOMDIR_PATH, \"\"}\n"
                                 "session={\"--session\", \"\", \" \", SESSION_UID, \"\"}\n");
  ASSERT_TRUE(form_->CreateGeneralTools(32, 32));
  form_->FGeneralTools->OnGetDicomDirPath = [] { return std::string("/data/a \"b\" $(id); c\\"); };
  form_->FGeneralTools->ToolButton("Echo")->Click();

  std::string received;
  // The program runs in its own process, so its file may not be there yet. A failed open reads as
  // empty and is tried again.
  vistrel_tests::Eventually([&] {
    std::ifstream in(out, std::ios::binary);
    received.assign(std::istreambuf_iterator<char>(in), {});
    return !received.empty();
  });
  unsetenv("VISTREL_ARGV_ECHO_OUT");
  EXPECT_TRUE(boxes_.empty());
  // Each argument ends with a NUL, added as a char because a string literal would stop at it. The
  // -1 is the session number when no session is open.
  const std::string expected = std::string("-d=/data/a \"b\" $(id); c\\") + '\0' + "--session" + '\0' + "-1" + '\0';
  EXPECT_EQ(received, expected);
}

}  // namespace
