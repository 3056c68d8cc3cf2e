// The settings the program ships beside itself, read by the program's own readers: the standard
// palette colour presets, the window/level presets per modality, the Vistrel.ini that runs
// the memory and GDI supervisor, configures DICOM print with the composer and names the
// English module for the windows' texts and pictures, and the InfoScreen.ini of the exported
// pictures' warning band, and the VistrelBase.ini of the measurements' statistics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/mainwindow/TFormAbout.h"
#include "browser/supervisor/TanMemoryResourceSupervisor.h"
#include "derived/export/PictureFile.h"
#include "gui/startup/TResourceInitialization.h"
#include "gui/startup/ToolsIni.h"
#include "gui/support/VersionInfo.h"
#include "platform/com/Library.h"
#include "platform/process/Process.h"
#include "platform/resources/ResourceModule.h"
#include "viewer/contextmenu/MenuSettingsIni.h"
#include "viewer/contextmenu/PaletteColorPresets.h"
#include "viewer/frame/VoiPresets.h"

namespace fs = std::filesystem;

namespace {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

Rgb EntryOf(const ORN_gui::iPALETTE_COLOR_PRESET& preset, int i) {
  return {preset.red->GetValue(i), preset.green->GetValue(i), preset.blue->GetValue(i)};
}

TEST(ShippedPalettePresets, TheStandardPalettesLoadInOrder) {
  ORN_gui_impl::TanPaletteColorPresetSet<256> set;
  ASSERT_TRUE(set.LoadFromFile(platform::ProgramFolder() + "PaletteColorPresets.ini"))
      << "no palette presets beside the program";
  struct Case {
    const char* name;
    Rgb first, middle, last;  // entries 0, 128 and 255
  } cases[] = {
      {"Hot Iron", {0, 0, 0}, {255, 0, 0}, {255, 255, 255}},
      {"PET", {0, 0, 0}, {128, 0, 255}, {255, 255, 255}},
      {"Hot Metal Blue", {0, 0, 0}, {116, 17, 97}, {255, 255, 255}},
      {"PET 20 Step", {0, 0, 0}, {80, 192, 80}, {255, 255, 255}},
      {"Spring", {255, 0, 255}, {255, 128, 127}, {255, 255, 0}},
      {"Summer", {0, 255, 0}, {0, 191, 2}, {0, 128, 254}},
      {"Fall", {255, 255, 0}, {255, 127, 0}, {255, 0, 0}},
      {"Winter", {0, 0, 255}, {1, 128, 191}, {127, 255, 128}},
  };
  ASSERT_EQ(set.GetCount(), std::size(cases));
  for (uint32_t i = 0; i < set.GetCount(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const auto& preset = set.GetAt(i);
    EXPECT_STREQ(preset.GetName(), c.name);
    EXPECT_TRUE(preset.IsValid());
    EXPECT_EQ(EntryOf(preset, 0), c.first);
    EXPECT_EQ(EntryOf(preset, 128), c.middle);
    EXPECT_EQ(EntryOf(preset, 255), c.last);
  }
}

TEST(ShippedPalettePresets, HotIronIsTheStandardRamp) {
  ORN_gui_impl::TanPaletteColorPresetSet<256> set;
  ASSERT_TRUE(set.LoadFromFile(platform::ProgramFolder() + "PaletteColorPresets.ini"));
  const auto& hot = set.GetAt(0);
  ASSERT_STREQ(hot.GetName(), "Hot Iron");
  // Red climbs first, green from the middle, blue over the last quarter; the top entry is white.
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    const Rgb want{i == 255 ? 255 : std::min(2 * i, 255), i < 128 ? 0 : i == 255 ? 255 : 2 * (i - 128),
                   i < 192 ? 0 : i == 255 ? 255 : 4 * (i - 191)};
    ASSERT_EQ(EntryOf(hot, i), want);
  }
  // The menu's colour bar of Hot Iron: dark on the left, red in the middle, white on the right.
  std::vector<uint32_t> bar;
  ASSERT_TRUE(hot.Resample(64, 2, bar));
  ASSERT_EQ(bar.size(), 128u);
  EXPECT_EQ(bar[0], 0u);
  EXPECT_EQ(bar[32], 0xFF0000u);
  EXPECT_EQ(bar[64 + 63], bar[63]);
  EXPECT_EQ(bar[63] >> 16, 0xFFu);
}

TEST(ShippedVoiPresets, CtGetsTheRadiologistsWindowsOthersFullRange) {
  const std::string ini = platform::ProgramFolder() + kVoiPresetsFileName;
  ASSERT_TRUE(fs::exists(ini)) << "no window/level presets beside the program";
  struct Preset {
    const char* name;
    int32_t centre, width;
  };
  const std::vector<Preset> ct = {{"Full Range", 0, 0},   {"Brain", 40, 80},       {"Subdural", 75, 215},
                                  {"Stroke", 40, 40},     {"Bone", 400, 1800},     {"Lung", -600, 1500},
                                  {"Mediastinum", 50, 350}, {"Abdomen", 50, 400}, {"Liver", 30, 150}};
  struct Case {
    const char* modality;
    std::vector<Preset> want;
  } cases[] = {
      {"CT", ct},
      {" CT ", ct},
      {"MR", {{"Full Range", 0, 0}}},
      {"PT", {{"Full Range", 0, 0}}},
      {"XA", {{"Full Range", 0, 0}}},
      {"", {{"Full Range", 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("modality '") + c.modality + "'");
    VoiPresetList presets;
    RebuildVoiPresets(presets, c.modality, ini);
    ASSERT_EQ(presets.size(), c.want.size());
    for (size_t i = 0; i < presets.size(); ++i) {
      EXPECT_EQ(presets[i].Name, c.want[i].name);
      EXPECT_EQ(presets[i].WindowCenter, c.want[i].centre);
      EXPECT_EQ(presets[i].WindowWidth, c.want[i].width);
      EXPECT_EQ(presets[i].Reserved, 0);
    }
  }
}

TEST(ShippedProgramSettings, TheMemorySupervisorRunsByDefault) {
  const fs::path shipped = fs::path(platform::ProgramFolder()) / "Vistrel.ini";
  ASSERT_TRUE(fs::exists(shipped)) << "no Vistrel.ini beside the program";
  // The program's own settings file, beside a program of another name so that parallel tests
  // never share it.
  const fs::path folder = fs::temp_directory_path() / ("shipped_" + std::to_string(platform::CurrentProcessId()));
  fs::create_directories(folder);
  fs::copy_file(shipped, folder / "Program.ini", fs::copy_options::overwrite_existing);
  auto supervisor =
      ORN_browser::StartMemorySupervisor((folder / "Program.exe").string(), [](int, int) { return false; });
  ASSERT_NE(supervisor, nullptr) << "the shipped settings start no supervisor";
  EXPECT_GE(supervisor->Limit(), 0);
  EXPECT_LE(supervisor->Limit(), 99);
  EXPECT_EQ(supervisor->Delay(), 1000);
  supervisor->Stop();
  fs::remove_all(folder);
}

// The program runs in its folder: the relative folders and programs are beside it.
TEST(ShippedProgramSettings, DicomPrintAndTheComposerAreConfiguredBesideTheProgram) {
  const fs::path folder = platform::ProgramFolder();
  const fs::path before = fs::current_path();
  fs::current_path(folder);
  const std::string ini = (folder / "Vistrel.ini").string();
  const orn_ini::TanDicomPrintIni print(ini);
  const orn_ini::TanComposerIni composer(ini);
  EXPECT_TRUE(print.IsValid());
  EXPECT_TRUE(composer.IsValid());
  if (print.IsValid() && composer.IsValid()) {
    EXPECT_EQ(fs::path(print.GetPrintManager()), folder / "PrintManager.exe");
    EXPECT_EQ(fs::path(composer.GetExecutive()), folder / "QuillComposer.exe");
    EXPECT_EQ(fs::path(print.GetTempDir()), folder / "PrintJobs/");
    EXPECT_EQ(fs::path(composer.GetTempDir()), folder / "ComposerJobs/");
  }
  fs::current_path(before);
}

// The start-up record over the shipped settings names the English module for the texts and the
// pictures, so the start-up question shows the About picture and the body text.
TEST(ShippedProgramSettings, TheAboutWindowGetsItsPictureAndTextFromTheEnglishModule) {
  app::TResourceInitialization record;
  record.Load(-1, "Vistrel");
  EXPECT_NE(record.GetTextModule(), platform::ExecutableModule());
  EXPECT_NE(record.GetImagesModule(), platform::ExecutableModule());
  app::TFormAbout about(nullptr);
  about.ApplyGuiResources(&record, nullptr, nullptr);
  EXPECT_EQ(about.iAbout->Picture()->Width(), 400);
  EXPECT_EQ(about.iAbout->Picture()->Height(), 120);
  EXPECT_EQ(about.TntMemo1->Text().rfind(L"Vistrel DICOM review workstation.", 0), 0u) << about.TntMemo1->Text();
}

}  // namespace

TEST(ShippedBandFont, NamesAnInstalledFaceAtTheUsualHeights) {
  const ORN_export::BandFont font = ORN_export::ReadBandFont(ORN_export::BandFontFile());
  EXPECT_TRUE(font.Defined);
  EXPECT_EQ(font.Face, "DejaVu Sans");
  EXPECT_EQ(font.MinHeight, 8);
  EXPECT_EQ(font.MaxHeight, 20);
  EXPECT_EQ(font.Weight, 400);
  // The face the file names is one the system has (fonts-dejavu-core), not a silent fallback.
  std::string found;
  if (FILE* pipe = popen(("fc-list -f '%{family}\\n' '" + font.Face + "'").c_str(), "r")) {
    char line[256];
    while (fgets(line, sizeof line, pipe) != nullptr) found += line;
    pclose(pipe);
  }
  EXPECT_NE(found.find("DejaVu Sans"), std::string::npos) << found;
}

namespace {

// The program's own resources carry its version record: the main window's version label shows
// its FileVersion, not "Unavailable".
TEST(ShippedProgramResources, TheProgramHasItsVersionRecord) {
  const std::string path = platform::ProgramFolder() + "Vistrel.exe.res";
  platform::ResourceModuleHandle module = platform::LoadResourceModule(path);
  ASSERT_NE(module, nullptr) << path;
  const app::TsgVersionInfo<std::wstring> record(module);
  EXPECT_EQ(record.FileVersion, L"5.6.0.0");
  EXPECT_EQ(record.ProductName, L"Vistrel");
  platform::FreeResourceModule(module);
}

// A measurement shows its minimum, maximum, mean and standard deviation, not the minimum alone
// that the program takes without the file.
TEST(ShippedBaseSettings, MeasurementsShowMinimumMaximumMeanAndDeviation) {
  const orn_ini::TanMeasurementStatisticsIni statistics(platform::ProgramFolder() + "VistrelBase.ini");
  ASSERT_TRUE(statistics.IsValid());
  EXPECT_EQ(statistics.GetFlags(), 1 | 2 | 4 | 8);
}

}  // namespace
