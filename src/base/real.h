// Single-precision storage with extended-precision arithmetic: every operation is
// computed in long double and rounded to float when stored.  A stored result
// beyond float is the fault "Overflow", a division by zero "Division by zero";
// inf and NaN are never stored.
#pragma once

#include <cmath>
#include <limits>

#include "base/fault.h"

namespace truss {

// Rounds an extended-precision result to float for storage.
inline float Store(long double value) {
  if (std::isnan(value)) throw Fault("Overflow");
  const float stored = static_cast<float>(value);
  if (std::isinf(stored)) throw Fault("Overflow");
  return stored;
}

// a / b in extended precision; b = 0 is the fault "Division by zero".
inline long double Quotient(long double a, long double b) {
  if (b == 0) throw Fault("Division by zero");
  return a / b;
}

}  // namespace truss
