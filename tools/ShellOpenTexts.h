// The message of a failed "open": the key of its text in the GUI_STRINGS page and the
// English text that stands when the page has none.
#pragma once

namespace app {

struct TsgShellOpenText {
  const char* key;
  const wchar_t* english;
};

// For a result of 32 or below.
TsgShellOpenText ShellOpenFailureText(int result);

}  // namespace app
