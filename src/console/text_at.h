// Writing at a text position: what every screen does to put a label, a value or
// a filler in its place, and rows laid out from texts at their columns.  Knows
// nothing of what the screens show; uses the Console only.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "console/console.h"

namespace truss {

// A text and the 1-based column it starts at.
struct Placed {
  int column;
  std::string_view text;
};

// `text` at (row, column) in the text colour, the cursor left right after it.
void WriteAt(Console& console, int row, int column, std::string_view text);
// A placed text on `row`.
void WriteAt(Console& console, int row, Placed placed);
// A number in the number text form at (row, column).
void WriteNumberAt(Console& console, int row, int column, float value);
// A filler of `count` blanks at (row, column).
void BlankAt(Console& console, int row, int column, int count);
// Blanks over exactly the cells a placed text takes on `row`.
void BlankAt(Console& console, int row, Placed placed);

// `width` characters: blanks, with each text over them from its column.  Cells
// beyond `width` are no part of the row (writing it leaves them as they are).
std::string LaidOutRow(std::span<const Placed> texts, int width);

}  // namespace truss
