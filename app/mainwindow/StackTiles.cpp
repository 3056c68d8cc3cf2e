// The study boxes' requests: the description of a stack tile, the file lists of a stack's
// rendering engine, and placing a new stack window into the client area with the settings the
// main window keeps for every stack window.
#include <string>

#include "app/mainwindow/EngineFileLists.h"
#include "app/mainwindow/TFormApplication.h"
#include "base/memory/TanCPPAllocator.h"
#include "derived/mpr/MprComputationHandoff.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanPrivateIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "imaging/TgbDicomIcon.h"
#include "platform/com/Library.h"
#include "platform/vcl/SysUtils.h"

namespace vistrel_main {

namespace {

// Both marks are required, since the description alone could also occur in a series from
// elsewhere. The UID root is accepted at any position in the UID, not just at its start.
bool IsOwnKeyImageSeries(const ORN_dicom::TanSeriesIE& series) {
  return series.GetSeriesDescription() == ORN_dicom::TanStudyIE::kKeyImageSeriesDescription &&
         series.GetSeriesInstanceUID().find(ORN_dicom::TanStudyIE::kKeyImageSeriesUIDRoot) != std::string::npos;
}

// Joins the distinct modalities of the study's series in order of first appearance: CT, MR, CT
// gives "CT,MR".
std::string Modalities(const ORN_dicom::TanStudyIE& study) {
  std::string joined;
  for (int32_t i = 0; i < study.FSeries.Count(); ++i) {
    const std::string m = Trim(study.FSeries.At(i)->GetModality());
    // The commas around both strings make only whole entries match, so a code that is merely part
    // of a longer one is still added.
    if (m.empty() || ("," + joined + ",").find("," + m + ",") != std::string::npos) continue;
    joined += (joined.empty() ? "" : ",") + m;
  }
  return joined;
}

}  // namespace

// The stack number given counts through the whole study; the record receives it split into a
// series and a stack within that series. Without a listed patient the record is left untouched.
bool TFormApplication::GetStackTileInfo(int32_t study, int32_t stack, TStackTileDescription& record) {
  ORN_dicom::TanPatientIE* patient = ListedPatient();
  if (!patient) return false;
  ORN_dicom::TanStudyIE* studyRecord = patient->FStudies.At(study);
  int32_t series = 0;
  // With series of 2, 0 and 3 stacks, stack 3 becomes 1 after the first series, stays 1 across the
  // empty one and stops in the third: series 2, stack 1. The count must be subtracted before the
  // series index moves on.
  while (stack >= studyRecord->FSeries.At(series)->Stacks().Count()) {  // range-checked past the last
    stack -= studyRecord->FSeries.At(series)->Stacks().Count();
    ++series;
  }
  ORN_dicom::TanSeriesIE* seriesRecord = studyRecord->FSeries.At(series);
  ORN_dicom::TanPrivateIE* stackRecord = seriesRecord->Stacks().At(stack);
  record.StudyIndex = study;
  record.SeriesIndex = series;
  record.StackIndex = stack;
  // Stays null for a stack that carries no icon sequence.
  record.Icon = nullptr;
  if (ORN_dicom::iDDE* sequence = stackRecord->GetIconImageSequence()) {
    ORN_image::TgbDisplayDicomIcon<ORN_std::TanCPPAllocator> icon(sequence);
    record.Icon = icon.CreateBitmap();
  }
  record.SeriesNumber = seriesRecord->GetSeriesNumber();
  record.ImageCount = stackRecord->GetStackImageCount();
  // The application's own key image series is labelled by its description and shows no body part;
  // other series are labelled by their protocol name.
  const bool keyImages = IsOwnKeyImageSeries(*seriesRecord);
  record.MainLabel = keyImages ? seriesRecord->GetSeriesDescriptionW() : seriesRecord->GetProtocolNameW();
  record.BodyPart = keyImages ? std::string() : seriesRecord->GetBodyPartExamined();
  record.SeriesDate = FormatDicomDate(seriesRecord->GetSeriesDate());
  record.SeriesTime = FormatDicomTime(seriesRecord->GetSeriesTime());
  record.Modality = Trim(seriesRecord->GetModality());
  // An empty description leaves the field as the caller passed it, so a reused record keeps its
  // earlier text.
  if (!seriesRecord->GetSeriesDescription().empty()) record.Description = seriesRecord->GetSeriesDescriptionW();
  return true;
}

bool TFormApplication::FillEngineFileLists(int32_t study, int32_t series, int32_t stack, bool lossy,
                                           std::ostream& images, std::ostream& presentationStates,
                                           std::ostream& frames, std::string& key) {
  // Checked first because FListedPatient is handed on below.
  if (!ListedPatient()) return false;
  // In a session whose file set has no folder, the lists are built by the host variant; in all
  // other cases they come from the file set.
  if (SessionNumber() != -1 && FFileSet.GetFolder().empty())
    return FillHostEngineFileLists(study, series, stack, lossy, images, presentationStates, frames, key);
  // The full qualification is needed: inside the class the plain name would find this member
  // function and not the free one.
  return ::vistrel_main::FillEngineFileLists(&FFileSet, FListedPatient, study, series, stack, lossy, images,
                                             presentationStates, frames, key, RunKeyImageFolder,
                                             vistrel::MadeMprProcessFolder());
}

// Returns the first limit that the date has reached, a date equal to the limit included, and 3 if
// it lies before them all. With limits of 10 June, 1 June and 1 January, 5 June gives 1. The
// limits must run from latest to earliest, or the later classes could not be reached.
int TFormApplication::ChronologicalClass(const platform::FileTime& date) const {
  for (int limit = 0; limit < 3; ++limit)
    if (!FileTimeLess(&date, &FStudyAgeLimits[static_cast<size_t>(limit)])) return limit;
  return 3;
}

// The common road of both placements: the cell, the window's settings, its patient and
// series texts and its study's age.
bool TFormApplication::PlaceWindow(iSTACK_WINDOW& window, int cell, bool releaseFirst, bool show) {
  bool attached = false;
  // For a cell outside the matrix the window gets none of the settings: only the print button is
  // refreshed and false is returned.
  if (FClientArea && cell >= 0 && cell < FClientArea->CellCount()) {
    if (FResources && window.ApplyGuiSettingsOnce(FResources)) window.SetShown(false);
    window.SetToolbarPinned(FStackToolsPanelFix);
    // Hidden while it changes its place and takes on its settings, so the intermediate states are
    // not seen.
    window.SetShown(false);
    // The cell's present window has to leave before the new one is attached.
    if (releaseFirst) FClientArea->ReleaseCellWindow(cell);
    attached = FClientArea->AttachToCell(cell, window);
    if (!attached && show) window.SetShown(false);
    window.SetNavigatorPinned(FNavigatorPanelFix);
    window.SetLinkAutomated(FLinkAutomated);
    window.SetInfoShown(FShowStackInfo);
    // These three follow the main window's buttons as they stand now, so a new window joins in the
    // mode currently chosen.
    window.SetLinked(tbLink->Down());
    window.SetInverse(tbInverse->Down());
    window.SetPaletteColor(tbPaletteColor->Down());
    window.SetOppositePan(FOppositePan);
    // The -1 values also serve the check further down: if the window gives no identity, its study
    // does not pass as a valid index.
    int study = -1, series = -1, stack = -1;
    ORN_dicom::TanPatientIE* patient = ListedPatient();
    // The indexes are compared with the record counts before At is called, and the study before
    // the series, because the series count is read through the study.
    if (patient && window.GetIdentity(study, series, stack) && study >= 0 && series >= 0 &&
        study < patient->FStudies.Count() && series < patient->FStudies.At(study)->FSeries.Count()) {
      ORN_dicom::TanStudyIE* studyRecord = patient->FStudies.At(study);
      ORN_dicom::TanSeriesIE* seriesRecord = studyRecord->FSeries.At(series);
      NotifyHostSeriesShown(*patient, *studyRecord, *seriesRecord);
      TEmbeddedObjectTexts texts;
      texts.PatientName = patient->GetPatientNameW();
      texts.PatientID = patient->GetPatientIDW();
      texts.AccessionNumber = studyRecord->GetAccessionNumberW();
      texts.StudyID = studyRecord->GetStudyIDW();
      texts.Modalities = Modalities(*studyRecord);
      texts.SeriesInstanceUID = seriesRecord->GetSeriesInstanceUID();
      texts.SeriesNumber = std::to_string(seriesRecord->GetSeriesNumber());
      window.SetEmbeddedObject(texts);
      platform::FileTime date;
      // A study date that cannot be parsed leaves the window's class unset.
      if (ParseDicomDate(studyRecord->GetStudyDate(), &date)) window.SetChronologicalClass(ChronologicalClass(date));
    }
    // Each of the four low bits is a separate switch: 5 is 1 + 4 and turns on the first and third
    // options.
    window.SetStatisticsOptions(FStatisticsFlags & 1, FStatisticsFlags & 2, FStatisticsFlags & 4, FStatisticsFlags & 8);
    // The options read the first image's header: the patient it names is compared there.
    if (patient && study >= 0 && study < patient->FStudies.Count())
      NoteImagePatient(window, *patient, *patient->FStudies.At(study));
    if (show)
      window.SetShown(true);
    else
      RefreshDicomPrintButton();
  }
  RefreshDicomPrintButton();
  return attached;
}

// Takes the first empty cell, or the active one when the matrix is full. The window is shown at
// the end, and the cell is not released beforehand.
bool TFormApplication::PlaceNewStackWindow(iSTACK_WINDOW& window) {
  int cell = FClientArea ? FClientArea->FindFirstEmptyCell() : -1;
  if (cell < 0 && FClientArea) cell = FClientArea->GetActiveCellIndex();
  if (cell < 0) {
    RefreshDicomPrintButton();
    return false;
  }
  return PlaceWindow(window, cell, false, true);
}

// Here the caller names the cell: its present window is released first and the new one is not
// shown by this call. A number past the last cell is turned down in PlaceWindow.
bool TFormApplication::PlaceStackWindowInCell(iSTACK_WINDOW& window, int32_t cell) {
  if (cell < 0) {
    RefreshDicomPrintButton();
    return false;
  }
  return PlaceWindow(window, cell, true, false);
}

}  // namespace vistrel_main
