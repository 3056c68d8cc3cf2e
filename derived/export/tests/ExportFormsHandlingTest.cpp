// How the export forms answer the hand: their frameless windows move with the title bar, a
// blank typed into the picture path and a letter typed into the frame rate are dropped, and a
// film the engine could not write asks with Cancel as the default answer.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "derived/export/TFormExportAVI.h"
#include "derived/export/TFormExportBMP.h"
#include "platform/windows/Messages.h"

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

}  // namespace
