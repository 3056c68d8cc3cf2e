// A study key as the engine and the main window write it: the patient's index in the file set
// in decimal, "-" and the Study Instance UID; a key without "-" is a bare UID.
#pragma once

#include <cstdint>
#include <string>

namespace ORN_hp {

// The patient index before the hyphen, read whole as an integer: 0 when that text is no
// number ("1x", "", one beyond 32 bits); 0 for a key without hyphen.
int32_t PatientIndexOfStudyKey(const std::string& key);
// The UID part of a study key.
std::string UidOfStudyKey(const std::string& key);

}  // namespace ORN_hp
