// What the print requests and receive loops need of the stack window whose engine renders the
// images: the engine's window, the marked images, the information-overlay button, the
// secondary-capture callback and the cell position of each image. The stack window (or a test)
// implements it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/windows/WindowTypes.h"

namespace vistrel::print {

class iPRINT_WINDOW {
 public:
  virtual platform::WindowHandle EngineWindow() const = 0;
  virtual int32_t MarkedImageCount() const = 0;
  // The information-overlay button is visible, enabled and down.
  virtual bool InfoShown() const = 0;
  // Writes a secondary-capture file of the picture at the path; false when it was not written
  // or the window has no secondary-capture callback.
  virtual bool SecondaryCapture(const uint8_t* picture, int64_t count, const std::string& outputPath) = 0;
  // The window's cell for the image with this index of the print set: its row and column within
  // the page, and the limit below which an image index carries it (the client area's number of
  // cells; 1 for a maximized cell). False when the window has no cell positions (range images,
  // for instance).
  virtual bool GetCellPosition(int32_t image, int32_t& limit, int32_t& row, int32_t& column) = 0;
  // The window's image matrix while its matrix tool is shown and down (and no image of it is
  // enlarged), else 1 x 1.
  virtual void GetImageMatrix(int32_t& columns, int32_t& rows) const {
    columns = 1;
    rows = 1;
  }
  virtual ~iPRINT_WINDOW() = default;
};

}  // namespace vistrel::print
