// Reading a DICOMDIR with its directory records kept as their encoded bytes. A file set of
// 20,000 images holds some 400,000 attributes in its image records; read as element objects
// they cost a pool block each (and the pages behind them) before the first study is shown,
// though most are only ever written back. Here each item of (0004,1220) that the packed form
// keeps (TanPackedItem::MakeItemElement: plain elements, as every image record has) becomes
// one element holding its bytes; the others (a stack with its icon, anything unusual) are read
// by the file object's reader as before, and so is everything outside the sequence. A record
// makes its element objects when a caller asks for its data set (TanDirectoryRecord).
#pragma once

#include <cstddef>
#include <string>

namespace ORN_dicom {

class TanDicomFileObject;

namespace packed_records {

// The largest DICOMDIR read whole into memory this way; a larger one is read as a stream.
constexpr std::size_t kMaxBytes = std::size_t{256} << 20;

// Reads the DICOMDIR that bytes hold into file. False when the bytes are not of the shape this
// reading takes (no preamble, a transfer syntax other than explicit VR little endian, an
// element of undefined length outside the items' sequence, an item of undefined length, a
// sequence that overruns the file) or the file object's reader refused them: the caller then
// reads the file as it always did, which meets the same failure with its own text.
bool Read(const unsigned char* bytes, std::size_t size, TanDicomFileObject& file);

// The bytes the file is read through at a time (a record longer than that widens it).
constexpr std::size_t kWindowBytes = std::size_t{256} << 10;

// The file at path read as Read reads its bytes, in one pass through a window of windowBytes
// that is reused as the reading moves on; false when it cannot be read to its end (or is larger
// than kMaxBytes) or Read would give false.
bool Load(const std::string& path, TanDicomFileObject& file, std::size_t windowBytes = kWindowBytes);

}  // namespace packed_records
}  // namespace ORN_dicom
