#include "engine/CommandLine.h"

#include <cerrno>
#include <cstdlib>

namespace ORN_engine {

namespace {
bool Decimal(const char* text, int64_t& out) {
  if (text == nullptr || *text == '\0') return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0') return false;
  out = v;
  return true;
}

// Digits only (strtoull alone would take a sign or blanks), within 64 bits.
bool UnsignedDecimal(const std::string& text, uint64_t& out) {
  if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return false;
  out = v;
  return true;
}
}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine c;
  if (argc < 4 || std::string(argv[argc - 1]) != "end") {
    c.Error = "usage: Pixtrane.exe <owner pid> <panel window> [arguments] [session number] end";
    return c;
  }
  if (!Decimal(argv[1], c.OwnerPid) || !Decimal(argv[2], c.Panel)) {
    c.Error = "The owner's process id and the panel window must be decimal numbers.";
    return c;
  }
  int last = argc - 1;  // one past the argument text
  uint64_t session = kNoSession;
  if (last - 3 >= 2 && UnsignedDecimal(argv[last - 1], session)) {
    c.SessionNumber = session;
    --last;
  }
  for (int i = 3; i < last; ++i) {
    if (!c.ArgumentText.empty()) c.ArgumentText += ' ';
    c.ArgumentText += argv[i];
  }
  c.Valid = true;
  return c;
}

}  // namespace ORN_engine
