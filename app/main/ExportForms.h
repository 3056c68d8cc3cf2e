// The export forms a stack window runs through its closures: the AVI forms and the picture
// forms, each asking the frame's engine through the frame and giving up when the engine's
// window is gone.
#pragma once

#include "derived/export/ExportPaths.h"
#include "derived/export/TFormExportAVI.h"
#include "derived/export/TFormExportBMP.h"
#include "platform/windows/Messages.h"
#include "viewer/stackwindow/TFrameStackWindow.h"

namespace vistrel_program {

inline void InstallExportForms(TFrameStackWindow& frame) {
  frame.OnAviExportForm = [](TFrameStackWindow* f, const TFrameStackWindow::TExportTarget& target) {
    auto wire = [f](ORN_export::TFormExportAVIBase& form) {
      form.OnRequest = [f](const ORN_image::engine_msg::AviExportRequest& request, platform::WindowHandle to) {
        f->SendAviExportRequest(&request, to);
      };
      form.OnCancel = [f] { f->CancelAviExport(); };
      form.IsEngineAlive = [f] { return platform::IsWindow(f->EngineWindow()); };
    };
    const std::wstring folder = ORN_export::Widen(target.Folder);
    if (target.Automatic) {
      ORN_export::TFormExportAVIHint form(nullptr);
      wire(form);
      form.Setup(folder, target.Name);
      form.ShowModal();
    } else {
      ORN_export::TFormExportAVI form(nullptr);
      form.Setup(folder, target.Name);
      wire(form);
      form.ShowModal();
    }
  };
  frame.OnPictureExportForm = [](TFrameStackWindow* f, const TFrameStackWindow::TExportTarget& target,
                                 const std::wstring& suffix, TFrameStackWindow::TPictureExportChoice& choice) {
    auto wire = [f](ORN_export::TPictureWaiter& form) {
      form.OnRequestPicture = [f](platform::WindowHandle to) { f->RequestExportPicture(to); };
      form.IsEngineAlive = [f] { return platform::IsWindow(f->EngineWindow()); };
    };
    const std::wstring folder = ORN_export::Widen(target.Folder);
    if (target.Automatic) {
      ORN_export::THintExportBMP form(nullptr);
      wire(form);
      form.Setup(folder, target.Name);
      form.ShowModal();
      return false;
    }
    ORN_export::TFormExportBMP form(nullptr, suffix);
    form.Setup(folder, target.Name);
    wire(form);
    if (form.ShowModal() != mrOk) return false;
    choice.Scope = form.GetExportScope();
    choice.Path = form.GetFilePath();
    choice.Jpeg = form.IsJpeg();
    choice.Colour = form.IsColor();
    choice.Quality = form.GetQuality();
    return true;
  };
}

}  // namespace vistrel_program
