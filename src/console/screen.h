// The screen model's picture: the 640 x 480 indexed framebuffer and the 30 x 80
// text grid with the character and colour last written to each cell.  Platform-free.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace truss {

struct Rgb {
  std::uint8_t r, g, b;
};

// The standard 16-colour palette.
inline constexpr std::array<Rgb, 16> kPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

struct Screen {
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;
  static constexpr int kRows = 30;
  static constexpr int kColumns = 80;

  // Colour index 0..15 of each pixel, row by row.
  std::array<std::uint8_t, kWidth * kHeight> pixels{};
  // Character last written to each text cell (' ' where none stands), row by row.
  std::array<char, kRows * kColumns> text{};
  // Colour each cell's character was written in; -1 for a cell not written since
  // the screen was last cleared.
  std::array<std::int8_t, kRows * kColumns> colour{};

  Screen() { Clear(); }
  void Clear() {
    pixels.fill(0);
    text.fill(' ');
    colour.fill(-1);
  }
  std::uint8_t Pixel(int x, int y) const { return pixels[y * kWidth + x]; }
  // Row and column count from 1, as the program's text positions do.
  char Char(int row, int column) const { return text[(row - 1) * kColumns + (column - 1)]; }
  int CellColour(int row, int column) const { return colour[(row - 1) * kColumns + (column - 1)]; }
  // The 80 characters of a text row.
  std::string Row(int row) const { return std::string(&text[(row - 1) * kColumns], kColumns); }
  // The 80 colour digits of a row: 0-9, a-f, '.' for a cell not written.
  std::string ColourRow(int row) const;
};

}  // namespace truss
