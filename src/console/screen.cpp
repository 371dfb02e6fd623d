/*
 * Starts from 80 dots and overwrites each cell holding a colour 0 to 15, so -1 stays a dot.
 */
#include "console/screen.h"

namespace truss {

std::string Screen::ColourRow(int row) const {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string digits(kColumns, '.');
  for (int column = 1; column <= kColumns; ++column) {
    const int c = CellColour(row, column);
    if (c >= 0 && c < 16) digits[column - 1] = kDigits[c];
  }
  return digits;
}

}  // namespace truss
