/*
 * Holds the records of one delivery as a copy: Assign fills it from a raw byte buffer, which may
 * then go, and SendTo hands the whole block to one engine at a time.
 */
#include "viewer/frame/TgbReferenceLineContainer.h"

#include <cstring>

#include "platform/windows/Messages.h"

TgbReferenceLineContainer::TgbReferenceLineContainer(platform::WindowHandle engine)
    : engine_(engine), planes_(1, ORN_image::IMAGE_PLANE_DATA{}) {}

void TgbReferenceLineContainer::Assign(const void* buffer, uint32_t size) {
  planes_.clear();
  // Integer division drops a partial record: 800 bytes give 2 records and leave the last 32 bytes
  // uncopied.
  const uint32_t count = buffer != nullptr ? size / sizeof(ORN_image::IMAGE_PLANE_DATA) : 0;
  planes_.resize(count);
  if (count != 0) std::memcpy(planes_.data(), buffer, count * sizeof(ORN_image::IMAGE_PLANE_DATA));
}

bool TgbReferenceLineContainer::SendTo(platform::WindowHandle target) const {
  if (target == 0 || target == engine_) return false;
  platform::CopyDataStruct record{ORN_image::engine_msg::kImagePlane,
                                  uint32_t(planes_.size() * sizeof(ORN_image::IMAGE_PLANE_DATA)),
                                  planes_.empty() ? nullptr : planes_.data()};
  platform::SendMessage(target, platform::kWmCopyData, 0, reinterpret_cast<platform::LParam>(&record));
  return true;
}
