// libFuzzer target: hostile bytes as the general-tools and advanced-tools ini files and as
// parameter definitions.
#include "tools/fuzz/FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  app::fuzz::ReadToolsInput(data, size);
  return 0;
}
