// The message of a failed "open": the key of its text in the GUI_STRINGS page and the
// English text that stands when the page has none.
#pragma once

#include <string>

namespace app {

struct TsgShellOpenText {
  const char* key;
  const wchar_t* english;
};

// For a result of 32 or below.
TsgShellOpenText ShellOpenFailureText(int result);

// The message shown for the result: the "value" of the key's element in the GUI_STRINGS page
// (its XML text, may be empty), else the English text.
std::wstring ShellOpenFailureMessage(int result, const std::wstring& guiStrings);

}  // namespace app
