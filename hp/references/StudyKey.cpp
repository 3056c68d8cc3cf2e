#include "hp/references/StudyKey.h"

#include <algorithm>

namespace ORN_hp {

int32_t PatientIndexOfStudyKey(const std::string& key) {
  const std::size_t hyphen = key.find('-');
  if (hyphen == std::string::npos) return 0;
  int64_t value = 0;
  for (std::size_t i = 0; i < hyphen; ++i) {
    const char c = key[i];
    if (c < '0' || c > '9') break;
    value = std::min<int64_t>(value * 10 + (c - '0'), int64_t{INT32_MAX});
  }
  return static_cast<int32_t>(value);
}

std::string UidOfStudyKey(const std::string& key) {
  const std::size_t hyphen = key.find('-');
  return hyphen == std::string::npos ? key : key.substr(hyphen + 1);
}

}  // namespace ORN_hp
