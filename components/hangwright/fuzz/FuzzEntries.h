// The protocol-file reader as the fuzz target drives it: any bytes are a protocol file; they
// are refused with a one-line reason or read into protocols that hold everything the engine
// relies on without checking again. Shared by the libFuzzer main and the seed-corpus test.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hangwright::fuzz {

// True when the bytes read as a protocol file. Aborts when a refusal has no proper reason or
// a protocol read breaks a rule the reader promises.
bool ReadProtocolInput(const uint8_t* data, size_t size);

}  // namespace hangwright::fuzz
