// Closing: the close button, the menu's exit and the window frame's close end the process at
// once, after the user has decided about temporary key images that were not archived.
#include <chrono>
#include <cstdio>
#include <thread>

#include "app/mainwindow/TFormApplication.h"
#include "derived/keyimages/KeyImageStore.h"
#include "platform/files/FileAttributes.h"
#include "platform/files/FindFiles.h"

namespace vistrel_main {

void TFormApplication::tbCloseClick(TObject*) {
  // The composer's answer is awaited with the window served: a close that comes meanwhile (or
  // while a question is up) is this one.
  if (FCloseAsking) return;
  FCloseAsking = true;
  struct TAsked {
    bool& flag;
    ~TAsked() { flag = false; }
  } asked{FCloseAsking};
  if (!QueryCloseComposer()) return;
  CheckTemporaryKeyImages();
  // The run's own temporary files go with it: left behind, every run added its finished key
  // images and every session its copies of the host's images to the disk, which filled up.
  CleanStandaloneKeyImages();
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  ApplyStudyStatusOnClose();
  // The session ends: the copies of the host's files (the patient's images) go with it.
  FHostFiles.RemoveCopies();
  TerminateProcess();
}

// No question can be shown: a save under way and a running composer are left as they are (the
// composer loses the display too), and transient key images are neither archived nor marked
// discarded, as nobody chose; the steps that need no answer run as at a close.
void TFormApplication::CloseWithoutDisplay() {
  CleanStandaloneKeyImages();
  ApplyStudyStatusOnClose();
}

void TFormApplication::exit1Click(TObject*) { tbCloseClick(nullptr); }

void TFormApplication::tbMinMaxClick(TObject*) { Minimize(); }

std::string TFormApplication::GetRunKeyImageFolder() { return GetKeyImageTempFolder(); }

void TFormApplication::CheckTemporaryKeyImages() {
  if (!tbSaveKeyImages->Visible() || !tbSaveKeyImages->Enabled()) return;
  if (ShowMessageBox(Texts.msgTempObjsWerenotSaved + L"\n" + Texts.msgQryToSave, Texts.msgWarningCaption,
                     MB_YESNO | MB_ICONQUESTION) == IDYES) {
    tbSaveKeyImagesClick(nullptr);
    return;
  }
  // Discarded, none waits any more: left enabled, the opening of another file set asked again
  // about key images already discarded.
  tbSaveKeyImages->SetEnabled(false);
  // The run folder's own transient files only: a link there leads to a file that is not the
  // run's, which is left as it is.
  ORN_key_images::TanKeyImageStore::DiscardTransient(GetRunKeyImageFolder());
}

}  // namespace vistrel_main
