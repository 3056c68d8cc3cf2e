// Stack windows in the client area's matrix layouts on a 1600-pixel screen: every tool button
// of every frame shows whole, at once or within two clicks of the scroller's forward arrow (the
// header strip's two buttons at once), in
// each layout a hanging protocol makes and after the frames moved from one layout to the next,
// with the tool bar pinned and with the tool bar shown only while the pointer is over it.
#include <gtest/gtest.h>

#include <QRect>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gui/startup/ProgramEntry.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/tests/PageScrollerView.h"
#include "viewer/matrix/TFrameCleintArea.h"
#include "viewer/matrix/TanMatrixCell.h"
#include "viewer/stackwindow/TFrameStackWindow.h"
#include "viewer/stackwindow/tests/MessageRecorder.h"

namespace {

// The part of a widget's rectangle that it and every widget it lies in leave on the window.
QRect VisibleOnWindow(QWidget* widget) {
  QWidget* window = widget->window();
  QRect part(widget->mapTo(window, QPoint(0, 0)), widget->size());
  for (QWidget* w = widget->parentWidget(); w && w != window; w = w->parentWidget())
    part &= QRect(w->mapTo(window, QPoint(0, 0)), w->size());
  return part & window->rect();
}

// The tool buttons that neither the bar as it opens nor two clicks of its forward arrow show whole.
std::vector<std::string> UnreachableButtons(TFrameStackWindow& frame) {
  TPageScroller* scroller = frame.psTools;
  std::vector<TToolButton*> buttons;
  for (int i = 0; i < frame.tbTools->ButtonCount(); ++i) {
    TToolButton* b = frame.tbTools->Buttons(i);
    if (b->Visible() && b->Style() != tbsSeparator) buttons.push_back(b);
  }
  std::vector<bool> seen(buttons.size(), false);
  PageScrollBy(scroller, -1000);
  for (int click = 0; click <= 2; ++click) {
    for (size_t i = 0; i < buttons.size(); ++i) {
      QWidget* w = buttons[i]->Widget();
      const QRect whole(w->mapTo(w->window(), QPoint(0, 0)), w->size());
      if (!whole.isEmpty() && VisibleOnWindow(w) == whole) seen[i] = true;
    }
    const int before = PageScrollPosition(scroller);
    PageScrollBy(scroller, 1);
    if (PageScrollPosition(scroller) == before) break;
  }
  PageScrollBy(scroller, -1000);
  std::vector<std::string> missing;
  for (size_t i = 0; i < buttons.size(); ++i)
    if (!seen[i]) missing.push_back(buttons[i]->Name());
  return missing;
}

struct Layout {
  int columns, rows;
};

TEST(StackWindowToolBarReach, EveryButtonIsReachableInEveryHangingProtocolLayout) {
  app::SessionNumber() = 7;  // a session: the key-image and DICOM print buttons show
  // The layouts in the order a reader's protocols step through them; the windows leave their
  // cells and take the new ones each time, as a protocol change does.
  const Layout layouts[] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 1}, {1, 1}, {4, 1}, {2, 1}, {3, 2}, {2, 1}};
  for (const bool pinned : {true, false}) {
    MessageRecorder main, tiles[4], engines[4];
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBounds(0, 0, 1600, 1200);
    auto* area = new TFrameCleintArea<TFrameStackWindow>(form.get());
    area->SetParent(form.get());
    area->SetAlign(alClient);
    form->Show();
    area->SetMatrix(1, 1);
    std::unique_ptr<TFrameStackWindow> frames[4];
    for (int i = 0; i < 4; ++i) {
      // As a tile makes its window: the session's buttons are chosen right after construction.
      frames[i] = std::make_unique<TFrameStackWindow>(nullptr, -1, 0, main.Handle(), tiles[i].Handle());
      frames[i]->ShowSessionButtons(true, true);
      frames[i]->WorkAreaEngineWindow(engines[i].Handle());
      frames[i]->WorkAreaImageCount(20);
      frames[i]->WorkAreaReconstructionAvailable(true);
      frames[i]->OnEngineReady();
      frames[i]->tbPin->SetDown(pinned);
      frames[i]->tbPinClick(nullptr);
    }
    // Each window's bar checked where it is now; an auto-hidden bar shown as the pointer over
    // it shows it, and hidden again afterwards.
    auto check = [&](int cells, const std::string& where) {
      for (int i = 0; i < cells; ++i) {
        TFrameStackWindow& f = *frames[i];
        SCOPED_TRACE(std::string(pinned ? "pinned " : "auto-hidden ") + where + " frame " + std::to_string(i) +
                     " width " + std::to_string(f.Width()));
        if (!pinned) {
          f.pnlTools->SetVisible(true);
          f.pnlTools->BringToFront();
          Application->ProcessMessages();
        }
        const std::vector<std::string> missing = UnreachableButtons(f);
        std::string names;
        for (const auto& n : missing) names += n + " ";
        EXPECT_TRUE(missing.empty()) << "out of reach: " << names;
        // The header strip's restore/maximize and close buttons show whole in their strip.
        for (TToolButton* b : {f.tbOnOff, f.tbHide}) {
          QWidget* w = b->Widget();
          EXPECT_EQ(VisibleOnWindow(w), QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size())) << b->Name();
        }
        if (!pinned) f.pnlTools->SetVisible(false);
      }
    };
    for (const Layout& l : layouts) {
      area->ReleaseAllWindows();
      area->SetMatrix(l.columns, l.rows);
      const int cells = std::min(l.columns * l.rows, 4);
      for (int i = 0; i < cells; ++i) ASSERT_TRUE(area->Cells(i)->AttachWindow(frames[i].get()));
      Application->ProcessMessages();
      check(cells, std::to_string(l.columns) + "x" + std::to_string(l.rows));
    }
    // The main window narrower and wider again (its studies panel opened and closed): the
    // 2-up windows change their width where they are.
    for (int width : {1088, 700, 1600}) {
      form->SetBounds(0, 0, width, 1200);
      Application->ProcessMessages();
      check(2, "2x1 in " + std::to_string(width));
    }
    area->ReleaseAllWindows();
    for (auto& f : frames) f.reset();
    form.reset();
  }
  app::SessionNumber() = -1;
}

}  // namespace
