// The keyboard shortcut of a general tool: modifier characters ("!" Ctrl, "^" Alt, "_" Shift
// by default) before a key text ("F1" to "F12" or one character). A key press matches when
// all three modifier states are equal and the key text is the same, byte for byte.
#pragma once

#include "platform/vcl/SystemTypes.h"

namespace app {

template <class S>
class TShortcutDescription {
 public:
  virtual ~TShortcutDescription() = default;

  // An empty text keeps the earlier shortcut; a modifier set that is not three characters
  // long falls back to "!^_". The last character always belongs to the key text.
  virtual void Parse(const S& text, const S& modifiers) {
    if (!modifiers.empty()) Modifiers = modifiers;
    if (Modifiers.size() != 3) Modifiers = "!^_";
    if (text.empty()) return;
    Shift = Alt = Ctrl = false;
    S key;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
      const char c = text[i];
      if (c == Modifiers[2]) Shift = true;
      else if (c == Modifiers[1]) Alt = true;
      else if (c == Modifiers[0]) Ctrl = true;
      else key.push_back(c);
    }
    key.push_back(text.back());
    Key = key;
  }

  virtual bool MatchShift(bool shift) const { return Shift == shift; }
  virtual bool MatchAlt(bool alt) const { return Alt == alt; }
  virtual bool MatchCtrl(bool ctrl) const { return Ctrl == ctrl; }
  virtual bool MatchModifiers(bool shift, bool alt, bool ctrl) const {
    return MatchShift(shift) && MatchAlt(alt) && MatchCtrl(ctrl);
  }
  virtual bool Match(bool shift, bool alt, bool ctrl, const S& key) const {
    return MatchModifiers(shift, alt, ctrl) && Key == key;
  }

  bool GetShift() const { return Shift; }
  bool GetAlt() const { return Alt; }
  bool GetCtrl() const { return Ctrl; }
  const S& GetKey() const { return Key; }
  const S& GetModifiers() const { return Modifiers; }

 private:
  bool Shift = false;
  bool Alt = false;
  bool Ctrl = false;
  S Key;
  S Modifiers = "!^_";
};

using TToolShortcut = TShortcutDescription<System::AnsiString>;

}  // namespace app
