/*
 * Runs the preset loader against real ini files in a temporary folder, and the modality match on
 * plain texts. The fixture prepares the folder and the path but no file; a test calls Write before
 * it loads, or leaves the file out to see what a missing one gives. One shared ini text serves the
 * tests of selection and of values, so a section added to it can change the expected lists of
 * both.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/process/Process.h"
#include "viewer/frame/VoiPresets.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own per run, removed at the end.
class VoiPresetsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps runs at the same time apart, and the test name keeps the tests of one
    // run apart, so TearDown removes no other test's folder.
    folder_ = fs::temp_directory_path() / ("voi_presets_" + std::to_string(platform::CurrentProcessId()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
    path_ = (folder_ / kVoiPresetsFileName).string();
  }
  void TearDown() override { fs::remove_all(folder_); }
  // Binary mode keeps the \r\n endings as written. The temporary stream closes at the end of the
  // statement, so the text is in the file before the loader opens it.
  void Write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }

  fs::path folder_;
  std::string path_;
};

// Each section stands for one case. The blanks in "[ Lung ]" must not reach the preset name, and
// Bone has no Modalities, so it reads as an empty text and matches no modality.
const char kFile[] =
    "[ Lung ]\r\nModalities=CT\r\nWindowCenter=-600\r\nWindowWidth=1500\r\n"
    "[Brain]\r\nModalities=CT,MR\r\nWindowCenter=40\r\nWindowWidth=80\r\n"
    "[PET]\r\nModalities=PT\\CT\r\nWindowCenter=3\r\nWindowWidth=6\r\n"
    "[Retina]\r\nModalities=OCT\r\nWindowCenter=100\r\nWindowWidth=200\r\n"
    "[NoWidth]\r\nModalities=CT\r\nWindowCenter=50\r\n"
    "[NoCenter]\r\nModalities=CT\r\nWindowWidth=50\r\n"
    "[Garbage]\r\nModalities=CT\r\nWindowCenter=abc\r\nWindowWidth=12x\r\n"
    "[Bone]\r\nWindowCenter=500\r\nWindowWidth=2000\r\n"
    "[Mammo]\r\nModalities=MG\r\nWindowCenter=0x10\r\nWindowWidth=$20\r\n";

std::string Names(const VoiPresetList& list) {
  std::string out;
  for (const auto& p : list) out += (out.empty() ? "" : "|") + p.Name;
  return out;
}

TEST_F(VoiPresetsFile, PresetsByModality) {
  Write(kFile);
  const struct {
    const char* modality;
    const char* names;
  } cases[] = {
      // Sections without a width or centre are skipped; "OCT" contains CT.
      {"CT", "Full Range|Lung|Brain|PET|Retina|Garbage"},
      {" CT ", "Full Range|Lung|Brain|PET|Retina|Garbage"},  // the modality is trimmed
      {"MR", "Full Range|Brain"},
      {"PT", "Full Range|PET"},
      {"OCT", "Full Range|Retina"},
      {"C", "Full Range|Lung|Brain|PET|Retina|Garbage"},  // any text the Modalities contain
      {"T", "Full Range|Lung|Brain|PET|Retina|Garbage"},
      {"ct", "Full Range"},    // texts compare exactly
      {"US", "Full Range"},    // nothing matches
      {"", "Full Range"},      // an empty modality reads nothing
      {"   ", "Full Range"},
      {"MG", "Full Range|Mammo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.modality);
    // The list starts with a stale entry, which shows that a rebuild replaces the contents and
    // does not append to them.
    VoiPresetList list{{"old", 1, 2, 3}};
    RebuildVoiPresets(list, c.modality, path_);
    EXPECT_EQ(Names(list), c.names);
    EXPECT_EQ(list.front().WindowCenter, 0);
    EXPECT_EQ(list.front().WindowWidth, 0);
  }
}

TEST_F(VoiPresetsFile, ValuesAndOrderOfMatchingSections) {
  Write(kFile);
  VoiPresetList list;
  LoadVoiPresets(list, "CT", path_);
  // A fatal check, because the loop below uses the list's size to index the five expected rows.
  ASSERT_EQ(list.size(), 5u);
  const struct {
    const char* name;
    int center, width;
  } expected[] = {{"Lung", -600, 1500}, {"Brain", 40, 80}, {"PET", 3, 6}, {"Retina", 100, 200}, {"Garbage", 0, 0}};
  // In the Garbage row 12x gives 0, not 12: a number followed by other text does not count as an
  // integer.
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].Name, expected[i].name);
    EXPECT_EQ(list[i].WindowCenter, expected[i].center);
    EXPECT_EQ(list[i].WindowWidth, expected[i].width);
    EXPECT_EQ(list[i].Reserved, 0);
  }
  VoiPresetList mammo;
  LoadVoiPresets(mammo, "MG", path_);  // hexadecimal as the ini integer reader takes it
  ASSERT_EQ(mammo.size(), 1u);
  EXPECT_EQ(mammo[0].WindowCenter, 16);
  EXPECT_EQ(mammo[0].WindowWidth, 32);
}

TEST_F(VoiPresetsFile, MissingOrEmptyFileLeavesFullRange) {
  VoiPresetList list;
  RebuildVoiPresets(list, "CT", (folder_ / "absent.ini").string());
  EXPECT_EQ(Names(list), "Full Range");
  Write("");
  RebuildVoiPresets(list, "CT", path_);
  EXPECT_EQ(Names(list), "Full Range");
  LoadVoiPresets(list, "CT", path_);  // appending nothing keeps what is there
  EXPECT_EQ(Names(list), "Full Range");
}

TEST(VoiPresets, ModalityListedWhenTheTextContainsIt) {
  // No separator has a meaning of its own: "CTMR" lists CT just as "CT,MR" does. Blanks are
  // trimmed from the modality, so " CT" matches.
  const struct {
    const char* list;
    const char* modality;
    bool listed;
  } cases[] = {
      {"CT", "CT", true},       {"OCT", "CT", true},        {"CT,MR", "MR", true},  {"CT, MR", "MR", true},
      {"PT\\CT", "CT", true},   {"PT/CT", "PT", true},      {"CT MR", "MR", true},  {"CTMR", "CT", true},
      {"", "CT", false},        {"CT", "", false},          {",,CT,,", "CT", true}, {"CT;MR", "MR", true},
      {"RTSTRUCT", "RT", true}, {"RT_X", "RT_X", true},     {"CT", " CT", true},    {"CT", "ct", false},
      {"MR", "CT", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ModalityListed(c.list, c.modality), c.listed) << c.list << " / " << c.modality;
}

}  // namespace
