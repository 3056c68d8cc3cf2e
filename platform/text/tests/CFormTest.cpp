#include "platform/text/CForm.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <new>
#include <thread>

#include <locale.h>
#include <wctype.h>

#include "platform/text/CFormLocales.h"
#include "tests/tools/DesktopLocale.h"

namespace {

using namespace platform;

// Numbers keep the C form under a decimal-comma locale, where the C library's own functions
// follow the desktop (checked first, so that the case shows the fault it guards against).
TEST(CForm, NumbersAreWrittenAndReadWithAPointUnderADecimalCommaLocale) {
  const vistrel_tests::DesktopLocale comma(vistrel_tests::kDecimalCommaLocale);
  ASSERT_TRUE(comma.Installed()) << vistrel_tests::kDecimalCommaLocale << " is missing: run scripts/install-deps.sh";
  char plain[32];
  std::snprintf(plain, sizeof plain, "%.3f", 58.775);
  ASSERT_STREQ(plain, "58,775");
  ASSERT_EQ(std::strtod("-125.3", nullptr), -125);

  const struct {
    std::string text, expected;
  } written[] = {
      {FormatC("%.3f", 58.775), "58.775"},
      {FormatC("%g\\%g", -25.0, 0.5), "-25\\0.5"},
      {FormatC("%.15g", 1.0 / 3.0), "0.333333333333333"},
      {FormatC("%.2e", 12345.0), "1.23e+04"},
      {FormatC("%d items, %.1f mm", 3, 2.25), "3 items, 2.2 mm"},
      {FormatC("%s", std::string(300, 'x').c_str()), std::string(300, 'x')},
  };
  for (const auto& c : written) EXPECT_EQ(c.text, c.expected);

  char* end = nullptr;
  const char* text = " -125.3\\40.5";
  EXPECT_EQ(ReadC(text, &end), -125.3);
  EXPECT_EQ(*end, '\\');
  EXPECT_EQ(ReadC(end + 1), 40.5);
  EXPECT_EQ(ReadC("x", &end), 0);

  const struct {
    const char* text;
    bool read;
    double value;
  } whole[] = {
      {"40.5", true, 40.5},  {" -1.25e2 ", true, -125}, {"+7", true, 7},     {"40,5", false, 0},
      {"", false, 0},        {"  ", false, 0},           {"1.5x", false, 0}, {"1e999", false, 0},
  };
  for (const auto& c : whole) {
    double value = -1;
    EXPECT_EQ(ReadWholeC(c.text, value), c.read) << c.text;
    EXPECT_EQ(value, c.read ? c.value : -1) << c.text;
  }
}

// The system's texts are English: the C library's error texts follow the desktop's language.
TEST(CForm, ErrorTextsStayEnglishUnderAnotherLanguage) {
  const vistrel_tests::DesktopLocale german(vistrel_tests::kDecimalCommaLocale);
  ASSERT_TRUE(german.Installed());
  ASSERT_STRNE(std::strerror(EACCES), "Permission denied");
  EXPECT_EQ(ErrorTextC(EACCES), "Permission denied");
  EXPECT_EQ(ErrorTextC(ENOSPC), "No space left on device");
}

// The C form holds on every thread, and a thread's own locale is left as it was.
TEST(CForm, EveryThreadWritesTheCFormAndKeepsItsLocale) {
  const vistrel_tests::DesktopLocale comma(vistrel_tests::kDecimalCommaLocale);
  ASSERT_TRUE(comma.Installed());
  std::string there, after;
  std::thread([&] {
    there = FormatC("%.1f", 2.5);
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 2.5);
    after = text;
  }).join();
  EXPECT_EQ(there, "2.5");
  EXPECT_EQ(after, "2,5");
}

// Under Turkish letters the C library maps 'i' to U+0130 and leaves "INI" and "ini" unequal;
// the program's keys compare by ASCII case, and free texts take Unicode's own mapping.
TEST(CForm, LettersCompareByAsciiCaseUnderTurkish) {
  const vistrel_tests::DesktopLocale turkish(vistrel_tests::kTurkishLocale);
  ASSERT_TRUE(turkish.Installed()) << vistrel_tests::kTurkishLocale << " is missing: run scripts/install-deps.sh";
  ASSERT_EQ(std::towupper(L'i'), wint_t(0x130));

  EXPECT_TRUE(SameAsciiText(std::string_view("FileInfo.INI"), std::string_view("fileinfo.ini")));
  EXPECT_TRUE(SameAsciiText(std::wstring_view(L"StringFileInfo"), std::wstring_view(L"STRINGFILEINFO")));
  EXPECT_FALSE(SameAsciiText(std::string_view("ini"), std::string_view("in")));
  EXPECT_FALSE(SameAsciiText(std::wstring_view(L"\u0130NI"), std::wstring_view(L"ini")));
  EXPECT_EQ(AsciiUppercase(std::string("dicomdir")), "DICOMDIR");
  EXPECT_EQ(AsciiLowercase(std::wstring(L"IMAGE")), L"image");
  EXPECT_EQ(AsciiUpper(char(0xE9)), char(0xE9));  // a byte of another character stays

  EXPECT_EQ(CompareAsciiText("Image", "IMAGE"), 0);
  EXPECT_LT(CompareAsciiText("abc", "ABD"), 0);
  EXPECT_GT(CompareAsciiText("b", "A"), 0);
  EXPECT_LT(CompareAsciiText("ab", "AB_"), 0);
  EXPECT_GT(CompareAsciiText("\xC3\xA9", "z"), 0);  // bytes above 127 after the letters

  EXPECT_EQ(UnicodeUpper(L'i'), L'I');
  EXPECT_EQ(UnicodeLower(L'I'), L'i');
  EXPECT_EQ(UnicodeUpper(L'\u00E4'), L'\u00C4');
  EXPECT_EQ(UnicodeLower(L'\u0130'), L'i');
}

}  // namespace

namespace {

locale_t NoLocale(int, const char*, locale_t) {
  errno = ENOMEM;
  return static_cast<locale_t>(0);
}
locale_t NoUnicodeLocale(int categories, const char* name, locale_t base) {
  if (std::strcmp(name, "C.UTF-8") == 0) {
    errno = ENOENT;
    return static_cast<locale_t>(0);
  }
  return ::newlocale(categories, name, base);
}

// The locales the C form works in, where the C library cannot make them: never the global
// locale (the desktop's form), whose handle the *_l functions do not take.
TEST(CForm, ALocaleThatCannotBeMadeIsNeverTheGlobalOne) {
  EXPECT_THROW(platform::MakeCLocale(NoLocale), std::bad_alloc);

  const locale_t c = platform::MakeCLocale(::newlocale);
  ASSERT_NE(c, static_cast<locale_t>(0));
  ASSERT_NE(c, LC_GLOBAL_LOCALE);
  // Without C.UTF-8 the case mapping is the C locale's.
  const locale_t u = platform::MakeUnicodeLocale(NoUnicodeLocale, c);
  EXPECT_EQ(u, c);
  EXPECT_EQ(::towupper_l(L'i', u), static_cast<wint_t>(L'I'));
  EXPECT_EQ(::strtod_l("2.5", nullptr, u), 2.5);
  ::freelocale(c);
}

}  // namespace
