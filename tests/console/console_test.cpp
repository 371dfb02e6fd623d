// The console's screen model: text cells, the cursor and its rules at column 80
// and row 30, print zones, the font in the framebuffer, showing the picture,
// and the program's end.
#include "console/console.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <deque>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/fault.h"
#include "console/console_font.h"
#include "support/console_fixture.h"
#include "support/key_list.h"

namespace truss {
namespace {

// Row() gives all 80 cells of a row, so an expected text needs its trailing blanks. The text may
// have at most 80 characters: 80 - size() is unsigned and would turn into a huge count beyond
// that.
std::string Padded(const std::string& text) {
  return text + std::string(80 - text.size(), ' ');
}

using testing::ConsoleTest;

// ---- text and the cursor ----

struct Write {
  std::string text;
  Sep sep;
};

struct CursorCase {
  const char* name;
  std::vector<Write> writes;
  // The column can be 81: after a character in column 80 the cursor waits there, and only the next
  // character moves it to a new row.
  int row, column;  // the cursor afterwards
};

// Zones start at columns 1, 15, 29, 43, 57 and 71. A zone separator writes at least one blank and
// then goes on to the next start: after 13 characters the cursor is at 14 and one blank brings it
// to 15, but after 14 characters it already stands on 15 and so moves to 29. From column 71 on no
// start is left, and the cursor goes to the next row.
TEST_F(ConsoleTest, CursorAfterTextsAndSeparators) {
  const std::string s80(80, 'a');
  const CursorCase cases[] = {
      {"join", {{"abc", Sep::Join}}, 1, 4},
      {"end line", {{"abc", Sep::EndLine}}, 2, 1},
      {"column 80 waits", {{s80, Sep::Join}}, 1, 81},
      {"end line from column 80 goes one row", {{s80, Sep::EndLine}}, 2, 1},
      {"two full lines", {{s80, Sep::EndLine}, {s80, Sep::EndLine}}, 3, 1},
      {"the next character wraps", {{s80, Sep::Join}, {"b", Sep::Join}}, 2, 2},
      {"empty text at column 80 then end line", {{s80, Sep::Join}, {"", Sep::EndLine}}, 2, 1},
      {"empty end line", {{"", Sep::EndLine}, {"", Sep::EndLine}}, 3, 1},
      {"zone from column 1", {{"", Sep::Zone}}, 1, 15},
      {"zone after one character", {{"x", Sep::Zone}}, 1, 15},
      {"zone with one blank left", {{std::string(13, 'a'), Sep::Zone}}, 1, 15},
      {"zone start itself needs a blank first", {{std::string(14, 'a'), Sep::Zone}}, 1, 29},
      {"modulus row", {{"E:", Sep::Join}, {" 2.1E+11 ", Sep::Join}, {"  ", Sep::Zone}}, 1, 15},
      {"modulus row, ten characters",
       {{"E:", Sep::Join}, {" 12345.68 ", Sep::Join}, {"  ", Sep::Zone}},
       1,
       29},
      {"to the last zone", {{std::string(69, 'a'), Sep::Zone}}, 1, 71},
      {"past the last zone", {{std::string(70, 'a'), Sep::Zone}}, 2, 1},
      {"zone from column 75", {{std::string(74, 'a'), Sep::Zone}}, 2, 1},
      {"zone from column 80", {{std::string(79, 'a'), Sep::Zone}}, 2, 1},
      {"zone from the waiting position", {{s80, Sep::Zone}}, 2, 1},
      {"zones one after another", {{"a", Sep::Zone}, {"b", Sep::Zone}, {"c", Sep::Zone}}, 1, 43},
  };
  for (const CursorCase& c : cases) {
    // Clearing puts the cursor back at row 1, column 1, so no case depends on the one before it.
    console.ClearScreen();
    for (const Write& w : c.writes) console.WriteText(w.text, w.sep);
    EXPECT_EQ(console.CursorRow(), c.row) << c.name;
    EXPECT_EQ(console.CursorColumn(), c.column) << c.name;
  }
}

// The first line leaves the cursor waiting at column 81. If the wrap and the end of line both
// counted, an empty row would appear between the two full lines.
TEST_F(ConsoleTest, EightyCharacterLinesFillConsecutiveRows) {
  const std::string first(80, '1');
  const std::string second(80, '2');
  console.SetTextColour(12);
  console.WriteText(first, Sep::EndLine);
  console.WriteText(second, Sep::EndLine);
  console.WriteText("x", Sep::Join);
  EXPECT_EQ(screen().Row(1), first);
  EXPECT_EQ(screen().Row(2), second);
  EXPECT_EQ(screen().Row(3), Padded("x"));
  // ColourRow gives one hexadecimal digit for each cell, so colour 12 reads as 'c', and a dot for
  // a cell that was never written.
  EXPECT_EQ(screen().ColourRow(2), std::string(80, 'c'));
  EXPECT_EQ(screen().ColourRow(3), std::string("c").append(79, '.'));
  EXPECT_EQ(screen().ColourRow(4), std::string(80, '.'));
}

TEST_F(ConsoleTest, ZonesAreFilledWithBlanksInTheTextColour) {
  console.SetTextColour(10);
  console.WriteText("ab", Sep::Zone);
  // The number takes six cells with its trailing blank, columns 15 to 20, and the zone adds eight
  // blanks up to column 28. With the leading blank of the next number that makes the ten blanks
  // expected below.
  console.WriteNumber(-1000, Sep::Zone);
  console.WriteNumber(2.1E+11f, Sep::Join);
  // "ab" to column 15; "-1000 " and blanks to column 29; " 2.1E+11 ".
  EXPECT_EQ(screen().Row(1),
            Padded("ab" + std::string(12, ' ') + "-1000" + std::string(10, ' ') + "2.1E+11 "));
  // The coloured cells are 14 + 14 + 9 = 37: two full zones and the last number with its blanks.
  // Cells filled only by a separator count as written too.
  EXPECT_EQ(screen().ColourRow(1), std::string(37, 'a') + std::string(43, '.'));
}

// Row and column are limited independently, so (-5, 100) becomes (1, 80). Column 81 becomes 80 as
// well: the waiting position is reached by writing, not by moving. The smallest int checks that
// the limiting comes before any arithmetic that could overflow.
TEST_F(ConsoleTest, MoveCursorStaysOnTheGrid) {
  const struct {
    int row, column, expectedRow, expectedColumn;
  } cases[] = {{5, 7, 5, 7},     {0, 0, 1, 1},     {31, 81, 30, 80},
               {-5, 100, 1, 80}, {30, 80, 30, 80}, {std::numeric_limits<int>::min(), 1, 1, 1}};
  for (const auto& c : cases) {
    console.MoveCursor(c.row, c.column);
    EXPECT_EQ(console.CursorRow(), c.expectedRow) << c.row << "," << c.column;
    EXPECT_EQ(console.CursorColumn(), c.expectedColumn) << c.row << "," << c.column;
  }
}

// Past row 30 the whole picture moves up one text row: pixels, characters and
// colours alike; the new bottom row is empty and unwritten.
TEST_F(ConsoleTest, ScrollsAtRow30) {
  // Row 30 is written with Join, because an end of line there would already scroll before the
  // picture is copied. Its colour is 30 % 16 = 14, the 'e' checked below.
  for (int row = 1; row <= 30; ++row) {
    console.SetTextColour(row % 16);
    console.WriteText("line " + std::to_string(row), row < 30 ? Sep::EndLine : Sep::Join);
  }
  // Pixel row 470 lies inside text row 30 (464 to 479), so the scroll has to carry drawn pixels
  // along with the characters.
  console.DrawLine(0, 470, 639, 470, 14);
  // This has to be a copy, taken before the scroll, for the pixel comparison at the end.
  const Screen before = screen();
  console.WriteText("", Sep::EndLine);

  EXPECT_EQ(console.CursorRow(), 30);
  EXPECT_EQ(console.CursorColumn(), 1);
  EXPECT_EQ(screen().Row(1), Padded("line 2"));
  EXPECT_EQ(screen().Row(29), Padded("line 30"));
  EXPECT_EQ(screen().Row(30), Padded(""));
  EXPECT_EQ(screen().ColourRow(29), std::string(7, 'e') + std::string(73, '.'));
  EXPECT_EQ(screen().ColourRow(30), std::string(80, '.'));
  for (int y = 0; y < Screen::kHeight; ++y) {
    for (int x = 0; x < Screen::kWidth; ++x) {
      // A text row is 16 pixels high, so each pixel must equal the one 16 rows lower in the old
      // picture. For the last 16 rows there is no such pixel, and they must be black.
      const int expected = y < Screen::kHeight - 16 ? before.Pixel(x, y + 16) : 0;
      // ASSERT stops at the first wrong pixel; a shifted picture would otherwise report thousands.
      ASSERT_EQ(screen().Pixel(x, y), expected) << "pixel " << x << "," << y;
    }
  }
}

TEST_F(ConsoleTest, WrappingOnRow30Scrolls) {
  console.MoveCursor(29, 1);
  console.WriteText("above", Sep::Join);
  console.MoveCursor(30, 80);
  // The 'a' fills column 80 of row 30 without scrolling. The 'b' then needs a new row, so
  // everything moves up once: 'a' to row 29 and "above" from 29 to 28.
  console.WriteText("ab", Sep::Join);
  EXPECT_EQ(screen().Row(28), Padded("above"));
  EXPECT_EQ(screen().Row(29), std::string(79, ' ') + "a");
  EXPECT_EQ(screen().Row(30), Padded("b"));
  EXPECT_EQ(console.CursorRow(), 30);
  EXPECT_EQ(console.CursorColumn(), 2);
}

// ---- the font in the framebuffer ----

TEST_F(ConsoleTest, CharactersDrawTheirWholeCellWithTheFont) {
  // Something under the cell that the character must cover.
  console.DrawLine(0, 16, 639, 31, 7);
  // Cells are 8 by 16 pixels, so row 2, column 3 covers x from 16 to 23 and y from 16 to 31.
  console.MoveCursor(2, 3);
  console.SetTextColour(12);
  console.WriteText("A", Sep::Join);

  // The cast keeps the index non-negative for character codes above 127 where char is signed.
  const auto& glyph = kConsoleFont[static_cast<unsigned char>('A')];
  int glyphPixels = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      // The highest bit of a glyph row is its leftmost pixel.
      const bool set = (glyph[y] >> (7 - x)) & 1;
      glyphPixels += set;
      EXPECT_EQ(screen().Pixel(16 + x, 16 + y), set ? 12 : 0) << "cell pixel " << x << "," << y;
    }
  }
  // Without this an empty glyph would agree with an empty cell and the loop would prove nothing.
  EXPECT_GT(glyphPixels, 10) << "the font's A is a real glyph";
  EXPECT_EQ(screen().Char(2, 3), 'A');
  EXPECT_EQ(screen().CellColour(2, 3), 12);
  // The neighbouring cells keep the line.
  EXPECT_EQ(screen().Pixel(15, 16), 7);
  // The line falls 15 pixels over 639, so at x = 24 it is 0.56 below its start and rounds to y =
  // 17, while at x = 15 it is still at 16.
  EXPECT_EQ(screen().Pixel(24, 17), 7);

  // A blank erases the cell.
  console.MoveCursor(2, 3);
  console.WriteText(" ", Sep::Join);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(screen().Pixel(16 + x, 16 + y), 0) << x << "," << y;
  }
}

TEST_F(ConsoleTest, ClearScreenEmptiesEverything) {
  console.SetTextColour(3);
  console.WriteText("abc", Sep::EndLine);
  console.DrawLine(0, 0, 639, 479, 5);
  // Clearing keeps the text colour, here 3; OpenScreen is the call that sets it back to 15.
  console.ClearScreen();
  EXPECT_TRUE(Lit().empty());
  EXPECT_EQ(screen().Row(1), Padded(""));
  EXPECT_EQ(screen().ColourRow(1), std::string(80, '.'));
  EXPECT_EQ(console.CursorRow(), 1);
  EXPECT_EQ(console.CursorColumn(), 1);
  EXPECT_EQ(console.TextColour(), 3);
  console.OpenScreen();
  EXPECT_EQ(console.TextColour(), 15);
}

// ---- keys and showing ----

TEST_F(ConsoleTest, ShowsThePictureBeforeAKeyOnlyWhenItChanged) {
  // One entry for each of the five key calls below.
  frontEnd.keys = {"a", "", "", "", ""};
  EXPECT_EQ(console.PollKey(), "a");
  EXPECT_EQ(frontEnd.shown, 1);
  console.PollKey();
  EXPECT_EQ(frontEnd.shown, 1);
  console.DrawPoint(3, 3, 2);
  console.PollKey();
  EXPECT_EQ(frontEnd.shown, 2);
  console.WriteText("x", Sep::Join);
  console.WaitKey();
  EXPECT_EQ(frontEnd.shown, 3);
  // Moving the cursor changes no pixel, so the next wait must not show the picture again.
  console.MoveCursor(4, 4);
  console.WaitKey();
  EXPECT_EQ(frontEnd.shown, 3);
}

// ---- program end ----

struct FatalCase {
  const char* name;
  std::string before;  // written with Join at row 1 first
  std::deque<std::string> keys;
  std::vector<std::string> rows;
};

TEST_F(ConsoleTest, FatalStopShowsTheMessageTakesAKeyAndEnds) {
  // After "abc" the cursor is at column 4, so the message starts on row 2; with nothing written it
  // starts on row 1, with no empty row above. Running out of keys at the prompt must still end the
  // program as Fatal with the same message.
  const FatalCase cases[] = {
      {"mid row", "abc", {"x"}, {"abc", "File not found", "Hit any key to return to system"}},
      {"at column 1", "", {"x"}, {"File not found", "Hit any key to return to system"}},
      {"no key left", "abc", {}, {"abc", "File not found", "Hit any key to return to system"}},
  };
  for (const FatalCase& c : cases) {
    console.ClearScreen();
    frontEnd.keys = c.keys;
    console.WriteText(c.before, Sep::Join);
    try {
      console.FatalStop("File not found");
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.reason, ProgramEnd::Reason::Fatal) << c.name;
      EXPECT_EQ(end.message, "File not found") << c.name;
    }
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(screen().Row(1 + static_cast<int>(i)), Padded(c.rows[i])) << c.name;
    }
    // The row after the prompt stays blank: taking the key echoes nothing.
    EXPECT_EQ(screen().Row(1 + static_cast<int>(c.rows.size())), Padded("")) << c.name;
    EXPECT_TRUE(frontEnd.keys.empty()) << c.name;
  }
}

TEST_F(ConsoleTest, EndProgramEnds) {
  try {
    console.EndProgram();
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.reason, ProgramEnd::Reason::Ended);
  }
}

// The fixture is not used here because the folder is given when the console is constructed.
TEST(ConsoleFiles, FilePathIsInTheProgramsFolder) {
  testing::KeyList frontEnd;
  Console console(frontEnd, "/some/folder");
  EXPECT_EQ(console.FilePath("most.kce"), std::filesystem::path("/some/folder/most.kce"));
}

}  // namespace
}  // namespace truss
