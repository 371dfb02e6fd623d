// Line input on the console: the prompt, the echoed line with its editing keys,
// and "Redo from start" for a line that is not exactly one item.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "base/fault.h"
#include "console/console.h"
#include "console/key_table.h"
#include "support/key_list.h"

namespace truss {
namespace {

// The three constants below copy from this table. That works because objects in one source file
// are initialized in the order of their definitions, so the table must stay above them.
const KeyTable kKeys = BuildKeyTable();
const std::string kEnter = kKeys.enter;
const std::string kBackspace = kKeys.backspace;
const std::string kEsc = kKeys.esc;

// One key string for each character of `typed`.
std::vector<std::string> Typed(const std::string& typed) {
  std::vector<std::string> keys;
  for (char c : typed) keys.push_back(std::string(1, c));
  return keys;
}

// The left list is taken by value, so a chain of + builds up its own copy and leaves the operands
// alone.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// The whole string is appended as one key, however many characters it has; this is how Enter or F1
// joins a list of typed characters.
std::vector<std::string> operator+(std::vector<std::string> a, const std::string& key) {
  a.push_back(key);
  return a;
}

std::string Padded(const std::string& text) {
  return text + std::string(80 - text.size(), ' ');
}

struct NumberCase {
  const char* name;
  std::vector<std::string> keys;
  float value;
  // A refused line stays on the screen, so these rows hold each attempt and each message in order.
  std::vector<std::string> rows;  // from row 4 on; the rest of the screen stays blank
};

// A comma separates items, so "1,5" counts as two and is refused, as are "15m" and "1 2"; an empty
// line counts as 0. 1E39 is a well-formed number but exceeds the largest float, about 3.4E38, so
// "Overflow" comes on a row of its own before "Redo from start". After each refusal the prompt is
// written again and the earlier typing is dropped. The '\0' key is a string of one zero character,
// which differs from an empty string.
TEST(InputNumber, EchoesEditsAndRefusesAllButOneNumber) {
  const NumberCase cases[] = {
      {"accepted", Typed("1.5") + kEnter, 1.5f, {"L: 1.5"}},
      {"empty entry", {kEnter}, 0, {"L: "}},
      {"blanks around", Typed("  -3  ") + kEnter, -3, {"L:   -3"}},
      {"decimal comma",
       Typed("1,5") + kEnter + Typed("1.5") + kEnter,
       1.5f,
       {"L: 1,5", "Redo from start", "L: 1.5"}},
      {"unit after the number",
       Typed("15m") + kEnter + Typed("15") + kEnter,
       15,
       {"L: 15m", "Redo from start", "L: 15"}},
      {"beyond single precision",
       Typed("1E39") + kEnter + Typed("2") + kEnter,
       2,
       {"L: 1E39", "Overflow", "Redo from start", "L: 2"}},
      {"refused twice",
       Typed("x") + kEnter + Typed("1 2") + kEnter + Typed("7") + kEnter,
       7,
       {"L: x", "Redo from start", "L: 1 2", "Redo from start", "L: 7"}},
      {"backspace", Typed("12") + kBackspace + Typed("3") + kEnter, 13, {"L: 13"}},
      {"backspace at the prompt keeps the prompt",
       std::vector<std::string>{kBackspace, kBackspace} + Typed("5") + kEnter,
       5,
       {"L: 5"}},
      {"escape erases the line", Typed("999") + kEsc + Typed("7") + kEnter, 7, {"L: 7"}},
      {"other keys are ignored",
       Typed("4") + kKeys.f1 + kKeys.up + kKeys.ctrlS + std::string(1, '\t') +
           std::string(1, '\0') + Typed("2") + kEnter,
       42,
       {"L: 42"}},
  };
  for (const NumberCase& c : cases) {
    testing::KeyList frontEnd;
    frontEnd.keys.assign(c.keys.begin(), c.keys.end());
    // A new console for each case, so no text or colour carries over.
    Console console(frontEnd);
    console.OpenScreen();
    console.SetTextColour(9);
    console.MoveCursor(4, 1);
    EXPECT_EQ(console.InputNumber("L: "), c.value) << c.name;
    const Screen& screen = console.GetScreen();
    // All rows are compared, not just the expected ones, so a character written anywhere else on
    // the screen fails the case.
    for (int row = 1; row <= Screen::kRows; ++row) {
      const int index = row - 4;
      const std::string expected = index >= 0 && index < static_cast<int>(c.rows.size())
                                       ? Padded(c.rows[index])
                                       : Padded("");
      EXPECT_EQ(screen.Row(row), expected) << c.name << ", row " << row;
    }
    // Enter always leads to the start of the row after the last one used: row 5 for a single line,
    // row 8 for the overflow case with its four rows.
    EXPECT_EQ(console.CursorRow(), 4 + static_cast<int>(c.rows.size())) << c.name;
    EXPECT_EQ(console.CursorColumn(), 1) << c.name;
    // Input must stop at the accepting Enter and must have read everything before it.
    EXPECT_TRUE(frontEnd.keys.empty()) << c.name;
  }
}

TEST(InputNumber, TypedCharactersAreInTheTextColour) {
  testing::KeyList frontEnd;
  // A named list is needed because assign takes both iterators from the same container.
  const auto keys = Typed("123") + kBackspace + kEnter;
  frontEnd.keys.assign(keys.begin(), keys.end());
  Console console(frontEnd);
  console.OpenScreen();
  console.SetTextColour(13);
  EXPECT_EQ(console.InputNumber("E:"), 12);
  // The prompt and the two digits left in 13; the erased cell was written
  // with a blank in 13 too; the rest of the row was never written.
  EXPECT_EQ(console.GetScreen().ColourRow(1), "ddddd" + std::string(75, '.'));
  EXPECT_EQ(console.GetScreen().Row(1), Padded("E:12"));
}

struct TextCase {
  const char* name;
  std::vector<std::string> keys;
  std::string text;
  std::vector<std::string> rows;  // from row 3 on
};

// A comma alone is enough to refuse a line, since an empty second item follows it in "ab,". Blanks
// at both ends are dropped from the result but stay in the echo, and blanks inside are kept: "  a
// b  " gives "a b".
TEST(InputText, RefusesACommaAfterTheText) {
  const TextCase cases[] = {
      {"plain name", Typed("most") + kEnter, "most", {"N:most"}},
      {"blanks dropped", Typed("  a b  ") + kEnter, "a b", {"N:  a b"}},
      {"empty", {kEnter}, "", {"N:"}},
      {"a comma after the text",
       Typed("ab,") + kEnter + Typed("ab") + kEnter,
       "ab",
       {"N:ab,", "Redo from start", "N:ab"}},
      {"more after the comma",
       Typed("ab,cd") + kEnter + Typed("ef") + kEnter,
       "ef",
       {"N:ab,cd", "Redo from start", "N:ef"}},
      {"escape", Typed("abc") + kEsc + Typed("x") + kEnter, "x", {"N:x"}},
  };
  for (const TextCase& c : cases) {
    testing::KeyList frontEnd;
    frontEnd.keys.assign(c.keys.begin(), c.keys.end());
    Console console(frontEnd);
    console.OpenScreen();
    console.MoveCursor(3, 1);
    EXPECT_EQ(console.InputText("N:"), c.text) << c.name;
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(console.GetScreen().Row(3 + static_cast<int>(i)), Padded(c.rows[i]))
          << c.name << ", row " << 3 + i;
    }
    EXPECT_EQ(console.GetScreen().Row(3 + static_cast<int>(c.rows.size())), Padded("")) << c.name;
  }
}

// A line never wraps: characters typed past column 80 are ignored, and the
// text and the rows below stay as they were.
TEST(InputText, ALineLongerThanTheRowStopsAtColumn80) {
  testing::KeyList frontEnd;
  // The prompt takes columns 1 and 2, which leaves room for 78 of the 85 x; the last seven are
  // ignored. Backspace must therefore remove the 78th x, the last one accepted, and not one of the
  // ignored characters. That frees a single cell, which y takes.
  const auto keys = Typed(std::string(85, 'x')) + kBackspace + Typed("yz") + kEnter;
  frontEnd.keys.assign(keys.begin(), keys.end());
  Console console(frontEnd);
  console.OpenScreen();
  console.MoveCursor(2, 1);
  // This text shows any wrap: a character that ran over column 80 would overwrite it.
  console.WriteText("below", Sep::Join);
  console.MoveCursor(1, 1);
  // 78 x, one removed, y typed, z ignored.
  const std::string typed = std::string(77, 'x') + "y";
  EXPECT_EQ(console.InputText("P:"), typed);
  // 2 + 77 + 1 = 80 characters, so the row needs no padding.
  EXPECT_EQ(console.GetScreen().Row(1), "P:" + typed);
  EXPECT_EQ(console.GetScreen().Row(2), Padded("below"));
  // Enter at the full row moves down one row only, and does not blank the row it arrives on.
  EXPECT_EQ(console.CursorRow(), 2);
  EXPECT_EQ(console.CursorColumn(), 1);
}

TEST(InputText, APromptEndingInColumn80LeavesNoRoomToType) {
  testing::KeyList frontEnd;
  const auto keys = Typed("abc") + kEnter;
  frontEnd.keys.assign(keys.begin(), keys.end());
  Console console(frontEnd);
  console.OpenScreen();
  // The prompt fills columns 79 and 80, so a, b and c are all ignored and Enter returns an empty
  // text.
  console.MoveCursor(5, 79);
  EXPECT_EQ(console.InputText("N:"), "");
  EXPECT_EQ(console.GetScreen().Row(5), std::string(78, ' ') + "N:");
  EXPECT_EQ(console.GetScreen().Row(6), Padded(""));
  EXPECT_EQ(console.CursorRow(), 6);
  EXPECT_EQ(console.CursorColumn(), 1);
}

// Input on the last row scrolls the screen for the row after it; the
// "Redo from start" rows scroll it further, never writing outside the grid.
TEST(InputNumber, OnTheLastRowScrolls) {
  testing::KeyList frontEnd;
  const auto keys = Typed("1,5") + kEnter + Typed("8") + kEnter;
  frontEnd.keys.assign(keys.begin(), keys.end());
  Console console(frontEnd);
  console.OpenScreen();
  console.MoveCursor(1, 1);
  console.WriteText("top", Sep::Join);
  console.MoveCursor(30, 1);
  // Three line ends follow on row 30: after "H: 1,5", after the message and after "H: 8". Each
  // scrolls by one, which leaves the three texts on rows 27, 28 and 29; the first of them already
  // pushes "top" off the screen.
  EXPECT_EQ(console.InputNumber("H: "), 8);
  const Screen& screen = console.GetScreen();
  EXPECT_EQ(screen.Row(27), Padded("H: 1,5"));
  EXPECT_EQ(screen.Row(28), Padded("Redo from start"));
  EXPECT_EQ(screen.Row(29), Padded("H: 8"));
  EXPECT_EQ(screen.Row(30), Padded(""));
  EXPECT_EQ(screen.Row(1), Padded(""));  // "top" scrolled away
  EXPECT_EQ(console.CursorRow(), 30);
}

TEST(InputNumber, NoKeyLeftEndsTheRun) {
  testing::KeyList frontEnd;
  // One digit and no Enter: the next read finds no key and has to end the run instead of waiting
  // forever or accepting the 1.
  frontEnd.keys = {"1"};
  Console console(frontEnd);
  console.OpenScreen();
  try {
    console.InputNumber("L: ");
    // Without this line a normal return would pass unnoticed, since the check sits in the catch
    // block.
    ADD_FAILURE() << "the input returned without Enter";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.reason, ProgramEnd::Reason::KeysUsedUp);
  }
}

}  // namespace
}  // namespace truss
