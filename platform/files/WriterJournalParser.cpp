#include "platform/files/WriterJournalParser.h"

namespace platform::writer_journal {

namespace {

bool ParseIdentity(const std::string& text, FileIdentity& id) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size() || text.size() > 41 ||
      text.find_first_not_of("0123456789:") != std::string::npos || text.find(':', colon + 1) != std::string::npos)
    return false;
  id.Device = std::stoull(text.substr(0, colon));
  id.Inode = std::stoull(text.substr(colon + 1));
  return true;
}

}  // namespace

JournalContent ParseJournal(const std::string& bytes) {
  JournalContent content;
  std::size_t at = 0;
  // The next field, up to its NUL; false when the bytes end first.
  auto field = [&](std::string& text) {
    const std::size_t end = bytes.find('\0', at);
    if (end == std::string::npos) return false;
    text = bytes.substr(at, end - at);
    at = end + 1;
    return true;
  };
  for (std::string first; at < bytes.size() && field(first);) {
    if (first.empty()) break;
    const char kind = first[0];
    const std::string rest = first.substr(1);
    if (kind == '+') {
      content.outstanding.insert(rest);
    } else if (kind == '-') {
      content.outstanding.erase(rest);
    } else if (kind == 'X') {
      Batch batch;
      batch.label = rest;
      std::string count;
      if (!field(count) || count.empty() || count.size() > 9 || count.find_first_not_of("0123456789") != std::string::npos)
        break;
      bool whole = true;
      for (unsigned long i = std::stoul(count); i > 0 && whole; --i) {
        Exchange exchange;
        std::string made, old;
        whole = field(exchange.target) && field(exchange.temporary) && field(made) && field(old) &&
                ParseIdentity(made, exchange.made) && ParseIdentity(old, exchange.old);
        if (whole) batch.exchanges.push_back(std::move(exchange));
      }
      if (!whole) break;
      content.batches.push_back(std::move(batch));
    } else {
      break;
    }
  }
  return content;
}

}  // namespace platform::writer_journal
