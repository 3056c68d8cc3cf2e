// The tag grid on real widgets (offscreen): the walk of meta group, data set, nested items
// and encapsulated fragments into rows, the placeholder row, header sorting, search, copy to
// the clipboard, fitting and the settings of the GUI pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/dataset/TanDDEItemValue.h"
#include "dicom/elements/dataset/TanEPDValue.h"
#include "dicom/elements/element/ElementClasses.h"
#include "platform/vcl/tests/ClipboardText.h"
#include "viewer/tagviewer/SortBitmaps.h"
#include "viewer/tagviewer/TfrmDicomGrid.h"
#include "gui/startup/tests/PagesRecord.h"

namespace {

using ORN_dicom::iDDE;
using W = ORN_gui_impl::TsgDFOInfoWrapper;
namespace dde = ORN_dicom::dde;
namespace vr = ORN_dicom::vr;
constexpr uint32_t kUndefined = 0xFFFFFFFF;

// Bytes of explicit VR little-endian elements.
struct Writer {
  std::string bytes;
  void U16(uint16_t v) { bytes.append(reinterpret_cast<const char*>(&v), 2); }
  void U32(uint32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); }
  void Tag(uint32_t tag) {
    U16(uint16_t(tag >> 16));
    U16(uint16_t(tag));
  }
  void Element(uint32_t tag, const char* vrText, const std::string& value) {
    Tag(tag);
    bytes.append(vrText, 2);
    const bool longForm = !std::strcmp(vrText, "OB") || !std::strcmp(vrText, "OW") || !std::strcmp(vrText, "SQ") ||
                          !std::strcmp(vrText, "UN") || !std::strcmp(vrText, "UT");
    if (longForm) {
      U16(0);
      U32(uint32_t(value.size()));
    } else {
      U16(uint16_t(value.size()));
    }
    bytes += value;
  }
  void Item(uint32_t tag, const std::string& value) {
    Tag(tag);
    U32(uint32_t(value.size()));
    bytes += value;
  }
};

std::string FileBytes(const std::string& dataSet, const std::string& metaBefore = "") {
  Writer meta;
  meta.bytes = metaBefore;
  meta.Element(tag::TransferSyntaxUID, "UI", std::string("1.2.840.10008.1.2.1", 19) + '\0');
  Writer head;
  head.Element(tag::FileMetaInformationGroupLength, "UL", std::string("\0\0\0\0", 4));
  std::string file(128, '\0');
  file += "DICM";
  const uint32_t groupLength = uint32_t(meta.bytes.size());
  std::memcpy(&head.bytes[8], &groupLength, 4);
  return file + head.bytes + meta.bytes + dataSet;
}

// Two frames in an offset table of `entries` (0, 20, ...): frame 0 in two fragments of 4
// bytes, frame 1 in one of 4 bytes.
std::string EncapsulatedDataSet(int entries) {
  Writer w;
  w.Element(tag::Modality, "CS", "OT");
  w.Element(tag::NumberOfFrames, "IS", "2 ");
  std::string table;
  const uint32_t offsets[3] = {0, 24, 36};
  for (int i = 0; i < entries; ++i) table.append(reinterpret_cast<const char*>(&offsets[i]), 4);
  Writer pixels;
  pixels.Item(tag::Item, table);
  pixels.Item(tag::Item, "AAAA");
  pixels.Item(tag::Item, "BBBB");
  pixels.Item(tag::Item, "CCCC");
  pixels.Item(tag::SequenceDelimitationItem, "");
  w.Tag(tag::PixelData);
  w.bytes += "OB";
  w.U16(0);
  w.U32(kUndefined);
  w.bytes += pixels.bytes;
  return w.bytes;
}

iDDE* Text(uint32_t tag, const std::string& text) {
  return new dde::ShortText(uint16_t(tag >> 16), uint16_t(tag), vr::LO, text.data(), uint32_t(text.size()));
}

std::vector<std::wstring> RowTexts(TfrmDicomGrid& grid, int col) {
  std::vector<std::wstring> texts;
  for (int r = grid.gInfo->FixedRows(); r < grid.gInfo->RowCount(); ++r) texts.push_back(grid.gInfo->Cells(col, r));
  return texts;
}

using Texts = std::vector<std::wstring>;

// A click on the header row at x inside grid column col.
void ClickHeader(TfrmDicomGrid& grid, int col, int dx) {
  const TRect cell = grid.gInfo->CellRect(col, 0);
  grid.gInfoMouseDown(grid.gInfo, mbLeft, 0, cell.Left + dx, cell.Top + 3);
}

struct Grid : ::testing::Test {
  TfrmDicomGrid grid{nullptr};
  ORN_dicom::TanDicomFileObject file;
  void SetUp() override { grid.SetBounds(0, 0, 900, 400); }
  void Read(const std::string& dataSet, const std::string& metaBefore = "") {
    const std::string bytes = FileBytes(dataSet, metaBefore);
    ASSERT_EQ(file.ReadFromMemory(bytes.data(), uint32_t(bytes.size()), false), "");
  }
};

// Selects the cells from (left, top) to (right, bottom) as the user does: the first cell, then
// Shift with the arrow keys.
void SelectCells(TStringGrid* grid, int left, int top, int right, int bottom) {
  grid->FocusCell(left, top);
  auto press = [grid](int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::ShiftModifier);
    QApplication::sendEvent(grid->Widget(), &event);
  };
  for (int col = left; col < right; ++col) press(Qt::Key_Right);
  for (int row = top; row < bottom; ++row) press(Qt::Key_Down);
}

}  // namespace

TEST_F(Grid, EmptyObjectShowsTheHeaderAndOneEmptyRow) {
  EXPECT_TRUE(grid.ShowFileObject(file));
  EXPECT_EQ(grid.gInfo->RowCount(), 2);
  EXPECT_EQ(grid.gInfo->Cells(1, 0), L"VR");
  EXPECT_EQ(grid.gInfo->Cells(4, 0), L"Length");
  for (int c = 0; c < 5; ++c) EXPECT_EQ(grid.gInfo->Cells(c, 1), L"");
  // Filling twice keeps the header a header and the placeholder the only data row.
  grid.Refill();
  EXPECT_EQ(grid.gInfo->RowCount(), 2);
  EXPECT_EQ(grid.gInfo->Cells(1, 0), L"VR");
}

// A row's value is the element's own text: a byte value (OB, UN) shows its first 70 bytes as
// text, whatever they are, never a list of hexadecimal bytes.
TEST_F(Grid, ByteValuesShowAsTheirText) {
  struct Case {
    uint32_t tag;
    const char* vr;
    std::string value;
    std::wstring begins;  // what the text starts with
  };
  const Case cases[] = {
      {0x00091001, "OB", "ABC ", L"ABC"},
      {0x00091003, "UN", std::string("\x41\x10", 2), L"A"},
      {0x00091004, "OB", std::string(100, 'Z'), std::wstring(70, L'Z')},
      {0x00091007, "OB", std::string("AB\x02", 3), L"AB"},
  };
  Writer meta;
  meta.Element(tag::FileMetaInformationVersion, "OB", std::string("\x00\x01", 2));
  Writer w;
  for (const Case& c : cases) w.Element(c.tag, c.vr, c.value);
  Read(w.bytes, meta.bytes);
  grid.ShowFileObject(file);
  const Texts tags = RowTexts(grid, 0), values = RowTexts(grid, 3);
  auto valueOf = [&](const std::wstring& tag) {
    const auto at = std::find(tags.begin(), tags.end(), tag);
    return at == tags.end() ? std::wstring(L"<no row>") : values[size_t(at - tags.begin())];
  };
  EXPECT_EQ(valueOf(L"0002 : 0001").find(L"00\\01"), std::wstring::npos) << "no byte list";
  for (const Case& c : cases) {
    wchar_t tag[16];
    std::swprintf(tag, 16, L"%04X : %04X", c.tag >> 16, c.tag & 0xFFFF);
    const std::wstring shown = valueOf(tag);
    EXPECT_EQ(shown.rfind(c.begins, 0), 0u) << std::hex << c.tag;
    EXPECT_LE(shown.size(), 70u) << std::hex << c.tag;
    EXPECT_EQ(shown.find(L"\\"), std::wstring::npos) << std::hex << c.tag;
  }
}

// Only SQ elements and items are walked into: an UN of undefined length, which the reader
// keeps as a sequence of items, is one row.
TEST_F(Grid, AnUnknownElementReadAsASequenceIsOneRow) {
  Writer item;  // implicit VR inside an UN's items
  item.Tag(tag::ReferencedSOPInstanceUID);
  item.U32(4);
  item.bytes += "1.2";
  item.bytes += '\0';
  Writer w;
  w.Tag(0x00091010);
  w.bytes += "UN";
  w.U16(0);
  w.U32(0xFFFFFFFF);
  w.Item(0xFFFEE000, item.bytes);
  w.Item(0xFFFEE0DD, "");
  w.Element(tag::PatientName, "PN", "Doe^John");
  Read(w.bytes);
  grid.ShowFileObject(file);
  const Texts tags = RowTexts(grid, 0);
  EXPECT_NE(std::find(tags.begin(), tags.end(), L"0009 : 1010"), tags.end());
  EXPECT_EQ(std::find(tags.begin(), tags.end(), L"0008 : 1155"), tags.end()) << "the UN's item was walked into";
  EXPECT_EQ(std::find(tags.begin(), tags.end(), L"FFFE : E000"), tags.end()) << "the UN's item was walked into";
  EXPECT_NE(std::find(tags.begin(), tags.end(), L"0010 : 0010"), tags.end());
}

TEST_F(Grid, SequenceItemsAndDelimiterInWalkOrder) {
  auto* sq = new dde::LongSequence(0x0008, 0x1115, vr::SQ, kUndefined);
  file.FDataSet.Insert(Text(tag::PatientName, "Doe^John"));
  file.FDataSet.Insert(sq);
  for (const char* uid : {"1.1", "2.2"}) {
    auto* item = new dde::ImplicitItem(0xFFFE, 0xE000, vr::no);
    sq->GetSequence()->Append(item);
    item->GetItem()->Insert(Text(tag::ReferencedSOPClassUID, uid));
    item->GetItem()->Insert(Text(tag::ReferencedSOPInstanceUID, std::string(uid) + ".9"));
  }
  sq->GetSequence()->Append(new dde::ImplicitDelimiter(0xFFFE, 0xE0DD, vr::no));
  grid.ShowFileObject(file);
  EXPECT_EQ(RowTexts(grid, 0), (Texts{L"0008 : 1115", L"FFFE : E000", L"0008 : 1150", L"0008 : 1155", L"FFFE : E000",
                                      L"0008 : 1150", L"0008 : 1155", L"FFFE : E0DD", L"0010 : 0010"}));
  EXPECT_EQ(RowTexts(grid, 3)[3], L"1.1.9");
  EXPECT_EQ(RowTexts(grid, 1)[0], L"SQ");
  EXPECT_EQ(RowTexts(grid, 4)[0], L"FFFFFFFFh");
  EXPECT_EQ(RowTexts(grid, 2)[2], L"Referenced SOP Class UID");
}

TEST_F(Grid, NestingDeeperThanTheBoundIsShownByItsOwnRowsOnly) {
  // 200 levels of sequence and item, built in memory (a reader refuses such data).
  auto* top = new dde::LongSequence(0x0040, 0xA730, vr::SQ, kUndefined);
  file.FDataSet.Insert(top);
  ORN_dicom::TanDDESet<iDDE>* set = top->GetSequence();
  for (int level = 0; level < 100; ++level) {
    auto* item = new dde::ImplicitItem(0xFFFE, 0xE000, vr::no);
    set->Append(item);
    auto* sq = new dde::LongSequence(0x0040, 0xA730, vr::SQ, kUndefined);
    item->GetItem()->Insert(sq);
    set = sq->GetSequence();
  }
  grid.ShowFileObject(file);
  EXPECT_EQ(grid.GetTable().GetRowCount(), TfrmDicomGrid::kMaxWalkDepth + 1);
}

TEST_F(Grid, EncapsulatedFramesAndFragmentsLeaveTheOffsetTableAsItWas) {
  Read(EncapsulatedDataSet(2));
  auto* pixels = file.FDataSet.Find(tag::PixelData)->ValueAs<ORN_dicom::TanEPDValue>();
  ASSERT_NE(pixels, nullptr);
  const uint32_t tableLength = pixels->At(0)->GetLength();
  grid.ShowFileObject(file);
  const Texts values = RowTexts(grid, 3);
  const Texts tags = RowTexts(grid, 0);
  ASSERT_EQ(values.size(), 10u);  // two meta rows, two data-set rows, pixel data and its six
  EXPECT_EQ(tags[4], L"7FE0 : 0010");
  EXPECT_EQ(values[5], L"Basic Offset Table with Item Value ");
  EXPECT_EQ(values[6], L"Fragment : 0 - Frame : 0 - Offset : 0");
  EXPECT_EQ(values[7], L"Fragment : 1");
  EXPECT_EQ(values[8], L"Fragment : 0 - Frame : 1 - Offset : 24");
  EXPECT_EQ(tags[8], L"FFFE : E000");
  EXPECT_EQ(RowTexts(grid, 2)[9], L"Sequence Delimitation Item");
  EXPECT_EQ(pixels->At(0)->GetLength(), tableLength);
  EXPECT_EQ(pixels->FFrames.Count(), 2u);
}

TEST_F(Grid, AnOffsetTableNamingAFrameWithoutDataShowsNoFragmentForItAndChangesNothing) {
  Read(EncapsulatedDataSet(3));
  auto* pixels = file.FDataSet.Find(tag::PixelData)->ValueAs<ORN_dicom::TanEPDValue>();
  ASSERT_NE(pixels, nullptr);
  const uint32_t count = pixels->Count();
  const uint32_t frames = pixels->FFrames.Count();
  grid.ShowFileObject(file);
  grid.ShowFileObject(file);
  EXPECT_EQ(pixels->Count(), count);
  EXPECT_EQ(pixels->FFrames.Count(), frames);
  EXPECT_EQ(pixels->At(0)->GetLength(), 12u);
  const Texts values = RowTexts(grid, 3);
  EXPECT_EQ(std::count_if(values.begin(), values.end(), [](const std::wstring& v) { return v.find(L"Frame : 2") != std::wstring::npos; }), 0);
}

TEST_F(Grid, WithoutAnOffsetTableOneFrameHoldsEveryFragment) {
  Read(EncapsulatedDataSet(0));
  grid.ShowFileObject(file);
  const Texts values = RowTexts(grid, 3);
  EXPECT_EQ(values[5], L"Basic Offset Table is not presented");
  EXPECT_EQ(values[6], L"Fragment : 0 - Frame : 0");
  EXPECT_EQ(values[7], L"Fragment : 1");
  EXPECT_EQ(values[8], L"Fragment : 2");
}

struct Sorted : Grid {
  void SetUp() override {
    Grid::SetUp();
    auto& table = grid.GetTable();
    table.AddRow("(0010,0010)", "PN", "100", "Patient's Name", "b");
    table.AddRow("(0008,0020)", "DA", "8", "Study Date", "a");
    table.AddRow("(0020,0010)", "SH", "FFFFFFFFh", "Study ID", "c");
    table.AddRow("(0008,0016)", "UI", "16", "SOP Class UID", "a");
    grid.Refill();
  }
};

TEST_F(Sorted, LengthHeaderCyclesDescendingAscendingAndFileOrder) {
  ClickHeader(grid, 4, 30);
  EXPECT_EQ(grid.SortState(W::cLength), 1);
  EXPECT_EQ(RowTexts(grid, 4), (Texts{L"FFFFFFFFh", L"100", L"16", L"8"}));
  ClickHeader(grid, 4, 30);
  EXPECT_EQ(RowTexts(grid, 4), (Texts{L"8", L"16", L"100", L"FFFFFFFFh"}));
  ClickHeader(grid, 4, 30);
  EXPECT_EQ(grid.SortState(W::cLength), 0);
  EXPECT_EQ(RowTexts(grid, 4), (Texts{L"100", L"8", L"FFFFFFFFh", L"16"}));
  ClickHeader(grid, 4, 30);
  ClickHeader(grid, 1, 30);
  EXPECT_EQ(grid.SortState(W::cLength), 0);
  EXPECT_EQ(grid.SortState(W::cVR), 1);
  EXPECT_EQ(RowTexts(grid, 1), (Texts{L"UI", L"SH", L"PN", L"DA"}));
}

// Left of left + w / 2 - 1 the tag header sorts by group; from that pixel on by element.
TEST_F(Sorted, TagHeaderSortsByGroupLeftOfTheLastPixelOfTheLeftHalf) {
  const TRect cell = grid.gInfo->CellRect(0, 0);
  const int half = (cell.Right - cell.Left) / 2;
  ClickHeader(grid, 0, half - 2);
  EXPECT_EQ(grid.SortState(W::cGroup), 1);
  EXPECT_EQ(grid.SortState(W::cElement), 0);
  EXPECT_EQ(RowTexts(grid, 0), (Texts{L"0020 : 0010", L"0010 : 0010", L"0008 : 0020", L"0008 : 0016"}));
  ClickHeader(grid, 0, half - 1);
  EXPECT_EQ(grid.SortState(W::cGroup), 0);
  EXPECT_EQ(grid.SortState(W::cElement), 1);
  EXPECT_EQ(RowTexts(grid, 0), (Texts{L"0008 : 0020", L"0008 : 0016", L"0010 : 0010", L"0020 : 0010"}));
  // A data-row click sorts nothing.
  const TRect data = grid.gInfo->CellRect(2, 1);
  grid.gInfoMouseDown(grid.gInfo, mbLeft, 0, data.Left + 3, data.Top + 3);
  EXPECT_EQ(grid.SortState(W::cElement), 1);
}

TEST_F(Sorted, SearchMovesTheCurrentCellAndDoesNotWrap) {
  EXPECT_EQ(grid.Search(L"study", 0, 0, false), std::make_pair(2, 1));
  EXPECT_EQ(grid.gInfo->Row(), 2);
  EXPECT_EQ(grid.gInfo->Col(), 2);
  EXPECT_EQ(grid.Search(L"study", 2, 3, false), std::make_pair(2, 2));
  EXPECT_EQ(grid.Search(L"Study", 0, 0, true), std::make_pair(2, 1));
  EXPECT_EQ(grid.Search(L"STUDY", 0, 0, true), std::make_pair(-1, -1));
  EXPECT_EQ(grid.Search(L"", 1, 0, false), std::make_pair(-1, -1));
  EXPECT_EQ(grid.Search(L"a", 100, 0, false), std::make_pair(-1, -1));
  // From the last cell, a text that occurs only above.
  EXPECT_EQ(grid.Search(L"Patient", 4, 4, false), std::make_pair(-1, -1));
}

TEST_F(Sorted, CopyJoinsCellsWithTabsAndRowsWithCrLf) {
  SelectCells(grid.gInfo, 1, 1, 3, 2);
  grid.CopySelection();
  EXPECT_EQ(GetClipboardUnicodeText(), L"PN\tPatient's Name\tb\r\nDA\tStudy Date\ta");
  // Ctrl+C on key up copies too; empty cells keep their tabs.
  auto& table = grid.GetTable();
  table.Clear();
  table.AddRow("(0001,0001)", "", "1", "m", "");
  table.AddRow("(0001,0002)", "UN", "1", "n", "z");
  grid.Refill();
  SelectCells(grid.gInfo, 1, 1, 3, 2);
  uint16_t key = 'C';
  grid.gInfoKeyUp(grid.gInfo, key, ssCtrl);
  EXPECT_EQ(GetClipboardUnicodeText(), L"\tm\t\r\nUN\tn\tz");
  // A key without Ctrl copies nothing.
  grid.gInfo->FocusCell(3, 2);
  grid.gInfoKeyUp(grid.gInfo, key, 0);
  EXPECT_EQ(GetClipboardUnicodeText(), L"\tm\t\r\nUN\tn\tz");
}

TEST_F(Sorted, FittingWithStretchFillsTheRoom) {
  grid.FitColumns(true);
  int total = 0;
  for (int c = 0; c < 5; ++c) total += grid.gInfo->ColWidths(c);
  const int available = grid.gInfo->ClientWidth() - (grid.gInfo->GridLineWidth() + 5);
  EXPECT_LE(total, available);
  EXPECT_GE(total, available - 5);
  for (int c = 0; c < 5; ++c) EXPECT_GE(grid.gInfo->ColWidths(c), grid.ColumnFitWidth(c));
  grid.FitColumns(false);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(grid.gInfo->ColWidths(c), grid.ColumnFitWidth(c));
}

// The columns fit beside the vertical scroll bar that many rows need, whether the grid is
// filled while its panel shows or while it is hidden (the info panel fills before it shows):
// the length column ends inside the grid's client area.
TEST_F(Grid, ColumnsFitBesideTheVerticalScrollBarFilledShownOrHidden) {
  for (const bool shownFirst : {true, false}) {
    SCOPED_TRACE(shownFirst ? "filled while shown" : "filled while hidden");
    TForm form(nullptr);
    form.SetBounds(0, 0, 900, 300);
    TfrmDicomGrid shown(nullptr);
    shown.SetParent(&form);
    shown.SetAlign(alClient);
    if (shownFirst) form.Show();
    Writer w;
    for (uint32_t i = 0; i < 40; ++i) w.Element(0x00191010 + i, "LO", "value " + std::to_string(10 + i));
    Read(w.bytes);
    ASSERT_TRUE(shown.ShowFileObject(file));
    form.Show();
    QApplication::processEvents();
    int right = 0;
    for (int c = 0; c < 5; ++c) right += shown.gInfo->ColWidths(c) + shown.gInfo->GridLineWidth();
    EXPECT_LT(right, shown.gInfo->ClientWidth());
    EXPECT_LT(shown.gInfo->ClientWidth(), shown.gInfo->Width());  // the scroll bar shows
  }
}

// Columns that need more than the grid's width keep their fit widths with both scroll bars;
// scrolled to its end, the length column lies whole beside the vertical scroll bar.
TEST_F(Grid, ColumnsWiderThanTheGridAreReachedWholeByScrolling) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 500, 300);
  TfrmDicomGrid narrow(nullptr);
  narrow.SetParent(&form);
  narrow.SetAlign(alClient);
  form.Show();
  Writer w;
  for (uint32_t i = 0; i < 40; ++i) w.Element(0x00191010 + i, "LO", "value " + std::to_string(10 + i));
  w.Element(0x00191100, "LO", std::string(60, 'W'));
  Read(w.bytes);
  ASSERT_TRUE(narrow.ShowFileObject(file));
  QApplication::processEvents();
  TStringGrid* g = narrow.gInfo;
  for (int c = 0; c < 5; ++c) EXPECT_EQ(g->ColWidths(c), narrow.ColumnFitWidth(c)) << c;
  EXPECT_EQ(g->ScrollBars(), gssBoth);
  EXPECT_LT(g->ClientWidth(), g->Width());  // the vertical bar shows
  g->FocusCell(4, g->FixedRows());  // the user moves to the length column
  EXPECT_GT(g->LeftCol(), 0) << "the grid scrolled";
  const TRect last = g->CellRect(4, g->FixedRows());
  ASSERT_GT(last.Right, last.Left) << "the length column is in sight";
  EXPECT_LE(last.Right + g->GridLineWidth(), g->ClientWidth());
}

TEST_F(Grid, LoadFileRefusesTheShownNameAndKeepsRowsOnAFailedRead) {
  const std::string path = "tag_grid_test_file.dcm";
  {
    std::ofstream out(path, std::ios::binary);
    out << FileBytes(EncapsulatedDataSet(2));
  }
  EXPECT_TRUE(grid.LoadFile(path));
  const int rows = grid.GetTable().GetRowCount();
  EXPECT_GT(rows, 3);
  EXPECT_FALSE(grid.LoadFile(path));
  EXPECT_FALSE(grid.LoadFile("no_such_file.dcm"));
  EXPECT_EQ(grid.GetTable().GetRowCount(), rows);
  std::remove(path.c_str());
}

TEST_F(Grid, HeaderTextsOfTheStringsPageShowFromTheNextFill) {
  using Pages = std::map<std::wstring, std::wstring>;
  app::test::PagesRecord record(
      Pages{{L"GUI_STRINGS", L"<GUI_STRINGS><di_vr_header value=\"Typ\"/><di_length_header value=\"Länge\"/>"
                             L"<di_group_header value=\"Gr\"/></GUI_STRINGS>"}});
  grid.ApplySettings(&record);
  EXPECT_EQ(grid.gInfo->Cells(1, 0), L"VR");
  EXPECT_EQ(grid.HeaderText(W::cGroup), L"Gr");
  EXPECT_EQ(grid.HeaderText(W::cMeaning), L"Meaning");
  grid.ShowFileObject(file);
  EXPECT_EQ(grid.gInfo->Cells(1, 0), L"Typ");
  EXPECT_EQ(grid.gInfo->Cells(4, 0), L"Länge");
  // A page that does not parse changes nothing.
  app::test::PagesRecord broken(Pages{{L"GUI_STRINGS", L"<GUI_STRINGS><di_vr_header value="}});
  grid.ApplySettings(&broken);
  EXPECT_EQ(grid.HeaderText(W::cVR), L"Typ");
}

TEST_F(Sorted, DoubleClickFitsADataColumnAndGivesTheDifferenceToTheLast) {
  grid.FitColumns(true);
  auto widths = [&] {
    std::vector<int> w;
    for (int c = 0; c < 5; ++c) w.push_back(grid.gInfo->ColWidths(c));
    return w;
  };
  auto doubleClickAt = [&](int col, int row) {
    const TRect cell = grid.gInfo->CellRect(col, row);
    const TPoint screen = grid.gInfo->ClientToScreen(TPoint{cell.Left + 3, cell.Top + 3});
    SetCursorPos(screen.x, screen.y);
    grid.gInfoDblClick(grid.gInfo);
  };
  const std::vector<int> before = widths();
  doubleClickAt(2, 0);  // the header row
  if (GetCursorPos().x != grid.gInfo->ClientToScreen(TPoint{grid.gInfo->CellRect(2, 0).Left + 3, 0}).x)
    GTEST_SKIP() << "this platform does not move the cursor";
  EXPECT_EQ(widths(), before);
  doubleClickAt(2, 1);
  std::vector<int> after = widths();
  EXPECT_EQ(after[2], grid.ColumnFitWidth(2));
  EXPECT_EQ(after[4], before[4] + before[2] - after[2]);
  EXPECT_EQ(after[0], before[0]);
  // The last column gives its difference to the one before it.
  doubleClickAt(4, 2);
  const std::vector<int> last = widths();
  EXPECT_EQ(last[4], grid.ColumnFitWidth(4));
  EXPECT_EQ(last[3], after[3] + after[4] - last[4]);
}

TEST_F(Grid, SortImagesOfANewSizeAreRebuiltAndMissingPicturesLeaveThem) {
  ResizeSortImages(*grid.ilSortBitmaps, 20, 12);
  ASSERT_EQ(grid.ilSortBitmaps->Count(), 3);
  TBitmap picture;
  ASSERT_TRUE(grid.ilSortBitmaps->GetBitmap(2, &picture));
  EXPECT_EQ(picture.Width(), 20);
  EXPECT_EQ(picture.Height(), 12);
  EXPECT_EQ(grid.ilSortBitmapsHovered->Width, 16);
  // Names the images module lacks change nothing.
  const std::wstring names[3] = {L"", L"NO_SUCH_BITMAP", L""};
  ReplaceSortImages(*grid.ilSortBitmaps, {}, names);
  EXPECT_EQ(grid.ilSortBitmaps->Count(), 3);
  // The grid still draws its header with them.
  grid.ShowFileObject(file);
  grid.gInfo->Repaint();
}

TEST_F(Sorted, VisibleOnlyShowsTheRowsEveryFilterPasses) {
  auto& table = grid.GetTable();
  table.FilterMeaning(L"study*", false);
  grid.SetVisibleOnly(true);
  EXPECT_EQ(RowTexts(grid, 2), (Texts{L"Study Date", L"Study ID"}));
  table.FilterLength(L"8", true);
  grid.Refill();
  EXPECT_EQ(RowTexts(grid, 2), (Texts{L"Study Date"}));
  // Nothing passes: one empty row under the header.
  table.FilterVR(L"SQ", true);
  grid.Refill();
  EXPECT_EQ(grid.gInfo->RowCount(), 2);
  EXPECT_EQ(grid.gInfo->Cells(2, 1), L"");
  EXPECT_EQ(grid.gInfo->Cells(2, 0), L"Meaning");
  table.ClearFilters();
  grid.SetVisibleOnly(false);
  EXPECT_EQ(RowTexts(grid, 2).size(), 4u);
  // Filters follow a sort: the visible rows in descending meaning order.
  table.FilterMeaning(L"*ID*", true);
  ClickHeader(grid, 2, 30);
  grid.SetVisibleOnly(true);
  EXPECT_EQ(RowTexts(grid, 2), (Texts{L"Study ID", L"SOP Class UID"}));
}
