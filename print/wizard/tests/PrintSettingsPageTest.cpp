// The print wizard's settings page with real widgets: the edit tables (typing, undo, colours,
// validity), the up-downs, the wheel and the arrow keys, the range setters and the counts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Forms.h"
#include "print/wizard/TfrmPrintSettings.h"

using vistrel::TfrmPrintSettings;

namespace {

// The page on a shown form, as the wizard holds it, with the validity reports collected.
class PrintSettingsPage : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(100, 100, 402, 314);
    page = new TfrmPrintSettings(form.get());
    page->SetParent(form.get());
    page->SetAlign(alClient);
    page->FOnValidityChange = [this](bool valid) { validity.push_back(valid); };
    form->Show();
    Application->ProcessMessages();
  }
  void Focus(TEdit* edit) {
    edit->SetFocus();
    Application->ProcessMessages();
  }
  std::vector<int> Numbers() const { return {page->GetFirst(), page->GetLast(), page->GetSkip()}; }
  std::vector<std::wstring> Texts() const {
    return {page->edBegin->Text(), page->edEnd->Text(), page->edSkip->Text()};
  }
  bool Red() const { return page->edBegin->Font.Color == page->ErrorColor(); }

  std::unique_ptr<TForm> form;
  TfrmPrintSettings* page = nullptr;
  std::vector<bool> validity;
};

}  // namespace

TEST_F(PrintSettingsPage, AFreshPageHasTheActiveStackControlsEnabledAndNoDescriptionYet) {
  EXPECT_TRUE(page->rbActiveStack->Checked());
  EXPECT_TRUE(page->edBegin->Enabled());
  EXPECT_TRUE(page->udSkip->Enabled());
  EXPECT_TRUE(page->btnSetAll->Enabled());
  EXPECT_EQ(page->lblRange->Caption(), L"0");
  EXPECT_FALSE(page->rbCurrentStudy->Enabled());
  EXPECT_EQ(page->gbPrintSettings->Caption(), L"  Print settings  ");

  page->SelectCurrentView();
  EXPECT_FALSE(page->edBegin->Enabled());
  EXPECT_FALSE(page->lblRange->Enabled());
  ASSERT_FALSE(validity.empty());
  EXPECT_TRUE(validity.back());
  // The study option can be checked from code, yet it never counts as chosen.
  page->SelectCurrentStudy();
  EXPECT_TRUE(page->rbCurrentStudy->Checked());
  EXPECT_FALSE(TfrmPrintSettings::IsChosen(page->rbCurrentStudy));
  EXPECT_EQ(page->GetImageCount(), 0);
}

TEST_F(PrintSettingsPage, TypedBeginAndEndTextsAreKeptOrUndone) {
  struct Case {
    const wchar_t* edit;  // "begin" or "end"
    const wchar_t* typed;
    const wchar_t* shown;
    int first, last;
  };
  // Start of each case: 12 images, range 3 to 8.
  const Case cases[] = {
      {L"begin", L"13", L"3", 3, 8},  // above the count: undone
      {L"begin", L"0", L"0", 1, 8},   // kept in the edit; the range stores 1
      {L"begin", L"-4", L"-4", 1, 8},
      {L"begin", L"x1", L"3", 3, 8},  // not a number: undone
      {L"begin", L"5", L"5", 5, 8},
      {L"begin", L"", L"1", 1, 8},  // empty: refilled with 1
      {L"end", L"12", L"12", 3, 12},
      {L"end", L"99", L"8", 3, 8},
      {L"end", L"", L"1", 3, 8},  // 1 is below the first: the range keeps 3 to 8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::wstring(c.edit) + L" <- '" + c.typed + L"'");
    page->SetRange(12, 2, 7);
    TEdit* edit = std::wstring(c.edit) == L"begin" ? page->edBegin : page->edEnd;
    edit->SetText(c.typed);
    EXPECT_EQ(edit->Text(), c.shown);
    EXPECT_EQ(page->GetFirst(), c.first);
    EXPECT_EQ(page->GetLast(), c.last);
  }
}

TEST_F(PrintSettingsPage, AnEndBelowTheBeginTurnsTheEditsRedAndDisablesNextUntilMended) {
  page->SetRange(20, 2, 7);  // 3 to 8
  validity.clear();
  page->edEnd->SetText(L"2");
  EXPECT_EQ(Numbers(), (std::vector<int>{3, 8, 0}));
  EXPECT_TRUE(Red());
  EXPECT_EQ(page->edSkip->Font.Color, page->ErrorColor());
  ASSERT_FALSE(validity.empty());
  EXPECT_FALSE(validity.back());

  page->edEnd->SetText(L"9");
  EXPECT_FALSE(Red());
  EXPECT_EQ(page->edBegin->Font.Color, page->TextColor());
  EXPECT_EQ(Numbers(), (std::vector<int>{3, 9, 0}));
  EXPECT_TRUE(validity.back());
  EXPECT_EQ(page->lblRange->Caption(), page->Range().GetText());
}

TEST_F(PrintSettingsPage, TheSkipEditRefillsUndoesAndShowsWhatTheRangeStores) {
  page->SetRange(10, 0, 9);  // 1 to 10
  page->edSkip->SetText(L"");
  EXPECT_EQ(page->edSkip->Text(), L"0");
  EXPECT_EQ(page->GetSkip(), 0);

  page->edSkip->SetText(L"2");
  EXPECT_EQ(page->GetSkip(), 2);
  page->edSkip->SetText(L"10");  // above last - first: undone
  EXPECT_EQ(page->edSkip->Text(), L"2");
  EXPECT_EQ(page->GetSkip(), 2);
  page->edSkip->SetText(L"q");
  EXPECT_EQ(page->edSkip->Text(), L"2");

  // 9 passes the edit's own test but the range takes at most 8: the edit keeps the 9.
  page->edSkip->SetText(L"9");
  EXPECT_EQ(page->GetSkip(), 8);
  EXPECT_EQ(page->edSkip->Text(), L"9");
  EXPECT_EQ(page->lblRange->Caption(), page->Range().GetText());
}

TEST_F(PrintSettingsPage, UpDownsStepByOneWithinTheRange) {
  page->SetRange(3, 0, 2);  // 1 to 3
  page->udSkip->Press(btNext);
  EXPECT_EQ(page->GetSkip(), 1);
  page->udSkip->Press(btNext);  // the largest skip of 1 to 3 is 1
  EXPECT_EQ(page->GetSkip(), 1);
  EXPECT_EQ(page->edSkip->Text(), L"1");

  page->SetRange(12, 4, 9);  // 5 to 10
  page->udBegin->Press(btNext);
  EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"6", L"10", L"0"}));
  page->udEnd->Press(btPrev);
  page->udEnd->Press(btPrev);
  EXPECT_EQ(Numbers(), (std::vector<int>{6, 8, 0}));
  EXPECT_EQ(page->edEnd->Text(), L"8");

  // A press down at the first image stays there, although the up-down itself wraps.
  page->SetRange(12, 0, 4);
  for (int i = 0; i < 3; ++i) page->udBegin->Press(btPrev);
  EXPECT_EQ(Numbers(), (std::vector<int>{1, 5, 0}));
  EXPECT_EQ(page->lblRange->Caption(), page->Range().GetText());
}

TEST_F(PrintSettingsPage, TheWheelAndTheArrowKeysStepTheFocusedEdit) {
  page->SetRange(12, 2, 7);  // 3 to 8
  Focus(page->edEnd);
  ASSERT_TRUE(page->edEnd->Focused());
  bool handled = false;
  page->FrameMouseWheel(240, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(Numbers(), (std::vector<int>{3, 10, 0}));
  EXPECT_EQ(page->edEnd->Text(), L"10");
  page->FrameMouseWheel(60, handled);  // below one notch: no step
  EXPECT_EQ(page->GetLast(), 10);
  page->FrameMouseWheel(600, handled);  // clamped to the count
  EXPECT_EQ(page->GetLast(), 12);
  EXPECT_EQ(page->edEnd->Text(), L"12");

  Focus(page->edBegin);
  handled = false;
  page->ApplicationEvents1ShortCut(0x26, handled);  // Up
  EXPECT_TRUE(handled);
  EXPECT_EQ(page->GetFirst(), 4);
  EXPECT_EQ(page->edBegin->Text(), L"4");
  handled = false;
  page->ApplicationEvents1ShortCut(0x41, handled);  // another key is left alone
  EXPECT_FALSE(handled);
  EXPECT_EQ(page->GetFirst(), 4);

  // No edit focused: nothing changes, the wheel is not taken, Down still is.
  page->btnSetAll->SetFocus();
  Application->ProcessMessages();
  const std::vector<int> before = Numbers();
  handled = false;
  page->FrameMouseWheel(-120, handled);
  EXPECT_FALSE(handled);
  page->ApplicationEvents1ShortCut(0x28, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(Numbers(), before);
}

TEST_F(PrintSettingsPage, SetRangeAndSelectAllWriteTheEditsAndTheDescription) {
  for (TEdit* e : {page->edBegin, page->edEnd, page->edSkip}) EXPECT_EQ(e->Alignment(), taLeftJustify);
  page->SetRange(30, 4, 9);
  // The numbers stand right-aligned from then on.
  for (TEdit* e : {page->edBegin, page->edEnd, page->edSkip}) EXPECT_EQ(e->Alignment(), taRightJustify);
  EXPECT_EQ(Numbers(), (std::vector<int>{5, 10, 0}));
  EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"5", L"10", L"0"}));
  EXPECT_EQ(page->lblRange->Caption(), L"range: 5...10 (6)");
  EXPECT_EQ(page->GetImageCount(), 6);

  page->SetRange(30, -1, -1);
  EXPECT_EQ(Numbers(), (std::vector<int>{1, 30, 0}));

  page->SetRange(30, 9, 19);
  page->edSkip->SetText(L"3");
  page->btnSetAll->Click();
  EXPECT_EQ(Numbers(), (std::vector<int>{1, 30, 0}));
  EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"1", L"30", L"0"}));
  EXPECT_EQ(page->lblRange->Caption(), page->Range().GetText());
}

TEST_F(PrintSettingsPage, MarkedAndCurrentViewCounts) {
  page->SetMarkedCount(0);
  EXPECT_FALSE(page->rbSelectedImages->Enabled());
  EXPECT_EQ(page->rbSelectedImages->Caption(), L"Marked images");
  page->SetMarkedCount(5);
  EXPECT_TRUE(page->rbSelectedImages->Enabled());
  EXPECT_EQ(page->rbSelectedImages->Caption(), L"Marked images (5)");
  page->SelectMarkedImages();
  EXPECT_EQ(page->GetImageCount(), 5);

  page->SelectCurrentView();
  EXPECT_EQ(page->GetImageCount(), 0);
  page->SetCurrentViewCount(4);
  EXPECT_EQ(page->GetImageCount(), 4);
}

TEST_F(PrintSettingsPage, ScaleMultipliesAndTruncatesAndIgnoresNonPositiveFactors) {
  page->Scale(0);
  page->Scale(-2);
  EXPECT_EQ(page->edBegin->Left(), 100);
  page->Scale(1.5);
  EXPECT_EQ(page->edBegin->Left(), 150);
  EXPECT_EQ(page->edBegin->Width(), 75);
  EXPECT_EQ(page->edBegin->Height(), 28);  // 28.5 truncated
  EXPECT_EQ(page->udBegin->Left(), 225);
  EXPECT_EQ(page->udBegin->Height(), 28);
  EXPECT_EQ(page->rbActiveStack->Top(), 75);
  EXPECT_EQ(page->MinWidth(), 570);
}
