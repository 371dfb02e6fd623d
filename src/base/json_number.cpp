/*
 * Appends numbers to JSON text and quotes strings for it. Both number types go through one
 * template, so a float is printed as a float: 0.1f gives 0.1, not the longer digits of its double.
 */
#include "base/json_number.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace truss {

namespace {

template <typename Real>
void Append(std::string& out, Real value) {
  // JSON has no way to write an infinity or a NaN.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char buffer[32];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, written.ptr);
}

}  // namespace

void AppendJsonNumber(std::string& out, double value) {
  Append(out, value);
}

void AppendJsonNumber(std::string& out, float value) {
  Append(out, value);
}

void AppendScaledNumber(std::string& out, float value, int exponent) {
  if (exponent == 0 || !std::isfinite(value) || value == 0) {
    Append(out, value);
    return;
  }
  char buffer[48];
  auto written =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  // d.ddde+XX: the exponent moved by the unit's.
  std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
  const std::size_t e = text.find('e');
  int decimal = 0;
  const char* from = text.data() + e + 1;
  // std::from_chars accepts a minus sign but not a plus.
  if (*from == '+') ++from;
  std::from_chars(from, text.data() + text.size(), decimal);
  std::string scaled(text.substr(0, e));
  scaled += 'e';
  scaled += std::to_string(decimal - exponent);
  double shown = 0;
  std::from_chars(scaled.data(), scaled.data() + scaled.size(), shown);
  Append(out, shown);
}

std::string JsonQuoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as negative and get escaped as
    // control characters.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\b') {
      out += "\\b";
    } else if (c == '\f') {
      out += "\\f";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (byte < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out + '"';
}

}  // namespace truss
