// Segmented palette colour lookup table data (Segmented Red, Green, Blue Palette Color Lookup
// Table Data, (0028,1221) to (0028,1223)) expanded into the table: discrete segments (the
// entries as given), linear segments (from the entry before to the segment's end value, each
// step rounded half to even, as pydicom expands them) and indirect segments (a number of
// segments copied again from an offset into the data, counted in data values).
//
// The data may be hostile: the work is linear in the data and the table, nested indirect
// segments are limited, and a table that would pass 65536 entries, a segment that runs past the
// data's end, an unknown segment type or a linear or indirect segment without an entry before it
// refuses the table with the reason.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ORN_dicom {
class iDDE;
}

namespace ORN_image {

// `values`: the data's values in order, one per entry of 16 bits; for tables of 8-bit entries
// each 16-bit word of the data gives two values, its low byte first. `entries`: the table's
// number of entries by its descriptor (1 to 65536). On success `table` holds exactly `entries`
// entries (a longer expansion is cut to them); otherwise false with `reason` set.
bool ExpandSegmentedLut(const std::vector<uint16_t>& values, bool byteEntries, uint32_t entries,
                        std::vector<uint16_t>& table, std::string& reason);

// The same from the data element, for a table of `entries` entries of `bits` bits (8 or 16; a
// table of 8-bit entries holds two to a word of the data, the first in the low byte).
bool ReadSegmentedLut(ORN_dicom::iDDE* data, int32_t bits, uint32_t entries, std::vector<uint16_t>& table,
                      std::string& reason);

}  // namespace ORN_image
