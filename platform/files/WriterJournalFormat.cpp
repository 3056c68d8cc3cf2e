#include "platform/files/WriterJournalFormat.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>

#include "platform/files/WriterJournal.h"

namespace platform {

namespace {
constexpr char kTokenMark[] = ".vtmp-";
constexpr std::size_t kTokenMarkLength = sizeof kTokenMark - 1;
constexpr std::size_t kTokenLength = 16;
}  // namespace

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

std::string TemporaryRecord(const std::string& path) { return "+" + path + '\0'; }

std::string ForgottenRecord(const std::string& path) { return "-" + path + '\0'; }

std::string StampText(const FileStamp& stamp) {
  return std::to_string(stamp.Identity.Device) + ":" + std::to_string(stamp.Identity.Inode) + ":" +
         std::to_string(stamp.Size) + ":" + std::to_string(stamp.Modified);
}

std::string IdentityText(const FileIdentity& identity) {
  return std::to_string(identity.Device) + ":" + std::to_string(identity.Inode);
}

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

std::string ToldRecord(uint64_t serial) { return "T" + std::to_string(serial) + '\0'; }

std::string ToldWaitingRecord(uint64_t serial) { return "W" + std::to_string(serial) + '\0'; }

}  // namespace writer_journal
}  // namespace platform
