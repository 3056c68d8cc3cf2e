// The report lines of the program: see WindowReports.h.
#include "app/main/WindowReports.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "app/main/HangingProtocolProxy.h"
#include "app/main/MainWindowParts.h"
#include "app/main/ReportingDisplayCallbacks.h"
#include "app/mainwindow/TFormAbout.h"
#include "app/mainwindow/TFormApplication.h"
#include "browser/navigator/TFormDICOMDIRNavigator.h"
#include "derived/mpr/TFormSecondaryMPRSeries.h"
#include "gui/startup/LanguageSettings.h"
#include "platform/process/Process.h"
#include "platform/text/CForm.h"
#include "platform/windows/Application.h"
#include "print/wizard/TfmPrintGUI.h"
#include "tools/ToolsFrame.h"
#include "viewer/matrix/TMatrixControl.h"

namespace vistrel_program::window_reports {
namespace {

const auto kProgramStart = std::chrono::steady_clock::now();
const auto kProgramStartWall = std::chrono::system_clock::now();  // the same moment, for the timeline

long long Now() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - kProgramStart).count();
}

// For the end-to-end tests and the benchmark: one line per engine report of a stack window
// that a user sees change (ready, image with the track bar, window and level), with the
// milliseconds since the program started. The frame's own handlers run first.
// The HP button's place on the screen (the tests click it), printed again with every ready
// report: the tool strip settles its layout after the boxes are complete.
vistrel_main::TFormApplication* gReportedWindow = nullptr;
vistrel_program::TProgramParts* gParts = nullptr;  // the main window's; its stack windows, by cell
void ReportHangingProtocolButton() {
  if (!gReportedWindow) return;
  const TPoint hp = gReportedWindow->tbHP->ClientToScreen(TPoint{0, 0});
  std::printf("hp button: %s at %d %d %d %d\n", gReportedWindow->tbHP->Enabled() ? "enabled" : "disabled", hp.x,
              hp.y, gReportedWindow->tbHP->Width(), gReportedWindow->tbHP->Height());
}

// Places of the buttons the end-to-end tests click, on the screen: "button <caption>: x y w h".
void ReportButton(const char* caption, TControl* button) {
  if (!button) return;
  const TPoint at = button->ClientToScreen(TPoint{0, 0});
  std::printf("button %s: %d %d %d %d\n", caption, at.x, at.y, button->Width(), button->Height());
}

// A rectangle in a control's client pixels as a place on the screen: "x y w h".
std::string ScreenPlace(TControl* control, const TRect& rect) {
  const TPoint at = control->ClientToScreen(TPoint{rect.Left, rect.Top});
  return std::to_string(at.x) + " " + std::to_string(at.y) + " " + std::to_string(rect.Width()) + " " +
         std::to_string(rect.Height());
}

std::string ScreenPlace(TControl* control) { return ScreenPlace(control, TRect{0, 0, control->Width(), control->Height()}); }

// The patient navigator each time it has laid itself out: its Ok and Cancel and the patients'
// rows in sight, from the first: "navigator: ok x y w h; cancel x y w h; patients: x y w h | ...".
void ReportNavigator(ORN_browser::TFormDICOMDIRNavigator& navigator) {
  TDrawGrid* grid = navigator.m_PatientLevel->Grid;
  std::string rows;
  for (int row = grid->FixedRows(); row < grid->RowCount(); ++row) {
    const TRect cell = grid->CellRect(0, row);
    if (cell.Height() <= 0) break;  // scrolled out of sight, and the rows after it too
    rows += (rows.empty() ? "" : " | ") + ScreenPlace(grid, TRect{0, cell.Top, grid->ClientWidth(), cell.Bottom});
  }
  std::printf("navigator: ok %s; cancel %s; patients: %s\n", ScreenPlace(navigator.lblOk).c_str(),
              ScreenPlace(navigator.lblCancell).c_str(), rows.c_str());
  std::fflush(stdout);
}

// The language dialog as it shows: "language dialog: list x y w h; ok x y w h; cancel x y w h".
void ReportLanguageDialog(app::TFormLanguageSettings* dialog) {
  auto shown = std::move(dialog->OnShow);
  dialog->OnShow = [dialog, shown](TObject* sender) {
    if (shown) shown(sender);
    std::printf("language dialog: list %s; ok %s; cancel %s\n", ScreenPlace(dialog->cbLanguages).c_str(),
                ScreenPlace(dialog->bOk).c_str(), ScreenPlace(dialog->bCancel).c_str());
    std::fflush(stdout);
  };
}

// The matrix chooser's grid as it shows, row by row: "matrix chooser: columns C; cells: x y w h | ...".
void ReportMatrixChooser(TMatrixControl& chooser) {
  std::string cells;
  for (const auto& cell : chooser.Cells())
    cells += (cells.empty() ? "" : " | ") + ScreenPlace(chooser.pbCells, cell->GetRect());
  std::printf("matrix chooser: columns %d; cells: %s\n", chooser.GetGridColumns(), cells.c_str());
  std::fflush(stdout);
}

void ReportMainWindowButtons() {
  if (!gReportedWindow) return;
  ReportButton("File", gReportedWindow->tbFile);
  ReportButton("PrevPatient", gReportedWindow->tbPrevPatient);
  ReportButton("NextPatient", gReportedWindow->tbNextPatient);
  ReportButton("Matrix", gReportedWindow->tbStackMatrix);
  ReportButton("WL", gReportedWindow->tbVOI);
  if (gReportedWindow->tbStudyStatus->Visible()) ReportButton("Status", gReportedWindow->tbStudyStatus);
  ReportButton("LastPatient", gReportedWindow->tbLastPatient);
  ReportButton("Patients", gReportedWindow->tbPatientsList);
  if (gReportedWindow->tbSaveKeyImages->Visible()) ReportButton("Keys", gReportedWindow->tbSaveKeyImages);
  ReportButton("X", gReportedWindow->tbClose);
  if (gReportedWindow->tbDicomPrint->Visible()) ReportButton("DicomPrint", gReportedWindow->tbDicomPrint);
  if (gReportedWindow->tbAdvancedTools->Visible()) ReportButton("Tools", gReportedWindow->tbAdvancedTools);
  // The general tools' frame, right of the advanced tools.
  if (gReportedWindow->FGeneralTools && gReportedWindow->FGeneralTools->Visible())
    ReportButton("ToolsFrame", gReportedWindow->FGeneralTools);
}

// The items a user reaches with the arrow keys (shown, enabled, no separators), in order: the
// tests step through a menu by these. A sub-menu's items follow on a line of their own.
// An owner-drawn item without a caption (a palette preset) goes by its hint, the name it draws.
std::string ReachableItems(TMenuItem* menu) {
  std::string items;
  bool first = true;
  for (int i = 0; i < menu->Count(); ++i) {
    TMenuItem* item = menu->Items(i);
    if (!item->Visible || !item->Enabled || item->IsLine()) continue;
    std::string caption = platform::WideToUtf8(item->Caption().empty() ? item->Hint : item->Caption());
    std::erase(caption, '&');
    items += (first ? "" : " | ") + caption;
    first = false;
  }
  return items;
}

void ReportMenuItems(const std::string& name, TMenuItem* menu) {
  std::printf("menu %s: %s\n", name.c_str(), ReachableItems(menu).c_str());
  for (int i = 0; i < menu->Count(); ++i) {
    TMenuItem* item = menu->Items(i);
    if (item->Visible && item->Enabled && item->Count() > 0) {
      std::string caption = platform::WideToUtf8(item->Caption());
      std::erase(caption, '&');
      ReportMenuItems(name + "/" + caption, item);
    }
  }
}

// Each time the menu opens, after its own handler: "menu <name>: <item> | <item> ...".
void ReportMenu(const std::string& name, TPopupMenu* menu) {
  if (!menu) return;
  auto popup = std::move(menu->OnPopup);
  menu->OnPopup = [name, menu, popup](TObject* sender) {
    if (popup) popup(sender);
    ReportMenuItems(name, menu->Items());
    std::fflush(stdout);
  };
}

// Whether a control shows its whole width on the screen: its left and right edge within every
// control it lies in (a text cut by a narrow panel, or by the right edge of its box).
bool ShowsWholeWidth(TControl* control) {
  const int left = control->ClientToScreen(TPoint{0, 0}).x, right = left + control->Width();
  for (TControl* outer = control->Parent(); outer; outer = outer->Parent()) {
    const int outerLeft = outer->ClientToScreen(TPoint{0, 0}).x;
    if (left < outerLeft || right > outerLeft + outer->Width()) return false;
  }
  return true;
}

// The texts of the open study boxes' tiles and the studies panel's title, each with whether it
// shows whole: "study box <i> texts: <text> / <text> ...; cut: <text> / ..." ("cut: none" when
// every text of the box shows whole) and "studies title: <caption>; cut: yes|no" (its right edge
// passes under the panel's buttons, or the panel's edge).
void ReportStudyBoxTexts(ORN_browser::TFrameStudyBoxFrameSet& boxes) {
  for (int i = 0; i < boxes.BoxCount(); ++i) {
    ORN_browser::TFrameStudyBox* box = boxes.Box(i);
    if (!box->IsExpanded() || !box->AreTilesBuilt() || !box->TileSet()) continue;
    std::string texts, cut;
    for (int t = 0; t < box->TileCount(); ++t) {
      auto* tile = dynamic_cast<ORN_browser::TFrameStackInfo*>(box->TileSet()->Tile(t)->Control());
      if (!tile || !tile->Visible()) continue;
      for (TLabel* label : {tile->lblSeriesNum, tile->lblNumOfImages, tile->lblProtocol, tile->lblDateTime,
                            tile->lblModality, tile->lblPartOfBody, tile->lblDescription}) {
        const std::string text = platform::WideToUtf8(label->Caption());
        if (text.empty()) continue;
        texts += (texts.empty() ? "" : " / ") + text;
        if (!ShowsWholeWidth(label)) cut += (cut.empty() ? "" : " / ") + text;
      }
    }
    std::printf("study box %d texts: %s; cut: %s\n", i, texts.c_str(), cut.empty() ? "none" : cut.c_str());
  }
  TLabel* title = gReportedWindow->lblStudiesListTitle;
  const int right = title->ClientToScreen(TPoint{0, 0}).x + title->Width();
  TControl* buttons = gReportedWindow->tbStudiesPanelPin->Parent();
  const bool under = buttons && buttons->Visible() && right > buttons->ClientToScreen(TPoint{0, 0}).x;
  std::printf("studies title: %s; cut: %s\n", platform::WideToUtf8(title->Caption()).c_str(),
              under || !ShowsWholeWidth(title) ? "yes" : "no");
}

// Each study box of the panel, numbered as added: its open/close button's place, open or closed,
// its tiles' places once built and its attachments button's place when it shows one: "study box
// <i>: x y w h; open|closed; tiles: x y w h | ...[; attachments: x y w h]". At the boxes'
// completion, each time a box has built its tiles and each time one opens or closes, as laid
// out then: the boxes below a box that opens move down afterwards.
void ReportStudyBoxes() {
  auto* panel = gReportedWindow ? dynamic_cast<vistrel_program::TStudiesPanelOf*>(gReportedWindow->FStudyBoxFrameSet.get())
                                : nullptr;
  if (!panel) return;
  ORN_browser::TFrameStudyBoxFrameSet* boxes = panel->Real();
  for (int i = 0; i < boxes->BoxCount(); ++i) {
    ORN_browser::TFrameStudyBox* box = boxes->Box(i);
    const TPoint at = box->tbOpenCollaps->ClientToScreen(TPoint{0, 0});
    std::string tiles;
    for (int t = 0; box->AreTilesBuilt() && box->TileSet() && t < box->TileCount(); ++t) {
      TControl* tile = box->TileSet()->Tile(t)->Control();
      const TPoint place = tile->ClientToScreen(TPoint{0, 0});
      tiles += (t ? " | " : "") + std::to_string(place.x) + " " + std::to_string(place.y) + " " +
               std::to_string(tile->Width()) + " " + std::to_string(tile->Height());
    }
    if (box->tbOpenAttachments->Visible()) {
      const TPoint place = box->tbOpenAttachments->ClientToScreen(TPoint{0, 0});
      tiles += "; attachments: " + std::to_string(place.x) + " " + std::to_string(place.y) + " " +
               std::to_string(box->tbOpenAttachments->Width()) + " " + std::to_string(box->tbOpenAttachments->Height());
    }
    std::printf("study box %d: %d %d %d %d; %s; tiles: %s\n", i, at.x, at.y, box->tbOpenCollaps->Width(),
                box->tbOpenCollaps->Height(), box->IsExpanded() ? "open" : "closed", tiles.c_str());
  }
  ReportStudyBoxTexts(*boxes);
  std::fflush(stdout);
}

// A tile a box has just filled and painted, as the user's first look at it: "study box <i>
// tile <t>: x y w h; t=<ms>" (the box numbered as in the lines above).
void ReportTileShown(ORN_browser::TFrameStudyBox& shown, int tile) {
  auto* panel = gReportedWindow ? dynamic_cast<vistrel_program::TStudiesPanelOf*>(gReportedWindow->FStudyBoxFrameSet.get())
                                : nullptr;
  if (!panel || !shown.TileSet() || tile < 0 || tile >= shown.TileCount()) return;
  ORN_browser::TFrameStudyBoxFrameSet* boxes = panel->Real();
  for (int i = 0; i < boxes->BoxCount(); ++i) {
    if (boxes->Box(i) != &shown) continue;
    TControl* control = shown.TileSet()->Tile(tile)->Control();
    const TPoint place = control->ClientToScreen(TPoint{0, 0});
    std::printf("study box %d tile %d: %d %d %d %d; t=%lld\n", i, tile, place.x, place.y, control->Width(),
                control->Height(), Now());
    std::fflush(stdout);
    return;
  }
}

void ReportLayout();

// The steps of the start on the program's clock, for the start-up timeline of the benchmark:
// "start: <step>; t=<ms>".
void ReportStartStep(const char* step) {
  std::printf("start: %s; t=%lld\n", step, Now());
  std::fflush(stdout);
}

// Where a stack window's picture, tool strip and buttons lie on the screen: "stack <id> picture:
// x y w h", "stack <id> tools: x y w h", the matrix's layout and the HP button, then "button
// <caption>: x y w h" for the tests' buttons.
void ReportStackWindowPlaces(TFrameStackWindow* frame) {
  if (TgbWorkAreaPanel* picture = frame->WorkArea()) {
    const TPoint at = picture->ClientToScreen(TPoint{0, 0});
    std::printf("stack %p picture: %d %d %d %d\n", static_cast<void*>(frame), at.x, at.y, picture->Width(),
                picture->Height());
    // The tool bar's strip, whose arrows at both ends scroll it.
    std::printf("stack %p tools: %s\n", static_cast<void*>(frame), ScreenPlace(frame->psTools).c_str());
    ReportLayout();
  }
  ReportHangingProtocolButton();
  if (frame->tbAddKeyImage->Visible()) ReportButton("K", frame->tbAddKeyImage);
  ReportButton("Z", frame->tbZoom);
  ReportButton("W", frame->tbVOI);
  ReportButton("M", frame->tbMagnifier);
  ReportButton("AVI", frame->tbExportAVI);
  ReportButton("BMP", frame->tbExportBMP);
  ReportButton("Print", frame->tbPrint);
  if (frame->tbDicomPrint->Visible()) ReportButton("DP", frame->tbDicomPrint);
  if (frame->tbMPR->Visible()) ReportButton("3D", frame->tbMPR);
  ReportButton("Tag", frame->tbDICOMInfoGrid);
}

void ReportStackWindow(TFrameStackWindow* frame) {
  TgbWorkAreaPanel* area = frame->WorkArea();
  if (!area) return;
  ReportMenu("stack", frame->pmWorkareaPopup);
  std::printf("stack %p made; t=%lld\n", static_cast<void*>(frame), Now());
  std::fflush(stdout);
  auto ready = std::move(area->OnEngineReady);
  area->OnEngineReady = [frame, ready](TObject* sender) {
    if (ready) ready(sender);
    std::printf("stack %p ready: images %d; t=%lld\n", static_cast<void*>(frame), frame->trbarNavigator->Max(),
                Now());
    ReportStackWindowPlaces(frame);
    ReportMainWindowButtons();
    std::fflush(stdout);
  };
  // A click on a mouse tool's button, once its handler has run: "button Z clicked: down|up".
  for (const auto& [caption, button] : {std::pair{"Z", frame->tbZoom}, {"W", frame->tbVOI}, {"M", frame->tbMagnifier}}) {
    auto click = std::move(button->OnClick);
    button->OnClick = [caption, button, click](TObject* sender) {
      if (click) click(sender);
      std::printf("button %s clicked: %s\n", caption, button->Down() ? "down" : "up");
      std::fflush(stdout);
    };
  }
  // The maximize/restore button lays the matrix out anew at once: the places after it.
  auto maximize = std::move(frame->tbOnOff->OnClick);
  frame->tbOnOff->OnClick = [maximize](TObject* sender) {
    if (maximize) maximize(sender);
    ReportLayout();
  };
  auto image = std::move(area->OnImageChanged);
  area->OnImageChanged = [frame, image](TObject* sender, int32_t first, int32_t current) {
    if (image) image(sender, first, current);
    std::printf("stack %p image: %d; track bar: %d of %d; t=%lld\n", static_cast<void*>(frame), first + 1,
                frame->trbarNavigator->Position(), frame->trbarNavigator->Max(), Now());
    std::fflush(stdout);
  };
  // A measurement drawn to its end is selected: "stack <id> measurement: selected|none".
  auto measured = std::move(area->OnMeasurementDone);
  area->OnMeasurementDone = [frame, measured](TObject* sender, int32_t selected) {
    if (measured) measured(sender, selected);
    std::printf("stack %p measurement: %s; t=%lld\n", static_cast<void*>(frame), selected ? "selected" : "none",
                Now());
    std::fflush(stdout);
  };
  auto level = std::move(area->OnWindowLevelChanged);
  area->OnWindowLevelChanged = [frame, level](TObject* sender, double centre, double width) {
    if (level) level(sender, centre, width);
    std::fputs(platform::FormatC("stack %p window: centre %g width %g; t=%lld\n", static_cast<void*>(frame), centre,
                                 width, Now())
                   .c_str(),
               stdout);
    // A plane reports its window as it starts: the reconstruction's tools are shown by then, and
    // "3D" has moved along.
    if (frame->tbMPR->Visible() && frame->tbMPR->Down()) {
      ReportButton("3D", frame->tbMPR);
      ReportButton("P", frame->tbPosition);
      ReportButton("T", frame->tbThickness);
      ReportButton("Tri", frame->tbSlabPointing);
      std::printf("stack %p magnifier: %s\n", static_cast<void*>(frame),
                  frame->tbMagnifier->Enabled() ? "enabled" : "greyed");
    }
    std::fflush(stdout);
  };
}

// The place of a tile the user or the program selected (the key-image tile is, after each
// mark): "tile selected: key images|stack x y w h".
void ReportSelectedTile(vistrel_main::iSTACK_INFO* tile) {
  auto* view = dynamic_cast<vistrel_program::TStackInfoOf*>(tile);
  ORN_browser::TFrameStackInfo* real = view ? view->Real() : nullptr;
  if (!real) return;
  const TPoint at = real->ClientToScreen(TPoint{0, 0});
  std::printf("tile selected: %s %d %d %d %d\n", real->IsKeyImageTile() ? "key images" : "stack", at.x, at.y,
              real->Width(), real->Height());
  // Its texts and whether it shows a picture: "tile texts: SE #3; IM: 2; picture|caption <text>".
  const std::wstring caption = real->lblNoIicon->Caption();
  std::printf("tile texts: %s; %s; %s\n", platform::WideToUtf8(real->lblSeriesNum->Caption()).c_str(),
              platform::WideToUtf8(real->lblNumOfImages->Caption()).c_str(),
              caption.empty() ? "picture" : ("caption " + platform::WideToUtf8(caption)).c_str());
  std::fflush(stdout);
}

// The key-image gauge after each change: "key images: <caption>; gauge P of M, shown|hidden".
void ReportKeyImageGauge() {
  if (!gReportedWindow) return;
  const auto* gauge = gReportedWindow->CGaugeProgressBarBottom;
  std::printf("key images: %s; gauge %d of %d, %s\n",
              platform::WideToUtf8(gReportedWindow->ldlProgresBarBottom->Caption()).c_str(), gauge->Progress(),
              gauge->MaxValue, gauge->Visible() ? "shown" : "hidden");
  std::fflush(stdout);
}

// The client area's matrix and each filled cell beside its stack window, in pixels of the client
// area: "layout: matrix C x R in W x H; cell I: X Y W H, window X Y W H; ...".
// The stack window shown in a cell of the matrix, or null.
TFrameStackWindow* CellFrame(int cell) {
  auto* window =
      gParts ? dynamic_cast<vistrel_program::TTileStackWindow*>(gParts->TileHost.CellWindow(cell)) : nullptr;
  return window ? window->Frame() : nullptr;
}

void ReportLayout() {
  if (!gReportedWindow || !gReportedWindow->FClientArea) return;
  auto& area = *gReportedWindow->FClientArea;
  TWinControl* control = area.Control();
  const TPoint origin = control->ClientToScreen(TPoint{0, 0});
  std::string line = "layout: matrix " + std::to_string(area.Columns()) + " x " + std::to_string(area.Rows()) +
                     " in " + std::to_string(control->Width()) + " x " + std::to_string(control->Height());
  for (int i = 0; i < area.CellCount(); ++i) {
    TFrameStackWindow* frame = CellFrame(i);
    if (!frame) continue;
    int left = 0, top = 0, width = 0, height = 0;
    area.GetCellBounds(i, left, top, width, height);
    const TPoint at = frame->ClientToScreen(TPoint{0, 0});
    line += "; cell " + std::to_string(i) + ": " + std::to_string(left) + " " + std::to_string(top) + " " +
            std::to_string(width) + " " + std::to_string(height) + ", window " + std::to_string(at.x - origin.x) +
            " " + std::to_string(at.y - origin.y) + " " + std::to_string(frame->Width()) + " " +
            std::to_string(frame->Height());
  }
  std::printf("%s\n", line.c_str());
  // Each filled cell's maximize/restore button on its window's header: "button Max<cell>: ...".
  for (int i = 0; i < area.CellCount(); ++i) {
    TFrameStackWindow* frame = CellFrame(i);
    if (frame && frame->tbOnOff->Visible()) ReportButton(("Max" + std::to_string(i)).c_str(), frame->tbOnOff);
  }
  std::fflush(stdout);
}

// The places of every stack window in the matrix again, after the studies panel changed its width
// and so moved the client area.
void ReportStackWindowsPlaces() {
  if (!gReportedWindow || !gReportedWindow->FClientArea || !gParts) return;
  for (int i = 0; i < gReportedWindow->FClientArea->CellCount(); ++i) {
    if (TFrameStackWindow* frame = CellFrame(i)) ReportStackWindowPlaces(frame);
  }
  std::fflush(stdout);
}

// For the end-to-end tests and the benchmark: one line when a protocol is asked for and one
// when the engine has carried it out, with the milliseconds since the program started.
// Each display command the engine sends is reported too.
class TReportingHangingProtocolProxy : public vistrel_program::THangingProtocolProxy {
 public:
  bool Initialize(ORN_hp::TsgFileSetWrapper* fileSet, ORN_hp::iHP_DISPLAY_CALLBACK* display) override {
    if (!display) return THangingProtocolProxy::Initialize(fileSet, nullptr);
    // One reporter per display, kept for the run: an engine being let go may still call the last.
    auto& reporter = FReporters[display];
    if (!reporter) reporter = std::make_unique<vistrel_program::TReportingDisplayCallbacks>(*display, Now);
    return THangingProtocolProxy::Initialize(fileSet, reporter.get());
  }
  bool ApplyStudyProtocol(const std::string& study, int protocol) override {
    return Report("study " + study, protocol, [&] { return THangingProtocolProxy::ApplyStudyProtocol(study, protocol); });
  }
  int FirstProtocolForStack(const std::string& stackKey, const std::string& study, bool apply) override {
    const long long start = Now();
    const int protocol = THangingProtocolProxy::FirstProtocolForStack(stackKey, study, apply);
    std::printf("hp first protocol for stack %s of study %s%s: %d; t=%lld +%lld\n", stackKey.c_str(), study.c_str(),
                apply ? ", applied" : "", protocol, start, Now() - start);
    std::fflush(stdout);
    return protocol;
  }
  bool ApplyStackProtocol(const std::string& stackKey, const std::string& study, int protocol) override {
    return Report("stack " + stackKey + " of study " + study, protocol,
                  [&] { return THangingProtocolProxy::ApplyStackProtocol(stackKey, study, protocol); });
  }

 private:
  template <class Apply>
  bool Report(const std::string& what, int protocol, Apply apply) {
    std::printf("hp apply: protocol %d to %s; t=%lld\n", protocol, what.c_str(), Now());
    std::fflush(stdout);
    const bool applied = apply();
    std::printf("hp applied: %s; t=%lld\n", applied ? "yes" : "no", Now());
    std::fflush(stdout);
    ReportLayout();
    return applied;
  }

  std::map<ORN_hp::iHP_DISPLAY_CALLBACK*, std::unique_ptr<vistrel_program::TReportingDisplayCallbacks>> FReporters;
};

// The hanging-protocol menu's items each time it is rebuilt, the checked one marked "*".
void ReportHangingProtocolMenu(vistrel_main::TFormApplication* window) {
  if (!window->m_HPPopupMenu) return;
  auto popup = std::move(window->m_HPPopupMenu->OnPopup);
  window->m_HPPopupMenu->OnPopup = [window, popup](TObject* sender) {
    if (popup) popup(sender);
    std::string items;
    TMenuItem* menu = window->m_HPPopupMenu->Items();
    for (int i = 0; i < menu->Count(); ++i)
      items += (i ? " | " : "") + platform::WideToUtf8(menu->Items(i)->Caption()) + (menu->Items(i)->Checked() ? "*" : "");
    std::printf("hp menu: %s; t=%lld\n", items.c_str(), Now());
    std::fflush(stdout);
  };
}


// What the end-to-end tests read of the main window, hooked once it is made.
void ReportMainWindow(vistrel_main::TFormApplication* window, vistrel_program::TProgramParts* parts) {
  parts->TileHost.OnStackWindowMade = ReportStackWindow;
  ORN_browser::TFormDICOMDIRNavigator::OnLaidOut() = ReportNavigator;
  TMatrixControl::OnChooserShown() = ReportMatrixChooser;
  gReportedWindow = window;
  // Each box the main window shows, as it opens: "message box: <caption>: <text>", the text's
  // lines joined by " | ".
  window->MessageBoxHook = [](const std::wstring& text, const std::wstring& caption, uint32_t flags) {
    std::string lines = platform::WideToUtf8(text);
    for (size_t at = 0; (at = lines.find('\n', at)) != std::string::npos;) lines.replace(at, 1, " | ");
    std::printf("message box: %s: %s\n", platform::WideToUtf8(caption).c_str(), lines.c_str());
    std::fflush(stdout);
    return Application->MessageBox(text, caption, flags);
  };
  // Each notice of the main window's message line: "message line: <text>".
  window->FMessagePanel->OnNotice = [](const std::wstring& text) {
    if (text.empty()) return;
    std::printf("message line: %s; t=%lld\n", platform::WideToUtf8(text).c_str(), Now());
    std::fflush(stdout);
  };
  ReportHangingProtocolMenu(window);
  ReportMenu("print", window->m_DICOMPrintPopupMenu);
  ReportMenu("file", window->PopupMenuHidden);
  window->OnTileSelected = ReportSelectedTile;
  window->OnKeyImageGaugeChanged = ReportKeyImageGauge;
  window->OnComposerAsked = [] {
    std::printf("composer asked; t=%lld\n", Now());
    std::fflush(stdout);
  };
  // The print wizard's buttons, each time it shows.
  vistrel::TfmPrintGUI::OnWizardShown() = [](vistrel::TfmPrintGUI& wizard) {
    ReportButton("Next", wizard.btnContinuePrint);
    ReportButton("Exit", wizard.btnCancel);
    std::fflush(stdout);
  };
  // The secondary MPR series dialog's buttons, each time it shows.
  vistrel::TFormSecondaryMPRSeries::OnDialogShown() = [](vistrel::TFormSecondaryMPRSeries& dialog) {
    ReportButton("MprNext", dialog.btnContinueCreation);
    ReportButton("MprExit", dialog.btnCancel);
    std::fflush(stdout);
  };
  window->OnStudyBoxesComplete = [window] {
    // The boxes first: a test that has the completion line has their places too.
    ReportStudyBoxes();
    ReportStartStep("study boxes listed");
    std::printf("window: %s; %s; boxes complete: %zu\n", platform::WideToUtf8(window->Caption()).c_str(),
                platform::WideToUtf8(window->lblStudiesListTitle->Caption()).c_str(),
                window->AddedStudyBoxes.size());
    ReportHangingProtocolButton();
    ReportMainWindowButtons();
    std::fflush(stdout);
  };
  // Each opening of a file set, numbered, once it has ended (its navigator closed): a run
  // that may meet a navigator waits for the navigator or this line. The window's buttons
  // follow: an opening that shows no patient lists no study boxes.
  window->OnOpeningEnded = [openings = 0]() mutable {
    std::printf("opening ended: %d; t=%lld\n", ++openings, Now());
    ReportMainWindowButtons();
    std::fflush(stdout);
  };
  // A box's tiles are built (a timer's work after the box opens): their places follow; and
  // again each time a box opens or closes (a new series' tile makes its box close and open).
  // A new panel width moves the client area: the stack windows' places follow.
  parts->BrowserHost.FitStudiesPanelWidth = [fit = parts->BrowserHost.FitStudiesPanelWidth, window](int width) {
    const int before = window->pnlLeft->Width();
    if (fit) fit(width);
    ReportStudyBoxes();
    if (window->pnlLeft->Width() != before) ReportStackWindowsPlaces();
  };
  parts->BrowserHost.SetStudiesPanelWidth = [set = parts->BrowserHost.SetStudiesPanelWidth, window](bool minimized) {
    const int before = window->pnlLeft->Width();
    if (set) set(minimized);
    ReportStudyBoxes();
    if (window->pnlLeft->Width() != before) ReportStackWindowsPlaces();
  };
  parts->BrowserHost.TileShown = ReportTileShown;
}

// What the About window shows each time it opens, as the question of the start: its picture's
// size and its body text's first line ("about: picture 400 x 120; text: ..."), and when it is
// answered.
void ReportAboutWindow(app::TFormAbout* about) {
  auto shown = std::move(about->OnShow);
  about->OnShow = [about, shown](TObject* sender) {
    if (shown) shown(sender);
    ReportStartStep("question shown");
    // Its buttons first: a test that has the "about:" line has their places too.
    ReportButton("AboutOk", about->lblOk);
    ReportButton("AboutCancel", about->lblCancell);
    const std::wstring text = about->TntMemo1->Text();
    std::printf("about: picture %d x %d; text: %s\n", about->iAbout->Picture()->Width(),
                about->iAbout->Picture()->Height(), platform::WideToUtf8(text.substr(0, text.find(L'\n'))).c_str());
    std::fflush(stdout);
  };
  auto hidden = std::move(about->OnHide);
  about->OnHide = [hidden](TObject* sender) {
    if (hidden) hidden(sender);
    ReportStartStep("question answered");
  };
}

}  // namespace

bool Enabled() {
  std::string report;
  return platform::GetEnvironmentVariable("VISTREL_REPORT_WINDOW", report) && report == "1";
}

long long MillisecondsSinceStart() { return Now(); }

void ProgramClock() {
  std::printf("start: program clock at %lld us\n",
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::microseconds>(kProgramStartWall.time_since_epoch()).count()));
  std::fflush(stdout);
}

void StartStep(const char* step) { ReportStartStep(step); }
void LanguageDialog(app::TFormLanguageSettings* dialog) { ReportLanguageDialog(dialog); }
void MainWindow(vistrel_main::TFormApplication* window, TProgramParts* parts) {
  gParts = parts;
  ReportMainWindow(window, parts);
}
void AboutWindow(app::TFormAbout* about) { ReportAboutWindow(about); }
THangingProtocolProxy* NewReportingHangingProtocolProxy() { return new TReportingHangingProtocolProxy; }

}  // namespace vistrel_program::window_reports
