// The secondary MPR series of a stack window in the program: the context-menu command asks the
// dialog's preview size, the engine's projection record opens the dialog 100 ms later, and Next
// runs the creation run, whose slices become a new series of the main window's file set and are
// saved as key images are; the study box then shows the new series' tile. The pending dialog
// belongs to the window whose engine sent the record: it goes (or its run is cancelled) with
// that window, and its run never reaches a window that has gone.
#pragma once

#include <memory>
#include <string>

#include "app/main/MprSliceRequest.h"
#include "app/mainwindow/TFormApplication.h"
#include "derived/mpr/MprComputationHandoff.h"
#include "derived/mpr/SecondaryMprCreationRun.h"
#include "derived/mpr/TanSecondaryMPRSeriesGUI.h"
#include "viewer/contextmenu/TanSecondaryMPRSeriesIni.h"
#include "viewer/frame/StackWindowDialogs.h"
#include "viewer/stackwindow/TFrameStackWindow.h"

namespace vistrel_program {

inline std::unique_ptr<vistrel::TanSecondaryMPRSeriesDialogWrapper> NewSecondaryMprDialog(
    TFrameStackWindow& frame, vistrel_main::TFormApplication& window) {
  vistrel::SecondaryMprDialogSource source;
  source.Title = frame.Caption();
  // Scaled like the main window, with its texts, colours and monitors.
  source.Resources = window.FResources;
  source.GuiScale = window.FGuiScale;
  source.RunTask = [f = &frame, watch = frame.Life().Watcher(),
                    &window](vistrel::iSECONDARY_MPR_SERIES_CREATION_GUI_CALLBACK& gui) {
    if (!watch.Alive()) return false;  // the stack window went while the dialog waited
    TFrameStackWindow& frame = *f;
    static vistrel::SecondaryMprCreationRun creation;
    const orn_ini::TanSecondaryMPRSeriesIni ini;
    vistrel::MprTaskSettings s;
    s.Engine = frame.EngineWindow();
    s.TempDir = ini.GetTempDir() ? ini.GetTempDir() : "";
    s.LogFile = ini.GetLogFile() ? ini.GetLogFile() : "";
    s.UserName = ini.GetRealName() ? ini.GetRealName() : "";
    s.Mip = frame.IsMprMipMode();
    vistrel::MprCreationContext context;
    context.FileSet = &window.FFileSet;
    context.Patient = window.FListedPatient;  // the patient whose tiles the studies panel shows
    context.LogFile = s.LogFile;
    context.ShowError = [](const std::wstring& text) { Application->MessageBox(text, L"Error", MB_ICONERROR); };
    // The new slices are saved as the key images are: through the file-set proxy (the program's
    // own file set, or the host's through its key-object saver).
    context.StartExport = [&window](const std::string& folder) { return window.ArchiveKeyImageFolder(folder); };
    // Each slice travels up through the stack's tile, which adds its numbers; after the last one
    // the study box shows the new series' tile. A window without a tile has no stack to derive
    // from: its slices are refused.
    s.OnFile = [&](const std::string& computed, const std::string& target, int32_t index, bool first, bool last,
                   const std::string& user, const std::wstring& name, const std::wstring& description, bool mip) {
      // What the slice became counts, not whether the study box could show the new tile.
      bool created = false;
      const TMprSliceRequest request = [&](int study, int series, int stack, int& output) {
        vistrel::MprCreationSlice slice{study, series, stack, computed, target, index, first, last, user, name,
                                        description, mip};
        created = creation.Run(context, slice, output);
        return created;
      };
      if (watch.Alive() && frame.OnMprSliceRequest) frame.OnMprSliceRequest(&request);
      return created;
    };
    // A run the engine or the disk ends is told in the same box as a slice that fails.
    s.ShowError = context.ShowError;
    s.ErrorSaving = context.ErrorSaving;
    return vistrel::RunMprTask(s, gui);
  };
  return std::make_unique<vistrel::TanSecondaryMPRSeriesDialogWrapper>(source, &vistrel::TanSecondaryMPRSeriesGUI::Make);
}

// The stack window whose engine's record made the pending dialog; null when none waits.
inline TFrameStackWindow*& PendingSecondaryMprWindow() {
  static TFrameStackWindow* window = nullptr;
  return window;
}

inline void InstallSecondaryMprClosures(TFrameStackWindow& frame, vistrel_main::TFormApplication& window) {
  frame.GetSecondaryMprPictureSize = [&window](TFrameStackWindow* f, int& width, int& height) {
    auto wrapper = NewSecondaryMprDialog(*f, window);
    width = wrapper->GetPreviewWidth();
    height = wrapper->GetPreviewHeight();
    return true;
  };
  frame.OnSecondaryMprProjection = [&window](const void* data, uint32_t size, TFrameStackWindow* f) {
    // The dialog opens from a one-shot 100 ms timer, after the engine's message has returned,
    // as one of its window's dialogs.
    static TTimer* timer = [] {
      auto* t = new TTimer(nullptr);
      t->SetInterval(100);
      t->SetEnabled(false);
      t->OnTimer = [t](TObject*) {
        t->SetEnabled(false);
        vistrel::SecondaryMprPendingDialog& pending = vistrel::SecondaryMprPendingDialog::Instance();
        TFrameStackWindow* owner = PendingSecondaryMprWindow();
        if (owner == nullptr || pending.IsShowing()) return;
        if (TTeardownMessages::Active()) {
          t->SetEnabled(true);  // after the teardown: its window may have gone, and the dialog with it
          return;
        }
        TStackWindowDialog dialog(owner->Life());
        pending.OnTimer();
        if (PendingSecondaryMprWindow() == owner && !pending.HasPending()) PendingSecondaryMprWindow() = nullptr;
      };
      return t;
    }();
    std::string reason;
    if (vistrel::SecondaryMprPendingDialog::Instance().OnRecord(
            data, size, [&] { return NewSecondaryMprDialog(*f, window); }, [] { timer->SetEnabled(true); }, reason))
      PendingSecondaryMprWindow() = f;
  };
  frame.Life().AtEnd([f = &frame] {
    if (PendingSecondaryMprWindow() != f) return;
    vistrel::SecondaryMprPendingDialog& pending = vistrel::SecondaryMprPendingDialog::Instance();
    pending.WindowGone();
    if (!pending.IsShowing()) PendingSecondaryMprWindow() = nullptr;
  });
}

}  // namespace vistrel_program
