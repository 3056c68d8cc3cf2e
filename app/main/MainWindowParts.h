// The parts of the main window that other subsystems build: the studies panel with its study
// boxes (the study browser over the real stack tiles) and the client area with the real stack
// windows. The parts live as long as the program.
#pragma once

#include "app/main/DicomInfoPanel.h"
#include "app/main/DicomPrintHooks.h"
#include "app/main/ExportForms.h"
#include "app/main/SecondaryMprHooks.h"
#include "app/main/StudiesPanel.h"
#include "app/main/TileHost.h"
#include "app/mainwindow/TFormApplication.h"
#include "app/mainwindow/iSTUDIES_PANEL.h"
#include "gui/startup/HintWindow.h"
#include "print/composer/ComposerRun.h"

namespace vistrel_program {

struct TProgramParts {
  TVistrelTileHost TileHost;
  ORN_browser::TStudyBrowserHost BrowserHost;
};

// The main window's factories of its studies panel and client area, over the parts.
inline vistrel_main::TMainWindowParts MainWindowParts(TProgramParts& parts) {
  parts.BrowserHost.MakeTileSet = ORN_browser::MakeStackInfoSets();
  vistrel_main::TMainWindowParts result;
  result.MakeStudiesPanel = [&parts]() -> std::unique_ptr<vistrel_main::iSTUDIES_PANEL> {
    return std::make_unique<TStudiesPanelOf>(parts.BrowserHost, parts.TileHost);
  };
  result.MakeClientArea = [&parts]() -> std::unique_ptr<vistrel_main::iCLIENT_AREA> {
    return std::make_unique<TTiledClientArea>(parts.TileHost);
  };
  return result;
}

// The main window's colours, fonts and scale for the study boxes and the stack windows; given
// once they are built, after the main window was made and before it lists any study.
inline void SetGuiResources(TProgramParts& parts, const app::TGuiResources& gui) {
  parts.TileHost.Gui = gui;
  parts.BrowserHost.Gui = gui;
}

// Once the session number is set (after the main window was made): whether a session is open,
// for the study boxes and the main window's DICOM print button and its separator, which belong
// to a session.
inline void ShowSessionMode(TProgramParts& parts, vistrel_main::TFormApplication& window, bool session) {
  parts.BrowserHost.SessionMode = session;
  window.ShowDicomPrintButton(session);
}

// The main window's closures on one of its stack windows: the lossy-mode switch, the cells a
// window is dragged or chosen into, and the main window's link, DICOM info and lossy states.
inline void InstallMainWindowClosures(TFrameStackWindow& frame, vistrel_main::TFormApplication& window) {
  frame.OnLossyModeRequest = [&window](bool down) { window.RequestLossyMode(down); };
  frame.GetCellLayout = [&window](int& rows, int& columns, std::vector<bool>& filled) {
    return window.GetCellLayout(rows, columns, filled);
  };
  frame.CellIndexAtScreenPoint = [&window](int x, int y, bool dropping) {
    return window.CellIndexAtScreenPoint(x, y, dropping);
  };
  frame.MoveCell = [&window](int from, int to) { window.MoveCell(from, to); };
  frame.ActiveCellIndex = [&window] { return window.FClientArea ? window.FClientArea->GetActiveCellIndex() : -1; };
  frame.IsMainWindowLinkDown = [&window] { return window.tbLink->Down(); };
  frame.IsMainWindowDicomInfoShown = [&window] { return window.FShowDicomInfo; };
  frame.IsStackLossy = [&window](int study, int series, int stack) {
    return window.IsStackLossy(study, series, stack);
  };
  frame.IsStudyLossy = [&window](int study) { return window.AreAllStacksOfStudyLossy(study); };
  frame.AreAllStacksLossy = [&window] { return window.AreAllStacksLossy(); };
  frame.HasLossyStack = [&window] { return window.HasLossyStack(); };
  InstallSecondaryMprClosures(frame, window);
}

// The study boxes' use of the main window: the studies panel's width after a box built its
// tiles or was collapsed or expanded, the minimise-to-icons state and the dynamic-hint store.
inline void ConnectStudyBrowserHost(ORN_browser::TStudyBrowserHost& host, vistrel_main::TFormApplication& window) {
  host.FitStudiesPanelWidth = [&window](int contentWidth) { window.FitStudiesPanelWidth(contentWidth); };
  host.SetStudiesPanelWidth = [&window](bool fit) { window.SetStudiesPanelWidth(fit); };
  host.IsMinimizeToIconsDown = [&window] { return window.tbMinimizeToIcons->Down(); };
  host.SetDynamicHint = [&window](const System::AnsiString& key, const std::wstring& text) {
    if (window.FDynamicHints) window.FDynamicHints->SetHint(key, text);
  };
}

// Joins the made main window to the parts: the study boxes reach it through the browser host,
// the tiles' host knows its handle and connects every stack window to it, the stack windows
// show the tag viewer as their DICOM info panel and print through the main window.
inline void ConnectMainWindow(TProgramParts& parts, vistrel_main::TFormApplication& window) {
  ConnectStudyBrowserHost(parts.BrowserHost, window);
  // A composer started in the background is brought up once, after the first job handed over,
  // by the main window's Show Composer command (which says so when no composer is open).
  vistrel::print::SetShowComposerCommand([&window] { window.pmiDicomPrint_ShowComposerClick(nullptr); });
  parts.TileHost.MainWindow = [&window] { return window.Handle(); };
  parts.TileHost.ConnectToMainWindow = [&window, &parts](TFrameStackWindow* frame) {
    InstallMainWindowClosures(*frame, window);
    InstallDicomPrintClosures(*frame, parts.TileHost, window);
    InstallExportForms(*frame, window);
    InstallExportJobRun(*frame, window);
  };
  InstallDicomInfoPanelFactory();
  InstallDicomPrint(parts.TileHost, window);
}

}  // namespace vistrel_program
