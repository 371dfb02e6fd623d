/*
 * Appends a number to a JSON text; both overloads share one template, so a float gets its own
 * shortest digits, 0.1 and not 0.10000000149011612.
 */
#include "report/json_number.h"

#include <charconv>
#include <cmath>

namespace truss {

namespace {

template <typename Real>
void Append(std::string& out, Real value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // The longest double takes 24 characters, as -2.2250738585072014e-308 does.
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

}  // namespace truss
