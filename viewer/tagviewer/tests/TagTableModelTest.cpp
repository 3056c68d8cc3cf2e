// The tag table model: stable sorts in both directions, reset, the length ordering, filters
// with their wildcards and case rule, searches, AddRow and readers out of range.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/tagviewer/TsgDFOInfoWrapper.h"

using ORN_gui_impl::TsgDFOInfoWrapper;
using ORN_gui_impl::TsgTagProperty;

namespace {

// One row to add, with the fields in the order AddRow takes them. The length is text as well, so a
// row can carry "FFFFFFFFh" beside plain decimal numbers.
struct Row {
  const char* tag;
  const char* vr;
  const char* length;
  const char* meaning;
  const char* value;
};

// Adds the rows in list order, which becomes the insertion order that ResetSort restores.
// ASSERT_GE needs a void function and leaves only this helper when it fails: the calling test runs
// on with fewer rows.
void AddRows(TsgDFOInfoWrapper& model, const std::vector<Row>& rows) {
  for (const Row& r : rows) ASSERT_GE(model.AddRow(r.tag, r.vr, r.length, r.meaning, r.value), 0);
}

// The row indexes in display order, read through the element column (never sorted here).
std::vector<std::wstring> Column(const TsgDFOInfoWrapper& model, std::wstring (TsgDFOInfoWrapper::*reader)(int32_t) const) {
  // The reader is a pointer to a const member function, so one loop serves the getters of all
  // columns. The index d is a display row: after a sort, the texts come back in sorted order.
  std::vector<std::wstring> texts;
  for (int32_t d = 0; d < model.GetRowCount(); ++d) texts.push_back((model.*reader)(d));
  return texts;
}

using Texts = std::vector<std::wstring>;

}  // namespace

TEST(TagTableModel, ValueSortIsStableInBothDirectionsAndResetRestoresInsertionOrder) {
  TsgDFOInfoWrapper model;
  AddRows(model, {{"(0001,0001)", "CS", "2", "m", "b"},
                  {"(0001,0002)", "CS", "2", "m", "a"},
                  {"(0001,0003)", "CS", "2", "m", "b"},
                  {"(0001,0004)", "CS", "2", "m", "a"}});
  // Equal values stay in insertion order: the two "a" rows come first as 0002, 0004, then the "b"
  // rows as 0001, 0003.
  model.SortByValue(false);
  EXPECT_EQ(Column(model, &TsgDFOInfoWrapper::GetElement), (Texts{L"0002", L"0004", L"0001", L"0003"}));
  // Descending is not the ascending list read backwards, which would give 0003, 0001, 0004, 0002.
  // Only the values change places; within "b" and within "a" the insertion order holds.
  model.SortByValue(true);
  EXPECT_EQ(Column(model, &TsgDFOInfoWrapper::GetElement), (Texts{L"0001", L"0003", L"0002", L"0004"}));
  EXPECT_EQ(Column(model, &TsgDFOInfoWrapper::GetValue), (Texts{L"b", L"b", L"a", L"a"}));
  model.ResetSort();
  EXPECT_EQ(model.SortedColumn(), -1);
  EXPECT_EQ(Column(model, &TsgDFOInfoWrapper::GetElement), (Texts{L"0001", L"0002", L"0003", L"0004"}));
  EXPECT_EQ(Column(model, &TsgDFOInfoWrapper::GetValue), (Texts{L"b", L"a", L"b", L"a"}));
}

TEST(TagTableModel, SortingAnotherColumnPutsTheFirstBackIntoRowOrder) {
  TsgDFOInfoWrapper model;
  AddRows(model, {{"(0003,0001)", "US", "2", "z", "1"}, {"(0001,0002)", "AE", "4", "y", "2"},
                  {"(0002,0003)", "CS", "8", "x", "3"}});
  model.SortByGroup(false);
  EXPECT_EQ(Column(model, &TsgDFOInfoWrapper::GetGroup), (Texts{L"0001", L"0002", L"0003"}));
  // Only one column orders the rows at a time. The x, y, z order brings up the rows added third,
  // second and first, so their groups read 0002, 0001, 0003 and the earlier group order is gone.
  model.SortByMeaning(false);
  EXPECT_EQ(Column(model, &TsgDFOInfoWrapper::GetMeaning), (Texts{L"x", L"y", L"z"}));
  // Rows follow the meaning order; the group column is read through them in row order.
  EXPECT_EQ(Column(model, &TsgDFOInfoWrapper::GetGroup), (Texts{L"0002", L"0001", L"0003"}));
  model.ResetSort();
  EXPECT_EQ(Column(model, &TsgDFOInfoWrapper::GetGroup), (Texts{L"0003", L"0001", L"0002"}));
}

TEST(TagTableModel, LengthOrdersNumericallyAndTextColumnsByCodeUnits) {
  TsgDFOInfoWrapper model;
  AddRows(model, {{"(0001,0001)", "OB", "100", "a", "100"},
                  {"(0001,0002)", "OB", "FFFFFFFFh", "B", "8"},
                  {"(0001,0003)", "OB", "8", "a", "16"},
                  {"(0001,0004)", "OB", "16", "B", "FFFFFFFFh"}});
  // The length column compares numbers, so 8 comes before 16 and 100, and "FFFFFFFFh" sorts after
  // them all.
  model.SortByLength(false);
  EXPECT_EQ(Column(model, &TsgDFOInfoWrapper::GetLength), (Texts{L"8", L"16", L"100", L"FFFFFFFFh"}));
  // The value column holds the same four texts but compares them as text: "100" comes before "16"
  // and "16" before "8", because the first differing character decides.
  model.SortByValue(false);
  EXPECT_EQ(Column(model, &TsgDFOInfoWrapper::GetValue), (Texts{L"100", L"16", L"8", L"FFFFFFFFh"}));
  // No case folding: "B" (0x42) before "a" (0x61); equal texts keep row order.
  model.SortByMeaning(false);
  EXPECT_EQ(Column(model, &TsgDFOInfoWrapper::GetElement), (Texts{L"0002", L"0004", L"0001", L"0003"}));
}

// Each case matches one cell against one pattern. A star at either end is a wildcard, while one
// between them is literal: "***" accepts "a*b" but not "anything". Without stars the whole text
// must match, so "S" does not show "SQ". An empty cell stays visible under "xyz", and an empty
// pattern hides nothing.
TEST(TagProperty, MatchTable) {
  struct Case {
    const wchar_t* text;
    const wchar_t* pattern;
    bool caseSensitive;
    bool visible;
  } cases[] = {
      {L"anything", L"*", true, true},
      {L"anything", L"**", true, true},
      {L"anything", L"***", true, false},
      {L"a*b", L"***", true, true},
      {L"10", L"*0010", true, false},
      {L"10", L"0010*", true, false},
      {L"00010", L"*001*", true, true},
      {L"Patient's Name", L"patient*", false, true},
      {L"Patient's Name", L"patient*", true, false},
      {L"Patient's Name", L"*NAME", false, true},
      {L"SQ", L"SQ", true, true},
      {L"SQ", L"S", true, false},
      {L"", L"xyz", true, true},
      {L"abc", L"", true, true},
      {L"ÄRZTIN", L"ärztin", false, true},
  };
  for (const Case& c : cases) {
    TsgTagProperty cell(0, c.text, false);
    cell.Match(c.pattern, c.caseSensitive);
    // A failure names the text by its length only and narrows the pattern to char, which alters
    // characters outside the char range.
    EXPECT_EQ(cell.IsVisible(), c.visible) << "text " << std::wstring(c.text).size() << " pattern "
                                           << std::string(c.pattern, c.pattern + std::wstring(c.pattern).size());
  }
}

TEST(TagTableModel, FiltersOnTwoColumnsCombineAndClearing) {
  TsgDFOInfoWrapper model;
  AddRows(model, {{"(0008,1110)", "SQ", "FFFFFFFFh", "Referenced Study Sequence", ""},
                  {"(0008,0016)", "UI", "26", "SOP Class UID", "1.2"},
                  {"(0040,A730)", "SQ", "50", "Content Sequence", ""}});
  // A row must pass both filters: row 1 has the group but not the VR, row 2 the VR but not the
  // group, so only row 0 is left.
  model.FilterVR(L"SQ", true);
  model.FilterGroup(L"0008", true);
  EXPECT_TRUE(model.IsRowVisible(0));
  EXPECT_FALSE(model.IsRowVisible(1));
  EXPECT_FALSE(model.IsRowVisible(2));
  // Visibility follows the rows through a sort.
  model.SortByGroup(true);
  EXPECT_FALSE(model.IsRowVisible(0));  // 0040
  EXPECT_TRUE(model.IsRowVisible(1));   // 0008 SQ, first in row order
  EXPECT_FALSE(model.IsRowVisible(2));  // 0008 UI
  model.ClearFilters();
  for (int32_t d = 0; d < 3; ++d) EXPECT_TRUE(model.IsRowVisible(d));
}

TEST(TagTableModel, SearchesFromAStartWithoutWrapping) {
  TsgDFOInfoWrapper model;
  AddRows(model, {{"(0010,0010)", "PN", "8", "Patient's Name", "Doe^John"},
                  {"(0010,0020)", "LO", "4", "Patient ID", "1234"},
                  {"(0020,0010)", "SH", "2", "Study ID", "12"}});
  // A start equal to the row count finds nothing, even for an empty text that matches the first
  // row when the search starts at 0.
  EXPECT_EQ(model.FindInValue(model.GetRowCount(), L"", true, false), -1);
  EXPECT_EQ(model.FindInValue(0, L"", true, false), 0);
  EXPECT_EQ(model.FindInValue(0, L"12", true, false), 1);
  // The only "1234" is in row 1, before the start, and the search does not go back to it.
  EXPECT_EQ(model.FindInValue(2, L"1234", true, false), -1);
  EXPECT_EQ(model.FindInMeaning(0, L"STUDY", false, false), 2);
  EXPECT_EQ(model.FindInMeaning(0, L"STUDY", true, false), -1);
  // Group and element must match in the same row. Row 0 also has element 0010 and row 1 has 0020
  // as its element, but only row 2 has both in the right places.
  EXPECT_EQ(model.FindInTag(0, L"0020", L"0010", true, false), 2);
  EXPECT_EQ(model.FindInTag(0, L"0010", L"0020", true, false), 1);
  // Only the searched column's visibility counts.
  model.FilterValue(L"12*", true);
  // The last argument limits the search to visible cells: the filter hides "Doe^John" in row 0, so
  // the empty text first matches in row 1.
  EXPECT_EQ(model.FindInValue(0, L"", true, true), 1);
  model.FilterGroup(L"0010", true);
  EXPECT_EQ(model.FindInValue(0, L"", true, true), 1);
  // Display rows of a sorted column: descending values.
  model.ClearFilters();
  // Descending order is "Doe^John", "1234", "12", and the searches below answer positions in this
  // order.
  model.SortByValue(true);
  EXPECT_EQ(model.FindInValue(0, L"Doe", true, false), 0);
  EXPECT_EQ(model.FindInGroup(0, L"0020", true, false), 2);
}

TEST(TagTableModel, AddRowTakesGroupAndElementAroundTheCommaOnly) {
  TsgDFOInfoWrapper model;
  // Without a comma the tag is refused: the answer is -1 and no row is added. Otherwise AddRow
  // answers the index of the new row.
  EXPECT_EQ(model.AddRow("(0008-0016)", "UI", "2", "m", "v"), -1);
  EXPECT_EQ(model.GetRowCount(), 0);
  EXPECT_EQ(model.AddRow("(0008,0016)", "UI", "2", "m", "v"), 0);
  EXPECT_EQ(model.GetGroup(0), L"0008");
  EXPECT_EQ(model.GetElement(0), L"0016");
  // A comma near either end of the text: only characters inside the text are read.
  EXPECT_EQ(model.AddRow(",", "UI", "2", "m", "v"), 1);
  EXPECT_EQ(model.GetGroup(1), L"");
  EXPECT_EQ(model.GetElement(1), L"");
  // Short parts are kept as they are, without padding to four digits.
  EXPECT_EQ(model.AddRow("10,2", "UI", "2", "m", "v"), 2);
  EXPECT_EQ(model.GetGroup(2), L"10");
  EXPECT_EQ(model.GetElement(2), L"2");
}

TEST(TagTableModel, ReadersCheckTheRowIndex) {
  TsgDFOInfoWrapper model;
  EXPECT_EQ(model.GetValue(0), L"");
  EXPECT_FALSE(model.IsRowVisible(0));
  AddRows(model, {{"(0008,0016)", "UI", "2", "m", "v"}});
  model.SortByValue(false);
  // With one row, index 1 is the first one past the end. Readers answer an empty text there and
  // visibility answers false, also after a sort.
  for (int32_t row : {-1, 1, 1000}) {
    EXPECT_EQ(model.GetGroup(row), L"");
    EXPECT_EQ(model.GetValue(row), L"");
    EXPECT_EQ(model.GetLength(row), L"");
    EXPECT_FALSE(model.IsRowVisible(row));
  }
  // A negative start counts as 0, so the search still finds row 0.
  EXPECT_EQ(model.FindInValue(-5, L"v", true, false), 0);
}

TEST(TagTableModel, ValuesDecodeWithTheCharacterSet) {
  TsgDFOInfoWrapper model;
  // The empty first value before the backslash stands for the default character set; the second
  // allows the escape sequences used in the name. The set is chosen before the row is added.
  model.SetCharacterSet("\\ISO 2022 IR 87");
  // ESC $ B switches to two-byte characters and ESC ( B back to ASCII, so ";3ED" gives two
  // characters. The "^" and "=" separators stand outside the switched parts and come through
  // unchanged.
  model.AddRow("(0010,0010)", "PN", "60", "Patient's Name",
               "Yamada^Tarou=\x1b$B;3ED\x1b(B^\x1b$BB@O:\x1b(B=\x1b$B$d$^$@\x1b(B^\x1b$B$?$m$&\x1b(B");
  EXPECT_EQ(model.GetValue(0), L"Yamada^Tarou=山田^太郎=やまだ^たろう");
  model.SetCharacterSet("ISO_IR 100");
  // The hex escape ends at "l", which is no hex digit, so the byte is 0xFC, the Latin-1 code of
  // "ü".
  model.AddRow("(0010,0010)", "PN", "6", "Patient's Name", "M\xfcller");
  EXPECT_EQ(model.GetValue(1), L"Müller");
}

TEST(TagTableModel, ClearKeepsTheSortedColumnWithNewRowsInRowOrder) {
  TsgDFOInfoWrapper model;
  AddRows(model, {{"(0001,0001)", "CS", "2", "m", "b"}, {"(0001,0002)", "CS", "2", "m", "a"}});
  model.SortByValue(false);
  model.Clear();
  EXPECT_EQ(model.GetRowCount(), 0);
  AddRows(model, {{"(0002,0001)", "CS", "2", "m", "z"}, {"(0002,0002)", "CS", "2", "m", "y"}});
  // The earlier value sort does not order rows added after Clear: "z" stays before "y" until
  // SortByValue is called again.
  EXPECT_EQ(Column(model, &TsgDFOInfoWrapper::GetValue), (Texts{L"z", L"y"}));
  model.SortByValue(false);
  EXPECT_EQ(Column(model, &TsgDFOInfoWrapper::GetValue), (Texts{L"y", L"z"}));
}
