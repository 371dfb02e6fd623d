// The program's key strings for a browser's keyboard events, as the window maps
// its keys: function keys, arrows, Esc, Enter and Backspace by name whatever
// the modifiers; Ctrl with S, X or Y as those commands (by the key's character,
// so by the keyboard layout); any other printable character as itself, but
// nothing with Ctrl alone held.  Two differences, for the browser's sake: Ctrl
// with Alt types its character (that is AltGr on some systems, where the
// window's keyboard reports no Ctrl), and a key with Meta (Cmd) is left to the
// browser.  Platform-free: the names are those of KeyboardEvent.key.
#pragma once

#include <string>
#include <string_view>

#include "console/key_table.h"

namespace truss {

struct BrowserModifiers {
  bool ctrl = false;
  bool alt = false;
  bool meta = false;
};

// The key string of a key-down event with `key` (KeyboardEvent.key), or the
// empty text for a key the program does not take (the browser may keep it).
std::string BrowserKeyString(std::string_view key, BrowserModifiers modifiers,
                             const KeyTable& keys);

}  // namespace truss
