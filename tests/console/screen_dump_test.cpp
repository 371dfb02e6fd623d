// The screen as the contents of files: the text grid, the cell colours and the
// PNG.  Writing them is the model's file writer's (item_file_test.cpp).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "console/screen_dump.h"
#include "support/png_image.h"

namespace truss {
namespace {

// getline drops the line ends and gives no extra empty line after a final one, so 30 ended lines
// give exactly 30 entries.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Rows and columns count from 1 while the arrays count from 0, row after row: row 15, column 40 is
// index 14 * 80 + 39 = 1159. Pixels are not touched.
void Put(Screen& screen, int row, int column, char c, int colour) {
  screen.text[(row - 1) * Screen::kColumns + column - 1] = c;
  screen.colour[(row - 1) * Screen::kColumns + column - 1] = static_cast<std::int8_t>(colour);
}

TEST(ScreenDump, TextAndColoursAreThirtyLinesOfEighty) {
  Screen screen;
  Put(screen, 1, 1, 'F', 9);
  Put(screen, 1, 2, '3', 15);
  Put(screen, 1, 4, ' ', 0);  // a blank written in colour 0 still counts as written
  Put(screen, 1, 5, 'a', 10);
  Put(screen, 30, 80, 'Z', 12);
  Put(screen, 15, 40, '#', 13);

  const std::string text = TextDump(screen);
  const std::string colours = ColourDump(screen);
  struct Case {
    const char* name;
    // A reference only, so both dumps must outlive the case table.
    const std::string& dump;
    std::string row1, row15, row30, blankRow;
  };
  const Case cases[] = {
      {"text", text, "F3  a" + std::string(75, ' '),
       std::string(39, ' ') + "#" + std::string(40, ' '), std::string(79, ' ') + "Z",
       std::string(80, ' ')},
      {"colours", colours, "9f.0a" + std::string(75, '.'),
       std::string(39, '.') + "d" + std::string(40, '.'), std::string(79, '.') + "c",
       std::string(80, '.')},
  };
  for (const Case& c : cases) {
    // Each row is 80 cells and a line end: 30 * 81 = 2430 characters.
    ASSERT_EQ(c.dump.size(), 30u * 81u) << c.name;
    const std::vector<std::string> lines = Lines(c.dump);
    ASSERT_EQ(lines.size(), 30u) << c.name;
    for (int row = 1; row <= 30; ++row) {
      const std::string& want = row == 1    ? c.row1
                                : row == 15 ? c.row15
                                : row == 30 ? c.row30
                                            : c.blankRow;
      EXPECT_EQ(lines[row - 1], want) << c.name << " row " << row;
      // Row 1 ends at offset 80 and row 30 at 2429. Fixed positions show that no row is shortened
      // by dropping its trailing blanks.
      EXPECT_EQ(c.dump[(row - 1) * 81 + 80], '\n') << c.name << " row " << row;
    }
  }
}

TEST(ScreenDump, PngHoldsEveryPixelInTheStandardPalette) {
  struct Case {
    const char* name;
    // Lambdas without captures convert to this plain function pointer.
    int (*colourAt)(int x, int y);
  };
  const Case cases[] = {
      {"all black", [](int, int) { return 0; }},
      {"all sixteen colours in stripes", [](int x, int y) { return (x / 3 + y / 5) % 16; }},
      {"single white pixels in the corners",
       [](int x, int y) { return (x == 0 || x == 639) && (y == 0 || y == 479) ? 15 : 1; }},
  };
  for (const Case& c : cases) {
    Screen screen;
    for (int y = 0; y < Screen::kHeight; ++y) {
      for (int x = 0; x < Screen::kWidth; ++x) {
        screen.pixels[y * Screen::kWidth + x] = static_cast<std::uint8_t>(c.colourAt(x, y));
      }
    }
    const std::string png = PngBytes(screen);
    // These eight bytes open every PNG file. ASSERT keeps the decoder from running on anything
    // else.
    ASSERT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n") << c.name;
    const testing::RgbImage image = testing::DecodePng(png);
    // The stripes are 3 pixels wide and 5 high, so they run through all sixteen colours within 48
    // pixels, and the corner case shows a lost first or last row or column.
    EXPECT_EQ(testing::FirstDifference(screen, image), "") << c.name;
  }
}

}  // namespace
}  // namespace truss
