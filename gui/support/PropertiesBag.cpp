/*
 * Reads single text resources and decodes them as UTF-16LE. Both AddString forms turn their key
 * into a resource id for Find, which looks it up under the current type_ and passes the handle to
 * fLoadResource. A lookup or load that fails records the system error and returns an empty text;
 * storing the text is left to the caller.
 */
#include "gui/support/PropertiesBag.h"

#include "gui/support/Utf16Text.h"
#include "platform/core/LastError.h"

namespace app {

// The bytes FF FE 41 00 lose their mark and give "A".
std::wstring DecodeResourceText(const void* data, uint32_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  // The texts are UTF-16LE, whatever their first bytes. The mark U+FEFF is not part of the text.
  if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return Utf16LeToWide(bytes + 2, size - 2);
  return Utf16LeToWide(bytes, size);
}

TsgPropertiesBag<wchar_t>::TsgPropertiesBag() {
  // Together with the type below, replaces what the base class has just set; a later load or read
  // may change the type again.
  prefix_ = L"UNICODE->";
  type_ = L"UNICODE";
}

std::wstring TsgPropertiesBag<wchar_t>::fLoadResource(HMODULE module, platform::ResourceHandle resource, int32_t) {
  const void* data = platform::LoadResource(module, resource);
  if (!data) {
    SetSystemError(prefix_ + L"fLoadResource: ");
    return {};
  }
  return DecodeResourceText(data, platform::SizeofResource(module, resource));
}

std::wstring TsgPropertiesBag<wchar_t>::Find(HMODULE module, const platform::ResourceId& name, int32_t codePage) {
  platform::ResourceHandle resource = platform::FindResource(module, name, platform::ResourceId(type_));
  if (!resource) {
    SetSystemError(prefix_ + L"AddString (name): ");
    return {};
  }
  return fLoadResource(module, resource, codePage);
}

std::wstring TsgPropertiesBag<wchar_t>::AddString(HMODULE module, const std::wstring& name, int32_t codePage) {
  return Find(module, platform::ResourceId(name), codePage);
}

std::wstring TsgPropertiesBag<wchar_t>::AddString(HMODULE module, uint16_t id, int32_t codePage) {
  return Find(module, platform::ResourceId(id), codePage);
}

}  // namespace app
