// VR codes: the two letters of a VR as one 16-bit number, the first letter in the low byte, so
// that the bytes in memory read as the letters in order.
#pragma once

#include <cstdint>

namespace ORN_dicom {

constexpr uint16_t VRCode(char first, char second) {
  return static_cast<uint16_t>(static_cast<unsigned char>(first) | (static_cast<unsigned char>(second) << 8));
}
constexpr uint16_t VRCode(const char* letters) { return VRCode(letters[0], letters[1]); }

namespace vr {
constexpr uint16_t AE = VRCode('A', 'E'), AS = VRCode('A', 'S'), AT = VRCode('A', 'T'),
                   CS = VRCode('C', 'S'), DA = VRCode('D', 'A'), DS = VRCode('D', 'S'),
                   DT = VRCode('D', 'T'), FD = VRCode('F', 'D'), FL = VRCode('F', 'L'),
                   IS = VRCode('I', 'S'), LO = VRCode('L', 'O'), LT = VRCode('L', 'T'),
                   OB = VRCode('O', 'B'), OF = VRCode('O', 'F'), OW = VRCode('O', 'W'),
                   PN = VRCode('P', 'N'), SH = VRCode('S', 'H'), SL = VRCode('S', 'L'),
                   SQ = VRCode('S', 'Q'), SS = VRCode('S', 'S'), ST = VRCode('S', 'T'),
                   TM = VRCode('T', 'M'), UC = VRCode('U', 'C'), UI = VRCode('U', 'I'),
                   UL = VRCode('U', 'L'), UN = VRCode('U', 'N'), UR = VRCode('U', 'R'),
                   US = VRCode('U', 'S'), UT = VRCode('U', 'T'), OD = VRCode('O', 'D'),
                   OL = VRCode('O', 'L'), OV = VRCode('O', 'V'), SV = VRCode('S', 'V'),
                   UV = VRCode('U', 'V');
// Internal codes, never read from a file: "no" for items and delimiters and for bytes that are
// never padded, "NO" for a pixel-data fragment padded to even length with NUL.
constexpr uint16_t no = VRCode('n', 'o');
constexpr uint16_t NO = VRCode('N', 'O');
}  // namespace vr

// The byte that rounds an odd length up to even: a space for the text VRs, NUL otherwise.
constexpr uint8_t PaddingByte(uint16_t code) {
  switch (code) {
    case vr::AE: case vr::AS: case vr::CS: case vr::DA: case vr::DS: case vr::DT:
    case vr::IS: case vr::LO: case vr::LT: case vr::PN: case vr::SH: case vr::ST:
    case vr::TM: case vr::UC: case vr::UR: case vr::UT:
      return 0x20;
    default:
      return 0x00;
  }
}

// Whether a VR's explicit-VR header is the 12-byte form: two reserved bytes, then a 32-bit
// length (the 8-byte form has a 16-bit length).
constexpr bool HasLongExplicitHeader(uint16_t code) {
  switch (code) {
    case vr::OB: case vr::OD: case vr::OF: case vr::OL: case vr::OV: case vr::OW: case vr::SQ:
    case vr::SV: case vr::UC: case vr::UN: case vr::UR: case vr::UT: case vr::UV:
      return true;
    default:
      return false;
  }
}

// Little-endian reads of the bytes at p: a 16-bit word, a 32-bit word, and a tag (group then
// element) as one number with the group high.
inline uint16_t LittleEndianWord(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t LittleEndianLong(const unsigned char* p) {
  return uint32_t{LittleEndianWord(p)} | (uint32_t{LittleEndianWord(p + 2)} << 16);
}
inline uint32_t LittleEndianTag(const unsigned char* p) {
  return (uint32_t{LittleEndianWord(p)} << 16) | LittleEndianWord(p + 2);
}

constexpr uint32_t kUndefinedLength = 0xFFFFFFFFu;

}  // namespace ORN_dicom
