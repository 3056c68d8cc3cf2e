// Baseline JPEG files encoded straight from rows of pixels where they lie (libjpeg-turbo), the
// encoder of TJPEGImage as well.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// The pixel order of rows handed to EncodeJpeg: R, G, B; B, G, R; or B, G, R and an unused
// fourth byte (0xAARRGGBB pixels as they lie in memory).
enum class TJpegRows { Rgb, Bgr, Bgrx };

// A baseline JPEG (quality 1 to 100; with `grayscale` one component, the luminance
// (299 R + 587 G + 114 B) / 1000 rounded) of `height` rows of `width` pixels, row y read from
// row(y), top row first, straight from where the rows lie. Its bytes go into `out`, whose
// storage is reused; false when the encoder fails.
bool EncodeJpeg(const std::function<const uint8_t*(int y)>& row, int width, int height, TJpegRows order, int quality,
                bool grayscale, std::vector<uint8_t>& out);
