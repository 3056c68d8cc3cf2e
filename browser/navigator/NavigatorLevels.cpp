/*
 * Shows patients, studies and stacks as three grid frames built on one template. A load fills
 * m_Rows from the DICOM directory, then the base sizes the columns, rows and frame and stretches
 * the last column. Painting takes its text from the derived frame's CellText, while widths are
 * measured on StoredText; clicks pass the record's index to m_OnRowChosen. The stack frame adds a
 * details panel with an icon, and its constructor also sets the grid colours that all three frames
 * share.
 */
#include "browser/navigator/NavigatorLevels.h"

#include <algorithm>

#include "dicom/elements/charset/TanDicomAnsiToUnicode.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "fileset/dicomdir/TanDicomDirObject.h"
#include "platform/text/CodePageConversion.h"

namespace ORN_browser {

using ORN_dicomdir::TanPatientInfoObj;
using ORN_dicomdir::TanStackInfoObj;
using ORN_dicomdir::TanStudyInfoObj;

// Colours hold red in the low byte and blue in the high one. These are starting values, shared by
// all level frames; constructing a TFrameStackLevel replaces most of them.
TColor TNavigatorGridColors::GridTitleColor = 0x808080;
TColor TNavigatorGridColors::GridTitleTextColor = 0xFFFFFF;
TColor TNavigatorGridColors::GridSelectedColor = 0x000000;
TColor TNavigatorGridColors::GridSelectedTextColor = 0xFFFFFF;
TColor TNavigatorGridColors::GridRowColor = 0xFFFFFF;
TColor TNavigatorGridColors::GridRowTextColor = 0x000000;

namespace {

const std::wstring kNumberTitle = L"\u00B9";

// 8-bit text shown through the ANSI code page.
std::wstring Ansi(const std::string& text) {
  // If the conversion fails, each byte is widened on its own, so the text still shows something
  // instead of staying blank.
  std::wstring wide;
  if (!platform::MultiByteToWide(1252, text, wide)) wide.assign(text.begin(), text.end());
  return wide;
}

// For text that depends on the record's character set, such as names and descriptions. A decoder
// supplied by the style takes precedence over the built-in one.
std::wstring Decoded(const TNavigatorStyle& style, const std::string& characterSet, const std::string& text) {
  if (text.empty()) return {};
  if (style.DecodeText)
    return style.DecodeText(characterSet.c_str(), text.data(), static_cast<uint32_t>(text.size()));
  return ORN_string_utils::TanDicomAnsiToUnicode().Decode(characterSet, text.data(), int64_t(text.size()));
}

std::wstring Number(int value) { return std::to_wstring(value); }

void ApplyTitles(const TNavigatorStyle& style, std::vector<TLevelColumn>& columns) {
  for (TLevelColumn& column : columns) {
    // The number column has no key and keeps its built-in sign.
    if (column.Key == nullptr) continue;
    ApplyGuiStrings(style.GuiStrings, {{column.Key, &column.Title, column.Count ? L"#" : L""}});
  }
}

}  // namespace

// The shared mechanics.

template <class Row>
TNavigatorLevelFrame<Row>::TNavigatorLevelFrame(TComponent* owner, const TNavigatorStyle& style,
                                                 std::vector<TLevelColumn> columns)
    : TFrame(owner), m_Style(style), m_Columns(std::move(columns)) {
  SetColor(clGray);
  pnlMain = new TPanel(this);
  pnlMain->SetParent(this);
  pnlMain->SetAlign(alClient);
  pnlMain->BevelOuter = bvNone;
  pnlMain->SetColor(clGray);
  pnlTableDesk = new TPanel(this);
  pnlTableDesk->SetParent(pnlMain);
  pnlTableDesk->SetAlign(alClient);
  pnlTableDesk->BevelOuter = bvNone;
  Grid = new TDrawGrid(this);
  Grid->SetParent(pnlTableDesk);
  Grid->SetAlign(alClient);
  Grid->FixedColor = clGray;
  Grid->SetMinSize(0, 51);
  Grid->Font.Name = style.GridFont.Name;
  Grid->Font.Size = m_Style.Scaled(style.GridFont.Size);
  Grid->Canvas()->Font = Grid->Font;
  Grid->SetGridLineWidth(m_Style.Scaled(1));
  Grid->SetDefaultRowHeight(m_Style.Scaled(24));
  // Titles must be final before LayoutColumns runs, since it measures them, and before the stack
  // frame copies them into its details panel.
  ApplyTitles(m_Style, m_Columns);
  Grid->OnDrawCell = [this](TObject*, int col, int row, const TRect& rect, TGridDrawState) { DrawCell(col, row, rect); };
  Grid->OnClick = [this](TObject*) { ReportChoice(false); };
  Grid->OnDblClick = [this](TObject*) { ReportChoice(true); };
  // The current row is drawn in other colours across all columns, so a move of the selection
  // repaints the whole grid, not just one cell.
  Grid->OnSelectCell = [this](TObject*, int, int, bool&) { Grid->Invalidate(); };
  Grid->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { Grid->Invalidate(); };
  OnResize = [this](TObject* sender) { FrameResize(sender); };
}

// Sizes the grid and then the frame from the loaded records. The order matters: column widths give
// the minimum width, the frame's width is set from that, and the height follows last.
template <class Row>
void TNavigatorLevelFrame<Row>::LayoutColumns() {
  // One row more than there are records, for the title row. The count is set before the fixed row
  // because a grid needs more rows than fixed ones.
  Grid->SetRowCount(int(m_Rows.size()) + 1);
  Grid->SetFixedRows(1);
  Grid->SetColCount(int(m_Columns.size()));
  TCanvas& canvas = *Grid->Canvas();
  canvas.Font = Grid->Font;
  int sum = 0;
  for (size_t c = 0; c < m_Columns.size(); ++c) {
    const TLevelColumn& column = m_Columns[c];
    // The title is measured after a round trip through code page 1252, the same page through which
    // the stored text is measured.
    const int title = canvas.TextWidth(Ansi([&] {
      std::string bytes;
      platform::WideToMultiByte(1252, column.Title, bytes);
      return bytes;
    }()));
    int width = 0;
    switch (column.Width) {
      case TColumnWidth::WW16: width = canvas.TextWidth(L"WW") + 16; break;
      case TColumnWidth::WW32: width = canvas.TextWidth(L"WW") + 32; break;
      case TColumnWidth::Title16: width = title + 16; break;
      case TColumnWidth::Title32: width = title + 32; break;
      case TColumnWidth::Text16:
      case TColumnWidth::Text32: {
        // The title gets the padding its kind names, but each record's text gets 16. With Text32,
        // a title 40 wide starts the column at 72, and a text 100 wide raises it to 116.
        width = title + (column.Width == TColumnWidth::Text16 ? 16 : 32);
        for (const Row& row : m_Rows) width = std::max(width, canvas.TextWidth(Ansi(StoredText(row, int(c)))) + 16);
        break;
      }
    }
    width = m_Style.Scaled(width);
    Grid->SetColWidth(int(c), width);
    sum += width;
  }
  const int minWidth = static_cast<int>(sum + 26 * m_Style.Scale);
  // Each row takes its height plus a grid line, and one more line closes the grid. Five rows of
  // height 24 give 5 * 25 + 1 = 126; a longer list stops at HeightCap rows.
  const int h = std::min(Grid->RowCount(), HeightCap()) * (Grid->DefaultRowHeight() + 1) + 1;
  Grid->SetMinSize(minWidth, 2 * Grid->DefaultRowHeight());
  // The frame never gets narrower than its laid-out width.
  Constraints.MinWidth = 0;
  // The former minimum had to be lifted just before this, or a layout narrower than the last one
  // could not take effect.
  SetWidth(minWidth + 2);
  Constraints.MinWidth = Width();
  // Handlers for paint, resize and clicks can run inside this call, so m_Rows and the column
  // widths must already be complete here.
  Application->ProcessMessages();
  SetHeight(h + ExtraHeight());
  Application->ProcessMessages();
}

// Gives the last column whatever the others leave. In a grid 500 wide whose other columns take
// 380, it becomes 500 - 380 - 2 = 118; a negative rest becomes 0.
template <class Row>
void TNavigatorLevelFrame<Row>::FrameResize(TObject*) {
  if (m_Rows.empty() || m_Columns.empty()) return;
  int others = 0;
  for (size_t c = 0; c + 1 < m_Columns.size(); ++c) others += Grid->ColWidths(int(c));
  const int last = int(m_Columns.size()) - 1;
  // The frame's minimum width is its laid-out width, so the last column keeps at least its own.
  Grid->SetColWidth(last, std::max(0, Grid->Width() - others - 2));
  Grid->Invalidate();
}

template <class Row>
void TNavigatorLevelFrame<Row>::AfterLoad() {
  // An empty list skips the layout, so the column widths and the frame size of the previous load
  // stay in place.
  if (m_Rows.empty()) return;
  LayoutColumns();
}

template <class Row>
void TNavigatorLevelFrame<Row>::DrawCell(int col, int row, const TRect& rect) {
  // Without records nothing is painted, not even the title row.
  if (m_Rows.empty() || col < 0 || col >= int(m_Columns.size())) return;
  using C = TNavigatorGridColors;
  if (row == 0) {
    PaintCell(C::GridTitleColor, C::GridTitleTextColor, false, rect, col == 0 ? kNumberTitle : m_Columns[size_t(col)].Title,
              col == 0 ? taCenter : m_Columns[size_t(col)].TitleAlign);
    return;
  }
  // A grid row without a row record is left blank.
  if (row - 1 >= int(m_Rows.size())) return;
  const Row& record = m_Rows[size_t(row - 1)];
  const TAlignment align = m_Columns[size_t(col)].DataAlign;
  // Grid row 0 is the title, so grid row r shows record r - 1. The current row takes the selected
  // colours and is never shaded.
  if (row == Grid->Row()) {
    PaintCell(C::GridSelectedColor, C::GridSelectedTextColor, false, rect, CellText(record, col), align);
    // Called once the cell is painted, since the cell's fill would cover anything drawn before it.
    // It gets the zero-based record position, not the grid row.
    if (col == 0) DrawCurrentRowExtra(row - 1);
  } else {
    // Even grid rows are shaded, which means the second, fourth and later even records.
    PaintCell(C::GridRowColor, C::GridRowTextColor, row % 2 == 0, rect, CellText(record, col), align);
  }
}

template <class Row>
void TNavigatorLevelFrame<Row>::PaintCell(TColor background, TColor text, bool shaded, const TRect& rect,
                                          const std::wstring& content, TAlignment alignment) {
  TCanvas& canvas = *Grid->Canvas();
  // Starting from the grid's font again drops the bold or underline that the previous cell may
  // have left on the canvas.
  canvas.Font = Grid->Font;
  const TPoint extent = canvas.TextExtent(content);
  // Centred text is placed by its measured width: 60 in a cell of 100 starts 20 from the left. Any
  // other alignment starts 8 from the left edge.
  const int h = alignment == taCenter ? (rect.Right - rect.Left - extent.x) / 2 : 8;
  const int v = (Grid->DefaultRowHeight() - extent.y) / 2;
  TColor fill = background;
  if (shaded) {
    // Each channel is cut to 85 percent and truncated: white gives 255 * 0.85 = 216 per channel,
    // so the fill becomes 0xD8D8D8.
    const int r = int((fill & 0xFF) * 0.85), g = int(((fill >> 8) & 0xFF) * 0.85), b = int(((fill >> 16) & 0xFF) * 0.85);
    fill = TColor(r | (g << 8) | (b << 16));
  }
  canvas.Brush.Color = fill;
  canvas.Brush.Style = bsSolid;
  canvas.Font.Color = text;
  // The style follows the background as filled (shaded rows by their shaded colour): bold for
  // the title colour, underline for the selected colour (underline wins when both match).
  if (fill == TNavigatorGridColors::GridTitleColor) canvas.Font.Style = fsBold;
  if (fill == TNavigatorGridColors::GridSelectedColor) canvas.Font.Style = fsUnderline;
  canvas.FillRect(rect);
  TRect textRect = Rect(rect.Left + h, rect.Top + v, rect.Right, rect.Bottom);
  DrawText(canvas, content, textRect, 0);
}

template <class Row>
void TNavigatorLevelFrame<Row>::ReportChoice(bool doubleClick) {
  // Row 0 is the title row and chooses nothing. Both kinds of click come through here and differ
  // only in the flag.
  if (m_Rows.empty() || !m_OnRowChosen || Grid->Row() < 1) return;
  const size_t i = size_t(Grid->Row() - 1);
  if (i >= m_Rows.size()) return;
  // The listener gets the index stored in the record, not its position in m_Rows.
  m_OnRowChosen(m_Rows[i].m_Index, doubleClick);
}

// The template's bodies live in this source file, so each row type has to be instantiated here; a
// frame for a new row type needs its own line or it will not link.
template class TNavigatorLevelFrame<TanPatientInfoObj<char>>;
template class TNavigatorLevelFrame<TanStudyInfoObj<char>>;
template class TNavigatorLevelFrame<TanStackInfoObj<char>>;

// Patients.

TFramePatientLevel::TFramePatientLevel(TComponent* owner, const TNavigatorStyle& style)
    : TNavigatorLevelFrame(owner, style,
                           {{kNumberTitle, nullptr, false, taCenter, taCenter, TColumnWidth::WW16, false},
                            {L"Name", L"name", false, taCenter, taLeftJustify, TColumnWidth::Text32, true},
                            {L"ID", L"id", false, taCenter, taLeftJustify, TColumnWidth::Text16, false},
                            {L"Sex", L"sex", false, taCenter, taCenter, TColumnWidth::Title16, false},
                            {L"DOB", L"dob", false, taLeftJustify, taCenter, TColumnWidth::Text32, false},
                            {L"Studies#", L"studies", true, taCenter, taCenter, TColumnWidth::Title16, false}}) {
  SetBounds(0, 0, 392, 303);
}

void TFramePatientLevel::LoadPatients(const ORN_dicom::TanDicomDirObject& dicomDir) {
  ORN_dicomdir::BuildPatientRows(dicomDir, m_Rows);
  AfterLoad();
  // Stretches the last column right after the layout, without relying on the size change to raise
  // a resize event.
  if (!m_Rows.empty()) FrameResize(this);
}

// The case numbers are positions in the column list given to the constructor, so moving or
// inserting a column means changing them here and in StoredText. Columns not handled here show
// their stored text through the ANSI page.
std::wstring TFramePatientLevel::CellText(const TanPatientInfoObj<char>& row, int col) const {
  switch (col) {
    case 0: return Number(row.m_Index + 1);
    case 1: return Decoded(m_Style, row.m_CharacterSet, row.m_PatientName);
    // A zero character means no value and gives an empty cell. The cast through unsigned char
    // keeps codes above 0x7F from turning into negative values when widened.
    case 3: return row.m_Sex ? std::wstring(1, wchar_t(static_cast<unsigned char>(row.m_Sex))) : std::wstring();
    case 5: return Number(row.m_StudyCount);
    default: return Ansi(StoredText(row, col));
  }
}

// Supplies the undecoded text for measuring. Number and count columns return nothing, which does
// no harm because their width kinds never look at the records.
std::string TFramePatientLevel::StoredText(const TanPatientInfoObj<char>& row, int col) const {
  switch (col) {
    case 1: return row.m_PatientName;
    case 2: return row.m_PatientID;
    case 3: return row.m_Sex ? std::string(1, row.m_Sex) : std::string();
    case 4: return row.m_BirthDate;
    default: return {};
  }
}

// Studies.

TFrameStudyLevel::TFrameStudyLevel(TComponent* owner, const TNavigatorStyle& style)
    : TNavigatorLevelFrame(owner, style,
                           {{kNumberTitle, nullptr, false, taCenter, taCenter, TColumnWidth::WW16, false},
                            {L"ID", L"id", false, taCenter, taCenter, TColumnWidth::Text16, false},
                            {L"Accession \u00B9", L"acc_number", false, taLeftJustify, taCenter, TColumnWidth::Text32, false},
                            {L"Modalities", L"modalities", false, taLeftJustify, taCenter, TColumnWidth::Text32, false},
                            {L"Date", L"date", false, taLeftJustify, taCenter, TColumnWidth::Text16, false},
                            {L"Time", L"time", false, taLeftJustify, taCenter, TColumnWidth::Text16, false},
                            {L"Series#", L"series", true, taLeftJustify, taCenter, TColumnWidth::Title16, false},
                            {L"Stacks#", L"stacks", true, taLeftJustify, taCenter, TColumnWidth::Title16, false},
                            {L"Description", L"description", false, taLeftJustify, taLeftJustify, TColumnWidth::Text32, true},
                            {L"Referring Physician's Name", L"referring_physician", false, taLeftJustify, taLeftJustify,
                             TColumnWidth::Text32, true}}) {
  SetBounds(0, 0, 588, 302);
}

void TFrameStudyLevel::LoadStudies(const ORN_dicom::TanPatientIE* patient) {
  // Emptied before the load because AfterLoad leaves the grid alone when there are no records, and
  // the former study rows would otherwise stay in its row count.
  Grid->SetRowCount(0);
  if (patient) ORN_dicomdir::BuildStudyRows(*patient, m_Rows);
  else m_Rows.clear();
  AfterLoad();
  if (!m_Rows.empty()) FrameResize(this);
}

// Descriptions and physician names go through the record's character set; IDs, dates and times
// take the plain ANSI path. Cases follow the constructor's column order.
std::wstring TFrameStudyLevel::CellText(const TanStudyInfoObj<char>& row, int col) const {
  switch (col) {
    case 0: return Number(row.m_Index + 1);
    case 6: return Number(row.m_SeriesCount);
    case 7: return Number(row.m_StackCount);
    case 8: return Decoded(m_Style, row.m_CharacterSet, row.m_StudyDescription);
    case 9: return Decoded(m_Style, row.m_CharacterSet, row.m_ReferringPhysician);
    default: return Ansi(StoredText(row, col));
  }
}

// Columns 0, 6 and 7 are numbers that CellText builds itself, so they have no stored text.
std::string TFrameStudyLevel::StoredText(const TanStudyInfoObj<char>& row, int col) const {
  switch (col) {
    case 1: return row.m_StudyID;
    case 2: return row.m_AccessionNumber;
    case 3: return row.m_Modalities;
    case 4: return row.m_StudyDate;
    case 5: return row.m_StudyTime;
    case 8: return row.m_StudyDescription;
    case 9: return row.m_ReferringPhysician;
    default: return {};
  }
}

// Stacks.

TFrameStackLevel::TFrameStackLevel(TComponent* owner, const TNavigatorStyle& style)
    : TNavigatorLevelFrame(owner, style,
                           {{kNumberTitle, nullptr, false, taCenter, taCenter, TColumnWidth::WW16, false},
                            {L"Series \u00B9", L"series_number", false, taLeftJustify, taCenter, TColumnWidth::Title32, false},
                            {L"Modality", L"modality", false, taLeftJustify, taCenter, TColumnWidth::Text32, false},
                            {L"Date", L"date", false, taLeftJustify, taLeftJustify, TColumnWidth::Text16, false},
                            {L"Time", L"time", false, taLeftJustify, taLeftJustify, TColumnWidth::Text16, false},
                            {L"Instances#", L"instances", true, taLeftJustify, taCenter, TColumnWidth::Title32, false},
                            {L"Frames#", L"frames", true, taLeftJustify, taCenter, TColumnWidth::Title16, false},
                            {L"PS#", L"ps", true, taLeftJustify, taCenter, TColumnWidth::WW32, false},
                            {L"Body Part Examined", L"body_part", false, taLeftJustify, taLeftJustify, TColumnWidth::Text32, false},
                            {L"Protocol Name", L"prot_name", false, taLeftJustify, taLeftJustify, TColumnWidth::Text32, false}}) {
  SetBounds(0, 0, 586, 313);
  pnlDetailes = new TPanel(this);
  pnlDetailes->SetParent(pnlMain);
  pnlDetailes->SetAlign(alBottom);
  pnlDetailes->SetColor(clSilver);
  pnlDetailes->BevelOuter = bvLowered;
  pnlDetailes->SetBounds(0, 0, Width(), m_Style.Scaled(160));
  // Takes positions in unscaled units and scales all four, so the details panel grows together
  // with the fonts.
  auto place = [this](TControl* control, int left, int top, int width, int height) {
    control->SetBounds(m_Style.Scaled(left), m_Style.Scaled(top), m_Style.Scaled(width), m_Style.Scaled(height));
  };
  ShapeIcon = new TPanel(this);
  ShapeIcon->SetParent(pnlDetailes);
  ShapeIcon->BevelOuter = bvNone;
  // Two units larger than the image on every side: the image starts at 14 and measures 128, so
  // this panel shows as a thin frame around it.
  place(ShapeIcon, 12, 12, 132, 132);
  ShapeIcon->SetColor(m_Style.Color("cActive", clWhite));
  ShapeIcon->Hide();
  imIcon = new TImage(this);
  imIcon->SetParent(pnlDetailes);
  imIcon->Stretch = true;
  place(imIcon, 14, 14, 128, 128);
  imIcon->Hide();
  lblNoIcon = new TLabel(this);
  lblNoIcon->SetParent(pnlDetailes);
  lblNoIcon->AutoSize = false;
  place(lblNoIcon, 16, 75, 124, 13);
  lblNoIcon->SetCaption(L"No Icon");
  lblNoIcon->SetAlignment(taCenter);
  lblNoIcon->Font.Name = style.DefaultFont.Name;
  lblNoIcon->Font.Size = m_Style.Scaled(style.DefaultFont.Size);
  lblNoIcon->Font.Style = fsBold;
  lblNoIcon->Font.Color = clGray;
  lblNoIcon->FontChanged();
  lblNoIcon->SetTransparent(true);
  lblNoIcon->Hide();

  // The two arrays run in parallel: entry i of each forms one line of the panel, so a title and
  // its value must keep the same position. They hold addresses of the members, which the loop
  // fills.
  TLabel** titles[] = {&sModality, &sNInstances, &sNFrames, &sNPS, &sDataTime, &sPName, &sBodyPart};
  TLabel** values[] = {&stextModality, &stextNumberOfInstances, &stextNumberOfFrames, &stetxNumberOfPS,
                       &stetxDateTime, &stextProtocolName, &stextBodyPartExamined};
  for (int i = 0; i < 7; ++i) {
    // Seven lines, 20 apart, start at 12 and end with one at 132. With a label height of 17 that
    // reaches 149, inside the panel's 160.
    const int top = 12 + 20 * i;
    auto label = [&](int left, int width, bool bold) {
      auto* l = new TLabel(this);
      l->SetParent(pnlDetailes);
      l->Font.Name = style.DefaultFont.Name;
      l->Font.Size = m_Style.Scaled(style.DefaultFont.Size);
      if (bold) l->Font.Style = fsBold;
      l->FontChanged();
      l->AutoSize = false;
      place(l, left, top, width, 17);
      return l;
    };
    *titles[i] = label(156, 160, false);
    // The colon label is not kept in a member; the frame owns it like the others.
    label(320, 12, false)->SetCaption(L":");
    *values[i] = label(340, 240, true);
  }
  // The details titles follow the column titles.
  sModality->SetCaption(Title(2));
  // The numbers passed to Title are column positions, so reordering the columns would put wrong
  // captions here.
  sNInstances->SetCaption(Title(5));
  sNFrames->SetCaption(Title(6));
  sNPS->SetCaption(Title(7));
  // "&&" shows as one "&": a single one would be taken as an accelerator mark and vanish.
  sDataTime->SetCaption(Title(3) + L"&&" + Title(4));
  sPName->SetCaption(Title(9));
  sBodyPart->SetCaption(Title(8));

  // The shared grid colours.
  using C = TNavigatorGridColors;
  // These are static members, so constructing a stack frame also recolours patient and study grids
  // at their next paint.
  C::GridTitleColor = m_Style.Color("cGridTitle", 0x808080);
  C::GridSelectedColor = m_Style.Color("cGridSelected", 0x000000);
  C::GridTitleTextColor = m_Style.Color("cBackgraund", 0x000000);
  // Selected text takes the title text colour unless that equals the selected background, where it
  // would be invisible. If both are 0x000000, the earlier value stays, initially white.
  if (C::GridTitleTextColor != C::GridSelectedColor) C::GridSelectedTextColor = C::GridTitleTextColor;
}

// Uses its own sequence instead of AfterLoad, because the icon area has to be reset as well and
// the window is kept from repainting in between.
void TFrameStackLevel::LoadStacks(const ORN_dicom::TanStudyIE* study) {
  ShapeIcon->Hide();
  imIcon->Hide();
  lblNoIcon->Hide();
  Grid->SetRowCount(0);
  if (study) ORN_dicomdir::BuildStackRows(*study, m_Rows);
  else m_Rows.clear();
  // With no stacks the icon, its frame and the label all stay hidden.
  if (m_Rows.empty()) return;
  LockWindowUpdate(this);
  // Exceptions end here so that the unlock below is still reached; otherwise the window would stay
  // locked against painting.
  try {
    LayoutColumns();
    ClearIcon();
    FrameResize(this);
  } catch (...) {
  }
  LockWindowUpdate(nullptr);
}

// Series number and the three counts are formatted from integers. Their columns are sized by title
// or by a fixed sample, so StoredText has nothing for them.
std::wstring TFrameStackLevel::CellText(const TanStackInfoObj<char>& row, int col) const {
  switch (col) {
    case 0: return Number(row.m_Index + 1);
    case 1: return Number(row.m_SeriesNumber);
    case 5: return Number(row.m_InstanceCount);
    case 6: return Number(row.m_FrameCount);
    case 7: return Number(row.m_PresentationStateCount);
    default: return Ansi(StoredText(row, col));
  }
}

std::string TFrameStackLevel::StoredText(const TanStackInfoObj<char>& row, int col) const {
  switch (col) {
    case 2: return row.m_Modality;
    case 3: return row.m_SeriesDate;
    case 4: return row.m_SeriesTime;
    case 8: return row.m_BodyPart;
    case 9: return row.m_ProtocolName;
    default: return {};
  }
}

// Takes a zero-based position in m_Rows, not a grid row. An index out of range leaves the panel as
// it was.
void TFrameStackLevel::ShowDetails(int rowIndex) {
  if (rowIndex < 0 || rowIndex >= int(m_Rows.size())) return;
  const TanStackInfoObj<char>& row = m_Rows[size_t(rowIndex)];
  stextModality->SetCaption(Ansi(row.m_Modality));
  stextNumberOfInstances->SetCaption(Number(row.m_InstanceCount));
  stextNumberOfFrames->SetCaption(Number(row.m_FrameCount));
  stetxNumberOfPS->SetCaption(Number(row.m_PresentationStateCount));
  stetxDateTime->SetCaption(Ansi(row.m_SeriesDate) + L" " + Ansi(row.m_SeriesTime));
  // Must be set before ShowIcon, because ClearIcon reads this caption to choose the text shown in
  // place of an icon.
  stextProtocolName->SetCaption(Ansi(row.m_ProtocolName));
  stextBodyPartExamined->SetCaption(Ansi(row.m_BodyPart));
  ShowIcon(row.m_Icon);
}

// A null bitmap simply means the stack has no icon and counts as success. False is returned only
// for a bitmap that fails the soundness check; both cases show the placeholder.
bool TFrameStackLevel::ShowIcon(platform::HBITMAP bitmap) {
  if (bitmap == nullptr) {
    ClearIcon();
    return true;
  }
  if (!ORN_dicomdir::IsSoundBitmap(bitmap)) {
    ClearIcon();
    return false;
  }
  ShapeIcon->Show();
  imIcon->Show();
  lblNoIcon->Hide();
  TBitmap picture;
  picture.SetPixelFormat(pf24bit);
  picture.SetSize(bitmap->Width, bitmap->Height);
  // Rows are copied one at a time, since each bitmap may place its scan lines differently in
  // memory. A row holds three bytes per pixel, so a width of 128 copies 384 bytes.
  for (int y = 0; y < bitmap->Height; ++y)
    std::copy_n(bitmap->ScanLine(y), size_t(bitmap->Width) * 3, picture.ScanLine(y));
  imIcon->Picture()->Assign(picture);
  imIcon->Invalidate();
  return true;
}

void TFrameStackLevel::ClearIcon() {
  // The icon area is filled black over the image's whole size; its visibility stays as it is.
  TBitmap* picture = imIcon->Picture();
  picture->SetPixelFormat(pf24bit);
  // The picture is kept at least one pixel in each direction, even if the image control has no
  // size yet.
  picture->SetSize(std::max(imIcon->Width(), 1), std::max(imIcon->Height(), 1));
  TCanvas* canvas = picture->Canvas();
  canvas->Brush.Color = clBlack;
  canvas->Brush.Style = bsSolid;
  canvas->FillRect(TRect(0, 0, picture->Width(), picture->Height()));
  imIcon->Invalidate();
  // A substring match, so a protocol name with more text around this phrase also changes the
  // label.
  const bool keyImages = stextProtocolName->Caption().find(L"Key Image Series") != std::wstring::npos;
  lblNoIcon->SetCaption(keyImages ? L"Key Image Series" : L"No Icon");
  lblNoIcon->Show();
}

}  // namespace ORN_browser
