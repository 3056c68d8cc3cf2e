// libFuzzer harness of the overlay-text reader: any bytes are loaded; when a load succeeds its
// size must fit the bytes and every text must be reachable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "print/overlay/ScreenInfoHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ORN_image::TanScreenInfoHandler handler;
  if (handler.Load(data, size)) {
    if (handler.LoadedSize() > size) std::abort();
    for (const auto& layout : handler.GetScreenInfos())
      for (const auto& set : layout)
        for (const auto& text : set) (void)text.size();
    (void)handler.Size();
  }
  return 0;
}
