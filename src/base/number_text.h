// The number text form in which every number reaches the screen or a file, and
// the parsing of one typed line into a number or a text.  Pure functions.
#pragma once

#include <string>
#include <string_view>

namespace truss {

// Sign position ("-" or a blank), the exact decimal value of `value` rounded to 7
// significant digits (half up on the first dropped digit), trailing zeros dropped,
// plain notation without a leading 0 where it fits (.5, 12.25, 1000), else the E
// form (1E-08, 2.1E+11, 1.234568E+07); then one blank.
std::string NumberText(float value);

// The double nearest to the shortest decimal that reads back to `value`: the
// number a file or a user most likely wrote for it (.001, where the float holds
// 0.0010000000475).
double WrittenValue(float value);

// The same form for a double: its exact decimal value to 7 significant digits.
// For a float's value it is NumberText's text.
std::string SignificantText(double value);

// A reported figure in the number text form when it fits a float, else in the
// same digits by the C library.
std::string FigureText(double value);

// The same texts appended to `out`: a table of many numbers makes no string for
// each of them.
void AppendNumberText(std::string& out, float value);
void AppendSignificantText(std::string& out, double value);
void AppendFigureText(std::string& out, double value);

enum class EntryStatus {
  Ok,
  Redo,      // not exactly one item: "Redo from start"
  Overflow,  // a number beyond single precision: "Overflow", then "Redo from start"
};

struct NumberEntry {
  EntryStatus status = EntryStatus::Ok;
  float value = 0;
};

// One typed line as a number: leading and trailing blanks skipped, the empty line
// gives 0, anything else but one number is refused.
NumberEntry ParseNumberEntry(std::string_view line);

struct TextEntry {
  EntryStatus status = EntryStatus::Ok;
  std::string text;
};

// One typed line as a text: leading and trailing blanks dropped; the text ends
// at a comma, and a comma after it (with or without more) is refused.
TextEntry ParseTextEntry(std::string_view line);

// The value of a decimal number's leading characters the way the file reader and
// the line input take it: optional sign, digits with an optional point, an
// optional exponent (E or D).  Sets `length` to the characters used (0 when the
// text does not begin with a number) and `overflow` when the value is beyond
// single precision.  The result is the nearest float.
float ScanNumber(std::string_view text, std::size_t& length, bool& overflow);

}  // namespace truss
