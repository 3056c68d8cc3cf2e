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

std::string IdentityText(const FileIdentity& id) { return std::to_string(id.Device) + ":" + std::to_string(id.Inode); }

bool BatchRecord(const Batch& batch, std::string& text) {
  text = "X" + batch.label + '\0' + std::to_string(batch.exchanges.size()) + '\0';
  for (const Exchange& exchange : batch.exchanges) {
    for (const std::string* path : {&batch.label, &exchange.target, &exchange.temporary})
      if (path->find('\0') != std::string::npos) return false;
    text += exchange.target + '\0' + exchange.temporary + '\0' + IdentityText(exchange.made) + '\0' +
            IdentityText(exchange.old) + '\0';
  }
  return true;
}

}  // namespace writer_journal
}  // namespace platform
