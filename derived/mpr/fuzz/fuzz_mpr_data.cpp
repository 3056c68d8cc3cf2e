// libFuzzer target: hostile bytes as a secondary MPR data file and as a projection record.
#include "derived/mpr/fuzz/FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ORN_vistrel::fuzz::ReadMprInput(data, size);
  return 0;
}
