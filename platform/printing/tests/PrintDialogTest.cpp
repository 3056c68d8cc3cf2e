// The print dialog as a user meets it (offscreen): "PDF file" with an empty field keeps OK off
// and says why; a typed name lets OK print into that file, and OK stays where it was.
#include "platform/printing/PrintDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "platform/printing/Printing.h"

namespace {

QDialog* OpenPrintDialog() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "dlgPrint" && w->isVisible()) return qobject_cast<QDialog*>(w);
  return nullptr;
}

// Runs `steps` on the shown dialog once the dialog's event loop runs.
bool ExecuteWith(TPrintDialog& print, const std::function<void(QDialog&)>& steps) {
  std::function<void()> look;
  look = [&] {
    if (QDialog* dialog = OpenPrintDialog()) {
      steps(*dialog);
      // A dialog the steps left open is closed, so a refused OK never holds the test.
      QTimer::singleShot(0, dialog, [dialog] {
        if (dialog->isVisible()) dialog->reject();
      });
      return;
    }
    QTimer::singleShot(10, look);  // the dialog shows when its event loop runs
  };
  QTimer::singleShot(0, look);
  return print.Execute();
}

TEST(PrintDialog, APdfFileWithoutANameCannotBeConfirmed) {
  TPrintDialog print(nullptr);
  bool okWhileEmpty = true, noteShown = false, okWhenNamed = false;
  const bool printed = ExecuteWith(print, [&](QDialog& dialog) {
    auto* printers = dialog.findChild<QComboBox*>("cbPrinter");
    auto* path = dialog.findChild<QLineEdit*>("edPdfFile");
    auto* note = dialog.findChild<QLabel*>("lblPdfFileNeeded");
    QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    printers->setCurrentText("PDF file");
    okWhileEmpty = ok->isEnabled();
    noteShown = note != nullptr && note->isVisible();
    ok->click();  // refused: nothing happens
    path->setText("  ");
    okWhileEmpty = okWhileEmpty || ok->isEnabled();
    path->setText("/tmp/printed.pdf");
    okWhenNamed = ok->isEnabled();
    noteShown = noteShown && !note->isVisible();
    ok->click();
  });
  EXPECT_FALSE(okWhileEmpty);
  EXPECT_TRUE(noteShown);
  EXPECT_TRUE(okWhenNamed);
  EXPECT_TRUE(printed);
  EXPECT_EQ(print.PrinterName, std::string(platform::kPdfPrinterPrefix) + "/tmp/printed.pdf");
}

// Typing the name hides the note; OK stays where it was, so the click aimed at it lands on it.
TEST(PrintDialog, OkKeepsItsPlaceWhenTheNoteGoes) {
  TPrintDialog print(nullptr);
  QRect before, after;
  bool clickedOk = false;
  const bool printed = ExecuteWith(print, [&](QDialog& dialog) {
    auto* printers = dialog.findChild<QComboBox*>("cbPrinter");
    auto* path = dialog.findChild<QLineEdit*>("edPdfFile");
    QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    printers->setCurrentText("PDF file");
    QApplication::processEvents();
    before = QRect(ok->mapTo(&dialog, QPoint(0, 0)), ok->size());
    path->setText("/tmp/printed.pdf");
    QApplication::processEvents();
    after = QRect(ok->mapTo(&dialog, QPoint(0, 0)), ok->size());
    // A click where OK was before the note went.
    QWidget* target = dialog.childAt(before.center());
    clickedOk = target == ok;
    if (clickedOk) ok->click();
  });
  EXPECT_EQ(after, before);
  EXPECT_TRUE(clickedOk);
  EXPECT_TRUE(printed);
}

}  // namespace
