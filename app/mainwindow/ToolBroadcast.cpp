// The tool bar's broadcast to the stack windows of the matrix: link, inverse, palette colour
// and reset (the seven mouse tools post their codes through BroadcastTool). Every message is
// posted to the windows in cell order; empty cells and windows outside the matrix get none.
#include "app/mainwindow/TFormApplication.h"

namespace vistrel_main {

namespace {

// Tool codes of 0x8864 sent from here; "on" travels as 0xFFFFFFFF, never equal to a handle.
constexpr int kToolReset = 9, kToolLink = 17, kToolPalette = 19;
constexpr platform::WParam kOn = 0xFFFFFFFF;

}  // namespace

void TFormApplication::tbLinkClick(TObject*) {
  BroadcastTool(tbLink->Down() ? kOn : 0, kToolLink, kToolLink);
}

void TFormApplication::tbMeasurementClick(TObject*) {
  // Each window gets the tool and then the measurement kind.
  BroadcastTool(0, 6, 6);
}

void TFormApplication::tbPaletteColorClick(TObject*) {
  BroadcastTool(tbPaletteColor->Down() ? kOn : 0, kToolPalette, kToolPalette);
}

void TFormApplication::tbInverseClick(TObject*) {
  // Directly, so every window is inverse (or not) before the handler returns.
  if (!FClientArea) return;
  const bool on = tbInverse->Down();
  for (int i = 0; i < FClientArea->CellCount(); ++i)
    if (iSTACK_WINDOW* window = FClientArea->CellWindow(i)) window->SetInverse(on);
}

void TFormApplication::tbResetClick(TObject*) {
  // The link comes back with the windows' replies (0x8004 with the former state).
  const bool linked = tbLink->Down();
  tbLink->SetDown(false);
  BroadcastTool(0, (linked ? 1 << 16 : 0) | kToolReset, kToolReset);
}

}  // namespace vistrel_main
