// Key images of the main window: a stack window's capture block written as a transient key
// image of the study's key-image series, taken back, saved through the file-set proxy (the
// host's, through its key-object saver) with the archiving gauge of the status line, and the
// clean-up of the run's temporary folder and of stale ones (through the saver in a session;
// in-process at a stand-alone start, which still recovers what earlier runs left).
#include <string>
#include <vector>

#include "app/mainwindow/RunPresence.h"
#include "app/mainwindow/TFormApplication.h"
#include "app/mainwindow/TFormLoadingBar.h"
#include "derived/capture/TanKeyImagesIni.h"
#include "derived/keyimages/KeyImageCleaner.h"
#include "derived/keyimages/KeyImageFiles.h"
#include "derived/keyimages/StandaloneRecovery.h"
#include "derived/mpr/MprComputationHandoff.h"
#include "derived/mpr/MprTaskCleaner.h"
#include "fileset/proxy/FileAccessProxies.h"
#include "fileset/proxy/KeyObjectSaver.h"
#include "fileset/proxy/ProxyCodes.h"
#include "fileset/proxy/iDICOM_FILE_SET_PROXY.h"
#include "platform/com/Library.h"
#include "platform/files/FileOperations.h"
#include "platform/files/OwnFolders.h"
#include "platform/process/Process.h"
#include "platform/windows/Messages.h"
#include "viewer/contextmenu/TanSecondaryMPRSeriesIni.h"

namespace vistrel_main {

namespace {

constexpr const char* kSaverFileName = "Markstow.exe";

bool KeyImageSettingsValid() { return orn_ini::TanKeyImagesIni().IsValid(); }

std::string WithoutTrailingSeparator(std::string path) {
  if (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  return path;
}

}  // namespace

std::string TFormApplication::GetKeyImageTempFolder() {
  // Named once the settings allow it; the name stays the same for the whole run. Every call
  // makes the folder again when it has gone; "" when it cannot be made.
  if (!(KeyImagesAllowed ? KeyImagesAllowed() : KeyImageSettingsValid())) return RunKeyImageFolder;
  if (RunKeyImageFolder.empty()) {
    RunKeyImageFolder = ORN_key_images::GetKeyImageTempFolder();
    return RunKeyImageFolder;
  }
  if (platform::IsFolderNoLink(RunKeyImageFolder) || platform::MakeOwnFolder(RunKeyImageFolder))
    return RunKeyImageFolder;
  return {};
}

bool TFormApplication::CreateKeyImage(const void* block, uint32_t size, int32_t study, int32_t series,
                                      int32_t stack, bool& created, int32_t& position) {
  if (!FKeyImageStore) FKeyImageStore = std::make_unique<ORN_key_images::TanKeyImageStore>();
  const ORN_image::TStackPosition at{FileSetOpen() ? FListedPatient : -1, study, series, stack};
  uint8_t newSeries = 0;
  int32_t first = -1;
  std::string why;
  using ORN_key_images::TKeyImageError;
  const TKeyImageError error =
      FKeyImageStore->Create(FFileSet, at, block, size, GetKeyImageTempFolder(), newSeries, first, &why);
  std::wstring text;
  switch (error) {
    case TKeyImageError::None: break;
    case TKeyImageError::UidGeneration: text = Texts.msgUIDGenerationError + platform::Utf8ToWide(why); break;
    case TKeyImageError::TempFolder: text = Texts.msgErrorAccessTempSCFolder; break;
    case TKeyImageError::UidCreation: text = Texts.msgErrorUIDCreation; break;
    case TKeyImageError::Saving: text = Texts.msgErrorSavingSecondaryCapture; break;
  }
  if (error != TKeyImageError::None) {
    ShowMessageBox(text, Texts.msgErrorCaption, MB_OK | MB_ICONERROR);
    return false;
  }
  created = newSeries != 0;
  position = first;
  tbSaveKeyImages->SetEnabled(true);
  return true;
}

bool TFormApplication::RemoveTransientKeyImage(const std::string& sopInstanceUid) {
  if (!FileSetOpen()) return false;
  // The tiles still count the image being removed.
  const int before = FStudyBoxFrameSet ? FStudyBoxFrameSet->GetTransientKeyImageCount() : 0;
  if (!ORN_key_images::TanKeyImageStore::Remove(FFileSet, sopInstanceUid)) return false;
  tbSaveKeyImages->SetEnabled(before != 1);
  return true;
}

bool TFormApplication::GetStackImageKeys(int32_t study, int32_t series, int32_t stack, int32_t image,
                                         std::string& uid, std::string& path) {
  if (!FileSetOpen()) return false;
  return ORN_key_images::TanKeyImageStore::GetStackImageKeys(FFileSet, FListedPatient, study, series, stack, image,
                                                              uid, path);
}

void TFormApplication::ShowKeyImageButton() {
  // Key images are taken and saved in a session only.
  tbSaveKeyImages->SetVisible(SessionNumber() != -1 &&
                              (KeyImagesAllowed ? KeyImagesAllowed() : KeyImageSettingsValid()));
  tbSaveKeyImages->SetEnabled(false);
}

void TFormApplication::tbSaveKeyImagesClick(TObject*) {
  if (!FStudyBoxFrameSet) return;
  const int count = FStudyBoxFrameSet->GetTransientKeyImageCount();
  if (ShowMessageBox(Texts.msgConfirmImagesCount + std::to_wstring(count) + L"\n" + Texts.msgQueryToConfirm,
                     Texts.msgWarningCaption, MB_ICONWARNING | MB_OKCANCEL) != IDOK)
    return;
  for (int i = 0; i < FStudyBoxFrameSet->BoxCount(); ++i) FStudyBoxFrameSet->Box(i)->SaveTransientKeyImages();
}

bool TFormApplication::SaveStackKeyImages(int32_t study, int32_t series, int32_t stack) {
  if (!FileSetOpen() || !(KeyImagesAllowed ? KeyImagesAllowed() : KeyImageSettingsValid())) return false;
  const int count =
      ORN_key_images::TanKeyImageStore::MarkStackForSaving(FFileSet, FListedPatient, study, series, stack);
  if (count == 0) return true;
  tbSaveKeyImages->SetEnabled(false);
  return ArchiveMarked(count, false, GetKeyImageTempFolder());
}

bool TFormApplication::ArchiveKeyImageFolder(const std::string& folder) {
  const int count = ORN_key_images::TanKeyImageStore::MarkFolderForSaving(folder);
  if (count == 0) return true;
  return ArchiveMarked(count, true, folder);
}

void TFormApplication::ShowKeyImageCaption(const std::wstring& text) {
  ldlProgresBarBottom->SetCaption(text);
}

bool TFormApplication::ArchiveMarked(int32_t count, bool syncProgress, const std::string& folder) {
  FKeyImageProgress.AddBatch(count, syncProgress);
  CGaugeProgressBarBottom->MinValue = FKeyImageProgress.MinValue();
  CGaugeProgressBarBottom->MaxValue = FKeyImageProgress.MaxValue();
  CGaugeProgressBarBottom->SetProgress(FKeyImageProgress.Progress());
  CGaugeProgressBarBottom->SetVisible(true);
  ldlProgresBarBottom->SetLeft(CGaugeProgressBarBottom->Left() + CGaugeProgressBarBottom->Width() +
                               CGaugeProgressBarBottom->Height() / 2);
  ldlProgresBarBottom->SetTop((CGaugeProgressBarBottom->Height() - ldlProgresBarBottom->Height()) / 2);
  ShowKeyImageCaption(Texts.msgTransferringKeyImages + std::to_wstring(FKeyImageProgress.Done()) + L"\\" +
                      std::to_wstring(FKeyImageProgress.Expected()));
  ldlProgresBarBottom->SetVisible(true);
  // Right of the gauge, as the last of the bottom bar's left-aligned controls (not against
  // the clock); the message line gives up the room.
  ldlProgresBarBottom->SetAlign(alRight);
  ldlProgresBarBottom->SetAlign(alLeft);
  FitMessageLine();
  ORN_dicom::iDICOM_FILE_SET_PROXY* proxy = ORN_dicom::GetFileSetProxy();
  if (OnKeyImageGaugeChanged) OnKeyImageGaugeChanged();
  const int32_t code = proxy ? proxy->CallSaveKeyObjects(folder.c_str(), Handle()) : ORN_dicom::proxy_code::kNotPresent;
  if (code == 0) {
    if (SessionNumber() != -1) WatchKeyObjectSaver(folder);
    return true;
  }
  // Nothing will report the refused batch's files (they stay marked for the next cleaning):
  // the gauge waits only for the batches the saver took, and goes when there are none.
  ShowKeyImageCaption(Texts.msgErrorTransferringKeyImages);
  if (FKeyImageProgress.WithdrawBatch(count)) {
    CGaugeProgressBarBottom->MaxValue = FKeyImageProgress.MaxValue();
    CGaugeProgressBarBottom->SetProgress(FKeyImageProgress.Progress());
  } else {
    HideKeyImageGauge();
  }
  if (OnKeyImageGaugeChanged) OnKeyImageGaugeChanged();
  ShowMessageBox(Texts.msgErrorTransferringKeyImages, Texts.msgErrorCaption, MB_OK | MB_ICONERROR);
  return false;
}

void TFormApplication::HideKeyImageGauge() {
  ldlProgresBarBottom->SetVisible(false);
  CGaugeProgressBarBottom->SetVisible(false);
  CGaugeProgressBarBottom->MinValue = 1;
  CGaugeProgressBarBottom->MaxValue = 1;
  CGaugeProgressBarBottom->SetProgress(1);
}

namespace {
// How often the savers of a session are looked at while the gauge waits for them.
constexpr uint32_t kSaverWatchMs = 1000;
}  // namespace

void TFormApplication::WatchKeyObjectSaver(const std::string& folder) {
  for (const std::string& watched : FWatchedSavers)
    if (watched == folder) return;
  FWatchedSavers.push_back(folder);
  if (FWatchedSavers.size() == 1) platform::SetTimer(Handle(), SaverWatchTimerId(), kSaverWatchMs);
}

void TFormApplication::CheckKeyObjectSavers() {
  // The gauge has ended: every report came.
  if (!FKeyImageProgress.Visible()) FWatchedSavers.clear();
  for (const std::string& watched : FWatchedSavers) {
    if (!ORN_key_images::KeyObjectSaverEnded(watched)) continue;
    // The saver ended before it reported every object (killed or crashed): nothing will report
    // the rest, so the gauge would wait for good and never tell that the key images the user
    // saved did not reach the archive. It ends with the error; the files stay marked in their
    // folder for the next session's cleaning.
    EndKeyImageGaugeUnsaved(std::string(watched));  // a copy: the list is cleared there
    return;
  }
  if (FWatchedSavers.empty()) platform::KillTimer(Handle(), SaverWatchTimerId());
}

void TFormApplication::EndKeyImageGaugeUnsaved(const std::string& folder) {
  // Nothing will report the objects still expected: the gauge ends, and the user learns that
  // the save failed (left waiting, the gauge never ended and the failure went unsaid). The files
  // stay marked in their folder, for the next session start.
  FWatchedSavers.clear();
  platform::KillTimer(Handle(), SaverWatchTimerId());
  const bool series = !vistrel::MadeMprProcessFolder().empty() && folder == vistrel::MadeMprProcessFolder();
  const std::wstring what = series ? Texts.msgErrorSavingSecondaryMPRSeries : Texts.msgErrorTransferringKeyImages;
  ShowKeyImageCaption(what);
  FKeyImageProgress.WithdrawBatch(FKeyImageProgress.MaxValue());
  HideKeyImageGauge();
  if (OnKeyImageGaugeChanged) OnKeyImageGaugeChanged();
  ShowMessageBox(what, Texts.msgErrorCaption, MB_OK | MB_ICONERROR);
}

void TFormApplication::OnKeyImageArchived(int64_t result) {
  using TOutcome = ORN_key_images::TanKeyImageProgress::TOutcome;
  const TOutcome outcome = FKeyImageProgress.Report(result);
  if (outcome == TOutcome::Running) {
    CGaugeProgressBarBottom->SetProgress(FKeyImageProgress.Progress());
    ShowKeyImageCaption(Texts.msgTransferringKeyImages + std::to_wstring(FKeyImageProgress.Done()) + L"\\" +
                        std::to_wstring(FKeyImageProgress.Expected()));
    if (OnKeyImageGaugeChanged) OnKeyImageGaugeChanged();
    return;
  }
  if (outcome == TOutcome::Succeeded) {
    ShowKeyImageCaption(Texts.msgSuccessTransferringKeyImages);
  } else {
    ShowKeyImageCaption(Texts.msgErrorTransferringKeyImages);
    ShowMessageBox(Texts.msgErrorTransferringKeyImages, Texts.msgErrorCaption, MB_OK | MB_ICONERROR);
  }
  HideKeyImageGauge();
  if (OnKeyImageGaugeChanged) OnKeyImageGaugeChanged();
}

void TFormApplication::CleanKeyImageTempFiles() {
  const orn_ini::TanKeyImagesIni settings;
  if (settings.IsValid()) CleanStaleTempFolders(settings.GetTempDir(), true);
}

void TFormApplication::CleanMprTempFiles() {
  // Files of an ended run's reconstruction series were either saved then or are given up:
  // the saver only removes them.
  const orn_ini::TanSecondaryMPRSeriesIni settings;
  if (settings.IsValid()) CleanStaleTempFolders(settings.GetTempDir(), false);
}

bool TFormApplication::OthersPresentOn(const std::string& subject) {
  std::string resolved;
  if (!platform::ResolvedPath(subject, &resolved)) resolved = subject;
  std::unique_ptr<platform::Lock>& presence = FPresence[resolved];
  if (!presence) presence = std::make_unique<platform::Lock>(TakeRunPresence(resolved));
  // Not held (no state folder): as if another run were there, so nothing is cleaned.
  return presence->OthersPresent();
}

void TFormApplication::CleanStaleTempFolders(std::string root, bool askToSave) {
  root = WithoutTrailingSeparator(root);
  orn_key_images::TanKeyImageCleanerImplementation cleaner;
  // Another instance of the program, or two key-object savers at work: no cleaning now.
  const std::string program =
      ProgramProcessName.empty() ? platform::ProcessExecutableName(platform::CurrentProcessId()) : ProgramProcessName;
  if (cleaner.IsProcessRunning(program, nullptr) || cleaner.IsProcessRunning(SaverProcessName, nullptr)) return;
  bool removeOnly = true;
  if (askToSave)
    removeOnly = cleaner.HasStaleTransientFiles(root, nullptr) &&
                 ShowMessageBox(Texts.msgFoundTemporaryKeyObjects + L"\n" + Texts.msgConfirmSavingTemporaryObjects,
                                Texts.msgWarningCaption, MB_ICONWARNING | MB_YESNO) != IDYES;
  const auto session = static_cast<uint64_t>(SessionNumber());
  if (!cleaner.StartCleaner(static_cast<uint32_t>(session), static_cast<uint32_t>(session >> 32),
                            platform::ProgramFolder() + kSaverFileName, root, removeOnly))
    ShowMessageBox(Texts.msgErrorStartingCleanup, Texts.msgErrorCaption, MB_OK | MB_ICONERROR);
}

// Outside a session the key images a run marked for saving and the copies its saver had begun
// are settled here: a stand-alone run that ended before its saver stored them left them
// unstored for good, since no session start ever cleans a stand-alone file set.
bool TFormApplication::CleanStandaloneTempFolders(const std::string& dicomDir) {
  const orn_ini::TanKeyImagesIni keyImages(ProgramIniPath);
  const orn_ini::TanSecondaryMPRSeriesIni reconstructions(ProgramIniPath);
  std::vector<std::string> roots;
  if (keyImages.IsValid()) roots.push_back(WithoutTrailingSeparator(keyImages.GetTempDir()));
  if (reconstructions.IsValid()) roots.push_back(WithoutTrailingSeparator(reconstructions.GetTempDir()));
  // Another run of this user on this file set may be saving into it; runs of other users or on
  // other file sets do not count (what ended runs left is judged by each writer's own process).
  const std::string folder = dicomDir.substr(0, dicomDir.find_last_of('/') + 1);
  const bool othersPresent = OthersPresentOn(folder.empty() ? std::string(".") : folder);
  if (TempFoldersInUse ? TempFoldersInUse() : othersPresent) return false;
  return orn_key_images::RecoverEndedStandaloneRuns(ORN_dicom::GetFileSetProxy(), dicomDir, roots, &FFileSet);
}

void TFormApplication::CleanStandaloneKeyImages() {
  // A host's saver may still be working on the folder: only the program's own file set is
  // done with at close.
  if (SessionNumber() != -1 || RunKeyImageFolder.empty()) return;
  orn_key_images::RemoveFinishedKeyImages(RunKeyImageFolder, false);
}

}  // namespace vistrel_main
