// A number of truss-solve's JSON: the shortest text that reads back to the value
// held, as std::to_chars writes it (15000, 0.001, 2.1e+11, -0); a float as the
// shortest text that reads back to that float, a double as the shortest for the
// double; null for what is not finite.
#pragma once

#include <string>
#include <string_view>

namespace truss {

void AppendJsonNumber(std::string& out, double value);
void AppendJsonNumber(std::string& out, float value);

// A float in a unit 10^exponent times its own: the float's shortest decimal with
// the decimal point moved, written as the shortest text of the double nearest to
// that decimal (a file's .001 m2 is 1000 mm2, not the 1000.0000475 the float
// holds).
void AppendScaledNumber(std::string& out, float value, int exponent);

// A text as a JSON string, in quotes, with the escapes JSON needs (a quote, a
// backslash, a control character); the rest, UTF-8 included, as it is.  Also
// how messages quote the names a model gave.
std::string JsonQuoted(std::string_view text);

}  // namespace truss
