// The loading bar with real widgets: the picture or a bar of only its lines, colours, fonts
// and sizes scaled by the GUI scale, the setters the file set drives, and ApplyScaledFont.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/mainwindow/TFormLoadingBar.h"
#include "app/mainwindow/tests/FakeStartup.h"
#include "fileset/set/TanDicomFileSet.h"
#include "platform/com/Library.h"
#include "platform/vcl/tests/PictureFiles.h"
#include "platform/vcl/tests/Screenshot.h"
#include "tests/tools/Eventually.h"

namespace app {
namespace {

using test::FakeColors;

std::string Scratch(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("loading_bar_" + std::to_string(::getpid()) + "_" + name)).string();
}

// A 40 x 30 picture written as BMP or JPEG.
std::string WritePicture(const std::string& name, bool jpeg) {
  TBitmap bitmap;
  bitmap.SetSize(40, 30);
  bitmap.Canvas()->Brush.Color = clNavy;
  bitmap.Canvas()->FillRect(Rect(0, 0, 40, 30));
  const std::string path = Scratch(name);
  if (jpeg) {
    TJPEGImage image;
    image.Assign(bitmap);
    EXPECT_TRUE(WritePictureFile(image, path));
  } else {
    EXPECT_TRUE(WritePictureFile(bitmap, path));
  }
  return path;
}

TEST(LoadingBarTest, PictureOrABarOfOnlyItsLines) {
  const std::string bmp = WritePicture("splash.bmp", false), jpeg = WritePicture("splash.jpg", true);
  const std::string junk = Scratch("junk.jpg");
  {
    FILE* f = std::fopen(junk.c_str(), "wb");
    std::fputs("not a picture", f);
    std::fclose(f);
  }
  const struct {
    const char* what;
    std::string path;
    bool picture;
  } cases[] = {
      {"no path", "", false},
      {"missing file", Scratch("missing.jpg"), false},
      {"a folder", std::filesystem::temp_directory_path().string(), false},
      {"unreadable file", junk, false},
      {"bitmap", bmp, true},
      {"jpeg", jpeg, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TFormLoadingBar bar(nullptr, TGuiResources{}, c.path, L"Loading");
    EXPECT_EQ(bar.Image->Picture()->Width(), c.picture ? 40 : 0);
    EXPECT_EQ(bar.Height(), c.picture ? 264 : 64);
    EXPECT_EQ(bar.pnlMain->Height(), 64);
    EXPECT_EQ(bar.lblCaption->Caption(), L"Loading");
  }
  std::filesystem::remove(bmp);
  std::filesystem::remove(jpeg);
  std::filesystem::remove(junk);
}

TEST(LoadingBarTest, StartsEmptyWithTheMainWindowsColours) {
  FakeColors colors;
  colors.colors = {{L"cActive", 0x0A0A0A}, {L"cTitle", 0x0B0B0B}, {L"cDefault", 0x0C0C0C},
                   {L"cInfo", 0x0D0D0D}, {L"cSelected", 0x0E0E0E}};
  TFormLoadingBar bar(nullptr, TGuiResources{&colors, nullptr, 1.0}, "", L"");
  EXPECT_EQ(bar.pnlMain->Color(), 0x0A0A0A);
  EXPECT_EQ(bar.pnlTitle->Color(), 0x0B0B0B);
  EXPECT_EQ(bar.pnlDesk->Color(), 0x0C0C0C);
  EXPECT_EQ(bar.CGaugeProgres->BackColor, 0x0D0D0D);
  EXPECT_EQ(bar.CGaugeProgres->ForeColor, 0x0E0E0E);
  EXPECT_EQ(bar.lblInformation->Caption(), L"");
  EXPECT_EQ(bar.CGaugeProgres->MinValue, 0);
  EXPECT_EQ(bar.CGaugeProgres->MaxValue, 0);
  EXPECT_EQ(bar.CGaugeProgres->Progress(), 0);

  FakeColors none;
  TFormLoadingBar plain(nullptr, TGuiResources{&none, nullptr, 1.0}, "", L"");
  EXPECT_EQ(plain.CGaugeProgres->ForeColor, clNavy);
  EXPECT_EQ(plain.CGaugeProgres->BackColor, clWhite);
}

TEST(LoadingBarTest, FontsAndSizesFollowTheGuiScale) {
  TvsFonts fonts(nullptr);
  fonts.Title = {"TitleFace", 9};
  fonts.Info = {"InfoFace", 7};
  fonts.Default = {"BodyFace", 8};
  const struct {
    double scale;
    int infoSize, infoLeft, infoTop, gaugeWidth, gaugeHeight, formWidth, barHeight;
  } cases[] = {
      {1.0, 8, 6, 2, 348, 18, 360, 64},
      {2.0, 16, 12, 4, 696, 36, 720, 128},
      {1.5, 12, 9, 3, 522, 27, 540, 96},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    TFormLoadingBar bar(nullptr, TGuiResources{nullptr, &fonts, c.scale}, "", L"Reading");
    EXPECT_EQ(bar.lblInformation->Font.Name, "BodyFace");
    EXPECT_EQ(bar.lblInformation->Font.Size, c.infoSize);
    EXPECT_EQ(bar.lblInformation->Left(), c.infoLeft);
    EXPECT_EQ(bar.lblInformation->Top(), c.infoTop);
    EXPECT_EQ(bar.lblCaption->Font.Name, "TitleFace");
    EXPECT_EQ(bar.lblCaption->Font.Size, static_cast<int>(9 * c.scale));
    EXPECT_EQ(bar.CGaugeProgres->Font.Name, "InfoFace");
    EXPECT_EQ(bar.CGaugeProgres->Font.Size, static_cast<int>(7 * c.scale));
    EXPECT_EQ(bar.CGaugeProgres->Width(), c.gaugeWidth);
    EXPECT_EQ(bar.CGaugeProgres->Height(), c.gaugeHeight);
    EXPECT_EQ(bar.Width(), c.formWidth);
    EXPECT_EQ(bar.pnlMain->Height(), c.barHeight);
    EXPECT_EQ(bar.pnlTitle->Height(), static_cast<int>(20 * c.scale));
    // Without a picture the bar is as high as its lines and gauge.
    EXPECT_EQ(bar.Height(), c.barHeight);
  }
}

TEST(LoadingBarTest, ApplyScaledFontMovesButKeepsTheSize) {
  const struct {
    double scale;
    int size, left, top;
  } cases[] = {{1.0, 10, 7, 5}, {2.0, 20, 14, 10}, {1.5, 15, 10, 7}, {0.5, 5, 3, 2}};
  for (const auto& c : cases) {
    TForm form(nullptr);
    TLabel label(&form);
    label.SetParent(&form);
    label.AutoSize = false;
    label.SetBounds(7, 5, 50, 13);
    ApplyScaledFont(&label, TvsFontEntry{"Face", 10}, c.scale);
    EXPECT_EQ(label.Font.Name, "Face");
    EXPECT_EQ(label.Font.Size, c.size) << c.scale;
    EXPECT_EQ(label.Left(), c.left) << c.scale;
    EXPECT_EQ(label.Top(), c.top) << c.scale;
    EXPECT_EQ(label.Width(), 50);
    EXPECT_EQ(label.Height(), 13);
  }
}

TEST(LoadingBarTest, SetProgressSetsMinimumMaximumThenPosition) {
  const struct {
    int minimum, position, maximum;
    int progress, percent;
  } cases[] = {
      {0, 0, 0, 0, 0},  // an empty gauge
      {0, 50, 100, 50, 50},
      {10, 20, 30, 20, 50},
      {0, 7, 7, 7, 100},
      {0, 150, 100, 100, 100},  // clamped
      {5, 0, 10, 5, 0},
  };
  TFormLoadingBar bar(nullptr, TGuiResources{}, "", L"");
  bar.SetProgress(0, 90, 1000);  // a previous range must not clamp the next position
  for (const auto& c : cases) {
    bar.SetProgress(c.minimum, c.position, c.maximum);
    EXPECT_EQ(bar.CGaugeProgres->MinValue, c.minimum);
    EXPECT_EQ(bar.CGaugeProgres->MaxValue, c.maximum);
    EXPECT_EQ(bar.CGaugeProgres->Progress(), c.progress) << c.position;
    EXPECT_EQ(bar.CGaugeProgres->PercentDone(), c.percent) << c.position;
  }
}

TEST(LoadingBarTest, TheFileSetsClosuresDriveTheLines) {
  TFormLoadingBar bar(nullptr, TGuiResources{}, "", L"Opening");
  bar.Show();
  ORN_dicom::TanDicomFileSet::TProgress progress = [&](int32_t a, int32_t b, int32_t c) { bar.SetProgress(a, b, c); };
  ORN_dicom::TanDicomFileSet::TFileDoneHandler fileDone = [&](int32_t n, int32_t i, const char* t) {
    bar.SetInfoText(n, i, t);
  };
  progress(0, 3, 12);
  fileDone(12, 3, "/data/CT/IM0003");
  EXPECT_EQ(bar.CGaugeProgres->Progress(), 3);
  EXPECT_EQ(bar.lblInformation->Caption(), L"/data/CT/IM0003");
  fileDone(12, 4, "/data/M\xC3\xBCller/IM0004");
  EXPECT_EQ(bar.lblInformation->Caption(), L"/data/M\u00FCller/IM0004");
  fileDone(12, 5, nullptr);
  EXPECT_EQ(bar.lblInformation->Caption(), L"");
  bar.SetCaption(L"Building stacks");
  EXPECT_EQ(bar.lblCaption->Caption(), L"Building stacks");
  bar.Hide();
}

// Each setter's change is on the screen when it returns, read back from the display server
// under X (the test mainwindow_loading_bar_on_screen runs this under Xvfb), from the backing
// store offscreen: every file's name, a short one after a long one with nothing of the long
// one left, a name wider than the bar, and the gauge and caption.
TEST(LoadingBarTest, EverySettersChangeIsShownWhenItReturns) {
  FakeColors colors;
  colors.colors = {{L"cActive", 0x203040}, {L"cTitle", 0x405060}, {L"cDefault", 0x604020},
                   {L"cInfo", 0xE0E0E0}, {L"cSelected", 0x208020}};
  TFormLoadingBar bar(nullptr, TGuiResources{&colors, nullptr, 1.0}, "", L"Opening");
  bar.Show();
  ASSERT_TRUE(WaitUntilExposed(&bar, vistrel_tests::kWaitBoundMs));
  const std::string wide = "/data/" + std::string(120, 'W') + "/IM0002";
  const struct {
    const char* text;
    const wchar_t* shown;
  } files[] = {
      {"/data/CT/series 1/IM0001", L"/data/CT/series 1/IM0001"},
      {wide.c_str(), nullptr},
      {"/d/I3", L"/d/I3"},
      {"/data/M\xC3\xBCller/IM0004", L"/data/M\u00FCller/IM0004"},
      {nullptr, L""},
      {"/data/CT/IM0005", L"/data/CT/IM0005"},
  };
  int index = 0;
  for (const auto& f : files) {
    SCOPED_TRACE(f.text ? f.text : "(null)");
    bar.SetProgress(0, index, 6);
    bar.SetInfoText(6, ++index, f.text);
    if (f.shown) {
      EXPECT_EQ(bar.lblInformation->Caption(), f.shown);
    }
    EXPECT_TRUE(ScreenShowsAsPainted(&bar));
  }
  bar.SetProgress(0, 6, 6);
  EXPECT_TRUE(ScreenShowsAsPainted(&bar));
  bar.SetCaption(L"Building stacks");
  EXPECT_TRUE(ScreenShowsAsPainted(&bar));
  bar.Hide();
}

// Names in a row, as adding a folder sets them, with nothing else painted between them: each
// one read back from the screen before the next is set, and compared afterwards with what the
// line paints for that name. A changed end, a changed middle, a longer and a shorter name, the
// same name twice, an empty line and a name again; last, a name after the line was painted
// with another text by an ordinary repaint.
TEST(LoadingBarTest, NamesInARowAreShownWhole) {
  FakeColors colors;
  colors.colors = {{L"cDefault", 0x604020}};
  TFormLoadingBar bar(nullptr, TGuiResources{&colors, nullptr, 1.0}, "", L"Opening");
  bar.Show();
  ASSERT_TRUE(WaitUntilExposed(&bar, vistrel_tests::kWaitBoundMs));
  const std::string names[] = {"/data/CT/series 1/IM0001",
                               "/data/CT/series 1/IM0002",
                               "/data/CT/series 1/IM0012",
                               "/data/CT/series 2/IM0012",
                               "/data/CT/series 2/IM0012/with a longer tail",
                               "/d/I3",
                               "/d/I3",
                               "",
                               "/data/M\xC3\xBCller/IM0004",
                               "/data/CT/IM0005"};
  std::vector<std::vector<uint32_t>> shown;
  for (const std::string& name : names) {
    if (&name == &names[std::size(names) - 1]) {
      bar.lblInformation->SetCaption(L"/data/CT/IM0004 painted by the window itself");
      bar.lblInformation->Repaint();
    }
    bar.SetInfoText(10, 0, name.c_str());
    shown.push_back(ScreenPixels(bar.lblInformation));
  }
  for (size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(names[i]);
    bar.lblInformation->SetCaption(platform::Utf8ToWide(names[i]));
    ASSERT_FALSE(shown[i].empty());
    EXPECT_TRUE(shown[i] == PaintedPixels(bar.lblInformation));
  }
  bar.Hide();
}

// A file set of 5,051 records: the gauge repaints once per percent shown, not once per record;
// the information line shows every file at once.
TEST(LoadingBarTest, RepaintsOnlyWhenThePercentageShownChanges) {
  TFormLoadingBar bar(nullptr, TGuiResources{}, "", L"Opening");
  bar.Show();
  const int before = bar.Repaints();
  for (int i = 0; i <= 5051; ++i) {
    bar.SetProgress(0, i, 5051);
    bar.SetInfoText(5051, i, "/data/IM");
  }
  EXPECT_EQ(bar.Repaints() - before, 101 + 5052) << "0 % to 100 %, and every file";
  EXPECT_EQ(bar.CGaugeProgres->PercentDone(), 100);
  bar.SetProgress(0, 5051, 5051);
  EXPECT_EQ(bar.Repaints() - before, 101 + 5052) << "the same value again";
  bar.Hide();
}

}  // namespace
}  // namespace app
