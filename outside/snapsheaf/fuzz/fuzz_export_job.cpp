// libFuzzer target: hostile bytes as the export job document; only crashes and hangs count as
// findings.
#include "outside/snapsheaf/fuzz/FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  snapsheaf::fuzz::ReadJobInput(data, size);
  return 0;
}
