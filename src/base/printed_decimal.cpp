#include "base/printed_decimal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace truss {

std::size_t PrintScientific(double value, int digitsAfterPoint, char* buffer, std::size_t size) {
  const int written = std::snprintf(buffer, size, "%.*e", digitsAfterPoint, value);
  if (written < 0) return 0;
  return std::min(static_cast<std::size_t>(written), size - 1);
}

namespace {

// The decimal digits × 10^exponent as text that strtof and strtod read.
std::string DecimalText(unsigned long long digits, int exponent) {
  return std::to_string(digits) + "e" + std::to_string(exponent);
}

}  // namespace

double ShortestDecimalAsDouble(float value) {
  const float magnitude = std::fabs(value);
  const double sign = std::signbit(value) ? -1.0 : 1.0;
  if (magnitude == 0) return sign * 0.0;
  // For each count p of significant digits, the nearest decimal of p digits is
  // the correctly rounded one; where it does not read back, its neighbours
  // may (below a power of two the floats are twice as dense as above, so the
  // interval that reads back is lopsided).  The first p with one that reads
  // back is the shortest; of its candidates the nearest is taken (9 digits
  // always read back).
  std::string chosen;
  unsigned long long chosenDigits = 0;
  int chosenExponent = 0;
  for (int p = 1; p <= 9 && chosen.empty(); ++p) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.*e", p - 1, static_cast<double>(magnitude));
    unsigned long long nearest = 0;
    for (const char* c = buffer; *c != 'e'; ++c) {
      if (*c >= '0' && *c <= '9') nearest = nearest * 10 + static_cast<unsigned>(*c - '0');
    }
    const int exponent = std::atoi(std::strchr(buffer, 'e') + 1) - (p - 1);
    double bestDistance = 0;
    for (const unsigned long long digits : {nearest, nearest + 1, nearest - 1}) {
      if (digits == 0) continue;
      const std::string text = DecimalText(digits, exponent);
      if (std::strtof(text.c_str(), nullptr) != magnitude) continue;
      const double distance = std::fabs(std::strtod(text.c_str(), nullptr) - magnitude);
      if (chosen.empty() || distance < bestDistance) {
        chosen = text;
        chosenDigits = digits;
        chosenExponent = exponent;
        bestDistance = distance;
      }
      if (digits == nearest) break;  // the nearest reads back: none is nearer
    }
  }
  // std::to_chars writes an integer in fixed form, all its digits exact, where
  // that is no longer than the scientific form: such a value reads back as the
  // float itself.
  while (chosenDigits % 10 == 0) {
    chosenDigits /= 10;
    ++chosenExponent;
  }
  const int digits = static_cast<int>(std::to_string(chosenDigits).size());
  const int first = chosenExponent + digits - 1;  // the power of ten of the first digit
  if (chosenExponent >= 0) {
    const int fixedLength = first + 1;
    const int scientificLength =
        digits + (digits > 1 ? 1 : 0) + 2 + (std::abs(first) >= 100 ? 3 : 2);
    if (fixedLength <= scientificLength) return static_cast<double>(value);
  }
  return sign * std::strtod(chosen.c_str(), nullptr);
}

std::errc ReadFloat(std::string_view text, float& value) {
  const std::string copy(text);
  const float read = std::strtof(copy.c_str(), nullptr);
  if (std::isinf(read)) return std::errc::result_out_of_range;
  if (read == 0) {
    // Zero from a nonzero digit before the exponent is an underflow.
    for (const char c : text) {
      if (c == 'e' || c == 'E') break;
      if (c >= '1' && c <= '9') return std::errc::result_out_of_range;
    }
  }
  value = read;
  return std::errc();
}

}  // namespace truss
