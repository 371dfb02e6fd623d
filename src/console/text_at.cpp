#include "console/text_at.h"

#include <string>

namespace truss {

void WriteAt(Console& console, int row, int column, std::string_view text) {
  console.MoveCursor(row, column);
  console.WriteText(text, Sep::Join);
}

void WriteNumberAt(Console& console, int row, int column, float value) {
  console.MoveCursor(row, column);
  console.WriteNumber(value, Sep::Join);
}

void BlankAt(Console& console, int row, int column, int count) {
  WriteAt(console, row, column, std::string(static_cast<std::size_t>(count), ' '));
}

}  // namespace truss
