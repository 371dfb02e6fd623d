/*
 * Fills a KeyTable with one-character strings for plain and Ctrl keys and ExtendedKey pairs for
 * function and arrow keys.
 */
#include "console/key_table.h"

namespace truss {

KeyTable BuildKeyTable() {
  KeyTable k;
  k.esc = std::string(1, 27);
  k.enter = std::string(1, 13);
  k.backspace = std::string(1, 8);
  k.f1 = ExtendedKey(59);
  k.f2 = ExtendedKey(60);
  k.f3 = ExtendedKey(61);
  k.f4 = ExtendedKey(62);
  k.f5 = ExtendedKey(63);
  k.f6 = ExtendedKey(64);
  k.f7 = ExtendedKey(65);
  k.f8 = ExtendedKey(66);
  k.f9 = ExtendedKey(67);
  k.f10 = ExtendedKey(68);
  // F11 and F12 do not continue from F10's 68, so codes cannot be computed from the key's number.
  k.f11 = ExtendedKey(133);
  k.f12 = ExtendedKey(134);
  k.up = ExtendedKey(72);
  k.down = ExtendedKey(80);
  k.left = ExtendedKey(75);
  k.right = ExtendedKey(77);
  k.ctrlS = std::string(1, 19);
  k.ctrlX = std::string(1, 24);
  k.ctrlY = std::string(1, 25);
  return k;
}

}  // namespace truss
