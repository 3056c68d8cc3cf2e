// The calibration dialog and the annotation text editor, run modally with real widgets; the
// editor talks to a stand-in engine window that answers as the engine's protocol says.
#include <gtest/gtest.h>

#include <QLineEdit>

#include <memory>
#include <string>
#include <vector>

#include "gui/startup/TResourceInitialization.h"
#include "gui/startup/tests/PagesRecord.h"
#include "platform/core/Clock.h"
#include "platform/core/tests/FakeClock.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/tests/MemoDirection.h"
#include "platform/vcl/tests/ShownMenus.h"
#include "platform/windows/Messages.h"
#include "platform/windows/Window.h"
#include "viewer/contextmenu/TfmCalibrationTool.h"
#include "viewer/contextmenu/TfmEditor.h"
#include "viewer/contextmenu/TsgCalibration.h"
#include "viewer/contextmenu/TsgEditor.h"
#include "protocol/EngineMessages.h"

namespace {

constexpr uint16_t kReturn = 0x0D, kEscape = 0x1B;

// Runs `step` once the modal loop of the dialog runs; the timer dies with the dialog.
void Later(TComponent& dialog, std::function<void()> step) {
  auto* timer = new TTimer(&dialog);
  timer->SetInterval(30);
  timer->OnTimer = [timer, step = std::move(step)](TObject*) {
    timer->SetEnabled(false);
    step();
  };
  timer->SetEnabled(true);
}

std::vector<std::wstring> UnitCaptions(TfrmCalibrationEditor& editor) {
  std::vector<std::wstring> captions;
  for (TTntMenuItem* item : editor.UnitItems()) captions.push_back(item->Caption() + (item->Checked() ? L"*" : L""));
  return captions;
}

TsgCalibrationTool DefaultTable() {
  TsgCalibrationTool calibration;
  calibration.AddUnit("mm", 1.0);
  calibration.AddUnit("cm", 10.0);
  calibration.AddUnit("Fr", 0.33);
  calibration.SetUnit("mm");
  return calibration;
}

}  // namespace

TEST(Calibration, AFreshWrapperAndItsTable) {
  TsgCalibrationTool calibration;
  EXPECT_EQ(calibration.GetUnit(), "");
  EXPECT_FALSE(calibration.IsCancelled());
  EXPECT_EQ(calibration.GetUnitFactor(), 0.0);
  calibration.AddUnit("cm", 10.0);
  calibration.AddUnit("cm", 20.0);
  EXPECT_EQ(calibration.Units().size(), 1u);
  calibration.SetUnit("cm");
  EXPECT_EQ(calibration.GetUnitFactor(), 20.0);
  calibration.SetUnit("inch");  // kept although the table lacks it
  EXPECT_EQ(calibration.GetUnit(), "inch");
  EXPECT_EQ(calibration.GetUnitFactor(), 0.0);
  calibration.ClearUnits();
  EXPECT_TRUE(calibration.Units().empty());
}

TEST(Calibration, TheDialogListsTheUnitsAndReturnsTheValue) {
  platform::testing::FakeClock clock;  // the cancel's 400 ms pass at once
  TsgCalibrationTool calibration = DefaultTable();
  std::vector<std::wstring> listed;
  calibration.OnDialogShown = [&](TfmCalibrationTool& dialog) {
    listed = UnitCaptions(*dialog.GetEditor());
    Later(dialog, [&dialog] {
      TfrmCalibrationEditor& editor = *dialog.GetEditor();
      editor.edCalibrationValue->SetText(L"12.5");
      editor.UnitItems()[1]->Click();  // cm
      dialog.HandleKey(kReturn);
    });
  };
  const double value = calibration.Execute(40, 50, 0.0);
  EXPECT_EQ(listed, (std::vector<std::wstring>{L"Fr", L"cm", L"mm*"}));
  EXPECT_EQ(value, 12.5);
  EXPECT_EQ(calibration.GetUnit(), "cm");
  EXPECT_EQ(calibration.GetUnitFactor(), 10.0);
  EXPECT_FALSE(calibration.IsCancelled());
}

// Unit items are 50 x 20 whatever their caption: the menu is right-aligned with the arrow
// button by that width.
TEST(Calibration, UnitItemsMeasureFiftyByTwenty) {
  TfrmCalibrationEditor editor(nullptr);
  editor.AddUnitItem(L"a unit caption far wider than fifty pixels", false);
  editor.AddUnitItem(L"", true);
  TCanvas canvas;
  for (TTntMenuItem* item : editor.UnitItems()) {
    ASSERT_TRUE(item->OnMeasureItem);
    int width = 300, height = 3;
    item->OnMeasureItem(item, &canvas, width, height);
    EXPECT_EQ(width, 50);
    EXPECT_EQ(height, 20);
  }
}

TEST(Calibration, InputThatIsNoNumberIsUndone) {
  TsgCalibrationTool calibration = DefaultTable();
  std::vector<std::wstring> texts;
  std::vector<int> carets;
  calibration.OnDialogShown = [&](TfmCalibrationTool& dialog) {
    Later(dialog, [&dialog, &texts, &carets] {
      TTntEdit& edit = *dialog.GetEditor()->edCalibrationValue;
      edit.SetText(L"3.5");
      edit.SetText(L"3.5x");  // a letter
      texts.push_back(edit.Text());
      // A letter typed at the caret: undone, the caret stays where it was.
      edit.SetText(L"3.5");
      edit.SetSelStart(1);
      static_cast<QLineEdit*>(edit.Widget())->insert(QStringLiteral("a"));  // typed, as the edit does
      texts.push_back(edit.Text());
      carets.push_back(edit.SelStart());
      edit.SetText(L" 4");  // a blank before a number
      texts.push_back(edit.Text());
      edit.SetText(L"");  // empty, then Enter: 0
      dialog.HandleKey(kReturn);
    });
  };
  EXPECT_EQ(calibration.Execute(0, 0, 7.0), 0.0);
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"3.5", L"3.5", L"3.5"}));
  EXPECT_EQ(carets, (std::vector<int>{2}));
}

TEST(Calibration, EscRestoresTheValueAndTheUnit) {
  platform::testing::FakeClock clock;
  TsgCalibrationTool calibration = DefaultTable();
  calibration.OnDialogShown = [&](TfmCalibrationTool& dialog) {
    Later(dialog, [&dialog] {
      dialog.GetEditor()->edCalibrationValue->SetText(L"99");
      dialog.GetEditor()->UnitItems()[0]->Click();  // Fr
      dialog.HandleKey(kEscape);
    });
  };
  EXPECT_EQ(calibration.Execute(0, 0, 2.0), 2.0);
  EXPECT_TRUE(calibration.IsCancelled());
  EXPECT_GE(clock.SleptMilliseconds(), 400u);
  EXPECT_EQ(calibration.GetUnit(), "mm");
}

// After a run the unit is the caption of the chosen item; a caption other than the unit's name
// is not in the table, so its factor is 0.
TEST(Calibration, TheUnitBecomesTheChosenItemsCaption) {
  TsgCalibrationTool calibration = DefaultTable();
  app::test::PagesRecord record(std::map<std::wstring, std::wstring>{
      {L"GUI_MENU_ITEMS", L"<GUI_MENU_ITEMS><calibration_units><Fr value=\"French\"/><mm value=\"Millimetre\"/>"
                           L"</calibration_units></GUI_MENU_ITEMS>"}});
  calibration.LoadUnits(record);
  std::vector<std::wstring> listed;
  calibration.OnDialogShown = [&](TfmCalibrationTool& dialog) {
    listed = UnitCaptions(*dialog.GetEditor());
    Later(dialog, [&dialog] {
      dialog.GetEditor()->edCalibrationValue->SetText(L"3");
      dialog.GetEditor()->UnitItems()[0]->Click();  // "French"
      dialog.btnOk->Click();
    });
  };
  EXPECT_EQ(calibration.Execute(0, 0, 0.0), 3.0);
  EXPECT_EQ(listed, (std::vector<std::wstring>{L"French", L"cm", L"Millimetre*"}));
  EXPECT_EQ(calibration.GetUnit(), "French");
  EXPECT_EQ(calibration.GetUnitFactor(), 0.0);
  // The caption is not the unit's name, so no item is checked in the next run.
  calibration.OnDialogShown = [&](TfmCalibrationTool& dialog) {
    listed = UnitCaptions(*dialog.GetEditor());
    Later(dialog, [&dialog] { dialog.btnOk->Click(); });
  };
  calibration.Execute(0, 0, 0.0);
  EXPECT_EQ(listed, (std::vector<std::wstring>{L"French", L"cm", L"Millimetre"}));
  const CalibrationForEngine sent = ConvertCalibration(3.0, "Fr");
  EXPECT_EQ(sent.unit, "mm");
  EXPECT_DOUBLE_EQ(sent.value, 0.99);
  EXPECT_EQ(ConvertCalibration(3.0, "cm").unit, "cm");
}

namespace {

// The engine's side of the text exchange: it answers 0x8080 with its text and keeps what it
// is sent back.
class EngineStandIn {
 public:
  explicit EngineStandIn(std::vector<uint8_t> reply)
      : reply_(std::move(reply)), window_([this](uint32_t m, platform::WParam, platform::LParam l) { return Proc(m, l); }) {}
  platform::WindowHandle Handle() const { return window_.Handle(); }
  int requests = 0;
  std::vector<std::vector<uint8_t>> received;

 private:
  platform::LResult Proc(uint32_t message, platform::LParam lParam) {
    if (message == ORN_image::engine_msg::kRequestAnnotationText) {
      ++requests;
      if (!reply_.empty()) {
        const platform::CopyDataStruct record{ORN_image::engine_msg::kAnnotationText,
                                              static_cast<uint32_t>(reply_.size()), reply_.data()};
        platform::SendMessage(static_cast<platform::WindowHandle>(lParam), platform::kWmCopyData, 0,
                              reinterpret_cast<platform::LParam>(&record));
      }
    } else if (message == platform::kWmCopyData) {
      const auto* record = reinterpret_cast<const platform::CopyDataStruct*>(lParam);
      if (record->dwData == ORN_image::engine_msg::kAnnotationText) {
        const auto* bytes = static_cast<const uint8_t*>(record->lpData);
        received.emplace_back(bytes, bytes + record->cbData);
      }
    }
    return 0;
  }
  std::vector<uint8_t> reply_;
  platform::Window window_;
};

std::vector<uint8_t> Utf16(const std::wstring& text) {
  std::vector<uint8_t> bytes;
  for (wchar_t c : text) {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  return bytes;
}

// Waits in the modal loop until the engine's text has arrived, then acts.
void WhenReceived(TfmEditor& form, std::function<void()> step) {
  auto* timer = new TTimer(&form);
  timer->SetInterval(20);
  int ticks = 0;
  timer->OnTimer = [timer, &form, step = std::move(step), ticks](TObject*) mutable {
    if (!form.TextReceived() && ++ticks < 50) return;
    timer->SetEnabled(false);
    step();
  };
  timer->SetEnabled(true);
}

}  // namespace

TEST(AnnotationEditor, TextGoesFromTheEngineAndBack) {
  EngineStandIn engine(Utf16(L"Old text"));
  TsgAnnotationEditor editor;
  EXPECT_TRUE(editor.IsCancelled());
  bool readOnlyAtFirst = false;
  editor.OnDialogShown = [&](TfmEditor& form) {
    readOnlyAtFirst = form.ReadOnly();
    WhenReceived(form, [&form] {
      EXPECT_FALSE(form.ReadOnly());
      EXPECT_EQ(form.GetText(), L"Old text");
      form.memEditor->SetText(L"New text");
      form.HandleKey(kReturn, 0);
    });
  };
  EXPECT_EQ(editor.EditAt(30, 40, engine.Handle()), L"New text");
  EXPECT_TRUE(readOnlyAtFirst);
  EXPECT_FALSE(editor.IsCancelled());
  EXPECT_EQ(engine.requests, 1);
  ASSERT_EQ(engine.received.size(), 1u);
  EXPECT_EQ(engine.received[0], Utf16(L"New text"));
  EXPECT_FALSE(editor.ShouldEraseAfterEdit(L"New text"));
}

TEST(AnnotationEditor, EscSendsTheEnginesOwnTextBack) {
  platform::testing::FakeClock clock;
  EngineStandIn engine(Utf16(L"Keep me"));
  TsgAnnotationEditor editor;
  editor.OnDialogShown = [&](TfmEditor& form) {
    WhenReceived(form, [&form] {
      form.memEditor->SetText(L"changed");
      form.HandleKey(kEscape, 0);
    });
  };
  EXPECT_EQ(editor.EditAt(0, 0, engine.Handle()), L"Keep me");
  EXPECT_TRUE(editor.IsCancelled());
  ASSERT_EQ(engine.received.size(), 1u);
  EXPECT_EQ(engine.received[0], Utf16(L"Keep me"));
}

// The engine gave no text and the user pressed Esc: nothing is sent and nothing is erased.
TEST(AnnotationEditor, EscWithoutTheEnginesTextChangesNothing) {
  platform::testing::FakeClock clock;
  EngineStandIn engine({});
  TsgAnnotationEditor editor;
  bool readOnlyAfterCancel = true;
  editor.OnDialogShown = [&](TfmEditor& form) {
    Later(form, [&] {
      form.HandleKey(kEscape, 0);
      readOnlyAfterCancel = form.ReadOnly();  // editable again after the pause
    });
  };
  const System::WideString text = editor.EditAt(0, 0, engine.Handle());
  EXPECT_FALSE(readOnlyAfterCancel);
  EXPECT_EQ(text, L"");
  EXPECT_TRUE(editor.IsCancelled());
  EXPECT_TRUE(engine.received.empty());
  EXPECT_FALSE(editor.ShouldEraseAfterEdit(text));
}

TEST(AnnotationEditor, AnEmptyTextAtOkIsSentEmptyAndErases) {
  EngineStandIn engine(Utf16(L"x"));
  TsgAnnotationEditor editor;
  editor.OnDialogShown = [&](TfmEditor& form) {
    WhenReceived(form, [&form] {
      form.memEditor->SetText(L"");
      form.btnOK->Click();
    });
  };
  const System::WideString text = editor.EditAt(0, 0, engine.Handle());
  EXPECT_EQ(text, L"");
  ASSERT_EQ(engine.received.size(), 1u);
  EXPECT_TRUE(engine.received[0].empty());
  EXPECT_TRUE(editor.ShouldEraseAfterEdit(text));
}

TEST(AnnotationEditor, ReceivedRecordsAreReadWithinTheirBytes) {
  TfmEditor form(nullptr);
  form.SetSource(0, 0x8080, 0x807A);
  const std::vector<uint8_t> hebrew = Utf16(L"\u05E9\u05DC\u05D5\u05DD");
  platform::CopyDataStruct record{0x807A, 5, hebrew.data()};  // two and a half characters
  form.OnTextReceived(&record);
  EXPECT_EQ(form.GetText(), L"\u05E9\u05DC");
  EXPECT_TRUE(form.RightToLeft());
  EXPECT_TRUE(MemoRightToLeft(form.memEditor)) << "the memo itself reads right to left";
  const std::vector<uint8_t> withNul = Utf16(std::wstring(L"ab\0cd", 5));
  record = {0x807A, static_cast<uint32_t>(withNul.size()), withNul.data()};
  form.OnTextReceived(&record);
  EXPECT_EQ(form.GetText(), L"ab");
  EXPECT_FALSE(form.RightToLeft());
  EXPECT_FALSE(MemoRightToLeft(form.memEditor));
  // Another code or no data changes no text but makes the memo editable.
  form.SetSource(0, 0x8080, 0x807A);
  record = {0x1234, static_cast<uint32_t>(withNul.size()), withNul.data()};
  form.OnTextReceived(&record);
  EXPECT_EQ(form.GetText(), L"ab");
  EXPECT_FALSE(form.ReadOnly());
}

// The keyboard's language names itself in the label; Hebrew or Arabic input turns the memo
// right to left, any other language back; a language without a name leaves the label.
TEST(AnnotationEditor, KeyboardLanguageNamesItselfAndSetsTheReadingDirection) {
  TfmEditor form(nullptr);
  EXPECT_EQ(form.lblKbdLayout->Caption(), L"unknown");
  const struct {
    const char* what;
    bool known;
    const wchar_t* name;
    bool nameRightToLeft;
    const wchar_t* label;
    bool rightToLeft;
  } steps[] = {
      {"hebrew", true, L"Hebrew", true, L"Hebrew", true},
      {"unknown keeps the label", false, L"", false, L"Hebrew", false},
      {"arabic", true, L"Arabic", true, L"Arabic", true},
      {"english", true, L"English", false, L"English", false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    form.ApplyKeyboardLanguage({step.known, step.name, step.nameRightToLeft});
    EXPECT_EQ(form.lblKbdLayout->Caption(), step.label);
    EXPECT_EQ(form.RightToLeft(), step.rightToLeft);
    EXPECT_EQ(MemoRightToLeft(form.memEditor), step.rightToLeft);
  }
  // The input method's own language: a label of a known language, never an empty one.
  form.UpdateKeyboardLayout();
  EXPECT_FALSE(form.lblKbdLayout->Caption().empty());
  const platform::TKeyboardLanguage now = platform::KeyboardLanguage();
  if (now.known) {
    EXPECT_EQ(form.lblKbdLayout->Caption(), now.name);
  }
  EXPECT_EQ(form.RightToLeft(), now.rightToLeft);
  // A key released in the memo asks again.
  form.ApplyKeyboardLanguage({true, L"Hebrew", true});
  uint16_t key = 'A';
  ASSERT_TRUE(form.memEditor->OnKeyUp);
  form.memEditor->OnKeyUp(form.memEditor, key, 0);
  EXPECT_EQ(form.RightToLeft(), now.rightToLeft);
}

TEST(AnnotationEditor, CtrlEnterBreaksTheLineAndTheFormGrows) {
  TfmEditor form(nullptr);
  form.SetText(L"one");
  form.FitHeightToLines();
  const int oneLine = form.Height();
  EXPECT_FALSE(form.HandleKey(kReturn, ssCtrl));
  form.memEditor->SetText(L"one\ntwo");
  EXPECT_GT(form.Height(), oneLine);
  EXPECT_GE(oneLine, 72);
}

TEST(AnnotationEditor, EditWithoutAnEngine) {
  TsgEditor<TfmEditor, System::WideString> editor;
  editor.OnDialogShown = [&](TfmEditor& form) {
    EXPECT_FALSE(form.ReadOnly());
    Later(form, [&form] { form.HandleKey(kReturn, 0); });
  };
  EXPECT_EQ(editor.Edit(0, 0, L"plain"), L"plain");
  EXPECT_FALSE(editor.IsCancelled());
}

// Typing right after the editor appears goes into the text; its window names the annotation.
TEST(AnnotationEditor, TheTextHasTheFocusAndTheWindowItsTitleAtOnce) {
  TsgEditor<TfmEditor, System::WideString> editor;
  bool focused = false;
  System::WideString title, label;
  editor.OnDialogShown = [&](TfmEditor& form) {
    Later(form, [&] {
      focused = form.memEditor->Focused();
      title = form.Caption();
      label = form.lblKbdLayout->Caption();
      form.HandleKey(kReturn, 0);
    });
  };
  editor.Edit(0, 0, L"typed");
  EXPECT_TRUE(focused);
  EXPECT_EQ(title, L"text annotation");
  const platform::TKeyboardLanguage language = platform::KeyboardLanguage();
  EXPECT_EQ(label, language.known && !language.name.empty() ? language.name : System::WideString(L"unknown"));
}

TEST(Calibration, ArrowKeysOpenTheUnitMenuBelowTheArrowButton) {
  TsgCalibrationTool calibration = DefaultTable();
  bool shown = false;
  TPoint arrowBottomRight{}, menuTopRight{};
  calibration.OnDialogShown = [&](TfmCalibrationTool& dialog) {
    Later(dialog, [&] {
      TfrmCalibrationEditor& editor = *dialog.GetEditor();
      EXPECT_TRUE(dialog.HandleKey(0x28));  // Down
      shown = editor.mnuMeasures->Shown() != nullptr;
      TRect item;
      if (ShownItemRect(editor.mnuMeasures, editor.UnitItems()[0], item)) menuTopRight = {item.Right, item.Top};
      arrowBottomRight = editor.sbPopup->ClientToScreen(Point(editor.sbPopup->Width(), editor.sbPopup->Height()));
      EXPECT_FALSE(dialog.HandleKey('A'));
      dialog.HandleKey(kReturn);
    });
  };
  calibration.Execute(200, 150, 1.0);
  EXPECT_TRUE(shown);
  // Right-aligned with the arrow and just below it (the menu's frame aside).
  EXPECT_NEAR(menuTopRight.x, arrowBottomRight.x, 8);
  EXPECT_NEAR(menuTopRight.y, arrowBottomRight.y, 8);
}
