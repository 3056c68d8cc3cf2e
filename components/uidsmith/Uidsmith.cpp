// Uidsmith.dll: the unique-identifier component. Each unique string comes from a new random
// UUID (libuuid): 56 bits of its first half and 56 bits of its second half (the version and
// variant bits left out), each written as a decimal number. A decimal number never starts with
// a zero (unless it is 0 itself), and two parts of at most 17 digits with their dot stay within
// the 36 characters a client keeps.
#include <uuid/uuid.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "components/uidsmith/UidsmithInterface.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ComObject.h"

using namespace platform::com;
using namespace orn_com;

namespace uidsmith {
namespace {

// Seven bytes as one number, the first most significant.
uint64_t Number56(const unsigned char* bytes) {
  uint64_t value = 0;
  for (int i = 0; i < 7; ++i) value = value << 8 | bytes[i];
  return value;
}

class UniqueString final : public ComObject<IUidsmithID> {
 public:
  UniqueString() : ComObject(IID_IUidsmithID) { Renew(); }

  HRESULT Renew() override {
    uuid_t uuid;
    uuid_generate_random(uuid);
    // Bytes 6 and 8 carry the version and the variant: the first part takes bytes 0 to 5 and 7,
    // the second bytes 9 to 15.
    unsigned char first[7];
    std::memcpy(first, uuid, 6);
    first[6] = uuid[7];
    FFirst = std::to_string(Number56(first));
    FSecond = std::to_string(Number56(uuid + 9));
    return hr::Ok;
  }
  HRESULT CopyFirstPart(uint16_t length, char* buffer) override { return Copy(FFirst, length, buffer); }
  HRESULT CopySecondPart(uint16_t length, char* buffer) override { return Copy(FSecond, length, buffer); }
  HRESULT GetStringLength(uint16_t* length) override {
    return Length(FFirst.size() + 1 + FSecond.size(), length);
  }
  HRESULT GetFirstPartLength(uint16_t* length) override {
    if (length == nullptr) return hr::Pointer;
    Renew();
    return Length(FFirst.size(), length);
  }
  HRESULT GetSecondPartLength(uint16_t* length) override { return Length(FSecond.size(), length); }
  HRESULT CopyString(uint16_t length, char* buffer) override { return Copy(FFirst + "." + FSecond, length, buffer); }

 private:
  static HRESULT Length(size_t size, uint16_t* length) {
    if (length == nullptr) return hr::Pointer;
    *length = static_cast<uint16_t>(size);
    return hr::Ok;
  }
  // Writes exactly the part's characters; a buffer of another length is refused, so a caller
  // never gets a cut or padded part.
  static HRESULT Copy(const std::string& part, uint16_t length, char* buffer) {
    if (buffer == nullptr) return hr::Pointer;
    if (length != part.size()) return hr::InvalidArg;
    std::memcpy(buffer, part.data(), part.size());
    return hr::Ok;
  }

  std::string FFirst;
  std::string FSecond;
};

}  // namespace
}  // namespace uidsmith

extern "C" __attribute__((visibility("default")))
HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** object) {
  return GetClassObject<ClassFactory<uidsmith::UniqueString>>(CLSID_Uidsmith, clsid, iid, object);
}
