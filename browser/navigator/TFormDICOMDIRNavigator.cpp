/*
 * Builds the navigator window in code and lets the user pick a patient, study and stack, writing
 * each pick at once through three index pointers that belong to the caller. The constructor loads
 * and measures the levels first and attaches the choice handlers afterwards. A choice clears the
 * indexes below it and reloads the levels below it; a double-click also ends the dialog with OK.
 * Selections made by the code itself run under m_Quiet, so that they do not count as choices of
 * the user. The borderless form is moved and resized by its own caption and edge panels, which all
 * work from one shared drag origin in screen coordinates.
 */
#include "browser/navigator/TFormDICOMDIRNavigator.h"

#include <algorithm>
#include <cassert>

#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "fileset/dicomdir/TanDicomDirObject.h"
#include "fileset/set/TanDicomFileSet.h"

namespace ORN_browser {

// The three pointers must be valid now and for as long as the form lives, since the choice
// handlers write through them later. On entry they hold the selection to show, with a negative
// value for none.
TFormDICOMDIRNavigator::TFormDICOMDIRNavigator(TComponent* owner, ORN_dicom::TanDicomFileSet& fileSet, int32_t* patient,
                                               int32_t* study, int32_t* stack, const TNavigatorStyle& style)
    : TForm(owner), m_DFS(fileSet), m_Patient(patient), m_Study(study), m_Stack(stack), m_Style(style) {
  // The file set must already have its own DICOMDIR: the loading below dereferences it without a
  // further test.
  assert(m_DFS.GetDicomDir() != nullptr && m_DFS.IsOwnDicomDir() && "m_DFS.IsInitialized && m_DFS.IsConsistent");
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
  Position = poScreenCenter;
  // A working size for the layout. The buttons are placed against this width, and their right
  // anchor keeps the distance to the edge when the form is fitted to its grids further down.
  SetBounds(0, 0, 982, 700);
  OnShow = [this](TObject*) { ReportLaidOut(); };
  Font.Name = style.DefaultFont.Name;
  Font.Size = m_Style.Scaled(style.DefaultFont.Size);
  FontChanged();

  // Frame and edges.
  pnlMain = NewFlatPanel(this, this, alClient, 0, clAqua);
  // The corner panels are children of the top and bottom strips, so each strip splits into a
  // corner, a middle and a corner. Each piece can then have its own cursor and its own drag edge.
  pnlTop = NewFlatPanel(this, pnlMain, alTop, 4, clWhite);
  pnlTop->SetCursor(crSizeNS);
  pnlLeftTop = NewFlatPanel(this, pnlTop, alLeft, 4, clWhite);
  pnlLeftTop->SetCursor(crSizeNWSE);
  pnlRightTop = NewFlatPanel(this, pnlTop, alRight, 4, clWhite);
  pnlRightTop->SetCursor(crSizeNESW);
  pnlBottom = NewFlatPanel(this, pnlMain, alBottom, 4, clWhite);
  pnlBottom->SetCursor(crSizeNS);
  pnlLeftBottom = NewFlatPanel(this, pnlBottom, alLeft, 4, clWhite);
  pnlLeftBottom->SetCursor(crSizeNESW);
  pnlRightBottom = NewFlatPanel(this, pnlBottom, alRight, 4, clWhite);
  pnlRightBottom->SetCursor(crSizeNWSE);
  pnlLeft = NewFlatPanel(this, pnlMain, alLeft, 4, clWhite);
  pnlLeft->SetCursor(crSizeWE);
  pnlRight = NewFlatPanel(this, pnlMain, alRight, 4, clWhite);
  pnlRight->SetCursor(crSizeWE);
  pnlDesk = NewFlatPanel(this, pnlMain, alClient, 0, clSilver);

  // Caption bar.
  pnlCaption = NewFlatPanel(this, pnlDesk, alTop, m_Style.Scaled(21), clBlack);
  pnlCaption->SetCursor(crSizeAll);
  Image1 = new TImage(this);
  Image1->SetParent(pnlCaption);
  Image1->Stretch = true;
  Image1->Transparent = true;
  Image1->SetBounds(m_Style.Scaled(1), m_Style.Scaled(1), m_Style.Scaled(19), m_Style.Scaled(19));
  TntLabel1 = new TLabel(this);
  TntLabel1->SetParent(pnlCaption);
  TntLabel1->Font = style.TitleFont;
  TntLabel1->Font.Size = m_Style.Scaled(style.TitleFont.Size);
  TntLabel1->Font.Style = fsBold;
  TntLabel1->Font.Color = m_Style.Color("cDICOMDIRHeaderText", clWhite);
  TntLabel1->FontChanged();
  TntLabel1->SetLeft(m_Style.Scaled(24));
  TntLabel1->SetTop(m_Style.Scaled(4));
  TntLabel1->SetCaption(L"Data Set");
  Panel1 = NewFlatPanel(this, pnlCaption, alRight, 23, clBlack);
  sbClose = new TSpeedButton(this);
  sbClose->SetParent(Panel1);
  sbClose->Flat = true;
  sbClose->SetCaption(L"\u00D7");
  sbClose->SetBounds(1, 1, m_Style.Scaled(21), m_Style.Scaled(19));
  sbClose->OnClick = [this](TObject* s) { sbCloseClick(s); };

  // OK and Cancel.
  pnlOkCancel = NewFlatPanel(this, pnlDesk, alBottom, m_Style.Scaled(29), clBlack);
  lblCancell = new TButton(this);
  lblCancell->SetParent(pnlOkCancel);
  lblCancell->Font = style.FooterFont;
  lblCancell->Font.Size = m_Style.Scaled(style.FooterFont.Size);
  lblCancell->FontChanged();
  lblCancell->SetCaption(L"Cancel");
  // In the VCL this ties the button to the Esc key, as Default ties the OK button to Enter.
  lblCancell->Cancel = true;
  lblCancell->ModalResult = mrCancel;
  lblCancell->OnClick = [this](TObject* s) { lblCancellClick(s); };
  lblCancell->SetBounds(m_Style.Scaled(864), m_Style.Scaled(3), m_Style.Scaled(75), m_Style.Scaled(25));
  lblCancell->Anchors = akTop | akRight;
  lblOk = new TButton(this);
  lblOk->SetParent(pnlOkCancel);
  lblOk->Font = lblCancell->Font;
  lblOk->FontChanged();
  lblOk->SetCaption(L"Ok");
  lblOk->Default = true;
  lblOk->ModalResult = mrOk;
  lblOk->OnClick = [this](TObject* s) { lblOkClick(s); };
  lblOk->SetBounds(m_Style.Scaled(775), m_Style.Scaled(3), m_Style.Scaled(75), m_Style.Scaled(25));
  lblOk->Anchors = akTop | akRight;

  // The three levels.
  pnlWorkDesk = NewFlatPanel(this, pnlDesk, alClient, 0, clSilver);
  // Makes one level: a panel with a headline at its top, handed back through the two references.
  // The heights passed in are provisional and are replaced once the grids have been laid out.
  auto level = [&](TPanel*& panel, TPanel*& headline, int height) {
    panel = NewFlatPanel(this, pnlWorkDesk, alTop, height, clSilver);
    headline = NewFlatPanel(this, panel, alTop, 25, clSilver);
    headline->BevelOuter = bvLowered;
    headline->Font = style.TitleFont;
    headline->Font.Size = m_Style.Scaled(style.TitleFont.Size);
    headline->Font.Style = fsBold;
    headline->Font.Color = m_Style.Color("cDICOMDIRLevelsText", clWhite);
    headline->FontChanged();
    headline->SetHeight(m_Style.Scaled(25));
    headline->SetColor(m_Style.Color("cTitle", clSilver));
  };
  auto splitter = [&]() {
    auto* s = new TSplitter(this);
    s->SetParent(pnlWorkDesk);
    s->SetAlign(alTop);
    s->SetHeight(4);
    s->SetColor(m_Style.Color("cActive", clWhite));
    return s;
  };
  // The calls follow the window from top to bottom, with a splitter between each two levels.
  level(pnlPatientLevel, pnlPatientLevelHeadLine, 197);
  SplitterPatientsStudies = splitter();
  level(pnlStudyLevel, pnlStudyLevelHeadLine, 199);
  SplitterStudiesStacks = splitter();
  level(pnlStackLevel, pnlStackLevelHeadLine, 237);

  m_PatientLevel = new TFramePatientLevel(this, style);
  m_StudyLevel = new TFrameStudyLevel(this, style);
  m_StackLevel = new TFrameStackLevel(this, style);

  // Texts of the GUI page.
  std::wstring dataset = TntLabel1->Caption(), ok = lblOk->Caption(), cancel = lblCancell->Caption();
  // The locals start with the built-in captions and are written back to the controls afterwards.
  // The words for the three levels are members instead, because RefreshHeadline needs them again
  // whenever a level is reloaded.
  ApplyGuiStrings(style.GuiStrings, {{L"dataset", &dataset}, {L"ok", &ok}, {L"cancel", &cancel},
                                     {L"patients", &m_PatientsText}, {L"studies", &m_StudiesText},
                                     {L"stacks", &m_StacksText}});
  TntLabel1->SetCaption(dataset);
  lblOk->SetCaption(ok);
  lblCancell->SetCaption(cancel);

  m_PatientLevel->SetParent(pnlPatientLevel);
  m_StudyLevel->SetParent(pnlStudyLevel);
  m_StackLevel->SetParent(pnlStackLevel);

  // Rows, from the indexes the caller gave.
  const int32_t patient0 = *m_Patient, study0 = *m_Study, stack0 = *m_Stack;
  // A negative index means nothing chosen, and the first entry is shown in its place. The original
  // values are kept for the selection further down.
  const int p = std::max(patient0, 0), s = std::max(study0, 0);
  // No choice handler is attached yet, so loading cannot change the caller's indexes.
  m_PatientLevel->LoadPatients(*m_DFS.GetDicomDir());
  m_StudyLevel->LoadStudies(Patient(p));
  m_StackLevel->LoadStacks(Study(p, s));

  // Sizes.
  pnlPatientLevel->SetHeight(m_PatientLevel->Height() + pnlPatientLevelHeadLine->Height());
  pnlStudyLevel->SetHeight(m_StudyLevel->Height() + pnlStudyLevelHeadLine->Height());
  pnlStackLevel->SetHeight(m_StackLevel->Height() + pnlStackLevelHeadLine->Height());
  // The widest grid decides the width: with 900 pixels the form becomes 900 + 4 + 4 + 4 = 912, two
  // of the fours being the side edges.
  const int widest = std::max({m_PatientLevel->Width(), m_StudyLevel->Width(), m_StackLevel->Width()});
  SetWidth(widest + pnlLeft->Width() + pnlRight->Width() + 4);
  SetHeight(pnlPatientLevel->Height() + pnlStudyLevel->Height() + pnlStackLevel->Height() +
            SplitterPatientsStudies->Height() + SplitterStudiesStacks->Height() + 60);
  // From here on the stacks level takes whatever height is left, so enlarging the form benefits
  // it. Its own height had to go into the sum above first.
  pnlStackLevel->SetAlign(alClient);

  // Attached after loading. From now on a row reported by the grid reaches the form, unless
  // m_Quiet is set.
  m_PatientLevel->m_OnRowChosen = [this](int v, bool d) { OnPatientChosen(v, d); };
  m_PatientLevel->SetAlign(alClient);
  m_PatientLevel->Show();
  RefreshHeadline(pnlPatientLevelHeadLine, m_PatientsText, m_PatientLevel->m_Rows.size());
  m_StudyLevel->m_OnRowChosen = [this](int v, bool d) { OnStudyChosen(v, d); };
  m_StudyLevel->SetAlign(alClient);
  m_StudyLevel->Show();
  RefreshHeadline(pnlStudyLevelHeadLine, m_StudiesText, m_StudyLevel->m_Rows.size());
  m_StackLevel->m_OnRowChosen = [this](int v, bool d) { OnStackChosen(v, d); };
  m_StackLevel->SetAlign(alClient);
  m_StackLevel->Show();
  RefreshHeadline(pnlStackLevelHeadLine, m_StacksText, m_StackLevel->m_Rows.size());

  // Initial selection: the rows of the given indexes, the stack counted as the main window
  // counts it. The levels are loaded already, so the choice handlers do not run and the
  // caller's indexes come back unchanged when the user presses OK at once: run for each row
  // that moved, they left the stack (or study) at -1 whenever the row below was the first,
  // and the main window, given OK on what it showed, emptied its matrix.
  const int stackRow = stack0 >= 0 ? ORN_dicomdir::ToMainWindowStackIndex(stack0, int(m_StackLevel->m_Rows.size())) : -1;
  SelectQuietly(m_PatientLevel->Grid, patient0 >= 0 ? patient0 + 1 : 1);
  SelectQuietly(m_StudyLevel->Grid, study0 >= 0 ? study0 + 1 : 1);
  SelectQuietly(m_StackLevel->Grid, stackRow >= 0 ? stackRow + 1 : 1);

  // Colours.
  pnlCaption->SetColor(m_Style.Color("cTitle", pnlCaption->Color()));
  pnlOkCancel->SetColor(m_Style.Color("cFooter", pnlOkCancel->Color()));
  // Each colour falls back to the one the panel already has when the style does not name it.
  for (TPanel* edge : {pnlBottom, pnlLeftBottom, pnlRightBottom, pnlLeft, pnlRight, pnlTop, pnlLeftTop, pnlRightTop})
    edge->SetColor(m_Style.Color("cActive", edge->Color()));
  pnlDesk->SetColor(m_Style.Color("cDefault", pnlDesk->Color()));

  // Caption picture from the GUI_IMAGES page.
  if (style.LoadImage) {
    std::wstring image;
    bool found = false;
    ReadGuiAttribute(style.GuiImages, L"dataset", L"image", image, found);
    std::string name;
    for (wchar_t c : image) name += char(c);
    if (found && !name.empty()) style.LoadImage(name, *Image1->Picture());
  }

  // Moving and resizing through the caption and the edges.
  struct EdgeOf {
    TPanel* panel;
    TDragEdge edge;
  };
  // One loop gives the caption and the eight edge panels the same three mouse handlers, which
  // differ only in the panel and the edge they hold.
  for (const EdgeOf& e : {EdgeOf{pnlCaption, TDragEdge::Caption}, EdgeOf{pnlLeftTop, TDragEdge::LeftTop},
                          EdgeOf{pnlRightTop, TDragEdge::RightTop}, EdgeOf{pnlLeftBottom, TDragEdge::LeftBottom},
                          EdgeOf{pnlRightBottom, TDragEdge::RightBottom}, EdgeOf{pnlTop, TDragEdge::Top},
                          EdgeOf{pnlBottom, TDragEdge::Bottom}, EdgeOf{pnlLeft, TDragEdge::Left},
                          EdgeOf{pnlRight, TDragEdge::Right}}) {
    // Copies for the handlers to capture by value: they outlive this loop and its temporary list.
    TPanel* panel = e.panel;
    const TDragEdge edge = e.edge;
    panel->OnMouseDown = [this, panel](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
      // Positions are compared in screen coordinates because the panel moves along with the form
      // during a drag, which would shift its client coordinates under a resting mouse.
      const TPoint screen = panel->ClientToScreen({x, y});
      pnlLeftTopRightBottomMouseDown(s, b, sh, screen.x, screen.y);
    };
    panel->OnMouseUp = [this](TObject*, TMouseButton b, TShiftState, int, int) {
      if (b == mbLeft) m_LeftDown = false;
    };
    panel->OnMouseMove = [this, panel, edge](TObject*, TShiftState, int x, int y) {
      // Moves without a left press on one of these panels are ignored.
      if (!m_LeftDown) return;
      const TPoint screen = panel->ClientToScreen({x, y});
      DragTo(edge, screen.x, screen.y);
    };
  }
}

// A negative index gives null, which LoadStudies takes as the order to empty its level.
const ORN_dicom::TanPatientIE* TFormDICOMDIRNavigator::Patient(int index) const {
  // Range-checked: a patient beyond the file set's raises std::out_of_range("vector").
  return index >= 0 ? m_DFS.GetDicomDir()->Patients().At(index) : nullptr;
}

// Null covers three cases: no patient, a negative study index and a patient without studies.
// LoadStacks then empties its level.
const ORN_dicom::TanStudyIE* TFormDICOMDIRNavigator::Study(int patient, int index) const {
  const ORN_dicom::TanPatientIE* record = Patient(patient);
  // A patient without studies shows an empty stacks level; a study beyond a patient's others
  // raises std::out_of_range("vector").
  if (record == nullptr || index < 0 || record->FStudies.Count() == 0) return nullptr;
  return record->FStudies.At(index);
}

// The word "studies" with a count of 3 gives "studies: 3". It must be called after each load, as
// the headline does not follow the rows by itself.
void TFormDICOMDIRNavigator::RefreshHeadline(TPanel* headline, const std::wstring& word, size_t count) {
  headline->SetCaption(word + L": " + std::to_wstring(count));
}

// Moves the current row without treating it as a choice: the handlers return at once while m_Quiet
// is set.
void TFormDICOMDIRNavigator::SelectQuietly(TDrawGrid* grid, int row) {
  m_Quiet = true;
  // Row 0 is the title row, so the lowest target is 1. The inner max keeps the upper limit at 1
  // for a grid that has only its title, as std::clamp needs a lower limit no greater than the
  // upper one.
  grid->SetRow(std::clamp(row, 1, std::max(grid->RowCount() - 1, 1)));
  m_Quiet = false;
}

// One hook for the whole program, shared by all navigators and created on first use. Callers set
// it by assigning to the returned reference.
std::function<void(TFormDICOMDIRNavigator&)>& TFormDICOMDIRNavigator::OnLaidOut() {
  static std::function<void(TFormDICOMDIRNavigator&)> hook;
  return hook;
}

// Runs when the form is shown and after a patient or study choice has reloaded the levels below.
// An unset hook is skipped.
void TFormDICOMDIRNavigator::ReportLaidOut() {
  if (OnLaidOut()) OnLaidOut()(*this);
}

// Choosing patient 2 sets the caller's indexes to 2, -1, -1: the study and stack of the former
// patient no longer apply.
void TFormDICOMDIRNavigator::OnPatientChosen(int value, bool doubleClick) {
  if (m_Quiet) return;
  *m_Patient = value;
  *m_Study = -1;
  *m_Stack = -1;
  // The dialog is about to close, so the lower levels are not reloaded. The caller gets the
  // patient with no study or stack chosen.
  if (doubleClick) {
    SetModalResult(mrOk);
    return;
  }
  m_StudyLevel->LoadStudies(Patient(value));
  RefreshHeadline(pnlStudyLevelHeadLine, m_StudiesText, m_StudyLevel->m_Rows.size());
  // The study index is -1 at this point, so the stacks of the new patient's first study are shown
  // without that study counting as chosen.
  m_StackLevel->LoadStacks(Study(value, std::max(*m_Study, 0)));
  RefreshHeadline(pnlStackLevelHeadLine, m_StacksText, m_StackLevel->m_Rows.size());
  // The rows were replaced, so both lower grids go back to their first row. This happens quietly,
  // or the handlers would write a study and stack the user never picked.
  SelectQuietly(m_StudyLevel->Grid, 1);
  SelectQuietly(m_StackLevel->Grid, 1);
  SelectQuietly(m_PatientLevel->Grid, value + 1);
  // The casts give the braced list one element type, as the three frames are of different classes.
  // Changing each width by one pixel makes the frames adjust to their new rows even though the
  // form keeps its size.
  for (TControl* frame : {static_cast<TControl*>(m_PatientLevel), static_cast<TControl*>(m_StudyLevel),
                          static_cast<TControl*>(m_StackLevel)})
    frame->SetWidth(frame->Width() + 1);
  ReportLaidOut();
}

// If no patient was picked so far, the window is showing the first one, so the index is raised
// from -1 to 0. Choosing study 2 then gives 0, 2, -1. A patient already picked is kept.
void TFormDICOMDIRNavigator::OnStudyChosen(int value, bool doubleClick) {
  if (m_Quiet) return;
  *m_Patient = std::max(*m_Patient, 0);
  *m_Study = value;
  *m_Stack = -1;
  if (doubleClick) {
    SetModalResult(mrOk);
    return;
  }
  // Only the stacks depend on the study, so the patient level is left alone.
  m_StackLevel->LoadStacks(Study(*m_Patient, value));
  RefreshHeadline(pnlStackLevelHeadLine, m_StacksText, m_StackLevel->m_Rows.size());
  SelectQuietly(m_StackLevel->Grid, 1);
  SelectQuietly(m_StudyLevel->Grid, value + 1);
  m_StudyLevel->SetWidth(m_StudyLevel->Width() + 1);
  m_StackLevel->SetWidth(m_StackLevel->Width() + 1);
  ReportLaidOut();
}

// Raises an unset patient or study to 0, the entries on display, and stores the stack in the main
// window's count: row 1 of 5 stacks becomes 3. No level lies below, so nothing is reloaded.
void TFormDICOMDIRNavigator::OnStackChosen(int value, bool doubleClick) {
  if (m_Quiet) return;
  *m_Patient = std::max(*m_Patient, 0);
  *m_Study = std::max(*m_Study, 0);
  *m_Stack = ORN_dicomdir::ToMainWindowStackIndex(value, int(m_StackLevel->m_Rows.size()));
  if (doubleClick) SetModalResult(mrOk);
}

// The choice handlers have already written the caller's indexes, so OK only closes the dialog.
// Cancel and the close button do not put them back; the modal result tells the caller whether the
// selection counts.
void TFormDICOMDIRNavigator::lblOkClick(TObject*) { SetModalResult(mrOk); }
void TFormDICOMDIRNavigator::lblCancellClick(TObject*) { SetModalResult(mrCancel); }
void TFormDICOMDIRNavigator::sbCloseClick(TObject*) { SetModalResult(mrCancel); }

// Expects x and y in screen coordinates, as converted by the panels' handlers. DragTo measures
// from the point kept here.
void TFormDICOMDIRNavigator::pnlLeftTopRightBottomMouseDown(TObject*, TMouseButton button, TShiftState, int x, int y) {
  if (button != mbLeft) return;
  m_LeftDown = true;
  m_DragOrigin = {x, y};
}

// Applies the mouse movement since the last call to the form's bounds.
void TFormDICOMDIRNavigator::DragTo(TDragEdge edge, int x, int y) {
  const int dx = x - m_DragOrigin.x, dy = y - m_DragOrigin.y;
  int left = Left(), top = Top(), width = Width(), height = Height();
  switch (edge) {
    case TDragEdge::Caption: left += dx; top += dy; break;
    // On a left or top edge the position and the size change in opposite directions, so the far
    // edge stays put. With left 100, width 500 and dx 10 the result is 110 and 490, and the right
    // edge remains at 600.
    case TDragEdge::LeftTop: left += dx; top += dy; width -= dx; height -= dy; break;
    case TDragEdge::RightTop: top += dy; width += dx; height -= dy; break;
    case TDragEdge::LeftBottom: left += dx; width -= dx; height += dy; break;
    case TDragEdge::RightBottom: width += dx; height += dy; break;
    case TDragEdge::Top: top += dy; height -= dy; break;
    case TDragEdge::Bottom: height += dy; break;
    case TDragEdge::Left: left += dx; width -= dx; break;
    case TDragEdge::Right: width += dx; break;
  }
  SetBounds(left, top, width, height);
  // The next call starts from the bounds just set, so the origin has to move along; otherwise the
  // same distance would be added again on each mouse move.
  m_DragOrigin = {x, y};
  Repaint();
}

}  // namespace ORN_browser
