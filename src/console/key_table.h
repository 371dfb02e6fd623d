// The key strings the keyboard delivers: one character for plain keys, the two
// characters 0 and a key code for function and arrow keys.  Depends on nothing.
#pragma once

#include <string>

namespace truss {

struct KeyTable {
  std::string esc, enter, backspace;
  std::string f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12;
  std::string up, down, left, right;
  std::string ctrlS, ctrlX, ctrlY;
};

// The table every stage compares its key strings with (built once at start).
KeyTable BuildKeyTable();

// The two-character string of an extended key: the character 0, then `code`.
inline std::string ExtendedKey(int code) {
  return std::string(1, '\0') + static_cast<char>(code);
}

}  // namespace truss
