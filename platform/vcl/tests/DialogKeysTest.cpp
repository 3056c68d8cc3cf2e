// Enter and Escape in a form: the Default and Cancel buttons, the focused button, a memo's own
// Enter, buttons that cannot take the focus, modifiers, the shortcut handlers' precedence and
// the modal result that ends ShowModal.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QWidget>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/tests/KeyPresses.h"

namespace {

// A dialog: an edit, a memo and a check box on the form; on the footer panel a plain button,
// OK (Default, mrOk) and Cancel (Cancel, mrCancel), each counting its clicks.
struct Dialog {
  // The form is built first because each control takes it as owner; nothing here deletes the
  // controls, so the pointers below are only borrowed.
  TForm form{nullptr};
  TEdit* edit;
  TMemo* memo;
  TCheckBox* check;
  TPanel* footer;
  TButton *other, *ok, *cancel;
  // The handlers hold references to these counters or the Dialog's own address, so a Dialog must
  // stay where it was built and not be copied or moved.
  int otherClicks = 0, okClicks = 0, cancelClicks = 0, editKeyDowns = 0;

  Dialog() {
    form.SetBounds(0, 0, 400, 300);
    edit = Make<TEdit>(&form, 10, 10);
    edit->OnKeyDown = [this](TObject*, uint16_t&, TShiftState) { ++editKeyDowns; };
    memo = Make<TMemo>(&form, 10, 40);
    check = Make<TCheckBox>(&form, 10, 140);
    footer = Make<TPanel>(&form, 0, 260);
    footer->SetBounds(0, 260, 400, 40);
    other = Button(L"Other", 10, otherClicks);
    ok = Button(L"OK", 200, okClicks);
    ok->Default = true;
    ok->ModalResult = mrOk;
    cancel = Button(L"Cancel", 300, cancelClicks);
    cancel->Cancel = true;
    cancel->ModalResult = mrCancel;
    form.Show();
  }

  template <typename T>
  T* Make(TWinControl* parent, int left, int top) {
    // The form owns the control whatever its parent, so a footer button has the form as owner and
    // the panel as parent; left and top count from the parent.
    auto* control = new T(&form);
    control->SetParent(parent);
    control->SetLeft(left);
    control->SetTop(top);
    return control;
  }

  // Captures the counter by reference, so the caller must pass one that lives as long as clicks
  // can arrive, as Dialog does with its members.
  TButton* Button(const wchar_t* caption, int left, int& clicks) {
    auto* button = Make<TButton>(footer, left, 8);
    button->SetCaption(caption);
    button->OnClick = [&clicks](TObject*) { ++clicks; };
    return button;
  }
};

TEST(DialogKeysTest, EnterAndEscapePressTheButtonsAVclDialogWould) {
  struct Case {
    const char* what;
    std::function<void(Dialog&)> prepare;
    std::function<TWinControl*(Dialog&)> focus;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int other, ok, cancel;
    int modalResult;
  };
  auto edit = [](Dialog& d) -> TWinControl* { return d.edit; };
  auto memo = [](Dialog& d) -> TWinControl* { return d.memo; };
  auto check = [](Dialog& d) -> TWinControl* { return d.check; };
  auto okButton = [](Dialog& d) -> TWinControl* { return d.ok; };
  auto otherButton = [](Dialog& d) -> TWinControl* { return d.other; };
  auto nothing = [](Dialog&) {};
  // The three counts are the expected clicks of Other, OK and Cancel. Enter on Other gives 1, 0, 0
  // and mrNone, since the focused button beats the Default one and Other has no modal result;
  // Escape there gives 0, 0, 1 and mrCancel. The keypad modifier still leaves a plain Enter, while
  // Shift, Ctrl and Alt in the last three rows keep the key from pressing a button.
  const Case cases[] = {
      {"Enter in an edit", nothing, edit, Qt::Key_Return, Qt::NoModifier, 0, 1, 0, mrOk},
      {"Enter of the keypad in an edit", nothing, edit, Qt::Key_Enter, Qt::KeypadModifier, 0, 1, 0, mrOk},
      {"Escape in an edit", nothing, edit, Qt::Key_Escape, Qt::NoModifier, 0, 0, 1, mrCancel},
      {"Enter in a check box", nothing, check, Qt::Key_Return, Qt::NoModifier, 0, 1, 0, mrOk},
      {"Enter on the Default button", nothing, okButton, Qt::Key_Return, Qt::NoModifier, 0, 1, 0, mrOk},
      {"Enter on another button presses that one", nothing, otherButton, Qt::Key_Return, Qt::NoModifier, 1, 0, 0,
       mrNone},
      {"Escape on another button", nothing, otherButton, Qt::Key_Escape, Qt::NoModifier, 0, 0, 1, mrCancel},
      {"Enter in a memo is the memo's", nothing, memo, Qt::Key_Return, Qt::NoModifier, 0, 0, 0, mrNone},
      {"Escape in a memo", nothing, memo, Qt::Key_Escape, Qt::NoModifier, 0, 0, 1, mrCancel},
      {"a disabled Default button", [](Dialog& d) { d.ok->SetEnabled(false); }, edit, Qt::Key_Return,
       Qt::NoModifier, 0, 0, 0, mrNone},
      {"an invisible Cancel button", [](Dialog& d) { d.cancel->SetVisible(false); }, edit, Qt::Key_Escape,
       Qt::NoModifier, 0, 0, 0, mrNone},
      {"the Default button on a hidden panel", [](Dialog& d) { d.footer->SetVisible(false); }, edit,
       Qt::Key_Return, Qt::NoModifier, 0, 0, 0, mrNone},
      {"the Cancel button on a disabled panel", [](Dialog& d) { d.footer->SetEnabled(false); }, edit,
       Qt::Key_Escape, Qt::NoModifier, 0, 0, 0, mrNone},
      {"no Default button", [](Dialog& d) { d.ok->Default = false; }, edit, Qt::Key_Return, Qt::NoModifier, 0, 0, 0,
       mrNone},
      {"Shift+Enter", nothing, edit, Qt::Key_Return, Qt::ShiftModifier, 0, 0, 0, mrNone},
      {"Ctrl+Enter", nothing, edit, Qt::Key_Return, Qt::ControlModifier, 0, 0, 0, mrNone},
      {"Alt+Escape", nothing, edit, Qt::Key_Escape, Qt::AltModifier, 0, 0, 0, mrNone},
  };
  for (const Case& c : cases) {
    // A fresh Dialog starts the counters at 0 and drops what the case before prepared.
    Dialog d;
    c.prepare(d);
    PressKeyIn(c.focus(d), c.key, c.modifiers);
    EXPECT_EQ(d.otherClicks, c.other) << c.what;
    EXPECT_EQ(d.okClicks, c.ok) << c.what;
    EXPECT_EQ(d.cancelClicks, c.cancel) << c.what;
    EXPECT_EQ(d.form.ModalResult(), c.modalResult) << c.what;
    // The memo starts with no text set, so one Enter that it handled itself leaves two lines; zero
    // clicks alone would also fit a key that was lost.
    if (c.focus(d) == d.memo && c.key == Qt::Key_Return) {
      EXPECT_EQ(d.memo->LineCount(), 2) << c.what;
    }
    // Checked only where OK or Cancel is expected to be pressed: the key must be used up before
    // the edit's OnKeyDown. Shift+Enter expects 0 + 0 clicks and so skips this.
    if (c.focus(d) == d.edit && c.ok + c.cancel > 0) {
      EXPECT_EQ(d.editKeyDowns, 0) << c.what << ": the key went on";
    }
  }
}

// The application's shortcut handlers see a key first: one they take presses no button.
TEST(DialogKeysTest, AShortcutHandlerThatTakesTheKeyComesFirst) {
  Dialog d;
  TApplicationEvents events(&d.form);
  // Takes Escape (0x1B) and leaves handled false for other keys, so the Enter below still presses
  // OK and shows that the handler blocks just its own key.
  events.OnShortCut = [](uint16_t key, TShiftState, bool& handled) { handled = key == 0x1B; };
  PressKeyIn(d.edit, Qt::Key_Escape);
  EXPECT_EQ(d.cancelClicks, 0);
  PressKeyIn(d.edit, Qt::Key_Return);
  EXPECT_EQ(d.okClicks, 1);
}

// Two Cancel buttons on two pages of which one shows: Escape presses the shown page's.
TEST(DialogKeysTest, EscapeGoesToTheCancelButtonOfTheShownPage) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  auto* pages = new TPageControl(&form);
  pages->SetParent(&form);
  pages->SetAlign(alClient);
  int clicks[2] = {0, 0};
  TEdit* edits[2];
  TTabSheet* sheets[2];
  for (int i = 0; i < 2; ++i) {
    sheets[i] = new TTabSheet(&form);
    sheets[i]->SetPageControl(pages);
    edits[i] = new TEdit(&form);
    edits[i]->SetParent(sheets[i]);
    auto* cancel = new TButton(&form);
    cancel->SetParent(sheets[i]);
    cancel->SetTop(100);
    cancel->Cancel = true;
    // The index is captured by value so that each button keeps its own page's number, while the
    // counts are shared by reference.
    cancel->OnClick = [&clicks, i](TObject*) { ++clicks[i]; };
  }
  form.Show();
  PressKeyIn(edits[0], Qt::Key_Escape);
  EXPECT_EQ(clicks[0], 1);
  EXPECT_EQ(clicks[1], 0);
  // After the switch clicks[0] must stay 1: the first page's button is still a Cancel button but
  // no longer shows.
  pages->SetActivePage(sheets[1]);
  PressKeyIn(edits[1], Qt::Key_Escape);
  EXPECT_EQ(clicks[0], 1);
  EXPECT_EQ(clicks[1], 1);
}

// In a modal form the button's modal result ends ShowModal.
TEST(DialogKeysTest, TheKeysEndAModalFormWithTheButtonsResult) {
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
    Dialog d;
    // Dialog's constructor has already shown the form, and the VCL refuses to run a visible form
    // modally.
    d.form.SetVisible(false);
    // The key is arranged before ShowModal, which does not return until the form's modal run ends.
    PressKeysWhileModal(d.form, {{[&d] { return d.edit; }, key}});
    EXPECT_EQ(d.form.ShowModal(), key == Qt::Key_Return ? mrOk : mrCancel);
    EXPECT_FALSE(d.form.Visible());
  }
}

}  // namespace
