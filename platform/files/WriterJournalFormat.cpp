/*
 * Builds the text of each journal record, wraps it in a checksummed frame and checks such frames
 * when they are read back; it also makes and recognises the random token of a temporary's name. A
 * record function returns plain text, which Framed encloses before the journal appends it, and
 * FrameAt takes the same layout apart. Nothing here opens or writes a file, and nothing is kept
 * between calls but the checksum table, so the order of records is the caller's to keep.
 */
#include "platform/files/WriterJournalFormat.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdlib>

#include "platform/files/WriterJournal.h"

namespace platform {

namespace {
constexpr char kTokenMark[] = ".vtmp-";
constexpr std::size_t kTokenMarkLength = sizeof kTokenMark - 1;
constexpr std::size_t kTokenLength = 16;
}  // namespace

// The size test comes first because the subtraction below is unsigned and would wrap for a short
// name. For "a.txt.vtmp-0123456789abcdef", 27 characters, the mark is looked for at 27 - 16 - 6 =
// 5. Upper-case digits are refused, as NewWriterTemporaryToken makes none.
bool HasWriterTemporaryToken(const std::string& fileName) {
  if (fileName.size() < kTokenMarkLength + kTokenLength) return false;
  const std::size_t mark = fileName.size() - kTokenLength - kTokenMarkLength;
  if (fileName.compare(mark, kTokenMarkLength, kTokenMark) != 0) return false;
  for (std::size_t i = mark + kTokenMarkLength; i < fileName.size(); ++i) {
    const char c = fileName[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string NewWriterTemporaryToken() {
  unsigned char bytes[kTokenLength / 2];
  for (std::size_t got = 0; got < sizeof bytes;) {
    // One call may give fewer bytes than asked for, or be interrupted by a signal, so the loop
    // goes on from what it has got.
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
    else if (errno != EINTR) std::abort();  // no randomness: a guessable name is worse than none
  }
  static const char kHex[] = "0123456789abcdef";
  std::string token;
  for (const unsigned char b : bytes) {
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

namespace writer_journal {

namespace {

constexpr std::size_t kMarkLength = sizeof kFrameMark - 1;
constexpr std::size_t kFrameOverhead = kMarkLength + 4 + 4;  // the mark, the length, the checksum

// CRC-32 (the polynomial of zlib and Ethernet), by a table made once.
uint32_t Crc32(const char* data, std::size_t size) {
  static const auto table = [] {
    std::array<uint32_t, 256> entries {};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int bit = 0; bit < 8; ++bit) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entries[i] = c;
    }
    return entries;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  // Each table entry holds the eight single-bit steps for one byte value, so a byte of data costs
  // one lookup.
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

void PutWord(std::string& bytes, uint32_t word) {
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((word >> (8 * i)) & 0xFF);
}

// The caller makes sure that four bytes are there. The cast through unsigned char keeps a byte
// above 0x7F from being sign-extended over the higher bits.
uint32_t WordAt(const std::string& bytes, std::size_t at) {
  uint32_t word = 0;
  for (int i = 0; i < 4; ++i) word |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return word;
}

}  // namespace

std::string Framed(const std::string& record) {
  std::string frame(kFrameMark, kMarkLength);
  PutWord(frame, static_cast<uint32_t>(record.size()));
  frame += record;
  // The checksum is taken before its own four bytes are appended, and covers the length too, so a
  // damaged length does not check. The record "D7" with its zero byte is 3 bytes and makes a frame
  // of 4 + 4 + 3 + 4 = 15.
  PutWord(frame, Crc32(frame.data() + kMarkLength, frame.size() - kMarkLength));
  return frame;
}

std::size_t FrameAt(const std::string& bytes, std::size_t at, std::string& record) {
  if (at > bytes.size() || bytes.size() - at < kFrameOverhead || bytes.compare(at, kMarkLength, kFrameMark) != 0)
    return 0;
  const std::size_t length = WordAt(bytes, at + kMarkLength);
  // Compared with the bytes left rather than added to the position, so that a huge length read
  // from a damaged frame cannot run past the end. With 15 bytes left, a length of at most 3
  // passes.
  if (length == 0 || length > bytes.size() - at - kFrameOverhead) return 0;
  const std::size_t end = at + kMarkLength + 4 + length;
  if (Crc32(bytes.data() + at + kMarkLength, 4 + length) != WordAt(bytes, end)) return 0;
  record.assign(bytes, at + kMarkLength + 4, length);
  return end + 4 - at;
}

std::string TemporaryRecord(const std::string& path) { return "+" + path + '\0'; }

std::string ForgottenRecord(const std::string& path) { return "-" + path + '\0'; }

std::string IdentityText(const FileIdentity& identity) {
  return std::to_string(identity.Device) + ":" + std::to_string(identity.Inode) +
         (identity.FileSystem != 0 ? "@" + std::to_string(identity.FileSystem) : std::string());
}

std::string StampText(const FileStamp& stamp) {
  return IdentityText(stamp.Identity) + ":" + std::to_string(stamp.Size) + ":" + std::to_string(stamp.Modified);
}

// On false the text may already hold part of the record, so it must not be appended. The count
// goes before the exchanges, five fields each, since nothing else marks where they end.
bool BatchRecord(const Batch& batch, std::string& text) {
  if (batch.label.find('\0') != std::string::npos) return false;
  text = "F" + batch.label + '\0' + std::to_string(batch.serial) + '\0' + std::to_string(batch.madeAt) + '\0' +
         std::to_string(batch.exchanges.size()) + '\0';
  for (const Exchange& exchange : batch.exchanges) {
    if (exchange.target.find('\0') != std::string::npos || exchange.temporary.find('\0') != std::string::npos)
      return false;
    text += exchange.target + '\0' + exchange.temporary + '\0' + StampText(exchange.made) + '\0' +
            StampText(exchange.old) + '\0' + IdentityText(exchange.folder) + '\0';
  }
  return true;
}

std::string ExchangeMadeRecord(uint64_t serial, std::size_t index, const FileStamp& target,
                               const FileStamp& temporary) {
  return "=" + std::to_string(serial) + '\0' + std::to_string(index) + '\0' + StampText(target) + '\0' +
         StampText(temporary) + '\0';
}

std::string DoneRecord(uint64_t serial) { return "D" + std::to_string(serial) + '\0'; }

std::string UndoneRecord(uint64_t serial) { return "U" + std::to_string(serial) + '\0'; }

std::string ToldRecord(uint64_t serial) { return "T" + std::to_string(serial) + '\0'; }

}  // namespace writer_journal
}  // namespace platform
