// How a factorization of the stiffness ended, and the pivot limits of the two
// solves: plain values, so that the callers of a solve need nothing of the
// sparse matrices (Eigen stays inside the engine's sources).
#pragma once

namespace truss {

// How a factorization ended.
struct Factorization {
  enum class Status {
    Rigid,      // every pivot passed
    Mechanism,  // `equation` can move (see FirstMovingEquation for which)
    NotFinite,  // a pivot came out infinite or not a number
    Singular,   // rigid, but the stiffnesses of bars of negative modulus cancel
  };
  Status status = Status::Rigid;
  int equation = 0;
};

// A pivot fails when it is negative, when its equation's diagonal was 0, or when
// it is at most a fraction of that diagonal: the equation then has (next to) no
// stiffness of its own once the equations eliminated before it move with it.
// Before the single-precision solve the fraction is 1E-9: below it the float
// results would mean nothing.  The double-precision solve resolves far less
// stiffness than that (a long slender truss, whose last pivots in a
// fill-reducing order are its bending stiffness as a whole, comes below 1E-9),
// and fails a pivot only where it is no more than the round-off of a mechanism.
inline constexpr double kPivotFraction = 1E-9;
inline constexpr double kDoublePivotFraction = 1E-12;

// The rigidity check's factorization (stiffness_factor.h).
struct RigidityResult;

}  // namespace truss
