/*
 * Maps image samples through lookup tables and through slope and intercept. The base class holds
 * one table whose first entry belongs to the sample FFirstMapped, and its Lookup serves the
 * derived classes. The modality class rescales, looks up or does both, the VOI class just fills
 * the table, and the palette class copies its red, green and blue tables into the base table one
 * after another, a lookup following each copy. Because that table is overwritten during a palette
 * Apply, one palette object cannot serve two threads at once. The byte count returned is 0 on
 * failure, and an empty input gives 0 as well.
 */
#include "imaging/TgbLUT.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace ORN_image {
namespace {

// Copying the bytes allows a source at an odd address, where reading through a uint16_t pointer
// would be undefined.
inline uint16_t Load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline void Store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

// Truncation toward zero of a value that may be far out of range (a wild slope or intercept)
// or not a number: bounded first, so the conversion is always defined.
inline int64_t Truncate(double x) {
  if (!(x == x)) return 0;
  // The bound of 1e18 lies well inside int64_t (about 9.2e18), which leaves room to add an
  // intercept afterwards.
  if (x > 1e18) return int64_t(1e18);
  if (x < -1e18) return -int64_t(1e18);
  return int64_t(x);
}

}  // namespace

// The old table is released before the new one is requested. With a null table the entries stay 0
// until SetEntries fills them; otherwise table must hold at least entries values.
bool TgbLUT::Initialize(int32_t firstMapped, uint32_t entries, int32_t outputBits, const uint16_t* table) {
  FTable.clear();
  FTable.shrink_to_fit();
  FFirstMapped = firstMapped;
  FEntries = entries;
  FOutputBits = outputBits;
  try {
    FTable.assign(entries, 0);
  } catch (const std::bad_alloc&) {
    // The count is brought back in line with the empty table, which Lookup then refuses.
    FEntries = 0;
    return false;
  }
  if (table != nullptr && entries > 0) std::memcpy(FTable.data(), table, size_t(entries) * 2);
  return true;
}

// Never resizes the table: surplus input is cut off, and a short input leaves the remaining
// entries as they were.
void TgbLUT::SetEntries(const uint16_t* table, size_t lengthInBytes) {
  if (table == nullptr) return;
  const size_t bytes = std::min(lengthInBytes, FTable.size() * 2);
  std::memcpy(FTable.data(), table, bytes);
}

// Samples outside the table take its first or last entry. With FFirstMapped -10 and 4 entries,
// sample -12 gives index 0, -9 gives 1 and 50 gives 3. The table must not be empty, since last
// would then be -1; Lookup checks this first.
size_t TgbLUT::IndexOf(int64_t sample) const {
  int64_t i = sample - FFirstMapped;
  if (i < 0) i = 0;
  const int64_t last = int64_t(FTable.size()) - 1;
  if (i > last) i = last;
  return size_t(i);
}

// The return value is the number of source bytes handled, not of bytes written: a 16 to 8 bit
// lookup of 200 bytes writes 100 and returns 200.
size_t TgbLUT::Lookup(const uint8_t* source, size_t length, uint8_t* destination) {
  FErrorText.clear();
  if (FTable.empty()) {
    FErrorText = "Memory allocation error";
    return 0;
  }
  if (source == nullptr || destination == nullptr) {
    FErrorText = "Empty input buffer";
    return 0;
  }
  if (FInputBits == 16 && (FOutputBits == 16 || FOutputBits == 8)) {
    // Going forward, an in-place 16 to 8 lookup writes byte i only after reading bytes 2i, 2i+1.
    const size_t count = length / 2;
    for (size_t i = 0; i < count; ++i) {
      const uint16_t raw = Load16(source + 2 * i);
      // The signed flag decides how the same bits index the table: 0xFFFE is -2 when signed and
      // 65534 when not.
      const int64_t v = FSigned != 0 ? int64_t(int16_t(raw)) : int64_t(raw);
      const uint16_t entry = FTable[IndexOf(v)];
      if (FOutputBits == 16) Store16(destination + 2 * i, entry);
      else destination[i] = uint8_t(entry & 0xFF);
    }
    return length;
  }
  // Bytes index the table as unsigned values, whatever the signed flag says.
  if (FInputBits == 8 && FOutputBits == 8) {
    for (size_t i = 0; i < length; ++i) destination[i] = uint8_t(FTable[IndexOf(source[i])] & 0xFF);
    return length;
  }
  if (FInputBits == 8 && FOutputBits == 16) {
    // The 16-bit entries are stretched into one byte between their smallest and largest value.
    // The samples of whole groups of four are scaled in fixed point, the value halved and
    // multiplied by k / 2^(s-1); the samples left over by the exact integer formula. The range
    // comes from the grouped samples, each with its lowest bit cleared (a buffer of fewer than
    // four samples: from all of them).
    std::vector<uint16_t> looked(length);
    for (size_t i = 0; i < length; ++i) looked[i] = FTable[IndexOf(source[i])];
    const size_t grouped = length / 4 * 4;
    const size_t ranged = grouped > 0 ? grouped : length;
    uint16_t lo = 0xFFFF, hi = 0;
    for (size_t i = 0; i < ranged; ++i) {
      const uint16_t v = uint16_t(looked[i] & 0xFFFE);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    // A flat picture would give a range of 0; 1 keeps the division below defined.
    const uint32_t range = hi > lo ? uint32_t(hi - lo) : 1u;
    const float x = 255.0f / float(range);
    int s = 14;
    int64_t k = int64_t(std::ldexp(double(x), 14));
    // For a factor of 1 or more, s drops until k is at most 16384. A range of 100 gives x = 2.55:
    // s = 13 makes k 20889, too large, and s = 12 makes it 10444. An entry 50 above lo then
    // becomes (25 × 10444 × 2) >> 12 = 127.
    if (x >= 1.0f) {
      for (s = 13;; --s) {
        k = int64_t(std::ldexp(double(x), s));
        if (k <= 16384 || s == 0) break;
      }
    }
    for (size_t i = 0; i < length; ++i) {
      // Left-over samples took no part in the range and may lie below lo or above hi, hence the
      // floor of 0 here and the cap of 255 below.
      const int64_t above = looked[i] > lo ? int64_t(looked[i] - lo) : 0;
      const int64_t out = i < grouped ? (((above >> 1) * k * 2) >> s) : above * 255 / int64_t(range);
      destination[i] = uint8_t(out > 255 ? 255 : out);
    }
    return length;
  }
  // Other pairs of bit depths pass the data through unchanged; memmove allows the two buffers to
  // overlap.
  if (source != destination) std::memmove(destination, source, length);
  return length;
}

TgbModalityLUT::TgbModalityLUT(float slope, float intercept, int32_t bitsAllocated, int32_t highBit,
                               bool signedInput)
    : TgbLUT(bitsAllocated > 8 ? 16 : 8, signedInput),
      FSlope(slope),
      FIntercept(intercept),
      FBitsAllocated(bitsAllocated),
      FHighBit(highBit),
      FSignedInput(signedInput ? 1 : 0),
      FRescaleActive(slope != 0.0f || intercept != 0.0f ? 1 : 0) {}

TgbModalityLUT::TgbModalityLUT(int32_t firstMapped, uint32_t entries, int32_t outputBits, const uint16_t* table,
                               int32_t bitsAllocated, bool signedInput)
    : TgbLUT(bitsAllocated > 8 ? 16 : 8, signedInput),
      FBitsAllocated(bitsAllocated),
      FSignedInput(signedInput ? 1 : 0),
      FTableActive(1) {
  // The result needs no test here: a failed allocation leaves the table empty, and Lookup then
  // returns 0 with an error text.
  Initialize(firstMapped, entries, outputBits, table);
}

// Tells whether the smallest possible output is negative, which decides how Rescale limits 16-bit
// results. For signed input the extreme sample is -2^(bits-1), or its positive counterpart under a
// negative slope. For unsigned input it is 0, or the largest sample under a negative slope: high
// bit 11, slope 1 and intercept -1024 give -1024, so signed, while slope -1 and intercept 4095
// give 0, so unsigned.
bool TgbModalityLUT::IsOutputSigned(double slope, double intercept, int32_t bitsAllocated, int32_t highBit,
                                    bool signedInput) {
  if (signedInput) {
    double k = std::ldexp(1.0, bitsAllocated - 1);
    if (slope < 0) k = -k;
    return k * slope > intercept;
  }
  const double g = slope >= 0 ? 0.0 : std::trunc(slope * (std::ldexp(1.0, highBit + 1) - 1));
  return g + intercept < 0;
}

size_t TgbModalityLUT::Rescale(const uint8_t* source, size_t length, uint8_t* destination) {
  FErrorText.clear();
  if (source == nullptr || destination == nullptr) {
    FErrorText = "Empty input buffer";
    return 0;
  }
  const double slope = FSlope;
  const double intercept = FIntercept;
  // Fixed point: v x m / 2^s + b, with s as large as keeps m within 16 bits. The samples of
  // whole groups (4 bytes of 8-bit data, 4 samples of 16-bit data) take it; those left over
  // take the floating formula.
  int s = FBitsAllocated <= 8 ? 7 : 14;
  if (std::fabs(slope) > 1) {
    // A steep slope gives up fraction bits so that m stays small. For 16-bit data and slope 2.5, t
    // is 6553, s falls from 14 to 12, and m becomes 2.5 × 4096 = 10240.
    const int64_t t = Truncate(std::ldexp(1.0, s) / std::fabs(slope));
    while (s > 0 && (int64_t(1) << s) > t) --s;
  }
  const int64_t m = Truncate(std::ldexp(slope, s));
  const int64_t b = Truncate(intercept);
  if (FBitsAllocated <= 8) {
    const size_t grouped = length / 4 * 4;
    for (size_t i = 0; i < length; ++i) {
      const int64_t v = FSignedInput != 0 ? int64_t(int8_t(source[i])) : int64_t(source[i]);
      if (i < grouped) {
        const uint16_t product = uint16_t(uint64_t(v * m) & 0xFFFF);
        // Sample 200 with slope 0.5 and intercept 10 has m = 64: the product 12800 shifted by 7 is
        // 100, and the sum is 110.
        const int16_t sum = int16_t(uint16_t((uint32_t(product >> s) + uint64_t(b)) & 0xFFFF));
        destination[i] = uint8_t(sum < 0 ? 0 : sum > 255 ? 255 : sum);
      } else {
        destination[i] = uint8_t(uint64_t(Truncate(intercept + slope * double(v))) & 0xFF);
      }
    }
    return length;
  }
  const bool outputSigned = IsOutputSigned(slope, intercept, FBitsAllocated, FHighBit, FSignedInput != 0);
  const bool unsignedFull = FSignedInput == 0 && FHighBit >= 15;
  auto fixed = [&](uint16_t raw) {
    int64_t q;
    if (unsignedFull) {
      // The unsigned product shifted without sign.
      q = int64_t(uint32_t(uint64_t(int64_t(raw) * m) & 0xFFFFFFFF) >> s);
    } else {
      const int64_t v = FSignedInput != 0 ? int64_t(int16_t(raw)) : int64_t(raw);
      // Division rounds toward zero where a shift would round down: -3 at slope 0.5 is -24576 /
      // 16384, giving -1 and not -2.
      q = v * m / (int64_t(1) << s);  // toward zero
    }
    const int64_t r = q + b;
    // Signed output saturates at the ends of int16_t, while unsigned output keeps the low 16 bits.
    // A 12-bit sample 1000 with intercept -1024 becomes -24, stored as 0xFFE8.
    if (outputSigned) return uint16_t(int16_t(r < -32768 ? -32768 : r > 32767 ? 32767 : r));
    return uint16_t(uint64_t(r) & 0xFFFF);
  };
  auto floating = [&](uint16_t raw) {
    const double v = FSignedInput != 0 ? double(int16_t(raw)) : double(raw);
    return uint16_t(uint64_t(Truncate(intercept + slope * v)) & 0xFFFF);
  };
  const size_t count = length / 2;
  const size_t grouped = count / 4 * 4;
  if (grouped >= 32768) {
    // Large frames go through a table of every possible sample: the same function, fewer calls.
    std::vector<uint16_t> table(65536);
    for (uint32_t raw = 0; raw < 65536; ++raw) table[raw] = fixed(uint16_t(raw));
    for (size_t i = 0; i < grouped; ++i) Store16(destination + 2 * i, table[Load16(source + 2 * i)]);
  } else {
    for (size_t i = 0; i < grouped; ++i) Store16(destination + 2 * i, fixed(Load16(source + 2 * i)));
  }
  for (size_t i = grouped; i < count; ++i) Store16(destination + 2 * i, floating(Load16(source + 2 * i)));
  // An odd last byte belongs to no sample and is carried over as it is.
  if (length % 2 != 0 && source != destination) destination[length - 1] = source[length - 1];
  return length;
}

// With both flags set, the rescaled samples are what the table is then indexed with, so the order
// matters.
size_t TgbModalityLUT::Apply(uint8_t* buffer, size_t length) {
  FErrorText.clear();
  if (FRescaleActive != 0 && Rescale(buffer, length, buffer) == 0) return 0;
  if (FTableActive != 0) return Lookup(buffer, length, buffer);
  return length;
}

// Unlike the in-place form, this one runs a single step: an active table takes precedence over the
// rescale, and with neither active the data is copied.
size_t TgbModalityLUT::Apply(uint8_t* source, size_t length, uint8_t* destination) {
  FErrorText.clear();
  if (FTableActive != 0) return Lookup(source, length, destination);
  if (FRescaleActive != 0) return Rescale(source, length, destination);
  if (source == nullptr || destination == nullptr) return 0;
  if (source != destination) std::memmove(destination, source, length);
  return length;
}

TgVOILUT::TgVOILUT(int32_t firstMapped, uint32_t entries, int32_t outputBits, const uint16_t* table,
                   int32_t bitsAllocated, bool signedInput, float, float, int32_t)
    : TgbLUT(bitsAllocated > 8 ? 16 : 8, signedInput) {
  Initialize(firstMapped, entries, outputBits, table);
}

TgbPaletteColor::TgbPaletteColor(int32_t indexBits, bool signedIndexes, uint32_t entries, int32_t firstMapped,
                                 int32_t entryBits, const uint16_t* red, const uint16_t* green,
                                 const uint16_t* blue)
    : TgbLUT(indexBits > 8 ? 16 : 8, signedIndexes), FIndexBits(indexBits > 8 ? 16 : 8) {
  if (red == nullptr || green == nullptr || blue == nullptr || entries == 0) return;
  try {
    FRed.assign(red, red + entries);
    FGreen.assign(green, green + entries);
    FBlue.assign(blue, blue + entries);
    if (entryBits > 8) {
      // Entries wider than 8 bits are reduced to their high byte, 0xAB12 to 0xAB, because Lookup
      // keeps just the low byte of an entry.
      for (auto* table : {&FRed, &FGreen, &FBlue})
        for (uint16_t& v : *table) v = uint16_t(v >> 8);
    }
    // The base table is only given its size here; each Apply loads the colours. Throwing sends
    // this failure through the same clean-up as the vectors' own.
    if (!Initialize(firstMapped, entries, 8, nullptr)) throw std::bad_alloc();
    FTableSize = size_t(entries) * 2;
    // Set last, so that an Apply never runs on tables that were only partly built.
    FTablesLoaded = 1;
  } catch (const std::bad_alloc&) {
    FErrorText = "Memory allocation error";
    FRed.clear();
    FGreen.clear();
    FBlue.clear();
  }
}

void TgbPaletteColor::LoadTable(const std::vector<uint16_t>& table) { SetEntries(table.data(), table.size() * 2); }

// The indices fill the first third of the buffer on entry, and red, green and blue planes replace
// them. With 8-bit indices and 300 bytes, 100 indices become planes at offsets 0, 100 and 200;
// 16-bit indices yield half as many samples, so the planes start 50 bytes apart.
size_t TgbPaletteColor::Apply(uint8_t* buffer, size_t length) {
  if (FTablesLoaded == 0 || buffer == nullptr) return 0;
  const size_t indexBytes = length / 3;
  const size_t plane = indexBytes * 8 / size_t(FIndexBits);
  try {
    // The red plane is written over the indices, which green and blue still need, so all three
    // lookups read this copy.
    FScratch.assign(buffer, buffer + indexBytes);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  const std::vector<uint16_t>* tables[3] = {&FRed, &FGreen, &FBlue};
  for (size_t k = 0; k < 3; ++k) {
    LoadTable(*tables[k]);
    if (Lookup(FScratch.data(), indexBytes, buffer + k * plane) == 0) return 0;
  }
  return length;
}

size_t TgbPaletteColor::Apply(uint8_t* source, size_t length, uint8_t* destination) {
  if (FTablesLoaded == 0 || source == nullptr || destination == nullptr) return 0;
  const size_t size = GetOutputSize(length);
  const size_t third = size / 3;
  // Red goes last because its plane starts at destination itself: indices lying there, with planes
  // at least as long as the index data, are overwritten only by the final lookup.
  LoadTable(FBlue);
  if (Lookup(source, length, destination + 2 * third) == 0) return 0;
  LoadTable(FGreen);
  if (Lookup(source, length, destination + third) == 0) return 0;
  LoadTable(FRed);
  if (Lookup(source, length, destination) == 0) return 0;
  return size;
}

}  // namespace ORN_image
