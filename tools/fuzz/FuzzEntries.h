// The readers of the tools lists as the fuzz target drives them: any bytes are the general-tools
// ini and the advanced-tools ini (written to a scratch file, since the readers take a path),
// and their lines are also given straight to the parameter grammar. Shared by the libFuzzer
// main and the seed-corpus test.
#pragma once

#include <cstddef>
#include <cstdint>

namespace app::fuzz {

// The number of general tools read. Every tool read is also turned into the argument list it
// would be started with.
int ReadToolsInput(const uint8_t* data, size_t size);

}  // namespace app::fuzz
