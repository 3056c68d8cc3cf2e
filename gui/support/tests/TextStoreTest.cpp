// Text values (integer and boolean read-outs, formats) and the localised text store over
// resource modules written for the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "gui/support/ORNValue.h"
#include "gui/support/PropertiesBag.h"
#include "platform/resources/tools/ResourceWriter.h"
#include "platform/vcl/Graphics.h"

namespace app {
namespace {

using Value = TsgORNValue<std::wstring>;

// The flag marks unreadable characters, not every odd text: 4x2 gives 4 with the flag, and a
// leading space sets it although 5 is read. 1-2 stops at the inner minus and gives 1 without the
// flag, and a number too large is held at INT32_MAX, also without it.
TEST(ORNValueTest, ToIntegerAndItsFlag) {
  struct Case {
    const wchar_t* text;
    int32_t value;
    bool flag;
  } cases[] = {{L"42", 42, false}, {L"4x2", 4, true}, {L"-7", -7, false}, {L"1-2", 1, false},
               {L"abc", 0, true},  {L" 5", 5, true}, {L"99999999999", INT32_MAX, false}};
  for (const auto& c : cases) {
    // A new value for each case keeps the flag of one text from reaching the next.
    Value v(c.text);
    EXPECT_EQ(v.ToInteger(), c.value) << c.text;
    EXPECT_EQ(v.PopErrorFlag(), c.flag) << c.text;
  }
  // Empty text reads as 0 without the flag, so neither the result nor the flag tells it apart from
  // the text 0.
  Value empty(L"");
  EXPECT_EQ(empty.ToInteger(), 0);
  EXPECT_FALSE(empty.PopErrorFlag());
  EXPECT_EQ(empty.GetType(), 3);
}

// The false words decide the result: the listed spellings and the empty text give false, and other
// text gives true, even 0 and yES. The XML parser's child getter differs here, since it reads 0 as
// false.
TEST(ORNValueTest, ToBooleanAcceptsExactlyTheListedWords) {
  for (const wchar_t* t : {L"Yes", L"YES", L"yes", L"True", L"TRUE", L"true", L"On", L"ON", L"on", L"0", L"yES",
                           L"oN", L"maybe"})
    EXPECT_TRUE(Value(t).ToBoolean()) << t;
  for (const wchar_t* t : {L"No", L"NO", L"no", L"False", L"FALSE", L"false", L"Off", L"OFF", L"off", L""})
    EXPECT_FALSE(Value(t).ToBoolean()) << t;
}

// Draw puts the value's text on the canvas as DrawTextW would, with the given rectangle and
// flags; DT_CALCRECT measures instead of drawing.
TEST(ORNValueTest, DrawDrawsTheTextInTheRectangle) {
  TBitmap bitmap;
  bitmap.SetSize(120, 24);
  TCanvas& canvas = *bitmap.Canvas();
  // The white ground is what inkIn compares with later; a pixel of another colour counts as ink.
  canvas.Brush.Color = clWhite;
  canvas.FillRect(Rect(0, 0, 120, 24));
  canvas.Font.Color = clBlack;
  Value value(L"Value");

  TRect measured = Rect(0, 0, 0, 0);
  value.Draw(&canvas, &measured, DT_CALCRECT | DT_SINGLELINE);
  TRect expected = Rect(0, 0, 0, 0);
  // The same text measured directly gives the reference size, so the test holds whatever font the
  // canvas uses.
  DrawText(canvas, L"Value", expected, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(measured.Width(), expected.Width());
  EXPECT_EQ(measured.Height(), expected.Height());
  EXPECT_GT(measured.Width(), 0);

  // Counts the pixels that are not white in the columns from left up to, but not including, right,
  // over the full height of the bitmap.
  auto inkIn = [&](int left, int right) {
    int ink = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = left; x < right; ++x) ink += canvas.Pixel(x, y) != clWhite;
    return ink;
  };
  EXPECT_EQ(inkIn(0, 120), 0) << "measuring draws nothing";
  // The rectangle is the right half of the bitmap, so counting ink on either side of column 60
  // shows that the text was placed by the rectangle and not at the origin.
  TRect right = Rect(60, 0, 120, 24);
  value.Draw(&canvas, &right, DT_SINGLELINE | DT_VCENTER);
  EXPECT_EQ(inkIn(0, 60), 0) << "nothing outside the rectangle";
  EXPECT_GT(inkIn(60, 120), 0) << "the text is drawn in it";
  value.Draw(nullptr, &right, DT_SINGLELINE);  // no device context: nothing to draw on
}

// A refused value leaves the old one in place: after 1 and 37 the radix is still 10. For the
// precision 349 is the largest value accepted, and a negative one such as -5 passes.
TEST(ORNValueTest, FormatSettersRefuseOutOfRange) {
  TsgORNFormat<std::wstring> f;
  EXPECT_FALSE(f.SetRadix(1));
  EXPECT_FALSE(f.SetRadix(37));
  EXPECT_EQ(f.GetRadix(), 10);
  EXPECT_FALSE(f.SetPrecision(350));
  EXPECT_TRUE(f.SetPrecision(349));
  EXPECT_TRUE(f.SetPrecision(-5));
  EXPECT_FALSE(f.SetMode(3));
  EXPECT_EQ(f.GetDecimalSeparator(), L'.');

  Value v(L"1");
  TsgORNFormat<std::wstring> source;
  source.SetRadix(16);
  source.SetDecimalSeparator(L',');
  // The second argument is a mask of the fields to copy. With 0 nothing is copied, the radix stays
  // 10, and the call still counts as a success.
  EXPECT_TRUE(v.ApplyFormat(source, 0));
  EXPECT_EQ(v.GetFormat().GetRadix(), 10);
  // With these two bits set, both the radix and the decimal separator come over from the source.
  EXPECT_TRUE(v.ApplyFormat(source, 0x8000 | 0x10000));
  EXPECT_EQ(v.GetFormat().GetRadix(), 16);
  EXPECT_EQ(v.GetFormat().GetDecimalSeparator(), L',');
}

std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> bytes) { return bytes; }

// The first module holds six texts of type XML, five by name and one by number, and one of type
// ORN_TEXT. The second holds a single XML text under a name the first one also has, so loading
// both shows which of them wins.
class TextStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("textstore_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir_);
    platform::ResourceWriter first;
    first.Add(L"XML", L"GUI_STRINGS", platform::ResourceWriter::Utf16Text(L"<a>first</a>"));
    first.Add(L"XML", uint16_t{101}, platform::ResourceWriter::Utf16Text(L"numbered"));
    first.Add(L"XML", L"NOMARK", Bytes({'h', 0, 'i', 0, 0, 0}));
    // The zero unit in the middle has data after it, which shows that the text ends at the first
    // one and not at the end of the resource.
    first.Add(L"XML", L"MIDNUL", Bytes({0xFF, 0xFE, 'a', 0, 0, 0, 'b', 0, 0, 0}));
    first.Add(L"XML", L"NONUL", Bytes({0xFF, 0xFE, 'x', 0, 'y', 0}));
    // Read as UTF-16LE, the eight bytes make four units: EF BB is 0xBBEF, BF with G is 0x47BF, C3
    // BC is 0xBCC3, and t with the zero byte is t.
    first.Add(L"XML", L"UTF8", Bytes({0xEF, 0xBB, 0xBF, 'G', 0xC3, 0xBC, 't', 0}));
    first.Add(L"ORN_TEXT", L"ABOUT", platform::ResourceWriter::Utf16Text(L"about"));
    ASSERT_TRUE(first.Save((dir_ / "first.dll").string()));
    platform::ResourceWriter second;
    second.Add(L"XML", L"GUI_STRINGS", platform::ResourceWriter::Utf16Text(L"<b>second</b>"));
    ASSERT_TRUE(second.Save((dir_ / "second.dll").string()));
    first_ = platform::LoadResourceModule((dir_ / "first.dll").string());
    second_ = platform::LoadResourceModule((dir_ / "second.dll").string());
    ASSERT_TRUE(first_ && second_);
  }
  void TearDown() override {
    // The modules are released before the folder with their files is removed.
    platform::FreeResourceModule(first_);
    platform::FreeResourceModule(second_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
  // GoogleTest calls TearDown even after an ASSERT in SetUp has failed, so the handles must have a
  // defined value from the start.
  HMODULE first_ = nullptr;
  HMODULE second_ = nullptr;
};

TEST_F(TextStoreTest, LaterModuleWinsAndNamesCountOnce) {
  TsgPropertiesBag<wchar_t> store;
  EXPECT_EQ(store.LoadModuleStrings(first_, L"XML", -1), 6);
  // The result is the number of texts now in the store, not the number added: the second module's
  // one text replaces an entry, so the count stays 6.
  EXPECT_EQ(store.LoadModuleStrings(second_, L"XML", -1), 6);
  EXPECT_EQ(store.GetString(L"GUI_STRINGS"), L"<b>second</b>");
  EXPECT_FALSE(store.PopErrorFlag());
  EXPECT_EQ(store.ResourceType(), L"XML");

  // LoadStrings starts over; an empty type enumerates nothing.
  EXPECT_EQ(store.LoadStrings(first_, L"ORN_TEXT", -1), 1);
  EXPECT_EQ(store.GetString(L"ABOUT"), L"about");
  EXPECT_EQ(store.LoadStrings(first_, L"", -1), 0);
}

TEST_F(TextStoreTest, TextsAreCutAtMarkNulAndEndOfData) {
  TsgPropertiesBag<wchar_t> store;
  store.LoadModuleStrings(first_, L"XML", -1);
  EXPECT_EQ(store.GetString(L"GUI_STRINGS"), L"<a>first</a>");  // mark dropped
  // Without a mark the first unit belongs to the text and is kept.
  EXPECT_EQ(store.GetString(L"NOMARK"), L"hi");
  EXPECT_EQ(store.GetString(L"MIDNUL"), L"a");
  EXPECT_EQ(store.GetString(L"NONUL"), L"xy");  // ends with the data, no read past it
  // UTF-8 bytes are read as UTF-16LE too: the texts are UTF-16 whatever they start with.
  EXPECT_EQ(store.GetString(L"UTF8"), L"\uBBEF\u47BF\uBCC3t");
}

TEST_F(TextStoreTest, NumbersAndNames) {
  TsgPropertiesBag<wchar_t> store;
  store.LoadModuleStrings(first_, L"XML", -1);
  EXPECT_EQ(store.GetStringAt(101), L"numbered");
  // A text stored under a number can also be found by its decimal digits as a name.
  EXPECT_EQ(store.GetString(L"101"), L"numbered");

  EXPECT_EQ(store.GetString(L"gui_strings"), L"");  // names match with their letter case
  EXPECT_TRUE(store.PopErrorFlag());
  // Popping the flag does not remove the message, so the two are read separately. The message also
  // tells a miss by name from a miss by number.
  EXPECT_EQ(store.PopMessage(), L"UNICODE->String[name]: String not found!");
  EXPECT_EQ(store.GetStringAt(5), L"");
  EXPECT_EQ(store.PopMessage(), L"UNICODE->String[index]: String not found!");

  // A hit after a miss leaves the guard clear.
  store.GetString(L"missing");
  EXPECT_EQ(store.GetString(L"NOMARK"), L"hi");
  EXPECT_FALSE(store.PopErrorFlag());
  EXPECT_EQ(store.PopMessage(), L"");

  store.Clear();
  EXPECT_EQ(store.GetCount(), 0);
  EXPECT_EQ(store.GetString(L"NOMARK"), L"");
  EXPECT_EQ(store.PopMessage(), L"UNICODE->String[name]: String not found!");
}

TEST_F(TextStoreTest, DirectReadsStoreNothing) {
  TsgPropertiesBag<wchar_t> store;
  // The second module puts one text into the store, so a count that is still 1 after the reads
  // below shows they added nothing.
  store.LoadModuleStrings(second_, L"XML", -1);
  EXPECT_EQ(store.ReadString(first_, L"ORN_TEXT", L"ABOUT", -1), L"about");
  EXPECT_EQ(store.GetCount(), 1);
  // A direct read stores no text but does change the resource type that the store reports.
  EXPECT_EQ(store.ResourceType(), L"ORN_TEXT");
  EXPECT_EQ(store.ReadStringAt(first_, L"XML", 101, -1), L"numbered");

  EXPECT_EQ(store.ReadStringAt(first_, L"XML", 7, -1), L"");
  // A failed read by number carries the same (name) prefix as one by name, so the prefix does not
  // tell which method failed.
  EXPECT_EQ(store.PopMessage().rfind(L"UNICODE->AddString (name): ", 0), 0u);
  EXPECT_EQ(store.ReadString(first_, L"XML", L"NOTHERE", -1), L"");
  EXPECT_EQ(store.PopMessage(), L"UNICODE->AddString (name): The specified resource name cannot be found in the image file.\r\n");
}

TEST(StringTableTest, QueryInterface) {
  TsgPropertiesBag<wchar_t> store;
  void* out = nullptr;
  EXPECT_EQ(store.QueryInterface(IID_STRINGS, nullptr), platform::com::hr::Fail);
  EXPECT_EQ(store.QueryInterface(platform::com::IID_IUnknown, &out), platform::com::hr::NoInterface);
  EXPECT_EQ(store.QueryInterface(IID_ORN_STRINGS, &out), platform::com::hr::Ok);
  // The result must point to the base subobject of the interface asked for, because the caller
  // casts the void* straight back to that type. The bases can lie at different addresses, hence
  // the separate cast for each.
  EXPECT_EQ(out, static_cast<iSTRINGS*>(&store));
  EXPECT_EQ(store.QueryInterface(IID_ERROR_GUARD, &out), platform::com::hr::Ok);
  EXPECT_EQ(out, static_cast<TErrorGuard*>(&store));
}

}  // namespace
}  // namespace app
