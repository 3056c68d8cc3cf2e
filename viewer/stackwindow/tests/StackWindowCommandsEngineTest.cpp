// The stack window's commands against real engines (Pixtrane.exe) on a generated CT stack,
// checked by what the engines report back and by their pictures: two linked frames in the
// client area follow each other's window, zoom, pan, image and spatial transforms; one frame's
// menu commands (zoom, presets, inverse, palette, overlay, marks, presentation state, key-image
// removal) change what its engine reports or draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/com/Library.h"
#include "platform/process/tests/TestNames.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/tests/MessageBoxAnswers.h"
#include "viewer/matrix/TFrameCleintArea.h"
#include "viewer/matrix/TanMatrixCell.h"
#include "viewer/stackwindow/TFrameStackWindow.h"
#include "viewer/stackwindow/tests/MessageRecorder.h"
#include "viewer/stackwindow/tests/RealEngine.h"

namespace fs = std::filesystem;
namespace msg = ORN_image::engine_msg;
using platform::testing::PumpUntil;

namespace {

using real_engine::Drag;
using real_engine::FileSet;
using real_engine::Picture;
using real_engine::PresentationState;

bool HasColour(const std::vector<uint32_t>& pixels) {
  for (uint32_t p : pixels) {
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    if (std::abs(r - g) > 8 || std::abs(g - b) > 8) return true;
  }
  return false;
}

double Brightness(const std::vector<uint32_t>& pixels) {
  double sum = 0;
  for (uint32_t p : pixels) sum += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
  return pixels.empty() ? 0 : sum / (3.0 * pixels.size());
}

class EngineCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(FileSet().empty()) << "the generator did not run";
    main_.FreeReferenceLines = true;
    form_ = std::make_unique<TForm>(nullptr);
    form_->SetBounds(10, 10, 820, 420);
    area_ = new TFrameCleintArea<TFrameStackWindow>(form_.get());
    area_->SetParent(form_.get());
    area_->SetAlign(alClient);
    form_->Show();
    area_->SetMatrix(2, 1);
  }
  void TearDown() override {
    for (int i = 0; i < 2; ++i) real_engine::EndEngine(engines_[i], frames_[i] ? frames_[i]->EngineWindow() : 0);
    area_->ReleaseAllWindows();
    for (auto& f : frames_) f.reset();
    form_.reset();
  }
  // Frames in the first `count` cells, each with its engine on `images` CT images (and the
  // presentation state when `withState`), ready.
  void Open(int count, int images, bool withState = false) {
    for (int i = 0; i < count; ++i) {
      frames_[i] = std::make_unique<TFrameStackWindow>(nullptr, -1, 0, main_.Handle(), 0);
      ASSERT_TRUE(area_->Cells(i)->AttachWindow(frames_[i].get()));
      std::string states(1, '\0');
      if (withState && fs::exists(PresentationState())) states = PresentationState().string() + "\n" + '\0';
      ASSERT_TRUE(real_engine::StartEngine(engines_[i], frames_[i]->WorkArea()->Handle(), images, states));
    }
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(frames_[i]->WaitForEngine());
      ASSERT_TRUE(PumpUntil([&] { return Brightness(Picture(frames_[i]->WorkArea())) > 5; }));
    }
  }
  void LinkBoth() {
    for (int i = 0; i < 2; ++i) {
      frames_[i]->tbLink->SetDown(true);
      frames_[i]->tbLinkClick(nullptr);
    }
    frames_[0]->Activate(0);
  }
  TTntMenuItem* Item(int frame, const wchar_t* name) { return frames_[frame]->PopupWrapper()->ItemByName(name); }

  MessageRecorder main_;
  std::unique_ptr<TForm> form_;
  TFrameCleintArea<TFrameStackWindow>* area_ = nullptr;
  std::unique_ptr<TFrameStackWindow> frames_[2];
  ORN_image::TgbStackEngineProcess engines_[2];
};

TEST_F(EngineCommandsTest, LinkedFramesFollowWindowZoomPanAndImage) {
  Open(2, 12);
  LinkBoth();
  TFrameStackWindow& a = *frames_[0];
  TFrameStackWindow& b = *frames_[1];

  // Window: a VOI drag in the active frame; the other engine reports the same window.
  a.tbVOI->Click();
  const double widthBefore = b.WindowWidth();
  Drag(a, 80, 60);
  ASSERT_TRUE(PumpUntil([&] { return a.WindowWidth() > widthBefore; }));
  ASSERT_TRUE(PumpUntil([&] { return std::abs(b.WindowWidth() - a.WindowWidth()) <= 1 &&
                                     std::abs(b.WindowCentre() - a.WindowCentre()) <= 1; }))
      << a.WindowWidth() << "/" << a.WindowCentre() << " against " << b.WindowWidth() << "/" << b.WindowCentre();

  // Zoom: the menu's 200 % in the active frame with the zoom tool on; the other frame zooms by
  // the same ratio from its own fit (its panel may be sized differently).
  a.tbZoom->Click();
  for (auto* f : {&a, &b}) f->tbLinkClick(nullptr);  // references: the zooms in effect now
  const double za = a.CurrentZoom(), zb = b.CurrentZoom();
  ASSERT_GT(za, 0);
  a.OnMenuZoom(Item(0, L"imZoom200"));
  ASSERT_TRUE(PumpUntil([&] { return std::abs(a.CurrentZoom() - 2.0) < 1e-3; }));
  ASSERT_TRUE(PumpUntil([&] { return std::abs(b.CurrentZoom() - zb * 2.0 / za) < 1e-3; }))
      << b.CurrentZoom() << " against " << zb * 2.0 / za;

  // Pan: a drag with the pan tool moves the other picture by the same step.
  a.tbPan->Click();
  const std::vector<uint32_t> beforePan = Picture(b.WorkArea());
  Drag(a, 40, 20);
  ASSERT_TRUE(PumpUntil([&] { return Picture(b.WorkArea()) != beforePan; })) << "the linked frame did not pan";

  // Navigation by position (the stacks report their slice spacing), then by image offset.
  a.SetLinkAutomated(0);
  b.SetLinkAutomated(0);
  ASSERT_TRUE(a.LinkOptions().NavigateByPosition());
  for (auto* f : {&a, &b}) f->tbLinkClick(nullptr);
  a.tbNextClick(nullptr);
  a.tbNextClick(nullptr);
  ASSERT_TRUE(PumpUntil([&] { return a.CurrentImageIndex() == 2; }));
  ASSERT_TRUE(PumpUntil([&] { return b.CurrentImageIndex() == 2; })) << b.CurrentImageIndex();
  for (auto* f : {&a, &b}) {
    f->LinkOptions().SetNavigateByPosition(false);
    f->LinkOptions().SetNavigateByIndex(true);
    f->tbLinkClick(nullptr);
  }
  a.tbNextClick(nullptr);
  ASSERT_TRUE(PumpUntil([&] { return b.CurrentImageIndex() == 3; })) << b.CurrentImageIndex();
}

TEST_F(EngineCommandsTest, LinkedRotateAndFlipTurnBothPicturesOnce) {
  Open(2, 4);
  LinkBoth();
  PumpUntil([] { return false; }, 300);
  const std::vector<uint32_t> a0 = Picture(frames_[0]->WorkArea()), b0 = Picture(frames_[1]->WorkArea());
  frames_[0]->OnMenuRotateFlip(Item(0, L"imRotateLeft"));
  ASSERT_TRUE(PumpUntil([&] { return Picture(frames_[0]->WorkArea()) != a0 && Picture(frames_[1]->WorkArea()) != b0; }));
  // Turned back through the other frame's button: both pictures are as before, so each
  // engine turned exactly once per click.
  frames_[1]->tbRotateRightClick(frames_[1]->tbRotateRight);
  ASSERT_TRUE(PumpUntil([&] { return Picture(frames_[0]->WorkArea()) == a0 && Picture(frames_[1]->WorkArea()) == b0; }));
  // Not linked by spatial transform: the second frame keeps its picture.
  frames_[1]->LinkOptions().SetLinkBySpatialTransform(false);
  frames_[0]->tbFlipHorizontalClick(frames_[0]->tbFlipHorizontal);
  ASSERT_TRUE(PumpUntil([&] { return Picture(frames_[0]->WorkArea()) != a0; }));
  PumpUntil([] { return false; }, 300);
  EXPECT_EQ(Picture(frames_[1]->WorkArea()), b0);
}

TEST_F(EngineCommandsTest, MenuCommandsChangeWhatTheEngineReportsAndDraws) {
  Open(1, 6);
  TFrameStackWindow& f = *frames_[0];
  f.Activate(0);

  // Zoom and the fit.
  f.OnMenuZoom(Item(0, L"imZoom150"));
  ASSERT_TRUE(PumpUntil([&] { return std::abs(f.CurrentZoom() - 1.5) < 1e-3; }));

  // A default preset and the full range: the engine reports the window it applied.
  VOI_FORM_PRESETS narrow{"Narrow", 40, 80, 0};
  f.PopupWrapper()->SetFixedVOIPresets(&narrow, 1);
  TTntMenuItem* item = nullptr;
  for (TTntMenuItem* i : f.PopupWrapper()->FixedVOIPresetItems())
    if (const VOI_FORM_PRESETS* p = TsgStackPopup::PresetOf(i); p && p->Name == "Narrow") item = i;
  ASSERT_NE(item, nullptr);
  f.OnMenuVoiDefaultPreset(item);
  ASSERT_TRUE(PumpUntil([&] { return f.WindowWidth() == 80 && f.WindowCentre() == 40; }));
  f.OnMenuVoiFullRange(nullptr);
  ASSERT_TRUE(PumpUntil([&] { return f.WindowWidth() > 80; }));

  // Inverse from the menu: the engine reports it, the picture gets brighter or darker.
  const double plain = Brightness(Picture(f.WorkArea()));
  TTntMenuItem* inverse = Item(0, L"imInverse");
  inverse->SetChecked(true);
  f.OnMenuToolMode(inverse);
  ASSERT_TRUE(PumpUntil([&] { return std::abs(Brightness(Picture(f.WorkArea())) - plain) > 10; }));
  EXPECT_TRUE(f.IsInverse());
  inverse->SetChecked(false);
  f.OnMenuToolMode(inverse);
  ASSERT_TRUE(PumpUntil([&] { return std::abs(Brightness(Picture(f.WorkArea())) - plain) < 2; }));

  // Information overlay on and off.
  const std::vector<uint32_t> bare = Picture(f.WorkArea());
  f.tbInfo->SetDown(true);
  f.tbInfoClick(f.tbInfo);
  ASSERT_TRUE(PumpUntil([&] { return Picture(f.WorkArea()) != bare; })) << "no overlay drawn";
  f.SetInfoShown(false);
  ASSERT_TRUE(PumpUntil([&] { return Picture(f.WorkArea()) == bare; }));
}

TEST_F(EngineCommandsTest, PaletteColourOnAndOff) {
  // The presets file beside the program: a red ramp and a grey one.
  const fs::path ini = fs::path(platform::ProgramFolder()) / kPaletteColorPresetsFileName;
  const bool existed = fs::exists(ini);
  if (!existed) {
    std::string red, zero;
    for (int i = 0; i < 256; ++i) {
      char hex[3];
      std::snprintf(hex, sizeof(hex), "%02X", i);
      red += hex;
      zero += "00";
    }
    std::ofstream(ini) << "[Hot]\nR-Channel-Data=" << red << "\nG-Channel-Data=" << zero << "\nB-Channel-Data=" << zero
                        << "\n";
  }
  Open(1, 3);
  TFrameStackWindow& f = *frames_[0];
  ASSERT_FALSE(HasColour(Picture(f.WorkArea())));
  f.tbPaletteColor->SetDown(true);
  f.tbPaletteColorClick(f.tbPaletteColor);
  EXPECT_TRUE(f.PalettePresets().IsLoaded());
  EXPECT_EQ(f.PalettePresetIndex(), 0);
  EXPECT_FALSE(f.PopupWrapper()->PalettePresetItems().empty());
  EXPECT_TRUE(PumpUntil([&] { return HasColour(Picture(f.WorkArea())); })) << "palette not applied";
  f.tbPaletteColor->SetDown(false);
  f.tbPaletteColorClick(f.tbPaletteColor);
  EXPECT_TRUE(PumpUntil([&] { return !HasColour(Picture(f.WorkArea())); }));
  if (!existed) fs::remove(ini);
}

TEST_F(EngineCommandsTest, ShippedHotIronColoursTheImage) {
  // The program's own presets file beside it: its first preset, Hot Iron, colours the picture
  // red first, then yellow, then white: in a coloured pixel red >= green >= blue.
  const fs::path ini = fs::path(platform::ProgramFolder()) / kPaletteColorPresetsFileName;
  ASSERT_TRUE(fs::exists(ini)) << "no shipped palette presets beside the program";
  Open(1, 3);
  TFrameStackWindow& f = *frames_[0];
  f.tbPaletteColor->SetDown(true);
  f.tbPaletteColorClick(f.tbPaletteColor);
  ASSERT_TRUE(f.PalettePresets().IsLoaded());
  ASSERT_EQ(f.PalettePresetIndex(), 0);
  ASSERT_STREQ(f.PalettePresets().GetAt(0).GetName(), "Hot Iron");
  ASSERT_TRUE(PumpUntil([&] { return HasColour(Picture(f.WorkArea())); })) << "palette not applied";
  int coloured = 0, hotIron = 0;
  for (uint32_t p : Picture(f.WorkArea())) {
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    if (std::abs(r - g) <= 8 && std::abs(g - b) <= 8) continue;
    ++coloured;
    if (r + 8 >= g && g + 8 >= b) ++hotIron;
  }
  ASSERT_GT(coloured, 0);
  EXPECT_GE(hotIron * 100, coloured * 95) << hotIron << " of " << coloured << " coloured pixels look Hot Iron";
}

TEST_F(EngineCommandsTest, MarksShowOnlyTheMarkedImages) {
  Open(1, 6);
  TFrameStackWindow& f = *frames_[0];
  const TPoint centre = f.WorkArea()->ClientToScreen(TPoint{f.WorkArea()->Width() / 2, f.WorkArea()->Height() / 2});
  auto markCurrent = [&] {
    f.SetPopupScreenPoint(centre);
    f.pmWorkareaPopupPopup(nullptr);
    f.OnMenuMarks(Item(0, L"imSetMark"));
  };
  markCurrent();
  f.tbNextClick(nullptr);
  f.tbNextClick(nullptr);
  ASSERT_TRUE(PumpUntil([&] { return f.CurrentImageIndex() == 2; }));
  markCurrent();
  EXPECT_EQ(f.Marks(), (std::vector<int32_t>{0, 2}));
  TTntMenuItem* select = Item(0, L"imSelectMarks");
  select->SetChecked(false);
  f.OnMenuMarks(select);
  ASSERT_TRUE(PumpUntil([&] { return f.ImageCount() == 2; })) << "the engine shows " << f.ImageCount();
  f.OnMenuMarks(Item(0, L"imReleaseMarks"));
  ASSERT_TRUE(PumpUntil([&] { return f.ImageCount() == 6; }));
  EXPECT_TRUE(f.Marks().empty());
}

TEST_F(EngineCommandsTest, PresentationStateChosenInTheMenu) {
  if (!fs::exists(PresentationState())) GTEST_SKIP() << "dcmpsmk made no presentation state";
  Open(1, 3, true);
  TFrameStackWindow& f = *frames_[0];
  ASSERT_TRUE(PumpUntil([&] { return !f.PopupWrapper()->PresentationStateItems().empty(); }))
      << "no presentation-state items";
  ASSERT_TRUE(f.tbPS->Visible());
  // The first state of the list: the engine applies it and reports its index.
  TTntMenuItem* state = f.PopupWrapper()->PresentationStateItems().back();
  f.OnMenuPresentationState(state);
  ASSERT_TRUE(PumpUntil([&] { return state->Checked(); })) << "the engine did not report the state";
  EXPECT_TRUE(f.tbPS->Down());
  f.OnMenuPresentationStateOriginal(nullptr);
  ASSERT_TRUE(PumpUntil([&] { return !f.tbPS->Down(); }));
}

TEST_F(EngineCommandsTest, KeyImageRemovalAsksTheEngineForTheImageAtThePoint) {
  Open(1, 4);
  TFrameStackWindow& f = *frames_[0];
  f.tbNextClick(nullptr);
  ASSERT_TRUE(PumpUntil([&] { return f.CurrentImageIndex() == 1; }));
  std::vector<int32_t> asked;
  f.GetImageFile = [&](int32_t index, System::AnsiString&, System::AnsiString&) {
    asked.push_back(index);
    return false;  // unknown: the error box
  };
  SetMessageBoxAnswers({IDOK});
  f.SetPopupScreenPoint(f.WorkArea()->ClientToScreen(TPoint{f.WorkArea()->Width() / 2, f.WorkArea()->Height() / 2}));
  f.pmWorkareaPopupPopup(nullptr);
  f.OnMenuRemoveKeyImage(nullptr);
  ASSERT_TRUE(PumpUntil([&] { return !asked.empty(); })) << "the engine did not answer 0x801F kind 1";
  EXPECT_EQ(asked, std::vector<int32_t>{1});
  SetMessageBoxAnswers({});
}

// The names of the menu's top level, in order; "-" for the dividers made at layout.
std::vector<std::string> TopLevel(TFrameStackWindow& f) {
  std::vector<std::string> names;
  auto* root = f.pmWorkareaPopup->Items();
  for (int i = 0; i < root->Count(); ++i) {
    const std::string& name = root->Items(i)->Name();
    names.push_back(root->Items(i)->IsLine() && name != "imVOIDivider1" ? "-" : name);
  }
  return names;
}

TEST_F(EngineCommandsTest, TheEnginesUserPresetsGoIntoTheMenuBeingOpenedAndApplyTheirWindow) {
  const std::string presets = (fs::temp_directory_path() / platform::testing::UniqueName("user-presets")).string();
  {
    std::ofstream file(presets);
    file << "CT\t123\t456\t0\tFine brain \xC3\xA9\n";
  }
  platform::SetEnvironmentVariable("PIXTRANE_USER_PRESETS", presets);
  struct Cleanup {
    std::string file;
    ~Cleanup() {
      platform::DeleteEnvironmentVariable("PIXTRANE_USER_PRESETS");
      std::error_code ignored;
      fs::remove(file, ignored);
    }
  } cleanup{presets};

  Open(1, 6);
  TFrameStackWindow& f = *frames_[0];
  f.Activate(0);
  f.tbVOI->Click();
  ASSERT_NE(f.WindowWidth(), 456);
  TgbWorkAreaPanel* panel = f.WorkArea();
  f.SetPopupScreenPoint(panel->ClientToScreen(TPoint{panel->Width() / 2, panel->Height() / 2}));
  f.pmWorkareaPopupPopup(nullptr);

  // The slices' own windows come first, the file's preset last, in the menu just opened.
  const auto& users = f.PopupWrapper()->UserVOIPresetItems();
  ASSERT_FALSE(users.empty()) << "the engine listed no preset";
  TTntMenuItem* kept = users.back();
  EXPECT_EQ(kept->Caption(), L"Fine brain \u00e9 (Linear)");
  EXPECT_FALSE(kept->Checked()) << "a new engine has no user preset in force";
  const std::vector<std::string> top = TopLevel(f);
  const auto divider = std::find(top.begin(), top.end(), "imVOIDivider1");
  ASSERT_NE(divider, top.end()) << "the user block is not in the open menu: " << ::testing::PrintToString(top);
  ASSERT_LT(divider + users.size(), top.end());
  EXPECT_EQ(divider[users.size()], "imVOIUserPreset" + std::to_string(users.size() - 1));

  kept->Click();
  ASSERT_TRUE(PumpUntil([&] { return std::abs(f.WindowWidth() - 456) < 1 && std::abs(f.WindowCentre() - 123) < 1; }))
      << f.WindowWidth() << "/" << f.WindowCentre();
}

}  // namespace

// An MR whose file gives W 1600 C 600, opened through the real engine with the shipped presets
// file beside the program: the engine names the modality, the frame builds its fixed presets
// from the file (none is an MR preset, so "Full Range" alone, made checked), and the menu as it
// opens, after the engine's answer about the preset in force, keeps "Full Range" checked. A CT
// window moved to a shipped CT preset's values then marks that preset with "Full Range".
TEST_F(EngineCommandsTest, ShippedPresetsAreMarkedAsTheMenuOpens) {
  const fs::path shipped = fs::path(platform::ProgramFolder()) / kVoiPresetsFileName;
  ASSERT_TRUE(fs::exists(shipped)) << "no shipped window presets beside the program";
  const fs::path dir = fs::temp_directory_path() / platform::testing::UniqueName("mr-window");
  fs::create_directories(dir);
  const fs::path mr = dir / "MR0001";
  const std::string make = "/usr/bin/python3 -c \"import sys, pydicom; d = pydicom.dcmread(sys.argv[1]); "
                           "d.WindowCenter, d.WindowWidth = 600, 1600; d.save_as(sys.argv[2])\" '" +
                           (FileSet() / "PID0001" / "ST2" / "SE1" / "IM0001").string() + "' '" + mr.string() + "'";
  ASSERT_EQ(std::system(make.c_str()), 0);

  frames_[1] = std::make_unique<TFrameStackWindow>(nullptr, -1, 0, main_.Handle(), 0);
  ASSERT_TRUE(area_->Cells(1)->AttachWindow(frames_[1].get()));
  TFrameStackWindow& f = *frames_[1];
  std::istringstream list(mr.string() + "\n" + '\0'), states(std::string(1, '\0')), frames(std::string(1, '\0'));
  ASSERT_TRUE(engines_[1].Start(list, states, frames, "stack", platform::testing::OutProgram("Pixtrane.exe"),
                                f.WorkArea()->Handle(), vistrel_tests::kWaitBoundMs));
  ASSERT_TRUE(f.WaitForEngine());
  ASSERT_TRUE(PumpUntil([&] { return f.WindowWidth() == 1600 && f.WindowCentre() == 600; }))
      << f.WindowWidth() << "/" << f.WindowCentre();
  const auto& fixed = f.PopupWrapper()->FixedVOIPresetItems();
  ASSERT_TRUE(PumpUntil([&] { return !fixed.empty(); })) << "the engine named no modality";
  ASSERT_EQ(fixed.size(), 1u) << "the shipped file holds no MR preset";
  EXPECT_EQ(fixed[0]->Name(), "imVOIFullRangePreset");
  EXPECT_TRUE(fixed[0]->Checked()) << "made checked";
  f.Activate(0);
  f.tbVOI->Click();
  ASSERT_TRUE(f.tbVOI->Down());
  f.pmWorkareaPopupPopup(nullptr);
  EXPECT_TRUE(f.VoiReplyReceived());
  EXPECT_TRUE(fixed[0]->Checked()) << "W 1600 C 600 as the menu opens";
  fs::remove_all(dir);

  // A CT in the other cell (the file's W 400 C 40 is no shipped preset's window); then
  // Abdomen's W 400 C 50.
  Open(1, 6);
  TFrameStackWindow& ct = *frames_[0];
  const auto& ctFixed = ct.PopupWrapper()->FixedVOIPresetItems();
  ASSERT_TRUE(PumpUntil([&] { return ctFixed.size() > 1; })) << "no CT presets from the shipped file";
  size_t abdomen = 0;
  for (size_t i = 1; i < ctFixed.size(); ++i)
    if (ctFixed[i]->Caption() == L"Abdomen") abdomen = i;
  ASSERT_NE(abdomen, 0u);
  ct.Activate(0);
  ct.tbVOI->Click();
  const auto marked = [&] {
    ct.pmWorkareaPopupPopup(nullptr);
    EXPECT_TRUE(ct.VoiReplyReceived());
    std::vector<size_t> on;
    for (size_t i = 0; i < ctFixed.size(); ++i)
      if (ctFixed[i]->Checked()) on.push_back(i);
    return on;
  };
  EXPECT_EQ(marked(), std::vector<size_t>{0}) << "W " << ct.WindowWidth() << " C " << ct.WindowCentre();
  platform::PostMessage(ct.EngineWindow(), msg::kWindowLevel, 0, msg::PackWindowValues(50, 400));
  ASSERT_TRUE(PumpUntil([&] { return ct.WindowCentre() == 50 && ct.WindowWidth() == 400; }));
  EXPECT_EQ(marked(), (std::vector<size_t>{0, abdomen}));
}

// Through the real engine: the menu as it opens marks the full-range item (the engine's
// answer names fixed preset 0) with the default preset whose window is the one in force.
TEST_F(EngineCommandsTest, FixedPresetMarksFollowTheWindowInForce) {
  Open(1, 6);
  TFrameStackWindow& f = *frames_[0];
  f.Activate(0);
  f.tbVOI->Click();
  ASSERT_TRUE(f.tbVOI->Down());
  ASSERT_TRUE(PumpUntil([&] { return f.WindowWidth() > 0; }));
  const int32_t ownCentre = int32_t(f.WindowCentre()), ownWidth = int32_t(f.WindowWidth());
  ASSERT_EQ(double(ownWidth), f.WindowWidth()) << "the file's window is whole numbers";
  ASSERT_EQ(double(ownCentre), f.WindowCentre());
  const VOI_FORM_PRESETS presets[] = {{"Full Range", 0, 0, 0}, {"Narrow", 40, 80, 0}, {"Own", ownCentre, ownWidth, 0}};
  f.PopupWrapper()->SetFixedVOIPresets(presets, 3);
  const auto& fixed = f.PopupWrapper()->FixedVOIPresetItems();
  // The menu as it opens, after the engine's answer about the preset in force.
  using Marks = std::vector<bool>;
  const auto marks = [&] {
    f.SyncContextMenu(0);
    EXPECT_TRUE(f.VoiReplyReceived());
    return Marks{fixed[0]->Checked(), fixed[1]->Checked(), fixed[2]->Checked()};
  };
  const auto windowBecomes = [&](auto condition) {
    return PumpUntil([&] { return condition(f.WindowCentre(), f.WindowWidth()); });
  };
  EXPECT_EQ(marks(), Marks({true, false, true})) << "the file's own window";

  // A manual change (as a drag ends: the engine reports the new window).
  platform::PostMessage(f.EngineWindow(), msg::kWindowLevel, 0, msg::PackWindowValues(123, 456));
  ASSERT_TRUE(windowBecomes([](double c, double w) { return c == 123 && w == 456; }));
  EXPECT_EQ(marks(), Marks({true, false, false})) << "after a manual change";

  fixed[1]->Click();  // "Narrow": the full range first, then the preset's window
  ASSERT_TRUE(windowBecomes([](double c, double w) { return c == 40 && w == 80; }));
  EXPECT_EQ(marks(), Marks({true, true, false})) << "a default preset";

  // A user preset in force: the engine's reply takes every fixed mark away.
  f.PopupWrapper()->CheckVOIPreset(true, 0, false);
  f.PopupWrapper()->SetFixedVOIPresetChecks(f.WindowWidth(), f.WindowCentre());
  EXPECT_EQ(Marks({fixed[0]->Checked(), fixed[1]->Checked(), fixed[2]->Checked()}), Marks({false, false, false}))
      << "a user preset";
}
