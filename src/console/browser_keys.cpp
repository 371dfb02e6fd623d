#include "console/browser_keys.h"

#include <array>
#include <utility>

namespace truss {

std::string BrowserKeyString(std::string_view key, BrowserModifiers modifiers,
                             const KeyTable& keys) {
  const std::array<std::pair<std::string_view, const std::string*>, 19> named = {{
      {"F1", &keys.f1},
      {"F2", &keys.f2},
      {"F3", &keys.f3},
      {"F4", &keys.f4},
      {"F5", &keys.f5},
      {"F6", &keys.f6},
      {"F7", &keys.f7},
      {"F8", &keys.f8},
      {"F9", &keys.f9},
      {"F10", &keys.f10},
      {"F11", &keys.f11},
      {"F12", &keys.f12},
      {"ArrowUp", &keys.up},
      {"ArrowDown", &keys.down},
      {"ArrowLeft", &keys.left},
      {"ArrowRight", &keys.right},
      {"Escape", &keys.esc},
      {"Enter", &keys.enter},
      {"Backspace", &keys.backspace},
  }};
  for (const auto& [name, string] : named) {
    if (key == name) return *string;
  }
  // A printable character is one byte of ASCII (KeyboardEvent.key of a
  // non-ASCII character is longer in UTF-8, and "Shift", "Tab" are names).
  if (key.size() != 1 || key[0] < 32 || key[0] > 126) return {};
  if (modifiers.meta) return {};
  if (modifiers.ctrl) {
    switch (key[0]) {
      case 's':
      case 'S':
        return keys.ctrlS;
      case 'x':
      case 'X':
        return keys.ctrlX;
      case 'y':
      case 'Y':
        return keys.ctrlY;
      default:
        // Ctrl with Alt is AltGr where the system reports it so: its character.
        if (!modifiers.alt) return {};
        break;
    }
  }
  return std::string(key);
}

}  // namespace truss
