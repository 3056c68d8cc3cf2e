/*
 * Feeds the text character by character to Step, which fills hours, minutes, seconds and fraction
 * in that order; a field at -1 is still to be read, and FCollected holds its digits until it is
 * complete.
 */
#include "hp/datetime/TsgTimeBuilder.h"

#include <cstring>

namespace ORN_hp {

namespace {

// strchr also finds the terminating NUL of the set, so a NUL character is ruled out first.
bool OneOf(char c, const char* set) { return c != '\0' && std::strchr(set, c) != nullptr; }

int32_t Number(const std::string& digits) {
  int32_t n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  return n;
}

}  // namespace

TsgTimeBuilder::TsgTimeBuilder(std::string text) {
  for (char c : text)
    if (!Step(c)) break;
  // One or two fraction digits are never converted: the fraction stays 0.
  if (text.empty()) return;
  for (int32_t* field : {&FHours, &FMinutes, &FSeconds, &FFraction})
    if (*field == -1) *field = 0;
}

bool TsgTimeBuilder::Step(char c) {
  const std::size_t collected = FCollected.size();
  if (FHours == -1 && collected < 2) {
    if (collected == 0) {
      if (!OneOf(c, "012")) return false;
      FCollected += c;
      return true;
    }
    // A non-digit here closes the field with one digit: "1:" gives hour 1.
    if (OneOf(c, "0123456789")) FCollected += c;
    FHours = Number(FCollected);
    FCollected.clear();
    return FHours <= 24;
  }
  if (FMinutes == -1 && collected < 2) {
    if (collected == 0) {
      // With nothing collected, an unusable character is passed over and the parse goes on; this
      // is how the colon in "12:30" is skipped.
      if (OneOf(c, "012345")) FCollected += c;
      return true;
    }
    if (OneOf(c, "0123456789")) FCollected += c;
    FMinutes = Number(FCollected);
    FCollected.clear();
    return FMinutes <= 59;
  }
  if (FSeconds == -1 && collected < 2) {
    if (collected == 0) {
      if (OneOf(c, "012345")) FCollected += c;
      return true;
    }
    if (OneOf(c, "0123456789")) FCollected += c;
    FSeconds = Number(FCollected);
    FCollected.clear();
    return FSeconds <= 59;
  }
  if (FFraction == -1 && collected < 3) {
    if (collected < 2) {
      if (OneOf(c, "0123456789")) FCollected += c;
      return true;
    }
    if (OneOf(c, "0123456789")) FCollected += c;
    FFraction = Number(FCollected);
    FCollected.clear();
    return FFraction <= 999;
  }
  return false;
}

}  // namespace ORN_hp
