// Opening another file set while the program runs: a DICOMDIR chosen in the open dialog, or a
// file set built from every DICOM file below a chosen folder, with its display stacks, and
// saved as a DICOMDIR in that folder when the user agrees. The key images of the file set left
// are settled first, and the program's file-set proxy follows the new DICOMDIR.
#include <set>
#include <vector>

#include "app/mainwindow/TFormApplication.h"
#include "app/mainwindow/TFormLoadingBar.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "fileset/proxy/FileAccessProxies.h"
#include "fileset/set/FileSetFiles.h"
#include "platform/com/Library.h"
#include "platform/files/FileAttributes.h"
#include "platform/files/FindFiles.h"
#include "platform/windows/Messages.h"

namespace vistrel_main {

namespace {

bool PathExists(const std::string& path) { return platform::GetFileAttributes(path) != platform::kInvalidFileAttributes; }

bool IsFolder(const std::string& path) {
  const uint32_t attributes = platform::GetFileAttributes(path);
  return attributes != platform::kInvalidFileAttributes && (attributes & platform::attr::Directory);
}

// The first "*.bmp" beside the executable, with its folder; empty when there is none.
std::string FirstBitmapIn(const std::string& folder) {
  platform::FindData data;
  platform::FindHandle find = platform::FindFirstFile(folder + "*.bmp", &data);
  if (find == platform::kInvalidFindHandle) return "";
  std::string found;
  do {
    if (!(data.attributes & platform::attr::Directory)) {
      found = folder + data.name;
      break;
    }
  } while (platform::FindNextFile(find, &data));
  platform::FindClose(find);
  return found;
}

}  // namespace

void TFormApplication::ClearShownFileSet() {
  // Nothing of the old file set may outlive it: no box tick, no window, no box.
  platform::KillTimer(Handle(), FStudyBoxTimerId);
  FStudyBoxesComplete = true;
  if (FClientArea) FClientArea->ReleaseAllWindows();
  FClientArea.reset();
  FStudyBoxFrameSet.reset();
  FListedPatient = -1;
  FNextStudyBox = -1;
  FPatientIndex = FStudyIndex = FStackIndex = -1;
  lblStudiesListTitle->SetCaption(Texts.FStudiesTitle);
  FPatientInfo->SetPatientID(L"");
  FPatientInfo->SetPatientName(L"");
  FPatientInfo->SetPatientSex(L"");
  FPatientInfo->SetPatientBirthDate(L"");
  FPatientInfo->SetPatientPosition(0, 0);
  FMessagePanel->SetMessage(L"");
  FImagePatients.clear();
  FToldConflictingPatients.clear();
}

void TFormApplication::FollowOpenedFileSet(const std::string& dicomDirPath) {
  ShowKeyImageButton();
  // A session's file sets are the host's, and so is its proxy.
  if (SessionNumber() != -1) return;
  ORN_dicom::NewLocalFileSetProxy(dicomDirPath.empty() ? nullptr : dicomDirPath.c_str());
}

void TFormApplication::TellOpeningEnded() {
  if (OnOpeningEnded) OnOpeningEnded();
}

void TFormApplication::TellConflictingPatients() {
  // The records merge files by Patient ID alone: when the files of one ID disagree on the
  // patient's name, sex or birth date, the user hears of it before reading the studies side by
  // side or saving the folder's DICOMDIR (a derived object takes its identity from its image).
  ORN_dicom::TanDicomDirObject* dir = FFileSet.GetDicomDir();
  if (dir == nullptr) return;
  const std::set<std::string>& ids = dir->DirectoryInfo().Tree().ConflictingPatientIDs();
  if (ids.empty()) return;
  FToldConflictingPatients.insert(ids.begin(), ids.end());
  ShowMessageBox(ConflictingPatientsText(ids), Texts.msgWarningCaption, MB_OK | MB_ICONWARNING);
}

std::wstring TFormApplication::ConflictingPatientsText(const std::set<std::string>& ids) {
  std::wstring list;
  for (const std::string& id : ids) list += (list.empty() ? L"\"" : L"\", \"") + platform::Utf8ToWide(id);
  list += L"\"";
  return L"The images of Patient ID " + list +
         L" disagree on the patient's name, sex or birth date: they may belong to different patients.";
}

void TFormApplication::NoteImagePatient(iSTACK_WINDOW& window, const ORN_dicom::TanPatientIE& patient,
                                        const ORN_dicom::TanStudyIE& study) {
  // A DICOMDIR or a host's file set holds one patient record per Patient ID, so nothing at
  // opening tells whether its studies' images name one person, and the images of two people
  // under one ID would be laid out side by side as current and prior. The header each window
  // reads of its first image is compared with the other studies' here, and a mismatch is told.
  ORN_dicom::TPatientIdentity named;
  if (!window.FirstImagePatient(named)) return;
  const std::string id = patient.GetPatientID();
  const std::string uid = study.GetStudyInstanceUID();
  std::map<std::string, ORN_dicom::TPatientIdentity>& studies = FImagePatients[id];
  studies.emplace(uid, named);
  if (FToldConflictingPatients.count(id) != 0) return;
  for (const auto& [other, otherNamed] : studies) {
    if (other == uid || !ORN_dicom::PatientsDisagree(named, otherNamed)) continue;
    // The message line, not a box: a protocol or the user is laying out the studies now. The
    // line holds the host's messages only, save this notice: a wrong patient's images shown
    // beside this patient's as a prior are a plainly wrong result, which the user must hear of.
    FToldConflictingPatients.insert(id);
    FMessagePanel->SetMessage(ConflictingPatientsText({id}));
    return;
  }
}

void TFormApplication::OpenDicomDirFileExecute(TObject*) {
  if (!OpenDicomDirFileDialog->Execute()) return;
  const std::string path = platform::WideToUtf8(OpenDicomDirFileDialog->FileName);
  tbClose->SetEnabled(false);
  Application->ProcessMessages();

  std::unique_ptr<app::TFormLoadingBar> bar = MakeLoadingBar(FirstBitmapIn(ExecutableFolder()), Texts.FDicomDirInitializeText);
  bar->SetInfoText(0, 0, path.c_str());
  bar->Show();
  Application->ProcessMessages();

  // The new DICOMDIR is read aside: the open file set stays open and shown until the new one
  // has been read and accepted. Read into the shown file set, a refused DICOMDIR closed it
  // under windows that still showed its records, and the next click on them used freed ones.
  ORN_dicom::TanDicomFileSet candidate(FFileSet.GetRejectFolder());
  candidate.OnProgress = std::move(FFileSet.OnProgress);
  FFileSet.OnProgress = nullptr;
  candidate.OpenDicomDir(path);
  bar->Hide();
  candidate.OnProgress = nullptr;

  if (!candidate.FValid) {
    ShowMessageBox(Texts.msgDicomDirInitError + L"\n" + platform::Utf8ToWide(candidate.GetLastError()),
                   Texts.msgErrorCaption, MB_OK | MB_ICONERROR);
  } else if (!candidate.IsOwnDicomDir()) {
    ShowMessageBox(Texts.msgDicomDirIncorrect, Texts.msgErrorCaption, MB_OK | MB_ICONERROR);
  } else {
    // The waiting key images belong to the file set being left: saved into it or discarded
    // now, as at close; else they were lost with it. The key-image saver then follows the
    // opened DICOMDIR: left on the old one, it stored the new file set's key images there.
    CheckTemporaryKeyImages();
    ClearShownFileSet();
    FFileSet.SwapContents(candidate);
    FollowOpenedFileSet(path);
    // The references and the engine follow the new tree before the old one is freed: kept
    // from the old tree, the protocol button ran protocols over freed records.
    InitializeHangingProtocols(false);
    candidate.Close();  // the old file set, no longer shown
    const int count = PatientCount();
    if (count == 1) {
      ShowFirstOf(count);
      FPatientInfo->SetPatientPosition(count, 1);
      UpdatePatientButtons(count, 0);
    } else if (count > 1) {
      ConnectStandaloneNavigation();
      ShowFirstOfSeveralPatients(count);
      tbPatientsList->Click();
    }
  }
  tbClose->SetEnabled(true);
  TellOpeningEnded();
}

bool TFormApplication::SaveFolderDicomDir(const std::string& folder, app::TFormLoadingBar& bar) {
  const std::string target = folder + "/DICOMDIR";
  const std::wstring shownTarget = platform::Utf8ToWide(target);
  if (PathExists(target) &&
      ShowMessageBox(Texts.msgFileAlreadyExists + L"\n" + shownTarget + L"\n" + Texts.msgQryToReplace,
                     Texts.msgWarningCaption, MB_YESNO | MB_ICONQUESTION) != IDYES)
    return false;
  bar.SetCaption(Texts.msgBuildingPrivatePDI);
  bar.SetInfoText(0, 0, " ");
  bar.SetProgress(0, 0, 0);
  bar.Show();
  Application->ProcessMessages();
  // Every image and the DICOMDIR are written, or every file stays as it was; the error text
  // says which, and why.
  const bool saved = FFileSet.SaveWithImages();
  bar.Hide();
  if (!saved) {
    ShowMessageBox(Texts.msgErrorSavingDicomdir + L"\n" + platform::Utf8ToWide(FFileSet.GetLastError()),
                   Texts.msgErrorCaption, MB_OK | MB_ICONERROR);
    return false;
  }
  FollowOpenedFileSet(target);
  ShowMessageBox(shownTarget + L"\n" + Texts.msgSavedSuccessfully, Texts.msgNotifyCaption, MB_OK | MB_ICONINFORMATION);
  return true;
}

void TFormApplication::OpenFolderExecute(TObject*) {
  if (!FLastFolder.empty() && !IsFolder(FLastFolder)) FLastFolder.clear();
  std::wstring chosen = platform::Utf8ToWide(FLastFolder);
  const bool accepted = SelectFolder ? SelectFolder(chosen) : SelectDirectory(L"Select Folder", L"", chosen);
  if (!accepted) return;
  std::string folder = platform::WideToUtf8(chosen);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  FLastFolder = folder;
  // The waiting key images belong to the file set being left: saved into it or discarded now,
  // as at close; else they were lost with it.
  CheckTemporaryKeyImages();
  tbClose->SetEnabled(false);
  Application->ProcessMessages();

  std::unique_ptr<app::TFormLoadingBar> bar = MakeLoadingBar("", Texts.msgInitializationFromFolder);
  FFileSet.OnFileDone = [b = bar.get()](int32_t count, int32_t index, const char* file) {
    b->SetInfoText(count, index, file);
  };
  bar->Show();
  Application->ProcessMessages();

  // The windows let go of the file set before it is rebuilt: left showing it, a failed build
  // closed it under them and the next click used freed records.
  ClearShownFileSet();
  FollowOpenedFileSet("");
  // The program's file set has no reject folder: a file that cannot be added stays where it
  // is, untouched, since nobody agreed to move the user's files out of their folder. Each one is
  // named with its reason in the reject log beside the program (not in the user's folder, which
  // changes only when the user agrees to save).
  const std::string leftOutLog = ExecutableFolder() + ORN_dicom::TanDicomFileSet::kRejectLogName;
  FFileSet.SetLeftOutLog(leftOutLog);
  FFileSet.BuildFromFolder(folder, true);
  FFileSet.SetLeftOutLog("");
  if (!FFileSet.FValid) {
    bar->Hide();
    ShowMessageBox(Texts.msgDicomDirInitError + L"\n" + platform::Utf8ToWide(FFileSet.GetLastError()),
                   Texts.msgErrorCaption, MB_OK | MB_ICONERROR);
    FFileSet.Close();
    tbHP->SetEnabled(false);
  } else {
    bar->SetCaption(Texts.msgBuildingStacks);
    bar->SetInfoText(0, 0, " ");
    bar->SetProgress(0, 0, 0);
    FFileSet.BuildStacks(true);
    bar->Hide();
    TellConflictingPatients();

    // The user's folder changes only when the user agrees: the pixel-data index rewrites the
    // images, so it runs only with the saving. Run before the question, it rewrote every image
    // of the folder even when the user then answered No.
    if (ShowMessageBox(Texts.msgDicomdirCreated + L"\n" + Texts.msgQryToSave, Texts.msgWarningCaption,
                       MB_YESNO | MB_ICONQUESTION) == IDYES)
      SaveFolderDicomDir(folder, *bar);

    // The protocols follow the new tree whatever it holds (kept from the old one, they ran
    // over freed records); the patient's studies are added for the protocol button.
    InitializeHangingProtocols(true);
    FPatientIndex = FStudyIndex = FStackIndex = -1;
    const int count = PatientCount();
    ORN_dicom::TanPatientIE* first = count > 0 ? FFileSet.GetDicomDir()->Patients().At(0) : nullptr;
    if (count == 1 && first->FStudies.Count() == 1 && first->FStudies.At(0)->GetStackCount() == 1) {
      ShowStudy(0, 0, 0);
      FPatientInfo->SetPatientPosition(1, 1);
      UpdatePatientButtons(1, 0);
    } else if (count > 0) {
      if (count > 1) ConnectStandaloneNavigation();
      else tbPatientsList->OnClick = [this](TObject* s) { PatientListClick(s); };
      ShowFirstOfSeveralPatients(count);
      tbPatientsList->Click();
    }
  }
  FFileSet.OnProgress = nullptr;
  FFileSet.OnFileDone = nullptr;
  bar.reset();
  tbClose->SetEnabled(true);
  TellOpeningEnded();
}

}  // namespace vistrel_main
