// The export forms against a real engine started through the launcher: the AVI dialog's film
// read back with ffprobe, its cancel, a path too long for the record, an engine that dies
// while the dialog waits; the picture dialog's BMP and JPEG files read back with PIL, a reply
// whose byte count does not fit its size, and job folders of two exports in one second.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "derived/export/ExportPaths.h"
#include "derived/export/PictureFile.h"
#include "derived/export/TFormExportAVI.h"
#include "derived/export/TFormExportBMP.h"
#include "engine/tests/EngineHarness.h"
#include "engine/tests/TestStacks.h"
#include "platform/windows/Messages.h"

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
    form.IsEngineAlive = [this] { return platform::IsWindow(engine_.Engine()); };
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
  form.OnShow = [&form](TObject*) { form.lblOk_Click(); };
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_EQ(form.pbAVIExport->Progress(), 40);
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

TEST_F(FormsTest, WaitEndsWhenTheEngineDies) {
  ASSERT_TRUE(engine_.Open(CtStack(3), 100, 100));
  const fs::path folder = Scratch("film-dead");
  ORN_export::TFormExportAVI form(nullptr);
  form.Setup(ORN_export::Widen(folder.string()), L"dead");
  form.OnRequest = [this](const msg::AviExportRequest&, platform::WindowHandle) {
    ++requests_;
    engine_.Stop();  // the engine goes away without answering
  };
  form.IsEngineAlive = [this] { return platform::IsWindow(engine_.Engine()) && engine_.Engine() != 0; };
  form.OnShow = [&form](TObject*) { form.lblOk_Click(); };
  SetMessageBoxAnswers({IDCANCEL});  // the failure box: give up
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_EQ(requests_, 1);
  EXPECT_FALSE(form.Exporting());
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

TEST_F(FormsTest, TwoJobFoldersInOneSecondAreTwoFolders) {
  const fs::path parent = Scratch("jobs") / "new" / "more";
  const std::wstring first = ORN_export::MakeJobFolder(ORN_export::Widen(parent.string()), L"Doe_P1");
  const std::wstring second = ORN_export::MakeJobFolder(ORN_export::Widen(parent.string()), L"Doe_P1");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first, second);
  EXPECT_TRUE(fs::is_directory(ORN_export::Narrow(first)));
  EXPECT_TRUE(fs::is_directory(ORN_export::Narrow(second)));
  EXPECT_EQ(ORN_export::NamePart(first).size(), 14u + 1 + 6);
}

}  // namespace
