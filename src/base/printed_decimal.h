// Floating-point numbers to and from decimal text by the C library (printf,
// strtof, strtod), which glibc and musl do exactly and correctly rounded.  The
// number texts use std::to_chars and std::from_chars where the standard
// library has their floating-point forms, and these where it has not (the
// browser build's library); both give the same results.
#pragma once

#include <cstddef>
#include <string_view>
#include <system_error>

namespace truss {

// `value` in scientific form with `digitsAfterPoint` digits after the point,
// correctly rounded, as std::to_chars(..., scientific, digitsAfterPoint) writes
// it; the number of characters written (at most size - 1).
std::size_t PrintScientific(double value, int digitsAfterPoint, char* buffer, std::size_t size);

// The decimal std::to_chars(value) writes, read as a double: the shortest that
// reads back as `value` (nearest `value` among the shortest), but for an
// integer whose fixed form, every digit exact, is no longer than that.
// `value` is finite.
double ShortestDecimalAsDouble(float value);

// `text` (digits with an optional point and exponent "e[-]digits", nothing
// else) read as a float rounded to nearest, as std::from_chars reads it:
// result_out_of_range, with `value` untouched, when it rounds to infinity or to
// zero from a nonzero number.
std::errc ReadFloat(std::string_view text, float& value);

}  // namespace truss
