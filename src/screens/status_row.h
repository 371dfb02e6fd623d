// What the bar editor, the node editor and the results share on their top rows:
// the colours, the key help of row 1, the labels and values of rows 3 and 4 at
// their columns, and which way an arrow key steps.  Plain values and texts, no
// drawing; uses the console's key table and text placing only.
#pragma once

#include <string_view>

#include "console/key_table.h"
#include "console/text_at.h"

namespace truss {

// The colours of these rows.
inline constexpr int kHelpColour = 9;      // key help on row 1
inline constexpr int kLabelColour = 10;    // labels
inline constexpr int kValueColour = 12;    // values
inline constexpr int kChangedColour = 13;  // a value just changed or typed, a number stepped to

inline constexpr int kHelpRow = 1;
// The count of bars or nodes, the active one and two values; in the results the
// active bar's force and the axial displacement of its left end.
inline constexpr int kStatusRow = 3;
// The bar editor's command row; the node editor's loads; the results' end points.
inline constexpr int kSecondStatusRow = 4;

// Where the values of rows 3 and 4 start (the sign position of the number text).
inline constexpr int kFirstValueColumn = 13;  // the count; the results' x1 below it
inline constexpr int kActiveColumn = 32;      // the active bar or node
inline constexpr int kLeftValueColumn = 44;   // E; x and Fx; F
inline constexpr int kRightValueColumn = 66;  // A; y and Fy; u1 and u2
inline constexpr int kFieldBlanks = 12;       // the filler over an editor's value field

// A label that ends right before its value's column, as the labels of the bar
// editor and of the results do.
constexpr Placed LabelOf(int valueColumn, std::string_view label) {
  return {valueColumn - static_cast<int>(label.size()), label};
}
inline constexpr Placed kBarCountLabel = LabelOf(kFirstValueColumn, "Pocet prutu:");
inline constexpr Placed kActiveBarLabel = LabelOf(kActiveColumn, "Aktivni prut:");

// The keys every help row ends with: going on, and the end at column 80.
inline constexpr Placed kGoOnKey{61, "F10-dalsi"};
inline constexpr Placed kEndKey{72, "F12-konec"};

// +1 for Up and Right (the next bar or node), -1 for Down and Left (the
// previous one), 0 for any other key.
int ArrowStep(const KeyTable& keys, std::string_view key);

}  // namespace truss
