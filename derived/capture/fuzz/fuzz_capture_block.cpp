// libFuzzer target: hostile bytes as a screen-capture block (or a run of them) of the engine.
#include "derived/capture/fuzz/FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ORN_image::fuzz::ReadCaptureInput(data, size);
  return 0;
}
