// The advanced tools in the real main window, offscreen, over a real file set: the menu built
// from the program ini, the cases that hide it, the items' pictures, a chosen tool that reads
// the DICOMDIR image (read back by dcmdump), the failure box, and the automatic start.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "app/mainwindow/TFormApplication.h"
#include "app/mainwindow/tests/MainWindowFakes.h"
#include "fileset/testing/TestImages.h"
#include "gui/startup/ColorsAndFonts.h"
#include "gui/startup/TResourceInitialization.h"
#include "platform/com/Library.h"
#include "platform/vcl/tests/PictureFiles.h"

using namespace vistrel_main;
namespace fs = std::filesystem;

namespace {

// Runs the advanced tools of a main window whose panels are fakes, over a real two-image file set
// in a temporary folder. A test writes the tool list, calls BuildAdvancedToolsMenu, opens the file
// set where it needs one, and starts a tool through a menu item, the button or the automatic
// start. The tool is a separate program that leaves its findings in files named after out_, which
// Report reads back. Message boxes end up in boxes_ instead of on the screen. The list must be
// written before the first build, because a later build keeps the loaded items.
class AdvancedTools : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random suffix gives each test its own folder, so runs side by side do not remove each
    // other's files.
    folder_ = fs::temp_directory_path() / ("vistrel_advanced_tools_" + std::to_string(std::random_device{}()));
    fs::create_directories(folder_ / "IMG");
    for (int i = 0; i < 2; ++i) {
      ORN_dicom::testing::TestImage image;
      image.patientID = "PID1";
      // The name holds an apostrophe, double quotes and a $(...) sequence, all special to a shell,
      // and it goes into the DICOMDIR that the tool receives.
      image.patientName = "O'Brien^\"Bob\" $(id)";
      image.studyUID = "1.2.3.1";
      image.seriesUID = "1.2.3.1.1";
      image.sopInstance = image.seriesUID + "." + std::to_string(i + 1);
      image.instanceNumber = i + 1;
      image.position = std::vector<double>{0, 0, static_cast<double>(i)};
      ASSERT_TRUE(ORN_dicom::testing::WriteTestImage((folder_ / "IMG" / ("IM" + std::to_string(i))).string(), image));
    }
    ORN_dicom::TanDicomFileSet set;
    // The order matters: the stacks are built from the scanned images, and the DICOMDIR is saved
    // last. A failed ASSERT here ends SetUp, and the test body is then skipped.
    ASSERT_TRUE(set.BuildFromFolder(folder_.string(), false)) << set.GetLastError();
    ASSERT_TRUE(set.BuildStacks(true)) << set.GetLastError();
    ASSERT_TRUE(set.SaveDicomDir(false)) << set.GetLastError();

    parts_.MakeStudiesPanel = [] { return std::unique_ptr<iSTUDIES_PANEL>(new test::FakeStudiesPanel); };
    parts_.MakeClientArea = [] { return std::unique_ptr<iCLIENT_AREA>(new test::FakeClientArea); };
    form_ = std::make_unique<TFormApplication>(nullptr, parts_);
    form_->ExecutableFolderPath = folder_.string() + "/";
    // Answers every box at once with IDOK, so no test waits for a user, and keeps it as
    // "caption|text" for the checks.
    form_->MessageBoxHook = [this](const std::wstring& text, const std::wstring& caption, uint32_t) {
      boxes_.push_back(caption + L"|" + text);
      return IDOK;
    };
    form_->TerminateProcess = [] {};
    // The named list does not exist yet; each test writes it. The value ends in a blank, so
    // finding the list also depends on the name being trimmed.
    form_->ProgramIniPath = Write("Vistrel.ini", "[ADVANCED TOOLS]\nIniFileName = " + (folder_ / "advanced.ini").string() + " \n");
    // The tool's folder has a blank in its name.
    fs::create_directories(folder_ / "my tools");
    tool_ = (folder_ / "my tools" / "advanced tool").string();
    // The tool is a copy, so a test can put a resource file beside it without touching the built
    // program.
    fs::copy_file(VISTREL_ADVANCED_TOOL, tool_);
    // A prefix rather than a file: ".txt" is the report, ".dicomdir" the image the tool received,
    // and ".dump" the text a test makes from it. The tool learns the prefix from the environment.
    out_ = (folder_ / "tool").string();
    ::setenv("VISTREL_ADVANCED_TOOL_OUT", out_.c_str(), 1);
    ::unsetenv("VISTREL_ADVANCED_TOOL_MODE");
  }
  void TearDown() override {
    // The window goes first. Its message hook writes to boxes_, which is declared after form_ and
    // would otherwise be destroyed before it.
    form_.reset();
    ::unsetenv("VISTREL_ADVANCED_TOOL_OUT");
    ::unsetenv("VISTREL_ADVANCED_TOOL_MODE");
    // With an error code remove_all does not throw, so a leftover file cannot fail a test that has
    // already passed.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  std::string Write(const std::string& name, const std::string& text) {
    const fs::path path = folder_ / name;
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // path is returned. An existing file of that name is replaced.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  // A tool-list section for the stand-in tool.
  std::string Tool(const std::string& name, const std::string& extra = "Enabled=1\n") const {
    // `extra` replaces the default altogether: a caller that passes other keys must repeat
    // "Enabled=1", and an empty string gives a tool that is not enabled.
    return "[" + name + "]\nExecutive=" + tool_ + "\n" + extra;
  }
  TMenuItem* Item(int i) const { return form_->m_AdvancedToolsPopupMenu->Items()->Items(i); }
  int ItemCount() const { return form_->m_AdvancedToolsPopupMenu->Items()->Count(); }
  // Splits each line at its first blank only, so "place /a b/" gives the key "place" and the value
  // "/a b/". Without a report file the map is empty, and a check on any key then compares with an
  // empty string and fails.
  std::map<std::string, std::string> Report() const {
    std::ifstream file(out_ + ".txt");
    std::map<std::string, std::string> values;
    std::string line;
    while (std::getline(file, line)) {
      const auto blank = line.find(' ');
      values[line.substr(0, blank)] = blank == std::string::npos ? "" : line.substr(blank + 1);
    }
    return values;
  }
  void OpenFileSet() {
    form_->OpenStandaloneFileSet();
    // A failed ASSERT in a helper leaves only the helper; the calling test goes on.
    ASSERT_TRUE(form_->FileSetOpen());
  }

  fs::path folder_;
  TMainWindowParts parts_;
  std::unique_ptr<TFormApplication> form_;
  std::vector<std::wstring> boxes_;
  std::string tool_, out_;
};

TEST_F(AdvancedTools, MenuHasOneRadioItemPerToolAndTheFirstEnabledChecked) {
  // The missing program stands first and is marked both Enabled and Autorun, so the checked item
  // and the automatic start both have to pass over it.
  Write("advanced.ini", "[Missing]\nExecutive=/no/such/tool\nEnabled=1\nAutorun=1\n" + Tool("  Viewer 3D ", "Description=Volume viewer\nEnabled=1\n") +
                            Tool("Second"));
  form_->BuildAdvancedToolsMenu();
  ASSERT_TRUE(form_->tbAdvancedTools->Visible());
  ASSERT_EQ(ItemCount(), 3);
  EXPECT_EQ(Item(0)->Name(), "AdvancedToolName0");
  EXPECT_EQ(Item(0)->Caption(), L"Missing");
  EXPECT_FALSE(Item(0)->Enabled);  // its program is missing
  EXPECT_FALSE(Item(0)->Checked());
  EXPECT_EQ(Item(1)->Caption(), L"Volume viewer");
  EXPECT_TRUE(Item(1)->Enabled && Item(1)->Checked() && Item(1)->RadioItem);
  // The tag is the position in the list with the unusable tool counted, the same number that
  // FAdvancedToolIndex holds below.
  EXPECT_EQ(Item(1)->Tag, 1);
  EXPECT_FALSE(Item(2)->Checked());
  EXPECT_EQ(form_->FAdvancedToolIndex, 1);
  EXPECT_EQ(form_->tbAdvancedTools->Hint(), L"advanced tools menu:Volume viewer");
  EXPECT_EQ(form_->tbAdvancedTools->DropdownMenu, form_->m_AdvancedToolsPopupMenu);
  // A second build with the list loaded keeps the items.
  Write("advanced.ini", Tool("Other"));
  form_->BuildAdvancedToolsMenu();
  EXPECT_EQ(ItemCount(), 3);
  EXPECT_TRUE(form_->tbAdvancedTools->Visible());
  // The missing tool, marked Autorun, is never started by itself; no other is marked.
  form_->AutoRunAdvancedTool();
  EXPECT_FALSE(fs::exists(out_ + ".txt"));
  EXPECT_TRUE(boxes_.empty());
  EXPECT_FALSE(form_->FAdvancedToolAutoRun);
}

TEST_F(AdvancedTools, MenuIsHiddenWithoutAToolList) {
  struct Case {
    const char* what;
    std::string programIni;  // empty: no program ini
    std::string list;        // empty: no tool list
  };
  const std::string named = "[ADVANCED TOOLS]\nIniFileName=" + (folder_ / "advanced.ini").string() + "\n";
  const std::vector<Case> cases = {
      {"no program ini", "", Tool("A")},
      {"no section", "[GENERAL TOOLS]\nIniFileName=x.ini\n", Tool("A")},
      {"empty name", "[ADVANCED TOOLS]\nIniFileName=  \n", Tool("A")},
      {"list missing", named, ""},
      {"list without tools", named, "[   ]\nExecutive=" + tool_ + "\n"},
      {"list that is a folder", "[ADVANCED TOOLS]\nIniFileName=" + folder_.string() + "\n", ""},
  };
  for (const Case& c : cases) {
    // A new window for each case, since a window that has loaded a list would keep it.
    form_ = std::make_unique<TFormApplication>(nullptr, parts_);
    fs::remove(folder_ / "Vistrel.ini");
    fs::remove(folder_ / "advanced.ini");
    form_->ProgramIniPath = (folder_ / "Vistrel.ini").string();
    if (!c.programIni.empty()) Write("Vistrel.ini", c.programIni);
    if (!c.list.empty()) Write("advanced.ini", c.list);
    form_->BuildAdvancedToolsMenu();
    EXPECT_FALSE(form_->tbAdvancedTools->Visible()) << c.what;
    EXPECT_EQ(ItemCount(), 0) << c.what;
  }
}

TEST_F(AdvancedTools, ChosenToolReadsTheDicomDirImage) {
  Write("advanced.ini", Tool("First") + Tool("Second"));
  form_->BuildAdvancedToolsMenu();
  OpenFileSet();
  ASSERT_FALSE(fs::exists(out_ + ".txt"));  // no Autorun: nothing started by itself
  // The report is read right after this call, so the click must not return before the tool has
  // written it.
  Item(1)->Click();
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(form_->FAdvancedToolIndex, 1);
  EXPECT_TRUE(Item(1)->Checked());
  EXPECT_FALSE(Item(0)->Checked());
  EXPECT_EQ(form_->tbAdvancedTools->Hint(), L"advanced tools menu:Second");
  auto report = Report();
  EXPECT_EQ(report["check"], "ok");
  EXPECT_EQ(report["mode"], "-r");
  EXPECT_EQ(report["place"], folder_.string() + "/");
  EXPECT_EQ(report["patient"], "0");
  EXPECT_EQ(report["quiet"], "0");
  // The image is what the file set writes as its DICOMDIR, and dcmdump reads it.
  std::vector<uint8_t> expected(form_->FFileSet.GetDicomDirLength());
  ASSERT_TRUE(form_->FFileSet.SaveToBlob(expected.data()));
  EXPECT_EQ(report["size"], std::to_string(expected.size()));
  std::ifstream saved(out_ + ".dicomdir", std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  // Each write names itself with a new media-storage instance UID: the data set after the meta
  // group must be byte for byte the same.
  ASSERT_EQ(bytes.size(), expected.size());
  // 144 is where the rest of the meta group starts: 128 bytes of preamble, 4 of "DICM" and 12 of
  // the group length element, whose 4-byte value is at 140. The checks below read at these
  // offsets, so the size is asserted first.
  ASSERT_GT(bytes.size(), 144u);
  ASSERT_TRUE(std::equal(bytes.begin(), bytes.begin() + 132, expected.begin()));
  uint32_t metaLength = 0;
  // The length is stored little-endian and copied as it stands, which suits a little-endian
  // machine.
  std::memcpy(&metaLength, expected.data() + 140, 4);
  // Strictly less, so that at least one byte of data set remains and the comparison below cannot
  // pass on an empty range.
  ASSERT_LT(144u + metaLength, bytes.size());
  EXPECT_TRUE(std::equal(bytes.begin() + 144 + metaLength, bytes.end(), expected.begin() + 144 + metaLength));
  const std::string dump = out_ + ".dump";
  // The quotes keep blanks in the temporary path together. dcmdump must be on the search path, and
  // its error output goes into the same file.
  ASSERT_EQ(std::system(("dcmdump '" + out_ + ".dicomdir' >'" + dump + "' 2>&1").c_str()), 0);
  std::stringstream text;
  text << std::ifstream(dump).rdbuf();
  EXPECT_NE(text.str().find("(0004,1220)"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("PATIENT"), std::string::npos) << text.str();
}

TEST_F(AdvancedTools, FailureBoxNamesTheToolThatDidNotStart) {
  struct Case {
    const char* what;
    std::string list;
    const char* mode;
    bool box;
  };
  const std::vector<Case> cases = {
      {"no tool enabled: the first is pressed", Tool("First", "") + Tool("Second", ""), "signal", true},
      // Ending before the signal is no failure: the tool ran.
      {"the tool ends without signalling", Tool("First"), "exit", false},
      {"the tool signals", Tool("First"), "signal", false},
  };
  for (const Case& c : cases) {
    // The new window is complete before the old one is destroyed, and it has none of what SetUp
    // assigned, so paths and hooks are set again.
    form_ = std::make_unique<TFormApplication>(nullptr, parts_);
    form_->ExecutableFolderPath = folder_.string() + "/";
    form_->ProgramIniPath = (folder_ / "Vistrel.ini").string();
    form_->MessageBoxHook = [this](const std::wstring& text, const std::wstring& caption, uint32_t) {
      boxes_.push_back(caption + L"|" + text);
      return IDOK;
    };
    form_->TerminateProcess = [] {};
    boxes_.clear();
    Write("advanced.ini", c.list);
    ::setenv("VISTREL_ADVANCED_TOOL_MODE", c.mode, 1);
    form_->BuildAdvancedToolsMenu();
    OpenFileSet();
    EXPECT_EQ(form_->FAdvancedToolIndex, 0) << c.what;
    EXPECT_EQ(form_->tbAdvancedTools->Hint(), L"advanced tools menu:First") << c.what;
    // The button starts the tool at FAdvancedToolIndex, here "First" in every case. In the first
    // case no tool is enabled, so index 0 is only a fallback and the press ends in the box.
    form_->tbAdvancedTools->Click();
    if (c.box)
      EXPECT_EQ(boxes_, std::vector<std::wstring>{L"Error|Cannot start the advanced tool\n\"First\"."}) << c.what;
    else
      EXPECT_TRUE(boxes_.empty()) << c.what;
  }
}

TEST_F(AdvancedTools, AutoRunStartsTheFirstEnabledAutorunToolOnceQuietly) {
  Write("advanced.ini", Tool("Plain") + Tool("Auto one", "Enabled=1\nAutorun=1\n") +
                            Tool("Auto two", "Enabled=1\nAutorun=1\n") + Tool("Off", "Enabled=0\nAutorun=1\n"));
  form_->BuildAdvancedToolsMenu();
  // The start-up gives Close back only once the automatic start has run.
  std::vector<bool> closeEnabled;
  TMenuItem* autoOne = Item(1);
  // `start` copies the old handler before the assignment replaces it, so the wrapper can still run
  // it. closeEnabled is held by reference and must outlive every later click.
  autoOne->OnClick = [this, &closeEnabled, start = autoOne->OnClick](TObject* sender) {
    closeEnabled.push_back(form_->tbClose->Enabled());
    start(sender);
  };
  OpenFileSet();  // the start-up runs the automatic start
  // Exactly one entry shows that "Auto two" was not started as well; its value shows that Close
  // was still disabled at that moment.
  EXPECT_EQ(closeEnabled, std::vector<bool>{false});
  EXPECT_TRUE(form_->tbClose->Enabled());
  EXPECT_EQ(form_->FAdvancedToolIndex, 1);
  EXPECT_TRUE(Item(1)->Checked());
  EXPECT_FALSE(form_->FAdvancedToolAutoRun);
  auto report = Report();
  EXPECT_EQ(report["check"], "ok");
  EXPECT_EQ(report["quiet"], "1");
  // A start by the user afterwards is not quiet.
  fs::remove(out_ + ".txt");
  // The first report has been removed, so the value read next can only come from this start.
  form_->tbAdvancedTools->Click();
  EXPECT_EQ(Report()["quiet"], "0");
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(AdvancedTools, ItemsGetTheirPictures) {
  TBitmap picture;
  picture.SetSize(16, 16);
  const std::string bmp = (folder_ / "tool.bmp").string();
  ASSERT_TRUE(WritePictureFile(picture, bmp));
  // A tool without a picture of its own shows its program's small icon (here the program's icon
  // resources are those of Vistrel.exe, beside it as "<program>.res").
  const std::string exe = platform::ModuleFileName();
  // All four tools share this program and so its icon. Items 1 and 2 therefore show that an Icon
  // entry which cannot be loaded leaves the item without a picture instead of falling back to the
  // program's icon.
  fs::copy_file(exe.substr(0, exe.rfind('/')) + "/Vistrel.exe.res", tool_ + ".res");
  Write("advanced.ini", Tool("Bitmap", "Enabled=1\nIcon=" + bmp + "\n") +
                            Tool("NoPicture", "Enabled=1\nIcon=" + Write("text.bmp", "not a bitmap") + "\n") +
                            Tool("MissingIcon", "Enabled=1\nIcon=" + (folder_ / "none.bmp").string() + "\n") +
                            Tool("ProgramIcon"));
  form_->BuildAdvancedToolsMenu();
  app::TResourceInitialization record;
  app::TvsFonts fonts(nullptr);
  form_->ApplyGuiResources(&record, nullptr, &fonts);
  EXPECT_TRUE(Item(0)->HasBitmap());
  EXPECT_EQ(Item(0)->ImageIndex, -1);
  EXPECT_EQ(Item(0)->Bitmap()->Width(), 16);
  EXPECT_FALSE(Item(1)->HasBitmap());
  EXPECT_FALSE(Item(2)->HasBitmap());
  ASSERT_TRUE(Item(3)->HasBitmap());
  EXPECT_EQ(Item(3)->Bitmap()->Width(), 16);
  EXPECT_EQ(Item(3)->Bitmap()->Height(), 16);
}

}  // namespace
