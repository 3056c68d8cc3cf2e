// The hanging-protocol button and its menu: the button applies the protocol the current
// study's box remembers, the menu lists the engine's protocols for the current study and a
// picked item applies that protocol and is remembered. The current study is that of the
// active stack window (the protocol then goes for its stack), else that of the first
// expanded study box, or of the first box. F11 and F12 step the protocols of the study the
// last protocol was chosen for, whichever window its layout left active.
#include <optional>
#include <string>

#include "app/mainwindow/TFormApplication.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanPrivateIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "platform/vcl/SysUtils.h"

namespace vistrel_main {

namespace {

// Held while the engine carries out a protocol. For speed: the client area is not redrawn until
// the placements are done (then once), and tile selections made by the placements wait for the
// end to repaint the studies panel, once; what is shown in the end is the same. Messages run during the request: the window may be gone
// at the end, and the panel too.
class TProtocolApplication {
 public:
  explicit TProtocolApplication(TFormApplication& form)
      : FForm(form),
        FAlive(form.FAlive),
        FLocked(form.FClientArea && LockWindowUpdate(form.FClientArea->Control())) {
    ++form.FApplyingProtocol;
  }
  ~TProtocolApplication() {
    if (FLocked) LockWindowUpdate(nullptr);
    if (FAlive.expired()) return;
    --FForm.FApplyingProtocol;
    FForm.RepaintHeldStudiesPanel(true);
  }
  TProtocolApplication(const TProtocolApplication&) = delete;
  TProtocolApplication& operator=(const TProtocolApplication&) = delete;

 private:
  TFormApplication& FForm;
  std::weak_ptr<bool> FAlive;
  bool FLocked;
};

}  // namespace

std::string TFormApplication::StudyReference(int study) const {
  ORN_dicom::TanPatientIE* patient = ListedPatient();
  if (!patient) return {};
  // Range-checked: a study the shown patient lacks raises std::out_of_range("vector").
  return std::to_string(FListedPatient) + "-" + patient->FStudies.At(study)->GetStudyInstanceUID();
}

bool TFormApplication::FindCurrentStudy(int& study, int& series, int& stack, bool& inWindow) {
  if (!FClientArea) return false;
  study = series = stack = -1;
  const int active = FClientArea->GetActiveCellIndex();
  inWindow = active != -1;
  if (!inWindow) {
    if (!FStudyBoxFrameSet) return false;
    study = FStudyBoxFrameSet->FirstExpandedStudy();
    return study >= 0;
  }
  iSTACK_WINDOW* window = FClientArea->CellWindow(active);
  if (!window || !window->GetIdentity(study, series, stack)) return false;
  return study >= 0;
}

void TFormApplication::tbHPClick(TObject*) {
  int study = -1, series = -1, stack = -1;
  bool inWindow = false;
  if (!FindCurrentStudy(study, series, stack, inWindow)) return;
  int protocol = 0;
  if (!inWindow) {
    FStudyBoxFrameSet->GetRememberedProtocol(study, protocol);
    ApplyProtocolToStudy(study, protocol);
    return;
  }
  const platform::WindowHandle handle = FClientArea->CellWindowHandle(FClientArea->GetActiveCellIndex());
  if (handle == 0 || !FStudyBoxFrameSet) return;
  const int box = FStudyBoxFrameSet->StudyOfWindow(handle);
  if (box < 0) return;
  FStudyBoxFrameSet->GetRememberedProtocol(box, protocol);
  ApplyProtocolToStack(study, series, stack, protocol);
}

void TFormApplication::m_HPPopupMenuPopup(TObject*) {
  int study = -1, series = -1, stack = -1;
  bool inWindow = false;
  if (FindCurrentStudy(study, series, stack, inWindow)) BuildHPMenu(study);
}

void TFormApplication::HPItemClick(TObject* sender) {
  const auto* item = dynamic_cast<TMenuItem*>(sender);
  if (!item) return;
  const int protocol = static_cast<int>(item->Tag);
  int study = -1, series = -1, stack = -1;
  bool inWindow = false;
  if (!FindCurrentStudy(study, series, stack, inWindow)) return;
  if (!inWindow) {
    ApplyProtocolToStudy(study, protocol);
    if (FStudyBoxFrameSet) FStudyBoxFrameSet->SetRememberedProtocol(study, protocol);
    return;
  }
  const platform::WindowHandle handle =
      FClientArea ? FClientArea->CellWindowHandle(FClientArea->GetActiveCellIndex()) : 0;
  ApplyProtocolToStack(study, series, stack, protocol);
  // Applying let messages run: the panel may have gone.
  if (handle == 0 || !FStudyBoxFrameSet) return;
  const int box = FStudyBoxFrameSet->StudyOfWindow(handle);
  if (box >= 0) FStudyBoxFrameSet->SetRememberedProtocol(box, protocol);
}

bool TFormApplication::BuildHPMenu(int study) {
  if (!FHPProxy || !m_HPPopupMenu) return false;
  std::vector<std::wstring> names;
  // A refused list leaves the items of the last opening.
  if (!FHPProxy->GetStudyProtocolNames(StudyReference(study), names)) return false;
  TMenuItem* items = m_HPPopupMenu->Items();
  items->Clear();
  int remembered = -1;
  if (FStudyBoxFrameSet && !FStudyBoxFrameSet->GetRememberedProtocol(study, remembered)) remembered = -1;
  for (size_t n = 0; n < names.size(); ++n) {
    auto* item = new TMenuItem(this);
    item->SetName("HPItem" + std::to_string(n));
    item->Tag = static_cast<intptr_t>(n);
    item->SetCaption(names[n]);
    item->Enabled = true;
    item->SetChecked(remembered == static_cast<int>(n));
    item->OnClick = [this](TObject* sender) { HPItemClick(sender); };
    items->Add(item);
  }
  return items->Count() > 0;
}

void TFormApplication::ApplyProtocolToStudy(int study, int protocol) {
  if (!FHPProxy) return;
  TProtocolApplication application(*this);
  FHPProxy->ApplyStudyProtocol(StudyReference(study), protocol);
}

void TFormApplication::ApplyProtocolToStack(int study, int series, int stack, int protocol) {
  if (!FHPProxy || !FHPProxy->HasEngine()) return;
  ORN_dicom::TanPatientIE* patient = ListedPatient();
  if (!patient || study < 0 || study >= patient->FStudies.Count()) return;
  bool applied = false;
  ORN_dicom::TanStudyIE* studyRecord = patient->FStudies.At(study);
  // A stack no longer in the file set (or none named) falls back to the whole study.
  if (series >= 0 && series < studyRecord->FSeries.Count() && stack >= 0 &&
      stack < studyRecord->FSeries.At(series)->Stacks().Count()) {
    const std::string key = Trim(studyRecord->FSeries.At(series)->Stacks().At(stack)->GetStackKey());
    const std::string reference = StudyReference(study);
    const std::weak_ptr<bool> alive = FAlive;
    {
      TProtocolApplication application(*this);
      applied = FHPProxy->PrepareStackProtocol(key, reference, protocol) &&
                FHPProxy->ApplyStackProtocol(key, reference, protocol);
    }
    if (alive.expired()) return;
  }
  if (!applied) ApplyProtocolToStudy(study, protocol);
}

void TFormApplication::InitializeHangingProtocols(bool addStudies) {
  // The engine's callbacks read the references: they follow the tree before any request.
  if (FileSetOpen())
    FFileSet.RebuildReferences();
  else
    FFileSet.ClearReferences();
  // A run asked for the file set before this one is not carried over.
  FRunHangingProtocolPending = false;
  if (!FHPProxy) return;
  bool enabled = FHPProxy->Initialize(&FFileSet, &FDisplayCallbacks);
  if (enabled && addStudies && PatientCount() > 0) enabled = FHPProxy->AddStudiesOfPatient(0);
  tbHP->SetEnabled(enabled);
}

void TFormApplication::RunHangingProtocolAtStart() {
  FRunHangingProtocolPending = false;
  if (!FHPProxy || !tbHP->Enabled() || !FileSetOpen() || FPatientIndex < 0) return;
  // The button acts on the study boxes: boxes still coming are waited for (the listing calls
  // again when the last one is in). Run at once, it found no study while no box was listed and
  // did nothing, and a protocol stack of a study whose box had not come yet could not be
  // placed: the start's layout came without it (its cell left empty) or not at all.
  if (!FStudyBoxesComplete) {
    FRunHangingProtocolPending = true;
    return;
  }
  tbHPClick(nullptr);
}

bool TFormApplication::FirstPatientHasOneStack() const {
  if (!FileSetOpen() || FFileSet.GetDicomDir()->Patients().Count() == 0) return false;
  ORN_dicom::TanPatientIE* patient = FFileSet.GetDicomDir()->Patients().At(0);
  return patient->FStudies.Count() == 1 && patient->FStudies.At(0)->GetStackCount() == 1;
}

bool TFormApplication::HasLossyStack() { return FStudyBoxFrameSet && FStudyBoxFrameSet->HasLossyStack(); }

namespace {

// The stack key of a stack of the patient as its record holds it (empty for a stack whose key
// is not made yet: the engine then finds no protocol for it); none when an index is outside the
// patient (the record lists' range error left the handler and ended the program), and no
// protocol is looked for.
std::optional<std::string> StackKeyOf(ORN_dicom::TanPatientIE* patient, int study, int series, int stack) {
  if (!patient || study < 0 || study >= patient->FStudies.Count()) return std::nullopt;
  ORN_dicom::TanStudyIE* studyRecord = patient->FStudies.At(study);
  if (series < 0 || series >= studyRecord->FSeries.Count()) return std::nullopt;
  ORN_dicom::TanSeriesIE* seriesRecord = studyRecord->FSeries.At(series);
  if (stack < 0 || stack >= seriesRecord->Stacks().Count()) return std::nullopt;
  return seriesRecord->Stacks().At(stack)->GetStackKey();
}

}  // namespace

void TFormApplication::SelectProtocolForStack(int study, int series, int stack) {
  if (!FHPProxy || !FHPProxy->HasEngine()) return;
  const std::optional<std::string> key = StackKeyOf(ListedPatient(), study, series, stack);
  if (!key) return;
  const int protocol = FHPProxy->FirstProtocolForStack(*key, StudyReference(study), false);
  // Asking the engine may let messages run: the panel may have gone.
  if (protocol >= 0 && FStudyBoxFrameSet) FStudyBoxFrameSet->SetRememberedProtocol(study, protocol);
}

bool TFormApplication::ApplyProtocolForStack(int study, int series, int stack) {
  if (!FHPProxy || !FHPProxy->HasEngine()) return false;
  const std::optional<std::string> key = StackKeyOf(ListedPatient(), study, series, stack);
  if (!key) return false;
  const std::weak_ptr<bool> alive = FAlive;
  int protocol = -1;
  {
    TProtocolApplication application(*this);
    protocol = FHPProxy->FirstProtocolForStack(*key, StudyReference(study), true);
  }
  if (protocol < 0 || alive.expired()) return false;
  if (FStudyBoxFrameSet) FStudyBoxFrameSet->SetRememberedProtocol(study, protocol);
  return true;
}

}  // namespace vistrel_main
