// The main window over the image frames' real client area (TFrameCleintArea) with a stand-in
// stack window: placing, the cell operations and the relay reach the windows in the cells.
#include <gtest/gtest.h>

#include <map>

#include "app/mainwindow/ClientAreaOf.h"
#include "viewer/matrix/tests/FakeStackWindow.h"

using namespace vistrel_main;

namespace {

// The settings of the matrix's stand-in windows, kept beside them.
struct WindowState {
  bool Inverse = false, Link = false, OppositePan = false, Applied = false;
  // Starts at -1 so that the 2 sent by the test can't be mistaken for a value nobody set.
  int Chronological = -1;
  bool HasIdentity = false;
  std::string SeriesUID;
};
// Keyed by the window's address. Looking up a window with operator[] creates its default record,
// so no window has to be registered before Ops or the test touches it.
std::map<FakeStackWindow*, WindowState> states;

// The static operations the two templates are instantiated with. Setters write into states and
// getters read from it, so the test can check a call from either side: set a field and ask through
// the cell, or call through the cell and look at the field. Operations the test doesn't follow do
// nothing or answer a fixed value.
struct Ops {
  static bool IsInverse(FakeStackWindow* w) { return states[w].Inverse; }
  static bool IsLinkDown(FakeStackWindow* w) { return states[w].Link; }
  static bool IsPaletteColorDown(FakeStackWindow*) { return false; }
  static void SetOppositePan(FakeStackWindow* w, bool on) { states[w].OppositePan = on; }
  static bool GuiSettingsApplied(FakeStackWindow* w) { return states[w].Applied; }
  static void ApplyGuiSettings(FakeStackWindow* w, app::TResourceInitialization*) { states[w].Applied = true; }
  static void SetShown(FakeStackWindow* w, bool on) { w->SetShown(on); }
  static void SetToolbarPinned(FakeStackWindow*, bool) {}
  static void SetNavigatorPinned(FakeStackWindow*, bool) {}
  static void SetLinkAutomated(FakeStackWindow*, int32_t) {}
  static void SetInfoShown(FakeStackWindow*, bool) {}
  static void SetLinked(FakeStackWindow*, bool) {}
  static void SetInverse(FakeStackWindow* w, bool on) { states[w].Inverse = on; }
  static void SetPaletteColor(FakeStackWindow*, bool) {}
  static void SetStatisticsOptions(FakeStackWindow*, bool, bool, bool, bool) {}
  static void SetChronologicalClass(FakeStackWindow* w, int value) { states[w].Chronological = value; }
  // On false the three outputs stay as they were. The numbers differ from each other, so a relay
  // that mixed up series with a neighbour would fail the check for 2.
  static bool GetIdentity(FakeStackWindow* w, int& study, int& series, int& stack) {
    if (!states[w].HasIdentity) return false;
    study = 1, series = 2, stack = 3;
    return true;
  }
  static void SetEmbeddedObject(FakeStackWindow* w, const TEmbeddedObjectTexts& t) {
    states[w].SeriesUID = t.SeriesInstanceUID;
  }
  static int ImageCount(FakeStackWindow*) { return 1; }
  static bool IsCinePlaying(FakeStackWindow*) { return false; }
  static bool GoToImage(FakeStackWindow*, int) { return true; }
  static void Activate(FakeStackWindow*) {}
  static void GetScreenClientCorners(FakeStackWindow*, int& l, int& t, int& r, int& b) { l = t = r = b = 0; }
  static bool CanDicomPrint(FakeStackWindow*) { return false; }
};

TEST(ClientAreaOf, CellsAndWindowsThroughTheInterfaces) {
  TClientAreaOf<FakeStackWindow, Ops> area;
  area.Control()->SetBounds(0, 0, 400, 200);
  area.SetGranularity(2, 1);
  // One column is asked for, but the granularity of 2 by 1 rounds it up to two, which gives the 2
  // x 1 = 2 cells used below.
  area.SetMatrix(1, 1);
  EXPECT_EQ(area.Columns(), 2);  // rounded up to the granularity
  ASSERT_EQ(area.CellCount(), 2);
  EXPECT_EQ(area.FindFirstEmptyCell(), 0);

  std::vector<std::string> log;
  // Being declared after the area and the log, the windows are destroyed before both; the area has
  // released them by then.
  FakeStackWindow a("A", &log), b("B", &log);
  TStackWindowOf<FakeStackWindow, Ops> viewA(&a), viewB(&b);
  ASSERT_TRUE(area.AttachToCell(0, viewA));
  ASSERT_TRUE(area.AttachToCell(1, viewB));
  EXPECT_TRUE(area.CellHasWindow(0));
  EXPECT_EQ(area.CellWindowHandle(1), b.Handle());
  ASSERT_NE(area.CellWindow(0), nullptr);
  EXPECT_EQ(area.CellWindow(0)->Handle(), a.Handle());

  states[&a].Inverse = true;
  EXPECT_TRUE(area.CellWindow(0)->IsInverse());
  states[&b].Link = true;
  EXPECT_TRUE(area.CellWindow(1)->IsLinkDown());
  area.CellWindow(1)->SetOppositePan(true);
  EXPECT_TRUE(states[&b].OppositePan);
  EXPECT_TRUE(area.CellWindow(0)->ApplyGuiSettingsOnce(nullptr));
  EXPECT_FALSE(area.CellWindow(0)->ApplyGuiSettingsOnce(nullptr));
  area.CellWindow(0)->SetChronologicalClass(2);
  EXPECT_EQ(states[&a].Chronological, 2);
  int study = 0, series = 0, stack = 0;
  EXPECT_FALSE(area.CellWindow(0)->GetIdentity(study, series, stack));
  states[&a].HasIdentity = true;
  EXPECT_TRUE(area.CellWindow(0)->GetIdentity(study, series, stack));
  EXPECT_EQ(series, 2);
  TEmbeddedObjectTexts texts;
  texts.SeriesInstanceUID = "1.2.3";
  area.CellWindow(1)->SetEmbeddedObject(texts);
  EXPECT_EQ(states[&b].SeriesUID, "1.2.3");

  // Now b is in cell 0 and a in cell 1. Releasing cell 0 takes out b alone, so a is still there
  // for ReleaseAllWindows to remove, which the last check on cell 1 confirms.
  area.SwapCellWindows(0, 1);
  EXPECT_EQ(area.CellWindowHandle(0), b.Handle());
  area.ReleaseCellWindow(0);
  EXPECT_FALSE(area.CellHasWindow(0));
  EXPECT_EQ(area.CellWindow(0), nullptr);
  area.ReleaseAllWindows();
  EXPECT_EQ(area.FindFirstEmptyCell(), 0);
  EXPECT_FALSE(area.CellHasWindow(1));
}

}  // namespace
