// The print dialog: the system's printers and "PDF file" with the file's path, copies and
// collation. After Execute returned true, PrinterName is the chosen printer, or
// kPdfPrinterPrefix followed by the path for a PDF file.
#pragma once

#include <functional>
#include <string>

#include "platform/vcl/Classes.h"

class TPrintDialog : public TComponent {
 public:
  using TComponent::TComponent;
  int Copies = 1;
  bool Collate = false;
  std::string PrinterName;
  // The path proposed for a PDF file.
  std::string PdfFileName;
  bool Execute();
  // Tests answer the dialog without showing it; null shows it.
  static std::function<bool(TPrintDialog& dialog)>& TestAnswer();
};
