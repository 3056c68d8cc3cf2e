// tag_viewer_demo <png> <dicom file>...: a window with a stack window on the files (its
// engine Pixtrane.exe draws them) and the DICOM info panel docked below it, dressed from the
// English module's pages as in the program, showing the tags of the first file. It prints "ready" with the screen points the script needs, then waits
// for real input: typing "patient" into the search field, two clicks on the "Meaning" header,
// a drag over two rows by three columns and Ctrl+C. It writes the text it expects on the
// clipboard to <png>.expected, serves the clipboard until <png>.stop exists (the script reads
// the clipboard meanwhile with xclip), and saves the screenshot. Exits 0 when the search
// found the text, the meaning column is sorted ascending and the copied text is the selection.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "gui/startup/TResourceInitialization.h"
#include "platform/com/Library.h"
#include "platform/files/FileOperations.h"
#include "platform/process/Process.h"
#include "platform/process/tests/TestNames.h"
#include "platform/vcl/tests/ClipboardText.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/tests/Screenshot.h"
#include "platform/windows/Application.h"
#include "platform/windows/Messages.h"
#include "platform/windows/tests/Pump.h"
#include "viewer/engine/TgbStackEngineProcess.h"
#include "viewer/stackwindow/TFrameStackWindow.h"
#include "viewer/tagviewer/TfrmDICOMInfo.h"

using platform::testing::PumpUntil;
using W = ORN_gui_impl::TsgDFOInfoWrapper;

namespace {

std::string Utf8(const std::wstring& text) {
  std::string out;
  for (wchar_t ch : text) {
    const auto cp = static_cast<uint32_t>(ch);
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xC0 | (cp >> 6));
      out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += char(0xE0 | (cp >> 12));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xF0 | (cp >> 18));
      out += char(0x80 | ((cp >> 12) & 0x3F));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: tag_viewer_demo <png> <dicom file>...\n");
    return 2;
  }
  const std::string png = argv[1];
  platform::Application app(argc, argv, true);
  // The start-up record over the English module, as the program loads it: the panel is dressed
  // from its pages (pictures, fonts, colours) as in the program.
  const std::string prefix = "tag_viewer_demo_" + std::to_string(platform::CurrentProcessId());
  const std::string iniPath = platform::ProgramFolder() + prefix + ".ini";
  std::ofstream(iniPath) << "[GUI]\nTextDLL=Lingopack_English.dll\nImagesDLL=Lingopack_English.dll\n"
                            "LanguageSelection=0\n";
  app::TResourceInitialization record;
  record.Load(-1, prefix);
  std::remove(iniPath.c_str());
  TForm form(nullptr);
  form.SetCaption(L"Vistrel \u2013 DICOM tags");
  form.SetBounds(20, 20, 900, 720);
  auto* panel = new TfrmDICOMInfo(&form);
  panel->SetParent(&form);
  panel->ApplyGuiSettings(&record);
  panel->SetHeight(330);
  panel->KeepPanelHeight();
  panel->DockPanel();
  auto* frame = new TFrameStackWindow(&form, -1, 0, 0, 0);
  frame->SetParent(&form);
  frame->SetAlign(alClient);
  form.Show();
  frame->SetShown(true);
  frame->SetToolbarPinned(true);
  frame->SetNavigatorPinned(true);

  std::string files;
  for (int i = 2; i < argc; ++i) files += std::string(argv[i]) + "\n";
  files.push_back('\0');
  std::istringstream images(files), states(std::string(1, '\0')), frames(std::string(1, '\0'));
  ORN_image::TgbStackEngineProcess engine;
  const bool started = engine.Start(images, states, frames, "demo", platform::testing::OutProgram("Pixtrane.exe"),
                                    frame->WorkArea()->Handle(), vistrel_tests::kWaitBoundMs);
  const bool picture = started && frame->WaitForEngine() &&
                       PumpUntil([&] { return frame->WorkArea()->FramesTaken() > 0; });

  TfrmDicomGrid* grid = panel->GetTagGrid();
  const bool loaded = grid->LoadFile(argv[2]);
  panel->FillImageList(0, 1, 1, frame->ImageCount() > 0 ? frame->ImageCount() : argc - 2);
  PumpUntil([] { return false; }, 300);

  TTntStringGrid* g = grid->gInfo;
  auto center = [](TControl* c, const TRect& r) {
    return c->ClientToScreen(TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
  };
  const TPoint search = panel->edSearch->ClientToScreen(TPoint{40, panel->edSearch->Height() / 2});
  const TPoint meaning = center(g, g->CellRect(2, 0));
  const TPoint from = center(g, g->CellRect(1, 2));
  const TPoint to = center(g, g->CellRect(3, 3));
  std::printf("ready %d %d %d %d %d %d %d %d\n", search.x, search.y, meaning.x, meaning.y, from.x, from.y, to.x,
              to.y);
  std::fflush(stdout);

  // 1. Typing into the search field finds the first cell holding the text.
  const bool found = PumpUntil([&] {
    return ORN_gui_impl::LowerText(g->Cells(g->Col(), g->Row())).find(L"patient") != std::wstring::npos;
  });
  std::printf("search: row %d column %d \"%s\"\n", g->Row(), g->Col(), Utf8(g->Cells(g->Col(), g->Row())).c_str());
  std::fflush(stdout);  // the script waits for each step's line before the next input
  // 2. Two clicks on the meaning header: descending, then ascending.
  const bool sorted = PumpUntil([&] { return grid->SortState(W::cMeaning) == 2; });
  bool ascending = sorted;
  for (int r = 2; r < g->RowCount(); ++r) ascending = ascending && !(g->Cells(2, r) < g->Cells(2, r - 1));
  std::printf("meaning sort state %d, ascending %d\n", grid->SortState(W::cMeaning), ascending);
  std::fflush(stdout);
  // 3. The drag selects two rows by three columns; Ctrl+C copies them.
  std::wstring expected;
  const bool selected = PumpUntil([&] {
    const TGridRect s = g->Selection();
    // The search scrolled the grid: the drag covers whichever two rows are under it now.
    return s.Left == 1 && s.Right == 3 && s.Bottom == s.Top + 1;
  });
  const TGridRect s = g->Selection();
  for (int r = s.Top; r <= s.Bottom; ++r) {
    for (int c = 1; c <= 3; ++c) expected += (c > 1 ? L"\t" : L"") + g->Cells(c, r);
    if (r < s.Bottom) expected += L"\r\n";
  }
  const bool copied = PumpUntil([&] { return GetClipboardUnicodeText() == expected; });
  std::ofstream(png + ".expected", std::ios::binary) << Utf8(expected);
  std::printf("selected rows %d-%d, columns %d-%d: %d, copied %d\n", s.Top, s.Bottom, s.Left, s.Right, selected, copied);
  std::fflush(stdout);
  // The script reads the clipboard from another process while this one serves it.
  PumpUntil([&] { return Exists(png + ".stop"); });
  const bool saved = SaveScreenshot(&form, png);
  if (frame->EngineWindow()) platform::PostMessage(frame->EngineWindow(), platform::kWmClose, 0, 0);
  engine.Stop();
  std::printf("picture %d, loaded %d, found %d, sorted %d, saved %d\n", picture, loaded, found, sorted && ascending,
              saved);
  return loaded && found && sorted && ascending && selected && copied && saved ? 0 : 1;
}
