// The English language module built beside the program: its pages and texts read by name
// through the text stores and property pages, and its version record.
#include <gtest/gtest.h>

#include <cstdlib>

#include "gui/support/PropertiesBag.h"
#include "gui/support/PropertiesPage.h"
#include "gui/support/VersionInfo.h"

namespace app {
namespace {

// Loads the English resource module for each test and fills two text stores from it, one with the
// XML pages and one with the plain texts. The tests fetch a page's markup from the store by name,
// parse it with a properties page and read attributes from the page's node or from a child sought
// first. TearDown frees the module after the test body, so the handle is valid throughout the
// test.
class EnglishModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = platform::LoadResourceModule("Lingopack_English.dll");
    // A null handle ends SetUp here, and gtest then skips the test body.
    ASSERT_NE(module_, nullptr);
    xml_.LoadModuleStrings(module_, L"XML", -1);
    texts_.LoadModuleStrings(module_, L"ORN_TEXT", -1);
  }
  void TearDown() override { platform::FreeResourceModule(module_); }
  platform::ResourceModuleHandle module_ = nullptr;
  TsgPropertiesBag<wchar_t> xml_;
  TsgPropertiesBag<wchar_t> texts_;
};

TEST_F(EnglishModuleTest, EveryPageParsesAndStandsOnItsRoot) {
  for (const wchar_t* name : {L"GUI_STRINGS", L"GUI_COLORS", L"GUI_FONTS", L"GUI_HINTS", L"GUI_IMAGES",
                              L"GUI_MAIN_FORM", L"GUI_MENU_ITEMS", L"GUI_STACK_FRAME", L"GUI_STUDY_BOX",
                              L"GUI_DICOM_GRID", L"GUI_DICOMINFO_FRAME"}) {
    TsgPropertiesPage page;
    ASSERT_TRUE(page.Init(xml_.GetString(name), -1)) << page.Parser().PopMessage();
    // After Init the cursor stands on the root, whose name has to equal the resource name.
    EXPECT_EQ(page.Name(), name);
  }
  // Equals the number of names in the list above, so a page added to the module must be added
  // there as well.
  EXPECT_EQ(xml_.GetCount(), 11);
}

TEST_F(EnglishModuleTest, StringsColorsAndAboutText) {
  TsgPropertiesPage strings;
  ASSERT_TRUE(strings.Init(xml_.GetString(L"GUI_STRINGS"), -1));
  // The getter below reads from the child that this search selects, so a failed search has to stop
  // the test.
  ASSERT_TRUE(strings.SeekChild(L"msgErrorCaption"));
  EXPECT_EQ(strings.GetChildAttribute<std::wstring>(L"value", L"", -1), L"Error");
  ASSERT_TRUE(strings.SeekChild(L"msgDicomDirNotFound"));
  EXPECT_EQ(strings.GetChildAttribute<std::wstring>(L"value", L"", -1), L"DICOMDIR file was not found.");

  TsgPropertiesPage colors;
  ASSERT_TRUE(colors.Init(xml_.GetString(L"GUI_COLORS"), -1));
  ASSERT_TRUE(colors.SeekChild(L"cTitle"));
  // The expected 0x2B is 43, not the fallback 128, so the value must come from the page.
  EXPECT_EQ(colors.GetChildAttribute<int32_t>(L"red", 128, -1), 0x2B);
  ASSERT_TRUE(colors.SeekChild(L"popup_text_normal"));
  EXPECT_EQ(colors.GetChildAttribute<std::wstring>(L"value", L"", -1), L"clWhite");

  TsgPropertiesPage main;
  ASSERT_TRUE(main.Init(xml_.GetString(L"GUI_MAIN_FORM"), -1));
  TsgPropertiesPage bar;
  // The section's markup becomes a page of its own, so button_width is read from its current node
  // and not from a child.
  ASSERT_TRUE(bar.Init(main.GetSectionXML(L"tbPatients", -1), -1));
  EXPECT_EQ(bar.GetAttribute<int32_t>(L"button_width", 0, -1), 38);
  EXPECT_TRUE(bar.SeekChild(L"tbNextPatient"));

  const std::wstring about = texts_.GetString(L"ABOUTFORM_TEXT");
  // Searching backwards from position 0 can match at the start alone, which makes this a test for
  // the prefix.
  EXPECT_EQ(about.rfind(L"Vistrel DICOM review workstation.", 0), 0u);
}

// The stack tile's texts have fixed colours (white when shown or selected, 0xC0C0C0 when
// unselected, black when hidden, the page's "cInfoText" at first) and the loading bar writes
// white on "cDefault": the page's panel colours must let them all stand out.
TEST_F(EnglishModuleTest, TileAndLoadingBarTextsStandOutOnThePanelColours) {
  TsgPropertiesPage colors;
  ASSERT_TRUE(colors.Init(xml_.GetString(L"GUI_COLORS"), -1));
  auto brightness = [&colors](const wchar_t* name) {
    // The lambda returns a value, so gtest's ASSERT macros cannot be used inside it.
    EXPECT_TRUE(colors.SeekChild(name));
    const int r = colors.GetChildAttribute<int32_t>(L"red", -1, -1);
    const int g = colors.GetChildAttribute<int32_t>(L"green", -1, -1);
    const int b = colors.GetChildAttribute<int32_t>(L"blue", -1, -1);
    // The weights add up to 1000, so the result stays on the scale of 0 to 255: white gives 255
    // and equal parts of 43 give 43.
    return (299 * r + 587 * g + 114 * b) / 1000;
  };
  const int panel = brightness(L"cDefault"), selected = brightness(L"cSelected"), info = brightness(L"cInfoText");
  // With a contrast of 48, the panel colour must lie between 48 and 207 to suit black and white
  // text. The selected colour must be 144 or less, since 240 and above would suit the grey but not
  // the white.
  constexpr int kWhite = 255, kGrey = 192, kBlack = 0, kMinimumContrast = 48;
  const struct {
    const char* what;
    int text, background;
  } pairs[] = {{"first text on the default colour", info, panel},
               {"hidden tile's black on the default colour", kBlack, panel},
               {"loading bar's white on the default colour", kWhite, panel},
               {"shown tile's white on the selected colour", kWhite, selected},
               {"unselected tile's grey on the selected colour", kGrey, selected}};
  for (const auto& p : pairs) EXPECT_GE(std::abs(p.text - p.background), kMinimumContrast) << p.what;
}

// Each expected text differs from "Unavailable", so a field that was not read fails the test.
TEST_F(EnglishModuleTest, VersionRecord) {
  TsgVersionInfo<std::wstring> info(module_);
  EXPECT_EQ(info.LanguageName, L"English (United States)");
  EXPECT_EQ(info.FileDescription, L"Language module (English)");
  EXPECT_EQ(info.FileNameAtBuild, L"Lingopack_English.dll");
}

}  // namespace
}  // namespace app
