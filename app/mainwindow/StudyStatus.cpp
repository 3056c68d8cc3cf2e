// The study status in the main window (session mode): the picture of the study-status button,
// the status the user picks for the selected study (to the control, the host and the study's
// box) and the closing statuses of the open studies. The host may refuse a status: the user is
// told and the control and the box go back to the study's former status.
#include "app/mainwindow/TFormApplication.h"
#include "gui/widgets/StudyStatusControl.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "fileset/proxy/FileAccessProxies.h"
#include "platform/com/Library.h"

namespace vistrel_main {

bool TFormApplication::StartStudyStatus(const std::wstring& definitions, const std::wstring& iconFolder,
                                        const std::wstring& studyStates) {
  if (!FStudyStatus->LoadStatuses(definitions, iconFolder)) return false;
  FStudyStatus->LoadStudyStates(studyStates);
  FStudyStatus->notification = [](void* data, int status) {
    static_cast<TFormApplication*>(data)->OnStudyStatusSelected(static_cast<uint8_t>(status));
  };
  FStudyStatus->notificationData = this;
  FStudyStatus->closeNotification = [](void* data, const std::string& uid, int status) {
    static_cast<TFormApplication*>(data)->OnClosingStudyStatus(uid, status);
  };
  FStudyStatus->closeNotificationData = this;
  if (!tbStudyStatus->DropdownMenu) {
    auto* menu = new TPopupMenu(this);
    menu->SetName("pmStudyStatus");
    tbStudyStatus->DropdownMenu = menu;
  }
  tbStudyStatus->SetStyle(tbsDropDown);
  FStudyStatus->AttachButton(tbStudyStatus);
  tbStudyStatus->SetVisible(true);
  ToolButton9->SetVisible(true);
  tbPatients->AlignControls();
  return true;
}

std::string TFormApplication::StudyUidOf(int study) const {
  if (!FileSetOpen() || FPatientIndex < 0 || study < 0) return {};
  const auto& patients = FFileSet.GetDicomDir()->Patients();
  if (FPatientIndex >= patients.Count()) return {};
  const ORN_dicom::TanPatientIE* patient = patients.At(FPatientIndex);
  if (study >= patient->FStudies.Count()) return {};
  return patient->FStudies.At(study)->GetStudyInstanceUID();
}

void TFormApplication::ShowStudyStatusInBox(int study, const std::string& uid) {
  ShowStudyStatusOn(FStudyBoxFrameSet ? FStudyBoxFrameSet->FindStudyBox(study) : nullptr, uid);
}

void TFormApplication::ShowStudyStatusOn(iSTUDY_BOX* box, const std::string& uid) {
  if (!box) return;
  TBitmap bitmap;
  if (FStudyStatus->GetStudyStatusIcon(uid, &bitmap, "normal")) {
    box->SetStatusHint(FStudyStatus->GetStudyStatusText(uid));
    box->SetStatusImage(true, &bitmap);
  } else {
    box->SetStatusImage(false, nullptr);
  }
}

void TFormApplication::OnStudyStatusSelected(uint8_t status) {
  const int study = FStudyBoxFrameSet ? FStudyBoxFrameSet->SelectedStudyKey() : -1;
  if (study == -1 || !FFileSet.FValid) return;
  const std::string uid = StudyUidOf(study);
  if (uid.empty()) return;
  const int former = FStudyStatus->GetStudyStatus(uid);
  FStudyStatus->SetStudyStatus(uid, status);
  ORN_dicom::iDICOM_FILE_SET_PROXY* proxy = ORN_dicom::GetOrCreateFileSetProxy();
  const int32_t answer = proxy ? proxy->CallSetStudyStatus(uid.c_str(), status) : -1;
  if (answer != 0) {
    // The host keeps the former status: so do the button and the box.
    if (former != -1) FStudyStatus->SetStudyStatus(uid, former);
    ShowStudyStatusInBox(study, uid);
    ShowMessageBox(L"The host application did not accept the study status (code " + std::to_wstring(answer) +
                       L").",
                   Texts.msgErrorCaption, MB_OK | MB_ICONERROR);
    return;
  }
  ShowStudyStatusInBox(study, uid);
}

void TFormApplication::OnClosingStudyStatus(const std::string& uid, int status) {
  // The status belongs to the study the control names, whichever box is selected.
  ORN_dicom::iDICOM_FILE_SET_PROXY* proxy = ORN_dicom::GetOrCreateFileSetProxy();
  if (proxy) proxy->CallSetStudyStatus(uid.c_str(), static_cast<uint8_t>(status));
  if (!FileSetOpen() || FPatientIndex < 0) return;
  const ORN_dicom::TanPatientIE* patient = FFileSet.GetDicomDir()->Patients().At(FPatientIndex);
  for (int study = 0; study < patient->FStudies.Count(); ++study)
    if (patient->FStudies.At(study)->GetStudyInstanceUID() == uid) ShowStudyStatusInBox(study, uid);
}

void TFormApplication::ApplyStudyStatusOnClose() {
  if (SessionNumber() == -1) return;
  FStudyStatus->ApplyStatusOnClose();
}

void TFormApplication::tbPatientsAdvancedCustomDrawButton(TToolBar* toolBar, TToolButton* button,
                                                          TCustomDrawState state, TCustomDrawStage,
                                                          TTBCustomDrawFlags&, bool& defaultDraw) {
  defaultDraw = true;
  if (!button || button->Name() != "tbStudyStatus") return;
  std::string name = "normal";
  if (state & cdsSelected)
    name = "checked";
  else if (state & cdsHot)
    name = "hot";
  if (state & (cdsDisabled | cdsGrayed)) name = "disabled";
  button->SetHint(FStudyStatus->GetHint());
  TBitmap bitmap;
  if (FStudyStatus->GetButtonIcon(&bitmap, name) && !bitmap.Empty()) {
    // Pressed, the left and top edges move one pixel further; the right and bottom stay.
    const int shift = (state & cdsSelected) ? 5 : 4;
    const TRect square = Rect(button->Left() + shift, button->Top() + shift, button->Left() + button->Height() - 4,
                              button->Top() + button->Height() - 4);
    bitmap.Transparent = true;
    if (bitmap.Width() > square.Width() || bitmap.Height() > square.Height())
      toolBar->Canvas()->StretchDraw(square, bitmap);
    else
      toolBar->Canvas()->Draw(square.Left, square.Top, bitmap);
  }
}

}  // namespace vistrel_main
