// The blanks around a value of the protocol file or a study's answer do not count.
#pragma once

#include <string>

namespace hangwright {

// The text without the spaces, tabs and line ends at either end.
inline std::wstring Trim(const std::wstring& text) {
  const auto first = text.find_first_not_of(L" \t\r\n");
  if (first == std::wstring::npos) return L"";
  return text.substr(first, text.find_last_not_of(L" \t\r\n") - first + 1);
}

}  // namespace hangwright
