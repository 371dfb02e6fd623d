/*
 * Places text by moving the cursor and then writing at it. Blanking writes spaces through the same
 * path, whereas LaidOutRow builds a row string without touching the Console.
 */
#include "console/text_at.h"

#include <algorithm>
#include <string>

namespace truss {

void WriteAt(Console& console, int row, int column, std::string_view text) {
  console.MoveCursor(row, column);
  console.WriteText(text, Sep::Join);
}

void WriteAt(Console& console, int row, Placed placed) {
  WriteAt(console, row, placed.column, placed.text);
}

void WriteNumberAt(Console& console, int row, int column, float value) {
  console.MoveCursor(row, column);
  console.WriteNumber(value, Sep::Join);
}

void BlankAt(Console& console, int row, int column, int count) {
  WriteAt(console, row, column, std::string(static_cast<std::size_t>(count), ' '));
}

void BlankAt(Console& console, int row, Placed placed) {
  BlankAt(console, row, placed.column, static_cast<int>(placed.text.size()));
}

std::string LaidOutRow(std::span<const Placed> texts, int width) {
  std::string row(static_cast<std::size_t>(width), ' ');
  // Texts are laid in order, so a later one overwrites an earlier one where they overlap.
  for (const Placed& placed : texts) {
    // A text that would run past the row is cut at its end.
    if (placed.column < 1 || placed.column > width) continue;
    const auto at = static_cast<std::size_t>(placed.column - 1);
    const std::size_t room = row.size() - at;
    // With width 10, a five-character text at column 8 has at 7 and room 3: its first three
    // characters replace three cells, and the row keeps its length.
    row.replace(at, std::min(room, placed.text.size()), placed.text.substr(0, room));
  }
  return row;
}

}  // namespace truss
