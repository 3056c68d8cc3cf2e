// libFuzzer target: hostile bytes into the reader of a presentation state's corner notes;
// crashes, hangs and notes beyond the limit count as findings.
#include "print/fuzz/PrintFuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  print_fuzz::ReadPresentationStateInput(data, size);
  return 0;
}
