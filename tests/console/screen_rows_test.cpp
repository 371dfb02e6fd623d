// The rules the screens share: stepping a selection with the arrow keys (the
// bar editor's F3 and F5, the node editor, the results, a draft's marked field)
// and rows laid out from texts at their columns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/key_table.h"
#include "console/text_at.h"
#include "screens/selection_step.h"
#include "screens/status_row.h"

namespace truss {
namespace {

TEST(SteppedSelection, StopsAtBothEndsAndNeverWraps) {
  struct Case {
    int n;
    int current;
    int step;  // +1 Up or Right, -1 Down or Left
    int expected;
  };
  const Case cases[] = {
      {5, 3, +1, 4},
      {5, 3, -1, 2},
      {5, 4, +1, 5},
      {5, 2, -1, 1},
      // At the ends the selection stays where it is.
      {5, 5, +1, 5},
      {5, 1, -1, 1},
      // One bar: nowhere to go.
      {1, 1, +1, 1},
      {1, 1, -1, 1},
      // Two bars.
      {2, 1, +1, 2},
      {2, 2, -1, 1},
      {2, 2, +1, 2},
      // The four fields of a bar's draft.
      {4, 4, +1, 4},
      {4, 1, -1, 1},
      // Large tables, and the last slot of a full one.
      {10000, 9999, +1, 10000},
      {10000, 10000, +1, 10000},
      {10000, 1, +1, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SteppedSelection(c.n, c.current, c.step), c.expected)
        << "n " << c.n << ", current " << c.current << ", step " << c.step;
  }
}

TEST(ArrowStep, UpAndRightStepOnDownAndLeftBack) {
  const KeyTable keys = BuildKeyTable();
  struct Case {
    std::string key;
    const char* name;
    int step;
  };
  const Case cases[] = {
      {keys.up, "Up", +1},     {keys.right, "Right", +1}, {keys.down, "Down", -1},
      {keys.left, "Left", -1}, {keys.enter, "Enter", 0},  {keys.esc, "Esc", 0},
      {keys.f6, "F6", 0},      {keys.f10, "F10", 0},      {"x", "x", 0},
      {"", "no key", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ArrowStep(keys, c.key), c.step) << c.name;
}

TEST(LaidOutRow, PutsEachTextAtItsColumnWithBlanksAround) {
  struct Case {
    const char* name;
    std::vector<Placed> texts;
    int width;
    std::string expected;
  };
  const Case cases[] = {
      {"nothing", {}, 5, "     "},
      {"from column 1", {{1, "ab"}, {5, "cd"}}, 8, "ab  cd  "},
      {"blanks in front", {{3, "x"}}, 4, "  x "},
      {"ending in the last column", {{4, "end"}}, 6, "   end"},
      {"a label right before its value", {LabelOf(13, "Pocet prutu:")}, 14, "Pocet prutu:  "},
      {"the key at the end of row 1", {kEndKey}, 80, std::string(71, ' ') + "F12-konec"},
  };
  for (const Case& c : cases) EXPECT_EQ(LaidOutRow(c.texts, c.width), c.expected) << c.name;
}

}  // namespace
}  // namespace truss
