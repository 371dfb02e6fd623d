// The browser's key-down events turned into the program's key strings, as the
// window turns its keys.

#include "console/browser_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "console/key_table.h"

namespace truss {
namespace {

TEST(BrowserKeys, EventsGiveTheWindowsKeyStrings) {
  const KeyTable keys = BuildKeyTable();
  const BrowserModifiers none, ctrl{true, false, false}, altGr{true, true, false},
      shift = none, meta{false, false, true};
  struct Case {
    const char* key;
    BrowserModifiers modifiers;
    std::string expected;
  };
  const Case cases[] = {
      {"F1", none, keys.f1},
      {"F10", none, keys.f10},
      {"F12", none, keys.f12},
      {"F5", ctrl, keys.f5},  // a function key whatever the modifiers
      {"ArrowUp", none, keys.up},
      {"ArrowDown", none, keys.down},
      {"ArrowLeft", none, keys.left},
      {"ArrowRight", none, keys.right},
      {"Escape", none, keys.esc},
      {"Enter", none, keys.enter},
      {"Backspace", none, keys.backspace},
      {"s", ctrl, keys.ctrlS},
      {"S", ctrl, keys.ctrlS},  // Ctrl+Shift+S
      {"x", ctrl, keys.ctrlX},
      {"y", ctrl, keys.ctrlY},
      {"r", ctrl, ""},  // Ctrl+R stays the browser's
      {"a", none, "a"},
      {"X", shift, "X"},
      {" ", none, " "},
      {"-", none, "-"},
      {"~", none, "~"},
      {"@", altGr, "@"},  // AltGr reports Ctrl and Alt on some systems
      {"s", altGr, keys.ctrlS},
      {"v", meta, ""},
      {"Tab", none, ""},
      {"Shift", none, ""},
      {"F13", none, ""},
      {"\xc3\xa9", none, ""},  // a character beyond ASCII cannot be typed into the program
      {"", none, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BrowserKeyString(c.key, c.modifiers, keys), c.expected) << "key " << c.key;
  }
}

}  // namespace
}  // namespace truss
