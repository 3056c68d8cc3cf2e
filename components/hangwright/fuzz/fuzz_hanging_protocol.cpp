// libFuzzer target: hostile bytes as the protocol file HangingProtocol.xml.
#include "components/hangwright/fuzz/FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  hangwright::fuzz::ReadProtocolInput(data, size);
  return 0;
}
