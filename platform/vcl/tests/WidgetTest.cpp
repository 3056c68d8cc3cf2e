// Widgets on the offscreen platform: tool buttons, track bars, modal loops, layout,
// ownership, monitors, cursors and shortcut keys.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QImage>
#include <QPixmap>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>
#include <QWheelEvent>

#include <atomic>
#include <thread>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/EventWait.h"
#include "platform/vcl/tests/TrackBarMarks.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/tests/PageScrollerView.h"
#include "platform/vcl/tests/ProgramCursors.h"
#include "platform/vcl/tests/Screenshot.h"
#include "platform/vcl/Gauges.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/tests/FakeMonitors.h"
#include "platform/windows/Messages.h"
#include "platform/windows/Window.h"

namespace {

static_assert(sizeof(TComponent::Tag) == sizeof(void*), "Tag holds a pointer");

void UserClick(TControl* control) { static_cast<QToolButton*>(control->Widget())->click(); }

class ToolBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bar_ = new TToolBar(&form_);
    bar_->SetParent(&form_);
  }
  TToolButton* Button(TToolButtonStyle style, bool grouped = false, bool allowAllUp = false) {
    auto* b = new TTntToolButton(&form_);
    b->SetStyle(style);
    b->Grouped = grouped;
    b->AllowAllUp = allowAllUp;
    b->SetParent(bar_);
    b->OnClick = [this](TObject* sender) { log_.push_back({sender, static_cast<TToolButton*>(sender)->Down()}); };
    return b;
  }
  TForm form_{nullptr};
  TToolBar* bar_ = nullptr;
  std::vector<std::pair<TObject*, bool>> log_;  // (button, Down seen in OnClick)
};

// A picture of one colour, for the image lists.
void Fill(TBitmap& bitmap, int size, TColor color) {
  bitmap.SetSize(size, size);
  bitmap.Canvas()->Brush.Color = color;
  bitmap.Canvas()->FillRect(Rect(0, 0, size, size));
  bitmap.Canvas()->Release();
}

TEST(ImageListTest, ReplaceMaskedPutsThePictureInPlace) {
  TImageList list(nullptr);
  TBitmap red, green;
  Fill(red, 16, clRed);
  Fill(green, 16, clLime);
  EXPECT_EQ(list.AddMasked(&red, clBlack), 0);
  EXPECT_EQ(list.AddMasked(&red, clBlack), 1);
  EXPECT_TRUE(list.ReplaceMasked(0, &green, clLime));  // all of it transparent
  EXPECT_FALSE(list.ReplaceMasked(2, &green, clBlack));
  EXPECT_FALSE(list.ReplaceMasked(-1, &green, clBlack));
  EXPECT_EQ(list.Count(), 2);
  TBitmap out;
  ASSERT_TRUE(list.GetBitmap(0, &out));
  EXPECT_EQ(out.ScanLine(5)[4 * 5 + 3], 0);  // transparent
  ASSERT_TRUE(list.GetBitmap(1, &out));
  EXPECT_EQ(out.ScanLine(5)[4 * 5 + 2], 0xFF);  // still red
}

// Pictures of both pixel formats with the key colour on every third pixel: the list's copy is
// clear exactly there and opaque with the picture's colour elsewhere; a mask smaller than the
// picture leaves the pixels beyond it opaque.
TEST(ImageListTest, TheKeyColourAndTheMaskClearExactlyTheirPixels) {
  const TColor key = TColor(0xFF00FF);
  for (const TPixelFormat format : {pf24bit, pf32bit}) {
    SCOPED_TRACE(format == pf24bit ? "24-bit" : "32-bit");
    TBitmap picture;
    picture.SetPixelFormat(format);
    picture.SetSize(7, 5);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x)
        picture.Image().setPixel(x, y, (x + y) % 3 == 0 ? qRgb(0xFF, 0, 0xFF) : qRgb(10 * x, 20 * y, 7));
    TBitmap mask;
    mask.SetSize(4, 3);  // white (clear) on its diagonal
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) mask.Image().setPixel(x, y, x == y ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    TImageList list(nullptr);
    ASSERT_EQ(list.AddMasked(&picture, key), 0);
    ASSERT_EQ(list.Add(&picture, &mask), 1);
    for (int index : {0, 1}) {
      TBitmap out;
      ASSERT_TRUE(list.GetBitmap(index, &out));
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
          const bool clear = index == 0 ? (x + y) % 3 == 0 : x < 4 && y < 3 && x == y;
          const QRgb got = out.Image().pixel(x, y);
          SCOPED_TRACE("list entry " + std::to_string(index) + " pixel " + std::to_string(x) + "," + std::to_string(y));
          if (clear) {
            EXPECT_EQ(got, 0u);
          } else {
            EXPECT_EQ(qAlpha(got), 0xFF);
            EXPECT_EQ(got & 0xFFFFFF, picture.Image().pixel(x, y) & 0xFFFFFF);
          }
        }
    }
  }
}

TEST_F(ToolBarTest, CustomDrawRunsAfterTheButtonPaintedWithItsState) {
  TToolButton* plain = Button(tbsButton);
  TToolButton* check = Button(tbsCheck);
  check->SetDown(true);
  TToolButton* off = Button(tbsButton);
  off->SetEnabled(false);
  std::vector<std::pair<TToolButton*, TCustomDrawState>> seen;
  bar_->OnAdvancedCustomDrawButton = [&](TToolBar* bar, TToolButton* button, TCustomDrawState state,
                                         TCustomDrawStage stage, TTBCustomDrawFlags&, bool& defaultDraw) {
    EXPECT_EQ(bar, bar_);
    EXPECT_EQ(stage, cdPostPaint);
    EXPECT_TRUE(defaultDraw);
    seen.emplace_back(button, state);
    // Tool-bar coordinates: the button's own rectangle.
    bar->Canvas()->Brush.Color = clRed;
    bar->Canvas()->FillRect(Rect(button->Left(), button->Top(), button->Left() + 4, button->Top() + 4));
  };
  bar_->AlignControls();
  for (TToolButton* b : {plain, check, off}) {
    const QImage picture = b->Widget()->grab().toImage();
    EXPECT_EQ(QColor(picture.pixel(1, 1)), QColor(Qt::red));
  }
  auto stateOf = [&](TToolButton* b) {
    for (const auto& [button, state] : seen)
      if (button == b) return state;
    return static_cast<TCustomDrawState>(0xFFFF);
  };
  EXPECT_EQ(stateOf(plain), 0);
  EXPECT_EQ(stateOf(check), cdsSelected | cdsChecked);
  EXPECT_EQ(stateOf(off), cdsDisabled);
}

TEST_F(ToolBarTest, CheckButtonsAndGroups) {
  TToolButton* plain = Button(tbsButton);
  TToolButton* check = Button(tbsCheck);
  TToolButton* a = Button(tbsCheck, true);
  TToolButton* b = Button(tbsCheck, true);
  TToolButton* sep = Button(tbsSeparator);
  TToolButton* c = Button(tbsCheck, true, true);  // a group of its own, all may be up
  TToolButton* d = Button(tbsCheck, true, true);

  struct Step {
    const char* what;
    TToolButton* click;  // user click; null: SetDown in code on `set`
    TToolButton* set;
    bool down;
    std::vector<bool> expected;  // Down of plain, check, a, b, c, d afterwards
    bool clickRuns;
  } steps[] = {
      {"plain button stays up", plain, nullptr, false, {false, false, false, false, false, false}, true},
      {"check goes down", check, nullptr, false, {false, true, false, false, false, false}, true},
      {"check comes up", check, nullptr, false, {false, false, false, false, false, false}, true},
      {"a down", a, nullptr, false, {false, false, true, false, false, false}, true},
      {"b releases a", b, nullptr, false, {false, false, false, true, false, false}, true},
      {"b stays down without AllowAllUp", b, nullptr, false, {false, false, false, true, false, false}, true},
      {"separator splits groups", c, nullptr, false, {false, false, false, true, true, false}, true},
      {"c comes up with AllowAllUp", c, nullptr, false, {false, false, false, true, false, false}, true},
      {"code: a down releases b, no OnClick", nullptr, a, true, {false, false, true, false, false, false}, false},
      {"code: check down, no OnClick", nullptr, check, true, {false, true, true, false, false, false}, false},
  };
  for (const auto& s : steps) {
    log_.clear();
    if (s.click) UserClick(s.click);
    else s.set->SetDown(s.down);
    const std::vector<bool> now = {plain->Down(), check->Down(), a->Down(), b->Down(), c->Down(), d->Down()};
    EXPECT_EQ(now, s.expected) << s.what;
    ASSERT_EQ(log_.size(), s.clickRuns ? 1u : 0u) << s.what;
    if (s.clickRuns) {
      // OnClick sees the new state.
      EXPECT_EQ(log_[0].second, static_cast<TToolButton*>(log_[0].first)->Down()) << s.what;
    }
    // The Qt button shows our state.
    for (TToolButton* t : {check, a, b, c, d})
      EXPECT_EQ(static_cast<QToolButton*>(t->Widget())->isChecked(), t->Down()) << s.what;
  }
  (void)sep;
  b->SetEnabled(false);
  log_.clear();
  b->Click();
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(bar_->ButtonCount(), 7);
  EXPECT_LT(a->Left(), b->Left());  // side by side in order
}

TEST(SpeedButtonTest, GroupIndex) {
  TForm form(nullptr);
  auto* x = new TTntSpeedButton(&form);
  auto* y = new TTntSpeedButton(&form);
  auto* plain = new TTntSpeedButton(&form);
  for (auto* b : {x, y, plain}) b->SetParent(&form);
  x->GroupIndex = y->GroupIndex = 3;
  UserClick(x);
  EXPECT_TRUE(x->Down());
  UserClick(y);
  EXPECT_FALSE(x->Down());
  EXPECT_TRUE(y->Down());
  UserClick(plain);
  EXPECT_FALSE(plain->Down());  // GroupIndex 0 never stays down
}

TEST(TrackBarTest, OnChangeRunsWhenPositionChanges) {
  TForm form(nullptr);
  auto* bar = new TTrackBar(&form);
  bar->SetParent(&form);
  bar->SetMax(100);
  std::vector<int> seen;
  bar->OnChange = [&](TObject* s) { seen.push_back(static_cast<TTrackBar*>(s)->Position()); };
  struct Case {
    int set;
    std::vector<int> expected;
  } cases[] = {{40, {40}}, {40, {}}, {150, {100}}, {-5, {0}}};
  for (const auto& c : cases) {
    seen.clear();
    bar->SetPosition(c.set);
    EXPECT_EQ(seen, c.expected) << c.set;
  }
  seen.clear();
  static_cast<QSlider*>(bar->Widget())->setValue(7);  // the user moves it
  EXPECT_EQ(seen, std::vector<int>{7});
  seen.clear();
  bar->SetMax(5);  // clamps the position, which is a change
  EXPECT_EQ(seen, std::vector<int>{5});
}

// Runs of adjacent columns: one per tick mark that stands alone.
int Runs(const std::vector<int>& columns) {
  int runs = 0;
  for (size_t i = 0; i < columns.size(); ++i)
    if (i == 0 || columns[i] != columns[i - 1] + 1) ++runs;
  return runs;
}

TEST(TrackBarTest, TickStyleDecidesTheMarksDrawnBelowTheGroove) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 320, 60);
  auto* bar = new TTrackBar(&form);
  bar->SetParent(&form);
  bar->SetBounds(4, 4, 272, 28);
  bar->SetMin(1);
  bar->SetMax(100);
  bar->SetPosition(100);
  EXPECT_EQ(bar->TickStyle(), tsAuto);  // as the VCL's
  form.Show();
  const struct {
    TTickStyle style;
    int minColumns, maxColumns, minRuns, maxRuns;
  } cases[] = {
      {tsAuto, 20, 1000, 1, 1000},  // one mark for each position
      {tsManual, 1, 4, 1, 1},       // only the first position's mark in this half
      {tsNone, 0, 0, 0, 0},
      {tsAuto, 20, 1000, 1, 1000},  // and back
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.style));
    bar->SetTickStyle(c.style);
    EXPECT_EQ(bar->TickStyle(), c.style);
    const std::vector<int> columns = MarkedColumns(bar);
    EXPECT_GE(int(columns.size()), c.minColumns);
    EXPECT_LE(int(columns.size()), c.maxColumns);
    EXPECT_GE(Runs(columns), c.minRuns);
    EXPECT_LE(Runs(columns), c.maxRuns);
  }
  // A new range or position keeps the style.
  bar->SetTickStyle(tsNone);
  bar->SetMax(50);
  bar->SetPosition(50);
  EXPECT_TRUE(MarkedColumns(bar).empty());
}

TEST(ModalTest, TimersAndSentMessagesAreServedInsideTheModalLoop) {
  TForm form(nullptr);
  auto* timer = new TTimer(&form);
  timer->SetInterval(1);
  int ticks = 0;
  timer->OnTimer = [&](TObject*) {
    if (++ticks == 3) form.SetModalResult(mrOk);
  };
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(form.Visible());
  timer->SetEnabled(false);

  // A message sent from another thread is answered while the modal form is up.
  std::atomic<platform::LResult> answer{0};
  platform::Window window([&](uint32_t message, platform::WParam w, platform::LParam) -> platform::LResult {
    if (message != 0x8001) return 0;
    form.SetModalResult(static_cast<int>(w));
    return 42;
  });
  std::thread sender;
  auto* start = new TTimer(&form);
  start->SetInterval(1);
  start->OnTimer = [&](TObject*) {
    start->SetEnabled(false);
    sender = std::thread([&] { answer = platform::SendMessage(window.Handle(), 0x8001, mrYes, 0); });
  };
  EXPECT_EQ(form.ShowModal(), mrYes);
  sender.join();
  EXPECT_EQ(answer.load(), 42);

  // A button's ModalResult ends the loop; closing gives mrCancel.
  auto* ok = new TTntButton(&form);
  ok->SetParent(&form);
  ok->ModalResult = mrOk;
  start->OnTimer = [&](TObject*) {
    start->SetEnabled(false);
    ok->Click();
  };
  start->SetEnabled(true);
  EXPECT_EQ(form.ShowModal(), mrOk);
  start->OnTimer = [&](TObject*) {
    start->SetEnabled(false);
    form.Close();
  };
  start->SetEnabled(true);
  EXPECT_EQ(form.ShowModal(), mrCancel);
}

// A form's show handler runs before its window is on the screen, with the form already taken
// for visible: a window it shows modally (a start-up question) comes first and the form appears
// once that returns. A handler that hides its form keeps it off the screen; OnHide follows.
TEST(ModalTest, TheShowHandlerRunsBeforeTheWindowIsOnTheScreen) {
  TForm main(nullptr);
  TForm question(nullptr);
  bool mainOnScreenDuringQuestion = true, questionOnScreen = false, visibleInHandler = false;
  question.OnShow = [&](TObject*) {
    // Its own window is not up yet either: it ends as soon as it shows.
    auto* answer = new TTimer(&question);
    answer->SetInterval(1);
    answer->OnTimer = [&, answer](TObject*) {
      answer->SetEnabled(false);
      questionOnScreen = question.Widget()->isVisible();
      mainOnScreenDuringQuestion = main.Widget()->isVisible();
      question.SetModalResult(mrOk);
    };
  };
  main.OnShow = [&](TObject*) {
    visibleInHandler = main.Visible() && !main.Widget()->isVisible();
    EXPECT_EQ(question.ShowModal(), mrOk);
  };
  main.Show();
  EXPECT_TRUE(visibleInHandler);
  EXPECT_TRUE(questionOnScreen);
  EXPECT_FALSE(mainOnScreenDuringQuestion);
  EXPECT_TRUE(main.Visible());
  EXPECT_TRUE(main.Widget()->isVisible());
  EXPECT_FALSE(question.Widget()->isVisible());

  TForm hidden(nullptr);
  int hides = 0;
  hidden.OnShow = [&](TObject*) { hidden.Hide(); };
  hidden.OnHide = [&](TObject*) { ++hides; };
  hidden.Show();
  EXPECT_FALSE(hidden.Visible());
  EXPECT_FALSE(hidden.Widget()->isVisible());
  EXPECT_EQ(hides, 1);
}

// Waiting on an event while serving events: the wait ends when what it waits for happened in
// a timer or in a message from another thread, at once when it already holds, and at the limit
// when nothing comes at all (a timer of its own wakes it: nothing else would).
TEST(WaitTest, HandleMessagesUntilEndsOnTheEventOrAtTheLimit) {
  using std::chrono::milliseconds;
  const milliseconds generous(240000);
  TForm form(nullptr);
  bool done = false;
  int ticks = 0;
  auto* timer = new TTimer(&form);
  timer->SetEnabled(false);
  timer->SetInterval(1);
  timer->OnTimer = [&](TObject*) {
    if (++ticks == 3) done = true;
  };
  platform::Window window([&](uint32_t message, platform::WParam, platform::LParam) -> platform::LResult {
    if (message == 0x8002) done = true;
    return 0;
  });
  std::thread poster;
  struct Case {
    const char* name;
    std::function<void()> start;
    milliseconds limit;
    bool result;
    int ticks;
  } cases[] = {
      {"a timer's third tick", [&] { timer->SetEnabled(true); }, generous, true, 3},
      {"a message posted from another thread",
       [&] { poster = std::thread([&] { platform::PostMessage(window.Handle(), 0x8002, 0, 0); }); }, generous, true, 0},
      {"already done, a tick pending", [&] { done = true; timer->SetEnabled(true); }, generous, true, 0},
      {"nothing comes", [] {}, milliseconds(20), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    done = false;
    ticks = 0;
    c.start();
    EXPECT_EQ(HandleMessagesUntil([&] { return done; }, c.limit), c.result);
    timer->SetEnabled(false);
    if (poster.joinable()) poster.join();
    EXPECT_EQ(ticks, c.ticks);
  }
}

TEST(HandleTest, FormsAnswerMessagesAndAreFoundByCaption) {
  TForm form(nullptr);
  form.SetCaption(L"Vistrel handle test");
  EXPECT_FALSE(form.HandleAllocated());
  form.WindowProc = [](uint32_t message, platform::WParam w, platform::LParam) -> platform::LResult {
    return message == 0x8002 ? static_cast<platform::LResult>(w * 2) : 0;
  };
  const platform::WindowHandle handle = form.Handle();
  EXPECT_EQ(form.Handle(), handle);
  EXPECT_EQ(platform::FindWindow("vistrel handle test"), handle);
  form.SetCaption(L"Renamed");
  EXPECT_EQ(platform::FindWindow("Renamed"), handle);
  // The GUI thread serves the send while it waits for events; the sender then posts a wake-up.
  std::atomic<platform::LResult> answer{0};
  std::atomic<bool> done{false};
  std::thread sender([&] {
    answer = platform::SendMessage(handle, 0x8002, 21, 0);
    done = true;
    platform::PostMessage(handle, 0x8003, 0, 0);
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  sender.join();
  EXPECT_EQ(answer.load(), 42);
}

TEST(LayoutTest, AlignAndAnchors) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 400, 300);
  auto* top = new TPanel(&form);
  auto* bottom = new TPanel(&form);
  auto* left = new TPanel(&form);
  auto* client = new TPanel(&form);
  auto* anchored = new TPanel(&form);
  top->SetHeight(30);
  bottom->SetHeight(20);
  left->SetWidth(50);
  anchored->SetBounds(300, 200, 50, 50);
  anchored->Anchors = akRight | akBottom;
  for (auto [c, a] : {std::pair<TControl*, TAlign>{client, alClient}, {top, alTop}, {bottom, alBottom},
                      {left, alLeft}, {anchored, alNone}}) {
    c->SetParent(&form);
    c->SetAlign(a);
  }
  struct Case {
    TControl* control;
    TRect expected;
  } cases[] = {
      {top, Rect(0, 0, 400, 30)},     {bottom, Rect(0, 280, 400, 300)}, {left, Rect(0, 30, 50, 280)},
      {client, Rect(50, 30, 400, 280)}, {anchored, Rect(300, 200, 350, 250)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.control->BoundsRect(), c.expected) << c.control;
  form.SetBounds(0, 0, 500, 350);
  QApplication::processEvents();
  EXPECT_EQ(client->BoundsRect(), Rect(50, 30, 500, 330));
  EXPECT_EQ(bottom->BoundsRect(), Rect(0, 330, 500, 350));
  EXPECT_EQ(anchored->BoundsRect(), Rect(400, 250, 450, 300));
  top->SetVisible(false);
  EXPECT_EQ(left->BoundsRect(), Rect(0, 0, 50, 330));
}

// Buttons showing texts in place of pictures take their texts' width, side by side: none
// overlaps the next, a single glyph keeps the bar's button width, and a drop-down button
// keeps room for its arrow beside its text.
TEST(ToolBarLayout, TextButtonsTakeTheirTextsWidthWithoutOverlapping) {
  for (bool captions : {false, true}) {
    SCOPED_TRACE(captions);
    TForm form(nullptr);
    form.SetBounds(0, 0, 600, 100);
    auto* bar = new TToolBar(&form);
    bar->SetParent(&form);
    bar->ShowCaptions = captions;
    const wchar_t* texts[] = {L"Z", L"AVI", L"BMP", L"Status", L"Tag"};
    std::vector<TToolButton*> buttons;
    for (const wchar_t* text : texts) {
      auto* b = new TToolButton(&form);
      b->SetParent(bar);
      b->SetCaption(text);
      buttons.push_back(b);
    }
    buttons[3]->SetStyle(tbsDropDown);
    bar->AlignControls();
    const QFontMetrics metrics(buttons[1]->Widget()->font());
    EXPECT_EQ(buttons[0]->Width(), bar->ButtonWidth);
    for (size_t i = 0; i < buttons.size(); ++i) {
      const QString text = QString::fromWCharArray(texts[i]);
      EXPECT_GE(buttons[i]->Width(), metrics.horizontalAdvance(text) + (i == 3 ? 12 : 0)) << i;
      if (i > 0) {
        EXPECT_EQ(buttons[i]->Left(), buttons[i - 1]->Left() + buttons[i - 1]->Width()) << i;
      }
    }
  }
}

// AutoSize: a bar beside others takes the width of its buttons, following a button shown or
// hidden and a new button width; a bar filling its parent, or one without AutoSize, keeps its
// width.
TEST(ToolBarLayout, AnAutoSizedBarIsAsWideAsItsButtons) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 600, 100);
  auto* right = new TToolBar(&form);
  right->SetParent(&form);
  right->SetAlign(alRight);
  right->SetWidth(300);
  auto* fill = new TToolBar(&form);
  fill->SetParent(&form);
  fill->SetAlign(alClient);
  std::vector<TToolButton*> buttons;
  for (TToolBar* bar : {right, fill})
    for (int i = 0; i < 3; ++i) {
      auto* b = new TToolButton(&form);
      b->SetParent(bar);
      b->SetImageIndex(0);  // no texts: each button is the bar's button width
      buttons.push_back(b);
    }
  right->ButtonWidth = fill->ButtonWidth = 30;
  right->AlignControls();
  EXPECT_EQ(right->Width(), 300) << "no AutoSize: the width stays";
  for (TToolBar* bar : {right, fill}) bar->AutoSize = true;
  right->AlignControls();
  fill->AlignControls();
  EXPECT_EQ(right->Width(), 90);
  EXPECT_EQ(right->Left(), 510);
  EXPECT_EQ(fill->Width(), 510) << "a bar that fills its parent keeps the parent's room";
  buttons[1]->SetVisible(false);
  EXPECT_EQ(right->Width(), 60);
  EXPECT_EQ(fill->Width(), 540);
  right->ButtonWidth = 38;
  right->AlignControls();
  EXPECT_EQ(right->Width(), 76);
  buttons[0]->SetVisible(false);
  buttons[2]->SetVisible(false);
  EXPECT_EQ(right->Width(), 0);
}

// The bar measures each text once, yet a text or font that changes gets its own width: the
// widths never come from an earlier text or font of the button.
TEST(ToolBarLayout, TextWidthsFollowChangedTextsAndFonts) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 800, 100);
  auto* bar = new TToolBar(&form);
  bar->SetParent(&form);
  auto* first = new TToolButton(&form);
  first->SetParent(bar);
  auto* second = new TToolButton(&form);
  second->SetParent(bar);
  const auto expected = [](TToolButton* button) {
    return QFontMetrics(button->Widget()->font()).horizontalAdvance(button->Widget()->property("text").toString()) + 8;
  };
  first->SetCaption(L"Status");
  second->SetCaption(L"Status");
  bar->AlignControls();
  EXPECT_EQ(first->Width(), expected(first));
  EXPECT_EQ(second->Width(), first->Width());
  first->SetCaption(L"A much longer status text");
  bar->AlignControls();
  EXPECT_EQ(first->Width(), expected(first));
  EXPECT_EQ(second->Left(), first->Width());
  const int statusWidth = second->Width();
  QFont larger = second->Widget()->font();
  larger.setPointSize(larger.pointSize() * 3);
  second->Widget()->setFont(larger);
  bar->AlignControls();
  EXPECT_EQ(second->Width(), expected(second));
  EXPECT_GT(second->Width(), statusWidth);
  first->SetCaption(L"Status");
  bar->AlignControls();
  EXPECT_EQ(first->Width(), expected(first));
}

// Grouped tool buttons pressed in turn (Z, then W, then M), with pictures and with texts
// standing in for them: every button, pressed or released, still draws its picture or text.
TEST(ToolBarLayout, PressedButtonsDrawTheirPictures) {
  for (bool pictures : {true, false}) {
    SCOPED_TRACE(pictures);
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 60);
    auto* bar = new TToolBar(&form);
    bar->SetParent(&form);
    TImageList images(&form);
    images.Width = images.Height = 16;
    for (TColor colour : {TColor(0x0000C0), TColor(0x00A000), TColor(0xC00000)}) {
      TBitmap picture;
      picture.SetSize(16, 16);
      picture.Canvas()->Brush.Color = 0xFF00FF;
      picture.Canvas()->FillRect(Rect(0, 0, 16, 16));
      picture.Canvas()->Brush.Color = colour;
      picture.Canvas()->FillRect(Rect(3, 3, 13, 13));
      images.AddMasked(&picture, 0xFF00FF);
    }
    if (pictures) bar->Images = &images;
    std::vector<TToolButton*> buttons;
    for (const wchar_t* text : {L"Z", L"W", L"M"}) {
      auto* b = new TToolButton(&form);
      b->SetParent(bar);
      b->SetStyle(tbsCheck);
      b->Grouped = true;
      b->SetCaption(text);
      if (pictures) b->SetImageIndex(int(buttons.size()));
      buttons.push_back(b);
    }
    bar->AlignControls();
    form.Show();
    QApplication::processEvents();
    // The pixels of a button's face that differ from its corner (its background).
    const auto drawn = [](TToolButton* b) {
      const QImage face = b->Widget()->grab().toImage();
      const QRgb background = face.pixel(1, face.height() / 2);
      int n = 0;
      for (int y = 3; y < face.height() - 3; ++y)
        for (int x = 3; x < face.width() - 3; ++x) n += face.pixel(x, y) != background;
      return n;
    };
    for (TToolButton* pressed : buttons) {
      pressed->Click();
      QApplication::processEvents();
      for (TToolButton* b : buttons) {
        EXPECT_EQ(b->Down(), b == pressed);
        EXPECT_GT(drawn(b), 6) << "the button at " << b->Left() << " is blank";
      }
    }
  }
}

// A drop-down button with a click handler: its arrow opens the menu, its face runs the click.
TEST(DropDownButtonTest, ArrowOpensTheMenuAndTheFaceClicks) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 400, 100);
  auto* bar = new TToolBar(&form);
  bar->SetParent(&form);
  bar->ShowCaptions = true;
  auto* button = new TToolButton(&form);
  button->SetParent(bar);
  button->SetCaption(L"Tools");
  button->SetStyle(tbsDropDown);
  TPopupMenu menu(&form);
  auto* item = new TMenuItem(&menu);
  item->SetCaption(L"Tool");
  menu.Items()->Add(item);
  button->DropdownMenu = &menu;
  int clicks = 0;
  button->OnClick = [&](TObject*) { ++clicks; };
  bar->AlignControls();
  form.Show();
  QApplication::processEvents();
  auto press = [&](int x) {
    const QPointF at(x, button->Height() / 2);
    QMouseEvent down(QEvent::MouseButtonPress, at, button->Widget()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(button->Widget(), &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, button->Widget()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(button->Widget(), &up);
    QApplication::processEvents();
  };
  press(button->Width() - 4);
  ASSERT_NE(menu.Shown(), nullptr);
  EXPECT_EQ(menu.Shown()->actions().size(), 1);
  EXPECT_EQ(clicks, 0);
  menu.Shown()->close();
  QApplication::processEvents();
  press(4);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(menu.Shown(), nullptr);
  // Disabled, the arrow opens nothing.
  button->SetEnabled(false);
  press(button->Width() - 4);
  EXPECT_EQ(menu.Shown(), nullptr);
  EXPECT_EQ(clicks, 1);
}

// A window manager may move the focus off the program's window while a pop-up holds the
// keyboard (twm does when the pop-up appears under the pointer); Qt's X11 layer would take that
// for the program's deactivation and close the pop-up at once. The X11 platform hands each
// event to the native filters first: that focus loss is held back while a menu or a combo-box
// list is open, and every other event passes.
TEST(PopupFocusTest, AFocusLossDuringAPopupsGrabIsHeldBackWhileItIsOpen) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  auto* box = new TComboBox(&form);
  box->SetParent(&form);
  box->AddItem(L"One");
  box->AddItem(L"Two");
  TPopupMenu menu(&form);
  auto* item = new TMenuItem(&menu);
  item->SetCaption(L"Tool");
  menu.Items()->Add(item);
  form.Show();
  QApplication::processEvents();
  enum Open { kNothing, kMenu, kList };
  // X11's event codes and focus modes.
  constexpr uint8_t kFocusIn = 9, kFocusOut = 10, kNormal = 0, kGrab = 1, kWhileGrabbed = 3;
  const char* const x11 = "xcb_generic_event_t";
  struct Case {
    const char* what;
    Open open;
    const char* type;
    uint8_t code, mode;
    bool held;
  } cases[] = {
      {"menu open, focus out while grabbed", kMenu, x11, kFocusOut, kWhileGrabbed, true},
      {"list open, focus out while grabbed", kList, x11, kFocusOut, kWhileGrabbed, true},
      {"nothing open, focus out while another program grabs", kNothing, x11, kFocusOut, kWhileGrabbed, false},
      {"menu open, focus out before the grab", kMenu, x11, kFocusOut, kNormal, false},
      {"menu open, focus out as the grab starts", kMenu, x11, kFocusOut, kGrab, false},
      {"menu open, focus in while grabbed", kMenu, x11, kFocusIn, kWhileGrabbed, false},
      {"menu open, another platform's event", kMenu, "windows_generic_MSG", kFocusOut, kWhileGrabbed, false},
  };
  for (const Case& c : cases) {
    if (c.open == kMenu) menu.Popup(20, 20);
    if (c.open == kList) static_cast<QComboBox*>(box->Widget())->showPopup();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activePopupWidget() != nullptr, c.open != kNothing) << c.what;
    uint8_t event[32] = {};
    event[0] = c.code;
    event[8] = c.mode;
    qintptr result = 0;
    EXPECT_EQ(QAbstractEventDispatcher::instance()->filterNativeEvent(c.type, event, &result), c.held) << c.what;
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    QApplication::processEvents();
  }
}

TEST(PageScrollerTest, AWiderControlScrollsWithArrowsNotUnderAScrollBar) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 400, 100);
  auto* scroller = new TPageScroller(&form);
  scroller->SetParent(&form);
  scroller->SetBounds(0, 0, 150, 28);
  auto* bar = new TToolBar(&form);
  bar->SetParent(scroller);
  bar->SetAlign(alNone);
  for (int i = 0; i < 12; ++i) (new TToolButton(&form))->SetParent(bar);
  bar->SetBounds(0, 0, 12 * bar->ButtonWidth, 24);
  scroller->SetControl(bar);
  form.Show();
  QApplication::processEvents();
  // The buttons keep the bar's whole height: no scroll bar lies over them.
  EXPECT_FALSE(PageScrollBarShown(scroller));
  EXPECT_TRUE(PageArrowsShown(scroller));
  EXPECT_EQ(PageScrollPosition(scroller), 0);
  // A click turns a page: the view (the scroller less its two arrows) less a 48-pixel overlap,
  // at least one 24-pixel step.
  PageScrollBy(scroller, 1);
  EXPECT_EQ(PageScrollPosition(scroller), 150 - 2 * 12 - 48);
  PageScrollBy(scroller, 1);  // the next page would pass the end: the end, the last button whole
  EXPECT_EQ(PageScrollPosition(scroller), 12 * bar->ButtonWidth - (150 - 2 * 12));
  PageScrollBy(scroller, -5);  // not before the start
  EXPECT_EQ(PageScrollPosition(scroller), 0);
  PageScrollBy(scroller, 100);  // nor past the end: the last button shows beside the arrow
  const int end = PageScrollPosition(scroller);
  EXPECT_GT(end, 0);
  EXPECT_LE(end, 12 * bar->ButtonWidth - 150 + 2 * 12);
  // Wide enough again: no arrows.
  scroller->SetWidth(400);
  QApplication::processEvents();
  EXPECT_FALSE(PageArrowsShown(scroller));
  EXPECT_FALSE(PageScrollBarShown(scroller));
}

TEST(LayoutTest, ChildIndexSetsTheAlignOrder) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 200);
  TPanel* panels[3];
  for (auto*& p : panels) {
    p = new TPanel(&form);
    p->SetHeight(40);
    p->SetParent(&form);
    p->SetAlign(alTop);
  }
  form.SetChildIndex(panels[2], 0);
  EXPECT_EQ(panels[2]->Top(), 0);
  EXPECT_EQ(panels[0]->Top(), 40);
  EXPECT_EQ(panels[1]->Top(), 80);
  EXPECT_EQ(form.ChildIndex(panels[1]), 2);
  form.SetChildIndex(panels[2], 99);  // clamped: the last place
  EXPECT_EQ(panels[2]->Top(), 80);
  EXPECT_EQ(form.ChildIndex(nullptr), -1);
}

TEST(LayoutTest, ScrollBoxRangeCountsTopAlignedChildren) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 200);
  auto* box = new TScrollBox(&form);
  box->SetParent(&form);
  box->SetAlign(alClient);
  form.Show();
  for (int i = 0; i < 4; ++i) {
    auto* p = new TPanel(&form);
    p->SetHeight(100);
    p->SetParent(box);
    p->SetAlign(alTop);
  }
  QApplication::processEvents();
  EXPECT_TRUE(box->VertScrollBarVisible());
  box->SetVertPosition(120);
  EXPECT_EQ(box->VertPosition(), 120);
  box->SetVertPosition(100000);  // clamped to the range
  EXPECT_GT(box->VertPosition(), 120);
  EXPECT_LT(box->VertPosition(), 400);
  box->SetVertScrollBarSize(24);
  EXPECT_EQ(box->VertScrollBarSize(), 24);
}

// Without a border a top-aligned child is as wide as the box and one of the box's height shows
// without a scroll bar; the default sunken frame takes from both.
TEST(LayoutTest, ScrollBoxWithoutBorderGivesItsChildrenItsWholeSize) {
  for (const bool border : {true, false}) {
    SCOPED_TRACE(border ? "frame" : "no border");
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 300);
    auto* box = new TScrollBox(&form);
    box->SetParent(&form);
    box->SetBounds(0, 0, 200, 142);
    if (!border) box->SetBorderStyle(bsNone);
    auto* child = new TPanel(&form);
    child->SetHeight(142);
    child->SetParent(box);
    child->SetAlign(alTop);
    form.Show();
    QApplication::processEvents();
    box->AlignControls();
    EXPECT_EQ(child->Width() == 200, !border) << child->Width();
    EXPECT_EQ(box->VertScrollBarVisible(), border);
  }
}

// A scroll bar that goes away gives the top-aligned children the box's whole width again.
TEST(LayoutTest, ScrollBoxChildrenTakeTheWidthTheBarLeaves) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 400);
  auto* box = new TScrollBox(&form);
  box->SetParent(&form);
  box->SetBounds(0, 0, 200, 150);
  box->SetBorderStyle(bsNone);
  box->SetVertScrollBarSize(20);
  auto* child = new TPanel(&form);
  child->SetHeight(400);
  child->SetParent(box);
  child->SetAlign(alTop);
  form.Show();
  QApplication::processEvents();
  box->AlignControls();
  QApplication::processEvents();
  ASSERT_TRUE(box->VertScrollBarVisible());
  EXPECT_LT(child->Width(), 200);
  child->SetHeight(100);
  box->AlignControls();
  QApplication::processEvents();
  EXPECT_FALSE(box->VertScrollBarVisible());
  EXPECT_EQ(child->Width(), 200);
}

// The bar comes and goes as the box's height changes, before the event loop runs again: the
// top-aligned child is at once as wide as the box less the bar's width while the content is
// higher than the box, and the box's whole width otherwise; the event loop changes nothing
// after. A box briefly lower than its content (as a study box is while it opens) gives its
// child the whole width back as soon as it is high enough.
TEST(LayoutTest, ScrollBoxBarComesAndGoesAtOnceWithTheBoxsHeight) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 400);
  auto* box = new TScrollBox(&form);
  box->SetParent(&form);
  box->SetBorderStyle(bsNone);
  box->SetVertScrollBarSize(20);
  box->SetBounds(0, 0, 208, 142);
  auto* child = new TPanel(&form);
  child->SetHeight(142);
  child->SetParent(box);
  child->SetAlign(alTop);
  form.Show();
  QApplication::processEvents();
  struct Case {
    int height;
    int childWidth;
  };
  for (const Case& c : {Case{2, 188}, Case{142, 208}, Case{100, 188}, Case{300, 208}, Case{2, 188}, Case{142, 208}}) {
    SCOPED_TRACE("box height " + std::to_string(c.height));
    box->SetBounds(0, 0, 208, c.height);
    EXPECT_EQ(child->Width(), c.childWidth);
    EXPECT_EQ(box->VertScrollBarVisible(), c.childWidth < 208);
    QApplication::processEvents();
    EXPECT_EQ(child->Width(), c.childWidth);
    EXPECT_EQ(box->VertScrollBarVisible(), c.childWidth < 208);
  }
  // The bar lies whole within the box, beside the child.
  box->SetBounds(0, 0, 208, 100);
  QApplication::processEvents();
  QScrollBar* bar = static_cast<QScrollArea*>(box->Widget())->verticalScrollBar();
  ASSERT_NE(bar, nullptr);
  const QPoint barAt = bar->mapTo(box->Widget(), QPoint(0, 0));
  EXPECT_EQ(barAt.x(), 188);
  EXPECT_EQ(barAt.x() + bar->width(), 208);
}

TEST(FocusTest, OnEnterRunsWhenAControlGetsTheFocus) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 200);
  auto* bar = new TTrackBar(&form);
  bar->SetParent(&form);
  int entered = 0;
  bar->OnEnter = [&](TObject*) { ++entered; };
  form.Show();
  QApplication::setActiveWindow(form.Widget());
  bar->SetFocus();
  QApplication::processEvents();
  EXPECT_TRUE(bar->Focused());
  EXPECT_EQ(entered, 1);
}

TEST(LayoutTest, AHiddenFormPlacesNestedChildrenAtOnce) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 200);
  auto* outer = new TPanel(&form);
  outer->SetParent(&form);
  outer->SetAlign(alClient);
  auto* header = new TPanel(&form);
  header->SetParent(outer);
  header->SetHeight(30);
  header->SetAlign(alTop);
  auto* inner = new TPanel(&form);
  inner->SetParent(outer);
  inner->SetAlign(alClient);
  auto* box = new TPaintBox(&form);
  box->SetParent(inner);
  box->SetAlign(alClient);
  // No resize event reaches a hidden form: the grandchildren follow each SetBounds.
  for (auto [w, h] : {std::pair{120, 90}, {300, 250}}) {
    form.SetBounds(0, 0, w, h);
    EXPECT_EQ(box->BoundsRect(), Rect(0, 0, w, h - 30)) << w;
  }
}

TEST(MouseTest, MovesReachOnMouseMoveWithoutAButtonHeld) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 100, 100);
  auto* box = new TPaintBox(&form);
  box->SetParent(&form);
  box->SetBounds(10, 10, 50, 50);
  std::vector<TPoint> seen;
  box->OnMouseMove = [&](TObject*, TShiftState, int x, int y) { seen.push_back({x, y}); };
  form.Show();
  QMouseEvent move(QEvent::MouseMove, QPointF(5, 7), QPointF(5, 7), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(box->Widget(), &move);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].x, 5);
  EXPECT_EQ(seen[0].y, 7);
  EXPECT_TRUE(box->Widget()->hasMouseTracking());
}

TEST(FormTest, AlphaBlendValueIsClampedAndKept) {
  TForm form(nullptr);
  EXPECT_FALSE(form.AlphaBlend());
  EXPECT_EQ(form.AlphaBlendValue(), 255);
  const std::pair<int, int> cases[] = {{127, 127}, {300, 255}, {-4, 0}, {0, 0}};
  form.SetAlphaBlend(true);
  for (auto [set, kept] : cases) {
    form.SetAlphaBlendValue(set);
    EXPECT_EQ(form.AlphaBlendValue(), kept) << set;
  }
}

TEST(OwnershipTest, OwnersFreeTheirComponents) {
  auto* form = new TForm(nullptr);
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  auto* label = new TTntLabel(form);
  label->SetParent(panel);
  label->SetName("lblTitle");
  label->Tag = reinterpret_cast<intptr_t>(form);
  EXPECT_EQ(form->FindComponent("LBLTITLE"), label);
  delete panel;  // the label stays owned by the form, without a parent
  EXPECT_EQ(label->Parent(), nullptr);
  EXPECT_EQ(form->ComponentCount(), 1);
  auto* gauge = new TCGauge(form);
  gauge->SetProgress(150);
  EXPECT_EQ(gauge->Progress(), 100);
  EXPECT_EQ(gauge->PercentDone(), 100);
  delete form;  // frees label and gauge (the sanitizer build sees leaks and double frees)
}

TEST(GaugeTest, ShowPositionSetsTheRangeWideEnoughForMinimumAndPosition) {
  struct Case {
    int minimum, position, maximum;
    int minValue, maxValue, progress;
  } cases[] = {
      {0, 5, 10, 0, 10, 5},     // inside the range
      {0, 20, 10, 0, 20, 20},   // beyond the maximum: the range widens
      {0, 50, -1, 0, 100, 50},  // no maximum: the gauge keeps its own
      {30, 10, 40, 30, 40, 30}, // below the minimum: held at the minimum
      {60, 10, 20, 60, 60, 60}, // a minimum above the maximum widens it too
  };
  for (const auto& c : cases) {
    auto* form = new TForm(nullptr);
    auto* gauge = new TCGauge(form);
    gauge->ShowPosition(c.minimum, c.position, c.maximum);
    EXPECT_EQ(gauge->MinValue, c.minValue) << c.minimum << " " << c.position << " " << c.maximum;
    EXPECT_EQ(gauge->MaxValue, c.maxValue) << c.minimum << " " << c.position << " " << c.maximum;
    EXPECT_EQ(gauge->Progress(), c.progress) << c.minimum << " " << c.position << " " << c.maximum;
    delete form;
  }
}

TEST(ScreenTest, MonitorsRealAndFake) {
  EXPECT_EQ(Screen->MonitorCount(), 1);  // the offscreen platform has one screen
  EXPECT_TRUE(Screen->Monitors(0)->Primary);
  SetFakeMonitors({Rect(0, 0, 1920, 1080), Rect(1920, -120, 3200, 904)});
  EXPECT_EQ(Screen->MonitorCount(), 2);
  EXPECT_EQ(Screen->DesktopRect(), Rect(0, -120, 3200, 1080));
  struct Case {
    TPoint p;
    int monitor;
  } cases[] = {{{10, 10}, 0}, {{2000, 0}, 1}, {{5000, 500}, 1}, {{-50, 500}, 0}, {{1919, 1079}, 0}};
  for (const auto& c : cases) EXPECT_EQ(Screen->MonitorFromPoint(c.p)->MonitorNum, c.monitor) << c.p.x;
  EXPECT_EQ(Screen->Monitors(2), nullptr);
  EXPECT_EQ(Screen->Monitors(1)->DeviceName, L"\\\\.\\DISPLAY2");
  struct Metric {
    int index, value;
  } metrics[] = {{SM_XVIRTUALSCREEN, 0}, {SM_YVIRTUALSCREEN, -120}, {SM_CXVIRTUALSCREEN, 3200},
                 {SM_CYVIRTUALSCREEN, 1200}, {SM_CMONITORS, 2}, {SM_CXSCREEN, 1920}, {SM_CYSCREEN, 1080}};
  for (const auto& m : metrics) EXPECT_EQ(GetSystemMetrics(m.index), m.value) << m.index;
  SetFakeMonitors({});
  EXPECT_EQ(Screen->MonitorCount(), 1);
}

// At scale 2 a 1280 x 1024 screen is 640 x 512: a dialog (a modal form) shown larger than its
// monitor's work area, or partly off it, stands whole within it, at most as large; a form shown
// otherwise (a main window) keeps the size and place it was given.
TEST(ScreenTest, ADialogStandsWithinItsMonitorsWorkArea) {
  const TRect small = Rect(0, 0, 640, 512), other = Rect(2000, 0, 3280, 1024);
  SetFakeMonitors({small, other});
  struct Case {
    const char* what;
    bool modal;
    TPosition position;
    TRect given, shown;
  } cases[] = {
      {"centred, larger than the screen", true, poScreenCenter, Rect(0, 0, 1168, 581), Rect(0, 0, 640, 512)},
      {"centred, wider than the screen", true, poScreenCenter, Rect(0, 0, 1000, 300), Rect(0, 106, 640, 406)},
      {"off the top left", true, poDesigned, Rect(-528, -68, -228, 132), Rect(0, 0, 300, 200)},
      {"past the right and bottom edges", true, poDesigned, Rect(500, 400, 800, 600), Rect(340, 312, 640, 512)},
      {"inside", true, poDesigned, Rect(20, 30, 320, 230), Rect(20, 30, 320, 230)},
      {"on the other monitor, taller than it", true, poDesigned, Rect(2200, 100, 2600, 1300),
       Rect(2200, 0, 2600, 1024)},
      {"a main window larger than the screen", false, poDesigned, Rect(20, 30, 1021, 630), Rect(20, 30, 1021, 630)},
      {"a main window off the top left", false, poDesigned, Rect(-50, -40, 250, 160), Rect(-50, -40, 250, 160)},
  };
  for (const Case& c : cases) {
    TForm form(nullptr);
    form.Position = c.position;
    form.SetBounds(c.given.Left, c.given.Top, c.given.Width(), c.given.Height());
    // Where the form stands as it is shown (the platform may then keep a frame it draws around
    // it on the screen: no form's to place).
    TRect shown{};
    form.OnShow = [&](TObject*) {
      shown = form.BoundsRect();
      if (c.modal) form.SetModalResult(mrOk);
    };
    if (c.modal) EXPECT_EQ(form.ShowModal(), mrOk) << c.what;
    else form.Show();
    EXPECT_EQ(shown, c.shown) << c.what << ": " << shown.Left << "," << shown.Top << " " << shown.Width() << "x"
                              << shown.Height();
  }
  SetFakeMonitors({});
}

TEST(ScreenTest, CursorsByNumber) {
  platform::ResourceModuleHandle module = platform::LoadResourceModule("Lingopack_Testish.dll");
  ASSERT_NE(module, nullptr);
  auto cursor = LoadCursorResource(module, L"CUR_ZOOM");
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(cursor->hotSpot(), QPoint(5, 3));
  EXPECT_EQ(LoadCursorResource(module, L"CUR_NONE"), nullptr);
  EXPECT_EQ(LoadCursorResource(module, L"CHECKER"), nullptr);
  platform::FreeResourceModule(module);

  Screen->SetCursorSource(7, [cursor] { return cursor; });
  EXPECT_EQ(Screen->CursorFor(7).hotSpot(), QPoint(5, 3));
  TForm form(nullptr);
  auto* box = new TPaintBox(&form);
  box->SetParent(&form);
  box->SetCursor(7);
  EXPECT_EQ(box->Widget()->cursor().hotSpot(), QPoint(5, 3));
  Screen->SetCursorSource(7, nullptr);  // removed: the arrow
  EXPECT_EQ(Screen->CursorFor(7).shape(), Qt::ArrowCursor);
  EXPECT_EQ(Screen->CursorFor(crHourGlass).shape(), Qt::WaitCursor);
}

// A cursor given by its source is made once, when first asked for, and is then the cursor the
// source gives; a source that gives none leaves the arrow, and a handle set later wins.
TEST(ScreenTest, CursorsMadeWhenFirstAskedFor) {
  platform::ResourceModuleHandle module = platform::LoadResourceModule("Lingopack_Testish.dll");
  ASSERT_NE(module, nullptr);
  int made = 0;
  Screen->SetCursorSource(8, [&] {
    ++made;
    return LoadCursorResource(module, L"CUR_ZOOM");
  });
  EXPECT_EQ(made, 0);
  TForm form(nullptr);
  auto* box = new TPaintBox(&form);
  box->SetParent(&form);
  box->SetCursor(8);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(box->Widget()->cursor().hotSpot(), QPoint(5, 3));
  EXPECT_TRUE(HasProgramCursor(8));
  EXPECT_EQ(Screen->CursorFor(8).pixmap().toImage(), LoadCursorResource(module, L"CUR_ZOOM")->pixmap().toImage());
  EXPECT_EQ(made, 1);

  Screen->SetCursorSource(9, [] { return std::shared_ptr<QCursor>(); });
  EXPECT_FALSE(HasProgramCursor(9));
  EXPECT_EQ(Screen->CursorFor(9).shape(), Qt::ArrowCursor);

  Screen->SetCursorSource(10, [&] {
    ++made;
    return LoadCursorResource(module, L"CUR_ZOOM");
  });
  Screen->SetCursorSource(10, [] { return std::make_shared<QCursor>(Qt::CrossCursor); });
  EXPECT_EQ(Screen->CursorFor(10).shape(), Qt::CrossCursor);
  Screen->SetCursorSource(11, [&] {
    ++made;
    return LoadCursorResource(module, L"CUR_ZOOM");
  });
  Screen->MakePendingCursors();  // before the module goes
  EXPECT_EQ(made, 2);
  platform::FreeResourceModule(module);
  EXPECT_EQ(Screen->CursorFor(11).hotSpot(), QPoint(5, 3));
  for (TCursor index : {8, 10, 11}) Screen->SetCursorSource(index, nullptr);
}

TEST(ApplicationEventsTest, ShortCutsReachTheHandlerFirst) {
  TForm form(nullptr);
  auto* edit = new TTntEdit(&form);
  edit->SetParent(&form);
  TApplicationEvents events(&form);
  std::vector<std::pair<uint16_t, TShiftState>> keys;
  events.OnShortCut = [&](uint16_t key, TShiftState shift, bool& handled) {
    keys.push_back({key, shift});
    handled = key == 'S';
  };
  QKeyEvent ctrlS(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier, "s");
  QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::ShiftModifier);
  QKeyEvent plainA(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  for (QKeyEvent* e : {&ctrlS, &f5, &plainA}) QApplication::sendEvent(edit->Widget(), e);
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0], (std::pair<uint16_t, TShiftState>{'S', ssCtrl}));
  EXPECT_EQ(keys[1], (std::pair<uint16_t, TShiftState>{0x74, ssShift}));
  EXPECT_EQ(edit->Text(), L"a");  // the handled Ctrl+S never reached the edit
}

// The character a key types reaches OnKeyPress; a character set to 0 there never reaches the
// edit, and a key that types nothing is not seen.
TEST(EditKeysTest, KeyPressSeesTheTypedCharacterAndCanDropIt) {
  TForm form(nullptr);
  auto* edit = new TTntEdit(&form);
  edit->SetParent(&form);
  std::wstring seen;
  edit->OnKeyPress = [&](TObject*, wchar_t& key) {
    seen += key;
    if (key == L'x' || key == L'!') key = 0;
  };
  QKeyEvent five(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, "5");
  QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
  QKeyEvent percent(QEvent::KeyPress, Qt::Key_Percent, Qt::ShiftModifier, "%");
  QKeyEvent exclam(QEvent::KeyPress, Qt::Key_Exclam, Qt::ShiftModifier, "!");
  QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
  for (QKeyEvent* e : {&five, &x, &percent, &exclam, &left}) QApplication::sendEvent(edit->Widget(), e);
  EXPECT_EQ(seen, L"5x%!");
  EXPECT_EQ(edit->Text(), L"5%");
}

// A key that travels from the focused widget to its parents is seen once; a new key press
// (another time) at the same address, sent to the parent, is a key of its own.
TEST(ApplicationEventsTest, ANewKeyAtTheAddressOfTheLastIsSeenToo) {
  TForm form(nullptr);
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  TApplicationEvents events(&form);
  int seen = 0;
  events.OnShortCut = [&](uint16_t, TShiftState, bool& handled) {
    ++seen;
    handled = false;
  };
  std::optional<QKeyEvent> key;
  key.emplace(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
  key->setTimestamp(1000);
  QApplication::sendEvent(panel->Widget(), &*key);  // the panel ignores it: it travels to the form
  EXPECT_EQ(seen, 1);
  key.emplace(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
  key->setTimestamp(1500);
  QApplication::sendEvent(form.Widget(), &*key);
  EXPECT_EQ(seen, 2);
}

TEST(ApplicationEventsTest, WheelTurnsReachOnMessageOnceWithTheScreenPoint) {
  TForm form(nullptr);
  form.SetBounds(10, 20, 300, 200);
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  panel->SetBounds(40, 30, 100, 100);
  form.Show();
  TApplicationEvents events(&form);
  struct Seen {
    uint32_t message;
    platform::WParam wParam;
    platform::LParam lParam;
  };
  std::vector<Seen> seen;
  events.OnMessage = [&](uint32_t m, platform::WParam w, platform::LParam l, bool& handled) {
    seen.push_back({m, w, l});
    handled = false;
  };
  const QPoint global = panel->Widget()->mapToGlobal(QPoint(5, 6));
  QWheelEvent turn(QPointF(5, 6), QPointF(global), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(panel->Widget(), &turn);  // the panel ignores it: it travels to the form
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, 0x020Au);
  EXPECT_EQ(static_cast<int16_t>((seen[0].wParam >> 16) & 0xFFFF), -120);
  EXPECT_EQ(static_cast<int16_t>(seen[0].lParam & 0xFFFF), global.x());
  EXPECT_EQ(static_cast<int16_t>((seen[0].lParam >> 16) & 0xFFFF), global.y());
}

// A program's own hint window class, as the hint page's window is one.
class RecordingHint : public THintWindow {
 public:
  using THintWindow::THintWindow;
  void SetHintText(const System::AnsiString& text) override {
    texts.push_back(text);
    THintWindow::SetHintText(text);
  }
  static inline std::vector<System::AnsiString> texts;
  static inline int paints = 0;

 protected:
  void Paint() override {
    ++paints;
    THintWindow::Paint();
  }
};

TEST(HintTest, HintsGoThroughTheInstalledWindowClass) {
  Application->ReleaseHintWindow();
  Application->HintWindowClass = [](TComponent* owner) { return new RecordingHint(owner); };
  TForm form(nullptr);
  auto* label = new TTntLabel(&form);
  label->SetParent(&form);
  label->SetHint(L"Study: M\u00fcller");
  auto* quiet = new TTntLabel(&form);
  quiet->SetParent(&form);
  quiet->SetHint(L"never shown");
  label->ShowHint = true;
  QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), QPoint(100, 100));
  QApplication::sendEvent(label->Widget(), &help);
  QHelpEvent helpQuiet(QEvent::ToolTip, QPoint(2, 2), QPoint(100, 100));
  QApplication::sendEvent(quiet->Widget(), &helpQuiet);  // ShowHint is off
  ASSERT_EQ(RecordingHint::texts.size(), 1u);
  EXPECT_EQ(RecordingHint::texts[0], "Study: M\xc3\xbcller");  // UTF-8, the 8-bit text here
  THintWindow* hint = Application->HintWindow();
  ASSERT_NE(dynamic_cast<RecordingHint*>(hint), nullptr);
  EXPECT_TRUE(hint->Widget()->isVisible());
  EXPECT_EQ(hint->Left(), 100);
  hint->Widget()->grab();
  EXPECT_EQ(RecordingHint::paints, 1);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(label->Widget(), &leave);
  EXPECT_FALSE(hint->Widget()->isVisible());
  Application->ReleaseHintWindow();
  Application->HintWindowClass = nullptr;
}

TEST(HintTest, AHintNearTheScreensEdgeStaysOnTheScreen) {
  Application->ReleaseHintWindow();
  TForm form(nullptr);
  auto* label = new TTntLabel(&form);
  label->SetParent(&form);
  label->SetHint(L"A hint long enough to run past the right edge of the screen");
  label->ShowHint = true;
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QPoint pointers[] = {{screen.right() - 5, 100}, {screen.right() - 5, screen.bottom() - 2}, {10, 100}};
  for (const QPoint& pointer : pointers) {
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), pointer);
    QApplication::sendEvent(label->Widget(), &help);
    THintWindow* hint = Application->HintWindow();
    ASSERT_NE(hint, nullptr);
    hint->Widget()->grab();  // painted: a hint window may size itself then
    const QRect at = hint->Widget()->geometry();
    EXPECT_TRUE(screen.contains(at)) << "pointer " << pointer.x() << "," << pointer.y() << ": hint at " << at.x() << ","
                                     << at.y() << " " << at.width() << "x" << at.height();
    EXPECT_FALSE(at.contains(pointer)) << "the hint covers the pointer";
    if (pointer.x() < 100) {
      EXPECT_EQ(at.left(), pointer.x());  // room enough: where it was put
    }
  }
  Application->ReleaseHintWindow();
}

TEST(LockWindowUpdateTest, OneLockAtATime) {
  TForm form(nullptr);
  auto* a = new TPanel(&form);
  auto* b = new TPanel(&form);
  EXPECT_TRUE(LockWindowUpdate(a));
  EXPECT_FALSE(a->Widget()->updatesEnabled());
  EXPECT_FALSE(LockWindowUpdate(b));
  EXPECT_TRUE(b->Widget()->updatesEnabled());
  EXPECT_TRUE(LockWindowUpdate(nullptr));
  EXPECT_TRUE(a->Widget()->updatesEnabled());
  EXPECT_TRUE(LockWindowUpdate(b));
  delete b;  // a locked window that goes away releases the lock
  EXPECT_TRUE(LockWindowUpdate(a));
  LockWindowUpdate(nullptr);
}

TEST(CursorPosTest, SetThenGetGivesThePoint) {
  const TPoint saved = GetCursorPos();
  const TPoint points[] = {{10, 20}, {300, 5}, {0, 0}};
  for (const TPoint& p : points) {
    SetCursorPos(p.x, p.y);
    const TPoint got = GetCursorPos();
    EXPECT_EQ(got.x, p.x);
    EXPECT_EQ(got.y, p.y);
  }
  SetCursorPos(saved.x, saved.y);
}

// Moves reach OnMouseMove without a button held too, with the held buttons in the shift state.
TEST(MouseMoveTest, ButtonsHeldJoinTheShiftState) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 100);
  std::vector<int> got;
  form.OnMouseMove = [&](TObject*, TShiftState shift, int x, int) { got.push_back(shift * 1000 + x); };
  EXPECT_TRUE(form.Widget()->hasMouseTracking());
  const struct {
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers keys;
    int shift;
  } cases[] = {{Qt::NoButton, Qt::NoModifier, 0},
               {Qt::LeftButton, Qt::NoModifier, ssLeft},
               {Qt::RightButton | Qt::MiddleButton, Qt::ShiftModifier, ssRight | ssMiddle | ssShift}};
  for (const auto& c : cases) {
    QMouseEvent move(QEvent::MouseMove, QPointF(7, 3), QPointF(7, 3), Qt::NoButton, c.buttons, c.keys);
    QApplication::sendEvent(form.Widget(), &move);
  }
  EXPECT_EQ(got, (std::vector<int>{7, ssLeft * 1000 + 7, (ssRight | ssMiddle | ssShift) * 1000 + 7}));
}

// Offscreen the picture is rendered from the widgets: a red panel on a shown form.
TEST(ScreenshotTest, SavesThePictureOfAControl) {
  TForm form(nullptr);
  form.SetBounds(10, 10, 120, 80);
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  panel->BevelOuter = bvNone;
  panel->SetColor(clRed);
  panel->SetBounds(0, 0, 60, 40);
  form.Show();
  QApplication::processEvents();
  const std::string path = (QDir::tempPath() + "/vistrel_shot_" + QString::number(QCoreApplication::applicationPid()) +
                            ".png").toStdString();
  // A link at the picture's name is replaced by the picture, never written through.
  const std::string user = path + ".user";
  { std::ofstream(user) << "the user's"; }
  QFile::remove(QString::fromStdString(path));
  ASSERT_TRUE(QFile::link(QString::fromStdString(user), QString::fromStdString(path)));
  ASSERT_TRUE(SaveScreenshot(panel, path));
  EXPECT_FALSE(QFileInfo(QString::fromStdString(path)).isSymLink());
  std::ifstream userFile(user);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(userFile), {}), "the user's");
  QFile::remove(QString::fromStdString(user));
  QImage picture(QString::fromStdString(path));
  QFile::remove(QString::fromStdString(path));
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.width(), 60);
  EXPECT_EQ(picture.height(), 40);
  EXPECT_EQ(picture.pixelColor(30, 20), QColor(255, 0, 0));
  EXPECT_FALSE(SaveScreenshot(nullptr, path));
}

TEST(StandardControlsTest, TextsChecksAndRadios) {
  TForm form(nullptr);
  auto* edit = new TTntEdit(&form);
  int changes = 0;
  edit->OnChange = [&](TObject*) { ++changes; };
  edit->SetText(L"Fran\u00e7ais \u4e2d");
  EXPECT_EQ(edit->Text(), L"Fran\u00e7ais \u4e2d");
  EXPECT_EQ(changes, 1);
  // Text stands left until aligned otherwise.
  EXPECT_EQ(edit->Alignment(), taLeftJustify);
  for (TAlignment a : {taRightJustify, taCenter, taLeftJustify}) {
    edit->SetAlignment(a);
    EXPECT_EQ(edit->Alignment(), a);
  }
  edit->SetAlignment(taRightJustify);
  EXPECT_TRUE(qobject_cast<QLineEdit*>(edit->Widget())->alignment() & Qt::AlignRight);
  auto* group = new TTntGroupBox(&form);
  group->SetParent(&form);
  auto* r1 = new TTntRadioButton(&form);
  auto* r2 = new TTntRadioButton(&form);
  auto* check = new TTntCheckBox(&form);
  for (TControl* c : std::initializer_list<TControl*>{r1, r2, check}) c->SetParent(group);
  int clicks = 0;
  check->OnClick = [&](TObject*) { ++clicks; };
  r1->SetChecked(true);
  r2->Click();
  EXPECT_FALSE(r1->Checked());
  EXPECT_TRUE(r2->Checked());
  check->SetChecked(true);
  check->SetChecked(true);
  EXPECT_EQ(clicks, 1);
  auto* combo = new TTntComboBox(&form);
  combo->AddItem(L"One");
  combo->AddItem(L"Two");
  combo->SetItemIndex(1);
  EXPECT_EQ(combo->Item(combo->ItemIndex()), L"Two");
}

}  // namespace

TEST(MemoTest, ScrollBarsFollowTheStyle) {
  TForm form(nullptr);
  TMemo memo(&form);
  memo.SetParent(&form);
  auto* edit = qobject_cast<QPlainTextEdit*>(memo.Widget());
  ASSERT_NE(edit, nullptr);
  const struct {
    TScrollStyle style;
    Qt::ScrollBarPolicy vertical, horizontal;
  } cases[] = {
      {ssNone, Qt::ScrollBarAlwaysOff, Qt::ScrollBarAlwaysOff},
      {ssVertical, Qt::ScrollBarAlwaysOn, Qt::ScrollBarAlwaysOff},
      {ssHorizontal, Qt::ScrollBarAlwaysOff, Qt::ScrollBarAlwaysOn},
      {ssBoth, Qt::ScrollBarAlwaysOn, Qt::ScrollBarAlwaysOn},
  };
  EXPECT_EQ(memo.ScrollBars(), ssNone);
  for (const auto& c : cases) {
    memo.SetScrollBars(c.style);
    EXPECT_EQ(memo.ScrollBars(), c.style);
    EXPECT_EQ(edit->verticalScrollBarPolicy(), c.vertical) << c.style;
    EXPECT_EQ(edit->horizontalScrollBarPolicy(), c.horizontal) << c.style;
  }
}

TEST(LabelTest, AnAutoSizedLabelFitsItsTextInANewFont) {
  const struct {
    bool autoSize;
    bool grows;
  } cases[] = {{true, true}, {false, false}};
  for (const auto& c : cases) {
    TForm form(nullptr);
    TLabel label(&form);
    label.SetParent(&form);
    label.AutoSize = c.autoSize;
    label.Font.Size = 8;
    label.FontChanged();
    label.SetCaption(L"Reading the file set");
    const int width = label.Width(), height = label.Height();
    label.Font.Size = 20;
    label.FontChanged();
    EXPECT_EQ(label.Width() > width, c.grows) << c.autoSize;
    EXPECT_EQ(label.Height() > height, c.grows) << c.autoSize;
    EXPECT_EQ(label.Caption(), L"Reading the file set");
  }
}
