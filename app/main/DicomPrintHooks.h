// DICOM print in the program: every stack window's print side writes its secondary captures
// from the main window's file set, the main window's commands reach the stack windows of its
// cells, and a stack window's print button, its drop-down menu and its context-menu items go
// to the main window's commands.
#pragma once

#include "app/main/TileHost.h"
#include "app/mainwindow/TFormApplication.h"
#include "derived/capture/PrintedImageCapture.h"
#include "print/composer/ComposerRun.h"
#include "print/composer/TanComposerProcess.h"
#include "viewer/frame/StackWindowDialogs.h"

namespace vistrel_program {

inline void InstallDicomPrint(TVistrelTileHost& host, vistrel_main::TFormApplication& window) {
  vistrel::TStackPrintServices& services = host.PrintServices;
  services.SecondaryCapture = [&window](TFrameStackWindow& frame, const uint8_t* picture, int64_t count,
                                        const std::string& path) {
    // One capture object for the run: it keeps its UID maker.
    static ORN_image::TanPrintedImageCapture capture;
    ORN_image::TStackPosition at;
    at.Patient = window.FileSetOpen() ? window.FListedPatient : -1;
    if (frame.GetStackNumbers) frame.GetStackNumbers(at.Study, at.Series, at.Stack);
    ORN_image::TanPrintedImageCapture::TTexts texts;
    texts.UidGenerationError = platform::WideToUtf8(window.Texts.msgUIDGenerationError);
    texts.UidCreationError = platform::WideToUtf8(window.Texts.msgErrorUIDCreation);
    texts.ErrorCaption = platform::WideToUtf8(window.Texts.msgErrorCaption);
    return capture.CreateSecondaryCapture(window.FFileSet, at, picture, count, path.c_str(),
                                          [&window](const std::string& text, const std::string& caption) {
                                            window.ShowMessageBox(platform::Utf8ToWide(text),
                                                                  platform::Utf8ToWide(caption), MB_OK | MB_ICONERROR);
                                          },
                                          texts);
  };
  services.Resources = [&window] { return window.FResources; };
  services.GuiScale = [&window] { return window.FGuiScale; };
  window.PrintOwnerOfCell = [&host](int cell) { return host.PrintOwnerOfCell(cell); };
}

inline void InstallDicomPrintClosures(TFrameStackWindow& frame, TVistrelTileHost& host,
                                      vistrel_main::TFormApplication& window) {
  using TCommand = TFrameStackWindow::TDicomPrintCommand;
  // The stack's print wizard is one of the window's dialogs: the application's keys stay with it,
  // and the window with its print owner stays until the wizard has closed.
  frame.OnDicomPrintDialog = [&host, &window](TFrameStackWindow* f) {
    vistrel::iPRINT_STACK_OWNER* owner = host.PrintOwnerOf(f);
    if (owner == nullptr) return;
    TStackWindowDialog dialog(f->Life());
    window.PrintStackWindow(*owner);
  };
  frame.OnDicomPrintCommand = [&window](TCommand command, TFrameStackWindow*) {
    switch (command) {
      case TCommand::PrintScreen: window.pmiDicomPrint_PrintScreenClick(nullptr); break;
      case TCommand::ShowComposer: window.pmiDicomPrint_ShowComposerClick(nullptr); break;
      case TCommand::AddImage: window.AddImageFromStackWindow(); break;
      case TCommand::AddPage: window.pmiDicomPrint_AddPageClick(nullptr); break;
      case TCommand::AddRange: window.pmiDicomPrint_AddRangeClick(nullptr); break;
      case TCommand::AddStack: window.pmiDicomPrint_AddStackClick(nullptr); break;
      case TCommand::MarkFirstOfRange: window.pmiDicomPrint_MarkFirstImageOfRangeClick(nullptr); break;
    }
  };
  frame.IsComposerRunning = [] {
    orn_tool::TanComposerProcess* composer = vistrel::print::GetComposerProcess(false, nullptr);
    return composer && composer->IsRunning();
  };
  // The button's arrow opens the main window's print menu.
  if (frame.tbDicomPrint->Visible()) frame.tbDicomPrint->DropdownMenu = window.m_DICOMPrintPopupMenu;
}

}  // namespace vistrel_program
