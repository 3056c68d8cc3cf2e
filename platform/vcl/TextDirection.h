// The reading direction of a memo and the language of the keyboard input, for texts typed in
// Hebrew or Arabic.
#pragma once

#include <string>

#include "platform/vcl/StdCtrls.h"

namespace platform {

// Right to left: the memo reads right to left and its lines align right; otherwise left to
// right, aligned left.
void SetMemoRightToLeft(TMemo* memo, bool rightToLeft);

// The language the keyboard input is in now (the input method's locale).
struct TKeyboardLanguage {
  bool known = false;           // false: the input method names no language
  std::wstring name;            // its English name, e.g. "Hebrew"
  bool rightToLeft = false;     // Arabic or Hebrew
};
TKeyboardLanguage KeyboardLanguage();

}  // namespace platform
