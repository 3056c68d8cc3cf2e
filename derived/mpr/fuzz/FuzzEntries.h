// The readers of the secondary MPR data as the fuzz target drives them: any bytes are an MPR
// data file (read from a stream that can tell its size, as a file is, and from one that
// cannot, as a pipe is) and a projection record of the engine. Shared by the libFuzzer main
// and the seed-corpus test.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ORN_vistrel::fuzz {

// Reads the bytes all three ways; bit 0 of the answer is set when the data file read, bit 1
// when the projection record read. Aborts when the two data-file reads disagree, or when what
// was read, written again, is not the bytes it was read from.
int ReadMprInput(const uint8_t* data, size_t size);

}  // namespace ORN_vistrel::fuzz
