// Single-precision storage with extended-precision arithmetic: every operation is
// computed in Extended (the x87 80-bit format) and rounded to float when stored.  A stored result
// beyond float is the fault "Overflow", a division by zero "Division by zero";
// inf and NaN are never stored.
#pragma once

#include <cmath>
#include <limits>

#include "base/fault.h"
#include "base/soft_extended.h"

namespace truss {

// Rounds an extended-precision result to float for storage.
inline float Store(Extended value) {
  if (IsNan(value)) throw Fault("Overflow");
  const float stored = static_cast<float>(value);
  if (std::isinf(stored)) throw Fault("Overflow");
  return stored;
}

// a / b in extended precision; b = 0 is the fault "Division by zero".
inline Extended Quotient(Extended a, Extended b) {
  if (b == 0) throw Fault("Division by zero");
  return a / b;
}

}  // namespace truss
