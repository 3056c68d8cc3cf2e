// The main window's DICOM print with real widgets offscreen: the drop-down button and its menu,
// the commands reaching the print side of the windows in its cells (recorded writers and
// wizard runs), the radio check of the last command, and the button's readiness.
#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow/TFormApplication.h"
#include "app/mainwindow/tests/MainWindowFakes.h"
#include "platform/vcl/Forms.h"
#include "platform/windows/Messages.h"

using namespace vistrel_main;
using vistrel_main::test::FakeClientArea;
using vistrel_main::test::FakeStackWindow;
using vistrel_main::test::Received;

namespace {

// One object answers both interfaces: PrintWindow returns *this, so the address the print code
// works with is the address of an element of sides_, and NameOf can tell the windows apart by it.
class PrintSide : public vistrel::print::iPRINT_WINDOW, public vistrel::iPRINT_STACK_OWNER {
 public:
  explicit PrintSide(std::string name) : Name(std::move(name)) {}
  std::string Name;
  // These four numbers end up in the recorded wizard lines. Shown is summed into "view" and Marked
  // into "marked", so three untouched windows give "view 3, marked 0". Current is what Mark First
  // stores as the start of a range.
  int32_t Current = 0, Shown = 1, Images = 10, Marked = 0;
  platform::WindowHandle EngineWindow() const override { return {}; }
  int32_t MarkedImageCount() const override { return Marked; }
  bool InfoShown() const override { return false; }
  bool SecondaryCapture(const uint8_t*, int64_t, const std::string&) override { return false; }
  bool GetCellPosition(int32_t, int32_t&, int32_t&, int32_t&) override { return false; }
  int32_t CurrentImage() const override { return Current; }
  int32_t ShownImageCount() const override { return Shown; }
  int32_t ImageCount() const override { return Images; }
  int32_t EngineImageCount() const override { return Images; }
  vistrel::print::iPRINT_WINDOW& PrintWindow() override { return *this; }
  app::TResourceInitialization* PrintResources() override { return nullptr; }
  double GuiScaleFactor() const override { return 1.0; }
};

class MainWindowDicomPrint : public ::testing::Test {
 protected:
  // Builds a 2 x 2 matrix with windows in cells 0 to 2 and replaces the print actions with
  // recorders, so a test compares lines of text instead of printing.
  void SetUp() override {
    form_ = std::make_unique<TFormApplication>(nullptr);
    auto area = std::make_unique<FakeClientArea>();
    // The raw pointer is taken before the move below hands ownership to the form; it is good until
    // TearDown resets form_.
    area_ = area.get();
    form_->FClientArea = std::move(area);
    // The matrix has to grow before the windows are attached: the fake area starts with one cell,
    // and AttachToCell uses at(), which would throw for cell 1.
    area_->SetMatrix(2, 2);
    for (int i = 0; i < 3; ++i) area_->AttachToCell(i, *windows_[size_t(i)]);  // the last cell stays empty
    // The print side is found by cell index and not by the window in the cell, so windows_[i] and
    // sides_[i] belong together only while the windows stay where they were attached. Cell 3
    // answers null, as an empty cell.
    form_->PrintOwnerOfCell = [this](int cell) -> vistrel::iPRINT_STACK_OWNER* {
      return cell < 3 ? &sides_[size_t(cell)] : nullptr;
    };
    vistrel::TPrintCommandActions a;
    // Record returns true, so the jobs that pass its result on report success to the command that
    // ran them.
    a.printScreenJob = [this](vistrel::print::iPRINT_WINDOW& w) { return Record("print screen " + NameOf(w)); };
    a.windowJob = [this](vistrel::print::iPRINT_WINDOW& w, const std::string& type) {
      return Record("window job " + NameOf(w) + " " + type);
    };
    // The composer line is read back through the client area interface: columns, rows and the
    // active window. A negative active index is not looked up and gives "none".
    a.composerJob = [this](vistrel::print::iPRINT_CLIENT_AREA& area) {
      const int32_t active = area.ActiveCellIndex();
      vistrel::print::iPRINT_WINDOW* w = active >= 0 ? area.CellWindow(active) : nullptr;
      return Record("composer job " + std::to_string(area.Columns()) + "x" + std::to_string(area.Rows()) + " " +
                    (w ? NameOf(*w) : "none"));
    };
    a.execute = [this](vistrel::iDICOM_PRINT_DIALOG_WRAPPER& d, bool autoContinue) {
      // The wizard's counts come from its callback interface, reached by a cross-cast. The
      // reference form throws std::bad_cast if a wizard lacks that interface, while the pointer
      // form on the next line merely tells a stack wizard from the application's.
      auto& callback = dynamic_cast<vistrel::iDICOM_PRINT_DIALOG_WRAPPER_CALLBACK&>(d);
      const bool stack = dynamic_cast<vistrel::TanDICOMPrintDialogWrapperForStack*>(&d) != nullptr;
      Record(std::string(stack ? "stack" : "app") + " wizard: stacks " + std::to_string(callback.GetStackCount()) +
             ", view " + std::to_string(callback.GetViewImageCount()) + ", marked " +
             std::to_string(callback.GetMarkedImageCount()) + (autoContinue ? ", auto" : ", waits"));
    };
    a.composerRunning = [] { return false; };
    a.composerSettingsValid = [] { return true; };
    a.activateComposer = [] { return false; };
    a.clearCancel = [] {};
    form_->SetPrintActions(a);
    form_->PrintCommands().Configure(true, true);
    // The active cell is set before the popup handler runs, because the handler chooses the
    // visible items from the active window. Tests that change that window have to run the handler
    // again.
    area_->Active = 0;
    form_->m_DICOMPrintPopupMenuPopup(nullptr);  // as the menu opens over the active window
    // The fake windows start with DicomPrint false, from which a refresh would work out a disabled
    // button, so it is enabled by hand for the tests that click it.
    form_->tbDicomPrint->SetEnabled(true);
    // The hook records the text and answers at once, so no modal box can hold up the test.
    form_->MessageBoxHook = [this](const std::wstring& text, const std::wstring&, uint32_t) {
      Record("box " + platform::WideToUtf8(text));
      return IDOK;
    };
  }
  // The form goes first, while the windows, print sides and call list that its area and lambdas
  // refer to still exist.
  void TearDown() override { form_.reset(); }

  bool Record(const std::string& line) {
    calls_.push_back(line);
    return true;
  }
  // Compares addresses, not names, so a copy of a print side would come back as "?".
  std::string NameOf(vistrel::print::iPRINT_WINDOW& w) {
    for (PrintSide& s : sides_)
      if (&s == &w) return s.Name;
    return "?";
  }
  // Empties the list as it returns it, so each check sees just the calls made since the previous
  // one.
  std::vector<std::string> Take() { return std::exchange(calls_, {}); }

  std::unique_ptr<TFormApplication> form_;
  FakeClientArea* area_ = nullptr;
  std::vector<Received> log_;
  FakeStackWindow a_{&log_, "a"}, b_{&log_, "b"}, c_{&log_, "c"};
  // Follows a_, b_ and c_ in the declaration order and stores their addresses; cell i of the
  // matrix receives windows_[i].
  std::array<FakeStackWindow*, 3> windows_{&a_, &b_, &c_};
  // The vector is not resized after construction, which keeps the pointers handed out by
  // PrintOwnerOfCell valid.
  std::vector<PrintSide> sides_{PrintSide("A"), PrintSide("B"), PrintSide("C")};
  std::vector<std::string> calls_;
};

using Calls = std::vector<std::string>;

TEST_F(MainWindowDicomPrint, TheMenuIsTheDropDownOfTheButton) {
  EXPECT_EQ(form_->tbDicomPrint->DropdownMenu, form_->m_DICOMPrintPopupMenu);
  TMenuItem* root = form_->m_DICOMPrintPopupMenu->Items();
  std::vector<std::string> captions;
  for (int i = 0; i < root->Count(); ++i) captions.push_back(platform::WideToUtf8(root->Items(i)->Caption()));
  EXPECT_EQ(captions, (Calls{"Print Screen", "Show Composer", "-", "Add Image", "Add Page", "Add Range", "Add Stack"}));
  // Add Range is a box with two entries of its own. The count is asserted first because the next
  // lines index both.
  ASSERT_EQ(form_->pmiDicomPrint_AddRangeBox->Count(), 2);
  EXPECT_EQ(form_->pmiDicomPrint_AddRangeBox->Items(0), form_->pmiDicomPrint_MarkFirstImageOfRange);
  EXPECT_EQ(form_->pmiDicomPrint_AddRangeBox->Items(1), form_->pmiDicomPrint_AddRange);
  // No composer runs: its item stays hidden; the others follow the two sections.
  EXPECT_FALSE(form_->pmiDicomPrint_ShowComposer->Visible);
  EXPECT_TRUE(form_->pmiDicomPrint_PrintScreen->Visible);
  EXPECT_TRUE(form_->pmiDicomPrint_AddStack->Visible);
  EXPECT_TRUE(form_->pmiDicomPrint_PrintScreen->Checked());

  // Without settings (a program ini that names neither) every item is hidden.
  TFormApplication bare(nullptr);
  // A form that had no Configure call and no popup already starts with its items hidden, so
  // nothing has to open the menu first.
  for (TMenuItem* item : {bare.pmiDicomPrint_PrintScreen, bare.pmiDicomPrint_ShowComposer, bare.pmiDicomPrint_AddImage,
                          bare.pmiDicomPrint_AddPage, bare.pmiDicomPrint_AddRangeBox, bare.pmiDicomPrint_AddStack})
    EXPECT_FALSE(item->Visible) << platform::WideToUtf8(item->Caption());
  EXPECT_FALSE(bare.DicomPrintConfigured());
}

TEST_F(MainWindowDicomPrint, EachItemReachesTheWindowsOfTheCells) {
  // The numbers are chosen so that the scopes differ. The whole application gives view 1 + 4 + 1 =
  // 6 and marked 2 + 0 + 1 = 3, while the active window B alone gives view 4 and marked 0.
  area_->Active = 1;
  sides_[0].Marked = 2;
  sides_[2].Marked = 1;
  sides_[1].Shown = 4;
  struct Case {
    const char* name;
    int maximized;
    // A pointer to member lets the table name an item without a form; the loop applies it to
    // form_.
    TMenuItem* TFormApplication::*item;
    Calls expected;
  };
  // In the second column -1 means that no cell is maximised. With a maximised cell the command
  // goes to that window, even though cell 1 stays active: cell 2 prints C and cell 0 adds A.
  const Case cases[] = {
      {"print screen, 2 x 2", -1, &TFormApplication::pmiDicomPrint_PrintScreen,
       {"app wizard: stacks 3, view 6, marked 3, auto"}},
      {"print screen, maximised", 2, &TFormApplication::pmiDicomPrint_PrintScreen, {"print screen C"}},
      {"add image", -1, &TFormApplication::pmiDicomPrint_AddImage, {"composer job 2x2 B"}},
      {"add image, maximised", 0, &TFormApplication::pmiDicomPrint_AddImage, {"window job A PREVIEW_IMAGE"}},
      {"add page, maximised: that window's scope", 0, &TFormApplication::pmiDicomPrint_AddPage,
       {"window job A PRINT_PREVIEW"}},
      {"add stack", -1, &TFormApplication::pmiDicomPrint_AddStack, {"stack wizard: stacks 1, view 4, marked 0, auto"}},
      {"add range", -1, &TFormApplication::pmiDicomPrint_AddRange, {"stack wizard: stacks 1, view 4, marked 0, waits"}},
      {"show composer, none runs", -1, &TFormApplication::pmiDicomPrint_ShowComposer,
       {"box There is no open Composer."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set for each case, since a maximised cell left over from the previous row would change the
    // command's scope.
    area_->MaximizedCell = c.maximized;
    (form_.get()->*c.item)->Click();
    EXPECT_EQ(Take(), c.expected);
  }
}

TEST_F(MainWindowDicomPrint, TheButtonRepeatsTheLastCommandWhichTheMenuChecks) {
  area_->Active = 0;
  // No item has been picked yet, so the button runs Print Screen, the command the menu checks at
  // the start.
  form_->tbDicomPrint->Click();
  EXPECT_EQ(Take(), Calls{"app wizard: stacks 3, view 3, marked 0, auto"});
  form_->pmiDicomPrint_AddImage->Click();
  // Drops the call made by the menu click, so that the next check sees the button's own call.
  Take();
  EXPECT_TRUE(form_->pmiDicomPrint_AddImage->Checked());
  EXPECT_FALSE(form_->pmiDicomPrint_PrintScreen->Checked());
  form_->tbDicomPrint->Click();
  EXPECT_EQ(Take(), Calls{"composer job 2x2 A"});
  // Mark First checks the Add Range box; the button then runs Add Range from the mark.
  sides_[0].Current = 5;
  // Marking takes the active window's current image, 5, as the start of the range and runs no
  // wizard; the check after the next button click would show an extra line otherwise.
  form_->pmiDicomPrint_MarkFirstImageOfRange->Click();
  EXPECT_TRUE(form_->pmiDicomPrint_AddRangeBox->Checked());
  EXPECT_EQ(form_->PrintCommands().FirstImageOfRange(), 5);
  form_->tbDicomPrint->Click();
  EXPECT_EQ(Take(), Calls{"stack wizard: stacks 1, view 1, marked 0, waits"});
  // Running Add Range uses up the mark: the start goes from 5 back to 0.
  EXPECT_EQ(form_->PrintCommands().FirstImageOfRange(), 0);
}

TEST_F(MainWindowDicomPrint, TheMenuHidesTheStackItemsOverAReconstruction) {
  area_->Active = 1;
  windows_[1]->Reconstruction = true;
  // The handler is called directly, which recomputes the visibility without opening a menu on the
  // screen.
  form_->m_DICOMPrintPopupMenu->OnPopup(form_->m_DICOMPrintPopupMenu);
  EXPECT_FALSE(form_->pmiDicomPrint_AddRangeBox->Visible);
  EXPECT_FALSE(form_->pmiDicomPrint_AddStack->Visible);
  windows_[1]->Reconstruction = false;
  form_->m_DICOMPrintPopupMenu->OnPopup(form_->m_DICOMPrintPopupMenu);
  EXPECT_TRUE(form_->pmiDicomPrint_AddRangeBox->Visible);
  EXPECT_TRUE(form_->pmiDicomPrint_AddStack->Visible);
}

TEST_F(MainWindowDicomPrint, AStackWindowsButtonPrintsItsOwnView) {
  area_->Active = 2;
  sides_[1].Shown = 6;
  // B is printed although C is active, because the window is passed in. AddImageFromStackWindow
  // takes no window and so works from the active cell, which gives C.
  form_->PrintStackWindow(sides_[1]);
  EXPECT_EQ(Take(), Calls{"stack wizard: stacks 1, view 6, marked 0, auto"});
  form_->AddImageFromStackWindow();
  EXPECT_EQ(Take(), Calls{"composer job 2x2 C"});
}

TEST_F(MainWindowDicomPrint, TheButtonIsReadyWhileAShownWindowCanPrint) {
  form_->ShowDicomPrintButton(true);
  form_->RefreshDicomPrintButton();
  // SetUp enabled the button by hand; the refresh overrules that, as no window can print yet.
  EXPECT_FALSE(form_->tbDicomPrint->Enabled());
  windows_[2]->DicomPrint = true;
  form_->RefreshDicomPrintButton();
  EXPECT_TRUE(form_->tbDicomPrint->Enabled());
  // A window that leaves its cell (0x8804) takes the readiness with it.
  platform::SendMessage(form_->Handle(), kWmStackDetach, platform::WParam(windows_[2]->Handle()), 0);
  EXPECT_FALSE(form_->tbDicomPrint->Enabled());
  // A detach of a handle no cell holds still brings the button in line with the windows.
  windows_[1]->DicomPrint = true;
  // SendMessage returns after the handler has run, so the button can be checked on the next line.
  // b_ became printable without a refresh, and this message is what makes the button notice.
  platform::SendMessage(form_->Handle(), kWmStackDetach, platform::WParam(12345), 0);
  EXPECT_TRUE(form_->tbDicomPrint->Enabled());
}

// The button's readiness is read once the placed window has its settings and is shown, and
// also when no cell takes the window.
TEST_F(MainWindowDicomPrint, PlacingAWindowRefreshesTheButtonAtTheEnd) {
  // Can print only while shown, so a refresh that ran before the placement showed the window would
  // read false and leave the button disabled.
  struct PrintsWhenShown : FakeStackWindow {
    using FakeStackWindow::FakeStackWindow;
    bool CanDicomPrint() override { return Shown; }
  } placed{&log_, "d"};
  form_->ShowDicomPrintButton(true);
  form_->RefreshDicomPrintButton();
  ASSERT_FALSE(form_->tbDicomPrint->Enabled());
  ASSERT_TRUE(form_->PlaceNewStackWindow(placed));  // the empty fourth cell
  EXPECT_TRUE(placed.Shown);
  EXPECT_TRUE(form_->tbDicomPrint->Enabled());
  // A negative cell places nothing, and the button follows the windows all the same.
  placed.Shown = false;
  // The call fails, yet the button must turn off: the placed window has just stopped being shown,
  // and no other window can print.
  EXPECT_FALSE(form_->PlaceStackWindowInCell(b_, -1));
  EXPECT_FALSE(form_->tbDicomPrint->Enabled());
}

}  // namespace
