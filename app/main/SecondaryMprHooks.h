// The secondary MPR series of a stack window in the program: the context-menu command asks the
// dialog's preview size, the engine's projection record opens the dialog 100 ms later, and Next
// runs the creation run, whose slices become a new series of the main window's file set; the
// studies panel is then shown anew with the new series' tile.
#pragma once

#include <memory>
#include <string>

#include "app/mainwindow/TFormApplication.h"
#include "derived/mpr/MprComputationHandoff.h"
#include "derived/mpr/SecondaryMprCreationRun.h"
#include "derived/mpr/TanSecondaryMPRSeriesGUI.h"
#include "viewer/contextmenu/TanSecondaryMPRSeriesIni.h"
#include "viewer/stackwindow/TFrameStackWindow.h"

namespace vistrel_program {

inline std::unique_ptr<vistrel::TanSecondaryMPRSeriesDialogWrapper> NewSecondaryMprDialog(
    TFrameStackWindow& frame, vistrel_main::TFormApplication& window) {
  vistrel::SecondaryMprDialogSource source;
  source.Title = frame.Caption();
  source.RunTask = [&frame, &window](vistrel::iSECONDARY_MPR_SERIES_CREATION_GUI_CALLBACK& gui) {
    static vistrel::SecondaryMprCreationRun creation;
    const orn_ini::TanSecondaryMPRSeriesIni ini;
    vistrel::MprTaskSettings s;
    s.Engine = frame.EngineWindow();
    s.TempDir = ini.GetTempDir() ? ini.GetTempDir() : "";
    s.LogFile = ini.GetLogFile() ? ini.GetLogFile() : "";
    s.UserName = ini.GetRealName() ? ini.GetRealName() : "";
    int32_t study = -1, series = -1, stack = -1;
    if (frame.GetStackNumbers) frame.GetStackNumbers(study, series, stack);
    vistrel::MprCreationContext context;
    context.FileSet = &window.FFileSet;
    context.Patient = window.FPatientIndex;
    context.LogFile = s.LogFile;
    context.ShowError = [](const std::wstring& text) { Application->MessageBox(text, L"Error", MB_ICONERROR); };
    int32_t output = -1;
    s.OnFile = [&](const std::string& computed, const std::string& target, int32_t index, bool first, bool last,
                   const std::string& user, const std::wstring& name, const std::wstring& description, bool mip) {
      vistrel::MprCreationSlice slice{study, series, stack, computed, target, index, first, last, user, name,
                                      description, mip};
      return creation.Run(context, slice, output);
    };
    const bool created = vistrel::RunMprTask(s, gui);
    if (created) window.ShowPatient(window.FPatientIndex);  // the new series' tile appears
    return created;
  };
  return std::make_unique<vistrel::TanSecondaryMPRSeriesDialogWrapper>(source, &vistrel::TanSecondaryMPRSeriesGUI::Make);
}

inline void InstallSecondaryMprClosures(TFrameStackWindow& frame, vistrel_main::TFormApplication& window) {
  frame.GetSecondaryMprPictureSize = [&window](TFrameStackWindow* f, int& width, int& height) {
    auto wrapper = NewSecondaryMprDialog(*f, window);
    width = wrapper->GetPreviewWidth();
    height = wrapper->GetPreviewHeight();
    return true;
  };
  frame.OnSecondaryMprProjection = [&window](const void* data, uint32_t size, TFrameStackWindow* f) {
    // The dialog opens from a one-shot 100 ms timer, after the engine's message has returned.
    static TTimer* timer = [] {
      auto* t = new TTimer(nullptr);
      t->SetInterval(100);
      t->SetEnabled(false);
      t->OnTimer = [t](TObject*) {
        t->SetEnabled(false);
        vistrel::SecondaryMprPendingDialog::Instance().OnTimer();
      };
      return t;
    }();
    std::string reason;
    vistrel::SecondaryMprPendingDialog::Instance().OnRecord(
        data, size, [&] { return NewSecondaryMprDialog(*f, window); }, [] { timer->SetEnabled(true); }, reason);
  };
}

}  // namespace vistrel_program
