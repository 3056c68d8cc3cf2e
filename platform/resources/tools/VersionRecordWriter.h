// The resource packer's side of version records (see VersionInfo.h): a version source read
// from "key=value" lines and the record built from it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct VersionSource {
  uint16_t fileVersion[4] = {0, 0, 0, 0};
  uint16_t productVersion[4] = {0, 0, 0, 0};
  uint16_t language = 0x0409;
  uint16_t codePage = 1200;
  std::vector<std::pair<std::wstring, std::wstring>> strings;  // e.g. {"FileVersion", "1.0"}
};

// Reads "key=value" lines: FILEVERSION and PRODUCTVERSION (upper case, as in a resource
// script; "FileVersion" is a text) as "a.b.c.d" or with commas,
// Translation as "0409 04B0" (hexadecimal), every other key a string value.
bool ParseVersionSource(const std::wstring& text, VersionSource& source);
std::vector<uint8_t> BuildVersionResource(const VersionSource& source);

}  // namespace platform
