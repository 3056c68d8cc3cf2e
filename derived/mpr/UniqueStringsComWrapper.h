// The unique strings of the unique-identifier component Uidsmith.dll: each call asks the
// component for a new string of two parts and joins them with a dot. Capacity is the longest
// string taken, the dot included.
#pragma once

#include <cstdint>
#include <string>

#include "components/uidsmith/UidsmithInterface.h"
#include "platform/com/ComClient.h"
#include "platform/com/HResult.h"

namespace orn_com {

inline constexpr const char* kCapacityExceededText = "A required string size exceeds the capacity.";

template <int Capacity>
class unique_strings_ms_com_wrapper {
 public:
  explicit unique_strings_ms_com_wrapper(const std::string& componentFileName)
      : FClient(nullptr, CLSID_Uidsmith, IID_IUidsmithID, componentFileName) {}

  bool HasInterface() const { return FClient.Get() != nullptr; }
  // Why the component could not be reached (empty when it was).
  const std::string& ClientErrorText() const { return FClient.ErrorText(); }

  // The next unique string "<first>.<second>"; false with the error text set, and the string
  // emptied, when the component has none to give.
  bool MakeUniqueText() {
    if (!TryMake()) {
      FUniqueText.clear();
      return false;
    }
    FErrorText.clear();
    return true;
  }

  const std::string& GetUniqueText() const { return FUniqueText; }
  const std::string& GetErrorText() const { return FErrorText; }

 private:
  bool TryMake() {
    IUidsmithID* component = FClient.Get();
    if (component == nullptr) {
      FErrorText = platform::com::HResultMessage(FClient.Status());
      return false;
    }
    uint16_t a = 0, b = 0;
    platform::com::HRESULT status = component->GetFirstPartLength(&a);
    if (status >= 0) status = component->GetSecondPartLength(&b);
    if (status < 0) return Fail(status);
    if (int(a) + int(b) + 1 > Capacity) {
      FErrorText = kCapacityExceededText;
      return false;
    }
    FUniqueText.assign(size_t(a) + b + 1, '\0');
    status = component->CopyFirstPart(a, FUniqueText.data());
    FUniqueText[a] = '.';
    if (status >= 0) status = component->CopySecondPart(b, FUniqueText.data() + a + 1);
    if (status < 0) return Fail(status);
    return true;
  }
  bool Fail(platform::com::HRESULT status) {
    FErrorText = platform::com::HResultMessage(status);
    return false;
  }

  platform::com::ComClient<IUidsmithID> FClient;
  std::string FUniqueText;
  std::string FErrorText;
};

}  // namespace orn_com
