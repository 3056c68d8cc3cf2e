// Printing a picture through the system's print service (CUPS) or into a PDF file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A printer name that starts with this text names a PDF file (the rest of the name is its
// path) instead of a printer of the system.
inline constexpr const char* kPdfPrinterPrefix = "PDF file:";

// The names of the system's printers, the default one first; empty when there are none.
std::vector<std::string> PrinterNames();

// Prints a picture of 0xAARRGGBB pixels (rows top-down), scaled to fit the page with its
// proportions kept and centred, below the `header` lines (whose picture it is) at the page's top.
// False with a Win32 error code when the printer is unknown, the picture is empty or the page
// cannot be drawn.
bool PrintPicture(const std::string& printer, int copies, bool collate, const uint32_t* pixels, int width,
                  int height, const std::vector<std::string>& header = {});

}  // namespace platform
