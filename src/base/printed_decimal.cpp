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

double ShortestDecimalAsDouble(float value) {
  // The correctly rounded decimal of p significant digits is the nearest of
  // them; the first p at which it reads back is the shortest (9 always do).
  char buffer[32];
  int digits = 1;
  for (; digits < 9; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, static_cast<double>(value));
    if (std::strtof(buffer, nullptr) == value) break;
  }
  std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, static_cast<double>(value));
  // std::to_chars writes an integer in fixed form, all its digits exact, where
  // that is no longer than the scientific form: such a value reads back as the
  // float itself.
  const int exponent = std::atoi(std::strchr(buffer, 'e') + 1);
  if (exponent >= digits - 1) {
    const int fixedLength = exponent + 1;
    const int scientificLength = digits + (digits > 1 ? 1 : 0) + 2 + (exponent >= 100 ? 3 : 2);
    if (fixedLength <= scientificLength) return static_cast<double>(value);
  }
  return std::strtod(buffer, nullptr);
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
