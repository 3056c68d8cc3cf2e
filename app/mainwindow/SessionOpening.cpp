// The session branch of the start: the host's file set through the data-broker proxies, its
// start selection, the patient position in the host's list, the Lossy setting, the host's
// study statuses and messages, and the patient buttons that ask the host for another patient.
// After the host has moved to another patient, its file set is fetched again and shown.
#include <cstdio>
#include <sstream>

#include "app/mainwindow/EngineFileLists.h"
#include "app/mainwindow/TFormApplication.h"
#include "print/composer/ComposerRun.h"
#include "app/mainwindow/TFormLoadingBar.h"
#include "gui/widgets/StudyStatusControl.h"
#include "derived/mpr/MprComputationHandoff.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "fileset/proxy/BrokerProxies.h"
#include "fileset/proxy/ProxyCodes.h"
#include "fileset/proxy/TanWebSettingsIni.h"
#include "platform/com/Library.h"
#include "platform/files/FileOperations.h"
#include "platform/process/Process.h"
#include "platform/windows/Messages.h"

namespace vistrel_main {

namespace {

constexpr int32_t kUnsupportedStudyType = 0x4005;

// A block the host owns, given back when done with.
struct THostText {
  ORN_dicom::iDICOM_FILE_SET_PROXY* proxy;
  const char* text = nullptr;
  int32_t length = 0;
  ~THostText() {
    if (text) proxy->CallReleaseBuffer(text);
  }
  bool Usable() const { return text && length > 0 && text[0] != '\0'; }
  // The host may put byte-order marks in front of its documents: any leading run of their
  // bytes (EF, BB, BF) goes; the rest is read in the code page asked for.
  std::wstring Decoded() const {
    const char* bytes = text;
    int32_t count = length;
    while (count > 0 && (static_cast<unsigned char>(*bytes) == 0xEF || static_cast<unsigned char>(*bytes) == 0xBB ||
                         static_cast<unsigned char>(*bytes) == 0xBF)) {
      ++bytes;
      --count;
    }
    return TFormApplication::DecodeHostText(-1, bytes, count);
  }
};

}  // namespace

void TFormApplication::OpenSessionFileSet() {
  CleanKeyImageTempFiles();
  CleanMprTempFiles();
  tbLossyMode->SetEnabled(true);
  std::unique_ptr<app::TFormLoadingBar> bar = MakeLoadingBar("", Texts.FDicomDirInitializeText);
  bar->SetInfoText(0, 0, "Initialization...");
  bar->Show();
  Application->ProcessMessages();

  const auto session = static_cast<uint64_t>(SessionNumber());
  const auto low = static_cast<uint32_t>(session), high = static_cast<uint32_t>(session >> 32);
  int32_t code = ORN_dicom::proxy_code::kNotPresent;
  if (ORN_dicom::iDICOM_FILE_SET_PROXY* proxy = ORN_dicom::CreateBrokerFileSetProxy(low, high))
    code = proxy->CallLoadFileSet(&FFileSet, false);
  // The host's images are fetched through the broker by their file IDs (the engine reads local
  // copies), so its file-object proxy is made whatever the reconstruction settings. Made only
  // with valid settings, a session without them looked for the host's file IDs on the local
  // disk, found nothing and showed no image.
  ORN_dicom::CreateBrokerFileObjectProxy(low, high);

  bar->Hide();
  FFileSet.OnProgress = nullptr;
  bar.reset();
  FFileSet.RebuildReferences();

  if (!CheckSessionFileSet(code, true)) {
    FFileSet.Close();
    CloseProgram();
    return;
  }
  // The composer starts in the background once the host's file set is open.
  if (FComposerAvailable) vistrel::print::StartComposerAsync();
  ShowSessionPatient();
  FMessagePanel->StartPolling();
  ConnectHostNavigation();
  InitializeHangingProtocols(false);
  // A hanging protocol the engine accepted runs in place of the advanced tool's auto-run.
  if (FHPProxy && tbHP->Enabled())
    RunHangingProtocolAtStart();
  else
    AutoRunAdvancedTool();
}

bool TFormApplication::CheckSessionFileSet(int32_t code, bool closing) {
  const std::wstring closed = closing ? L"\n" + Texts.msgApplicationClosed : std::wstring();
  if (code == kUnsupportedStudyType) {
    ShowMessageBox(Texts.msgUnsupportedStudyType + closed, Texts.msgErrorCaption, MB_OK | MB_ICONERROR);
    return false;
  }
  if (code != 0) {
    char text[16];
    std::snprintf(text, sizeof text, "(0x%04X)", static_cast<unsigned>(code));
    ShowMessageBox(Texts.msgDataInitializationError + platform::Utf8ToWide(text) + closed, Texts.msgErrorCaption,
                   MB_OK | MB_ICONERROR);
    return false;
  }
  if (!FFileSet.FValid) {
    ShowMessageBox(Texts.msgDicomDirInitError + L"\n" + platform::Utf8ToWide(FFileSet.GetLastError()) + closed,
                   Texts.msgErrorCaption, MB_OK | MB_ICONERROR);
    return false;
  }
  if (!FFileSet.IsOwnDicomDir() || !FFileSet.Refresh()) {
    ShowMessageBox(Texts.msgDicomDirIncorrect + closed, Texts.msgErrorCaption, MB_OK | MB_ICONERROR);
    return false;
  }
  return true;
}

void TFormApplication::ShowSessionPatient() {
  FPatientIndex = FStudyIndex = FStackIndex = -1;
  FNamedHostFiles.clear();
  int patient = -1, study = -1, stack = -1;

  int32_t count = 0, position = -1;
  ORN_dicom::iDICOM_FILE_SET_PROXY* proxy = ORN_dicom::GetFileSetProxy();
  if (proxy && proxy->CallIsAvailable()) proxy->CallGetPatientPosition(&count, &position);
  FPatientInfo->SetPatientPosition(count, position + 1);
  UpdatePatientButtons(count, position);
  // A host that could not tell the position (count 0) left the window without its tool strip:
  // no Close, no File menu, nothing to go on with.
  pnlToolButtons->SetVisible(true);

  const orn_ini::TanWebSettingsIni web;
  tbLossyMode->SetVisible(web.HasLossy());
  tbLossyMode->SetDown(web.HasLossy() && web.GetLossy());
  ShowKeyImageButton();
  ToolButton1->SetVisible(tbLossyMode->Visible() && tbSaveKeyImages->Visible());
  ToolButton8->SetVisible(tbLossyMode->Visible() || tbSaveKeyImages->Visible());

  // Without a start selection (or one naming no patient here) the indexes stay as they are.
  if (!FindStartSelection(patient, study, stack) || patient < 0) {
    ShowStudy(patient, study, -1);
    return;
  }
  if (position >= 0) LoadHostStudyStatuses(patient);
  // The study-status button takes the shown study once one of its tiles is selected (the
  // start's own click on the start stack does so).
  ShowStudy(patient, study, study >= 0 && stack >= 0 ? stack : -1);
}

void TFormApplication::LoadHostStudyStatuses(int patient) {
  ORN_dicom::iDICOM_FILE_SET_PROXY* proxy = ORN_dicom::GetFileSetProxy();
  if (!proxy || !FileSetOpen() || patient < 0 || patient >= PatientCount()) return;

  // The definitions, once per session: they show the button and attach the control to it.
  if (!FHostStatusesLoaded) {
    char folder[255] = {};
    THostText definitions{proxy};
    if (proxy->CallGetStudyStatusDefinitions(folder, &definitions.text, &definitions.length) == 0 &&
        definitions.Usable() && folder[0] != '\0') {
      const std::wstring text = definitions.Decoded();
      const std::wstring icons = DecodeHostText(-1, folder, static_cast<int32_t>(strnlen(folder, sizeof folder)));
      if (!text.empty()) FHostStatusesLoaded = StartStudyStatus(text, icons, std::wstring());
    }
  }

  // Then the statuses of the patient's studies.
  std::wstring states;
  // The ID as stored in the record (a DICOM value keeps its padding space): the host stores the
  // ID as the DICOM value and is asked for it so.
  const std::string patientID = FFileSet.GetDicomDir()->Patients().At(patient)->GetStoredPatientID();
  if (!patientID.empty()) {
    THostText block{proxy};
    if (proxy->CallGetPatientStudyStatuses(patientID.c_str(), &block.text, &block.length) == 0 && block.Usable())
      states = block.Decoded();
  }
  if (FHostStatusesLoaded && !states.empty()) FStudyStatus->LoadStudyStates(states);
}

void TFormApplication::NotifyHostSeriesShown(ORN_dicom::TanPatientIE& patient, ORN_dicom::TanStudyIE& study,
                                             ORN_dicom::TanSeriesIE& series) {
  if (SessionNumber() == -1) return;
  ORN_dicom::iDICOM_FILE_SET_PROXY* proxy = ORN_dicom::GetFileSetProxy();
  if (!proxy || !proxy->CallIsAvailable()) return;
  proxy->CallNotifySeriesDisplayed(patient.GetPatientID().c_str(), study.GetStudyInstanceUID().c_str(),
                                   series.GetSeriesInstanceUID().c_str(), 0);
}

void TFormApplication::ConnectHostNavigation() {
  // The caption's buttons get the patient handlers, which ask the host in a session.
  ConnectStandaloneNavigation();
  tbNextPatient->OnClick = [this](TObject* s) { HostNextPatient(s); };
  tbPrevPatient->OnClick = [this](TObject* s) { HostPreviousPatient(s); };
  tbFirstPatient->OnClick = [this](TObject* s) { HostFirstPatient(s); };
  tbLastPatient->OnClick = [this](TObject* s) { HostLastPatient(s); };
  tbPatientsList->OnClick = [this](TObject* s) { HostShowPatientList(s); };
}

void TFormApplication::ReloadSessionFileSet() {
  ORN_dicom::iDICOM_FILE_SET_PROXY* proxy = ORN_dicom::GetFileSetProxy();
  if (!proxy) return;
  ClearShownFileSet();
  FFileSet.Close();
  const int32_t code = proxy->CallLoadFileSet(&FFileSet, false);
  if (!CheckSessionFileSet(code, false)) {
    // The host's new patient cannot be shown: the window stays empty.
    FFileSet.Close();
    tbHP->SetEnabled(false);
    return;
  }
  InitializeHangingProtocols(false);
  ShowSessionPatient();
}

namespace {

// Rewrites the lines of a list (LF after each, one NUL at the end) through `rename`; false when
// a line cannot be renamed.
bool RenameListLines(const std::string& list, std::ostream& out, const std::function<std::string(const std::string&)>& rename) {
  std::istringstream in(list.substr(0, list.find('\0')));
  std::string line;
  while (std::getline(in, line)) {
    const std::string renamed = rename(line);
    if (renamed.empty()) return false;
    out << renamed << '\n';
  }
  out << '\0';
  return true;
}

}  // namespace

std::string TFormApplication::HostFileCopy(const std::string& fileID, TUnfetchedHostFile& failure) {
  failure = TUnfetchedHostFile{fileID, 0, std::string()};
  if (!FileSetOpen() || FListedPatient < 0) return std::string();
  // Two patients of the host may use one file ID: the copies are kept per patient.
  const std::string patient = FFileSet.GetDicomDir()->Patients().At(FListedPatient)->GetPatientID();
  bool saved = true;
  const std::string path = FHostFiles.CopyOf(patient, fileID, [&](std::ostream& out) {
    ORN_dicom::TanDicomFileObject file;
    ORN_dicom::iDICOM_FILE_OBJECT_PROXY* proxy = ORN_dicom::GetOrCreateFileObjectProxy();
    failure.code =
        proxy ? proxy->LoadFileObject(fileID.c_str(), &file, true, false) : ORN_dicom::proxy_code::kNotPresent;
    saved = failure.code != 0 || file.SaveToStream(out);
    return failure.code == 0 && saved;
  });
  if (path.empty() && failure.code == 0)
    failure.reason = !saved ? std::string("its copy cannot be written") : FHostFiles.LastFailure();
  return path;
}

void TFormApplication::ShowUnfetchedHostFiles() {
  platform::KillTimer(Handle(), UnfetchedFilesTimerId());
  std::wstring text = L"The host's files of the stack cannot be read:";
  bool named = false;
  for (const TUnfetchedHostFile& file : FUnfetchedHostFiles) {
    if (!FNamedHostFiles.insert(file.fileID).second) continue;
    // The host's code of a fetch that failed; else why the copy could not be made here.
    char number[16];
    std::snprintf(number, sizeof number, " (0x%04X)", static_cast<unsigned>(file.code));
    const std::string why = file.code == 0 && !file.reason.empty() ? " (" + file.reason + ")" : std::string(number);
    text += L"\n" + platform::Utf8ToWide(file.fileID) + platform::Utf8ToWide(why);
    named = true;
  }
  FUnfetchedHostFiles.clear();
  if (named) ShowMessageBox(text, Texts.msgErrorCaption, MB_OK | MB_ICONERROR);
}

bool TFormApplication::FillHostEngineFileLists(int32_t study, int32_t series, int32_t stack, bool lossy,
                                               std::ostream& images, std::ostream& presentationStates,
                                               std::ostream& frames, std::string& key) {
  // In lossy mode the host's file IDs name the copies in the "LOSSY" folder beside its files.
  // The engine reads files by path: a host's file ID names no file here, and a stack of the
  // host's patient showed no picture, so the lists name local copies fetched from the host.
  std::ostringstream hostImages, hostStates, hostFrames, localImages, localStates;
  if (!::vistrel_main::FillEngineFileLists(&FFileSet, FListedPatient, study, series, stack, lossy, hostImages,
                                           hostStates, hostFrames, key, RunKeyImageFolder,
                                           vistrel::MadeMprProcessFolder()))
    return false;
  // The run's own key images and secondary MPR slices are read where they are; the rest comes
  // from the host.
  TUnfetchedHostFile failed;
  auto copy = [&](const std::string& id) {
    for (const std::string& own : {RunKeyImageFolder, vistrel::MadeMprProcessFolder()})
      if (!own.empty() && id.compare(0, own.size() + 1, own + "/") == 0) return id;
    return HostFileCopy(id, failed);
  };
  // Nothing is written unless every file could be named. The first file that could not be had
  // is named to the user, once the tile's start has returned.
  if (!RenameListLines(hostImages.str(), localImages, copy) || !RenameListLines(hostStates.str(), localStates, copy)) {
    if (!failed.fileID.empty()) {
      FUnfetchedHostFiles.push_back(failed);
      platform::SetTimer(Handle(), UnfetchedFilesTimerId(), 10);
    }
    return false;
  }
  images << localImages.str();
  presentationStates << localStates.str();
  frames << hostFrames.str();
  return true;
}

}  // namespace vistrel_main
