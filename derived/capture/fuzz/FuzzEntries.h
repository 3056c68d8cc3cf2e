// The screen-capture block reader as the fuzz target drives it: any bytes are a block, or a run
// of blocks, from the rendering engine. Shared by the libFuzzer main and the seed-corpus test.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ORN_image::fuzz {

// Reads the bytes as the writers do: one block as it is and reordered, and a run of blocks
// walked block by block. Answers the number of blocks of the run read; aborts when a read
// block claims more bytes than it was given or holds fewer pixels than its header says.
int ReadCaptureInput(const uint8_t* data, size_t size);

}  // namespace ORN_image::fuzz
