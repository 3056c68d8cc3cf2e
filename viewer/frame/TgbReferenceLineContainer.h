// One delivery of reference-line planes: the image-plane records of the active stack window's
// engine, handed as tool code 14 of message 0x8864 from that window through the main window to
// every stack window, each of which sends them to its own engine. Both the stack windows and
// the main window use this one type; the records are carried as whole 384-byte blocks.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/windows/WindowTypes.h"
#include "protocol/EngineMessages.h"

namespace ORN_image {
using IMAGE_PLANE_DATA = engine_msg::ImagePlaneRecord;
}  // namespace ORN_image

class TgbReferenceLineContainer {
 public:
  // One all-zero record: the container a main window holds before any delivery.
  explicit TgbReferenceLineContainer(platform::WindowHandle engine);

  // Replaces the records by the whole records of the buffer (size / 384 of them); a trailing
  // part shorter than a record is left out, and a size below 384 leaves the container empty
  // without reading the buffer.
  void Assign(const void* buffer, uint32_t size);
  // Sends the records (none for an empty container: cbData 0) to another engine as one
  // WM_COPYDATA 0x801B; false, and nothing sent, for a null target or the producer's engine.
  bool SendTo(platform::WindowHandle target) const;

  platform::WindowHandle EngineWindow() const { return engine_; }
  const std::vector<ORN_image::IMAGE_PLANE_DATA>& Planes() const { return planes_; }

 private:
  platform::WindowHandle engine_;
  std::vector<ORN_image::IMAGE_PLANE_DATA> planes_;
};
