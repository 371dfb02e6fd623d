// Writing at a text position: what every screen does to put a label, a value or
// a filler in its place.
#pragma once

#include <string_view>

#include "shell/console.h"

namespace truss {

// `text` at (row, column) in the text colour, the cursor left right after it.
void WriteAt(Console& console, int row, int column, std::string_view text);
// A number in the number text form at (row, column).
void WriteNumberAt(Console& console, int row, int column, float value);
// A filler of `count` blanks at (row, column).
void BlankAt(Console& console, int row, int column, int count);

}  // namespace truss
