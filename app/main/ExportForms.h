// The export forms a stack window runs through its closures: the AVI forms and the picture
// forms, each asking the frame's engine through the frame; the picture dialog gives up when the
// engine's window is gone. Each form is one of the window's dialogs: it ends (Cancel) when the window
// goes, and the window's objects stay until it has closed (StackWindowDialogs.h).
#pragma once

#include "app/main/TileStackWindow.h"
#include "app/mainwindow/TFormApplication.h"
#include "derived/export/CollectExportJob.h"
#include "derived/export/ExportJobRun.h"
#include "derived/export/PictureFile.h"
#include "derived/export/ExportPaths.h"
#include "derived/export/TFormExportAVI.h"
#include "derived/export/TFormExportBMP.h"
#include "gui/startup/TResourceInitialization.h"
#include "platform/com/Library.h"
#include "platform/windows/Messages.h"
#include "print/composer/ComposerRun.h"
#include "viewer/engine/TgbStackEngineProcess.h"
#include "viewer/frame/StackWindowDialogs.h"
#include "viewer/stackwindow/TFrameStackWindow.h"

namespace vistrel_program {

// The main window's GUI scale, fonts, colours and pages, as the export forms take them.
inline ORN_export::TExportLook ExportLook(const vistrel_main::TFormApplication& window) {
  ORN_export::TExportLook look;
  look.Resources = window.FResources;
  look.Colors = window.FColors;
  look.Fonts = window.FFonts;
  look.Scale = window.FGuiScale;
  return look;
}

inline void InstallExportForms(TFrameStackWindow& frame, vistrel_main::TFormApplication& window) {
  // A PDF file named without its folder goes where a picture export would go.
  frame.OnPdfFilePath = [f = &frame](const std::string& typed) {
    const std::wstring folder = ORN_export::ProposedExportFolder(ORN_export::Widen(f->ExportBmpFolder()));
    return folder.empty() ? std::string() : ORN_export::Narrow(ORN_export::FullExportPath(ORN_export::Widen(typed), folder));
  };
  frame.OnAviExportForm = [&window](TFrameStackWindow* f, const TFrameStackWindow::TExportTarget& target) {
    auto wire = [f](ORN_export::TFormExportAVIBase& form) {
      form.OnRequest = [f](const ORN_image::engine_msg::AviExportRequest& request, platform::WindowHandle to) {
        f->SendAviExportRequest(&request, to);
      };
      form.OnCancel = [f] { f->CancelAviExport(); };
    };
    const std::wstring folder = ORN_export::Widen(target.Folder);
    if (target.Automatic) {
      ORN_export::TFormExportAVIHint form(nullptr);
      form.ApplyLook(ExportLook(window));
      wire(form);
      form.Setup(folder, target.Name);
      TStackWindowDialog dialog(f->Life(), [&form] { form.SetModalResult(mrCancel); });
      form.ShowModal();
    } else {
      ORN_export::TFormExportAVI form(nullptr);
      form.ApplyLook(ExportLook(window));
      form.Setup(folder, target.Name);
      wire(form);
      TStackWindowDialog dialog(f->Life(), [&form] { form.SetModalResult(mrCancel); });
      form.ShowModal();
    }
  };
  frame.OnPictureExportForm = [&window](TFrameStackWindow* f, const TFrameStackWindow::TExportTarget& target,
                                 const std::wstring& suffix, TFrameStackWindow::TPictureExportChoice& choice) {
    auto wire = [f](ORN_export::TPictureWaiter& form) {
      form.OnRequestPicture = [f](platform::WindowHandle to) { f->RequestExportPicture(to); };
      form.IsEngineAlive = [f] { return platform::IsWindow(f->EngineWindow()); };
    };
    const std::wstring folder = ORN_export::Widen(target.Folder);
    if (target.Automatic) {
      ORN_export::THintExportBMP form(nullptr);
      form.ApplyLook(ExportLook(window));
      wire(form);
      form.Setup(folder, target.Name);
      TStackWindowDialog dialog(f->Life(), [&form] { form.SetModalResult(mrCancel); });
      form.ShowModal();
      return false;
    }
    ORN_export::TFormExportBMP form(nullptr, suffix);
    form.ApplyLook(ExportLook(window));
    form.Setup(folder, target.Name);
    wire(form);
    TStackWindowDialog dialog(f->Life(), [&form] { form.SetModalResult(mrCancel); });
    if (form.ShowModal() != mrOk || !dialog.WindowAlive()) return false;
    choice.Scope = form.GetExportScope();
    choice.Path = form.GetFilePath();
    choice.Jpeg = form.IsJpeg();
    choice.Colour = form.IsColor();
    choice.Quality = form.GetQuality();
    return true;
  };
}

// The picture size of a job's stacks when their images do not give it: the work area of the
// client area's active window, whichever window exports; 512 x 512 without one.
inline void ActiveWindowPictureSize(vistrel_main::TFormApplication& window, int32_t& columns, int32_t& rows) {
  columns = rows = 512;
  if (!window.FClientArea) return;
  const int cell = window.FClientArea->GetActiveCellIndex();
  if (cell < 0) return;
  auto* view = dynamic_cast<TStackWindowView*>(window.FClientArea->CellWindow(cell));
  TgbWorkAreaPanel* area = view && view->Get() ? view->Get()->WorkArea() : nullptr;
  if (area == nullptr) return;
  columns = area->ClientWidth();
  rows = area->ClientHeight();
}

// The export program's start: the outside programs' one start, which says "Unable to start "
// with the command when it fails; a second instance is allowed.
inline std::unique_ptr<platform::Process> LaunchExportProgram(const std::string& command) {
  std::unique_ptr<platform::Process> started;
  if (!vistrel::print::LaunchProcess(command, true, &started)) return nullptr;
  return started;
}

// The series and study export of a stack window: the job collected from the main window's file
// set, its document written into the dialog's job folder and the export program started.
inline void InstallExportJobRun(TFrameStackWindow& frame, vistrel_main::TFormApplication& window) {
  frame.OnRunExportJob = [&window](TFrameStackWindow* f, const TFrameStackWindow::TExportJob& choice) {
    ORN_xml::TanJobScope scope;
    scope.FileSet = &window.FFileSet;
    scope.Patient = window.FPatientIndex;
    scope.Study = choice.Study;
    scope.Series = choice.Scope == 2 ? -1 : choice.Series;
    ActiveWindowPictureSize(window, scope.DefaultColumns, scope.DefaultRows);
    scope.SettingsFile = ORN_xml::ExportSettingsFile();
    ORN_xml::TanJobInfo job;
    ORN_xml::CollectExportJob(scope, job);
    job.session_id = vistrel::print::IsSharingEnabled() ? -1 : window.SessionNumber();
    job.view_info = choice.Information;
    job.location_path = ORN_export::Widen(std::string(choice.Folder.c_str()));
    job.jpeg = choice.Jpeg;
    job.color = choice.Colour;
    job.quality = choice.Jpeg ? choice.Quality : 100;
    // The program is the one in the program's folder (a bare name ran whatever
    // "Snapsheaf.exe" the current folder held).
    std::unique_ptr<platform::Process> program;
    const ORN_xml::ExportRunResult result =
        ORN_xml::StartExportJob(job, platform::ProgramFolder(), LaunchExportProgram, &program);
    if (result == ORN_xml::ExportRunResult::Started) return true;
    // The document this job wrote goes with the job; the frame then removes the job folder
    // when nothing else is in it.
    ORN_xml::RemoveUnstartedJobDocument(job, result);
    Application->MessageBox(ORN_xml::ExportRunMessage(result), ORN_xml::kExportErrorCaption, MB_OK | MB_ICONERROR);
    return false;
  };
}

}  // namespace vistrel_program
