// Hangscribe.dll: the place of the protocol-definition component. The program only checks that
// the file stands beside it; it serves no class, so any request for a class object is refused.
#include "platform/com/Unknown.h"

using namespace platform::com;

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(const CLSID&, const IID&, void** object) {
  if (object == nullptr) return hr::Pointer;
  *object = nullptr;
  return hr::ClassNotAvailable;
}
