/*
 * Turns text into a TColor and a TColor into plain colour bits. StringToColor searches the name
 * table and falls back to reading a number. A system colour found by name stays symbolic until
 * ColorToRGB looks it up in the palette, with its low byte as the index.
 */
#include "platform/vcl/Colors.h"

#include <cstdio>
#include <iterator>

#include "platform/vcl/SysUtils.h"

namespace {

struct NamedColor {
  const char* name;
  TColor color;
};

constexpr NamedColor kNames[] = {
    {"clBlack", clBlack}, {"clMaroon", clMaroon}, {"clGreen", clGreen}, {"clOlive", clOlive},
    {"clNavy", clNavy}, {"clPurple", clPurple}, {"clTeal", clTeal}, {"clGray", clGray},
    {"clSilver", clSilver}, {"clRed", clRed}, {"clLime", clLime}, {"clYellow", clYellow},
    {"clBlue", clBlue}, {"clFuchsia", clFuchsia}, {"clAqua", clAqua}, {"clWhite", clWhite},
    {"clMoneyGreen", clMoneyGreen}, {"clSkyBlue", clSkyBlue}, {"clCream", clCream},
    {"clMedGray", clMedGray}, {"clScrollBar", clScrollBar}, {"clBackground", clBackground},
    {"clActiveCaption", clActiveCaption}, {"clInactiveCaption", clInactiveCaption},
    {"clMenu", clMenu}, {"clWindow", clWindow}, {"clWindowFrame", clWindowFrame},
    {"clMenuText", clMenuText}, {"clWindowText", clWindowText}, {"clCaptionText", clCaptionText},
    {"clActiveBorder", clActiveBorder}, {"clInactiveBorder", clInactiveBorder},
    {"clAppWorkSpace", clAppWorkSpace}, {"clHighlight", clHighlight},
    {"clHighlightText", clHighlightText}, {"clBtnFace", clBtnFace}, {"clBtnShadow", clBtnShadow},
    {"clGrayText", clGrayText}, {"clBtnText", clBtnText},
    {"clInactiveCaptionText", clInactiveCaptionText}, {"clBtnHighlight", clBtnHighlight},
    {"cl3DDkShadow", cl3DDkShadow}, {"cl3DLight", cl3DLight}, {"clInfoText", clInfoText},
    {"clInfoBk", clInfoBk}, {"clNone", clNone}, {"clDefault", clDefault}};

// The classic Windows palette for the system colours.
constexpr uint32_t kSystemRgb[] = {
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000,
    0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xFF9933, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D,
    0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000, 0xE1FFFF};

}  // namespace

TColor StringToColor(const System::AnsiString& text) {
  for (const auto& entry : kNames)
    if (SameText(text, entry.name)) return entry.color;
  return StrToInt(text);
}

uint32_t ColorToRGB(TColor color) {
  // All eight top bits must be set, so clNone (0x1FFFFFFF) and clDefault (0x20000000) are not
  // system colours: the mask below turns them into 0xFFFFFF and 0.
  if ((color & clSystemColor) == clSystemColor) {
    const auto index = static_cast<size_t>(color & 0xFF);
    // clBtnFace has index 15 and gives 0xF0F0F0. The palette ends at index 24, so a higher one
    // gives black: -1 has all its bits set, index 255, and comes out as 0.
    return index < std::size(kSystemRgb) ? kSystemRgb[index] : 0;
  }
  return static_cast<uint32_t>(color) & 0xFFFFFF;
}
