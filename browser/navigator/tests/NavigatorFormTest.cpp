#include <gtest/gtest.h>

#include <stdexcept>

#include "browser/navigator/TFormDICOMDIRNavigator.h"
#include "browser/navigator/tests/NavigatorFixture.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "fileset/dicomdir/TanDicomDirObject.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/tests/KeyPresses.h"

using namespace ORN_browser;

namespace {

struct Indexes {
  int32_t patient, study, stack;
  bool operator==(const Indexes& o) const { return patient == o.patient && study == o.study && stack == o.stack; }
};

std::ostream& operator<<(std::ostream& out, const Indexes& i) {
  return out << "(" << i.patient << ", " << i.study << ", " << i.stack << ")";
}

class NavigatorForm : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { fixture_ = new browser_testing::ThreePatientFileSet(); }
  static void TearDownTestSuite() {
    delete fixture_;
    fixture_ = nullptr;
  }
  ORN_dicom::TanDicomFileSet& Set() { return fixture_->Set(); }
  static browser_testing::ThreePatientFileSet* fixture_;
};
browser_testing::ThreePatientFileSet* NavigatorForm::fixture_ = nullptr;

}  // namespace

TEST_F(NavigatorForm, OpensOnTheGivenIndexesAndOkReturnsThemUnchanged) {
  struct Case {
    Indexes open;
    int patientRow, studyRow, stackRow;
    const wchar_t *patients, *studies, *stacks;
  };
  // Patient 0's study holds two stacks; the main window's stack 0 is the last one built.
  const Case cases[] = {
      {{0, 0, 0}, 1, 1, 2, L"Patients: 3", L"Studies: 1", L"Stacks: 2"},
      {{0, 0, 1}, 1, 1, 1, L"Patients: 3", L"Studies: 1", L"Stacks: 2"},
      {{1, 0, 0}, 2, 1, 1, L"Patients: 3", L"Studies: 2", L"Stacks: 1"},
      {{1, 1, 0}, 2, 2, 1, L"Patients: 3", L"Studies: 2", L"Stacks: 1"},
      {{0, -1, -1}, 1, 1, 1, L"Patients: 3", L"Studies: 1", L"Stacks: 2"},
      {{2, 0, -1}, 3, 1, 1, L"Patients: 3", L"Studies: 1", L"Stacks: 1"},
  };
  for (const Case& c : cases) {
    Indexes i = c.open;
    TFormDICOMDIRNavigator form(nullptr, Set(), &i.patient, &i.study, &i.stack);
    EXPECT_EQ(form.m_PatientLevel->Grid->Row(), c.patientRow) << c.open;
    EXPECT_EQ(form.m_StudyLevel->Grid->Row(), c.studyRow) << c.open;
    EXPECT_EQ(form.m_StackLevel->Grid->Row(), c.stackRow) << c.open;
    EXPECT_EQ(form.pnlPatientLevelHeadLine->Caption(), c.patients);
    EXPECT_EQ(form.pnlStudyLevelHeadLine->Caption(), c.studies);
    EXPECT_EQ(form.pnlStackLevelHeadLine->Caption(), c.stacks);
    form.lblOk->Click();
    EXPECT_EQ(form.ModalResult(), mrOk);
    EXPECT_EQ(i, c.open);
  }
}

TEST_F(NavigatorForm, ChoicesRebuildTheLevelsBelowAndCountStacksAsTheMainWindow) {
  Indexes i{0, 0, 0};
  TFormDICOMDIRNavigator form(nullptr, Set(), &i.patient, &i.study, &i.stack);
  // A click on patient 1: its two studies, the stacks of its first study.
  form.m_PatientLevel->Grid->SetRow(2);
  EXPECT_EQ(i, (Indexes{1, -1, -1}));
  EXPECT_EQ(form.m_StudyLevel->m_Rows.size(), 2u);
  EXPECT_EQ(form.m_StudyLevel->Grid->Row(), 1);
  EXPECT_EQ(form.pnlStudyLevelHeadLine->Caption(), L"Studies: 2");
  form.m_StudyLevel->Grid->SetRow(2);
  EXPECT_EQ(i, (Indexes{1, 1, -1}));
  EXPECT_EQ(form.m_StackLevel->m_Rows.size(), 1u);
  // Back to patient 0 and its first built stack, which the main window counts last.
  form.m_PatientLevel->Grid->SetRow(1);
  form.m_StackLevel->Grid->SetRow(2);
  EXPECT_EQ(i, (Indexes{0, 0, 0}));
  form.m_StackLevel->Grid->SetRow(1);
  EXPECT_EQ(i, (Indexes{0, 0, 1}));
  EXPECT_EQ(form.ModalResult(), mrNone);
}

TEST_F(NavigatorForm, DoubleClicksEndWithOk) {
  struct Case {
    int level;  // 0 patients, 1 studies, 2 stacks
    int row;
    Indexes expected;
  };
  for (const Case& c : {Case{0, 2, {1, -1, -1}}, Case{1, 1, {0, 0, -1}}, Case{2, 1, {0, 0, 1}}}) {
    Indexes i{0, 0, 0};
    TFormDICOMDIRNavigator form(nullptr, Set(), &i.patient, &i.study, &i.stack);
    TDrawGrid* grids[] = {form.m_PatientLevel->Grid, form.m_StudyLevel->Grid, form.m_StackLevel->Grid};
    form.OnPatientChosen(0, false);  // study and stack rows back to 1
    grids[c.level]->SetRow(c.row);
    if (grids[c.level]->OnDblClick) grids[c.level]->OnDblClick(grids[c.level]);
    EXPECT_EQ(form.ModalResult(), mrOk) << c.level;
    EXPECT_EQ(i, c.expected) << c.level;
  }
}

TEST_F(NavigatorForm, ShowModalReturnsTheChoiceOnOkAndCancelOnClose) {
  for (bool ok : {true, false}) {
    Indexes i{0, 0, 0};
    TFormDICOMDIRNavigator form(nullptr, Set(), &i.patient, &i.study, &i.stack);
    TTimer timer(nullptr);
    timer.SetInterval(50);
    timer.OnTimer = [&](TObject*) {
      timer.SetEnabled(false);
      form.m_PatientLevel->Grid->SetRow(3);
      if (ok) form.lblOk->Click();
      else form.sbClose->Click();
    };
    timer.SetEnabled(true);
    const int result = form.ShowModal();
    EXPECT_EQ(result, ok ? mrOk : mrCancel);
    EXPECT_EQ(i, (Indexes{2, -1, -1}));  // written on every choice, kept on Cancel
  }
}

// With the keyboard in a level's grid, Enter does what Ok does and Escape what Cancel does:
// the row moved to with the arrow key is chosen either way (the indexes are written on every
// choice), and the dialog ends with OK or Cancel.
TEST_F(NavigatorForm, EnterAndEscapeInAGridAreOkAndCancel) {
  struct Case {
    int level;  // 0 patients, 2 stacks
    Qt::Key key;
    int result;
    Indexes expected;
  };
  const Case cases[] = {
      {0, Qt::Key_Return, mrOk, {1, -1, -1}},
      {0, Qt::Key_Escape, mrCancel, {1, -1, -1}},
      {2, Qt::Key_Return, mrOk, {0, 0, 0}},
      {2, Qt::Key_Escape, mrCancel, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    Indexes i{0, 0, 1};  // the stack grid's first row
    TFormDICOMDIRNavigator form(nullptr, Set(), &i.patient, &i.study, &i.stack);
    TDrawGrid* grid = c.level == 0 ? form.m_PatientLevel->Grid : form.m_StackLevel->Grid;
    PressKeysWhileModal(form, {{[grid] { return grid; }, Qt::Key_Down}, {[grid] { return grid; }, c.key}});
    EXPECT_EQ(form.ShowModal(), c.result) << c.level << " " << c.key;
    EXPECT_EQ(i, c.expected) << c.level << " " << c.key;
  }
}

// Enter on a button that holds the focus is that button's: on Cancel the dialog ends with
// Cancel although Ok is the default button; on Ok with OK. Escape is Cancel also with the focus
// on Ok. The indexes are those the dialog opened on either way.
TEST_F(NavigatorForm, EnterOnAFocusedButtonIsThatButtonsAndEscapeIsCancel) {
  struct Case {
    bool onOk;
    Qt::Key key;
    int result;
  };
  const Case cases[] = {
      {false, Qt::Key_Return, mrCancel},
      {true, Qt::Key_Return, mrOk},
      {true, Qt::Key_Escape, mrCancel},
  };
  for (const Case& c : cases) {
    Indexes i{1, 1, 0};
    TFormDICOMDIRNavigator form(nullptr, Set(), &i.patient, &i.study, &i.stack);
    PressKeysWhileModal(form, {{[&form, &c] { return c.onOk ? form.lblOk : form.lblCancell; }, c.key}});
    EXPECT_EQ(form.ShowModal(), c.result) << c.onOk << " " << c.key;
    EXPECT_EQ(i, (Indexes{1, 1, 0})) << c.onOk << " " << c.key;
  }
}

// Indexes beyond the file set raise the record sets' range error out of the constructor.
TEST_F(NavigatorForm, IndexesBeyondTheFileSetRaiseTheRangeError) {
  for (const Indexes& open : {Indexes{3, 0, 0}, Indexes{0, 1, 0}}) {
    Indexes i = open;
    EXPECT_THROW(TFormDICOMDIRNavigator(nullptr, Set(), &i.patient, &i.study, &i.stack), std::out_of_range) << open;
  }
}

TEST_F(NavigatorForm, PatientWithoutStudiesShowsEmptyLevels) {
  browser_testing::ThreePatientFileSet own;
  own.Set().GetDicomDir()->Patients().At(2)->FStudies.EraseAt(0);
  Indexes i{2, 0, 0};
  TFormDICOMDIRNavigator form(nullptr, own.Set(), &i.patient, &i.study, &i.stack);
  EXPECT_TRUE(form.m_StudyLevel->m_Rows.empty());
  EXPECT_TRUE(form.m_StackLevel->m_Rows.empty());
  EXPECT_EQ(form.pnlStudyLevelHeadLine->Caption(), L"Studies: 0");
  form.m_PatientLevel->Grid->SetRow(1);
  EXPECT_EQ(form.m_StudyLevel->m_Rows.size(), 1u);
  form.m_PatientLevel->Grid->SetRow(3);
  EXPECT_TRUE(form.m_StackLevel->m_Rows.empty());
  EXPECT_EQ(i, (Indexes{2, -1, -1}));
}

TEST_F(NavigatorForm, DraggingTheCaptionAndEdgesMovesAndResizes) {
  Indexes i{0, 0, 0};
  TFormDICOMDIRNavigator form(nullptr, Set(), &i.patient, &i.study, &i.stack);
  form.SetBounds(100, 100, 900, 650);
  using E = TFormDICOMDIRNavigator::TDragEdge;
  struct Case {
    E edge;
    int dx, dy;
    TRect expected;  // left, top, width, height
  };
  const Case cases[] = {
      {E::RightBottom, 30, 20, {100, 100, 930, 670}},
      {E::Top, 0, 10, {100, 110, 930, 660}},
      {E::Caption, -20, 5, {80, 115, 930, 660}},
      {E::LeftTop, 10, 10, {90, 125, 920, 650}},
      {E::Left, -10, 0, {80, 125, 930, 650}},
  };
  for (const Case& c : cases) {
    form.SetDragOrigin(500, 500);
    form.DragTo(c.edge, 500 + c.dx, 500 + c.dy);
    EXPECT_EQ(form.Left(), c.expected.Left);
    EXPECT_EQ(form.Top(), c.expected.Top);
    EXPECT_EQ(form.Width(), c.expected.Right);
    EXPECT_EQ(form.Height(), c.expected.Bottom);
  }
  // The right button starts no drag.
  form.pnlLeftTopRightBottomMouseDown(nullptr, mbRight, 0, 0, 0);
}

TEST_F(NavigatorForm, GuiPageTextsReplaceCaptionsAndTitles) {
  TNavigatorStyle style;
  style.GuiStrings =
      "<GUI_STRINGS><patients value=\"Kranke\"/><ok/><ps value=\"Zust\"/><prot_name/>"
      "<dataset value=\"Daten\"/></GUI_STRINGS>";
  Indexes i{0, 0, 0};
  TFormDICOMDIRNavigator form(nullptr, Set(), &i.patient, &i.study, &i.stack, style);
  EXPECT_EQ(form.pnlPatientLevelHeadLine->Caption(), L"Kranke: 3");
  EXPECT_EQ(form.lblOk->Caption(), L"");
  EXPECT_EQ(form.lblCancell->Caption(), L"Cancel");
  EXPECT_EQ(form.TntLabel1->Caption(), L"Daten");
  EXPECT_EQ(form.m_StackLevel->Title(7), L"Zust#");
  EXPECT_EQ(form.m_StackLevel->sNPS->Caption(), L"Zust#");
  EXPECT_EQ(form.m_StackLevel->Title(9), L"");
  EXPECT_EQ(form.m_StackLevel->sPName->Caption(), L"");
  EXPECT_EQ(form.m_StudyLevel->Title(2), L"Accession \u00B9");
  // The details' date-and-time title doubles its "&", which a label shows as one.
  EXPECT_EQ(form.m_StackLevel->sDataTime->Caption(),
            form.m_StackLevel->Title(3) + L"&&" + form.m_StackLevel->Title(4));
}

TEST_F(NavigatorForm, LevelsLayOutToTheirRowsAndShowCellTexts) {
  Indexes i{1, 0, 0};
  TFormDICOMDIRNavigator form(nullptr, Set(), &i.patient, &i.study, &i.stack);
  // Three patients: 4 grid rows of 24 + 1 lines; one stack: 2 rows plus the details panel.
  EXPECT_EQ(form.m_PatientLevel->Height(), 4 * 25 + 1);
  TFrameStackLevel stacks(nullptr, TNavigatorStyle());
  stacks.LoadStacks(Set().GetDicomDir()->Patients().At(0)->FStudies.At(0));
  EXPECT_EQ(stacks.Height(), 3 * 25 + 1 + stacks.pnlDetailes->Height());
  // The laid-out width is the frame's least: a narrower width is not taken.
  const int laidOut = stacks.Width();
  EXPECT_EQ(stacks.Constraints.MinWidth, laidOut);
  stacks.SetWidth(laidOut - 50);
  EXPECT_EQ(stacks.Width(), laidOut);
  const auto& patient = form.m_PatientLevel->m_Rows[1];
  EXPECT_EQ(form.m_PatientLevel->CellText(patient, 0), L"2");
  EXPECT_EQ(form.m_PatientLevel->CellText(patient, 1), L"Bravo^Bob");
  EXPECT_EQ(form.m_PatientLevel->CellText(patient, 3), L"M");
  EXPECT_EQ(form.m_PatientLevel->CellText(patient, 4), L"1/1/1970");
  EXPECT_EQ(form.m_PatientLevel->CellText(patient, 5), L"2");
  const auto& study = form.m_StudyLevel->m_Rows[0];
  EXPECT_EQ(form.m_StudyLevel->CellText(study, 4), L"12/31/2023");
  EXPECT_EQ(form.m_StudyLevel->CellText(study, 5), L"23:59:59");
  form.m_StackLevel->ShowDetails(0);
  EXPECT_EQ(form.m_StackLevel->stextNumberOfInstances->Caption(), L"2");
  EXPECT_EQ(form.m_StackLevel->stextModality->Caption(), L"CT");
}

// The font style of a cell follows the background it is filled with, the shaded one for the
// even data rows: bold on the title colour, underlined on the current row's colour.
TEST_F(NavigatorForm, CellStyleFollowsTheFilledBackground) {
  Indexes i{0, 0, 0};
  TFormDICOMDIRNavigator form(nullptr, Set(), &i.patient, &i.study, &i.stack);
  TDrawGrid& grid = *form.m_PatientLevel->Grid;
  ASSERT_EQ(grid.Row(), 1);
  ASSERT_EQ(form.m_PatientLevel->m_Rows.size(), 3u);
  auto style = [&grid](int row) {
    grid.OnDrawCell(&grid, 1, row, Rect(0, 0, 60, 24), 0);
    return grid.Canvas()->Font.Style;
  };
  struct Case {
    const char* name;
    TColor title, selected;
    TFontStyles rows[4];  // title row, current row, shaded 2nd row, 3rd row
  };
  const Case cases[] = {
      {"standard colours", 0x808080, 0x000000, {fsBold, fsUnderline, 0, 0}},
      {"selected colour white: only the unshaded rows", 0x808080, 0xFFFFFF, {fsBold, fsUnderline, 0, fsUnderline}},
      {"title colour the shaded white", 0xD8D8D8, 0x000000, {fsBold, fsUnderline, fsBold, 0}},
  };
  const TColor title = TNavigatorGridColors::GridTitleColor, selected = TNavigatorGridColors::GridSelectedColor;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TNavigatorGridColors::GridTitleColor = c.title;
    TNavigatorGridColors::GridSelectedColor = c.selected;
    for (int row = 0; row < 4; ++row) EXPECT_EQ(style(row), c.rows[row]) << "row " << row;
  }
  TNavigatorGridColors::GridTitleColor = title;
  TNavigatorGridColors::GridSelectedColor = selected;
}

TEST_F(NavigatorForm, FormHeightIsTheLevelsAndSplittersPlus60) {
  Indexes i{0, 0, 0};
  TFormDICOMDIRNavigator form(nullptr, Set(), &i.patient, &i.study, &i.stack);
  EXPECT_EQ(form.SplitterPatientsStudies->Height(), 4);
  EXPECT_EQ(form.pnlPatientLevel->Height(), 4 * 25 + 1 + 25);
  EXPECT_EQ(form.pnlStudyLevel->Height(), 2 * 25 + 1 + 25);
  // Two stacks: 3 grid rows and the details panel of 160.
  const int stacks = 3 * 25 + 1 + 160 + 25;
  EXPECT_EQ(form.Height(), (4 * 25 + 1 + 25) + (2 * 25 + 1 + 25) + stacks + 2 * 4 + 60);
}

// A choice reloads the levels below it, but no panel and not the dialog change height after
// construction: the stacks level takes what is left, as the user's resizing leaves it.
TEST_F(NavigatorForm, ReloadedLevelsKeepThePanelHeightsOfTheConstruction) {
  struct Case {
    Indexes open;
    int choosePatientRow;  // 0: none
    int chooseStudyRow;    // 0: none
  };
  const Case cases[] = {
      {{1, 0, 0}, 1, 0},  // one stack shown, then patient 0's two stacks
      {{0, 0, 0}, 2, 0},  // one study shown, then patient 1's two studies
      {{2, 0, 0}, 2, 2},  // patient 2's one study, then patient 1 and its second study
      {{1, 1, 0}, 1, 1},  // patient 0 and its only study again
  };
  for (const Case& c : cases) {
    Indexes i = c.open;
    TFormDICOMDIRNavigator form(nullptr, Set(), &i.patient, &i.study, &i.stack);
    const int patients = form.pnlPatientLevel->Height(), studies = form.pnlStudyLevel->Height();
    const int dialog = form.Height();
    if (c.choosePatientRow) form.m_PatientLevel->Grid->SetRow(c.choosePatientRow);
    if (c.chooseStudyRow) form.m_StudyLevel->Grid->SetRow(c.chooseStudyRow);
    EXPECT_EQ(form.pnlPatientLevel->Height(), patients) << c.open;
    EXPECT_EQ(form.pnlStudyLevel->Height(), studies) << c.open;
    EXPECT_EQ(form.Height(), dialog) << c.open;
  }
}

// The "No Icon" label takes the default font scaled by the GUI factor, as the details' texts do,
// and keeps its bold grey.
TEST(NavigatorIcon, TheNoIconLabelTakesTheScaledDefaultFont) {
  TNavigatorStyle style;
  style.Scale = 2;
  style.DefaultFont.Name = "DejaVu Sans";
  style.DefaultFont.Size = 9;
  TFrameStackLevel frame(nullptr, style);
  EXPECT_EQ(frame.lblNoIcon->Font.Name, "DejaVu Sans");
  EXPECT_EQ(frame.lblNoIcon->Font.Size, 18);
  EXPECT_EQ(frame.lblNoIcon->Font.Size, frame.stextModality->Font.Size);
  EXPECT_EQ(frame.lblNoIcon->Font.Style, fsBold);
  EXPECT_EQ(frame.lblNoIcon->Font.Color, clGray);
}

TEST(NavigatorIcon, UnsoundBitmapsAreRefusedAndClearTheIcon) {
  TNavigatorStyle style;
  TFrameStackLevel frame(nullptr, style);
  platform::HBITMAP good = platform::CreateDibSection24(4, 4);
  for (int y = 0; y < 4; ++y) std::fill_n(good->Bits.data() + y * 12, 12, uint8_t(0xFF));  // white
  EXPECT_TRUE(frame.ShowIcon(good));
  EXPECT_TRUE(frame.imIcon->Visible());
  EXPECT_EQ(frame.imIcon->Picture()->Width(), 4);
  EXPECT_EQ(frame.imIcon->Picture()->Canvas()->Pixel(2, 2), TColor(0xFFFFFF));
  platform::HBITMAP bad = platform::CreateDibSection24(64, 64);
  bad->Bits.resize(16);
  EXPECT_FALSE(frame.ShowIcon(bad));
  EXPECT_TRUE(frame.lblNoIcon->Visible());
  EXPECT_EQ(frame.lblNoIcon->Caption(), L"No Icon");
  // The area is black over the image's size, the icon's white gone.
  TBitmap* cleared = frame.imIcon->Picture();
  EXPECT_EQ(cleared->Width(), frame.imIcon->Width());
  for (const auto& [x, y] : {std::pair{0, 0}, {2, 2}, {cleared->Width() - 1, cleared->Height() - 1}})
    EXPECT_EQ(cleared->Canvas()->Pixel(x, y), TColor(0)) << x << "," << y;
  frame.stextProtocolName->SetCaption(L"Key Image Series");
  EXPECT_TRUE(frame.ShowIcon(nullptr));
  EXPECT_EQ(frame.lblNoIcon->Caption(), L"Key Image Series");
  platform::DeleteBitmap(good);
  platform::DeleteBitmap(bad);
}
