// libFuzzer target: hostile bytes into the print-job reader and the page placement of its
// images; crashes, hangs and broken placements count as findings.
#include "print/fuzz/PrintFuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  print_fuzz::ReadPrintJobInput(data, size);
  return 0;
}
