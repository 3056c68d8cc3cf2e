// A real stack window (offscreen, with recording windows for its engine, tile and main window)
// as its print wizard and the print job see it through TStackWindowPrintOwner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print/dialog/DicomPrintDialogWrappers.h"
#include "print/stack/TStackWindowPrintOwner.h"
#include "viewer/stackwindow/tests/RecordedStackWindow.h"

namespace {

using vistrel::TStackPrintServices;
using vistrel::TStackWindowPrintOwner;

class StackWindowPrintOwner : public RecordedStackWindowTest {
 protected:
  void SetUp() override {
    RecordedStackWindowTest::SetUp();
    frame_->tbMatrix->SetVisible(true);
    frame_->tbMatrix->SetEnabled(true);
  }
  // What the owner answers the wizard through a stack wrapper, as the wizard reads it.
  struct Answers {
    int32_t current, last, view, stacks, marked, images;
    bool fewer;
  };
  Answers Ask(TStackWindowPrintOwner& owner) {
    auto dialog = vistrel::NewDicomPrintDialogForStack(owner);
    EXPECT_NE(dialog, nullptr);
    return {dialog->GetCurrentImage(), dialog->GetLastShownImage(), dialog->GetViewImageCount(),
            dialog->GetStackCount(),   dialog->GetMarkedImageCount(), dialog->GetImageCount(),
            dialog->EngineShowsFewerImages()};
  }
};

TEST_F(StackWindowPrintOwner, AnEngineThatIsNotReadyHasNoCurrentImage) {
  TStackWindowPrintOwner owner(*frame_, {});
  EXPECT_EQ(owner.CurrentImage(), -1);
  EngineReady(20);
  EXPECT_EQ(owner.CurrentImage(), 0);
  EXPECT_EQ(owner.ImageCount(), 20);
  EXPECT_EQ(owner.GuiScaleFactor(), 1.0);
  EXPECT_EQ(owner.PrintResources(), nullptr);
  EXPECT_EQ(owner.EngineWindow(), engine_.Handle());
}

TEST_F(StackWindowPrintOwner, TheImagesInViewFollowTheMatrixTool) {
  EngineReady(20);
  TStackWindowPrintOwner owner(*frame_, {});
  struct Case {
    const char* name;
    int rows, columns;
    bool enlarged;  // one image of the matrix shown alone (a double click)
    int32_t view, matrixColumns, matrixRows;
  };
  const Case cases[] = {
      {"one image", 1, 1, false, 1, 1, 1},
      {"3 rows by 2 columns", 3, 2, false, 6, 2, 3},
      {"one of them enlarged", 3, 2, true, 1, 1, 1},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(frame_->SetImageMatrix(c.rows, c.columns)) << c.name;
    if (c.enlarged) frame_->WorkAreaDoubleClick(0, 0);
    EXPECT_EQ(owner.ShownImageCount(), c.view) << c.name;
    int32_t columns = 0, rows = 0;
    owner.GetImageMatrix(columns, rows);
    EXPECT_EQ(columns, c.matrixColumns) << c.name;
    EXPECT_EQ(rows, c.matrixRows) << c.name;
    if (c.enlarged) frame_->WorkAreaDoubleClick(0, 0);
  }
  // The matrix tool up: one image in view whatever the matrix was.
  ASSERT_TRUE(frame_->SetImageMatrix(3, 2));
  frame_->tbMatrix->SetDown(false);
  EXPECT_EQ(owner.ShownImageCount(), 1);
}

TEST_F(StackWindowPrintOwner, TheWizardHearsTheStacksAnswers) {
  EngineReady(20);
  TStackWindowPrintOwner owner(*frame_, {});
  ASSERT_TRUE(frame_->SetImageMatrix(3, 2));
  frame_->WorkAreaImageChanged(10, 10);
  Answers a = Ask(owner);
  EXPECT_EQ(a.current, 10);
  EXPECT_EQ(a.last, 15);
  EXPECT_EQ(a.view, 6);
  EXPECT_EQ(a.stacks, 1);
  EXPECT_EQ(a.marked, 0);
  EXPECT_EQ(a.images, 20);
  EXPECT_FALSE(a.fewer);
  // The engine shows only the 4 marked images now: the stack keeps its 20.
  frame_->WorkAreaImageCount(4);
  a = Ask(owner);
  EXPECT_EQ(a.images, 20);
  EXPECT_TRUE(a.fewer);
}

TEST_F(StackWindowPrintOwner, TheOverlayCountsOnlyWhenItsButtonIsShownEnabledAndDown) {
  EngineReady(5);
  TStackWindowPrintOwner owner(*frame_, {});
  struct Case {
    bool visible, enabled, down, shown;
  };
  for (const Case& c : {Case{true, true, true, true}, Case{false, true, true, false}, Case{true, false, true, false},
                        Case{true, true, false, false}}) {
    frame_->tbInfo->SetVisible(c.visible);
    frame_->tbInfo->SetEnabled(c.enabled);
    frame_->tbInfo->SetDown(c.down);
    EXPECT_EQ(owner.InfoShown(), c.shown) << c.visible << c.enabled << c.down;
  }
}

TEST_F(StackWindowPrintOwner, SecondaryCapturesGoToTheProgramsWriter) {
  EngineReady(5);
  const uint8_t picture[] = {1, 2, 3};
  TStackWindowPrintOwner without(*frame_, {});
  // No writer: the image fails rather than vanishing silently.
  EXPECT_FALSE(without.SecondaryCapture(picture, 3, "/tmp/x"));

  std::vector<std::string> written;
  TStackPrintServices services;
  services.SecondaryCapture = [&](TFrameStackWindow& frame, const uint8_t* bytes, int64_t count,
                                  const std::string& path) {
    EXPECT_EQ(&frame, frame_);
    written.push_back(path + ":" + std::to_string(count) + ":" + std::to_string(bytes[2]));
    return path != "/refused";
  };
  services.GuiScale = [] { return 1.5; };
  TStackWindowPrintOwner owner(*frame_, services);
  EXPECT_TRUE(owner.PrintWindow().SecondaryCapture(picture, 3, "/job/00000000"));
  EXPECT_FALSE(owner.SecondaryCapture(picture, 2, "/refused"));
  EXPECT_EQ(written, (std::vector<std::string>{"/job/00000000:3:3", "/refused:2:3"}));
  EXPECT_EQ(owner.GuiScaleFactor(), 1.5);
}

TEST_F(StackWindowPrintOwner, CellPositionsComeFromTheCellTheWindowIsIn) {
  EngineReady(5);
  TStackWindowPrintOwner owner(*frame_, {});
  int32_t limit = -1, row = -1, column = -1;
  // In no cell: no positions, the outs untouched.
  EXPECT_FALSE(owner.GetCellPosition(0, limit, row, column));
  EXPECT_EQ(limit, -1);
  frame_->GetCellPosition = [](int& count, int& r, int& c) {
    count = 4, r = 1, c = 0;
    return true;
  };
  EXPECT_TRUE(owner.GetCellPosition(0, limit, row, column));
  EXPECT_EQ(limit, 4);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(column, 0);
  // A cell hidden behind a maximized one cannot answer.
  frame_->GetCellPosition = [](int&, int&, int&) { return false; };
  limit = row = column = -1;
  EXPECT_FALSE(owner.GetCellPosition(0, limit, row, column));
  EXPECT_EQ(row, -1);
}

TEST_F(StackWindowPrintOwner, MarkedImagesAreTheWindowsMarks) {
  EngineReady(8);
  TStackWindowPrintOwner owner(*frame_, {});
  EXPECT_EQ(owner.MarkedImageCount(), 0);
  // Two marks through the context menu at the current image, then another image.
  for (int image : {2, 5}) {
    frame_->WorkAreaImageChanged(image, image);
    TTntMenuItem* mark = frame_->PopupWrapper()->ItemByName(L"imSetMark");
    ASSERT_NE(mark, nullptr);
    mark->Enabled = true;
    mark->Click();
  }
  EXPECT_EQ(owner.MarkedImageCount(), 2);
  EXPECT_EQ(owner.PrintWindow().MarkedImageCount(), 2);
}

}  // namespace

namespace {

// The context menu's Show Composer item follows the run's composer each time the menu opens.
TEST_F(StackWindowPrintOwner, TheMenusShowComposerFollowsARunningComposer) {
  EngineReady(5);
  TTntMenuItem* item = frame_->PopupWrapper()->ItemByName(L"imDicomPrint_ShowComposer");
  ASSERT_NE(item, nullptr);
  for (bool running : {true, false, true}) {
    frame_->IsComposerRunning = [running] { return running; };
    frame_->SyncContextMenu(0);
    EXPECT_EQ(item->Visible, running);
  }
  // Without the program's answer no composer is assumed.
  frame_->IsComposerRunning = nullptr;
  frame_->SyncContextMenu(0);
  EXPECT_FALSE(item->Visible);
}

}  // namespace
