// The printer: pages of pictures and texts through Qt's print support, to a PDF file or to a
// printer of the system (CUPS). Library `platform_print`.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class PagePrinter {
 public:
  // Prints into a PDF file when pdfPath is not empty, else to the named printer (the default
  // printer when the name is empty), `copies` times. Null with `error` set when neither can be
  // opened. A PDF is written into a temporary of this process beside the path and takes the
  // path's name only when End finds it whole.
  static std::unique_ptr<PagePrinter> Open(const std::string& pdfPath, const std::string& printerName,
                                           bool landscape, std::string& error, int copies = 1,
                                           bool collate = false);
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

 private:
  struct Impl;
  explicit PagePrinter(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
