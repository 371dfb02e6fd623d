// Writing at a text position: what every screen does to put a label, a value or
// a filler in its place, and the colours all screens share.
#pragma once

#include <string_view>

#include "console/console.h"

namespace truss {

// The colours of every screen's rows.
inline constexpr int kHelpColour = 9;      // key help on row 1
inline constexpr int kLabelColour = 10;    // labels
inline constexpr int kValueColour = 12;    // values
inline constexpr int kChangedColour = 13;  // a value just changed or typed

// `text` at (row, column) in the text colour, the cursor left right after it.
void WriteAt(Console& console, int row, int column, std::string_view text);
// A number in the number text form at (row, column).
void WriteNumberAt(Console& console, int row, int column, float value);
// A filler of `count` blanks at (row, column).
void BlankAt(Console& console, int row, int column, int count);

}  // namespace truss
