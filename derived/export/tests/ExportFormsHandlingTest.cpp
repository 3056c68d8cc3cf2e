// How the export forms answer the hand: their frameless windows move with the title bar, a
// blank typed into the picture path and a letter typed into the frame rate are dropped, and a
// film the engine could not write asks with Cancel as the default answer; the picture dialog's
// label twins of OK and Cancel stay hidden and disabled but answer as the buttons do and light
// up under the hand. And how they look: their design sizes, texts and colours, the white frame
// around a silver body, quality track bars without tick marks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QEnterEvent>
#include <QImage>
#include <QPixmap>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "derived/export/TFormExportAVI.h"
#include "derived/export/TFormExportBMP.h"
#include "gui/startup/tests/PagesRecord.h"
#include "platform/vcl/tests/MessageBoxAnswers.h"
#include "platform/windows/Messages.h"
#include "platform/vcl/tests/TrackBarMarks.h"

namespace {

void Type(TControl* control, Qt::Key key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(control->Widget(), &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(control->Widget(), &release);
}

// Presses the left button at the middle of `part` (a control on the title bar, or the bar
// itself), delivered to whatever widget of the bar is under that point, then moves with the
// button held by (20, 10).
void DragBy(TControl* bar, TControl* part) {
  QWidget* barWidget = bar->Widget();
  const QPoint middle = part->Widget()->mapTo(barWidget, part->Widget()->rect().center());
  QWidget* target = barWidget->childAt(middle);
  if (target == nullptr) target = barWidget;
  const QPointF start = target->mapFrom(barWidget, middle), end = start + QPointF(20, 10);
  QMouseEvent press(QEvent::MouseButtonPress, start, target->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QMouseEvent move(QEvent::MouseMove, end, target->mapToGlobal(end), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &move);
  QMouseEvent release(QEvent::MouseButtonRelease, end, target->mapToGlobal(end), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(target, &release);
}

TEST(ExportFormsHandling, EachTitleBarMovesItsWindowByTheCursorsMotion) {
  ORN_export::TFormExportBMP picture(nullptr, L"s");
  ORN_export::THintExportBMP pictureHint(nullptr);
  ORN_export::TFormExportAVI film(nullptr);
  ORN_export::TFormExportAVIHint filmHint(nullptr);
  const struct {
    const char* name;
    TForm* form;
    TControl *bar, *part;
  } cases[] = {
      {"picture: title bar", &picture, picture.pnlTitle, picture.pnlTitle},
      {"picture: title text", &picture, picture.pnlTitle, picture.stTitle},
      {"picture: title picture", &picture, picture.pnlTitle, picture.imgTitle},
      {"automatic picture: title text", &pictureHint, pictureHint.pnlTitle, pictureHint.stTitle},
      {"film: title bar", &film, film.pnlCaption, film.pnlCaption},
      {"film: title picture", &film, film.pnlCaption, film.Image1},
      {"film: title text", &film, film.pnlCaption, film.StaticText1},
      {"automatic film: title text", &filmHint, filmHint.pnlCaption, filmHint.StaticText1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.form->Show();  // centred on the screen first
    c.form->SetBounds(100, 80, c.form->Width(), c.form->Height());
    DragBy(c.bar, c.part);
    EXPECT_EQ(c.form->Left(), 120);
    EXPECT_EQ(c.form->Top(), 90);
    c.form->Hide();
  }
  // A move without the left button held moves nothing.
  film.Show();
  film.SetBounds(100, 80, film.Width(), film.Height());
  QWidget* w = film.pnlCaption->Widget();
  QMouseEvent hover(QEvent::MouseMove, QPointF(40, 10), w->mapToGlobal(QPointF(40, 10)), Qt::NoButton, Qt::NoButton,
                    Qt::NoModifier);
  QApplication::sendEvent(w, &hover);
  EXPECT_EQ(film.Left(), 100);
}

TEST(ExportFormsHandling, TypedCharactersTheFieldsRefuseAreDropped) {
  ORN_export::TFormExportBMP picture(nullptr, L"s");
  ORN_export::TFormExportAVI film(nullptr);
  picture.Show();
  film.Show();
  picture.edFilePath->SetText(L"/tmp/a");
  picture.edFilePath->Widget()->setFocus();
  Type(picture.edFilePath, Qt::Key_Space, " ");
  Type(picture.edFilePath, Qt::Key_B, "b");
  EXPECT_EQ(picture.edFilePath->Text(), L"/tmp/ab");  // the blank never arrived

  film.edFPS->SetText(L"2");
  film.edFPS->Widget()->setFocus();
  Type(film.edFPS, Qt::Key_A, "a");
  Type(film.edFPS, Qt::Key_Minus, "-");
  Type(film.edFPS, Qt::Key_0, "0");
  EXPECT_EQ(film.edFPS->Text(), L"20");
}

TEST(ExportFormsHandling, AFailedFilmAsksWithCancelAsTheDefault) {
  ORN_export::TFormExportAVI film(nullptr);
  film.edPath->SetText(QDir::tempPath().toStdWString() + L"/export-handling-" +
                       std::to_wstring(QCoreApplication::applicationPid()) + L".avi");
  int requests = 0;
  film.OnRequest = [&](const ORN_image::engine_msg::AviExportRequest&, platform::WindowHandle) { ++requests; };
  film.lblOk_Click();
  ASSERT_EQ(requests, 1);
  SetMessageBoxAnswers({IDCANCEL});
  platform::SendMessage(film.Handle(), ORN_image::engine_msg::kAviExport, 40, platform::LParam(-1));
  const std::vector<uint32_t> flags = TakeAnsweredMessageBoxFlags();
  ASSERT_EQ(flags.size(), 1u);
  EXPECT_EQ(flags[0] & 0xF, MB_RETRYCANCEL);
  EXPECT_TRUE(flags[0] & MB_DEFBUTTON2);
}

TEST(ExportFormsHandling, DesignTextsAndColours) {
  ORN_export::TFormExportAVI film(nullptr);
  ORN_export::TFormExportAVIHint filmHint(nullptr);
  EXPECT_EQ(film.Label6->Caption(), L"Path:");
  EXPECT_EQ(film.Label7->Caption(), L"Settings:");
  EXPECT_EQ(film.pnlOkCancel->Color(), clBlack);
  EXPECT_EQ(filmHint.pnlOkCancel->Color(), clGray);
  EXPECT_EQ(filmHint.Width(), 457);
  EXPECT_EQ(filmHint.Height(), 78);
  ORN_export::TFormExportBMP picture(nullptr, L"s");
  EXPECT_EQ(picture.lblPath->Caption(), L"path:");
  EXPECT_EQ(picture.Label1->Caption(), L"settings:");
  for (TSpeedButton* folder : {film.sbPath, picture.sbFilePath}) {
    EXPECT_FALSE(folder->Glyph()->Empty());
    EXPECT_EQ(folder->Caption(), L"");
    EXPECT_EQ(folder->Width(), 20);
  }
}

TEST(ExportFormsHandling, TheQualityTrackBarsDrawNoTickMarks) {
  ORN_export::TFormExportBMP picture(nullptr, L"s");
  ORN_export::TFormExportAVI film(nullptr);
  const struct {
    const char* name;
    TForm* form;
    TTrackBar* bar;
  } cases[] = {{"picture dialog", &picture, picture.trbJPGQuality}, {"film dialog", &film, film.trbQuality}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.form->Show();
    EXPECT_EQ(c.bar->TickStyle(), tsNone);
    EXPECT_EQ(c.bar->Position(), 100);  // the thumb at the right end, out of the half read
    EXPECT_TRUE(MarkedColumns(c.bar).empty());
    // The same bar with the VCL's default ticks shows them where they are read.
    c.bar->SetTickStyle(tsAuto);
    EXPECT_GT(MarkedColumns(c.bar).size(), 20u);
    c.form->Hide();
  }
}

// Mouse events on a control's widget, as the pointer and the buttons give them.
enum class Hand { Enter, Leave, PressLeft, ReleaseLeft, PressRight, ReleaseRight };
void Give(TControl* control, Hand hand) {
  QWidget* w = control->Widget();
  const QPointF at(3, 3);
  if (hand == Hand::Enter) {
    QEnterEvent enter(at, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &enter);
  } else if (hand == Hand::Leave) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w, &leave);
  } else {
    const bool press = hand == Hand::PressLeft || hand == Hand::PressRight;
    const bool left = hand == Hand::PressLeft || hand == Hand::ReleaseLeft;
    const Qt::MouseButton button = left ? Qt::LeftButton : Qt::RightButton;
    QMouseEvent e(press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, at, w->mapToGlobal(at), button,
                  press ? Qt::MouseButtons(button) : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
}

TEST(ExportFormsHandling, TheLabelTwinsOfOkAndCancelAreHiddenDisabledWithTheButtonsHandlers) {
  const std::wstring target = QDir::tempPath().toStdWString() + L"/export-twin-" +
                              std::to_wstring(QCoreApplication::applicationPid()) + L".jpg";
  // Each of OK, Cancel and their twins clicked on a dialog of its own.
  const struct {
    const char* name;
    std::function<TControl*(ORN_export::TFormExportBMP&)> pick;
    bool twin;
    std::wstring caption;
    int requests, modalResult;
  } cases[] = {
      {"OK", [](auto& f) { return f.lblButtonOk; }, false, L"Ok", 1, mrNone},
      {"OK twin", [](auto& f) { return f.lblButtonOk_; }, true, L"Ok", 1, mrNone},
      {"Cancel", [](auto& f) { return f.lblButtonCancel; }, false, L"Cancel", 0, mrCancel},
      {"Cancel twin", [](auto& f) { return f.lblButtonCancel_; }, true, L"Cancel", 0, mrCancel},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ORN_export::TFormExportBMP form(nullptr, L"s");
    TControl* control = c.pick(form);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->Parent(), form.Panel1);
    EXPECT_EQ(control->Caption(), c.caption);
    EXPECT_EQ(control->Visible(), !c.twin);
    EXPECT_EQ(control->Enabled(), !c.twin);
    if (c.twin) {
      EXPECT_NE(dynamic_cast<TTntLabel*>(control), nullptr);
      EXPECT_EQ(control->Font.Color, clSilver);
    }
    form.edFilePath->SetText(target);
    int requests = 0;
    form.OnRequestPicture = [&](platform::WindowHandle) { ++requests; };
    control->Click();
    EXPECT_EQ(requests, c.requests);
    EXPECT_EQ(form.Waiting(), c.requests > 0);
    EXPECT_EQ(form.ModalResult(), c.modalResult);
    form.OnRequestPicture = nullptr;
  }

  // The twins' text under the hand: white under the pointer, silver away from it, grey while
  // the left button is down on it, white again when it comes up unless the pointer had left.
  ORN_export::TFormExportBMP form(nullptr, L"s");
  form.Show();
  const struct {
    const char* name;
    std::vector<Hand> hands;
    TColor colour;
  } hovers[] = {
      {"enter", {Hand::Enter}, clWhite},
      {"enter, leave", {Hand::Enter, Hand::Leave}, clSilver},
      {"left down", {Hand::Enter, Hand::PressLeft}, clGray},
      {"left down and up", {Hand::Enter, Hand::PressLeft, Hand::ReleaseLeft}, clWhite},
      {"left down, leave, up", {Hand::Enter, Hand::PressLeft, Hand::Leave, Hand::ReleaseLeft}, clSilver},
      {"right down", {Hand::Enter, Hand::PressRight}, clWhite},
      {"right up after leaving", {Hand::Enter, Hand::Leave, Hand::PressRight, Hand::ReleaseRight}, clSilver},
  };
  for (TTntLabel* twin : {form.lblButtonOk_, form.lblButtonCancel_}) {
    // Shown and enabled, as a form that wants the labels instead of the buttons makes them.
    twin->SetVisible(true);
    twin->SetEnabled(true);
    for (const auto& h : hovers) {
      SCOPED_TRACE(std::string(twin == form.lblButtonOk_ ? "OK twin: " : "Cancel twin: ") + h.name);
      Give(twin, Hand::Leave);
      ASSERT_EQ(twin->Font.Color, clSilver);
      for (Hand hand : h.hands) Give(twin, hand);
      EXPECT_EQ(twin->Font.Color, h.colour);
    }
  }
}

// The parts of an export window that make its frame.
struct Framed {
  std::unique_ptr<TForm> form;
  TPanel *frame, *body, *title, *footer;
  std::function<void(const ORN_export::TExportLook&)> applyLook;
};

template <typename Form>
Framed Frame(Form* form, TPanel* frame, TPanel* body, TPanel* title, TPanel* footer) {
  return {std::unique_ptr<TForm>(form), frame, body, title, footer,
          [form](const ORN_export::TExportLook& look) { form->ApplyLook(look); }};
}

// Every control of `parent` lies inside it; the loose ones (not aligned) between the title
// bar's bottom and the footer's top.
void ExpectInside(TWinControl* parent, const TPanel* title, const TPanel* footer) {
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (!c->Visible()) continue;
    SCOPED_TRACE(c->Name().empty() ? std::to_string(i) : c->Name());
    EXPECT_GE(c->Left(), 0);
    EXPECT_GE(c->Top(), 0);
    EXPECT_LE(c->Left() + c->Width(), parent->Width());
    EXPECT_LE(c->Top() + c->Height(), parent->Height());
    if (title != nullptr && c->Align() == alNone) {
      EXPECT_GE(c->Top(), title->Top() + title->Height());
      EXPECT_LE(c->Top() + c->Height(), footer->Top());
    }
    if (auto* inner = dynamic_cast<TWinControl*>(c); inner && c != title && c != footer)
      ExpectInside(inner, nullptr, nullptr);
  }
}

TEST(ExportFormsHandling, EachWindowHasItsDesignSizeAndAFramedBody) {
  const TColor active = TColor(0x102030), desk = TColor(0x405060);
  app::test::PagesRecord record{{{L"GUI_COLORS", app::test::Page(L"GUI_COLORS",
                                                                   L"<cActive red=\"48\" green=\"32\" blue=\"16\"/>"
                                                                   L"<cDefault red=\"96\" green=\"80\" blue=\"64\"/>")}}};
  const app::TvsColors colors(&record);
  const struct {
    const char* name;
    std::function<Framed()> make;
    int width, height;                  // client size before scaling
    int scaledWidth, scaledHeight;      // at 1.5: the picture forms round, the film forms truncate
    int titleAtScale, footerAtScale;    // 21 and 27 at 1.5
    bool bodyBorder;
  } cases[] = {
      {"picture dialog",
       [] {
         auto* f = new ORN_export::TFormExportBMP(nullptr, L"s");
         return Frame(f, f->pnlBorder, f->pnlMain, f->pnlTitle, f->Panel1);
       },
       417, 405, 626, 608, 32, 41, true},
      {"automatic picture",
       [] {
         auto* f = new ORN_export::THintExportBMP(nullptr);
         return Frame(f, f->pnlBorder, f->pnlMain, f->pnlTitle, f->Panel1);
       },
       406, 79, 609, 119, 32, 41, true},
      {"film dialog",
       [] {
         auto* f = new ORN_export::TFormExportAVI(nullptr);
         return Frame(f, f->pnlMain_, f->pnlDesk, f->pnlCaption, f->pnlOkCancel);
       },
       412, 265, 618, 397, 31, 40, false},
      {"automatic film",
       [] {
         auto* f = new ORN_export::TFormExportAVIHint(nullptr);
         return Frame(f, f->pnlMain_, f->pnlDesk, f->pnlCaption, f->pnlOkCancel);
       },
       457, 78, 685, 117, 31, 40, false},
  };
  for (const auto& c : cases) {
    for (const double scale : {1.0, 1.5}) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(scale));
      Framed w = c.make();
      const bool scaled = scale != 1.0;
      // The design colours at 1.0, the colour set's at 1.5.
      w.applyLook(ORN_export::TExportLook{nullptr, scaled ? &colors : nullptr, nullptr, scale});
      const int width = scaled ? c.scaledWidth : c.width, height = scaled ? c.scaledHeight : c.height;
      EXPECT_EQ(w.form->Width(), width);
      EXPECT_EQ(w.form->Height(), height);
      EXPECT_EQ(w.frame->Parent(), w.form.get());
      EXPECT_EQ(w.frame->Width(), width);
      EXPECT_EQ(w.frame->Height(), height);
      EXPECT_EQ(w.frame->BorderStyle, bsSingle);
      EXPECT_EQ(w.frame->Color(), scaled ? active : clWhite);
      EXPECT_EQ(w.body->Parent(), w.frame);
      EXPECT_EQ(w.body->Left(), 4);
      EXPECT_EQ(w.body->Top(), 4);
      EXPECT_EQ(w.body->Width(), width - 8);
      EXPECT_EQ(w.body->Height(), height - 8);
      EXPECT_EQ(w.body->BorderStyle, c.bodyBorder ? bsSingle : bsNone);
      EXPECT_EQ(w.body->Color(), scaled ? desk : clSilver);
      EXPECT_EQ(w.title->Parent(), w.body);
      EXPECT_EQ(w.title->Top(), 0);
      EXPECT_EQ(w.title->Height(), scaled ? c.titleAtScale : 21);
      EXPECT_EQ(w.footer->Parent(), w.body);
      EXPECT_EQ(w.footer->Height(), scaled ? c.footerAtScale : 27);
      EXPECT_EQ(w.footer->Top() + w.footer->Height(), w.body->Height());
      ExpectInside(w.body, w.title, w.footer);
    }
  }
}

}  // namespace

namespace {

// Runs `act` on the next modal window once it shows (polled from a timer, up to 20 s).
void OnNextModal(std::function<void(QWidget*)> act) {
  auto* timer = new QTimer;
  auto started = std::make_shared<QElapsedTimer>();
  started->start();
  QObject::connect(timer, &QTimer::timeout, [timer, started, act] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr && started->elapsed() < 20000) return;
    timer->stop();
    timer->deleteLater();
    if (modal != nullptr) act(modal);
  });
  timer->start(20);
}

std::wstring Wide(const QString& text) { return text.toStdWString(); }

}  // namespace

// A picture that cannot be written: the box names the target file, and only it.
TEST(ExportFormsHandling, TheSavingErrorBoxNamesTheTargetFile) {
  const QString folder = QDir::tempPath() + "/export-box-" + QString::number(QCoreApplication::applicationPid());
  ORN_export::TFormExportBMP form(nullptr, L"s");
  form.Setup(folder.toStdWString(), L"bad");
  std::vector<uint8_t> bytes(100, 0x80);  // not the byte count of a 64 x 64 picture
  form.OnRequestPicture = [&](platform::WindowHandle to) {
    platform::CopyDataStruct cds{0x8009, uint32_t(bytes.size()), bytes.data()};
    platform::SendMessage(to, platform::kWmCopyData, platform::WParam(64 | (64 << 16)), platform::LParam(&cds));
  };
  std::wstring text, caption;
  OnNextModal([&](QWidget* box) {
    if (auto* message = qobject_cast<QMessageBox*>(box)) {
      text = Wide(message->text());
      caption = Wide(message->windowTitle());
    }
    box->close();
  });
  form.lblButtonOk_Click();
  EXPECT_EQ(caption, L"Error saving file: ");
  EXPECT_EQ(text, folder.toStdWString() + L"/bad.jpg");
  QDir(folder).removeRecursively();
}

// A file chosen with the path button becomes the target: back from the series scope the path
// ends in its name, not in the proposed one.
TEST(ExportFormsHandling, AChosenFileBecomesTheTarget) {
  const QString folder = QDir::tempPath() + "/export-chosen-" + QString::number(QCoreApplication::applicationPid());
  QDir().mkpath(folder);
  ORN_export::TFormExportBMP form(nullptr, L"s");
  form.Setup(folder.toStdWString(), L"proposed");
  OnNextModal([&](QWidget* modal) {
    if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
      // Typed into the name field: selectFile leaves the field alone while it has the focus,
      // which the shown dialog may or may not have been given yet.
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(name, nullptr);
      name->setText(folder + "/picked.png");
      QMetaObject::invokeMethod(dialog, "accept");
    } else {
      modal->close();
    }
  });
  form.sbFilePath->Click();
  EXPECT_EQ(form.edFilePath->Text(), folder.toStdWString() + L"/picked.png");
  EXPECT_TRUE(form.IsJpeg()) << "another extension leaves the format";
  form.rbSeriesImages->SetEnabled(true);
  form.rbSeriesImages->SetChecked(true);
  EXPECT_EQ(form.edFilePath->Text(), folder.toStdWString());
  form.rbSingleImage->SetChecked(true);
  EXPECT_EQ(form.edFilePath->Text(), folder.toStdWString() + L"/picked.png");
  QDir(folder).removeRecursively();
}

// The path button's proposals: with an empty path field the save dialog offers "image.jpg" in
// the initial folder (the pictures folder); in series scope the folder dialog starts at the
// nearest folder of the field's path that exists, and closing it changes nothing.
TEST(ExportFormsHandling, ThePathButtonProposesFromTheNearestFolderThatExists) {
  const QString root = QDir::tempPath() + "/export-proposal-" + QString::number(QCoreApplication::applicationPid());
  QDir().mkpath(root + "/home/Pictures");
  QDir().mkpath(root + "/kept");
  const char* oldHome = std::getenv("HOME");
  const std::string keptHome = oldHome ? oldHome : "";
  ::setenv("HOME", (root + "/home").toStdString().c_str(), 1);
  {
    ORN_export::TFormExportBMP form(nullptr, L"s");
    form.edFilePath->SetText(L"");
    QString directory, name;
    OnNextModal([&](QWidget* modal) {
      if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        directory = dialog->directory().absolutePath();
        if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) name = edit->text();
      }
      modal->close();
    });
    form.sbFilePath->Click();
    EXPECT_EQ(directory, root + "/home/Pictures");
    EXPECT_EQ(name, "image.jpg");
    EXPECT_EQ(form.edFilePath->Text(), L"");

    form.rbSeriesImages->SetEnabled(true);
    form.rbSeriesImages->SetChecked(true);
    const std::wstring typed = (root + "/kept/missing/deeper ").toStdWString();
    form.edFilePath->SetText(typed);
    directory.clear();
    OnNextModal([&](QWidget* modal) {
      if (auto* dialog = qobject_cast<QFileDialog*>(modal)) directory = dialog->directory().absolutePath();
      modal->close();
    });
    form.sbFilePath->Click();
    EXPECT_EQ(directory, root + "/kept");
    EXPECT_EQ(form.edFilePath->Text(), typed);
  }
  if (oldHome) ::setenv("HOME", keptHome.c_str(), 1);
  else ::unsetenv("HOME");
  QDir(root).removeRecursively();
}
