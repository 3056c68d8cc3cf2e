/*
 * Brings grey samples into a plain right-aligned form and maps them through a table or a linear
 * rescale, or expands palette indices into three colour planes. The table and the rescale share
 * their first steps: copy the source into the destination, normalise the stored bits there, then
 * replace padding when that is switched on. This order matters, because padding is compared with
 * normalised samples and must be gone before the mapping changes the values. The bit description
 * of the caller is updated along the way. The palette path skips these steps and reads its source
 * directly.
 */
#include "codecs/TgbCompressConverter.h"

#include <cmath>
#include <cstring>

#include "codecs/TgbPaddingChecker.h"

namespace {

// Copying the bytes allows an odd address, which a cast to a 16-bit pointer would not. Samples are
// in the byte order of the machine.
inline uint16_t Load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline void Store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

// The source brought into the destination, where every later step works in place.
void Prepare(const uint8_t* source, size_t length, uint8_t* destination) {
  if (source != destination) std::memmove(destination, source, length);
}

// Drops the fraction toward zero, so -2.7 gives -2 where a floor would give -3.
int64_t Trunc(double v) { return static_cast<int64_t>(std::trunc(v)); }

}  // namespace

void TgbCompressConverter::NormaliseStoredBits(int32_t bitsAllocated, int32_t* bitsStored, int32_t* highBit,
                                               int32_t pixelRepresentation, uint8_t* data, size_t length) {
  const bool wide = bitsAllocated > 8;
  const size_t count = wide ? length / 2 : length;
  // The number of unused bits below the sample. With 12 bits stored and high bit 15 it is 4, and
  // after the shift the high bit becomes 11.
  const int32_t shift = *highBit + 1 - *bitsStored;
  if (shift > 0 && shift < 16) {
    for (size_t i = 0; i < count; ++i) {
      if (wide) Store16(data + 2 * i, uint16_t(Load16(data + 2 * i) >> shift));
      else data[i] = uint8_t(data[i] >> shift);
    }
    *highBit = *bitsStored - 1;
  }
  if (*bitsStored > 0 && *bitsStored < bitsAllocated && *bitsStored < 16) {
    if (pixelRepresentation == 0) {
      // Clears whatever lies above the stored bits; 12 stored bits give the mask 0x0FFF.
      const uint16_t mask = uint16_t((1u << *bitsStored) - 1);
      for (size_t i = 0; i < count; ++i) {
        if (wide) Store16(data + 2 * i, uint16_t(Load16(data + 2 * i) & mask));
        else data[i] = uint8_t(data[i] & mask);
      }
    } else if (wide) {
      // With 12 stored bits the sign bit is 0x0800 and the extension 0xF800, so 0x0FFF becomes
      // 0xFFFF, which is -1 as a 16-bit number.
      const uint16_t sign = uint16_t(1u << (*bitsStored - 1));
      const uint16_t extend = uint16_t(0xFFFFu << (*bitsStored - 1));
      for (size_t i = 0; i < count; ++i) {
        const uint16_t v = Load16(data + 2 * i);
        if (v & sign) Store16(data + 2 * i, uint16_t(v | extend));
      }
    }
  }
  // A sign-extended sample fills its whole cell, so the caller is told so: 12 bits stored in 16
  // become 16 with high bit 15.
  if (pixelRepresentation != 0) {
    *bitsStored = bitsAllocated;
    *highBit = bitsAllocated - 1;
  }
}

bool TgbCompressConverter::ApplyModalityLUT(int32_t firstMapped, int32_t entries, const uint16_t* table,
                                            int32_t bitsAllocated, int32_t* bitsStored, int32_t* highBit,
                                            int32_t pixelRepresentation, const uint8_t* source, size_t length,
                                            uint8_t* destination) {
  try {
    // Added guard: no table or no buffer maps nothing.
    if (table == nullptr || entries <= 0 || source == nullptr || destination == nullptr) return false;
    Prepare(source, length, destination);
    NormaliseStoredBits(bitsAllocated, bitsStored, highBit, pixelRepresentation, destination, length);
    // The padding value is matched before the table is applied, since afterwards the samples are
    // table outputs and no longer comparable with it.
    if (FCheckPadding) {
      TgbPaddingChecker padding(bitsAllocated, pixelRepresentation, FLowEnd, FPaddingValue);
      if (!padding.Apply(destination, destination, length)) return false;
    }
    const int64_t f = firstMapped;
    const int64_t last = int64_t(entries) - 1;
    // Values outside the table take its first or last entry. With a first mapped value of 10 and
    // 256 entries, sample 5 uses entry 0 and sample 300 uses entry 255. The 64-bit difference
    // cannot overflow.
    auto index = [&](int64_t v) {
      int64_t i = v - f;
      if (i < 0) i = 0;
      if (i > last) i = last;
      return size_t(i);
    };
    if (bitsAllocated > 8) {
      for (size_t i = 0; 2 * i + 1 < length; ++i) {
        const uint16_t raw = Load16(destination + 2 * i);
        const int64_t v = pixelRepresentation != 0 ? int64_t(int16_t(raw)) : int64_t(raw);
        Store16(destination + 2 * i, table[index(v)]);
      }
    } else {
      for (size_t i = 0; i < length; ++i) destination[i] = uint8_t(table[index(destination[i])] & 0xFF);
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool TgbCompressConverter::ApplyRescale(double slope, double intercept, int32_t bitsAllocated, int32_t* bitsStored,
                                        int32_t* highBit, int32_t* pixelRepresentation, const uint8_t* source,
                                        size_t length, uint8_t* destination) {
  try {
    if (source == nullptr || destination == nullptr || pixelRepresentation == nullptr) return false;
    Prepare(source, length, destination);
    // The sign of the input is kept aside, because the caller's value is overwritten below while
    // the samples must still be read with the old sign.
    const int32_t inputSigned = *pixelRepresentation;
    NormaliseStoredBits(bitsAllocated, bitsStored, highBit, inputSigned, destination, length);
    if (FCheckPadding) {
      TgbPaddingChecker padding(bitsAllocated, inputSigned, FLowEnd, FPaddingValue);
      if (!padding.Apply(destination, destination, length)) return false;
    }

    // The output is signed when the lowest possible result is negative. For signed input, k *
    // slope equals 2^(bits - 1) * |slope|, the depth reached below zero before the intercept is
    // added. For unsigned input the lowest product is 0, or for a falling slope that of the
    // largest sample: slope -1 with high bit 11 gives -4095, so an intercept of 4095 still leaves
    // the output unsigned.
    bool outputSigned;
    if (inputSigned != 0) {
      double k = std::ldexp(1.0, bitsAllocated - 1);
      if (slope < 0) k = -k;
      outputSigned = k * slope > intercept;
    } else {
      const double g = slope >= 0 ? 0.0 : double(Trunc(slope * (std::ldexp(1.0, *highBit + 1) - 1)));
      outputSigned = g + intercept < 0;
    }
    *pixelRepresentation = outputSigned ? 1 : 0;
    // An identity rescale still needed the steps above; only the arithmetic is skipped.
    if (slope == 1.0 && intercept == 0.0) return true;

    const bool wide = bitsAllocated > 8;
    // The slope becomes an integer m scaled by 2^s. A slope steeper than 1 lowers s to keep m
    // small: for 16-bit data and slope 2.5, 16384 / 2.5 gives 6553, s falls to 12 and m is 10240.
    int s = wide ? 14 : 7;
    if (std::fabs(slope) > 1) {
      const int64_t t = Trunc(std::ldexp(1.0, s) / std::fabs(slope));
      while (s > 0 && (int64_t{1} << s) > t) --s;
    }
    const int64_t m = Trunc(std::ldexp(1.0, s) * slope);
    const int64_t b = Trunc(intercept);

    if (!wide) {
      const size_t grouped = length / 4 * 4;
      for (size_t i = 0; i < grouped; ++i) {
        // With slope 1.5 and intercept 10, s is 6 and m is 96, so sample 100 gives 9600 >> 6 = 150
        // and then 160.
        const uint32_t product = uint32_t(int64_t(destination[i]) * m) & 0xFFFFu;
        const int16_t sum = int16_t(uint16_t(((product >> s) + uint32_t(b)) & 0xFFFFu));
        destination[i] = uint8_t(sum < 0 ? 0 : sum > 255 ? 255 : sum);
      }
      for (size_t i = grouped; i < length; ++i)
        destination[i] = uint8_t(Trunc(intercept + slope * destination[i]) & 0xFF);
      return true;
    }

    const size_t count = length / 2;
    auto sampleOf = [&](size_t i) {
      const uint16_t raw = Load16(destination + 2 * i);
      return inputSigned != 0 ? int64_t(int16_t(raw)) : int64_t(raw);
    };
    // The integer path below reads samples as signed 16-bit, which would turn an unsigned 40000
    // negative. Samples that use all 16 bits are therefore computed in floating point.
    if (inputSigned == 0 && *highBit >= 15) {
      for (size_t i = 0; i < count; ++i)
        Store16(destination + 2 * i, uint16_t(Trunc(intercept + slope * double(sampleOf(i))) & 0xFFFF));
      return true;
    }
    const size_t grouped = count / 4 * 4;
    for (size_t i = 0; i < grouped; ++i) {
      const int64_t v = int64_t(int16_t(Load16(destination + 2 * i)));
      // Division is used because a right shift would round down: at slope 0.5, sample -3 gives -1
      // here, while a shift would give -2.
      const int64_t q = (v * m) / (int64_t{1} << s);  // rounds toward zero
      int64_t r = q + b;
      if (outputSigned) {
        r = r < -32768 ? -32768 : r > 32767 ? 32767 : r;
      }
      Store16(destination + 2 * i, uint16_t(r & 0xFFFF));
    }
    for (size_t i = grouped; i < count; ++i)
      Store16(destination + 2 * i, uint16_t(Trunc(intercept + slope * double(sampleOf(i))) & 0xFFFF));
    return true;
  } catch (...) {
    return false;
  }
}

// The planes start at 0, plane and 2 * plane, even when there are fewer samples than a plane
// holds. The low byte of a table entry is what reaches the output. With 16-bit indices the source
// must not share the destination, because the green plane would overwrite indices not yet read.
bool TgbCompressConverter::ApplyPaletteColor(int32_t firstMapped, int32_t entries, const uint16_t* red,
                                             const uint16_t* green, const uint16_t* blue, int32_t bitsAllocated,
                                             const uint8_t* source, size_t length, uint8_t* destination,
                                             size_t destinationSize) {
  try {
    if (red == nullptr || green == nullptr || blue == nullptr || entries <= 0 || source == nullptr ||
        destination == nullptr)
      return false;
    const size_t plane = destinationSize / 3;
    const bool wide = bitsAllocated > 8;
    const size_t count = wide ? length / 2 : length;
    if (count > plane) return false;  // added guard: the planes must hold every sample
    const int64_t last = int64_t(entries) - 1;
    for (size_t i = 0; i < count; ++i) {
      const int64_t v = wide ? int64_t(Load16(source + 2 * i)) : int64_t(source[i]);
      // Indices outside the table take its first or last entry.
      int64_t k = v - firstMapped;
      if (k < 0) k = 0;
      if (k > last) k = last;
      destination[i] = uint8_t(red[k] & 0xFF);
      destination[plane + i] = uint8_t(green[k] & 0xFF);
      destination[2 * plane + i] = uint8_t(blue[k] & 0xFF);
    }
    return true;
  } catch (...) {
    return false;
  }
}
