/*
 * Turns the unique string of a maker into the part of a UID behind its root, and gives callbacks
 * functions that accept a null maker. UidMakerNewUid makes and fetches in one step, so a failed
 * call yields an empty string, not the UID made before.
 */
#include "derived/mpr/DicomInstanceUid.h"

namespace orn_dicom_impl {

std::string CanonicalUniquePart(const std::string& unique) {
  const size_t start = unique.find_first_not_of("0.");
  if (start == std::string::npos) return {};
  std::string result;
  size_t position = start;
  while (true) {
    const size_t dot = unique.find('.', position);
    std::string component = unique.substr(position, dot == std::string::npos ? std::string::npos : dot - position);
    // Two dots in a row or a dot at the end give an empty component, which refuses the whole text.
    if (component.empty() || component.find_first_not_of("0123456789") != std::string::npos) return {};
    const size_t digit = component.find_first_not_of('0');
    // One digit is kept: "0012" becomes "12" and "000" becomes "0".
    component.erase(0, digit == std::string::npos ? component.size() - 1 : digit);
    if (!result.empty()) result += '.';
    result += component;
    if (dot == std::string::npos) return result;
    position = dot + 1;
  }
}

}  // namespace orn_dicom_impl

bool UidMakerIsValid(orn_dicom::iDICOM_INSTANCE_UID* maker) { return maker != nullptr && maker->IsValid(); }
bool UidMakerMakeUid(orn_dicom::iDICOM_INSTANCE_UID* maker) { return maker != nullptr && maker->MakeUid(); }
const char* UidMakerGetUid(orn_dicom::iDICOM_INSTANCE_UID* maker) { return maker != nullptr ? maker->GetUid() : ""; }
const char* UidMakerGetErrorText(orn_dicom::iDICOM_INSTANCE_UID* maker) {
  return maker != nullptr ? maker->GetErrorText() : "";
}
std::string UidMakerNewUid(orn_dicom::iDICOM_INSTANCE_UID* maker) {
  return UidMakerMakeUid(maker) ? std::string(maker->GetUid()) : std::string();
}
