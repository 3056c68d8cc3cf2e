/*
 * Asks for a printer, copies and collation in a modal Qt dialog and stores the answer in the
 * TPrintDialog's fields. Printing to PDF is one more entry in the printer list; its file name goes
 * into PrinterName behind platform::kPdfPrinterPrefix. The fields are written only after OK, so
 * cancelling leaves them as they were.
 */
#include "platform/printing/PrintDialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/printing/Printing.h"

// One hook shared by all dialogs, returned by reference so a test can assign it. It stays set
// until assigned again; while empty, the real dialog is shown.
std::function<bool(TPrintDialog& dialog)>& TPrintDialog::TestAnswer() {
  static std::function<bool(TPrintDialog&)> answer;
  return answer;
}

bool TPrintDialog::Execute() {
  if (TestAnswer()) return TestAnswer()(*this);
  // Lives on the stack and owns the widgets below as their parent, so their values must be read
  // before Execute returns.
  QDialog dialog;
  dialog.setWindowTitle("Print");
  dialog.setObjectName("dlgPrint");
  auto* printers = new QComboBox(&dialog);
  printers->setObjectName("cbPrinter");
  for (const std::string& name : platform::PrinterNames()) printers->addItem(QString::fromStdString(name));
  const QString pdf = "PDF file";
  printers->addItem(pdf);
  auto* path = new QLineEdit(QString::fromLocal8Bit(PdfFileName.c_str()), &dialog);
  path->setObjectName("edPdfFile");
  path->setMinimumWidth(320);
  auto* copies = new QSpinBox(&dialog);
  copies->setRange(1, 999);
  // Out-of-range values are pulled in: 0 shows as 1, and the spin box cuts 1500 to 999.
  copies->setValue(std::max(1, Copies));
  auto* collate = new QCheckBox("Collate", &dialog);
  collate->setChecked(Collate);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  // A PDF needs its file: OK waits for a name, and the line under the field says so.
  auto* needsName = new QLabel("Enter the PDF file's name to print into it.", &dialog);
  needsName->setObjectName("lblPdfFileNeeded");
  // The note lies in a row of its own height that stays when the note hides, so OK does not
  // move up under a click aimed at it (the form drops the row of a hidden field).
  auto* noteRow = new QWidget(&dialog);
  auto* noteLayout = new QVBoxLayout(noteRow);
  noteLayout->setContentsMargins(0, 0, 0, 0);
  noteLayout->addWidget(needsName);
  noteRow->setFixedHeight(needsName->sizeHint().height());
  auto* form = new QFormLayout(&dialog);
  form->addRow("Printer:", printers);
  form->addRow("PDF file:", path);
  form->addRow("", noteRow);
  form->addRow("Copies:", copies);
  form->addRow("", collate);
  form->addRow(buttons);
  auto follow = [&] {
    const bool toPdf = printers->currentText() == pdf;
    const bool unnamed = toPdf && path->text().trimmed().isEmpty();
    path->setEnabled(toPdf);
    needsName->setVisible(unnamed);
    buttons->button(QDialogButtonBox::Ok)->setEnabled(!unnamed);
  };
  QObject::connect(printers, &QComboBox::currentTextChanged, &dialog, follow);
  QObject::connect(path, &QLineEdit::textChanged, &dialog, follow);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // The signals fire only on changes, so the starting state is set by hand: without printers the
  // PDF entry is current, and an empty name must disable OK at once.
  follow();
  if (dialog.exec() != QDialog::Accepted) return false;
  if (printers->currentText() == pdf) {
    // Repeats the rule for OK in case the dialog is accepted another way; no field has changed
    // yet.
    if (path->text().trimmed().isEmpty()) return false;
    PrinterName = platform::kPdfPrinterPrefix + path->text().trimmed().toLocal8Bit().toStdString();
    // The bare name is kept too, to fill the field next time.
    PdfFileName = path->text().trimmed().toLocal8Bit().toStdString();
  } else {
    PrinterName = printers->currentText().toLocal8Bit().toStdString();
  }
  Copies = copies->value();
  Collate = collate->isChecked();
  return true;
}
