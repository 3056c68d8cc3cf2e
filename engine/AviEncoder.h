// The Motion-JPEG AVI encoder, a module of its own beside the engine ("PixtraneAvi.so"): the
// ffmpeg libraries it needs are many, so the engine loads them only when a film is written
// instead of at every start. A C interface, resolved by name; every call that fails writes a
// one-line reason into `error` (at most size - 1 bytes and a NUL).
#pragma once

#include <cstdint>

extern "C" {

struct AviEncoder;

// Begins a film of width x height frames at fps with a fixed quantiser (1 finest .. 31) in the
// file `path`, named `name` in messages; null when it cannot be begun.
using AviEncoderOpenFn = AviEncoder* (*)(const char* path, const char* name, int width, int height, int fps, int quantiser,
                                          char* error, uint32_t size);
// One frame of 0xAARRGGBB pixels, rows top-down; 0 when it failed.
using AviEncoderAddFn = int (*)(AviEncoder* encoder, const uint32_t* pixels, char* error, uint32_t size);
// Flushes the encoder, writes the index and closes the file; 0 when it failed.
using AviEncoderFinishFn = int (*)(AviEncoder* encoder, char* error, uint32_t size);
// Frees the encoder (closing a file left open).
using AviEncoderCloseFn = void (*)(AviEncoder* encoder);

}  // extern "C"
