// The readers of the print path's hostile files as the fuzz targets drive them: any bytes in,
// a refusal or a result within the readers' limits out, never a crash. Shared by the libFuzzer
// mains and the seed-corpus regression test.
#pragma once

#include <cstddef>
#include <cstdint>

namespace print_fuzz {

// A print-job file: read, and when it is a job, its images placed on pages; every image must
// get exactly one cell inside the matrix. True when the bytes are a print job.
bool ReadPrintJobInput(const uint8_t* data, size_t size);

// A presentation-state file: the corner notes of its first layout, at most the limit a corner.
// True when any note was found.
bool ReadPresentationStateInput(const uint8_t* data, size_t size);

}  // namespace print_fuzz
