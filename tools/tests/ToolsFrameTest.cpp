// The general-tools frame: its buttons, glyphs, clicks, shortcuts and reloads.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include <sys/stat.h>

#include "platform/com/Library.h"
#include "platform/vcl/tests/PictureFiles.h"
#include "tools/ToolsFrame.h"
#include "tools/tests/ToolsTestFiles.h"

namespace app {
namespace {

// One recorded call of OnOpenFile. The defaulted comparison lets a test check the program and the
// whole argument list, order included, in a single expectation.
struct Launch {
  std::string program;
  std::vector<std::string> arguments;
  bool operator==(const Launch&) const = default;
};

// A frame whose started tools are recorded instead of run.
class ToolsFrameTest : public ::testing::Test {
 protected:
  ToolsFrameTest() {
    frame.SetBounds(0, 0, 400, 40);
    // Recording takes the place of starting a process, so the paths in the ini texts need not
    // exist on the machine.
    frame.OnOpenFile = [this](const std::string& program, const std::vector<std::string>& arguments) {
      launches.push_back({program, arguments});
    };
    // Whatever tag is asked for, the value holds quotes, a command substitution and a semicolon. A
    // test can then see that it reaches the program as one unchanged argument, without a shell
    // reading it.
    frame.OnGetTagValue = [](const System::AnsiString&, const System::AnsiString&) {
      return System::AnsiString("O'Brien \"$(rm -rf ~)\"; x");
    };
  }

  // Writes a 16 by 12 picture and returns its path; the glyph width check relies on the 16. A
  // failed write marks the test as failed, but the path is still returned.
  std::string Bitmap(const std::string& name) {
    TBitmap bitmap;
    bitmap.SetSize(16, 12);
    const auto path = folder.Path(name);
    EXPECT_TRUE(WritePictureFile(bitmap, path));
    return path;
  }

  // Lists the panel's child controls in control order, not the entries of the tools map, so a
  // control that is no tool button shows up too.
  std::vector<std::string> ButtonNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < frame.pnlTools->ControlCount(); ++i) names.push_back(frame.pnlTools->Controls(i)->Name());
    return names;
  }

  // Declared first and so destroyed last: the files outlive the frame that was built from them.
  test::ScratchFolder folder;
  TfrmTools frame{nullptr};
  std::vector<Launch> launches;
};

TEST_F(ToolsFrameTest, RowShowsTheValidToolsAndReportsTheOthers) {
  const std::string glyph = Bitmap("glyph.bmp");
  const std::string notAPicture = folder.Write("text.bmp", "this is no bitmap");
  // The five sections differ in what goes wrong. An icon file that is missing only costs the
  // glyph, while one that exists but is no picture rejects the tool. A name starting with a digit
  // is rejected too, and a parameter definition that cannot be read keeps the button but disables
  // it.
  const auto ini = folder.Write("tools.ini",
                                "[a]\nName=Viewer\nDescription=Opens the viewer\nIcon=" + glyph +
                                    "\nExePath=/bin/true\n"
                                    "[b]\nName=NoGlyph\nIcon=" + folder.Path("missing.bmp") + "\n"
                                    "[c]\nName=Broken\nIcon=" + notAPicture + "\n"
                                    "[d]\nName=2bad\n"
                                    "[e]\nName=Off\nParameters=p\np={\"-\", \"p\", \"\", oops(, \"\"}\n");
  frame.BuildRow(ini);

  // The order is by tool name, not by section: Viewer comes from the first section and stands
  // last.
  EXPECT_EQ(ButtonNames(), (std::vector<std::string>{"NoGlyph", "Off", "Viewer"}));
  EXPECT_FALSE(frame.Vertical);
  // Each button takes 34 pixels, its width of 32 and a gap of 2, so three of them and the margin
  // of 4 make 106.
  EXPECT_EQ(frame.Width(), 34 * 3 + 4);
  // Both messages are joined so that the searches below hold whichever tool was reported first.
  const std::string errors = platform::WideToUtf8(frame.Errors.GetHistoryMessage(0)) + "|" +
                             platform::WideToUtf8(frame.Errors.GetHistoryMessage(1));
  EXPECT_NE(errors.find("2bad"), std::string::npos) << errors;
  EXPECT_NE(errors.find("Broken"), std::string::npos) << errors;

  // The left edges start at 2 and grow by 34 per button: 2, 36, 70. Without a Description the hint
  // falls back to the tool's name.
  struct Expected {
    const char* name;
    int left;
    const wchar_t* hint;
    bool glyph;
    bool enabled;
    const wchar_t* caption;  // buttons carry no caption, also without a picture
  } expected[] = {{"NoGlyph", 2, L"NoGlyph", false, true, L""},
                  {"Off", 36, L"Off", false, false, L""},
                  {"Viewer", 70, L"Opens the viewer", true, true, L""}};
  for (const auto& e : expected) {
    TSpeedButton* button = frame.ToolButton(e.name);
    // An assertion rather than an expectation, since the lines below dereference the button.
    ASSERT_NE(button, nullptr) << e.name;
    EXPECT_EQ(button->Left(), e.left) << e.name;
    EXPECT_EQ(button->Width(), 32);
    EXPECT_EQ(button->Height(), 32);
    EXPECT_EQ(button->Hint(), e.hint);
    EXPECT_TRUE(button->ShowHint);
    EXPECT_TRUE(button->Flat);
    EXPECT_EQ(!button->Glyph()->Empty(), e.glyph) << e.name;
    EXPECT_EQ(button->Enabled(), e.enabled) << e.name;
    EXPECT_EQ(button->Caption(), e.caption) << e.name;
  }
  EXPECT_EQ(frame.ToolButton("Viewer")->Glyph()->Width(), 16);
  EXPECT_EQ(frame.Tools.count("Broken"), 0u);
}

// The first column of the button's face where the glyph's red shows, or -1.
int GlyphLeft(TSpeedButton* button) {
  // Grabs the button as it is painted, so the style's placement is measured and not a property.
  // Columns are scanned from the left, which makes the first hit the smallest x; only pure red
  // counts, not a blended edge.
  const QImage face = button->Widget()->grab().toImage();
  for (int x = 0; x < face.width(); ++x)
    for (int y = 0; y < face.height(); ++y)
      if (face.pixelColor(x, y) == QColor(255, 0, 0)) return x;
  return -1;
}

TEST_F(ToolsFrameTest, ARowsGlyphsSitAtTheButtonsLeftEdgeAColumnsInTheMiddle) {
  // A red glyph, 16 wide; its bottom-left pixel (white) is the transparent colour.
  TBitmap bitmap;
  bitmap.SetSize(16, 12);
  bitmap.Canvas()->Brush.Color = clRed;
  bitmap.Canvas()->FillRect(Rect(0, 0, 16, 12));
  bitmap.Canvas()->Brush.Color = clWhite;
  // Only the lowest pixel of column 0 turns white. The rest of that column stays red, so the
  // glyph's first red column is still its true left edge.
  bitmap.Canvas()->FillRect(Rect(0, 11, 1, 12));
  const std::string glyph = folder.Path("red.bmp");
  ASSERT_TRUE(WritePictureFile(bitmap, glyph));
  const auto ini = folder.Write("tools.ini", "[Red]\nIcon=" + glyph + "\n");
  const struct {
    const char* name;
    bool column;
    int glyphLeft;
  } cases[] = {{"row", false, 0}, {"column", true, (32 - 16) / 2}};
  // Both cases use the same frame, and the second build replaces the first one's button, so the
  // pointer is fetched anew in each pass.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.column) frame.BuildColumn(ini);
    else frame.BuildRow(ini);
    TSpeedButton* button = frame.ToolButton("Red");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(GlyphLeft(button), c.glyphLeft);
    // A wider button keeps the row's glyph at its left edge.
    button->SetBounds(button->Left(), button->Top(), 48, 32);
    // In a column the glyph moves with the width: (48 - 16) / 2 puts it at 16, where the 32 pixel
    // button had it at 8.
    EXPECT_EQ(GlyphLeft(button), c.column ? (48 - 16) / 2 : 0);
  }
}

TEST_F(ToolsFrameTest, ColumnStacksTheButtonsAndResizeKeepsOtherControls) {
  const auto ini = folder.Write("tools.ini", "[A]\n[B]\n");
  // The size is set before the build that lays the buttons out. A height of 10 and a gap of 2 give
  // a step of 12, so the tops are 2 and 14 and the frame is 2 * 12 + 4 = 28 high.
  frame.SetButtonSize(20, 10);
  frame.BuildColumn(ini);
  EXPECT_TRUE(frame.Vertical);
  EXPECT_EQ(frame.Height(), 12 * 2 + 4);
  ASSERT_EQ(ButtonNames(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(frame.ToolButton("A")->Top(), 2);
  EXPECT_EQ(frame.ToolButton("B")->Top(), 14);

  // A foreign control on the tools panel, with the frame passed as its owner. It stands away from
  // the buttons so that any move by the layout would show.
  auto* other = new TPanel(&frame);
  other->SetName("Other");
  other->SetBounds(300, 30, 5, 5);
  other->SetParent(frame.pnlTools);
  // The resize handler is called directly, so the check does not depend on a real size change. It
  // must leave both the foreign panel and the stacked buttons where they are.
  frame.pnlToolsResize(nullptr);
  EXPECT_EQ(other->Left(), 300);
  EXPECT_EQ(frame.ToolButton("B")->Top(), 14);

  // Clearing empties the map and removes the tool buttons, but not the other child of the panel.
  frame.ClearTools();
  EXPECT_EQ(ButtonNames(), (std::vector<std::string>{"Other"}));
  EXPECT_TRUE(frame.Tools.empty());
}

TEST_F(ToolsFrameTest, ReloadWithoutSectionsKeepsTheButtonsWithSectionsReplacesThem) {
  frame.BuildRow(folder.Write("first.ini", "[One]\n[Two]\n"));
  // A file holding only a comment and a file that does not exist are treated alike: neither build
  // touches the row already shown.
  frame.BuildRow(folder.Write("empty.ini", "; nothing here\n"));
  frame.BuildRow(folder.Path("missing.ini"));
  EXPECT_EQ(ButtonNames(), (std::vector<std::string>{"One", "Two"}));
  frame.BuildRow(folder.Write("second.ini", "[Three]\n"));
  EXPECT_EQ(ButtonNames(), (std::vector<std::string>{"Three"}));
  // The width follows the new row, 34 + 4 = 38, and does not keep the room of the two earlier
  // buttons.
  EXPECT_EQ(frame.Width(), 34 + 4);
}

TEST_F(ToolsFrameTest, ClickStartsTheToolWithItsArgumentsAndADisabledButtonIgnoresIt) {
  // The fields of a definition are joined into one argument: "--name", nothing, "=", the tag's
  // value, nothing. The space in the program path must not split it. The definition of Off cannot
  // be read, which disables that tool.
  frame.BuildRow(folder.Write("tools.ini",
                              "[Echo]\nExePath=/opt/my tools/echo\nParameters=patient\n"
                              "patient={\"--name\", \"\", \"=\", TAG(0x0010,0x0010), \"\"}\n"
                              "[Off]\nExePath=/bin/off\nShortcut=F3\nParameters=p\np={\"\", \"\", \"\", bad(, \"\"}\n"));
  ASSERT_EQ(ButtonNames(), (std::vector<std::string>{"Echo", "Off"}));
  frame.ToolButton("Echo")->Click();
  frame.ToolButton("Off")->Click();
  // Two clicks but one launch, as the disabled button swallowed its own. The assertion also guards
  // the index below.
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0], (Launch{"/opt/my tools/echo", {"--name=O'Brien \"$(rm -rf ~)\"; x"}}));

  // The shortcut of a disabled tool still runs it.
  EXPECT_TRUE(frame.RunShortcut(false, false, false, "F3"));
  ASSERT_EQ(launches.size(), 2u);
  EXPECT_EQ(launches[1].program, "/bin/off");
}

// With tools, every key text counts as taken, matched or not; every matching tool runs.
TEST_F(ToolsFrameTest, RunShortcutTakesEveryKeyOnceTheFrameHasTools) {
  struct Case {
    bool shift, alt, ctrl;
    const char* key;
    bool taken;
    std::vector<std::string> programs;
  } cases[] = {
      {false, false, false, "F5", true, {}},                 // no tool has plain F5
      {false, false, true, "F5", true, {"/bin/a", "/bin/b"}},  // both tools of Ctrl+F5, in map order
      {true, false, true, "F5", true, {}},                   // an extra modifier matches nothing
      {false, false, false, "F10", true, {"/bin/c"}},
      {false, false, false, "", false, {}},
      {false, false, false, "A", true, {}},
  };
  // The "!" in a shortcut stands for Ctrl. B is written before A, yet /bin/a is expected first
  // because the map goes by name. D has no shortcut, and the empty key must not match it.
  frame.BuildRow(folder.Write("tools.ini",
                              "[B]\nExePath=/bin/b\nShortcut=!F5\n[A]\nExePath=/bin/a\nShortcut=!F5\n"
                              "[C]\nExePath=/bin/c\nShortcut=F10\n[D]\nExePath=/bin/d\n"));
  for (const Case& c : cases) {
    // Launches pile up in the fixture, so each case starts from an empty list.
    launches.clear();
    EXPECT_EQ(frame.RunShortcut(c.shift, c.alt, c.ctrl, c.key), c.taken) << c.key;
    std::vector<std::string> programs;
    for (const auto& launch : launches) programs.push_back(launch.program);
    EXPECT_EQ(programs, c.programs) << c.key;
  }

  // A frame that was never built has no tools and leaves the key to others.
  TfrmTools empty(nullptr);
  EXPECT_FALSE(empty.RunShortcut(false, false, false, "F2"));
}

TEST_F(ToolsFrameTest, WithoutAnOpenerAToolDoesNothing) {
  frame.OnOpenFile = nullptr;
  frame.BuildRow(folder.Write("tools.ini", "[A]\nExePath=/bin/a\nShortcut=F2\n"));
  // The key still counts as taken although nothing can be started.
  EXPECT_TRUE(frame.RunShortcut(false, false, false, "F2"));
  frame.ToolButton("A")->Click();
  EXPECT_TRUE(launches.empty());
}

// The frame's own folder and session closures fill their macros; OpenFile hands the program
// and its arguments on to OnOpenFile as they are.
TEST_F(ToolsFrameTest, TheFramesClosuresFillTheMacrosAndOpenFileHandsOn) {
  // The blanks around the folder are deliberate: the expected argument "-d=/data/set/" has them
  // trimmed.
  frame.OnGetDicomDirPath = [] { return System::AnsiString(" /data/set/ "); };
  frame.OnGetSessionId = [] { return System::AnsiString("42"); };
  // The Parameters line lists d before s, and the arguments come out in that order.
  frame.BuildRow(folder.Write("tools.ini", "[A]\nExePath=/bin/a\nParameters=d s\n"
                                           "d={\"-d\", \"\", \"=\", DICOMDIR_PATH, \"\"}\n"
                                           "s={\"-s\", \"\", \"=\", SESSION_UID, \"\"}\n"));
  frame.ToolButton("A")->Click();
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0], (Launch{"/bin/a", {"-d=/data/set/", "-s=42"}}));
  // An argument with a space stays whole and an empty one is not dropped.
  frame.OpenFile("/bin/b", {"x y", ""});
  ASSERT_EQ(launches.size(), 2u);
  EXPECT_EQ(launches[1], (Launch{"/bin/b", {"x y", ""}}));
  frame.OnOpenFile = nullptr;
  frame.OpenFile("/bin/c", {});
  EXPECT_EQ(launches.size(), 2u);
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  // The old value is copied before setenv, which may invalidate the pointer getenv returned. The
  // name is kept as a pointer only, so it must outlive the object, as a string literal does.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    // An empty optional means the variable was not set at all, which differs from set to an empty
    // text, so it is removed again.
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST_F(ToolsFrameTest, AToolWithoutIconShowsItsProgramsDesktopIconOrNothing) {
  // The desktop knows one program: its .desktop file names a picture (a group before
  // [Desktop Entry] names another icon, which does not count).
  QImage orange(24, 24, QImage::Format_ARGB32);
  orange.fill(QColor(255, 128, 0));
  const std::string picture = folder.Path("orange.png");
  ASSERT_TRUE(orange.save(QString::fromStdString(picture)));
  std::filesystem::create_directories(folder.Path("data/applications"));
  folder.Write("data/applications/vistrel-painter.desktop",
               "[Desktop Action new]\nIcon=nothing-such\n[Desktop Entry]\nName=Painter\nIcon = " + picture + "\n");
  // The Icon line is good and comes early, but 300 KiB of padding follow it. The file is passed
  // over for its size, so the button stays without a glyph.
  folder.Write("data/applications/vistrel-huge.desktop",
               "[Desktop Entry]\nIcon=" + picture + "\n" + std::string(300 * 1024, '#') + "\n");
  // A pipe where a .desktop file would be: passed over, nothing waits for a writer.
  ASSERT_EQ(mkfifo(folder.Path("data/applications/vistrel-pipe.desktop").c_str(), 0600), 0);
  // Both search paths are redirected before the build looks for icons, so programs installed on
  // the machine cannot change the result.
  ScopedEnv home("XDG_DATA_HOME", folder.Path("data"));
  ScopedEnv dirs("XDG_DATA_DIRS", folder.Path("nothing"));
  // The .desktop file is found by the last part of the program path: /opt/paint/vistrel-painter
  // leads to vistrel-painter.desktop.
  const auto ini = folder.Write("tools.ini", "[a]\nName=Paint\nExePath=/opt/paint/vistrel-painter\n"
                                             "[b]\nName=Plain\nExePath=/opt/plain/vistrel-unknown.exe\n"
                                             "[c]\nName=Huge\nExePath=/opt/vistrel-huge\n"
                                             "[d]\nName=Pipe\nExePath=/opt/vistrel-pipe\n");
  frame.BuildRow(ini);

  TSpeedButton* paint = frame.ToolButton("Paint");
  ASSERT_NE(paint, nullptr);
  ASSERT_FALSE(paint->Glyph()->Empty());
  // Comparing a pixel's colour shows that the glyph is the named picture and not some fallback
  // icon.
  EXPECT_EQ(paint->Glyph()->Image().pixelColor(8, 8), QColor(255, 128, 0));
  EXPECT_EQ(paint->Caption(), L"");
  for (const char* name : {"Plain", "Huge", "Pipe"}) {
    TSpeedButton* button = frame.ToolButton(name);
    ASSERT_NE(button, nullptr) << name;
    EXPECT_TRUE(button->Glyph()->Empty()) << name;
    EXPECT_EQ(button->Caption(), L"");
  }
}

}  // namespace
}  // namespace app
