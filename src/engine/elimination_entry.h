// One entry of the Gauss-Jordan elimination, as both sweeps compute it: the update
// a - b * f and the division by the pivot, in extended precision and rounded to a
// float as it is stored.  Depends on base/real.h alone, nothing of the matrix.
#pragma once

#include <cmath>

#include "base/real.h"

namespace truss {

// a <- a - b * f; the fault "Overflow" for a result beyond a float.
inline float Eliminated(float a, float b, float f) {
  return Store(static_cast<Extended>(a) - static_cast<Extended>(b) * f);
}

// a <- a / v over the pivot v; the fault "Division by zero" for v = 0.
inline float Normalised(float a, float v) {
  return Store(Quotient(a, v));
}

inline bool IsNegativeZero(float x) {
  return x == 0 && std::signbit(x);
}

}  // namespace truss
