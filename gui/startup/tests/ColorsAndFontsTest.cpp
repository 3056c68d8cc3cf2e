// Colours and fonts read from the GUI_COLORS and GUI_FONTS pages.
#include <gtest/gtest.h>

#include "gui/startup/ColorsAndFonts.h"
#include "gui/startup/tests/PagesRecord.h"

namespace app {
namespace {

using test::Page;
using test::PagesRecord;

// TColor holds its channels as 0x00BBGGRR, so red 1, green 2, blue 3 gives 0x030201, while a "$"
// number is taken as it stands. A channel that is not given counts as 0x80: red 255 alone gives
// 0x8080FF, and an entry with no readable colour gives 0x808080. Channels keep their low byte: 300
// is 0x12C, which leaves 0x2C. When a name occurs twice, the later entry wins.
TEST(ColorsTest, EntriesAndTheirDefaults) {
  PagesRecord record({{L"GUI_COLORS",
                       Page(L"GUI_COLORS",
                            L"<cInfo value=\"clRed\"/><cHex value=\"$00A1B2C3\"/><cBad value=\"notacolour\"/>"
                            L"<cRedOnly red=\"255\"/><cWrap red=\"300\" green=\"0\" blue=\"0\"/><cNone/>"
                            L"<cSystem value=\"clBtnFace\"/><cTwice value=\"clBlue\"/><cTwice value=\"clLime\"/>"
                            L"<popup_text_normal red=\"1\" green=\"2\" blue=\"3\"/>")}});
  struct Case {
    const wchar_t* name;
    TColor expected;
  } cases[] = {
      {L"cInfo", 0x0000FF},        {L"cHex", 0xA1B2C3},   {L"cBad", 0x808080},
      {L"cRedOnly", 0x8080FF},     {L"cWrap", 0x00002C},  {L"cNone", 0x808080},
      {L"cSystem", clBtnFace},     {L"cTwice", clLime},   {L"popup_text_normal", 0x030201},
  };
  // The default 0x123456 equals no expected colour, so an entry that wrongly fell back to the
  // caller's default would show up. An entry that exists but cannot be read must give grey
  // instead.
  for (TsgColors colors(&record); const auto& c : cases)
    EXPECT_EQ(colors.GetColor(c.name, 0x123456), c.expected) << std::string(c.name, c.name + wcslen(c.name));
  TsgColors colors(&record);
  EXPECT_EQ(colors.GetColor(L"cinfo", 0x00FF00), 0x00FF00);  // letter case counts
  TvsColors vs(&record);
  EXPECT_EQ(vs.GetColor(L"cHex", 0), 0xA1B2C3);
  // The caller's default comes back only when the page has no entry of that name.
  EXPECT_EQ(vs.GetColor(L"cMissing", 7), 7);
}

// An absent page, one cut off in the middle of a tag and one without entries must behave alike: no
// entries are counted, and each lookup gives the caller's default, or 0 when none is passed.
TEST(ColorsTest, MissingOrBrokenPageGivesDefaults) {
  for (const std::wstring& page : {std::wstring(), std::wstring(L"<GUI_COLORS><cTitle"), std::wstring(L"<GUI_COLORS/>")}) {
    PagesRecord record({{L"GUI_COLORS", page}});
    TsgColors colors(&record);
    EXPECT_EQ(colors.GetColor(L"cTitle", 0x00FF00), 0x00FF00);
    EXPECT_EQ(colors.GetColor(L"cTitle"), 0);
    EXPECT_EQ(colors.Count(), 0);
  }
}

// Covers each font attribute alone and the precedence between them. The colours page is needed as
// well, because a font's resource attribute names an entry there.
TEST(FontsTest, EntriesStylesColoursAndRatio) {
  PagesRecord record(
      {{L"GUI_COLORS", Page(L"GUI_COLORS", L"<cTitle red=\"10\" green=\"20\" blue=\"30\"/>")},
       {L"GUI_FONTS",
        Page(L"GUI_FONTS",
             L"<gui_ratio value=\"2\"/>"
             L"<fntBoldItalic name=\"Courier New\" height=\"-16\" bold=\"Yes\" italic=\"true\"/>"
             L"<fntPitchCase pitch=\"Fixed\"/><fntFixed pitch=\"fixed\" underline=\"1\" strikeout=\"On\"/>"
             L"<fntResource resource=\"cTitle\"/><fntResourceMissing resource=\"cNothing\"/>"
             L"<fntColorWins color=\"clRed\" resource=\"cTitle\"/><fntBadColor color=\"zzz\"/>"
             L"<fntRgb green=\"255\"/><fntTwice name=\"A\"/><fntTwice name=\"B\"/>"
             L"<fntFourteen name=\"Grid\" height=\"-14\"/>")}});
  TsgFonts<TFont> fonts(&record);
  EXPECT_EQ(fonts.GetRatio(), 2);
  const TFont* boldItalic = fonts.GetFont(L"fntBoldItalic");
  EXPECT_EQ(boldItalic->Name, "Courier New");
  // "Yes" and "true" both switch a style on, as do "1" and "On" for fntFixed below.
  EXPECT_EQ(boldItalic->Style, fsBold | fsItalic);
  EXPECT_EQ(boldItalic->Height(), -16);
  // Attribute values are matched with their letter case: "Fixed" is not "fixed", so the pitch
  // stays at its default. The entry also has no name and gets "MS Sans Serif".
  EXPECT_EQ(fonts.GetFont(L"fntPitchCase")->Pitch, fpDefault);
  EXPECT_EQ(fonts.GetFont(L"fntPitchCase")->Name, "MS Sans Serif");
  EXPECT_EQ(fonts.GetFont(L"fntFixed")->Pitch, fpFixed);
  EXPECT_EQ(fonts.GetFont(L"fntFixed")->Style, fsUnderline | fsStrikeOut);
  // The resource cTitle has red 10, green 20 and blue 30, which are 0x0A, 0x14 and 0x1E, stored
  // with blue highest.
  EXPECT_EQ(fonts.GetFont(L"fntResource")->Color, 0x1E140A);
  EXPECT_EQ(fonts.GetFont(L"fntResourceMissing")->Color, 0);
  // An explicit color attribute takes precedence over the resource.
  EXPECT_EQ(fonts.GetFont(L"fntColorWins")->Color, clRed);
  EXPECT_EQ(fonts.GetFont(L"fntBadColor")->Color, 0);
  // For fonts a channel that is not given counts as 0, unlike the 0x80 used for entries of the
  // colours page.
  EXPECT_EQ(fonts.GetFont(L"fntRgb")->Color, 0x00FF00);
  EXPECT_EQ(fonts.GetFont(L"fntTwice")->Name, "B");

  // Unknown names: GetFont gives the built-in default, CopyFont leaves the destination.
  const TFont* fallback = fonts.GetFont(L"fntUnknown");
  // Compares pointers: an unknown name gives the same font object as the name fntDefault, which
  // this page does not define.
  EXPECT_EQ(fallback, fonts.GetFont(L"fntDefault"));
  EXPECT_EQ(fallback->Name, "Arial");
  TFont destination;
  destination.Name = "Keep";
  // An arbitrary marker value, which shows after the copy whether CopyFont touched the character
  // set.
  destination.Charset = 77;
  EXPECT_FALSE(fonts.CopyFont(L"fntUnknown", &destination));
  EXPECT_EQ(destination.Name, "Keep");
  ASSERT_TRUE(fonts.CopyFont(L"fntBoldItalic", &destination));
  EXPECT_EQ(destination.Name, "Courier New");
  EXPECT_EQ(destination.Style, fsBold | fsItalic);
  EXPECT_EQ(destination.Height(), -16);  // the page's pixel height, not one rounded through points
  EXPECT_EQ(destination.Charset, 77);  // the character set is not copied
  // A pixel height that points cannot hold exactly is copied as it is.
  ASSERT_TRUE(fonts.CopyFont(L"fntFourteen", &destination));
  // At 96 dots per inch 14 pixels are 10.5 points; going through whole points would give 13 or 15
  // pixels.
  EXPECT_EQ(destination.Height(), -14);
}

// The two readers have different built-in fonts: TsgFonts falls back to Arial for an unknown name,
// whereas TvsFonts starts its members with MS Sans Serif in size 8.
TEST(FontsTest, WithoutPageOnlyTheBuiltInDefault) {
  PagesRecord record({});
  TsgFonts<TFont> fonts(&record);
  EXPECT_EQ(fonts.GetRatio(), 1);
  EXPECT_EQ(fonts.GetFont(L"fntTitle")->Name, "Arial");
  TvsFonts vs(&record);
  EXPECT_EQ(vs.Ratio, 1);
  EXPECT_EQ(vs.Title.Name, "MS Sans Serif");
  EXPECT_EQ(vs.Grid.Size, 8);
}

// An entry that exists replaces the built-in font attribute by attribute: without a name the name
// becomes empty, and without a height the size is 8. An absent entry, such as the one for Info,
// keeps the built-in name. The ratio is found although it stands between font entries.
TEST(FontsTest, MainWindowFontsWithRatio) {
  PagesRecord record({{L"GUI_FONTS", Page(L"GUI_FONTS",
                                          L"<fntTitle height=\"12\"/><gui_ratio value=\"3\"/>"
                                          L"<fntGrid name=\"Courier\" height=\"10\"/><fntDefault name=\"Arial\"/>")}});
  TvsFonts vs(&record);
  EXPECT_EQ(vs.Ratio, 3);
  EXPECT_EQ(vs.Title.Name, "");
  // TvsFonts takes the height attribute as the size, so 12 arrives in Size and not as a pixel
  // height.
  EXPECT_EQ(vs.Title.Size, 12);
  EXPECT_EQ(vs.Grid.Name, "Courier");
  EXPECT_EQ(vs.Grid.Size, 10);
  EXPECT_EQ(vs.Default.Name, "Arial");
  EXPECT_EQ(vs.Default.Size, 8);
  EXPECT_EQ(vs.Info.Name, "MS Sans Serif");
  EXPECT_EQ(vs.Footer.Size, 8);
}

TEST(ConvertersTest, WideAndEightBitTexts) {
  // Eight-bit texts are UTF-8. The literal is split before "e" because a hex escape would
  // otherwise take that letter as a further digit.
  EXPECT_EQ(TfuncConvertFrom<System::AnsiString>()("Gr\xC3\xBC\xC3\x9F" "e"), L"Gr\u00FC\u00DFe");
  // The explicit length 5 keeps the embedded zero in the input; the conversion must stop there and
  // drop "cd".
  EXPECT_EQ(TfuncConvertFrom<System::WideString>()(std::wstring(L"ab\0cd", 5)), L"ab");
  EXPECT_EQ(TfuncConvertTo<System::AnsiString>()(L""), "");
  EXPECT_EQ(TfuncConvertTo<System::AnsiString>()(L"\u00E9t\u00E9"), "\xC3\xA9t\xC3\xA9");
}

}  // namespace
}  // namespace app
