// The job document reader as the fuzz target drives it: any bytes in, a job or a one-line
// reason out, never a crash. Shared by the libFuzzer main and the seed-corpus regression test.
#pragma once

#include <cstddef>
#include <cstdint>

namespace snapsheaf::fuzz {

// Reads the bytes as a job document. True when they are a valid job.
bool ReadJobInput(const uint8_t* data, size_t size);

}  // namespace snapsheaf::fuzz
