// The print dialog wrappers over stand-in owners: the stack window's and the main window's
// answers, GetRange, and Execute with auto-continue running the preselected job.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "print/dialog/DicomPrintDialogWrappers.h"

using namespace vistrel;

namespace {

class NoWindow : public print::iPRINT_WINDOW {
 public:
  platform::WindowHandle EngineWindow() const override { return {}; }
  int32_t MarkedImageCount() const override { return 0; }
  bool InfoShown() const override { return false; }
  bool SecondaryCapture(const uint8_t*, int64_t, const std::string&) override { return false; }
  bool GetCellPosition(int32_t, int32_t&, int32_t&, int32_t&) override { return false; }
};

struct Stack : iPRINT_STACK_OWNER {
  int32_t current = 0, shown = 1, images = 20, engineImages = 20, marked = 0;
  NoWindow window;
  int32_t CurrentImage() const override { return current; }
  int32_t ShownImageCount() const override { return shown; }
  int32_t ImageCount() const override { return images; }
  int32_t EngineImageCount() const override { return engineImages; }
  int32_t MarkedImageCount() const override { return marked; }
  print::iPRINT_WINDOW& PrintWindow() override { return window; }
  app::TResourceInitialization* PrintResources() override { return nullptr; }
  double GuiScaleFactor() const override { return 1.0; }
};

struct MainWindow : iPRINT_APP_OWNER {
  bool clientArea = true;
  std::vector<iPRINT_STACK_OWNER*> scope;
  iPRINT_STACK_OWNER* chosen = nullptr;
  bool HasClientArea() const override { return clientArea; }
  std::vector<iPRINT_STACK_OWNER*> PrintScope() override {
    return clientArea ? scope : std::vector<iPRINT_STACK_OWNER*>{};
  }
  iPRINT_STACK_OWNER* ChosenPrintWindow() override { return chosen; }
  print::iPRINT_CLIENT_AREA& PrintClientArea() override { std::abort(); }
  app::TResourceInitialization* PrintResources() override { return nullptr; }
  double GuiScaleFactor() const override { return 0.0; }
};

// A stack wrapper whose jobs only record what the wizard chose.
class RecordingStackWrapper : public TanDICOMPrintDialogWrapperForStack {
 public:
  using TanDICOMPrintDialogWrapperForStack::TanDICOMPrintDialogWrapperForStack;
  void RunPrintJob(TsgPrintGUIController&) override { Record("print"); }
  void RunPreviewJob(TsgPrintGUIController&) override { Record("preview"); }
  void Record(const std::string& target) {
    int32_t first = -7, last = -7, skip = -7;
    const bool range = GetRange(first, last, skip);
    std::string line = target;
    if (IsCurrentViewMode()) line += " view";
    if (range) line.append(" ").append(std::to_string(first)).append("-").append(std::to_string(last));
    runs.push_back(line);
  }
  std::vector<std::string> runs;
};

}  // namespace

TEST(PrintDialogWrappers, AStackWindowAnswersForItsOwnImages) {
  Stack stack;
  auto wrapper = NewDicomPrintDialogForStack(stack);
  ASSERT_TRUE(wrapper);
  stack.shown = 6;  // a 3 x 2 matrix
  stack.current = 10;
  EXPECT_EQ(wrapper->GetViewImageCount(), 6);
  EXPECT_EQ(wrapper->GetLastShownImage(), 15);
  EXPECT_EQ(wrapper->GetStackCount(), 1);
  stack.shown = 1;
  EXPECT_EQ(wrapper->GetViewImageCount(), 1);
  EXPECT_FALSE(wrapper->EngineShowsFewerImages());
  stack.engineImages = 19;
  EXPECT_TRUE(wrapper->EngineShowsFewerImages());

  wrapper->SelectCurrentView();
  int32_t first = 5, last = 6, skip = 7;
  EXPECT_FALSE(wrapper->GetRange(first, last, skip));
  EXPECT_EQ(std::vector<int32_t>({first, last, skip}), std::vector<int32_t>({5, 6, 7}));

  wrapper->SelectImageRange(2, 4);
  ASSERT_TRUE(wrapper->GetRange(first, last, skip));
  EXPECT_EQ(std::vector<int32_t>({first, last, skip}), std::vector<int32_t>({3, 5, 0}));
}

TEST(PrintDialogWrappers, ExecuteWithAutoContinueRunsThePreselectedJobWithoutAClick) {
  Stack stack;
  stack.current = 4;
  stack.shown = 4;
  {
    RecordingStackWrapper wrapper(&stack);
    wrapper.SelectCurrentView();
    wrapper.Execute(true);
    EXPECT_EQ(wrapper.runs, (std::vector<std::string>{"print view"}));
  }
  {
    RecordingStackWrapper wrapper(&stack);
    wrapper.SetPreviewTarget();
    wrapper.SelectImageRange(0, 2);
    wrapper.Execute(true);
    EXPECT_EQ(wrapper.runs, (std::vector<std::string>{"preview 1-3"}));
  }
}

TEST(PrintDialogWrappers, TheMainWindowAnswersOverItsScope) {
  Stack a, b;
  a.current = 3;
  a.shown = 4;
  a.marked = 2;
  b.current = 0;
  b.shown = 1;
  b.images = 8;
  b.engineImages = 8;
  b.marked = 5;
  MainWindow main;
  main.scope = {&a, &b};
  main.chosen = &a;
  auto wrapper = NewDicomPrintDialogForApp(main);
  ASSERT_TRUE(wrapper);
  EXPECT_EQ(wrapper->GetCurrentImage(), 3);
  EXPECT_EQ(wrapper->GetLastShownImage(), 6);
  EXPECT_EQ(wrapper->GetViewImageCount(), 5);
  EXPECT_EQ(wrapper->GetStackCount(), 2);
  EXPECT_EQ(wrapper->GetMarkedImageCount(), 7);
  EXPECT_EQ(wrapper->GetImageCount(), 20);
  EXPECT_FALSE(wrapper->EngineShowsFewerImages());

  // Every window shows a subset: the whole chosen stack.
  a.engineImages = 10;
  b.engineImages = 4;
  EXPECT_TRUE(wrapper->EngineShowsFewerImages());
  EXPECT_EQ(wrapper->GetCurrentImage(), 0);
  EXPECT_EQ(wrapper->GetLastShownImage(), 19);

  main.chosen = nullptr;
  EXPECT_EQ(wrapper->GetCurrentImage(), -1);
  EXPECT_EQ(wrapper->GetLastShownImage(), 0);
  EXPECT_EQ(wrapper->GetImageCount(), 0);

  main.scope.clear();
  EXPECT_FALSE(wrapper->EngineShowsFewerImages());  // an empty scope shows no subset
  main.clientArea = false;
  EXPECT_EQ(wrapper->GetViewImageCount(), 0);
  EXPECT_EQ(wrapper->GetStackCount(), 0);
}
