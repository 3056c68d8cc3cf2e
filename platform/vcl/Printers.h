// The printer: pages of pictures and texts through Qt's print support, to a PDF file or to a
// printer of the system (CUPS). Library `platform_print`.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class PagePrinter {
 public:
  // Prints into a PDF file when pdfPath is not empty, else to the named printer (the default
  // printer when the name is empty), `copies` times. Null with `error` set when neither can be
  // opened. A PDF is written into an unnamed temporary in the path's folder and takes the
  // path's name only when End finds it whole (platform/files/SafeFileWrite.h).
  static std::unique_ptr<PagePrinter> Open(const std::string& pdfPath, const std::string& printerName,
                                           bool landscape, std::string& error, int copies = 1,
                                           bool collate = false);
  // Prints into a new PDF file that replaces nothing: End gives the finished document the first
  // of the names nameOf(1), nameOf(2), ... nameOf(tries) (paths in one folder) at which nothing
  // stands, not even a dangling link; PdfPath tells which, and NoFreeName whether all were taken.
  static std::unique_ptr<PagePrinter> OpenNewPdf(std::function<std::string(int)> nameOf, int tries, bool landscape,
                                                 std::string& error);
  ~PagePrinter();
  PagePrinter(const PagePrinter&) = delete;
  PagePrinter& operator=(const PagePrinter&) = delete;

  // The printable area of a page in device pixels, and the device's resolution (dots per inch).
  int PageWidth() const;
  int PageHeight() const;
  int Resolution() const;
  // Ends the current page and starts the next.
  bool NewPage();
  // A picture of width x height pixels, 0xAARRGGBB, top row first, drawn into the rectangle
  // (device pixels) scaled smoothly, or sample by sample when `smooth` is false.
  void DrawPicture(int x, int y, int w, int h, const uint32_t* pixels, int width, int height, bool smooth = true);
  // A text in black with its top-left corner at the point; the height in device pixels.
  void DrawText(int x, int y, int height, const std::string& utf8);
  // Ends the document; false, with the reason in `error` when given, when it could not be
  // written whole: the painter's end, the printer's state, and for a PDF file every write, the
  // flush of its data to the disk, its close and its rename over the path (which replaces a
  // symbolic link there, never writes through it). A PDF that failed is removed, and a file
  // that was at the path stays as it was.
  bool End(std::string* error = nullptr);
  // Ends the document as End does, except that a PDF file is not published: nothing of it is
  // left, and a file at its name stays as it was.
  void Abandon();
  // The PDF file's path once End wrote it; empty before, for a printer, or when it failed.
  const std::string& PdfPath() const;
  bool NoFreeName() const;

 private:
  struct Impl;
  explicit PagePrinter(std::unique_ptr<Impl> impl);
  static std::unique_ptr<PagePrinter> Make(const std::string& pdfPath, const std::string& printerName, bool landscape,
                                           std::string& error, int copies, bool collate,
                                           std::function<std::string(int)> nameOf, int tries);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
