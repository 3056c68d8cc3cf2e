/*
 * Splits a study key at its first hyphen: "2-1.2.3" gives index 2 and UID "1.2.3", while "1.2.3"
 * gives 0 and itself.
 */
#include "hp/references/StudyKey.h"

#include "platform/vcl/SysUtils.h"

namespace ORN_hp {

int32_t PatientIndexOfStudyKey(const std::string& key) {
  const std::size_t hyphen = key.find('-');
  if (hyphen == std::string::npos) return 0;
  return StrToIntDef(key.substr(0, hyphen), 0);
}

std::string UidOfStudyKey(const std::string& key) {
  const std::size_t hyphen = key.find('-');
  return hyphen == std::string::npos ? key : key.substr(hyphen + 1);
}

}  // namespace ORN_hp
